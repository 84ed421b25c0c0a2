// Sizes, dates, display names and link parts as the pages show them.
#include <gtest/gtest.h>

#include "WriterTestUtil.h"
#include "writer/NameTransforms.h"
#include "writer/ValueFormat.h"

namespace {

// Binary steps of 1024. kPiB * 2048 is 2^61 and still fits in uint64_t, and UINT64_MAX is just
// under 16,384 PiB.
constexpr uint64_t kKiB = uint64_t{1} << 10;
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kTiB = uint64_t{1} << 40;
constexpr uint64_t kPiB = uint64_t{1} << 50;

// One row of the size table: unit code, separator code, byte count and the text the cell must
// show.
struct SizeCase {
    const char* unit;
    const char* ts;
    uint64_t size;
    const char* expected;
};

// With unit "A" the largest unit whose value is at least 1 is chosen, and the value is cut to two
// decimals, not rounded. 1035 / 1024 = 1.0107 gives "1.01", while 1034 / 1024 = 1.0098 gives "1
// KB" because the cut decimals are .00. kMiB - 1 is 1023.999 KB, shown as "1,023.99 KB" rather
// than 1,024. "KB" gives whole kilobytes, truncated, and "B" gives plain bytes. Separator "C"
// writes 1,234.56, "P" writes 1.234,56 and "I" writes 1 234.56, while "" and "x" fall back to the
// "P" form.
TEST(ValueFormat, CellSizesByUnitAndSeparator) {
    const SizeCase cases[] = {
        {"KB", "C", 0, "0 KB"},
        {"KB", "C", 1023, "0 KB"},
        {"KB", "C", 1024, "1 KB"},
        {"KB", "C", 1536, "1 KB"},
        {"KB", "C", kMiB, "1,024 KB"},
        {"", "C", 4096, "4 KB"},  // unknown unit falls back to kilobytes
        {"B", "C", 999, "999 B"},
        {"B", "C", kMiB, "1,048,576 B"},
        {"A", "C", 0, "0 B"},
        {"A", "C", 1023, "1,023 B"},
        {"A", "C", 1024, "1 KB"},
        {"A", "C", 1034, "1 KB"},
        {"A", "C", 1035, "1.01 KB"},
        {"A", "C", 1075, "1.04 KB"},
        {"A", "C", 1536, "1.50 KB"},
        {"A", "C", kMiB - 1, "1,023.99 KB"},
        {"A", "C", kMiB, "1 MB"},
        {"A", "C", kMiB + kMiB / 2, "1.50 MB"},
        {"A", "C", kMiB * kKiB * 3, "3 GB"},
        {"A", "C", kTiB - 1, "1,023.99 GB"},
        {"A", "C", kTiB, "1 TB"},
        {"A", "C", kPiB, "1 PB"},
        {"A", "C", kPiB * 2048, "2,048 PB"},
        {"A", "C", UINT64_MAX, "16,383.99 PB"},
        {"A", "P", 1536, "1,50 KB"},
        {"A", "P", kMiB - 1, "1.023,99 KB"},
        {"A", "I", kMiB - 1, "1 023.99 KB"},
        {"A", "", kMiB - 1, "1.023,99 KB"},
        {"A", "x", 1536, "1,50 KB"},
    };
    // Each case sets both fields of the shared global project, so no row depends on the one before
    // it.
    LoadLanguageAndReset();
    for (const SizeCase& c : cases) {
        g_appData.m_project.m_strSizeUnit = c.unit;
        g_appData.m_project.m_strSizeTs = c.ts;
        EXPECT_EQ(FormatCellSize(g_appData.m_project, c.size), c.expected)
            << "unit " << c.unit << ", separator " << c.ts << ", size " << c.size;
    }
}

// A summary shows bytes alone below 1024. From 1024 on it shows the two-decimal value followed by
// the exact byte count in parentheses. The result is the same whatever m_strSizeUnit says, and the
// separator code applies to both numbers.
TEST(ValueFormat, SummarySizesIgnoreTheCellUnit) {
    LoadLanguageAndReset();
    for (const char* unit : {"KB", "B", "A"}) {
        g_appData.m_project.m_strSizeUnit = unit;
        g_appData.m_project.m_strSizeTs = "C";
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, 0), "0 Bytes");
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, 500), "500 Bytes");
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, 1023), "1,023 Bytes");
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, 1536), "1.50 KB (1,536 Bytes)");
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, kMiB), "1 MB (1,048,576 Bytes)");
        // The next pass of the loop sets "C" again, so this change reaches only the line below.
        g_appData.m_project.m_strSizeTs = "P";
        EXPECT_EQ(FormatSummarySize(g_appData.m_project, 1536), "1,50 KB (1.536 Bytes)");
    }
}

// Dates are checked against a fixed zone set in SetUp, so the expected texts do not depend on the
// machine's zone.
class DateFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseCentralEuropeanTime();
        LoadLanguageAndReset();
    }
    // 15 June 2023, 14:05:09 summer time in Central Europe (12:05:09 UTC).
    static constexpr int64_t kSummerTime = 1686830709;
    // 5 January 2024, 09:03:07 winter time (08:03:07 UTC).
    static constexpr int64_t kWinterTime = 1704441787;
};

