#include "index/HtmlTitle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "index/PathFilters.h"
#include "platform/DirectoryListing.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace {

// A line longer than this comes in several pieces.
constexpr size_t kPieceMaxChars = 59999;
// Reading stops once the collected text holds this many characters.
constexpr size_t kEnoughChars = 60000;
// Raw bytes fetched from the file per read call.
constexpr size_t kReadChunk = 16384;

constexpr std::string_view kTitleTags[] = {"<title>", "<Title>", "<TITLE>"};

/// True for the extensions whose files may carry a title tag: .html, .htm, and any extension
/// containing .php, .shtm or .asp (.php5, .shtml, .aspx, ...).
bool IsHtmlLikeExtension(std::string_view ext) {
    return ext == ".html" || ext == ".htm" || text::Contains(ext, ".php") ||
           text::Contains(ext, ".shtm") || text::Contains(ext, ".asp");
}

/// The length of bytes without a UTF-8 sequence that is cut short at its end: the part that can
/// be decoded before the next read.
size_t CompleteUtf8Prefix(std::string_view bytes) {
    // A sequence is at most 4 bytes long, so its lead byte is among the last 4.
    for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

/// Reads a file as text: a byte-order mark picks UTF-8 or UTF-16LE (converted to UTF-8),
/// without one the bytes are read as UTF-8 (invalid bytes as U+FFFD); CR LF reads as LF. Hands the
/// text out in line pieces, the way a wide-character line read with a bounded buffer does.
class TextPieceReader {
public:
    explicit TextPieceReader(int fd) : m_fd(fd) {}

    /// The next piece: one line up to and with its LF, at most kPieceMaxChars characters
    /// (code points). Returns false at the end of the file or on a read error; a piece cut
    /// short by a read error is dropped.
    bool ReadPiece(std::string& piece, size_t& chars) {
        piece.clear();
        chars = 0;
        for (;;) {
            if (m_pos == m_text.size() && !Fill()) break;
            unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            bool startsChar = (c & 0xC0) != 0x80;
            if (startsChar && chars == kPieceMaxChars) break;
            piece += static_cast<char>(c);
            ++m_pos;
            if (startsChar) ++chars;
            if (c == '\n') break;
        }
        if (m_failed) return false;
        return !piece.empty();
    }

private:
    enum class Encoding { kUndecided, kUtf8, kUtf16Le };

    /// Replaces the consumed text by newly decoded text. False when nothing more comes.
    bool Fill() {
        m_text.clear();
        m_pos = 0;
        while (m_text.empty()) {
            if (m_atEnd || m_failed) return false;
            if (!ReadRaw()) return false;
            Decode();
        }
        return true;
    }

    /// Appends one chunk of raw bytes; at the end of the file sets m_atEnd and returns true so
    /// that held-back bytes are decoded. False on a read error.
    bool ReadRaw() {
        size_t old = m_raw.size();
        m_raw.resize(old + kReadChunk);
        ssize_t n;
        do {
            n = read(m_fd, m_raw.data() + old, kReadChunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            m_failed = true;
            m_raw.resize(old);
            return false;
        }
        m_raw.resize(old + static_cast<size_t>(n));
        if (n == 0) m_atEnd = true;
        return true;
    }

    /// Turns the raw bytes into UTF-8 text with LF line ends, keeping back what may belong to
    /// the next chunk: a byte-order mark still incomplete, half a UTF-16 unit, a high surrogate,
    /// a CR that may be followed by LF.
    void Decode() {
        if (m_encoding == Encoding::kUndecided) {
            if (m_raw.size() < 3 && !m_atEnd) return;
            if (m_raw.starts_with("\xEF\xBB\xBF")) {
                m_encoding = Encoding::kUtf8;
                m_raw.erase(0, 3);
            } else if (m_raw.starts_with("\xFF\xFE")) {
                m_encoding = Encoding::kUtf16Le;
                m_raw.erase(0, 2);
            } else {
                m_encoding = Encoding::kUtf8;
            }
        }
        std::string decoded = m_pendingCr ? "\r" : "";
        m_pendingCr = false;
        if (m_encoding == Encoding::kUtf8) {
            // Bytes that are not UTF-8 read as U+FFFD, as a UTF-8 decoder gives them, so that a
            // title taken into a page is valid UTF-8; a sequence cut by the read waits for its
            // rest.
            const size_t usable = m_atEnd ? m_raw.size() : CompleteUtf8Prefix(m_raw);
            decoded += text::SanitizeUtf8(std::string_view(m_raw).substr(0, usable));
            m_raw.erase(0, usable);
        } else {
            size_t usable = m_raw.size() & ~size_t{1};
            if (!m_atEnd && usable >= 2) {
                unsigned unit = static_cast<unsigned char>(m_raw[usable - 2]) |
                                static_cast<unsigned char>(m_raw[usable - 1]) << 8;
                if (unit >= 0xD800 && unit <= 0xDBFF) usable -= 2;
            }
            if (m_atEnd) usable = m_raw.size();  // the converter drops a final odd byte
            decoded += text::Utf16LeToUtf8(std::string_view(m_raw).substr(0, usable));
            m_raw.erase(0, usable);
        }
        if (!m_atEnd && !decoded.empty() && decoded.back() == '\r') {
            m_pendingCr = true;
            decoded.pop_back();
        }
        m_text.reserve(decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
            m_text += decoded[i];
        }
    }

    int m_fd;
    Encoding m_encoding = Encoding::kUndecided;
    std::string m_raw;         // bytes read and not yet decoded
    bool m_pendingCr = false;  // a CR held back from the end of the decoded text, awaiting LF
    std::string m_text;        // decoded text, consumed from m_pos
    size_t m_pos = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

/// Opens name in the open folder at (AT_FDCWD: the working folder) for reading only when it is a
/// regular file, so that a FIFO, a device or a folder with an HTML-like name is never opened and
/// can never block; with identity, only when it is the file with that device and inode. Returns
/// -1 otherwise.
int OpenRegularFileAt(int at, const std::string& name, const FileIdentity* identity) {
    struct stat st;
    if (fstatat(at, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return -1;
    // O_NONBLOCK guards against the entry being swapped for a FIFO after the test above.
    int fd = openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (identity && (static_cast<uint64_t>(st.st_dev) != identity->dev ||
                      static_cast<uint64_t>(st.st_ino) != identity->ino))) {
        close(fd);
        return -1;
    }
    return fd;
}

/// OpenRegularFileAt for a whole path.
int OpenRegularFile(const std::string& path, const FileIdentity* identity) {
    // A path longer than one system call takes (a tree deeper than PATH_MAX): its folder is
    // opened part by part, and the file by its name in that folder.
    if (path.size() < PATH_MAX) return OpenRegularFileAt(AT_FDCWD, path, identity);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return -1;
    const dirlist::FolderFd folder = dirlist::OpenFolder(AT_FDCWD, path.substr(0, slash + 1));
    if (folder.get() < 0) return -1;
    return OpenRegularFileAt(folder.get(), path.substr(slash + 1), identity);
}

// The title of the open file (see ExtractHtmlTitle); the file is closed.
std::string TitleOfFile(int fd) {
    UniqueFd file(fd);
    if (file.get() < 0) return {};

    // Whole pieces until the text holds enough characters: at least the first kEnoughChars of
    // the file when it has that many, and at most one piece beyond them.
    std::string content;
    size_t contentChars = 0;
    TextPieceReader reader(file.get());
    std::string piece;
    size_t pieceChars = 0;
    if (reader.ReadPiece(piece, pieceChars)) {
        do {
            if (contentChars >= kEnoughChars) break;
            content += piece;
            contentChars += pieceChars;
        } while (reader.ReadPiece(piece, pieceChars));
    }
    if (content.empty()) return {};

    size_t tag = std::string::npos;
    size_t tagLength = 0;
    for (std::string_view form : kTitleTags) {
        tag = content.find(form);
        tagLength = form.size();
        if (tag != std::string::npos) break;
    }
    if (tag == std::string::npos) return {};
    size_t begin = tag + tagLength;
    size_t end = content.find('<', begin);
    if (end == std::string::npos) return {};
    return content.substr(begin, end - begin);
}

}  // namespace

std::string ExtractHtmlTitle(std::string path, const FileIdentity* identity) {
    if (path.empty()) return {};
    if (!IsHtmlLikeExtension(text::ToLowerAscii(PathExtension(path)))) return {};
    return TitleOfFile(OpenRegularFile(path, identity));
}

std::string ExtractHtmlTitleAt(int folderFd, std::string_view name, const FileIdentity* identity) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    if (!IsHtmlLikeExtension(text::ToLowerAscii(PathExtension(name)))) return {};
    return TitleOfFile(OpenRegularFileAt(folderFd, std::string(name), identity));
}
