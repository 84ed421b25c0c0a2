/*
 * Collects ASCII case and white-space helpers, a saturating integer parse, and conversions between
 * UTF-8 and UTF-16LE. One validator, Utf8SequenceLength, decides well-formed UTF-8 for
 * IsValidUtf8, SanitizeUtf8, TruncateCodePoints and the encoder alike. The decoder and the encoder
 * each take an escapedBytes flag. Without it, bad input becomes U+FFFD. With it, a stray byte
 * 0x80-0xFF travels as a lone low surrogate and comes back as the same byte. No state is shared
 * between calls.
 */
#include "platform/Text.h"

#include <climits>

namespace text {

std::string ToLowerAscii(std::string_view s) {
    std::string out;
    AppendLowerAscii(out, s);
    return out;
}

// Lowering starts at the old end of out, so its earlier contents are left unchanged.
void AppendLowerAscii(std::string& out, std::string_view s) {
    const size_t from = out.size();
    out.append(s);
    for (size_t k = from; k < out.size(); ++k)
        if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] - 'A' + 'a');
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Only these ASCII bytes count; a byte such as 0x85 is never treated as space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// The end is cut first, so the erase moves only the bytes that are kept. An all-blank string gives
// e = 0 and b = 0, leaving it empty.
void TrimInPlace(std::string& s) {
    size_t e = s.size();
    while (e > 0 && IsSpace(s[e - 1])) --e;
    size_t b = 0;
    while (b < e && IsSpace(s[b])) ++b;
    s.resize(e);
    s.erase(0, b);
}

std::string LineBreaksToBlanks(std::string_view s) {
    if (!HasLineBreak(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A CR LF pair skips its CR and yields one blank. A lone CR followed by CR LF, as in
        // "a\r\r\nb", yields two blanks.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        out += (s[i] == '\r' || s[i] == '\n') ? ' ' : s[i];
    }
    return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty from would be found again at pos without advancing, so the loop would never end; s
    // comes back unchanged instead.
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // Scanning resumes past the whole match, so matches never overlap: "aaa" with from "aa"
        // and to "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

int32_t ParseLeadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // The cap at INT_MAX + 1 keeps any number of digits inside int64_t and lets a negative
        // value reach INT_MIN exactly. A positive value is then clamped to INT_MAX, so
        // "99999999999" gives 2147483647 and "-99999999999" gives -2147483648.
        if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int32_t>(value);
}

namespace {

// The byte count follows from the code point's size: U+00E9 becomes C3 A9, and U+1F600 becomes
// four bytes led by F0.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the byte there starts none.
size_t Utf8SequenceLength(std::string_view s, size_t i, char32_t* cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    char32_t value;
    char32_t min;
    // The lead byte fixes the length, its payload bits and the smallest value allowed. An overlong
    // C0 80 decodes to 0, which is below 0x80, and is rejected; C3 A9 gives 0xE9.
    if ((c & 0xE0) == 0xC0) {
        len = 2, value = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, value = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, value = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of s counts as none.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        value = (value << 6) | (cc & 0x3F);
    }
    // This also rejects lead bytes F5-F7, which pass the pattern test but decode above 0x10FFFF,
    // as well as encoded surrogates.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *cp = value;
    return len;
}

}  // namespace

size_t Utf8SequenceAt(std::string_view s, size_t i) {
    char32_t cp;
    return Utf8SequenceLength(s, i, &cp);
}

namespace {

// The lone low surrogates that stand for the bytes 0x80-0xFF that are not UTF-8.
constexpr char16_t kByteEscapeFirst = 0xDC80;
constexpr char16_t kByteEscapeLast = 0xDCFF;

std::string DecodeUtf16Le(std::string_view bytes, bool escapedBytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Integer division drops a trailing odd byte.
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t k) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < n; ++k) {
        char16_t u = unit(k);
        // Pairs are tried first. The encoder writes a high surrogate only as the first half of a
        // pair, so an escape unit never follows a lone one.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < n) {
            char16_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        if (escapedBytes && u >= kByteEscapeFirst && u <= kByteEscapeLast) {
            // Subtracting 0xDC00 restores the byte: DC80 gives 0x80, DCFF gives 0xFF.
            out += static_cast<char>(u - 0xDC00);
            continue;
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

std::string EncodeUtf16Le(std::string_view utf8, bool escapedBytes) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        size_t len = Utf8SequenceLength(utf8, i, &cp);
        if (len == 0) {
            // The length is 0 only for a byte of 0x80 or above, because ASCII always has length 1,
            // so the escape unit always falls in DC80-DCFF.
            cp = escapedBytes ? 0xDC00 + static_cast<unsigned char>(utf8[i]) : 0xFFFD;
            len = 1;
        }
        i += len;
        // Code points above U+FFFF are split into a pair: 0x1F600 is written as D83D DE00.
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace

std::string Utf16LeToUtf8(std::string_view bytes) { return DecodeUtf16Le(bytes, false); }

std::string Utf8ToUtf16Le(std::string_view utf8) { return EncodeUtf16Le(utf8, false); }

std::string BytesFromUtf16Le(std::string_view utf16) { return DecodeUtf16Le(utf16, true); }

std::string BytesToUtf16Le(std::string_view bytes) { return EncodeUtf16Le(bytes, true); }

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        size_t len = Utf8SequenceLength(s, i, &cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) {
    // Well-formed input is copied whole, without the per-byte loop.
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t len = Utf8SequenceLength(s, i, &cp);
        // Each bad byte gets its own replacement and decoding resumes at the next byte, so a
        // three-byte sequence cut after two bytes yields two replacements.
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string TruncateCodePoints(std::string_view s, size_t max) {
    size_t i = 0;
    // A byte that starts no sequence counts as one code point. With max 0 the result is empty, and
    // "é" with max 1 keeps both of its bytes.
    for (size_t count = 0; i < s.size() && count < max; ++count) {
        char32_t cp;
        size_t len = Utf8SequenceLength(s, i, &cp);
        i += len == 0 ? 1 : len;
    }
    return std::string(s.substr(0, i));
}

std::string EscapeControls(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    const auto octal = [&out](unsigned char byte) {
        out += '\\';
        // The three octal digits come from the byte's top two bits, middle three and low three:
        // 0x1B gives "\033".
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            octal(byte);
        } else if (byte == 0xC2 && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: NEL (U+0085) among them ends a line on some terminals.
            octal(byte);
            octal(static_cast<unsigned char>(name[++i]));
        } else {
            // Every other byte, including invalid UTF-8, is copied unchanged.
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace text
