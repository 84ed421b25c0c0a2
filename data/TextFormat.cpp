/*
 * Escapes HTML special characters, groups decimal digits with a chosen separator, and splits "/"
 * paths into folder and name. HtmlEscape reserves room and hands its work to AppendHtmlEscaped,
 * which copies the runs of plain characters whole and inserts one entity for each special
 * character.
 */
#include "data/TextFormat.h"

#include "platform/Text.h"

namespace {

// The entity of a character that HtmlEscape replaces, or null.
const char* EntityOf(char c) {
    if (c == '&') return "&amp;";
    if (c == '<') return "&lt;";
    if (c == '>') return "&gt;";
    if (c == '"') return "&quot;";
    return nullptr;
}

}  // namespace

void AppendHtmlEscaped(std::string& out, std::string_view input) {
    // Copies the runs between special characters whole: names rarely hold any.
    size_t start = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const char* entity = EntityOf(input[i]);
        if (!entity) continue;
        out.append(input, start, i - start);
        out += entity;
        start = i + 1;
    }
    out.append(input, start, input.size() - start);
}

std::string HtmlEscape(std::string_view input) {
    std::string out;
    out.reserve(input.size() + 16);
    AppendHtmlEscaped(out, input);
    return out;
}

std::string FormatGroupedNumber(uint64_t number, std::string_view sizeTs) {
    const char* sep = sizeTs == "C" ? "," : sizeTs == "I" ? " " : ".";
    std::string digits = std::to_string(number);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    // The first group holds what is left over by threes: 1234567 gives lead 1 and "1.234.567";
    // 123456 gives 0, set to 3, so no empty group comes first.
    size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += sep;
        out.append(digits, i, 3);
    }
    return out;
}

std::string GetFolderOfPath(const std::string& path) {
    std::string p = path;
    // A path ending in "/" comes back as it was once the "/" is added again: "/tmp/a/" stays
    // "/tmp/a/".
    if (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    } else {
        size_t slash = p.rfind('/');
        if (slash == std::string::npos) {
            p.clear();
        } else {
            // A slash at position 0 keeps the root: "/a" gives "/".
            p.resize(slash == 0 ? 1 : slash);
        }
    }
    // A blank is part of a Linux name: "/tmp/web /index.html" lies in "/tmp/web /".
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

std::string GetFileNameOfPath(const std::string& path) {
    if (path.size() < 2) return path;
    // The search starts before the last character, so "/a/b/" gives "b/".
    const size_t slash = path.find_last_of('/', path.size() - 2);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
