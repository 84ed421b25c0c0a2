#include "platform/IniFile.h"

#include <cerrno>

#include "platform/Text.h"

namespace {

constexpr size_t npos = std::string::npos;

bool IsSectionLine(std::string_view trimmed) { return !trimmed.empty() && trimmed[0] == '['; }

std::string SectionName(std::string_view trimmed) {
    size_t close = trimmed.find(']');
    std::string_view inner = trimmed.substr(1, close == npos ? npos : close - 1);
    return text::Trim(inner);
}

// The key of a KEY=value line, trimmed; nothing for lines without "=" and comment lines.
std::optional<std::string> LineKey(std::string_view line) {
    std::string trimmed = text::Trim(line);
    if (trimmed.empty() || trimmed[0] == ';') return std::nullopt;
    size_t eq = line.find('=');
    if (eq == npos) return std::nullopt;
    return text::Trim(line.substr(0, eq));
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && text::ToLowerAscii(a) == text::ToLowerAscii(b);
}

// True when the reader gives back the value unchanged: no white space at an end, which it
// trims, and no pair of the same quotes around the whole, which it removes.
bool ReadsBackAsItStands(std::string_view value) {
    if (value.empty()) return true;
    if (text::IsSpace(value.front()) || text::IsSpace(value.back())) return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
             value.back() == value.front());
}

// True when value holds white space only: such a value stands for "nothing here" (the empty
// slots of the recent list are a single space) and is written as it is, to be read back empty.
bool IsBlank(std::string_view value) {
    for (char c : value)
        if (!text::IsSpace(c)) return false;
    return true;
}

// The text after "KEY=" for value: the value itself, or the value inside one pair of double
// quotes when the reader would otherwise change it (a title "Docs" in quotes, a padded text).
std::string WrittenValue(std::string_view value) {
    if (IsBlank(value) || ReadsBackAsItStands(value)) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace

std::optional<IniFile> IniFile::Load(const std::string& path, int* errno_out) {
    std::string bytes;
    int err = 0;
    if (!ReadRegularFile(path, kMaxIniFileSize, &bytes, &err)) {
        if (errno_out) *errno_out = err;
        return std::nullopt;
    }
    return FromBytes(bytes, errno_out);
}

std::optional<IniFile> IniFile::FromBytes(std::string_view bytes, int* errno_out) {
    // Read as UTF-8, such a file would give no key at all, and a save would add UTF-8 lines
    // to it.
    if (IsUnreadableEncoding(bytes)) {
        if (errno_out) *errno_out = EILSEQ;
        return std::nullopt;
    }
    return Parse(bytes);
}

bool IniFile::IsUnreadableEncoding(std::string_view bytes) {
    auto startsWith = [bytes](std::string_view mark) {
        return bytes.substr(0, mark.size()) == mark;
    };
    using namespace std::string_view_literals;
    if (startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\xFE\xFF"sv) || startsWith("\xFE\xFF"sv))
        return true;
    // A mark followed by a zero character is refused in both forms: FF FE 00 00 cannot be told
    // from the UTF-32LE mark, so its UTF-8 twin EF BB BF 00 is refused too (text never starts
    // with a zero character).
    if (startsWith("\xEF\xBB\xBF\0"sv)) return true;
    if (startsWith("\xFF\xFE"sv) || startsWith("\xEF\xBB\xBF"sv)) return false;
    return bytes.find('\0') != std::string_view::npos;
}

IniFile IniFile::Parse(std::string_view bytes) {
    std::string content;
    IniFile file;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        file.encoding_ = TextEncoding::Utf16Le;
        // Bytes that are not UTF-8 (in a path) come and go as lone surrogates, so that they
        // survive a load and a save like in a UTF-8 file; see text::BytesToUtf16Le.
        content = text::BytesFromUtf16Le(bytes.substr(2));
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // UTF-8 lines are kept as their bytes, so that a line in another encoding (an older
        // hand-made file) is written back unchanged; Get hands out valid UTF-8 only.
        file.encoding_ = TextEncoding::Utf8Bom;
        content = std::string(bytes.substr(3));
    } else {
        file.encoding_ = TextEncoding::Utf8;
        content = std::string(bytes);
    }

    // Lines end in CR LF, LF or CR; the first line end found is the one used when writing.
    bool eol_seen = false;
    size_t start = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c != '\r' && c != '\n') continue;
        size_t len = (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ? 2 : 1;
        if (!eol_seen) {
            file.eol_ = content.substr(i, len);
            eol_seen = true;
        }
        file.lines_.push_back(content.substr(start, i - start));
        i += len - 1;
        start = i + 1;
    }
    if (start < content.size()) file.lines_.push_back(content.substr(start));
    return file;
}

