// The UI pages as text: the settings page, its value table, the start page and the
// information page, built from the embedded templates and the language tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "data/LanguageTexts.h"
#include "data/TextFormat.h"
#include "platform/Text.h"
#include "ui/Pages.h"

namespace {

// Prefix of every command link on the three pages; the tests strip it to get the bare command name
// and append command names to it to build the expected links.
constexpr const char* kHost = "http://zelkgen.invalid/";

// Every match of the first group of pattern in text, in order.
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern) {
    // The first capture group of each match is kept, so every pattern passed here needs one group
    // around the part to collect.
    std::vector<std::string> found;
    const std::regex re(pattern);
    // std::sregex_iterator walks the matches left to right without overlap, so the result keeps
    // page order and counts repeated matches.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

std::vector<std::string> Placeholders(const std::string& page) {
    // A placeholder is capitals, digits and underscores between two '#' signs, e.g.
    // "#SUBFOLDER2#"; a page with no match has every placeholder filled.
    return AllMatches(page, "(#[A-Z0-9_]+#)");
}

// Gives every language text a marker "[n]" of its own number, so that a page shows which text
// went where.
void UseMarkerTexts() {
    // The global table is overwritten in place (text 58 becomes "[58]"), and TearDown reloads
    // language 0, so the markers never reach a later test.
    for (int n = 0; n < kLanguageTextCount; ++n) LanguageTexts[n] = "[" + std::to_string(n) + "]";
}

std::string ValueOf(const std::vector<ElementValue>& values, const std::string& id) {
    // First entry with the id wins, by a linear scan in refresh order.
    for (const ElementValue& v : values) {
        if (v.id == id) return v.html;
    }
    // A non-fatal failure, so the caller's comparison with the empty result still runs and reports
    // as well.
    ADD_FAILURE() << "no value for " << id;
    return {};
}

std::string Seagreen(const std::string& html) {
    // The value table wraps the FOLDER, SUBFOLDER and MODE values in this span, so expectations
    // for those rows go through it.
    return "<span style=\"color:seagreen;\">" + html + "</span>";
}

// Each test starts from language 0 with reset data and the program folder "/opt/zelk/", which
// every expected image path below begins with. TearDown reloads language 0 so texts a test
// rewrites do not leak.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    void TearDown() override { LoadLanguageAndReset(0); }

    void Start(int language) {
        LoadLanguageAndReset(language);
        // Set after the reset, so the folder holds for the rest of the test whatever the reset
        // does.
        g_appData.m_strProgramFolder = "/opt/zelk/";
    }
    // A project with everything the command line needs.
    void CompleteProject() {
        // Fills the project path, the source folder and all three output parts, which together
        // decide what the COMMAND row shows; a test then clears one field to pick a case.
        CProjectSettings& p = g_appData.m_project;
        p.m_strPath = "/home/u/site.zelk";
        p.m_strSourceFolder = "/srv/files/";
        p.m_strOutputFolder = "/srv/www/";
        p.m_strOutputTitle = "index";
        p.m_strOutputExt = ".html";
    }
};

// ---------------------------------------------------------------------------------------------
// Settings page

TEST_F(PagesTest, SettingsPageLeavesOnlyTheSubfolderValueForTheRefresh) {
    // Built once and kept, so the second build further down can be compared with it text for text.
    const std::string page = ui::BuildSettingsPageText(g_appData);
    ASSERT_TRUE(page.starts_with("<!DOCTYPE html>")) << page.substr(0, 40);
    EXPECT_TRUE(page.ends_with("</html>"));
    // Every other placeholder is filled while the page is built; only the subfolder value is left
    // in the page.
    EXPECT_EQ(Placeholders(page), std::vector<std::string>{"#SUBFOLDER2#"});
    EXPECT_NE(page.find("<td id=\"SUBFOLDER\">#SUBFOLDER2#</td>"), std::string::npos);
    // Eight setting tables of class "tab" on the page.
    EXPECT_EQ(AllMatches(page, "(<table class=\"tab\">)").size(), 8u);
    // The page turns off the context menu on its root element.
    EXPECT_NE(page.find("<html oncontextmenu=\"return false\">"), std::string::npos);

    // The values reach the page only through the refresh: a changed project builds the same page.
    g_appData.m_project.m_strSourceFolder = "/srv/files/";
    g_appData.m_project.m_nMode = 2;
    EXPECT_EQ(ui::BuildSettingsPageText(g_appData), page);
}

TEST_F(PagesTest, SettingsPageHoldsTheIdsTheRefreshWritesAndItsCommandLinks) {
    const std::string page = ui::BuildSettingsPageText(g_appData);
    // Each id attribute on the page, in order, including ids on spans inside cells.
    const std::vector<std::string> ids = AllMatches(page, " id=\"([^\"]+)\"");
    EXPECT_EQ(ids.size(), 74u);
    std::set<std::string> pageIds(ids.begin(), ids.end());
    // A set the same size as the list means no id repeats.
    EXPECT_EQ(pageIds.size(), 74u) << "an id occurs twice";
    std::set<std::string> refreshIds;
    for (const ElementValue& v : ui::ComputePageValues(g_appData)) refreshIds.insert(v.id);
    // The page and the value table name the same ids, so each value the refresh writes has an
    // element, and each element has a value.
    EXPECT_EQ(pageIds, refreshIds);

    // Only anchors with an href are counted; the 76 all start with kHost.
    const std::vector<std::string> links = AllMatches(page, "<a [^>]*href=\"([^\"]*)\"");
    EXPECT_EQ(links.size(), 76u);
    std::set<std::string> commands;
    for (const std::string& link : links) {
        ASSERT_TRUE(link.starts_with(kHost)) << link;
        commands.insert(link.substr(std::string(kHost).size()));
    }
    // 76 distinct commands for 76 links, so no command is linked from two places.
    EXPECT_EQ(commands.size(), 76u) << "a command is linked twice";
    // The seven help links are "helpme1" to "helpme7".
    for (int k = 1; k <= 7; ++k) EXPECT_TRUE(commands.contains("helpme" + std::to_string(k)));
}

