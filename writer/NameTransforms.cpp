#include "writer/NameTransforms.h"

#include "data/AppData.h"
#include "data/TextFormat.h"
#include "platform/Text.h"

namespace {

std::string ApplyCase(std::string text, const std::string& code) {
    if (code == "U") return text::ToUpperAscii(text);
    if (code == "L") return text::ToLowerAscii(text);
    return text;
}

// Length of the UTF-8 sequence that lead announces, or 0 for a byte that cannot begin one.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool NeedsPercent(unsigned char c) {
    switch (c) {
        case '%':
        case '#':
        case '?':
        case '"':
        case '<':
        case '>':
        case '\'':
        case '`':
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

void AppendPercent(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

}  // namespace

std::string ApplyFolderSeparator(std::string text) {
    std::string separator =
        text::ReplaceAll(g_appData.m_project.m_strTextFolderSep, "[SPACE]", " ");
    if (text.find('/') != std::string::npos) text = text::ReplaceAll(text, "/", separator);
    return text::Trim(text);
}

std::string TransformDisplayName(std::string text) {
    return ApplyFolderSeparator(ApplyCase(std::move(text), g_appData.m_project.m_strLinkFileNames));
}

std::string TransformLinkPart(std::string text) {
    text = ApplyCase(std::move(text), g_appData.m_project.m_strLinkLinks);
    if (g_appData.m_project.m_strLinkSpaces == "Y" && text.find(' ') != std::string::npos)
        text = text::ReplaceAll(text, " ", "%20");
    return text;
}

std::string EncodeLinkPart(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (NeedsPercent(c))
                AppendPercent(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t length = SequenceLength(c);
        if (length != 0 && i + length <= text.size() && text::IsValidUtf8(text.substr(i, length))) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            AppendPercent(out, c);
            ++i;
        }
    }
    return out;
}

std::string NameToHtml(std::string_view text) {
    if (text::IsValidUtf8(text)) return HtmlEscape(text);
    return HtmlEscape(text::SanitizeUtf8(text));
}
