// Small text helpers shared by every subsystem: ASCII case changes, trimming, replacing, and
// the conversions between UTF-8 and UTF-16LE that the file formats need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

/// Copy of s with the letters A-Z turned into a-z; every other byte stays.
std::string ToLowerAscii(std::string_view s);

/// Appends s to out with the letters A-Z turned into a-z (ToLowerAscii without a new string).
void AppendLowerAscii(std::string& out, std::string_view s);

/// Copy of s with the letters a-z turned into A-Z; every other byte stays.
std::string ToUpperAscii(std::string_view s);

/// True for the white space that trimming removes: space, tab, CR, LF, VT, FF.
bool IsSpace(char c);

/// s without white space at both ends.
std::string Trim(std::string_view s);

/// Removes white space from both ends of s, in place (Trim without a copy).
void TrimInPlace(std::string& s);

/// True when s holds a line break (CR or LF).
inline bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

/// s with each line break (CR LF, CR or LF) turned into one blank: the form of a text that has
/// to stay on one line of a file.
std::string LineBreaksToBlanks(std::string_view s);

/// Replaces every occurrence of from (non-empty) by to, left to right, without overlaps.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

/// True when s contains needle.
inline bool Contains(std::string_view s, std::string_view needle) {
    return s.find(needle) != std::string_view::npos;
}

/// Reads a leading decimal integer the way C's atoi does: leading white space, an optional sign,
/// then digits up to the first other character; no digits give 0. Saturates at the 32-bit range.
int32_t ParseLeadingInt(std::string_view s);

/// Decodes UTF-16LE bytes (without a byte-order mark) into UTF-8. Unpaired surrogates become
/// U+FFFD; a trailing odd byte is ignored.
std::string Utf16LeToUtf8(std::string_view bytes);

/// Encodes UTF-8 text as UTF-16LE bytes (no byte-order mark). Invalid UTF-8 bytes become U+FFFD.
std::string Utf8ToUtf16Le(std::string_view utf8);

/// Bytes that are not UTF-8 (a Linux file name is bytes) through UTF-16LE and back without loss:
/// each byte 0x80-0xFF that is not part of a well-formed UTF-8 sequence is written as the lone
/// low surrogate U+DC80-U+DCFF, which well-formed UTF-16 text never holds, and read back as that
/// byte. Every other unit is converted as by Utf8ToUtf16Le and Utf16LeToUtf8, so valid text
/// gives the same units as there, and BytesFromUtf16Le(BytesToUtf16Le(s)) == s for any s.
std::string BytesToUtf16Le(std::string_view bytes);

/// Decodes UTF-16LE (without a byte-order mark) written by BytesToUtf16Le: a lone surrogate
/// U+DC80-U+DCFF gives back its byte; other unpaired surrogates become U+FFFD.
std::string BytesFromUtf16Le(std::string_view utf16);

/// True when s is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

/// Length (1 to 4) of the well-formed UTF-8 sequence that starts at s[i] (i < s.size()), or 0
/// when the bytes there begin none.
size_t Utf8SequenceAt(std::string_view s, size_t i);

/// s with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view s);

/// The first max code points of the UTF-8 text s.
std::string TruncateCodePoints(std::string_view s, size_t max);

/// A name (a path, a file name) as it may stand in a message of one line: a line feed becomes
/// "\n", a tab "\t", every other control character (C0, DEL, and C1 as UTF-8) "\ooo" per byte
/// in octal; every other byte stays as it is.
std::string EscapeControls(std::string_view name);

}  // namespace text
