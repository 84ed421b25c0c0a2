// Fuzz target: the version file of the update check, as the network delivers it.
// Checks that the five values are either all -1 or all found, that each found value is the
// leading integer between the first opening and the first closing tag of its letter (V, M, B,
// R, Y in any case), that letter case and text without angle brackets around the file change
// nothing, and that a file written from the values reads back to them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/UpdateCheck.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

namespace {

constexpr char kLetters[] = {'V', 'M', 'B', 'R', 'Y'};

int32_t Field(const CUpdateInfo& info, int i) {
    const int32_t fields[] = {info.m_nMajor, info.m_nMinor, info.m_nBuild, info.m_nMonth,
                              info.m_nYear};
    return fields[i];
}

bool Same(const CUpdateInfo& a, const CUpdateInfo& b) {
    for (int i = 0; i < 5; ++i)
        if (Field(a, i) != Field(b, i)) return false;
    return true;
}

// The value of one letter's tags read plainly from the file, or -1 when the tags give none.
int32_t PlainValue(std::string_view body, char letter) {
    const std::string lowered = text::ToLowerAscii(body);
    const char lower = static_cast<char>(letter - 'A' + 'a');
    const std::string open = std::string("<") + lower + ">";
    const std::string close = std::string("</") + lower + ">";
    const size_t openAt = lowered.find(open);
    const size_t closeAt = lowered.find(close);
    if (openAt == std::string::npos || closeAt == std::string::npos) return -1;
    const size_t valueAt = openAt + open.size();
    if (closeAt <= valueAt) return -1;
    return text::ParseLeadingInt(std::string_view(body).substr(valueAt, closeAt - valueAt));
}

// The input's bytes without the angle brackets, as text that cannot make or break a tag.
std::string WithoutBrackets(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 32))
        if (c != '<' && c != '>') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const CUpdateInfo info = ParseVersionFile(body);

    int missing = 0;
    for (int i = 0; i < 5; ++i) missing += Field(info, i) == -1;
    fuzz::Require(missing == 0 || missing == 5, "some values were found and others not", body);
    info.IsNewerThanProgram();  // must stay defined for any values

    if (missing == 0) {
        for (int i = 0; i < 5; ++i) {
            fuzz::Require(Field(info, i) == PlainValue(body, kLetters[i]),
                          "a value is not the one between its tags", body);
        }
        // A file written from the values reads back to them.
        std::string written;
        for (int i = 0; i < 5; ++i) {
            const std::string letter(1, kLetters[i]);
            written += "<" + letter + ">" + std::to_string(Field(info, i)) + "</" + letter + ">";
        }
        fuzz::Require(Same(ParseVersionFile(written), info), "written values do not read back",
                      written);
    } else {
        // Where any tag gives no value, the plain reading agrees that one is missing.
        bool plainMissing = false;
        for (char letter : kLetters) plainMissing = plainMissing || PlainValue(body, letter) == -1;
        fuzz::Require(plainMissing, "values were dropped that the tags give", body);
    }

    fuzz::Require(Same(ParseVersionFile(text::ToLowerAscii(body)), info),
                  "lower-casing the file changed the values", body);
    fuzz::Require(Same(ParseVersionFile(text::ToUpperAscii(body)), info),
                  "upper-casing the file changed the values", body);
    const std::string noise = WithoutBrackets(body);
    fuzz::Require(Same(ParseVersionFile(noise + std::string(body) + noise), info),
                  "text without tags around the file changed the values", noise);
    return 0;
}
