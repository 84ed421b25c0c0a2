/*
 * Tests the language-text tables. ParseLanguageText fills the global LanguageTexts array from
 * "number=text" lines, and a line naming a web address that is not allowed becomes
 * kInvalidUrlText. DecodeTextResource and LoadTextResource read the built-in tables, and
 * LoadLanguageAndReset sets project defaults per language. LanguageTexts and g_appData are shared
 * by all tests, so each test parses or loads before it checks.
 */
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "data/LanguageTexts.h"
#include "platform/Text.h"

TEST(LanguageTexts, TableLinesFollowTheFormatRules) {
    std::string table =
        "0003=\n"
        "0003=first\n"
        "0003=second\n"
        "12=two digits\n"
        "00012=five digits\n"
        " 012=blank and digits\n"
        "-100=negative\n"
        "abcd=letters count as zero\n"
        "0041=line\\none \\\"quoted\\\" back\\\\slash\n"
        "0042=\\\\n\n"
        "// 0050=comment\n"
        " // 51=no\n"
        "0052 no equals sign\n"
        "2000=out of range\n"
        "0060=last line without line feed";
    // Text 3 ends as "first": the empty line leaves it unset, and the later "second" does not
    // replace it. Only four-character numbers count, so " 012" sets 12 and "12" or "00012" do not.
    // "abcd" sets text 0. Comments, a line without '=', 2000 and a final line without a line feed
    // set nothing.
    ParseLanguageText(table);
    EXPECT_EQ(LanguageTexts[3], "first");
    EXPECT_EQ(LanguageTexts[12], "blank and digits");
    EXPECT_EQ(LanguageTexts[0], "letters count as zero");
    EXPECT_EQ(LanguageTexts[41], "line\none \"quoted\" back\\slash");
    EXPECT_EQ(LanguageTexts[42], "\\\n");  // the line-break escape is replaced first
    EXPECT_EQ(LanguageTexts[50], "");
    EXPECT_EQ(LanguageTexts[52], "");
    EXPECT_EQ(LanguageTexts[60], "");
    EXPECT_EQ(LanguageTexts[100], "");
}

TEST(LanguageTexts, ForeignWebAddressesAreReplaced) {
    // The second 0500 line does not overwrite the first one. A bare www address without a scheme
    // is still replaced.
    ParseLanguageText(
        "0500=see http://www.ovantu.example/x\n"
        "0500=http://evil.invalid/\n"
        "0501=https://www.example.org/manual\n"
        "0502=visit www.elsewhere.invalid\n"
        "0503=plain text\n");
    EXPECT_EQ(LanguageTexts[500], kInvalidUrlText);
    EXPECT_EQ(LanguageTexts[501], "https://www.example.org/manual");
    EXPECT_EQ(LanguageTexts[502], kInvalidUrlText);
    EXPECT_EQ(LanguageTexts[503], "plain text");
}

// The two tests of a line that the parser applies (and the language fuzz target checks).
TEST(LanguageTexts, WebAddressTestsOfALine) {
    const struct {
        const char* line;
        bool web;
        bool allowed;
    } cases[] = {
        {"0001=plain text", false, false},
        {"0001=ftp://files.invalid/", false, false},
        {"0001=www.elsewhere.invalid", true, false},
        {"0001=http://evil.invalid/", true, false},
        {"0001=see https://www.example.org/manual", true, true},
        {"0001=www.zelkgen.example", true, true},
        {"0001=HTTP://WWW.EXAMPLE.COM", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesWebAddress(c.line), c.web) << c.line;
        EXPECT_EQ(NamesAllowedAddress(c.line), c.allowed) << c.line;
    }
}

TEST(LanguageTexts, ResourceLoaderCutsWrapperTagsAndLineEnds) {
    // The text is UTF-16LE after its byte-order mark. Only the part between the wrapper tags is
    // kept, with CRLF turned into LF.
    std::string raw =
        "\xFF\xFE" + text::Utf8ToUtf16Le("junk\r\n<OVANTU>\r\n0001=a\r\n0002=b\r\n</OVANTU>\r\n");
    EXPECT_EQ(DecodeTextResource(raw), "0001=a\n0002=b");
    // Without wrapper tags, the whole text is kept with its outer blanks trimmed. An unknown
    // resource number gives an empty string.
    std::string bare = "\xFF\xFE" + text::Utf8ToUtf16Le("  plain\r\ntext  ");
    EXPECT_EQ(DecodeTextResource(bare), "plain\ntext");
    EXPECT_EQ(LoadTextResource(9999), "");
}

TEST(LanguageTexts, BothBuiltInTablesDefineTheTextsTheProgramUses) {
    for (int table : {kGermanTableResource, kEnglishTableResource}) {
        std::string content = LoadTextResource(table);
        ASSERT_FALSE(content.empty()) << table;
        // The added line feed is needed because the parser drops a last line that has none.
        ParseLanguageText(content + "\n");
        for (int n : {0,  5,   6,   10,  17,  30,  31,  34,  40,  41,
                      60, 212, 213, 214, 300, 331, 401, 470, 513, 563}) {
            EXPECT_FALSE(LanguageTexts[n].empty()) << "table " << table << " text " << n;
            EXPECT_NE(LanguageTexts[n], kInvalidUrlText) << "table " << table << " text " << n;
        }
        // No text in either table may name an address that would be replaced.
        for (const std::string& t : LanguageTexts) EXPECT_NE(t, kInvalidUrlText);
    }
}

TEST(LanguageTexts, DefaultsFollowTheLanguage) {
    // Language 1 gives the German defaults and 0 the English ones. In each, text 563 names the
    // other language's file.
    LoadLanguageAndReset(1);
    const CProjectSettings& de = g_appData.m_project;
    EXPECT_EQ(de.m_strDateFormat, "2");
    EXPECT_EQ(de.m_strSizeTs, "P");
    EXPECT_EQ(de.m_strHtmlLang, "de");
    EXPECT_EQ(de.m_strTextIn, "in");
    EXPECT_EQ(de.m_strTextColSize, "Grösse:");
    EXPECT_EQ(de.m_strTextUp, "In das darüberliegende Verzeichnis wechseln");
    EXPECT_EQ(de.m_strLinkTop, "N");
    EXPECT_EQ(de.m_strLinkUp, "Y");
    EXPECT_EQ(de.m_strTextFolderSep, "/");
    EXPECT_EQ(LanguageTexts[563], "english.lang");

    LoadLanguageAndReset(0);
    const CProjectSettings& en = g_appData.m_project;
    EXPECT_EQ(en.m_strDateFormat, "1");
    EXPECT_EQ(en.m_strSizeTs, "C");
    EXPECT_EQ(en.m_strHtmlLang, "en");
    EXPECT_EQ(en.m_strTextIn, "in:");
    EXPECT_EQ(en.m_strCssFontFam, "'Segoe UI','Helvetica Neue',Arial,sans-serif");
    EXPECT_EQ(LanguageTexts[563], "deutsch.lang");
}

TEST(LanguageTexts, GermanTableTranslatesEveryEnglishText) {
    ParseLanguageText(LoadTextResource(kEnglishTableResource) + "\n");
    std::array<std::string, kLanguageTextCount> english = LanguageTexts;
    ParseLanguageText(LoadTextResource(kGermanTableResource) + "\n");
    // Each text number must be set in both tables or in neither.
    for (int n = 0; n < kLanguageTextCount; ++n)
        EXPECT_EQ(english[n].empty(), LanguageTexts[n].empty()) << "text " << n;
}
