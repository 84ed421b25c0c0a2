// Fuzz target: language tables ("NNNN=text" lines). Input starting with FF FE is taken as the
// UTF-16LE bytes of a text resource (decoded as the program decodes its built-in tables); any
// other input is the decoded table itself.
// Checks that no text names a web address outside the allowed list, that UTF-8 stays UTF-8,
// that an unterminated last line is not read, and that the first definition of a number wins
// over a later one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/LanguageTexts.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

namespace {

// The entries after ParseLanguageText(table).
std::array<std::string, kLanguageTextCount> Parsed(const std::string& table) {
    ParseLanguageText(table);
    return LanguageTexts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool resource = bytes.starts_with("\xFF\xFE");
    const std::string table = resource ? DecodeTextResource(bytes) : std::string(bytes);
    if (resource)
        fuzz::Require(text::IsValidUtf8(table), "a decoded resource is not valid UTF-8", table);

    const auto texts = Parsed(table);
    const bool utf8 = text::IsValidUtf8(table);
    for (const std::string& entry : texts) {
        fuzz::Require(!NamesWebAddress(entry) || NamesAllowedAddress(entry),
                      "a text names a web address that is not allowed", entry);
        if (utf8) fuzz::Require(text::IsValidUtf8(entry), "a text is not valid UTF-8", entry);
    }

    // Text after the last line feed is not read, whatever it holds.
    const size_t lastLineEnd = table.rfind('\n');
    const std::string tail = "0007=tail\\n0008=more";
    fuzz::Require(Parsed(table + tail) == texts, "an unterminated last line was read", tail);
    if (lastLineEnd != table.size() - 1 && lastLineEnd != std::string::npos) {
        fuzz::Require(Parsed(table.substr(0, lastLineEnd + 1)) == texts,
                      "an unterminated last line was read", table.substr(lastLineEnd + 1));
    }

    // A later definition does not replace a text that is already set; an unset number takes it.
    std::string redefined = table.substr(0, lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    for (int n = 0; n < kLanguageTextCount; n += 97) {
        char line[16];
        std::snprintf(line, sizeof line, "%04d=later\n", n);
        redefined += line;
    }
    const auto after = Parsed(redefined);
    for (int n = 0; n < kLanguageTextCount; ++n) {
        const bool added = n % 97 == 0;
        const std::string expected = added && texts[n].empty() ? "later" : texts[n];
        fuzz::Require(after[n] == expected, "a later definition changed a text", after[n]);
    }
    return 0;
}
