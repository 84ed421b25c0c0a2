// The page head and the CSS template.
#include <gtest/gtest.h>

#include <regex>

#include "WriterTestUtil.h"
#include "data/LanguageTexts.h"
#include "platform/Text.h"
#include "writer/HtmlHead.h"

namespace {

class HtmlHeadTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProjectForOutput(dir_.path(), 0); }
    std::string Css() {
        return FillCssTemplate(g_appData.m_project, LoadTextResource(kCssTemplateResource));
    }
    TempDir dir_;
    CWork work_{BuildInputsOf(g_appData)};
};

// Checks the template line by line. A rule is a line that is exactly "{" plus the lines up to one
// that is exactly "}". Each body line that is neither empty nor a lone tab must start with a tab
// and hold a semicolon. A rule counts as empty when its single body line is empty or a tab.
TEST_F(HtmlHeadTest, TemplateHasFortyRulesAndEveryPlaceholder) {
    std::string css = LoadTextResource(kCssTemplateResource);
    ASSERT_EQ(css.rfind("body\n{\n", 0), 0u);
    ASSERT_EQ(css.back(), '}');
    size_t rules = 0, empty = 0;
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on LF. The text after the last LF is added below; the check above makes it end in
    // '}'.
    for (size_t lf; (lf = css.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(css.substr(start, lf - start));
    lines.push_back(css.substr(start));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "{") continue;
        ++rules;
        size_t close = i + 1;
        while (lines[close] != "}") {
            if (!lines[close].empty() && lines[close] != "\t") {
                EXPECT_EQ(lines[close][0], '\t') << lines[close];
                EXPECT_EQ(lines[close].find(';') != std::string::npos, true) << lines[close];
            }
            ++close;
        }
        // close == i + 2 means exactly one line between the braces, as in "{", "\t", "}". A rule
        // with two blank lines is not counted as empty.
        if (close == i + 2 && (lines[i + 1].empty() || lines[i + 1] == "\t")) ++empty;
        // Jumps to the closing brace, so the loop's ++i continues on the line after the rule.
        i = close;
    }
    EXPECT_EQ(rules, 40u);
    EXPECT_EQ(empty, 13u);
    for (const char* name :
         {"FONTFAM",   "FONTSIZE",   "TABLEWIDTH", "ALIGN",     "NTHTRGRID", "LINES",
          "LINKCOLOR", "HOVERCOLOR", "FLCOLOR",    "FSCOLOR",   "COLFILE",   "COLSIZE",
          "COLDATE",   "COLCUST",    "TEXTCOLOR",  "BACKCOLOR", "LINECOLOR", "H1COLOR",
          "H1SIZE",    "H2COLOR",    "H2SIZE",     "H3COLOR",   "H3SIZE"})
        EXPECT_TRUE(text::Contains(css, std::string("##CSS##") + name + "##")) << name;
    // LINES sits at the end of the vertical-align line, and NTHTRGRID sits between a closing brace
    // and .zelk a:link. Filling them can therefore add a whole declaration or a whole rule.
    EXPECT_TRUE(text::Contains(css, "\tvertical-align: top;##CSS##LINES##\n"));
    EXPECT_TRUE(text::Contains(css, "}\n##CSS##NTHTRGRID##.zelk a:link\n{\n"));
    // With the reset settings, filling leaves no marker behind.
    EXPECT_FALSE(text::Contains(Css(), "##CSS##"));
}

// Only "L", "C" and "R" pick a margin. The empty value and lower-case "c" both give margin: 0, the
// same as "L", so the match is case-sensitive.
TEST_F(HtmlHeadTest, AlignGridLinesAndWidths) {
    CProjectSettings& p = g_appData.m_project;
    const std::pair<const char*, const char*> aligns[] = {{"L", "\tmargin: 0;\n"},
                                                          {"C", "\tmargin: 0 auto;\n"},
                                                          {"R", "\tmargin: 0 0 0 auto;\n"},
                                                          {"", "\tmargin: 0;\n"},
                                                          {"c", "\tmargin: 0;\n"}};
    for (const auto& [align, margin] : aligns) {
        p.m_strTableAlign = align;
        EXPECT_TRUE(text::Contains(Css(), std::string(".zelk\n{\n") +
                                              "\tfont-family: " + p.m_strCssFontFam +
                                              ";\n\tcolor: black;\n"
                                              "\twidth: 100%;\n" +
                                              margin))
            << align;
    }
    // An empty grid colour leaves the NTHTRGRID spot empty. A value such as "#abc" puts a whole
    // even-row rule there, before .zelk a:link.
    p.m_strCssGridNth = "";
    EXPECT_TRUE(text::Contains(Css(), "}\n.zelk a:link\n{\n\tcolor: steelblue;\n"));
    EXPECT_FALSE(text::Contains(Css(), "nth-child"));
    p.m_strCssGridNth = "#abc";
    EXPECT_TRUE(text::Contains(Css(),
                               "}\n.zelk table>tbody>tr:nth-child(even)\n{\n"
                               "\tbackground-color: #abc;\n}\n.zelk a:link\n{\n"));
    // Only "Y" adds the border-bottom line, coloured with m_strCssLineColor; lower-case "y" adds
    // nothing.
    p.m_strCssLines = "Y";
    p.m_strCssLineColor = "#EEE";
    EXPECT_TRUE(text::Contains(Css(),
                               "\tvertical-align: top;\n\tborder-bottom: 1px solid #EEE;\n"
                               "\twhite-space: nowrap;\n"));
    p.m_strCssLines = "y";
    EXPECT_TRUE(text::Contains(Css(), "\tvertical-align: top;\n\twhite-space: nowrap;\n"));
    // An empty width and "0" both give width: 0 in the size column, the size cell and .fols.
    for (const char* width : {"", "0"}) {
        p.m_strWSize = width;
        std::string css = Css();
        EXPECT_TRUE(text::Contains(css, ".zelk .col-size\n{\n\twidth: 0;\n}")) << width;
        EXPECT_TRUE(text::Contains(css, ".zelk .size\n{\n\twidth: 0;\n\ttext-align: right;\n}"));
        EXPECT_TRUE(text::Contains(
            css, ".zelk .fols\n{\n\ttext-align: right;\n\tcolor: darkgray;\n\twidth: 0;\n}"));
    }
}

