// Fuzz target: the title of an HTML-like file, read from a file of arbitrary content.
// Input: one byte picks the file's extension, one byte a filler text (used when its high bit is
// set) and two bytes (little endian) how often the filler is repeated after the byte-order
// mark; the rest is the file.
// The filler moves the rest across the reader's chunk and piece bounds and its 60000
// character limit without a huge input.
// Checks the title against a plain reading of the whole file (decode, CR LF to LF, pieces of
// at most 59999 characters up to the limit, first title tag to the next "<"), and that it is
// valid UTF-8 holding no "<".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "index/HtmlTitle.h"
#include "platform/Text.h"

namespace {

struct Extension {
    const char* name;
    bool htmlLike;
};
constexpr Extension kExtensions[] = {
    {".html", true},  {".htm", true},  {".HTM", true},  {".php5", true},
    {".shtml", true}, {".aspx", true}, {".txt", false}, {"", false},
};
constexpr const char* kFillers[] = {
    "x", "\r\n", "\r", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " "};

constexpr size_t kPieceMaxChars = 59999;
constexpr size_t kEnoughChars = 60000;

// The whole file as text: a byte-order mark picks UTF-8 or UTF-16LE, without one the bytes are
// UTF-8; bytes that are not UTF-8 read as U+FFFD; CR LF reads as LF.
std::string DecodeWhole(std::string_view bytes) {
    std::string decoded;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        decoded = text::SanitizeUtf8(bytes.substr(3));
    else if (bytes.starts_with("\xFF\xFE"))
        decoded = text::Utf16LeToUtf8(bytes.substr(2));
    else
        decoded = text::SanitizeUtf8(bytes);
    return text::ReplaceAll(decoded, "\r\n", "\n");
}

// The title as the reader should find it in the file's bytes.
std::string ExpectedTitle(std::string_view bytes) {
    const std::string whole = DecodeWhole(bytes);
    std::string content;
    size_t contentChars = 0;
    for (size_t i = 0; i < whole.size() && contentChars < kEnoughChars;) {
        // One piece: a line with its LF, cut after kPieceMaxChars characters.
        size_t end = i, chars = 0;
        while (end < whole.size()) {
            const bool startsChar = (static_cast<unsigned char>(whole[end]) & 0xC0) != 0x80;
            if (startsChar && chars == kPieceMaxChars) break;
            if (startsChar) ++chars;
            if (whole[end++] == '\n') break;
        }
        content.append(whole, i, end - i);
        contentChars += chars;
        i = end;
    }
    for (std::string_view tag : {"<title>", "<Title>", "<TITLE>"}) {
        const size_t at = content.find(tag);
        if (at == std::string::npos) continue;
        const size_t begin = at + tag.size();
        const size_t end = content.find('<', begin);
        return end == std::string::npos ? std::string() : content.substr(begin, end - begin);
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    uint8_t head[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < input.size(); ++i) head[i] = static_cast<uint8_t>(input[i]);
    input.remove_prefix(input.size() < 4 ? input.size() : 4);

    const Extension& ext = kExtensions[head[0] % std::size(kExtensions)];
    const std::string fillerText = kFillers[head[1] % std::size(kFillers)];
    const size_t repeat = (head[1] & 0x80) ? head[2] | head[3] << 8 : 0;

    // The filler goes behind the byte-order mark, in the file's encoding.
    const bool wide = input.starts_with("\xFF\xFE");
    const size_t mark = wide ? 2 : input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const std::string filler = wide ? text::Utf8ToUtf16Le(fillerText) : fillerText;
    std::string file(input.substr(0, mark));
    file.reserve(input.size() + filler.size() * repeat);
    for (size_t i = 0; i < repeat; ++i) file += filler;
    file.append(input.substr(mark));

    const std::string path = fuzz::ScratchFolder() + "page" + ext.name;
    fuzz::WriteScratchFile(path, file);
    const std::string title = ExtractHtmlTitle(path);

    if (!ext.htmlLike) {
        fuzz::Require(title.empty(), "a file that is not HTML-like gave a title", title);
        return 0;
    }
    fuzz::Require(text::IsValidUtf8(title), "a title is not valid UTF-8", title);
    fuzz::Require(title.find('<') == std::string::npos, "a title holds \"<\"", title);
    fuzz::Require(title == ExpectedTitle(file), "the title differs from a plain reading", title);
    return 0;
}
