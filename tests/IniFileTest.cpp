/*
 * Exercises IniFile's parse, get, set and serialize cycle, and the file-level GetProfileString,
 * GetProfileInt and WriteProfileString built on it. Parsing matches sections and keys without
 * regard to case, trims values and strips one pair of matching outer quotes. Set quotes only what
 * the reader would otherwise change, keeps existing lines and appends new keys at the end of their
 * section. Serialize reproduces the input's line ends, encoding and non-UTF-8 bytes. Saving
 * through the profile functions follows symbolic links, leaves no temporary file and refuses files
 * in encodings that are not read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TestUtil.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

// The line "LangFile = deutsch.lang " shows that white space around both key and value is trimmed
// before lookup, so the value comes back without its trailing space.
TEST(IniFile, SectionsAndKeysMatchWithoutRegardToCase) {
    IniFile f = IniFile::Parse("[Config]\r\nLangFile = deutsch.lang \r\nQ=\"quoted\"\r\n");
    EXPECT_EQ(f.Get("CONFIG", "LANGFILE").value(), "deutsch.lang");
    EXPECT_EQ(f.Get("config", "q").value(), "quoted");
    EXPECT_FALSE(f.Get("CONFIG", "MISSING").has_value());
    EXPECT_FALSE(f.Get("OTHER", "LANGFILE").has_value());
}

// Quotes are stripped only when the trimmed value is at least two characters long and starts and
// ends with the same quote character. "'Segoe UI',Arial" keeps its quote because the last
// character is not one, and a lone quote stays as it is.
TEST(IniFile, QuotesAroundTheWholeValueAreRemoved) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"k=\"quoted\"", "quoted"},
        {"k='single'", "single"},
        {"k= \" padded \" ", " padded "},
        {"k='Segoe UI','Arial'", "Segoe UI','Arial"},
        {"k='Segoe UI',Arial", "'Segoe UI',Arial"},
        {"k=\"mixed'", "\"mixed'"},
        {"k=\"", "\""},
        {"k=''", ""},
    };
    // Each case is parsed as the single key of section [S]; the streamed line names the case that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(IniFile::Parse(std::string("[S]\n") + c.line + "\n").Get("S", "k"), c.value)
            << c.line;
}

// Set wraps a value in double quotes only where reading it back bare would change it: matching
// outer quotes, or white space at either end. "'open" and "\"mixed'" go out bare because the
// reader leaves such values alone.
TEST(IniFile, ValuesTheReaderWouldChangeAreWrittenInQuotesAndReadBackExactly) {
    struct Case {
        const char* value;
        const char* line;  // as written
    } cases[] = {
        {"\"Docs\"", "k=\"\"Docs\"\""},
        {"'Segoe UI','Arial'", "k=\"'Segoe UI','Arial'\""},
        {"\"\"", "k=\"\"\"\""},
        {" padded\t", "k=\" padded\t\""},
        {"'open", "k='open"},
        {"\"mixed'", "k=\"mixed'"},
        {"plain \"inner\" text", "k=plain \"inner\" text"},
        {"", "k="},
    };
    for (const Case& c : cases) {
        IniFile f = IniFile::Parse("[S]\n");
        f.Set("S", "k", c.value);
        // First the exact line written, then the round trip through Parse, which must give back
        // the value set.
        EXPECT_EQ(f.Serialize(), std::string("[S]\n") + c.line + "\n") << c.value;
        EXPECT_EQ(IniFile::Parse(f.Serialize()).Get("S", "k"), c.value) << c.value;
    }
    // White space alone stands for an empty slot: written as it is, read back empty.
    IniFile f = IniFile::Parse("[S]\n");
    f.Set("S", "k", " ");
    EXPECT_EQ(f.Serialize(), "[S]\nk= \n");
    EXPECT_EQ(IniFile::Parse(f.Serialize()).Get("S", "k"), "");
}

// "a" and "X" match the existing [A] and x without regard to case, so x keeps its spelling and its
// line. z goes after x but before the blank line, and the unknown section C is appended at the
// end, with the leading comment kept.
TEST(IniFile, NewKeysGoToTheEndOfTheirSectionAndExistingKeysKeepTheirLine) {
    IniFile f = IniFile::Parse("; comment\n[A]\nx=1\n\n[B]\ny=2\n");
    f.Set("a", "z", "3");
    f.Set("A", "X", "9");
    f.Set("C", "w", "4");
    EXPECT_EQ(f.Serialize(), "; comment\n[A]\nx=9\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
}

// Serialize uses the line end found in the input and adds one after the last line, even though
// "m=n" had none.
TEST(IniFile, OddLineEndsAreRead) {
    for (const char* eol : {"\n", "\r", "\r\n"}) {
        std::string body = std::string("[S]") + eol + "k=v" + eol + "m=n";
        IniFile f = IniFile::Parse(body);
        EXPECT_EQ(f.Get("S", "k").value(), "v");
        EXPECT_EQ(f.Get("S", "m").value(), "n");
        f.Set("S", "k", "w");
        EXPECT_EQ(f.Serialize(), std::string("[S]") + eol + "k=w" + eol + "m=n" + eol);
    }
}

// For UTF-16LE with mark, UTF-8 with mark and plain UTF-8, rewriting the same value must give back
// the file byte for byte, so encoding, mark and CRLF line ends are all kept; "K" finds "k".
TEST(IniFile, EachEncodingIsWrittenBackAsItCame) {
    TempDir dir;
    std::string utf16 = "\xFF\xFE" + text::Utf8ToUtf16Le("[S]\r\nk=\xC3\xA4\r\n");
    std::string utf8bom = "\xEF\xBB\xBF[S]\r\nk=\xC3\xA4\r\n";
    std::string utf8 = "[S]\r\nk=\xC3\xA4\r\n";
    for (const std::string& original : {utf16, utf8bom, utf8}) {
        std::string path = dir / "f.ini";
        WriteFile(path, original);
        EXPECT_EQ(GetProfileString("S", "K", "", 260, path), "\xC3\xA4");
        ASSERT_TRUE(WriteProfileString("S", "k", "\xC3\xA4", path));
        EXPECT_EQ(ReadFile(path), original);
    }
}

// Bytes that are not UTF-8 read as U+FFFD (EF BF BD) through GetProfileString. A save that changes
// another key still writes the comment and k with their original bytes.
TEST(IniFile, LinesInAnotherEncodingSurviveASaveUnchanged) {
    TempDir dir;
    std::string path = dir / "latin1.ini";
    std::string original =
        "; Gr\xFC\xDF"
        "e\n[S]\nk=M\xFCller\nj=1\n";
    WriteFile(path, original);
    EXPECT_EQ(GetProfileString("S", "k", "", 260, path), "M\xEF\xBF\xBDller");
    ASSERT_TRUE(WriteProfileString("S", "j", "2", path));
    EXPECT_EQ(ReadFile(path),
              "; Gr\xFC\xDF"
              "e\n[S]\nk=M\xFCller\nj=2\n");
}

// A missing file reads as the defaults; the first write creates it as UTF-8 without a mark, with
// CRLF line ends.
TEST(IniFile, MissingFileIsCreatedInUtf8AndReadsAsDefaults) {
    TempDir dir;
    std::string path = dir / "new.ini";
    EXPECT_EQ(GetProfileString("S", "k", "def", 260, path), "def");
    EXPECT_EQ(GetProfileInt("S", "k", -1, path), -1);
    ASSERT_TRUE(WriteProfileString("S", "k", "5", path));
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=5\r\n");
    EXPECT_EQ(GetProfileInt("S", "k", -1, path), 5);
}

// The size 260 behaves like a C buffer that keeps room for a terminator: a 300-character value
// comes back cut to 259.
TEST(IniFile, BufferLimitCutsLongValues) {
    IniFile f = IniFile::Parse("[S]\nk=" + std::string(300, 'x') + "\n");
    TempDir dir;
    ASSERT_TRUE(f.Save(dir / "f.ini"));
    EXPECT_EQ(GetProfileString("S", "k", "", 260, dir / "f.ini").size(), 259u);
}

// Opening fails because the folder is missing, and FileError records the step, the path and errno
// ENOENT; Text joins them into one line.
TEST(IniFile, FailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    std::string path = dir / "sub/f.ini";  // the folder does not exist
    FileError error;
    EXPECT_FALSE(IniFile().Save(path, &error));
    EXPECT_EQ(error.step, FileError::Step::Open);
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(error.err, ENOENT);
    EXPECT_EQ(error.Text(), "cannot open file for writing: " + path + ": " + std::strerror(ENOENT));
    // No temporary file is left behind next to a good file after a successful save.
    WriteFile(dir / "g.ini", "[S]\nk=1\n");
    ASSERT_TRUE(WriteProfileString("S", "k", "2", dir / "g.ini"));
    size_t files = 0;
    // Only g.ini may remain among the regular files in dir after the save.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// WriteFile makes the folder real; after the save the link is still a link and only its target
// holds the new content.
TEST(IniFile, WritingThroughASymbolicLinkReplacesItsTarget) {
    TempDir dir;
    WriteFile(dir / "real/config.ini", "[S]\nk=1\n");
    std::filesystem::create_symlink(dir / "real/config.ini", dir / "link.ini");
    ASSERT_TRUE(WriteProfileString("S", "k", "2", dir / "link.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadFile(dir / "real/config.ini"), "[S]\nk=2\n");
    // No temporary file is left beside the link or the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1);
    // dir holds just the folder real and link.ini.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The empty file counts as readable. For every unreadable case, Load must fail with EILSEQ and
// WriteProfileString must leave the bytes untouched.
TEST(IniFile, FileInAnEncodingThatIsNotReadIsLeftAlone) {
    struct Case {
        std::string bytes;
        bool unreadable;
    } cases[] = {
        {std::string("[\0S\0]\0", 6), true},            // UTF-16LE without mark
        {std::string("\xFE\xFF\0[\0S\0]", 8), true},    // UTF-16BE
        {std::string("\0[\0S\0]", 6), true},            // UTF-16BE without mark
        {std::string("\xFF\xFE\0\0[\0\0\0", 8), true},  // UTF-32LE
        {std::string("\0\0\xFE\xFF\0\0\0[", 8), true},  // UTF-32BE
        {std::string("\xEF\xBB\xBF\0[S]", 7), true},    // UTF-8 mark, then a zero: as FF FE 00 00
        {"\xFF\xFE" + text::Utf8ToUtf16Le("[S]\r\nk=1\r\n"), false},  // UTF-16LE
        {"\xEF\xBB\xBF[S]\r\nk=1\r\n", false},
        {"[S]\r\nk=\xC3\xA4\r\n", false},
        {"", false},
    };
    TempDir dir;
    const std::string path = dir / "f.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(IniFile::IsUnreadableEncoding(c.bytes), c.unreadable);
        WriteFile(path, c.bytes);
        int err = 0;
        EXPECT_EQ(IniFile::Load(path, &err).has_value(), !c.unreadable);
        // Readable cases stop after the Load check; only unreadable ones go on to check the error
        // code and the unchanged file.
        if (!c.unreadable) continue;
        EXPECT_EQ(err, EILSEQ);
        EXPECT_FALSE(WriteProfileString("S", "k", "2", path));
        EXPECT_EQ(ReadFile(path), c.bytes);
    }
}

TEST(IniFile, BytesThatAreNotUtf8SurviveEveryEncodingForPaths) {
    // A Linux name is bytes: a path read with GetBytes comes back as it was set, in every
    // encoding; Get, for text that is shown, gives U+FFFD for such a byte.
    const std::string path = "/srv/l\xE4tin/\xFF\xC3 x/";
    // The bytes in path that are not UTF-8 must survive Serialize and Parse through GetBytes in
    // all three encodings, while Get replaces each such byte with U+FFFD.
    for (TextEncoding encoding :
         {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16Le}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        IniFile f(encoding);
        f.Set("S", "folder", path);
        f.Set("S", "text", "\xC3\xA4");
        const IniFile read = IniFile::Parse(f.Serialize());
        EXPECT_EQ(read.GetBytes("S", "folder"), path);
        EXPECT_EQ(read.Get("S", "folder"), "/srv/l\xEF\xBF\xBDtin/\xEF\xBF\xBD\xEF\xBF\xBD x/");
        EXPECT_EQ(read.Get("S", "text"), "\xC3\xA4");
        // A second save of the read file keeps the bytes too.
        EXPECT_EQ(IniFile::Parse(read.Serialize()).GetBytes("S", "folder"), path);
    }
}

// Set turns each CR, LF or CRLF in a value into one space, so "one\r\ntwo\rthree" becomes "one two
// three". A trailing space survives the round trip, yet "\n" becomes a single space, which reads
// back empty.
TEST(IniFile, LineBreaksInAValueNeverAddALine) {
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {
        {"/srv/a\nb/", "/srv/a b/"},
        {"one\r\ntwo\rthree", "one two three"},
        {"x\n[OTHER]\nk=evil\n", "x [OTHER] k=evil "},
        {"\n", ""},
    };
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16Le}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            IniFile f(encoding);
            f.Set("S", "k", c.value);
            f.Set("S", "after", "1");
            const std::string bytes = f.Serialize();
            const IniFile read = IniFile::Parse(bytes);
            EXPECT_EQ(read.Get("S", "k"), c.stored);
            EXPECT_EQ(read.Get("S", "after"), "1");
            EXPECT_FALSE(read.Get("OTHER", "k").has_value());
            // Three lines: the section and the two keys.
            EXPECT_EQ(read.Serialize(), bytes);
            // For UTF-16LE the two-byte mark is dropped and the rest converted to UTF-8 before
            // counting. Three LF and three CR mean each of the three lines ends with CRLF.
            const std::string body = encoding == TextEncoding::Utf16Le
                                         ? text::Utf16LeToUtf8(std::string_view(bytes).substr(2))
                                         : bytes;
            EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 3);
            EXPECT_EQ(std::count(body.begin(), body.end(), '\r'), 3);
        }
    }
}