std::pair<size_t, size_t> IniFile::FindSection(std::string_view section) const {
    std::string wanted = text::Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string trimmed = text::Trim(lines_[i]);
        if (!IsSectionLine(trimmed) || !EqualNoCase(SectionName(trimmed), wanted)) continue;
        size_t end = i + 1;
        while (end < lines_.size() && !IsSectionLine(text::Trim(lines_[end]))) ++end;
        return {i + 1, end};
    }
    return {npos, npos};
}

size_t IniFile::FindKey(size_t begin, size_t end, std::string_view key) const {
    std::string wanted = text::Trim(key);
    for (size_t i = begin; i < end; ++i) {
        std::optional<std::string> k = LineKey(lines_[i]);
        if (k && EqualNoCase(*k, wanted)) return i;
    }
    return npos;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    std::optional<std::string> value = GetBytes(section, key);
    if (!value) return std::nullopt;
    return text::SanitizeUtf8(*value);
}

std::optional<std::string> IniFile::GetBytes(std::string_view section, std::string_view key) const {
    auto [begin, end] = FindSection(section);
    if (begin == npos) return std::nullopt;
    size_t line = FindKey(begin, end, key);
    if (line == npos) return std::nullopt;
    std::string value =
        text::Trim(std::string_view(lines_[line]).substr(lines_[line].find('=') + 1));
    // The classic profile-string rule: a pair of double or single quotes around the whole value
    // is not part of it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string written = WrittenValue(text::LineBreaksToBlanks(value));
    std::string new_line = std::string(key) + "=" + written;
    auto [begin, end] = FindSection(section);
    if (begin == npos) {
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(new_line);
        return;
    }
    size_t line = FindKey(begin, end, key);
    if (line != npos) {
        // Keep the key as it is spelled in the file; only the value changes.
        std::string old_key =
            text::Trim(std::string_view(lines_[line]).substr(0, lines_[line].find('=')));
        lines_[line] = old_key + "=" + written;
        return;
    }
    // A new key goes behind the last non-blank line of its section.
    size_t insert_at = end;
    while (insert_at > begin && text::Trim(lines_[insert_at - 1]).empty()) --insert_at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), new_line);
}

std::string IniFile::Serialize() const {
    std::string body;
    for (const std::string& line : lines_) {
        body += line;
        body += eol_;
    }
    switch (encoding_) {
        case TextEncoding::Utf16Le:
            return std::string("\xFF\xFE") + text::BytesToUtf16Le(body);
        case TextEncoding::Utf8Bom:
            return "\xEF\xBB\xBF" + body;
        case TextEncoding::Utf8:
            break;
    }
    return body;
}

bool IniFile::Save(const std::string& path, FileError* error) const {
    return WriteFileAtomically(path, Serialize(), error);
}

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view default_value, size_t buffer_chars,
                             const std::string& path) {
    std::optional<IniFile> file = IniFile::Load(path);
    std::string value(default_value);
    if (file) {
        if (std::optional<std::string> v = file->Get(section, key)) value = *v;
    }
    if (buffer_chars == 0) return {};
    return text::TruncateCodePoints(value, buffer_chars - 1);
}

int GetProfileInt(std::string_view section, std::string_view key, int default_value,
                  const std::string& path) {
    std::optional<IniFile> file = IniFile::Load(path);
    if (!file) return default_value;
    std::optional<std::string> v = file->Get(section, key);
    if (!v) return default_value;
    return text::ParseLeadingInt(*v);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& path) {
    int err = 0;
    std::optional<IniFile> file = IniFile::Load(path, &err);
    if (!file) {
        if (err != ENOENT) return false;
        file = IniFile(TextEncoding::Utf8);
    }
    file->Set(section, key, value);
    return file->Save(path);
}
