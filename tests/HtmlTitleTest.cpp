/*
 * Tests ExtractHtmlTitle on files written into temporary directories. The tests cover which names
 * are read, which title tag forms count and which one wins, how the byte-order mark picks the
 * encoding, where reading stops, how text split across reads decodes, and what happens with paths
 * that are not regular files. ExpectTitles runs each table of cases, giving every case a fresh
 * directory, and compares the UTF-8 result with the expected title.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "index/HtmlTitle.h"
#include "platform/Text.h"

namespace {

// Concatenates n copies of s; used to push tags past the read and length limits.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

/// The UTF-8 text s as a UTF-16LE file with its byte-order mark.
std::string Utf16File(const std::string& s) { return "\xFF\xFE" + text::Utf8ToUtf16Le(s); }

// One table row. what labels failures, fileName is relative to the case's directory, content holds
// the raw file bytes, and title is the expected UTF-8 result.
struct TitleCase {
    const char* what;
    std::string fileName;
    std::string content;
    std::string title;
};

// A fresh TempDir per case keeps one case's file out of the next case.
void ExpectTitles(const std::vector<TitleCase>& cases) {
    for (const TitleCase& c : cases) {
        TempDir dir;
        WriteFile(dir / c.fileName, c.content);
        std::string got = ExtractHtmlTitle(dir / c.fileName);
        if (got.size() + c.title.size() > 400) {
            // A line-by-line diff of long texts would take minutes to print.
            EXPECT_TRUE(got == c.title)
                << c.what << ": got " << got.size() << " bytes, expected " << c.title.size();
        } else {
            EXPECT_EQ(got, c.title) << c.what;
        }
    }
}

const std::string kPage = "<html><head><title>Hello</title></head><body></body></html>\n";

}  // namespace

// Only the part after the last dot counts, compared after lower-casing. The cases accept html,
// htm, shtml, aspx, asp, php, php3 and phps, and reject xhtml, txt, a name without a dot, a space
// after the dot, and a dot inside a folder name.
TEST(HtmlTitle, OnlyHtmlLikeExtensionsAreRead) {
    ExpectTitles({
        {"lower-cased before the test", "Page.HTML", kPage, "Hello"},
        {".htm", "page.htm", kPage, "Hello"},
        {"last extension counts", "page.htm.bak", kPage, ""},
        {".shtml", "page.shtml", kPage, "Hello"},
        {".aspx", "page.aspx", kPage, "Hello"},
        {".asp", "page.ASP", kPage, "Hello"},
        {".php", "page.php", kPage, "Hello"},
        {".php3", "page.php3", kPage, "Hello"},
        {".phps", "page.phps", kPage, "Hello"},
        {".xhtml", "page.xhtml", kPage, ""},
        {".txt", "page.txt", kPage, ""},
        {"no extension", "html", kPage, ""},
        {"blank after the dot", "page.html copy", kPage, ""},
        {"blank before the dot", "my page.html", kPage, "Hello"},
        {"name that is all extension", ".html", kPage, "Hello"},
        {"dot in a folder name", "site.html/index", kPage, ""},
    });
}

// Only the exact forms <title>, <Title> and <TITLE> are found. Lower case wins over the other two
// wherever they stand, and <Title> wins over <TITLE>. The title runs from the tag to the next '<'
// of any kind, and is empty if there is none. CR LF becomes LF, while each invalid byte or cut
// UTF-8 sequence becomes U+FFFD.
TEST(HtmlTitle, TagFormsAndTextBetweenTagAndNextBracket) {
    ExpectTitles({
        {"attributes", "a.html", "<title lang=\"en\">Hi</title>", ""},
        {"mixed case", "a.html", "<tItle>Hi</tItle>", ""},
        {"empty title", "a.html", "<title></title>", ""},
        {"upper-case form", "a.html", "<TITLE>Caps</TITLE>", "Caps"},
        {"capitalised form", "a.html", "<Title>Cap</Title>", "Cap"},
        {"lower case wins over earlier forms", "a.html", "<Title>A</Title><title>b</title>", "b"},
        {"capitalised wins over upper case", "a.html", "<TITLE>A</TITLE><Title>B</Title>", "B"},
        {"first occurrence", "a.html", "<title>one</title><title>two</title>", "one"},
        {"over two lines", "a.html", "<title>One\nTwo</title>", "One\nTwo"},
        {"CR LF reads as LF", "a.html", "<title>One\r\nTwo</title>\r\n", "One\nTwo"},
        {"lone CR stays", "a.html", "<title>A\rB</title>", "A\rB"},
        {"no bracket after the tag", "a.html", "<head><title>Never closed\n", ""},
        {"any bracket ends it", "a.html", "<title>x<y", "x"},
        {"not trimmed, not decoded", "a.html", "<title>  A &amp; B \t</title>", "  A &amp; B \t"},
        {"invalid UTF-8 reads as U+FFFD", "a.html",
         "<title>a\xFF"
         "b\xC3</title>",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"empty file", "a.html", "", ""},
        {"no title", "a.html", "<html><body>text</body></html>", ""},
    });
}

// A UTF-8 mark is skipped, and a file with no mark reads as UTF-8. FF FE switches to UTF-16LE,
// returned as UTF-8 with CR LF turned into LF. A file holding only the mark gives an empty title.
TEST(HtmlTitle, ByteOrderMarkDecidesTheEncoding) {
    const std::string title =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x98\x80";  // Grüße 😀
    ExpectTitles({
        {"UTF-8 mark", "a.html", "\xEF\xBB\xBF<title>" + title + "</title>", title},
        {"no mark", "a.html", "<title>" + title + "</title>", title},
        {"UTF-16LE mark", "a.html", Utf16File("<title>" + title + "\r\nx</title>"), title + "\nx"},
        {"UTF-16LE without a closing bracket", "a.html", Utf16File("<title>" + title), ""},
        {"UTF-16LE mark only", "a.html", "\xFF\xFE", ""},
    });
}

// 60000 characters plus an LF put the tag at character 60001, past the limit, while 59998 plus an
// LF put it at 59999. Two LFs make exactly 60000, so reading stops first. Two-byte characters
// count once each, and a UTF-16LE CR LF counts as one LF.
TEST(HtmlTitle, ReadingStopsAfterTheFirst60000Characters) {
    // For long lines, 119998 characters are collected. At 119991 the seven-character tag ends
    // exactly there, so neither its text nor its bracket is collected. At 119995 the tag itself is
    // cut.
    const std::string tag = "<title>Late</title>";
    ExpectTitles({
        {"tag begins after 60000 characters", "a.html", Repeat("a", 60000) + "\n" + tag, ""},
        {"tag in the last piece appended", "a.html", Repeat("a", 59998) + "\n" + tag, "Late"},
        {"exactly 60000 characters end the reading", "a.html", Repeat("a", 59998) + "\n\n" + tag,
         ""},
        {"characters, not bytes, are counted", "a.html", Repeat("\xC3\xA4", 59998) + "\n" + tag,
         "Late"},
        {"UTF-16LE counts characters too", "a.html", Utf16File(Repeat("a", 59998) + "\r\n" + tag),
         "Late"},
        // A long line comes in pieces of 59999 characters: two of them are collected.
        {"second piece of a long line", "a.html", Repeat("a", 100000) + tag, "Late"},
        {"third piece of a long line", "a.html", Repeat("a", 119998) + tag, ""},
        {"bracket after the tag not collected", "a.html", Repeat("a", 119991) + tag, ""},
        {"tag cut by the end of the collected text", "a.html", Repeat("a", 119995) + tag, ""},
    });
}

TEST(HtmlTitle, LineEndsAndCharactersSplitAcrossReadsDecodeWhole) {
    // Titles of many thousand bytes cross every read boundary; both alignments of a CR LF pair
    // or a surrogate pair to the boundaries are covered.
    const std::string lines = Repeat("\r\n", 30000);
    const std::string emoji = Repeat("\xF0\x9F\x98\x80", 10000);
    const std::string lfs = Repeat("\n", 30000);
    ExpectTitles({
        {"UTF-8 CR LF", "a.html", "<title>" + lines + "</title>", lfs},
        {"UTF-8 CR LF shifted", "a.html", "x<title>" + lines + "</title>", lfs},
        {"UTF-16LE CR LF", "a.html", Utf16File("<title>" + lines + "</title>"), lfs},
        {"UTF-16LE CR LF shifted", "a.html", Utf16File("x<title>" + lines + "</title>"), lfs},
        {"UTF-16LE surrogates", "a.html", Utf16File("<title>" + emoji + "</title>"), emoji},
        {"UTF-16LE surrogates shifted", "a.html", Utf16File("x<title>" + emoji + "</title>"),
         emoji},
        {"UTF-8 mark and CR LF", "a.html", "\xEF\xBB\xBFx<title>" + lines + "</title>", lfs},
        {"UTF-8 sequences", "a.html", "<title>" + emoji + "</title>", emoji},
        {"UTF-8 sequences shifted by 1", "a.html", "x<title>" + emoji + "</title>", emoji},
        {"UTF-8 sequences shifted by 2", "a.html", "xx<title>" + emoji + "</title>", emoji},
        {"UTF-8 sequences shifted by 3", "a.html", "xxx<title>" + emoji + "</title>", emoji},
    });
}

// An empty path, a missing file, a directory and a broken link all give an empty title. A link
// named .html is read even though its target ends in .txt, so the link's own name decides.
TEST(HtmlTitle, MissingOrNonRegularFilesGiveNoTitle) {
    TempDir dir;
    EXPECT_EQ(ExtractHtmlTitle(""), "");
    EXPECT_EQ(ExtractHtmlTitle(dir / "missing.html"), "");
    std::filesystem::create_directory(dir / "folder.html");
    EXPECT_EQ(ExtractHtmlTitle(dir / "folder.html"), "");
    std::filesystem::create_symlink(dir / "nowhere.html", dir / "broken.html");
    EXPECT_EQ(ExtractHtmlTitle(dir / "broken.html"), "");

    WriteFile(dir / "target.txt", kPage);
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.html");
    EXPECT_EQ(ExtractHtmlTitle(dir / "link.html"), "Hello");
}

TEST(HtmlTitle, FifoWithHtmlNameIsNeverOpened) {
    TempDir dir;
    const std::string fifo = dir / "page.html";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs the extraction on another thread so that a read stuck on the FIFO cannot hang the test
    // beyond 30 seconds.
    auto result = std::async(std::launch::async, [&] { return ExtractHtmlTitle(fifo); });
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // The reader is stuck on the FIFO: give it a writer so that the test can end.
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        ADD_FAILURE() << "reading a FIFO named page.html blocked";
    }
    EXPECT_EQ(result.get(), "");
}