// Row by row: the title, the value element, the command and the caption, with a marker for
// each language text so that a text in the wrong place shows.
TEST_F(PagesTest, SettingsRowsCarryTheirTitlesCaptionsNotesAndCommands) {
    // Title, note and caption are language text numbers; note 0 means the row has no note line
    // under its value.
    struct Row {
        const char* id;
        int title;
        int note;
        const char* command;
        int caption;
    };
    const Row rows[] = {
        {"FOLDER", 58, 0, "selectfolder", 59},
        {"SUBFOLDER", 61, 0, "subfolder", 64},
        {"MODE", 74, 0, "mode", 75},
        {"INCL", 65, 0, "includes", 67},
        {"EXCL", 68, 0, "excludes", 70},
        {"SYSHID", 228, 0, "syshid", 229},
        {"EMPTYFOLDER", 520, 0, "emptyfolder", 521},
        {"SORTFOLDERS", 360, 0, "sortfolders", 361},
        {"SORTFILES", 340, 0, "sortfiles", 341},
        {"TABLE", 79, 113, "wtable", 80},
        {"WALIGN", 275, 0, "walign", 276},
        {"COLORDER", 230, 232, "colorder", 231},
        {"WSIZE", 81, 118, "wsize", 83},
        {"WFILE", 84, 122, "wfile", 85},
        {"WDATE", 86, 119, "wdate", 88},
        {"WCUSTOM", 89, 120, "wcustom", 91},
        {"CCUSTOMTITLE", 530, 0, "ccustomtitle", 531},
        {"CCUSTOMTYPE", 540, 0, "ccustomtype", 541},
        {"HEADER", 96, 0, "header", 97},
        {"SUMMARY", 92, 0, "summary", 93},
        {"LINKTOP", 500, 0, "linktop", 501},
        {"LINKUP", 504, 0, "linkup", 505},
        {"LINKFILES", 128, 0, "linkfiles", 129},
        {"LINKPREFIX", 130, 0, "linkprefix", 131},
        {"CONVSPACES", 140, 0, "convertspaces", 141},
        {"CONVURI", 145, 0, "converturi", 146},
        {"CONVFN", 150, 0, "convertfn", 151},
        {"LINKHOME", 134, 0, "linkhome", 135},
        {"LINKURL", 136, 0, "linkurl", 137},
        {"SIZEUNIT", 183, 0, "sizeunit", 184},
        {"SIZETS", 284, 0, "sizets", 285},
        {"FOLDERSIZE", 250, 0, "foldersize", 251},
        {"DATEFORMAT", 172, 0, "dateformat", 173},
        {"LANG", 471, 473, "lang", 472},
        {"CREATEDATE", 176, 0, "createdate", 177},
        {"HEADER1LINE", 480, 0, "hline1", 483},
        {"HEADER2LINE", 481, 0, "hline2", 483},
        {"HEADER3LINE", 482, 0, "hline3", 483},
        {"MAINTITLE", 188, 0, "maintitle", 189},
        {"FOLDERTITLE", 190, 0, "foldertitle", 191},
        {"FOLDERSEP", 511, 514, "foldersep", 512},
        {"HOMETEXT", 192, 0, "hometext", 193},
        {"ROOTTEXT", 289, 0, "roottext", 290},
        {"UPTEXT", 194, 0, "uptext", 195},
        {"COLSIZE", 196, 0, "colsize", 197},
        {"COLFILE", 198, 0, "colfile", 199},
        {"COLDATE", 200, 0, "coldate", 201},
        {"COLDESC", 202, 0, "coldesc", 203},
        {"TEXTTOTAL", 204, 0, "texttotal", 205},
        {"TEXTFILE", 208, 0, "textfile", 209},
        {"TEXTIN", 206, 0, "textin", 207},
        {"EXTERNCSS", 254, 247, "externcss", 255},
        {"FONTFAM", 243, 0, "fontfam", 244},
        {"FONTSIZE", 245, 0, "fontsize", 246},
        {"BACKCOLOR", 422, 0, "backcolor", 423},
        {"TEXTCOLOR", 420, 0, "textcolor", 421},
        {"LINKCOLOR", 264, 0, "linkcolor", 265},
        {"FLCOLOR", 268, 0, "flcolor", 269},
        {"HOVERCOLOR", 266, 0, "hovercolor", 267},
        {"FSCOLOR", 270, 0, "fscolor", 271},
        {"LINECOLOR", 424, 0, "linecolor", 425},
        {"CSSLINES", 262, 0, "lines", 263},
        {"GRIDNTH", 257, 259, "gridnth", 258},
        {"H1COLOR", 426, 0, "h1color", 427},
        {"H1SIZE", 432, 0, "h1size", 433},
        {"H2COLOR", 428, 0, "h2color", 429},
        {"H2SIZE", 434, 0, "h2size", 435},
        {"H3COLOR", 430, 0, "h3color", 431},
        {"H3SIZE", 436, 0, "h3size", 437},
    };
    // With markers in place, each number found in a cell names the language text the page put
    // there.
    UseMarkerTexts();
    const std::string page = ui::BuildSettingsPageText(g_appData);

    // One table row per line: title cell, value cell, action cell.
    const std::regex rowPattern(
        "<tr><td>\\[(\\d+)\\]</td><td(?: id=\"([A-Z0-9_]+)\")?>(?:<span id=\"([A-Z0-9_]+)\">)?"
        "[^<]*(?:</span>)?(?:<br>\\[(\\d+)\\])?</td><td><a class=\"but\" href=\"([^\"]+)\">"
        "\\[(\\d+)\\]</a></td></tr>");
    struct Shown {
        int title, note, caption;
        std::string address;
    };
    std::map<std::string, Shown> found;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), rowPattern);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // A row carries its id on the cell or on the inner span; the one that matched is taken.
        const std::string id = m[2].matched ? m[2].str() : m[3].str();
        // A row without a "<br>" note gets note 0, matching the table's encoding.
        found[id] = Shown{std::stoi(m[1].str()), m[4].matched ? std::stoi(m[4].str()) : 0,
                          std::stoi(m[6].str()), m[5].str()};
    }
    // Rows are keyed by id, so a matching count shows no row outside the table fits the pattern
    // and no id fits twice.
    EXPECT_EQ(found.size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const auto hit = found.find(row.id);
        ASSERT_NE(hit, found.end());
        EXPECT_EQ(hit->second.title, row.title);
        EXPECT_EQ(hit->second.note, row.note);
        EXPECT_EQ(hit->second.address, std::string(kHost) + row.command);
        EXPECT_EQ(hit->second.caption, row.caption);
    }

    // Section headings, project rows and the command-line section.
    for (int n : {55,  56,  57,  71,  72,  73,  123, 124, 125, 165, 166,
                  167, 185, 186, 187, 240, 241, 242, 53,  54,  405, 406}) {
        EXPECT_NE(page.find("[" + std::to_string(n) + "]"), std::string::npos) << n;
    }
    // The project rows have no action cell, and their value cells hold "&nbsp;" until the refresh
    // writes them.
    EXPECT_NE(page.find("<tr><td>[50]</td><td id=\"FILE_PATH\">&nbsp;</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>[51]</td><td id=\"OUTPUT_PATH\">&nbsp;</td></tr>"),
              std::string::npos);
    // The command row keeps its value in a span with note text 404 under it.
    EXPECT_NE(page.find("<tr><td>[400]</td><td><span id=\"COMMAND\">&nbsp;</span><br>[404]</td>"),
              std::string::npos);
}

