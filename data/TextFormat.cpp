#include "data/TextFormat.h"

#include "data/AppData.h"
#include "platform/Text.h"

std::string HtmlEscape(std::string_view input) {
    std::string out;
    out.reserve(input.size() + 16);
    for (char c : input) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string FormatGroupedNumber(uint64_t number, std::string_view sizeTs) {
    const char* sep = sizeTs == "C" ? "," : sizeTs == "I" ? " " : ".";
    std::string digits = std::to_string(number);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    out.append(digits, 0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += sep;
        out.append(digits, i, 3);
    }
    return out;
}

std::string FormatGroupedNumber(uint64_t number) {
    return FormatGroupedNumber(number, g_appData.m_project.m_strSizeTs);
}

std::string GetFolderOfPath(const std::string& path) {
    std::string p = path;
    if (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    } else {
        size_t slash = p.rfind('/');
        if (slash == std::string::npos) {
            p.clear();
        } else {
            p.resize(slash == 0 ? 1 : slash);
        }
    }
    p = text::Trim(p);
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}
