/*
 * Turns names and relative paths into display text and link address parts according to the
 * project's case, folder separator and space settings. The free functions read the settings on
 * each call. NameTransformer reads them once and gives the same results in one pass, appending to
 * a caller's buffer. Display forms get letter case first, then each "/" becomes the separator,
 * then the whole is trimmed. Address parts get percent-encoding of unsafe bytes and of bytes that
 * are not UTF-8, the link case (hex digits included), optional "%20" for spaces and "&amp;" for
 * "&".
 */
#include "writer/NameTransforms.h"

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "platform/Text.h"

namespace {

// Only exactly "U" or "L" selects a case; any other value, including empty or lower-case letters,
// leaves text unchanged.
char CaseCode(const std::string& code) {
    if (code == "U") return 'U';
    if (code == "L") return 'L';
    return 0;
}

// Only ASCII letters change. Bytes of multi-byte UTF-8 characters fall outside both ranges, so
// casing byte by byte keeps such characters whole.
char ApplyCase(char c, char code) {
    if (code == 'U' && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (code == 'L' && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

std::string ApplyCase(std::string text, const std::string& code) {
    if (code == "U") return text::ToUpperAscii(text);
    if (code == "L") return text::ToLowerAscii(text);
    return text;
}

// Space and "&" are left out here because AppendAddressPart handles them on their own.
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
        case '\\':  // an ordinary character of a name, which browsers would read as "/"
            return true;
        default:
            return c < 0x20 || c == 0x7F;
    }
}

// True for an ASCII byte that an address part keeps as it is (but for the link case): neither
// percent-encoded nor escaped, and a space only while spaces are not encoded.
bool StaysInAddress(unsigned char c, bool encodeSpaces) {
    return c < 0x80 && !NeedsPercent(c) && c != '&' && (c != ' ' || !encodeSpaces);
}

// "%" and two hex digits, upper case as encoded; the link case applies to them as well.
void AppendPercent(std::string& out, unsigned char c, char linkCase = 0) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // For example, 0xE9 gives "%E9", or "%e9" when the link case is 'L'.
    out += ApplyCase(kHex[c >> 4], linkCase);
    out += ApplyCase(kHex[c & 0x0F], linkCase);
}

}  // namespace

// "[SPACE]" in the setting becomes a real space, so "[SPACE]>[SPACE]" makes the separator " > ".
NameTransformer::NameTransformer(const CProjectSettings& p)
    : m_separator(text::ReplaceAll(p.m_strTextFolderSep, "[SPACE]", " ")),
      m_displayCase(CaseCode(p.m_strLinkFileNames)),
      m_linkCase(CaseCode(p.m_strLinkLinks)),
      m_spaces(p.m_strLinkSpaces == "Y") {}

// Each segment between slashes is cased from its own start offset, so earlier content of out is
// untouched, and the separator itself gets no case, as in TransformDisplayName. For example, "a/b"
// with 'U' and " > " gives "A > B". A trailing slash leaves the separator at the end, and empty
// text appends nothing.
void NameTransformer::AppendDisplayUntrimmed(std::string& out, std::string_view text) const {
    size_t start = 0;
    for (size_t slash = text.find('/'); start < text.size(); slash = text.find('/', start)) {
        const size_t end = slash == std::string_view::npos ? text.size() : slash;
        const size_t from = out.size();
        out.append(text, start, end - start);
        if (m_displayCase)
            for (size_t i = from; i < out.size(); ++i) out[i] = ApplyCase(out[i], m_displayCase);
        if (slash == std::string_view::npos) break;
        out += m_separator;
        start = slash + 1;
    }
}

void NameTransformer::Display(std::string_view text, std::string& out) const {
    out.clear();
    AppendDisplayUntrimmed(out, text);
    // Trimming happens once, on the whole result.
    text::TrimInPlace(out);
}

// For example, "A b&c#" with spaces encoded and link case 'L' gives "a%20b&amp;c%23".
void NameTransformer::AppendAddressPart(std::string& out, std::string_view part) const {
    for (size_t i = 0; i < part.size();) {
        // Runs of ASCII bytes that stay as they are (but for the link case) go in whole.
        size_t end = i;
        while (end < part.size() && StaysInAddress(static_cast<unsigned char>(part[end]), m_spaces))
            ++end;
        if (end > i) {
            const size_t from = out.size();
            out.append(part, i, end - i);
            if (m_linkCase)
                for (size_t k = from; k < out.size(); ++k) out[k] = ApplyCase(out[k], m_linkCase);
            i = end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(part[i]);
        // A valid UTF-8 sequence is copied whole and uncased. An invalid lead byte is
        // percent-encoded alone, and the scan resumes at the next byte.
        if (c >= 0x80) {
            const size_t length = text::Utf8SequenceAt(part, i);
            if (length == 0) {
                AppendPercent(out, c, m_linkCase);
                ++i;
            } else {
                out.append(part, i, length);
                i += length;
            }
        } else if (NeedsPercent(c)) {
            AppendPercent(out, c, m_linkCase);
            ++i;
        } else if (c == ' ' && m_spaces) {
            out += "%20";
            ++i;
        } else if (c == '&') {
            // The only character of the attribute escape left after the percent-encoding.
            out += "&amp;";
            ++i;
        } else {
            out += ApplyCase(static_cast<char>(c), m_linkCase);
            ++i;
        }
    }
}

std::string ApplyFolderSeparator(const CProjectSettings& p, std::string text) {
    std::string separator = text::ReplaceAll(p.m_strTextFolderSep, "[SPACE]", " ");
    if (text.find('/') != std::string::npos) text = text::ReplaceAll(text, "/", separator);
    return text::Trim(text);
}

std::string TransformDisplayName(const CProjectSettings& p, std::string text) {
    // Case is applied before the separator is put in, so the separator text keeps its own case.
    return ApplyFolderSeparator(p, ApplyCase(std::move(text), p.m_strLinkFileNames));
}

std::string TransformLinkPart(const CProjectSettings& p, std::string text) {
    text = ApplyCase(std::move(text), p.m_strLinkLinks);
    if (p.m_strLinkSpaces == "Y" && text.find(' ') != std::string::npos)
        text = text::ReplaceAll(text, " ", "%20");
    return text;
}

// Unlike AppendAddressPart, this applies no case and leaves spaces and "&" as they are. For
// example, "a#b" gives "a%23b".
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
        const size_t length = text::Utf8SequenceAt(text, i);
        if (length != 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            AppendPercent(out, c);
            ++i;
        }
    }
    return out;
}

void AppendNameAsHtml(std::string& out, std::string_view text) {
    // Valid text is escaped directly, without making a sanitised copy first.
    if (text::IsValidUtf8(text))
        AppendHtmlEscaped(out, text);
    else
        AppendHtmlEscaped(out, text::SanitizeUtf8(text));
}

std::string NameToHtml(std::string_view text) {
    std::string out;
    // The extra room covers a few entities without reallocating.
    out.reserve(text.size() + 16);
    AppendNameAsHtml(out, text);
    return out;
}