TEST_F(PagesTest, SettingsPageEscapesOnlyTheProjectTitleAndKeepsMarkupOfNotes) {
    // Text 50 is the project row title, which the page escapes; text 51 goes in as it stands, so
    // its bare "&" stays.
    LanguageTexts[50] = "Pro<ject> & \"file\"";
    LanguageTexts[51] = "Out & put";
    const std::string page = ui::BuildSettingsPageText(g_appData);
    EXPECT_NE(page.find("<td>Pro&lt;ject&gt; &amp; &quot;file&quot;</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Out & put</td>"), std::string::npos);
    // A grey note and the head-line titles go in with their markup and entities.
    EXPECT_NE(page.find("<br>" + LanguageTexts[113] + "</td>"), std::string::npos);
    EXPECT_TRUE(LanguageTexts[113].starts_with("<span style=\"color:#808080;\">"));
    // The head-line title already holds entities; had the page escaped it, "&lt;" would read
    // "&amp;lt;".
    EXPECT_NE(page.find("<td>Custom &lt;head&gt; Line 1</td>"), std::string::npos);
}

TEST_F(PagesTest, SettingsPageHelpIconsLoadFromTheProgramFolder) {
    g_appData.m_strProgramFolder = "/opt/zelk/";
    std::string page = ui::BuildSettingsPageText(g_appData);
    // Seven help icons, and the second count shows they are the only images on the page.
    EXPECT_EQ(AllMatches(page, "(<img src=\"/opt/zelk/res/help.png\">)").size(), 7u);
    EXPECT_EQ(AllMatches(page, "(<img )").size(), 7u);

    // A folder with characters that end an address or an attribute still gives one address.
    g_appData.m_strProgramFolder = "/home/u/my apps#1/\"x\"/";
    page = ui::BuildSettingsPageText(g_appData);
    EXPECT_EQ(AllMatches(page, "(<img src=\"/home/u/my%20apps%231/%22x%22/res/help.png\">)").size(),
              7u);
}

TEST_F(PagesTest, SettingsPageTextsAreNotSearchedForPlaceholdersAgain) {
    // Text 58 is the FOLDER row title; its placeholder-like words come out unchanged, so
    // substituted texts are not scanned again.
    LanguageTexts[58] = "#APPDIR# and #FOLDER3#";
    const std::string page = ui::BuildSettingsPageText(g_appData);
    EXPECT_NE(page.find("<tr><td>#APPDIR# and #FOLDER3#</td>"), std::string::npos);
}

