/*
 * Fills the global table of numbered UI texts from a built-in UTF-16LE resource. The resource is
 * decoded and cut to its tagged part. Each "NNNN=text" line is then unescaped, checked and stored.
 * The table is cleared before parsing, so loading another language replaces every text.
 */
#include "data/LanguageTexts.h"

#include "platform/EmbeddedResources.h"
#include "platform/Text.h"

std::array<std::string, kLanguageTextCount> LanguageTexts;

// The maker's two domains, the home-page placeholder, a second placeholder and one search
// engine, in the order in which they are tested.
const char* const kAllowedWebAddresses[9] = {
    "http://www.ovantu.example", "http://www.example.com",     "https://www.example.org",
    "http://www.example.org",    "http://www.google.com",      "http://www.zelkgen.example",
    "www.zelkgen.example",       "https://www.ovantu.example", "www.ovantu.example",
};

std::string DecodeTextResource(std::string_view bytes) {
    std::string textValue = text::Utf16LeToUtf8(bytes);
    if (textValue.rfind("\xEF\xBB\xBF", 0) == 0) textValue.erase(0, 3);  // the byte-order mark
    size_t close = textValue.find("</OVANTU>");
    if (close != std::string::npos) textValue.resize(close);
    size_t open = textValue.find("<OVANTU>");
    // Erasing up to open + 8 removes both the text before the tag and the tag itself, which is
    // eight characters long.
    if (open != std::string::npos) textValue.erase(0, open + 8);
    return text::Trim(text::ReplaceAll(textValue, "\r\n", "\n"));
}

std::string LoadTextResource(int id) {
    std::string_view bytes = FindTextResource(id);
    if (bytes.data() == nullptr) return {};
    return DecodeTextResource(bytes);
}

void InitLanguageTexts() {
    for (std::string& entry : LanguageTexts) entry.clear();
}

bool NamesWebAddress(const std::string& line) {
    return text::Contains(line, "www.") || text::Contains(line, "http://") ||
           text::Contains(line, "https://");
}

bool NamesAllowedAddress(const std::string& line) {
    for (const char* allowed : kAllowedWebAddresses)
        if (text::Contains(line, allowed)) return true;
    return false;
}

namespace {

void HandleLine(std::string line) {
    line = text::ReplaceAll(line, "\\n", "\n");
    line = text::ReplaceAll(line, "\\\"", "\"");
    line = text::ReplaceAll(line, "\\\\", "\\");
    if (line.empty() || line.rfind("//", 0) == 0) return;
    // The '=' must be the fifth character, so the number has exactly four digits: "0300=Title"
    // gives number 300 and the value "Title".
    if (line.find('=') != 4) return;
    int number = text::ParseLeadingInt(std::string_view(line).substr(0, 4));
    std::string value = line.substr(5);
    if (number < 0 || number >= kLanguageTextCount || value.empty()) return;
    // An entry is only filled while it is empty, so the first definition of a number wins and
    // later duplicates are ignored.
    if (LanguageTexts[number].empty()) LanguageTexts[number] = value;
    // The whole line, number included, is searched, and the check runs even when the entry was
    // already set. A later duplicate naming a foreign address therefore still replaces the kept
    // text.
    if (NamesWebAddress(line) && !NamesAllowedAddress(line))
        LanguageTexts[number] = kInvalidUrlText;
}

}  // namespace

bool ParseLanguageText(const std::string& table) {
    InitLanguageTexts();
    size_t start = 0;
    for (size_t nl = table.find('\n'); nl != std::string::npos; nl = table.find('\n', start)) {
        HandleLine(table.substr(start, nl - start));
        start = nl + 1;
    }
    return true;
}

void LoadLanguageTable(int language) {
    // A missing resource gives an empty table text, which still clears every entry and leaves all
    // 2000 empty.
    ParseLanguageText(
        LoadTextResource(language == 1 ? kGermanTableResource : kEnglishTableResource));
}