// Odd codes write month/day/year and even ones day.month.year. Codes 1-2 add hours and minutes,
// 3-4 give the date alone, 5-6 add seconds, and 7-10 write UTC followed by the zone's standard
// offset, which stays +0100 in summer even though local time is two hours ahead then. Codes
// outside "1" to "10", including "" and "01", take the form of "1".
TEST_F(DateFormatTest, TenFormatsInLocalTimeOrUtcWithStandardOffset) {
    struct Case {
        const char* code;
        const char* summer;
        const char* winter;
    };
    const Case cases[] = {
        {"1", "06/15/2023 14:05", "01/05/2024 09:03"},
        {"2", "15.06.2023 14:05", "05.01.2024 09:03"},
        {"3", "06/15/2023", "01/05/2024"},
        {"4", "15.06.2023", "05.01.2024"},
        {"5", "06/15/2023 14:05:09", "01/05/2024 09:03:07"},
        {"6", "15.06.2023 14:05:09", "05.01.2024 09:03:07"},
        {"7", "06/15/2023 12:05 UTC+0100", "01/05/2024 08:03 UTC+0100"},
        {"8", "15.06.2023 12:05 UTC+0100", "05.01.2024 08:03 UTC+0100"},
        {"9", "06/15/2023 12:05:09 UTC+0100", "01/05/2024 08:03:07 UTC+0100"},
        {"10", "15.06.2023 12:05:09 UTC+0100", "05.01.2024 08:03:07 UTC+0100"},
        {"", "06/15/2023 14:05", "01/05/2024 09:03"},
        {"01", "06/15/2023 14:05", "01/05/2024 09:03"},
        {"11", "06/15/2023 14:05", "01/05/2024 09:03"},
        {"0", "06/15/2023 14:05", "01/05/2024 09:03"},
    };
    for (const Case& c : cases) {
        g_appData.m_project.m_strDateFormat = c.code;
        EXPECT_EQ(FormatFileDate(g_appData.m_project, kSummerTime), c.summer)
            << "format " << c.code;
        EXPECT_EQ(FormatFileDate(g_appData.m_project, kWinterTime), c.winter)
            << "format " << c.code;
    }
}

// The offset is the zone's standard one, with its sign as shown. UTC0 gives "-0000", EST5EDT gives
// -0500 even in June, and IST-5:30 gives +0530. Format 1 then shows local time: 12:05 UTC plus
// 5:30 = 17:35.
TEST_F(DateFormatTest, UtcOffsetSignFollowsTheZone) {
    g_appData.m_project.m_strDateFormat = "7";
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(FormatFileDate(g_appData.m_project, kSummerTime), "06/15/2023 12:05 UTC-0000");
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    EXPECT_EQ(FormatFileDate(g_appData.m_project, kSummerTime), "06/15/2023 12:05 UTC-0500");
    setenv("TZ", "IST-5:30", 1);
    EXPECT_EQ(FormatFileDate(g_appData.m_project, kSummerTime), "06/15/2023 12:05 UTC+0530");
    g_appData.m_project.m_strDateFormat = "1";
    EXPECT_EQ(FormatFileDate(g_appData.m_project, kSummerTime), "06/15/2023 17:35");
    // TZ is process-wide, so the fixture's zone is put back for the tests that follow.
    UseCentralEuropeanTime();
}

TEST_F(DateFormatTest, DateTextsOfManyRowsAreThoseOfFormatFileDate) {
    // One object serves all the rows of a writer run; a changed format or zone between folders
    // (Refresh) must not leave texts of the old one behind.
    FileDateTexts texts;
    // The same time appears three times, and 0 and -3600 lie at and before the epoch. Repeated,
    // nearby and pre-1970 values are therefore all compared in each zone and format.
    const int64_t times[] = {kSummerTime, kWinterTime, kSummerTime, 0, -3600, kSummerTime + 60};
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const char* code : {"1", "5", "7", "10", "", "x"}) {
            g_appData.m_project.m_strDateFormat = code;
            texts.Refresh(g_appData.m_project);
            for (int64_t time : times)
                EXPECT_EQ(texts.Text(g_appData.m_project, time),
                          FormatFileDate(g_appData.m_project, time))
                    << zone << " " << code;
        }
    }
    // Put back the fixture's zone, since the loop leaves TZ at EST5EDT.
    UseCentralEuropeanTime();
}

// Time 0 is midnight UTC on 1 January 1970, which is one o'clock at the CET winter offset. A
// negative time is accepted: -3600 gives local midnight.
TEST_F(DateFormatTest, TimeZeroAndNegativeTimes) {
    g_appData.m_project.m_strDateFormat = "6";
    EXPECT_EQ(FormatFileDate(g_appData.m_project, 0), "01.01.1970 01:00:00");
    EXPECT_EQ(FormatFileDate(g_appData.m_project, -3600), "01.01.1970 00:00:00");
}