TEST_F(PagesTest, SettingsPageSpeaksTheLanguageOfTheRun) {
    std::string page = ui::BuildSettingsPageText(g_appData);
    EXPECT_NE(page.find("<td>Project</td><td id=\"FILE_PATH\">"), std::string::npos);
    EXPECT_NE(page.find(">Select Folder to Index</a>"), std::string::npos);

    // Language 1 reloads the tables; the checks that follow find the German texts and no English
    // caption.
    Start(1);
    page = ui::BuildSettingsPageText(g_appData);
    EXPECT_EQ(Placeholders(page), std::vector<std::string>{"#SUBFOLDER2#"});
    EXPECT_NE(page.find("<td>Projekt</td><td id=\"FILE_PATH\">"), std::string::npos);
    EXPECT_NE(page.find("<div class=\"head\"><span>Befehlszeile:</span> <a "), std::string::npos);
    EXPECT_EQ(page.find(">Select Folder to Index</a>"), std::string::npos);
    // The caption of the FOLDER row's action link comes from the loaded table, not from fixed
    // text.
    EXPECT_NE(page.find(">" + LanguageTexts[59] + "</a>"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Value table

TEST_F(PagesTest, ValuesComeInRefreshOrder) {
    // The order ComputePageValues returns, which the refresh writes element by element.
    const std::vector<std::string> order = {
        "FILE_NAME",   "FILE_PATH",  "OUTPUT_PATH",  "COMMAND",     "FOLDER",    "SUBFOLDER",
        "INCL",        "EXCL",       "SYSHID",       "EMPTYFOLDER", "SORTFILES", "SORTFOLDERS",
        "MODE",        "IMG_MODE",   "TABLE",        "WALIGN",      "WSIZE",     "WFILE",
        "WDATE",       "WCUSTOM",    "COLORDER",     "SUMMARY",     "HEADER",    "LINKFILES",
        "LINKPREFIX",  "LINKHOME",   "LINKURL",      "LINKTOP",     "LINKUP",    "CONVSPACES",
        "CONVURI",     "CONVFN",     "DATEFORMAT",   "CREATEDATE",  "SIZEUNIT",  "SIZETS",
        "FOLDERSIZE",  "MAINTITLE",  "FOLDERTITLE",  "FOLDERSEP",   "ROOTTEXT",  "HOMETEXT",
        "UPTEXT",      "COLSIZE",    "COLFILE",      "COLDATE",     "COLDESC",   "TEXTTOTAL",
        "TEXTIN",      "TEXTFILE",   "FONTFAM",      "FONTSIZE",    "EXTERNCSS", "GRIDNTH",
        "CSSLINES",    "LINKCOLOR",  "HOVERCOLOR",   "FLCOLOR",     "FSCOLOR",   "TEXTCOLOR",
        "BACKCOLOR",   "LINECOLOR",  "H1COLOR",      "H2COLOR",     "H3COLOR",   "H1SIZE",
        "H2SIZE",      "H3SIZE",     "CCUSTOMTITLE", "CCUSTOMTYPE", "LANG",      "HEADER1LINE",
        "HEADER2LINE", "HEADER3LINE"};
    // Guards the expected list itself against a missing or extra name.
    ASSERT_EQ(order.size(), 74u);
    std::vector<std::string> ids;
    for (const ElementValue& v : ui::ComputePageValues(g_appData)) {
        ids.push_back(v.id);
        // No value is empty: blank settings show a fallback text or "&nbsp;", so no cell ever
        // collapses.
        EXPECT_FALSE(v.html.empty()) << v.id;
    }
    EXPECT_EQ(ids, order);
}

TEST_F(PagesTest, NewProjectShowsWhatIsUndefined) {
    // The checks below expect FILE_NAME "untitled.zelk" after this call for a new project.
    g_appData.UpdateWindowTitle();
    const auto values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "FILE_NAME"), "untitled.zelk");
    EXPECT_EQ(ValueOf(values, "FILE_PATH"), "undefined");
    EXPECT_EQ(ValueOf(values, "OUTPUT_PATH"), "undefined");
    EXPECT_EQ(ValueOf(values, "FOLDER"), Seagreen("undefined"));
    EXPECT_EQ(ValueOf(values, "COMMAND"), "Output undefined");
    EXPECT_EQ(ValueOf(values, "SORTFILES"), "Sort by name (ascending)");
    EXPECT_EQ(ValueOf(values, "SORTFOLDERS"), "Sort by name (ascending)");
    EXPECT_EQ(ValueOf(values, "WCUSTOM"), "No custom description cell");
    EXPECT_EQ(ValueOf(values, "INCL"), "Index all files");
    EXPECT_EQ(ValueOf(values, "EXCL"), "None");
    EXPECT_EQ(ValueOf(values, "MODE"), Seagreen("One page with subsections for each subfolder"));
    // The image number is the project mode, 0 here, and the path starts with the program folder.
    EXPECT_EQ(ValueOf(values, "IMG_MODE"), "<img src=\"/opt/zelk/res/new0.png\">&nbsp;");
    g_appData.m_project.m_strLinkPrefix.clear();
    // An empty link prefix shows "&nbsp;", not an empty string.
    EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "LINKPREFIX"), "&nbsp;");
}

TEST_F(PagesTest, CommandRowNamesWhatIsMissingOutputFirstThenSourceThenProject) {
    struct Case {
        bool path, source, output;
        const char* expected;
    };
    // Output is checked first, then source, then project path: with all three missing the row
    // names the output, and with only path and source missing it names the source.
    const Case cases[] = {
        {true, true, false, "Output undefined"},   {false, true, true, "Project undefined"},
        {true, false, true, "Source undefined"},   {false, false, true, "Source undefined"},
        {false, true, false, "Output undefined"},  {true, false, false, "Output undefined"},
        {false, false, false, "Output undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << c.source << c.output);
        // Each case starts from a reset project filled in by CompleteProject, so only the fields
        // cleared here are missing.
        g_appData.ResetProject();
        CompleteProject();
        if (!c.path) g_appData.m_project.m_strPath.clear();
        if (!c.source) g_appData.m_project.m_strSourceFolder.clear();
        // Clearing the extension alone is enough to make the output count as missing.
        if (!c.output) g_appData.m_project.m_strOutputExt.clear();
        EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "COMMAND"), c.expected);
    }
    // Any one of the three output settings missing counts.
    for (std::string CProjectSettings::*field :
         {&CProjectSettings::m_strOutputFolder, &CProjectSettings::m_strOutputTitle,
          &CProjectSettings::m_strOutputExt}) {
        // Refills the field the previous pass cleared, so each pass has just one field missing.
        CompleteProject();
        g_appData.m_project.*field = "";
        EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "COMMAND"), "Output undefined");
    }
}

// The shown command line, unescaped, given to a POSIX shell: the program sees its own path and
// the switch with the project path as one argument.
TEST_F(PagesTest, CommandLineWorksInAPosixShell) {
    // A plain path, paths with spaces, and a path full of shell quote, expansion and control
    // characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/zelk/", "/home/u/site.zelk"},
        {"/opt/my zelk/", "/home/u/my site.zelk"},
        {"/opt/it's/", "/home/u/it's \"quoted\" $HOME `x` \\ & ; <b>.zelk"},
    };
    for (const auto& [folder, path] : cases) {
        SCOPED_TRACE(path);
        CompleteProject();
        g_appData.m_strProgramFolder = folder;
        g_appData.m_project.m_strPath = path;
        std::string html = ValueOf(ui::ComputePageValues(g_appData), "COMMAND");
        // No raw angle brackets: the command line is shown as escaped text.
        EXPECT_EQ(html.find_first_of("<>"), std::string::npos) << "not escaped: " << html;
        // "&amp;" is decoded last, so "&amp;quot;" becomes "&quot;" and not a bare quote.
        std::string line = text::ReplaceAll(html, "&quot;", "\"");
        line = text::ReplaceAll(line, "&lt;", "<");
        line = text::ReplaceAll(line, "&gt;", ">");
        line = text::ReplaceAll(line, "&amp;", "&");
        // printf writes each argument the shell hands it on a line of its own.
        const std::string script = "printf '%s\\n' " + line;
        FILE* shell = popen(script.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string out;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, shell)) out.append(buf, n);
        // A zero status means the shell ran the line without error.
        EXPECT_EQ(pclose(shell), 0);
        // Exactly two arguments: the program path built from the folder, and the switch fused with
        // the full project path.
        EXPECT_EQ(out, folder + "zelkgen\n/runsilent=" + path + "\n");
    }
    // A plain path is shown without quotes.
    CompleteProject();
    g_appData.m_strProgramFolder = "/opt/zelk/";
    // The program path is single-quoted even when plain; a plain project path is not quoted.
    EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "COMMAND"),
              "'/opt/zelk/zelkgen' /runsilent=/home/u/site.zelk");
}

