/*
 * Checks the text helpers and NaturalCompare against literal inputs: ASCII case changes, trimming,
 * UTF-8 and UTF-16LE conversions (including one that keeps any bytes), line-break and control
 * escaping, UTF-8 checks, integer parsing and natural name order. The expected strings are the
 * specification, so changing a byte in one of them changes the contract.
 */
#include <gtest/gtest.h>

#include "platform/NaturalCompare.h"
#include "platform/Text.h"

// Only A to Z and a to z change; the bytes of multi-byte letters stay as they are.
TEST(Text, CaseChangesOnlyTouchAsciiLetters) {
    EXPECT_EQ(text::ToLowerAscii("ÄbC/Ü1"), "Äbc/Ü1");
    EXPECT_EQ(text::ToUpperAscii("äbc"), "äBC");
}

// Only agreement between the two is checked, over empty, blank-only and mixed inputs; neither
// result is fixed here.
TEST(Text, TrimInPlaceEqualsTrim) {
    for (const std::string& input : {std::string(""), std::string(" "), std::string(" a b\t\n"),
                                     std::string("\r\n\v\f"), std::string("x")}) {
        std::string trimmed = input;
        text::TrimInPlace(trimmed);
        EXPECT_EQ(trimmed, text::Trim(input)) << input;
    }
}

// The characters take one to four UTF-8 bytes, the last a surrogate pair in UTF-16; "A" becomes
// one unit stored as 0x41 then 0x00.
TEST(Text, Utf16RoundTripKeepsEveryPlane) {
    std::string s = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // a ä € 😀
    EXPECT_EQ(text::Utf16LeToUtf8(text::Utf8ToUtf16Le(s)), s);
    EXPECT_EQ(text::Utf8ToUtf16Le("A"), std::string("A\0", 2));
}

TEST(Text, BytesThatAreNotUtf8GoThroughUtf16AndBackUnchanged) {
    const std::string cases[] = {
        "l\xE4tin",                      // a Latin-1 name
        "\xFF\xFE\x80",                  // lone bytes of every kind
        "\xC3",                          // a sequence cut short
        "\xED\xA0\x80",                  // an encoded surrogate, which UTF-8 forbids
        "\xC3\xA4\xE4\xF0\x9F\x98\x80",  // valid text around a lone byte
        "",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(text::BytesFromUtf16Le(text::BytesToUtf16Le(bytes)), bytes);
    }
    // Valid text gives the units of the ordinary conversion; a lone byte a lone low surrogate.
    const std::string valid = "a\xC3\xA4\xF0\x9F\x98\x80";
    EXPECT_EQ(text::BytesToUtf16Le(valid), text::Utf8ToUtf16Le(valid));
    // 0xE4 becomes the unit 0xDCE4, 0xDC00 plus the byte, stored low byte first. A zero byte is
    // valid text, so 0xDC00 never comes from this mapping and reads as U+FFFD below.
    EXPECT_EQ(text::BytesToUtf16Le("\xE4"), std::string("\xE4\xDC", 2));
    // Other unpaired surrogates still read as U+FFFD.
    EXPECT_EQ(text::BytesFromUtf16Le(std::string("\x00\xDC\x41\x00\x00\xD8", 6)),
              "\xEF\xBF\xBD"
              "A\xEF\xBF\xBD");
}

TEST(Text, LineBreaksBecomeBlanks) {
    // CR LF gives one blank and a lone CR or LF one each, so the two final LFs give two blanks.
    EXPECT_EQ(text::LineBreaksToBlanks("a\r\nb\rc\nd\n\n"), "a b c d  ");
    EXPECT_EQ(text::LineBreaksToBlanks("plain"), "plain");
    EXPECT_TRUE(text::HasLineBreak("a\rb"));
    EXPECT_FALSE(text::HasLineBreak("a\tb"));
}