// The separator replaces each "/". The upper-case token "[SPACE]" stands for a space, while
// "[space]" is kept as written, and an empty separator joins the parts. The result is trimmed,
// which is why a leading "/" turned into " > " leaves the text beginning with ">".
TEST(NameTransforms, FolderSeparatorAndTrim) {
    struct Case {
        const char* separator;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"/", "docs/2023", "docs/2023"},
        {"[SPACE]/[SPACE]", "docs/2023", "docs / 2023"},
        {"", "docs/2023", "docs2023"},
        {"[space]", "docs/2023", "docs[space]2023"},
        {"[SPACE]>[SPACE]", "/docs/a.txt", "> docs > a.txt"},
        {"[SPACE]/[SPACE]", "/docs/a.txt", "/ docs / a.txt"},
        {"/", "  name \t", "name"},
        {"\\", "/docs/a.txt", "\\docs\\a.txt"},
    };
    LoadLanguageAndReset();
    for (const Case& c : cases) {
        g_appData.m_project.m_strTextFolderSep = c.separator;
        EXPECT_EQ(ApplyFolderSeparator(g_appData.m_project, c.input), c.expected)
            << c.separator << " " << c.input;
    }
}

// Codes are matched exactly. "U" upper-cases and "L" lower-cases ASCII letters only, leaving ß and
// Ä alone, while "O" and the lower-case "u" leave the name unchanged.
TEST(NameTransforms, DisplayCaseChangesOnlyAsciiLetters) {
    LoadLanguageAndReset();
    g_appData.m_project.m_strLinkFileNames = "U";
    EXPECT_EQ(TransformDisplayName(g_appData.m_project, "straße.txt"), "STRAßE.TXT");
    g_appData.m_project.m_strLinkFileNames = "L";
    EXPECT_EQ(TransformDisplayName(g_appData.m_project, "ÄPFEL.TXT"), "Äpfel.txt");
    g_appData.m_project.m_strLinkFileNames = "O";
    EXPECT_EQ(TransformDisplayName(g_appData.m_project, "Mixed.TXT"), "Mixed.TXT");
    g_appData.m_project.m_strLinkFileNames = "u";
    EXPECT_EQ(TransformDisplayName(g_appData.m_project, "Mixed.TXT"), "Mixed.TXT");
}

// With "Y" the space becomes %20. With "N" still set, the last call only changes the case of ASCII
// letters and leaves "&", "#" and "ä" as written, unlike EncodeLinkPart below.
TEST(NameTransforms, LinkPartCaseAndSpaces) {
    LoadLanguageAndReset();
    g_appData.m_project.m_strLinkLinks = "L";
    g_appData.m_project.m_strLinkSpaces = "Y";
    EXPECT_EQ(TransformLinkPart(g_appData.m_project, "My File.TXT"), "my%20file.txt");
    g_appData.m_project.m_strLinkSpaces = "N";
    EXPECT_EQ(TransformLinkPart(g_appData.m_project, "My File.TXT"), "my file.txt");
    g_appData.m_project.m_strLinkLinks = "U";
    EXPECT_EQ(TransformLinkPart(g_appData.m_project, "a&b#ä"), "A&B#ä");
}

// Characters that would end or alter an address or its markup (%, #, ?, quotes, < and >, tab,
// backslash) become %XX with upper-case hex. &, =, parentheses, spaces, slashes and valid UTF-8
// letters pass through. Each byte of an invalid or cut-off UTF-8 sequence is encoded on its own.
TEST(NameTransforms, LinkPartEncodingKeepsAddressesIntact) {
    struct Case {
        std::string input;
        const char* expected;
    };
    const Case cases[] = {
        {"100%.txt", "100%25.txt"},
        {"#1.txt", "%231.txt"},
        {"a?b.txt", "a%3Fb.txt"},
        {"x\"y.txt", "x%22y.txt"},
        {"<img src=x onerror=alert(1)>.txt", "%3Cimg src=x onerror=alert(1)%3E.txt"},
        {"a&copy.txt", "a&copy.txt"},
        {"it's", "it%27s"},
        {"tab\there", "tab%09here"},
        {"/docs/Straße ü/", "/docs/Straße ü/"},
        {"bad\xFF\xC3.txt", "bad%FF%C3.txt"},
        {"\xE2\x82", "%E2%82"},
        {"a\\b", "a%5Cb"},  // an ordinary character of a name; browsers read it as "/"
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeLinkPart(c.input), c.expected) << c.input;
}

// Markup characters become entities. This includes & even where it already starts an entity name,
// as in "&copy". An invalid byte becomes U+FFFD, written in UTF-8 as EF BF BD.
TEST(NameTransforms, NamesBecomeTextNotMarkup) {
    EXPECT_EQ(NameToHtml("<img src=x onerror=alert(1)>.txt"),
              "&lt;img src=x onerror=alert(1)&gt;.txt");
    EXPECT_EQ(NameToHtml("a&copy.txt"), "a&amp;copy.txt");
    EXPECT_EQ(NameToHtml("bad\xFF.txt"), "bad\xEF\xBF\xBD.txt");
}

}  // namespace