// Each setting is escaped as text, whether it looks like markup or not.
TEST_F(PagesTest, SettingValuesAreTextNotMarkup) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strTextMainTitle = "<br>";
    p.m_strName = "a&b.zelk";
    p.m_strSourceFolder = "/srv/<i>/";
    p.m_strHL1 = "<meta name=\"x\">";
    p.m_includes = {"*.html", "a&b", "<br>"};
    const auto values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "MAINTITLE"), "&lt;br&gt;");
    EXPECT_EQ(ValueOf(values, "FILE_NAME"), "a&amp;b.zelk");
    EXPECT_EQ(ValueOf(values, "FOLDER"), Seagreen("/srv/&lt;i&gt;/"));
    EXPECT_EQ(ValueOf(values, "HEADER1LINE"), "&lt;meta name=&quot;x&quot;&gt;");
    // The list items are escaped one by one and joined with a raw "<br>".
    EXPECT_EQ(ValueOf(values, "INCL"), "*.html<br>a&amp;b<br>&lt;br&gt;");
}

TEST_F(PagesTest, EmptyListTextsAreMarkupOfTheLanguageTable) {
    // Texts 66 and 69 are what the empty include and exclude lists show; they go in with their
    // markup.
    LanguageTexts[66] = "<i>all</i>";
    LanguageTexts[69] = "<i>none</i>";
    g_appData.m_project.m_excludes = {"/tmp/"};
    auto values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "INCL"), "<i>all</i>");
    // A non-empty list shows its items, not the text.
    EXPECT_EQ(ValueOf(values, "EXCL"), "/tmp/");
    g_appData.m_project.m_excludes.clear();
    values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "EXCL"), "<i>none</i>");
}

// Code rows: the code that matches exactly, letter case included, or the row's default.
TEST_F(PagesTest, CodeRowsShowTheTextOfTheirCodeOrTheDefault) {
    // The field to set, the code to store in it, the row to read, and the language text number the
    // row should show.
    struct Case {
        std::string CProjectSettings::*field;
        const char* value;
        const char* id;
        int text;
    };
    using S = CProjectSettings;
    // Codes match exactly and by case; anything else falls back to the row's default. So "y" gives
    // 62 where "Y" gives 63, "sd" gives 342 like "NA", "QQQQ" gives 233 like "SFDC", and date
    // formats "0" and "1" both give 168.
    const Case cases[] = {
        {&S::m_strSubfolder, "Y", "SUBFOLDER", 63},
        {&S::m_strSubfolder, "y", "SUBFOLDER", 62},
        {&S::m_strSystem, "Y", "SYSHID", 227},
        {&S::m_strSystem, "N", "SYSHID", 226},
        {&S::m_strEmptyFolder, "Y", "EMPTYFOLDER", 522},
        {&S::m_strEmptyFolder, "", "EMPTYFOLDER", 523},
        {&S::m_strSortFiles, "NA", "SORTFILES", 342},
        {&S::m_strSortFiles, "SD", "SORTFILES", 347},
        {&S::m_strSortFiles, "DA", "SORTFILES", 344},
        {&S::m_strSortFiles, "sd", "SORTFILES", 342},
        {&S::m_strSortFolders, "ND", "SORTFOLDERS", 363},
        {&S::m_strSortFolders, "DD", "SORTFOLDERS", 365},
        {&S::m_strSortFolders, "SA", "SORTFOLDERS", 366},
        {&S::m_strSortFolders, "XX", "SORTFOLDERS", 362},
        {&S::m_strTableAlign, "C", "WALIGN", 273},
        {&S::m_strTableAlign, "R", "WALIGN", 274},
        {&S::m_strTableAlign, "L", "WALIGN", 272},
        {&S::m_strTableAlign, "c", "WALIGN", 272},
        {&S::m_strColOrder, "SFDC", "COLORDER", 233},
        {&S::m_strColOrder, "FSDC", "COLORDER", 234},
        {&S::m_strColOrder, "FDSC", "COLORDER", 235},
        {&S::m_strColOrder, "DFSC", "COLORDER", 236},
        {&S::m_strColOrder, "CFSD", "COLORDER", 237},
        {&S::m_strColOrder, "CSFD", "COLORDER", 238},
        {&S::m_strColOrder, "CDFS", "COLORDER", 239},
        {&S::m_strColOrder, "QQQQ", "COLORDER", 233},
        {&S::m_strSummary, "Y", "SUMMARY", 94},
        {&S::m_strSummary, "N", "SUMMARY", 95},
        {&S::m_strHeader, "Y", "HEADER", 98},
        {&S::m_strHeader, "", "HEADER", 99},
        {&S::m_strLinkFiles, "Y", "LINKFILES", 126},
        {&S::m_strLinkFiles, "YO", "LINKFILES", 277},
        {&S::m_strLinkFiles, "N", "LINKFILES", 127},
        {&S::m_strLinkHome, "Y", "LINKHOME", 132},
        {&S::m_strLinkHome, "N", "LINKHOME", 133},
        {&S::m_strLinkTop, "Y", "LINKTOP", 502},
        {&S::m_strLinkTop, "N", "LINKTOP", 503},
        {&S::m_strLinkUp, "Y", "LINKUP", 506},
        {&S::m_strLinkUp, "N", "LINKUP", 507},
        {&S::m_strLinkSpaces, "Y", "CONVSPACES", 139},
        {&S::m_strLinkSpaces, "N", "CONVSPACES", 138},
        {&S::m_strLinkLinks, "L", "CONVURI", 143},
        {&S::m_strLinkLinks, "U", "CONVURI", 144},
        {&S::m_strLinkLinks, "O", "CONVURI", 142},
        {&S::m_strLinkFileNames, "L", "CONVFN", 148},
        {&S::m_strLinkFileNames, "U", "CONVFN", 149},
        {&S::m_strLinkFileNames, "O", "CONVFN", 147},
        {&S::m_strDateFormat, "1", "DATEFORMAT", 168},
        {&S::m_strDateFormat, "0", "DATEFORMAT", 168},
        {&S::m_strDateFormat, "2", "DATEFORMAT", 169},
        {&S::m_strDateFormat, "4", "DATEFORMAT", 171},
        {&S::m_strDateFormat, "5", "DATEFORMAT", 278},
        {&S::m_strDateFormat, "9", "DATEFORMAT", 282},
        {&S::m_strDateFormat, "10", "DATEFORMAT", 283},
        {&S::m_strCreateDate, "Y", "CREATEDATE", 174},
        {&S::m_strCreateDate, "N", "CREATEDATE", 175},
        {&S::m_strSizeUnit, "B", "SIZEUNIT", 178},
        {&S::m_strSizeUnit, "A", "SIZEUNIT", 182},
        {&S::m_strSizeUnit, "KB", "SIZEUNIT", 179},
        {&S::m_strSizeUnit, "X", "SIZEUNIT", 179},
        {&S::m_strSizeTs, "P", "SIZETS", 286},
        {&S::m_strSizeTs, "C", "SIZETS", 287},
        {&S::m_strSizeTs, "I", "SIZETS", 288},
        {&S::m_strFolderSize, "Y", "FOLDERSIZE", 248},
        {&S::m_strFolderSize, "N", "FOLDERSIZE", 249},
        {&S::m_strCssExtern, "Y", "EXTERNCSS", 253},
        {&S::m_strCssExtern, "N", "EXTERNCSS", 252},
        {&S::m_strCssLines, "Y", "CSSLINES", 260},
        {&S::m_strCssLines, "N", "CSSLINES", 261},
        {&S::m_strCustomTitle, "Y", "CCUSTOMTITLE", 532},
        {&S::m_strCustomTitle, "N", "CCUSTOMTITLE", 533},
        {&S::m_strCustomType, "Y", "CCUSTOMTYPE", 542},
        {&S::m_strCustomType, "N", "CCUSTOMTYPE", 543},
    };
    UseMarkerTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " = \"" << c.value << "\"");
        // Reset per case so a code set by an earlier case cannot carry over into another row.
        g_appData.ResetProject();
        g_appData.m_project.*(c.field) = c.value;
        std::string expected = "[" + std::to_string(c.text) + "]";
        // SUBFOLDER is the one coded row here shown inside the seagreen span.
        if (std::string(c.id) == "SUBFOLDER") expected = Seagreen(expected);
        EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), c.id), expected);
    }
}