TEST(Text, BrokenInputBecomesReplacementCharacter) {
    EXPECT_EQ(text::SanitizeUtf8("a\xFF"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    // In the next check the unpaired 0xD800 reads as U+FFFD, 0x0041 as A, and the odd fifth byte
    // is dropped without a replacement.
    EXPECT_FALSE(text::IsValidUtf8("\xC3"));
    // An unpaired high surrogate and a trailing odd byte.
    EXPECT_EQ(text::Utf16LeToUtf8(std::string("\x00\xD8\x41\x00\x42", 5)),
              "\xEF\xBF\xBD"
              "A");
}

TEST(Text, Utf8SequenceAtMeasuresOnlyWellFormedSequences) {
    struct Case {
        std::string text;
        size_t at;
        size_t length;
    } cases[] = {
        {"a", 0, 1},
        {"x\xC3\xA4", 1, 2},
        {"\xE2\x82\xAC", 0, 3},
        {"\xF0\x9F\x98\x80", 0, 4},
        {"\xC3", 0, 0},              // cut short
        {"\xC0\x80", 0, 0},          // overlong
        {"\xED\xA0\x80", 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
        {"\x80", 0, 0},              // a continuation byte
        {"\xFF", 0, 0},
    };
    // The result is the byte length of the sequence at the offset, or 0 for a sequence that is cut
    // short, overlong, a surrogate, above U+10FFFF or led by a byte that cannot lead.
    for (const Case& c : cases) EXPECT_EQ(text::Utf8SequenceAt(c.text, c.at), c.length) << c.text;
}

TEST(Text, ParseLeadingIntActsLikeAtoi) {
    struct Case {
        const char* in;
        int32_t out;
    } cases[] = {
        {"12", 12}, {" +012", 12}, {"-7x", -7}, {"abc", 0}, {"", 0}, {"99999999999", INT32_MAX},
    };
    // Blanks and one sign are skipped, reading stops at the first non-digit, no digits give 0, and
    // an overflow saturates to INT32_MAX.
    for (const Case& c : cases) EXPECT_EQ(text::ParseLeadingInt(c.in), c.out) << c.in;
}

TEST(NaturalCompare, OrdersNamesLikeAPerson) {
    // Digit runs compare by value, so 2 comes before 10, with leading zeros ignored; letters
    // compare without case.
    EXPECT_LT(NaturalCompare("file2", "file10"), 0);
    EXPECT_LT(NaturalCompare("a9", "a10"), 0);
    EXPECT_EQ(NaturalCompare("Report.txt", "report.txt"), 0);
    EXPECT_LT(NaturalCompare("a10", "b"), 0);
    EXPECT_EQ(NaturalCompare("x007", "x7"), 0);
    EXPECT_GT(NaturalCompare("file10", "file9"), 0);
}

TEST(NaturalCompare, SlashSortsBeforeEveryOtherCharacter) {
    // A relative path orders like its chain of folder names.
    EXPECT_LT(NaturalCompare("/a/b/", "/a b/"), 0);
    EXPECT_LT(NaturalCompare("/a/", "/a-b/"), 0);
    EXPECT_LT(NaturalCompare("/a/zzz/", "/ab/"), 0);
    EXPECT_LT(NaturalCompare("/a/", "/a/b/"), 0);
}

TEST(NaturalCompare, LongSharedStartsAndDigitRunsThatBeginInThem) {
    // Deep relative paths share long starts; a digit run that begins in the shared part is
    // still compared whole, as a number.
    const std::string deep = "/" + std::string(300, 'a') + "/Stufe 01";
    // deep ends in the run 01, so the appended cases compare 019 with 0110, that is 19 with 110,
    // and 01 with 010, that is 1 with 10.
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"x19", "x100", -1},
        {"x100", "x19", 1},
        {"d/007a", "d/07b", -1},
        {"n0010", "n009", 1},
        {deep + "9/", deep + "10/", -1},  // 019 against 0110
        {deep + "/", deep + "0/", -1},
        {deep + "/B", deep + "/b", 0},
        {deep, deep, 0},
    };
    for (const Case& c : cases) {
        const int order = NaturalCompare(c.a, c.b);
        // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((order > 0) - (order < 0), c.sign)
            << c.a.substr(c.a.size() - 12) << " / " << c.b.substr(c.b.size() - 12);
    }
}

TEST(Text, EscapeControlsKeepsANameOnOneLine) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain/\xC3\xA4 name\\x", "plain/\xC3\xA4 name\\x"},
        {"x\nzelkgen: forged", "x\\nzelkgen: forged"},
        {"a\tb\rc", "a\\tb\\015c"},
        {std::string("nul\0del\x7F", 8), "nul\\000del\\177"},
        {"nel\xC2\x85"
         "end",
         "nel\\302\\205end"},
        {"\xC2\xA0kept", "\xC2\xA0kept"},
        {"cut\xC2", "cut\xC2"},
    };
    for (const auto& c : cases) {
        // LF and TAB get letter escapes, while CR, NUL and DEL get three-digit octal, and a
        // two-byte control sequence is escaped byte by byte; C2 A0, a cut-short tail and
        // backslashes stay as they are.
        const std::string shown = text::EscapeControls(c.name);
        EXPECT_EQ(shown, c.shown) << c.name;
        // A result must hold no line break, so a name cannot start a line of its own in the
        // output.
        EXPECT_FALSE(text::HasLineBreak(shown)) << c.name;
    }
}
