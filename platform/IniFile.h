// INI files ("profile strings"): sections in square brackets, one KEY=value per line, sections
// and keys matched without regard to A-Z case. Files are read in UTF-16LE (with its byte-order
// mark) or UTF-8 (with or without its mark) and written back in the encoding they have; a write
// replaces the whole file atomically (temporary file beside it, then rename).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"

/// The largest INI file (project or configuration) that is read; real ones are a few KiB.
inline constexpr size_t kMaxIniFileSize = size_t{8} << 20;

/// The encoding of an INI file: UTF-8 without or with byte-order mark, or UTF-16LE with it.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le };

/// One INI document in memory, line by line, so that a save keeps every line it did not change.
class IniFile {
public:
    /// An empty document in the given encoding, with CR LF line ends.
    explicit IniFile(TextEncoding encoding = TextEncoding::Utf8) : encoding_(encoding) {}

    /// Reads path. Returns nothing when the file cannot be opened; errno_out (when given) then
    /// holds the reason (ENOENT for a missing file; EILSEQ for a file in an encoding that is not
    /// read, see IsUnreadableEncoding; as ReadRegularFile for anything but a regular file of at
    /// most kMaxIniFileSize bytes).
    static std::optional<IniFile> Load(const std::string& path, int* errno_out = nullptr);

    /// Load for bytes already read: nothing (EILSEQ in errno_out) for an encoding that is not
    /// read, else Parse(bytes).
    static std::optional<IniFile> FromBytes(std::string_view bytes, int* errno_out = nullptr);

    /// True when bytes are text in an encoding other than the two that are read: UTF-32 or
    /// UTF-16BE (by their byte-order marks), or UTF-16 without a mark (it has NUL bytes, which
    /// a UTF-8 file without a mark never holds). A mark followed by a zero character counts as
    /// unreadable in both forms (FF FE 00 00 is the UTF-32LE mark; EF BB BF 00 likewise).
    static bool IsUnreadableEncoding(std::string_view bytes);

    /// Decodes a whole file's bytes (byte-order mark decides the encoding).
    static IniFile Parse(std::string_view bytes);

    /// The value of KEY in SECTION (first section and first key that match), without white space
    /// at either end and without one pair of double or single quotes around the whole value;
    /// nothing when the key is missing. Bytes that are not valid UTF-8 come back as U+FFFD.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    /// The value as Get gives it, but with its bytes as they are stored: a byte that is not
    /// UTF-8 stays (for paths, which on Linux are bytes). In a UTF-16LE file such a byte is
    /// stored as a lone surrogate (see text::BytesToUtf16Le) and comes back as the byte.
    std::optional<std::string> GetBytes(std::string_view section, std::string_view key) const;

    /// Sets KEY in SECTION: an existing key keeps its line, a new key goes after the last line
    /// of its section, a new section goes at the end of the document. A value that Get would
    /// change (white space at an end, a pair of quotes around the whole) is written inside one
    /// more pair of double quotes, so that Get gives back exactly the value set. A value never
    /// adds a line: each line break in it (CR LF, CR or LF) is written as one blank.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    /// Appends a raw line (used for the comment line of a new file).
    void AppendLine(std::string line) { lines_.push_back(std::move(line)); }

    /// The file's bytes in its own encoding and line ends.
    std::string Serialize() const;

    /// Writes the document to path atomically. Returns false and fills error on failure.
    bool Save(const std::string& path, FileError* error = nullptr) const;

private:
    // Index range [begin, end) of the lines that belong to the first section named `section`
    // (the header line excluded); begin is npos when there is no such section.
    std::pair<size_t, size_t> FindSection(std::string_view section) const;
    // Index of the first line of [begin, end) whose key is `key`, or npos.
    size_t FindKey(size_t begin, size_t end, std::string_view key) const;

    TextEncoding encoding_;
    std::string eol_ = "\r\n";
    std::vector<std::string> lines_;
};

/// Reads a string value; default_value when the key or the file is missing. At most
/// buffer_chars - 1 characters of the value are returned (the buffer of the original API).
std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view default_value, size_t buffer_chars,
                             const std::string& path);

/// Reads an integer value (optional sign, then decimal digits up to the first other character;
/// no digits give 0); default_value when the key or the file is missing.
int GetProfileInt(std::string_view section, std::string_view key, int default_value,
                  const std::string& path);

/// Writes one key. A missing file is created in UTF-8 without a byte-order mark. Returns false
/// when the file cannot be read or written.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& path);