// Placeholders are filled one after another, each over the whole text as it stands, in the order
// of the first test's list. A value can bring in a marker that a later step fills, but a marker
// for an earlier step stays as text.
TEST_F(HtmlHeadTest, ValuesHoldingLaterPlaceholdersAreFilledByLaterSteps) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strCssFontFam = "##CSS##H3SIZE##";  // step 1 inserts, step 23 fills
    p.m_strCssH3Size = "77%";
    p.m_strCssH3Color = "##CSS##FONTFAM##";  // step 1 has run already: stays
    std::string css = Css();
    EXPECT_TRUE(text::Contains(css, "\tfont-family: 77%;\n"));
    EXPECT_TRUE(text::Contains(css, "\tcolor: ##CSS##FONTFAM##;\n"));
}

// In <title> the title is HTML-escaped. The description keeps &, < and > but turns each double
// quote into a space, giving "Tom &  Jerry  <x>".
TEST_F(HtmlHeadTest, HeadWithTitleDescriptionBaseAndCustomLines) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strCssExtern = "Y";
    p.m_strHtmlLang = "en";
    std::string head = work_.Writer().BuildHtmlHead("Tom & \"Jerry\" <x>", "");
    EXPECT_EQ(head,
              "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
              "<meta content=\"text/html; charset=utf-8\" http-equiv=\"Content-Type\">\n"
              "<meta content=\"IE=edge\" http-equiv=\"X-UA-Compatible\">\n"
              "<title>Tom &amp; &quot;Jerry&quot; &lt;x&gt;</title>\n"
              "<meta name=\"description\" content=\"Tom &  Jerry  <x>\">\n"
              "<link href=\"index.css \" rel=\"stylesheet\" type=\"text/css\">\n</head>\n");

    // A non-empty second argument adds a base element before the title. The custom lines follow
    // the title, and one holding meta name="description" replaces the generated description.
    p.m_strHL1 = "<meta name=\"robots\" content=\"noindex\">";
    p.m_strHL2 = "<meta name=\"description\" content=\"mine\">";
    head = work_.Writer().BuildHtmlHead("T", "../../index.html");
    EXPECT_TRUE(text::Contains(head,
                               "X-UA-Compatible\">\n<base href=\"../../index.html\">\n"
                               "<title>T</title>\n<meta name=\"robots\" content=\"noindex\">\n"
                               "<meta name=\"description\" content=\"mine\">\n<link href="));
    // The match is on exact lower-case text. With META NAME the generated description returns,
    // carrying the title "T".
    p.m_strHL2 = "<META NAME=\"description\" content=\"mine\">";
    EXPECT_TRUE(text::Contains(work_.Writer().BuildHtmlHead("T", ""),
                               "<meta name=\"description\" content=\"T\">\n"));
}

// With "N" the filled CSS goes into a style element that closes the head, and no index.css is
// written.
TEST_F(HtmlHeadTest, InlineStyleElement) {
    g_appData.m_project.m_strCssExtern = "N";
    std::string head = work_.Writer().BuildHtmlHead("T", "");
    EXPECT_TRUE(
        text::Contains(head, "<style type=\"text/css\">\n" + Css() + "\n</style>\n</head>\n"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "index.css"));
}

// The file holds Css() with each LF turned into CR LF and each non-ASCII character into one '?'.
// The two UTF-8 bytes of ß become a single '?'.
TEST_F(HtmlHeadTest, ExternalStyleSheetWrittenOnceInAsciiWithCrLf) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strCssExtern = "Y";
    p.m_strCssFontFam = "'Ubuntu Straße',sans-serif";
    work_.Writer().BuildHtmlHead("T", "");
    std::string expected = text::ReplaceAll(Css(), "\n", "\r\n");
    expected = text::ReplaceAll(expected, "Straße", "Stra?e");
    EXPECT_EQ(ReadFile(dir_ / "index.css"), expected);
    // Later heads of the same build only link it.
    WriteFile(dir_ / "index.css", "kept");
    work_.Writer().BuildHtmlHead("T2", "");
    EXPECT_EQ(ReadFile(dir_ / "index.css"), "kept");
}

// Each multi-byte sequence, whether two, three or four bytes long, becomes exactly one '?'. The
// stray byte 0xFF also becomes one '?', and ASCII letters pass through unchanged.
TEST(UsAscii, OneQuestionMarkPerCharacter) {
    EXPECT_EQ(ToUsAscii("a\xC3\xA4"
                        "b\xE2\x82\xAC"
                        "c\xF0\x9F\x98\x80"
                        "d\xFF"
                        "e"),
              "a?b?c?d?e");
}

}  // namespace