TEST_F(PagesTest, CodeTextsAreEscaped) {
    // Code texts are escaped, while empty-list texts keep their markup.
    LanguageTexts[226] = "Hidden <files> & co";
    g_appData.m_project.m_strSystem = "N";
    EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "SYSHID"), "Hidden &lt;files&gt; &amp; co");
}

TEST_F(PagesTest, UnknownModeShowsTheFirstModeTextAndItsOwnImageNumber) {
    // Mode 7 is unknown: it shows the mode 0 text, but the image still uses its own number,
    // new7.png.
    const std::pair<int, const char*> cases[] = {
        {0, "One page with subsections for each subfolder"},
        {1, "One page without subsections"},
        {2, "Multiple pages - Small volume mode"},
        {3, "Multiple pages - Large volume mode"},
        {7, "One page with subsections for each subfolder"},
    };
    for (const auto& [mode, text] : cases) {
        g_appData.m_project.m_nMode = mode;
        const auto values = ui::ComputePageValues(g_appData);
        EXPECT_EQ(ValueOf(values, "MODE"), Seagreen(text));
        EXPECT_EQ(ValueOf(values, "IMG_MODE"),
                  "<img src=\"/opt/zelk/res/new" + std::to_string(mode) + ".png\">&nbsp;");
    }
}

TEST_F(PagesTest, UnknownSeparatorIsUndefinedInEveryLanguage) {
    Start(1);
    // "X" is not a separator code; the row then shows English "undefined" even in language 1.
    g_appData.m_project.m_strSizeTs = "X";
    auto values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "SIZETS"), "undefined");
    // Text 52 differs from "undefined" in language 1, so the row's fallback is not taken from this
    // text.
    EXPECT_NE(LanguageTexts[52], "undefined");
    // FILE_PATH with no path shows text 52, escaped.
    EXPECT_EQ(ValueOf(values, "FILE_PATH"), HtmlEscape(LanguageTexts[52]));
    g_appData.m_project.m_strSizeTs = "P";
    values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "SIZETS"), HtmlEscape(LanguageTexts[286]));
    // A known code shows the loaded table's text, not the English word.
    EXPECT_NE(ValueOf(values, "SIZETS"), "Point");
}

TEST_F(PagesTest, EmptyWidthsAreFilledInWithoutMarkingTheProjectChanged) {
    // Checked for both saved states, so the fill-in neither sets nor clears the saved flag.
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        g_appData.ResetProject();
        CProjectSettings& p = g_appData.m_project;
        p.m_bSaved = saved;
        p.m_strTableWidth.clear();
        p.m_strWFile.clear();
        // The title is taken before the values are computed, so an unchanged title afterwards
        // shows no change mark was added.
        const std::string title = g_appData.UpdateWindowTitle();
        const auto values = ui::ComputePageValues(g_appData);
        // An empty table width becomes "100%" and an empty file width "auto", both in the shown
        // value and in the project itself.
        EXPECT_EQ(ValueOf(values, "TABLE"), "100%");
        EXPECT_EQ(ValueOf(values, "WFILE"), "auto");
        EXPECT_EQ(p.m_strTableWidth, "100%");
        EXPECT_EQ(p.m_strWFile, "auto");
        EXPECT_EQ(p.m_bSaved, saved);
        EXPECT_EQ(g_appData.UpdateWindowTitle(), title);
    }
    // Set widths stay as they are.
    g_appData.m_project.m_strTableWidth = "80em";
    g_appData.m_project.m_strWFile = "50%";
    const auto values = ui::ComputePageValues(g_appData);
    EXPECT_EQ(ValueOf(values, "TABLE"), "80em");
    EXPECT_EQ(ValueOf(values, "WFILE"), "50%");
}

