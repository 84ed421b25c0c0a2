// Fuzz target: INI documents (config.ini and project files) read from arbitrary bytes.
// Checks that a parsed document writes out as a fixed point, that values come out as valid
// single-line UTF-8, and that a value set under a key reads back exactly as it was set, also
// after a write and a new parse, without changing any other key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// The text of a file's bytes as the reader sees it, byte-order mark removed.
std::string DecodedText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return text::BytesFromUtf16Le(bytes.substr(2));
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    return std::string(bytes);
}

// Lines of text; CR LF, LF and CR each end one.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

using KeyRef = std::pair<std::string, std::string>;  // section, key

// Up to max section/key pairs named by the key lines of the text, in file order.
std::vector<KeyRef> KeysOf(const std::vector<std::string>& lines, size_t max) {
    std::vector<KeyRef> keys;
    std::optional<std::string> section;
    for (const std::string& line : lines) {
        std::string trimmed = text::Trim(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            section = text::Trim(std::string_view(trimmed).substr(1, trimmed.find(']') - 1));
            continue;
        }
        if (!section || trimmed.empty() || trimmed[0] == ';') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = text::Trim(std::string_view(line).substr(0, eq));
        if (key.empty()) continue;
        keys.emplace_back(*section, key);
        if (keys.size() == max) break;
    }
    return keys;
}

bool SameKey(const KeyRef& a, const KeyRef& b) {
    return text::ToLowerAscii(a.first) == text::ToLowerAscii(b.first) &&
           text::ToLowerAscii(a.second) == text::ToLowerAscii(b.second);
}

void CheckValue(const std::optional<std::string>& value) {
    if (!value) return;
    fuzz::Require(text::IsValidUtf8(*value), "a value read is not valid UTF-8", *value);
    fuzz::Require(value->find_first_of("\r\n") == std::string::npos,
                  "a value read holds a line end", *value);
}

// Sets ref to value in a copy of doc and checks the value reads back exactly, before and after
// a write and a new parse, while every other probed key keeps its value.
void CheckSet(const IniFile& doc, const KeyRef& ref, const std::string& value,
              const std::vector<KeyRef>& others) {
    // A value of white space only means "nothing here" and reads back empty.
    const bool blank = std::all_of(value.begin(), value.end(), text::IsSpace);
    const std::string expected = blank ? std::string() : value;
    IniFile changed = doc;
    changed.Set(ref.first, ref.second, value);
    fuzz::Require(changed.Get(ref.first, ref.second) == expected,
                  "a value set does not read back as set", value);
    IniFile reread = IniFile::Parse(changed.Serialize());
    fuzz::Require(reread.Get(ref.first, ref.second) == expected,
                  "a value set does not read back after a write", value);
    for (const KeyRef& other : others) {
        if (SameKey(other, ref)) continue;
        fuzz::Require(reread.Get(other.first, other.second) == doc.Get(other.first, other.second),
                      "setting one key changed another", other.second);
    }
}

// A path keeps its bytes: value (any bytes but line breaks) set under ref reads back with
// GetBytes exactly, after a write and a new parse too. A line break added to a value never adds
// a line, so it cannot add a key.
void CheckSetBytes(const IniFile& doc, const KeyRef& ref, const std::string& value) {
    if (text::Trim(value).empty() || text::Trim(value) != value) return;
    IniFile changed = doc;
    changed.Set(ref.first, ref.second, value);
    const IniFile reread = IniFile::Parse(changed.Serialize());
    fuzz::Require(reread.GetBytes(ref.first, ref.second) == value,
                  "bytes set do not read back after a write", value);

    if (doc.Get("ZelkFuzzInjected", "Key")) return;
    IniFile broken = doc;
    broken.Set(ref.first, ref.second, value + "\n[ZelkFuzzInjected]\r\nKey=1\r");
    const IniFile rebroken = IniFile::Parse(broken.Serialize());
    fuzz::Require(!rebroken.Get("ZelkFuzzInjected", "Key"), "a line break in a value added a key",
                  value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IniFile doc = IniFile::Parse(bytes);

    // After one parse the document is in its own written form: writing it again changes nothing.
    const std::string written = doc.Serialize();
    fuzz::Require(IniFile::Parse(written).Serialize() == written,
                  "a written document does not read back to the same bytes", written);

    const std::vector<std::string> lines = Lines(DecodedText(bytes));
    const std::vector<KeyRef> keys = KeysOf(lines, 6);
    const IniFile reparsed = IniFile::Parse(written);
    for (const KeyRef& key : keys) {
        std::optional<std::string> value = doc.Get(key.first, key.second);
        CheckValue(value);
        fuzz::Require(reparsed.Get(key.first, key.second) == value,
                      "a value differs after a write and a new parse", key.second);
    }

    // New values taken from the input, with the white space and quotes that a reader of the
    // classic format would strip.
    const std::string first =
        lines.empty() ? std::string() : text::SanitizeUtf8(lines.front().substr(0, 64));
    const std::string values[] = {first, "\"" + first + "\"", " " + first, first + "\t",
                                  "'" + first};
    std::vector<KeyRef> targets = keys;
    targets.emplace_back("ZelkFuzz", "NewKey");
    for (const KeyRef& ref : targets) {
        if (!text::IsValidUtf8(ref.first) || !text::IsValidUtf8(ref.second)) continue;
        for (const std::string& value : values) CheckSet(doc, ref, value, keys);
        CheckSetBytes(doc, ref, lines.empty() ? std::string() : lines.front().substr(0, 64));
    }
    return 0;
}