TEST_F(PagesTest, WidthRowsShowTheirNoCellTextsWhenEmpty) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strWSize.clear();
    p.m_strWDate.clear();
    p.m_strWCustom.clear();
    auto values = ui::ComputePageValues(g_appData);
    // The empty size, date and custom widths show their no-cell texts and are not filled in.
    EXPECT_EQ(ValueOf(values, "WSIZE"), "No size cell");
    EXPECT_EQ(ValueOf(values, "WDATE"), "No date cell");
    EXPECT_EQ(ValueOf(values, "WCUSTOM"), "No custom description cell");
    p.m_strWSize = "0";
    p.m_strWDate = "8em";
    values = ui::ComputePageValues(g_appData);
    // "0" is not empty, so it is shown as the width.
    EXPECT_EQ(ValueOf(values, "WSIZE"), "0");
    EXPECT_EQ(ValueOf(values, "WDATE"), "8em");
}

TEST_F(PagesTest, OutputPathJoinsFolderNameAndExtension) {
    CProjectSettings& p = g_appData.m_project;
    // Folder, title and extension, and the path the OUTPUT_PATH row should show.
    const struct {
        const char* folder;
        const char* title;
        const char* ext;
        const char* shown;
    } cases[] = {
        {"/srv/www/", "index", ".html", "/srv/www/index.html"},
        {"/srv/www", "index", ".html", "/srv/www/index.html"},
        {"/srv/a&b/", "x", ".htm", "/srv/a&amp;b/x.htm"},
        {"", "index", ".html", "index.html"},
        {"/srv/www", "", "", "/srv/www/"},
        {"", "", "", "undefined"},
    };
    // A slash is added between a folder and the name when the folder has none; a folder alone
    // keeps its trailing slash, e.g. "/srv/www" with nothing else gives "/srv/www/"; all three
    // empty gives "undefined"; the folder is escaped.
    for (const auto& c : cases) {
        p.m_strOutputFolder = c.folder;
        p.m_strOutputTitle = c.title;
        p.m_strOutputExt = c.ext;
        EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "OUTPUT_PATH"), c.shown) << c.folder;
    }
    p.m_strPath = "/home/u/a<b>.zelk";
    // The project path is escaped like any other setting.
    EXPECT_EQ(ValueOf(ui::ComputePageValues(g_appData), "FILE_PATH"), "/home/u/a&lt;b&gt;.zelk");
}

// ---------------------------------------------------------------------------------------------
// Start page

TEST_F(PagesTest, StartPageWithoutRecentProjects) {
    UseMarkerTexts();
    const std::string page = ui::BuildStartPageText(g_appData);
    ASSERT_TRUE(page.starts_with("<!DOCTYPE html>"));
    // The streamed message is only built when the check fails, so indexing element 0 there has at
    // least one element.
    EXPECT_TRUE(Placeholders(page).empty()) << Placeholders(page)[0];
    // The heading holds the program name and version with two spaces between them.
    EXPECT_NE(page.find("Tesvora  4.1</span></h1>"), std::string::npos);
    const std::vector<std::string> links = AllMatches(page, "<a [^>]*href=\"([^\"]*)\"");
    // Link order: the two header links, then three links per new-project entry (image, heading,
    // mode line) for entries 0 to 3, then the clear-list link.
    std::vector<std::string> expected = {std::string(kHost) + "website",
                                         std::string(kHost) + "mrulicense"};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 3; ++i) expected.push_back(kHost + ("newproject" + std::to_string(k)));
    }
    expected.push_back(std::string(kHost) + "clearmru");
    EXPECT_EQ(links, expected);
    // For entry k, text 451 plus heading[k] forms the heading and text 456 plus mode[k] the mode
    // line.
    const int heading[4] = {452, 453, 454, 455};
    const int mode[4] = {76, 77, 78, 508};
    for (int k = 0; k < 4; ++k) {
        const std::string command = kHost + ("newproject" + std::to_string(k));
        EXPECT_NE(page.find("<a href=\"" + command + "\"><img src=\"/opt/zelk/res/new" +
                            std::to_string(k) + ".png\"></a>"),
                  std::string::npos);
        EXPECT_NE(page.find("<h4><a href=\"" + command + "\">[451] [" + std::to_string(heading[k]) +
                            "]</a></h4>"),
                  std::string::npos);
        EXPECT_NE(page.find("<h5><a href=\"" + command + "\">[456] [" + std::to_string(mode[k]) +
                            "]</a></h5>"),
                  std::string::npos);
    }
    EXPECT_NE(page.find(">[457]</a>"), std::string::npos);
    // The left box of the empty-list footer holds text 5; text 6 links to "mrulicense".
    EXPECT_NE(page.find("b-t b-l b-r b-w\" style=\"float:left;width:45%;height:2em;\">[5]</div>"),
              std::string::npos);
    EXPECT_NE(page.find("<a style=\"display:block;\" href=\"" + std::string(kHost) +
                        "mrulicense\">[6]</a>"),
              std::string::npos);
    // With no recent projects the page has no open icon at all.
    EXPECT_EQ(page.find("open.png"), std::string::npos);
}

TEST_F(PagesTest, StartPageListsRecentProjectsInOrder) {
    g_appData.m_recentProjects = {"/home/u/newest.zelk", "/srv/projects/site.zelk",
                                  "/home/u/old one.zelk"};
    const std::string page = ui::BuildStartPageText(g_appData);
    EXPECT_TRUE(Placeholders(page).empty());
    // Each entry must be found after the one before it, so the page keeps the list order.
    size_t last = 0;
    for (size_t i = 0; i < g_appData.m_recentProjects.size(); ++i) {
        const std::string& path = g_appData.m_recentProjects[i];
        // Entry i links to "mru" followed by i and "x"; the heading shows the name after the last
        // '/' and the line below shows "Open: " with the full path.
        const std::string url = kHost + ("mru" + std::to_string(i) + "x");
        const std::string entry =
            "<div class=\"it-o\"><div class=\"it-l\"><a href=\"" + url +
            "\"><img src=\"/opt/zelk/res/open.png\"></a></div><div class=\"it-r\"><h4><a href=\"" +
            url + "\">" + path.substr(path.rfind('/') + 1) + "</a></h4><h5><a href=\"" + url +
            "\">Open: " + path + "</a></h5></div></div>";
        const size_t at = page.find(entry);
        ASSERT_NE(at, std::string::npos) << entry;
        EXPECT_GT(at, last) << "entry " << i << " out of order";
        last = at;
    }
    // The list stands after the four new-project entries, inside the content box.
    EXPECT_GT(page.find("mru0x"), page.find("newproject3"));
    EXPECT_LT(last, page.find("clearmru"));
}

TEST_F(PagesTest, StartPageShowsRecentPathsAsText) {
    // The name after the last '/' is "\"x\" #APPDIR#.zelk", since the slash after "<i>" ends the
    // folder part.
    g_appData.m_recentProjects = {"/home/u/a&b <i>/\"x\" #APPDIR#.zelk"};
    const std::string page = ui::BuildStartPageText(g_appData);
    // Escaped, and the placeholder-like word is left as it stands.
    EXPECT_NE(page.find(">&quot;x&quot; #APPDIR#.zelk</a></h4>"), std::string::npos);
    EXPECT_NE(page.find(">Open: /home/u/a&amp;b &lt;i&gt;/&quot;x&quot; #APPDIR#.zelk</a></h5>"),
              std::string::npos);
    // No raw "<i>" anywhere, so the path never turns into markup.
    EXPECT_EQ(page.find("<i>"), std::string::npos);
}

TEST_F(PagesTest, StartPageInGerman) {
    Start(1);
    g_appData.m_recentProjects = {"/home/u/x.zelk"};
    const std::string page = ui::BuildStartPageText(g_appData);
    EXPECT_TRUE(Placeholders(page).empty());
    // The "Open:" prefix on each entry is text 450 of the loaded table.
    EXPECT_NE(page.find(">" + LanguageTexts[450] + " /home/u/x.zelk</a>"), std::string::npos);
    EXPECT_EQ(LanguageTexts[450], "Öffnen:");
    EXPECT_NE(page.find(">" + LanguageTexts[457] + "</a>"), std::string::npos);
    // The clear-list caption is text 457 of the German table, with no English caption left.
    EXPECT_EQ(page.find("Clear List"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Information page

TEST_F(PagesTest, InfoPageShowsVersionUpdatesAndLanguage) {
    // With updates on, the update row shows the check text; turned off, it shows the disabled text
    // instead.
    g_appData.m_bAutoUpdate = true;
    std::string page = ui::BuildInfoPageText(g_appData);
    ASSERT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(Placeholders(page).empty()) << Placeholders(page)[0];
    // The version row holds the program name with a registered sign and the three-part version.
    EXPECT_NE(page.find("<td>Version</td><td>Ovantu\u00AE Tesvora 4.1.0</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Check for updates when the program starts</td>"), std::string::npos);
    EXPECT_NE(page.find("<td>Language</td><td>English</td><td><a class=\"but\" href=\"" +
                        std::string(kHost) + "changelang\">Switch to German</a></td>"),
              std::string::npos);
    EXPECT_NE(page.find("<h3>License Agreement</h3>"), std::string::npos);
    const std::vector<std::string> links = AllMatches(page, "<a [^>]*href=\"([^\"]*)\"");
    // "website" is linked twice, once in the header and once in the body.
    const std::vector<std::string> expected = {
        std::string(kHost) + "website", std::string(kHost) + "showmru",
        std::string(kHost) + "website", std::string(kHost) + "changeupdates",
        std::string(kHost) + "changelang"};
    EXPECT_EQ(links, expected);

    g_appData.m_bAutoUpdate = false;
    page = ui::BuildInfoPageText(g_appData);
    EXPECT_NE(page.find("<td>Update notifications are disabled</td>"), std::string::npos);
    EXPECT_EQ(page.find("Check for updates"), std::string::npos);
}

TEST_F(PagesTest, InfoPageEscapesOnlyTheButtonCaptions) {
    // Button captions 559, 567 and 562 are escaped; the row label 553 keeps its markup.
    LanguageTexts[559] = "Home & <page>";
    LanguageTexts[567] = "A&B";
    LanguageTexts[562] = "\"Deutsch\"";
    LanguageTexts[553] = "<b>Version</b>";
    const std::string page = ui::BuildInfoPageText(g_appData);
    EXPECT_NE(page.find(">Home &amp; &lt;page&gt;</a>"), std::string::npos);
    EXPECT_NE(page.find(">A&amp;B</a>"), std::string::npos);
    EXPECT_NE(page.find(">&quot;Deutsch&quot;</a>"), std::string::npos);
    EXPECT_NE(page.find("<td><b>Version</b></td>"), std::string::npos);
}

TEST_F(PagesTest, InfoPageInGermanShowsTheGermanAgreement) {
    Start(1);
    // Language 1 puts the German agreement in place of the English one.
    const std::string page = ui::BuildInfoPageText(g_appData);
    EXPECT_TRUE(Placeholders(page).empty());
    EXPECT_NE(page.find("<h3>Lizenzvereinbarung</h3>"), std::string::npos);
    EXPECT_EQ(page.find("License Agreement"), std::string::npos);
    EXPECT_NE(page.find("<td>Deutsch</td>"), std::string::npos);
    // Text 6 of the loaded table also appears on this page, closing a div.
    EXPECT_NE(page.find(">" + LanguageTexts[6] + "</div>"), std::string::npos);
}

// No fixture here: the two agreement texts are loaded straight from the resources, whatever the
// language.
TEST(PageResources, AgreementTextsAreOneHeadingAndOneParagraph) {
    for (const int id : {231, 232}) {
        SCOPED_TRACE(id);
        const std::string text = LoadTextResource(id);
        EXPECT_TRUE(text.starts_with("<h3>")) << text;
        EXPECT_TRUE(text.ends_with("</p>"));
        // Exactly one paragraph of class "lic", with line breaks inside it.
        EXPECT_EQ(AllMatches(text, "(<p class=\"lic\">)").size(), 1u);
        EXPECT_GE(AllMatches(text, "(<br>)").size(), 2u);
        // The text must be valid UTF-8.
        EXPECT_TRUE(text::IsValidUtf8(text));
    }
}

}  // namespace
