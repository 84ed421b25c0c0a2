// The main window's logic against a recording fake of the window: the page commands, the
// setting commands of the settings page, the project buttons, the save prompt and the exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "TestUtil.h"
#include "UiFakes.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "ui/Main.h"
#include "ui/Pages.h"

namespace {

using ui::MessageAnswer;

// Test fixture for the main window. It inherits main, host, dir and the language table from
// MainWindowFixture, and adds helpers that isolate one command's effect: call Fresh just before
// Go, then check with ExpectChangeSteps or ExpectNoChange.
class MainWindow : public MainWindowFixture {
protected:
    // Navigates to the command named name; true when the navigation was cancelled.
    bool Go(const std::string& name) { return main.OnBeforeNavigate2(ui::CommandAddress(name)); }

    // The project saved, the fake's records cleared: what a command does shows alone.
    void Fresh() {
        // Marking the project saved first means a later false can only come from the command under
        // test.
        g_appData.m_project.m_bSaved = true;
        // Assigning a new FakeHost clears every record and keeps the object's address, so a
        // pointer to host such as g_appData.m_pBrowser stays valid.
        host = FakeHost();
    }

    // The three steps that end every command that changed a setting.
    void ExpectChangeSteps(const std::string& what) {
        // Exactly one value write means one refresh of the page values, since a refresh sends all
        // values in one call.
        EXPECT_FALSE(g_appData.m_project.m_bSaved) << what;
        EXPECT_TRUE(TitleHasUnsavedMark()) << what << ": " << host.Title();
        EXPECT_EQ(host.valueWrites.size(), 1u) << what;
    }
    // A cancelled or refused command must leave no trace: the project is still saved, no title was
    // set and no values were written.
    void ExpectNoChange(const std::string& what) {
        EXPECT_TRUE(g_appData.m_project.m_bSaved) << what;
        EXPECT_TRUE(host.titles.empty()) << what;
        EXPECT_TRUE(host.valueWrites.empty()) << what;
    }
};

}  // namespace

// --- dispatch ------------------------------------------------------------------------------

TEST_F(MainWindow, LoaderPageGoesAheadEverythingElseIsCancelled) {
    // The loader page is the only address allowed to load, so false is returned and nothing is
    // opened or written.
    EXPECT_FALSE(main.OnBeforeNavigate2("file:///opt/zelkgen/res/zelkload.html"));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.documents.empty());

    // An address that names no command goes to the desktop, cancelled all the same.
    EXPECT_TRUE(main.OnBeforeNavigate2("https://www.example.com/page?x=1"));
    EXPECT_EQ(host.opened, std::vector<std::string>{"https://www.example.com/page?x=1"});

    // A command address followed by more characters still runs its command.
    Fresh();
    // Dispatch matches by containment, so the suffix does not stop the toggle; ending at "N" means
    // the subfolder setting was "Y" going in.
    EXPECT_TRUE(main.OnBeforeNavigate2(ui::CommandAddress("subfolder") + "?x=1"));
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "N");
    EXPECT_TRUE(host.opened.empty());
}

TEST_F(MainWindow, CommandTableHoldsEveryCommandAndNoneHidesALaterOne) {
    std::vector<std::string> names = ui::CommandNames();
    // The size and four fixed positions pin the table's order; any added, dropped or moved command
    // fails here.
    ASSERT_EQ(names.size(), 84u);
    EXPECT_EQ(names.front(), "helpme1");
    EXPECT_EQ(names[13], "newproject");
    EXPECT_EQ(names[14], "mru");
    // The pairwise check below covers 84 × 83 / 2 = 3486 pairs. It compares only an earlier name
    // against later ones, because dispatch would reach the earlier entry first.
    EXPECT_EQ(names.back(), "hline3");
    // A command whose address stood inside a later one's would steal its clicks.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(text::Contains(ui::CommandAddress(names[j]), ui::CommandAddress(names[i])))
                << names[i] << " hides " << names[j];
}

TEST_F(MainWindow, WebAddressCommandsOpenTheirTextWithTheDesktop) {
    // Each row pairs a command with the index of its language text, and that text is what gets
    // opened.
    const std::pair<const char*, int> rows[] = {
        {"helpme1", 380}, {"helpme2", 381}, {"helpme3", 382}, {"helpme4", 383},
        {"helpme5", 384}, {"helpme6", 385}, {"helpme7", 386}, {"website", 30},
    };
    for (const auto& [name, textId] : rows) {
        // A fresh host per row keeps opened at exactly the one address from this command.
        host = FakeHost();
        EXPECT_TRUE(Go(name));
        ASSERT_EQ(host.opened.size(), 1u) << name;
        EXPECT_EQ(host.opened[0], LanguageTexts[textId]) << name;
        // The emptiness check stops a missing language text from passing as an equal pair of empty
        // strings.
        EXPECT_FALSE(host.opened[0].empty()) << name;
    }
}

TEST_F(MainWindow, PageSwitchesAndTheRecentListClear) {
    // Two recent entries give the start and info pages a list to render.
    g_appData.m_recentProjects = {"/p/a.zelk", "/p/b.zelk"};
    // mrulicense shows the info page and still counts as the start page.
    Go("mrulicense");
    EXPECT_TRUE(main.m_bStartPage);
    EXPECT_EQ(host.Document(), ui::BuildInfoPageText(g_appData));
    // Pages are shown through the loader file under the fixture's folder.
    EXPECT_EQ(host.loaderPaths.back(), dir / "res/zelkload.html");

    Go("showmru");
    EXPECT_EQ(host.Document(), ui::BuildStartPageText(g_appData));

    Go("clearmru");
    EXPECT_TRUE(g_appData.m_recentProjects.empty());
    // Three documents means each of the three commands rewrote the page once.
    EXPECT_EQ(host.documents.size(), 3u);
    EXPECT_EQ(host.Document(), ui::BuildStartPageText(g_appData));
    EXPECT_FALSE(std::filesystem::exists(dir / "config.ini"));  // the list is stored at exit
}

TEST_F(MainWindow, LanguageAndUpdateSwitchesWriteTheConfiguration) {
    // Both runs write deutsch.lang even though the first run already stored it. The switch
    // therefore follows the loaded language table, not the stored value.
    for (int run = 0; run < 2; ++run) {
        host = FakeHost();
        Go("changelang");
        EXPECT_EQ(Config("CONFIG", "LANGFILE"), "deutsch.lang");
        // The switch only tells the user through texts 163 and 164 and rewrites no page.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, LanguageTexts[163]);
        EXPECT_EQ(host.messages[0].caption, LanguageTexts[164]);
        EXPECT_TRUE(host.documents.empty());
    }

    // A German run switches to English.
    LoadLanguageTable(1);
    // With table 1 loaded, the same command writes english.lang.
    Go("changelang");
    EXPECT_EQ(Config("CONFIG", "LANGFILE"), "english.lang");
    // Table 0 is restored so the rest of the test compares against the same texts as before.
    LoadLanguageTable(0);

    // The flag is flipped in memory, stored as "0" or "1", and the info page is rewritten each
    // time.
    g_appData.m_bAutoUpdate = true;
    Go("changeupdates");
    EXPECT_FALSE(g_appData.m_bAutoUpdate);
    EXPECT_EQ(Config("CONFIG", "AUTOUPDATE"), "0");
    EXPECT_EQ(host.Document(), ui::BuildInfoPageText(g_appData));
    Go("changeupdates");
    EXPECT_EQ(Config("CONFIG", "AUTOUPDATE"), "1");
    EXPECT_EQ(host.Document(), ui::BuildInfoPageText(g_appData));
    EXPECT_TRUE(main.m_bStartPage);
}

// --- new project and recent projects ---------------------------------------------------------

TEST_F(MainWindow, NewProjectTemplatesStartASavedProjectInTheirMode) {
    // Plain newproject behaves like newproject0, so both rows expect mode 0.
    const std::pair<const char*, int> rows[] = {
        {"newproject", 0},  {"newproject0", 0}, {"newproject1", 1},
        {"newproject2", 2}, {"newproject3", 3},
    };
    for (const auto& [name, mode] : rows) {
        main.ShowStartPage();
        // The project is set apart from every template (subfolder N, mode 1, unsaved), so each row
        // proves the template reset it.
        g_appData.m_project.m_strSubfolder = "N";
        g_appData.m_project.m_nMode = 1;
        g_appData.m_project.m_bSaved = false;  // unsaved work is dropped without a question
        host = FakeHost();
        EXPECT_TRUE(Go(name));
        EXPECT_EQ(g_appData.m_project.m_nMode, mode) << name;
        EXPECT_EQ(g_appData.m_project.m_strSubfolder, "Y") << name;
        EXPECT_TRUE(g_appData.m_project.m_bSaved) << name;
        EXPECT_TRUE(host.messages.empty()) << name;
        // A template leaves the start page for the settings page.
        EXPECT_FALSE(main.m_bStartPage) << name;
        EXPECT_EQ(host.Document(), ui::BuildSettingsPageText(g_appData)) << name;
        // A template project counts as saved, so the title carries no unsaved mark, yet a title is
        // still set.
        EXPECT_FALSE(TitleHasUnsavedMark()) << name;
        EXPECT_FALSE(host.Title().empty()) << name;
    }
}

TEST_F(MainWindow, RecentProjectOpensAndMovesToTheFront) {
    std::string a = dir / "a.zelk", b = dir / "b.zelk";
    // The [TABLE] section's MODE key is what should load into m_nMode.
    WriteFile(b, "[TABLE]\nMODE=2\n");
    g_appData.m_recentProjects = {a, b};
    main.ShowStartPage();
    g_appData.m_project.m_bSaved = false;
    host = FakeHost();

    // Indexes are zero-based: in {a, b}, mru1x picks b, which then moves to the front, giving {b,
    // a}. The unsaved project is replaced without a question.
    Go("mru1x");
    EXPECT_EQ(g_appData.m_project.m_strPath, b);
    EXPECT_EQ(g_appData.m_project.m_strName, "b.zelk");
    EXPECT_EQ(g_appData.m_project.m_nMode, 2);
    EXPECT_EQ(g_appData.m_recentProjects, (std::vector<std::string>{b, a}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.Document(), ui::BuildSettingsPageText(g_appData));
    EXPECT_TRUE(main.m_bStartPage);  // a loaded recent project keeps the flag
    EXPECT_FALSE(TitleHasUnsavedMark());
}

TEST_F(MainWindow, RecentProjectMissesChangeNothing) {
    std::vector<std::string> recent;
    // All 22 files exist, so a miss cannot be blamed on a deleted file.
    for (int i = 0; i < 22; ++i) recent.push_back(dir / ("p" + std::to_string(i) + ".zelk"));
    for (const std::string& p : recent) WriteFile(p, "");
    // mru20x and mru21x point inside the 22-entry list yet change nothing; mru and mrux carry no
    // index.
    const char* misses[] = {"mru20x", "mru21x", "mru", "mrux"};
    for (const char* name : misses) {
        g_appData.m_recentProjects = recent;
        host = FakeHost();
        Go(name);
        EXPECT_EQ(g_appData.m_recentProjects, recent) << name;
        EXPECT_TRUE(host.documents.empty()) << name;
        EXPECT_EQ(g_appData.m_project.m_strPath, "") << name;
    }
    // An index beyond a short list.
    g_appData.m_recentProjects = {recent[0], recent[1]};
    // Index 5 beyond a two-entry list leaves the list and the page untouched.
    Go("mru5x");
    EXPECT_EQ(g_appData.m_recentProjects.size(), 2u);
    EXPECT_TRUE(host.documents.empty());
}

TEST_F(MainWindow, RecentProjectWhoseFileWasDeletedLeavesTheList) {
    std::string a = dir / "a.zelk", gone = dir / "gone.zelk", c = dir / "c.zelk";
    WriteFile(a, "");
    WriteFile(c, "");
    g_appData.m_recentProjects = {a, gone, c};
    // Index 1 is the missing file: it is dropped, the start page is rewritten, no message appears
    // and no project is loaded.
    Go("mru1x");
    EXPECT_EQ(g_appData.m_recentProjects, (std::vector<std::string>{a, c}));
    EXPECT_TRUE(main.m_bStartPage);
    EXPECT_EQ(host.Document(), ui::BuildStartPageText(g_appData));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(g_appData.m_project.m_strPath, "");
}

// --- setting commands -------------------------------------------------------------------------

TEST_F(MainWindow, SourceFolderPicker) {
    g_appData.m_strLastSourceFolder = "/last/";
    Fresh();
    // With no answer queued, the fake's picker returns nothing.
    Go("selectfolder");  // cancelled
    ASSERT_EQ(host.folderRequests.size(), 1u);
    EXPECT_EQ(host.folderRequests[0].first, LanguageTexts[60]);
    // The picker opens with label 60 at the last folder used, since the project has none yet.
    EXPECT_EQ(host.folderRequests[0].second, "/last/");
    EXPECT_EQ(g_appData.m_project.m_strSourceFolder, "");
    ExpectNoChange("cancelled picker");

    // A missing trailing slash is added once; a path that already ends in one is kept as it is.
    const std::pair<const char*, const char*> picks[] = {{"/srv/data", "/srv/data/"},
                                                         {"/srv/other/", "/srv/other/"}};
    for (const auto& [picked, stored] : picks) {
        Fresh();
        host.folderAnswers = {picked};
        Go("selectfolder");
        EXPECT_EQ(g_appData.m_project.m_strSourceFolder, stored);
        EXPECT_EQ(g_appData.m_strLastSourceFolder, stored);
        ExpectChangeSteps(picked);
    }
    EXPECT_EQ(host.folderRequests[0].second, "/srv/data/");  // the project's folder first
}

TEST_F(MainWindow, PatternListsMarkTheProjectOnlyAfterOk) {
    // Each list goes through the same dialog, recorded as true for includes and false for
    // excludes.
    for (bool includes : {true, false}) {
        const char* name = includes ? "includes" : "excludes";
        Fresh();
        // Answering false, like pressing Cancel, must not mark the project.
        host.patternListAnswers = {false};
        Go(name);
        EXPECT_EQ(host.patternLists, std::vector<bool>{includes});
        ExpectNoChange(name);
        Fresh();
        host.patternListAnswers = {true};
        Go(name);
        ExpectChangeSteps(name);
    }
}

TEST_F(MainWindow, TogglesTurnYIntoNAndEverythingElseIntoY) {
    using F = std::string CProjectSettings::*;
    // Member pointers let one loop drive fifteen toggles and compare each against the others.
    const std::pair<const char*, F> rows[] = {
        {"subfolder", &CProjectSettings::m_strSubfolder},
        {"syshid", &CProjectSettings::m_strSystem},
        {"emptyfolder", &CProjectSettings::m_strEmptyFolder},
        {"ccustomtitle", &CProjectSettings::m_strCustomTitle},
        {"ccustomtype", &CProjectSettings::m_strCustomType},
        {"summary", &CProjectSettings::m_strSummary},
        {"header", &CProjectSettings::m_strHeader},
        {"linkhome", &CProjectSettings::m_strLinkHome},
        {"linktop", &CProjectSettings::m_strLinkTop},
        {"linkup", &CProjectSettings::m_strLinkUp},
        {"convertspaces", &CProjectSettings::m_strLinkSpaces},
        {"foldersize", &CProjectSettings::m_strFolderSize},
        {"createdate", &CProjectSettings::m_strCreateDate},
        {"externcss", &CProjectSettings::m_strCssExtern},
        {"lines", &CProjectSettings::m_strCssLines},
    };
    // Only the exact "Y" becomes "N". Lowercase "y", empty text and any other value become "Y".
    const std::pair<const char*, const char*> values[] = {
        {"Y", "N"}, {"N", "Y"}, {"", "Y"}, {"y", "Y"}, {"x", "Y"}};
    for (const auto& [name, field] : rows) {
        for (const auto& [before, after] : values) {
            // Resetting before taking the snapshot gives every untouched field a known value to
            // compare against.
            g_appData.ResetProject();
            CProjectSettings untouched = g_appData.m_project;
            g_appData.m_project.*field = before;
            Fresh();
            Go(name);
            EXPECT_EQ(g_appData.m_project.*field, after) << name << " from '" << before << "'";
            ExpectChangeSteps(name);
            // No toggle touches another setting.
            for (const auto& [otherName, other] : rows) {
                // Each toggle is compared with the other fourteen fields so that a mix-up of
                // member pointers shows.
                if (other != field) {
                    EXPECT_EQ(g_appData.m_project.*other, untouched.*other) << name << otherName;
                }
            }
        }
    }
}

TEST_F(MainWindow, CyclesStepThroughTheirSequence) {
    using F = std::string CProjectSettings::*;
    struct Row {
        const char* name;
        F field;
        const char* before;
        const char* after;
    };
    // Matching is case-sensitive. Sort orders keep an unknown value (XX, nd) but turn empty into
    // ND. Column order, link and size cycles instead restart an unknown value at their first
    // entry, and dateformat wraps 10 and anything past it to 1.
    const Row rows[] = {
        {"sortfiles", &CProjectSettings::m_strSortFiles, "NA", "ND"},
        {"sortfiles", &CProjectSettings::m_strSortFiles, "DD", "SA"},
        {"sortfiles", &CProjectSettings::m_strSortFiles, "SD", "NA"},
        {"sortfiles", &CProjectSettings::m_strSortFiles, "", "ND"},
        {"sortfiles", &CProjectSettings::m_strSortFiles, "XX", "XX"},
        {"sortfolders", &CProjectSettings::m_strSortFolders, "ND", "DA"},
        {"sortfolders", &CProjectSettings::m_strSortFolders, "", "ND"},
        {"sortfolders", &CProjectSettings::m_strSortFolders, "nd", "nd"},
        {"walign", &CProjectSettings::m_strTableAlign, "L", "C"},
        {"walign", &CProjectSettings::m_strTableAlign, "R", "L"},
        {"walign", &CProjectSettings::m_strTableAlign, "", "L"},
        {"colorder", &CProjectSettings::m_strColOrder, "SFDC", "FSDC"},
        {"colorder", &CProjectSettings::m_strColOrder, "CSFD", "CDFS"},
        {"colorder", &CProjectSettings::m_strColOrder, "CDFS", "SFDC"},
        {"colorder", &CProjectSettings::m_strColOrder, "DCFS", "SFDC"},
        {"linkfiles", &CProjectSettings::m_strLinkFiles, "Y", "YO"},
        {"linkfiles", &CProjectSettings::m_strLinkFiles, "YO", "N"},
        {"linkfiles", &CProjectSettings::m_strLinkFiles, "N", "Y"},
        {"linkfiles", &CProjectSettings::m_strLinkFiles, "", "Y"},
        {"converturi", &CProjectSettings::m_strLinkLinks, "O", "L"},
        {"converturi", &CProjectSettings::m_strLinkLinks, "U", "O"},
        {"converturi", &CProjectSettings::m_strLinkLinks, "l", "O"},
        {"convertfn", &CProjectSettings::m_strLinkFileNames, "L", "U"},
        {"convertfn", &CProjectSettings::m_strLinkFileNames, "Q", "O"},
        {"dateformat", &CProjectSettings::m_strDateFormat, "1", "2"},
        {"dateformat", &CProjectSettings::m_strDateFormat, "9", "10"},
        {"dateformat", &CProjectSettings::m_strDateFormat, "10", "1"},
        {"dateformat", &CProjectSettings::m_strDateFormat, "11", "1"},
        {"sizeunit", &CProjectSettings::m_strSizeUnit, "B", "KB"},
        {"sizeunit", &CProjectSettings::m_strSizeUnit, "KB", "A"},
        {"sizeunit", &CProjectSettings::m_strSizeUnit, "A", "B"},
        {"sizeunit", &CProjectSettings::m_strSizeUnit, "X", "B"},
        {"sizets", &CProjectSettings::m_strSizeTs, "P", "C"},
        {"sizets", &CProjectSettings::m_strSizeTs, "C", "I"},
        {"sizets", &CProjectSettings::m_strSizeTs, "I", "P"},
        {"sizets", &CProjectSettings::m_strSizeTs, "X", "P"},
    };
    // Each row starts from its own before value; the other fields carry over from earlier rows and
    // do not matter here.
    for (const Row& row : rows) {
        g_appData.m_project.*row.field = row.before;
        Fresh();
        Go(row.name);
        EXPECT_EQ(g_appData.m_project.*row.field, row.after) << row.name << " " << row.before;
        // The sort orders run the change steps also when an unknown value stays.
        ExpectChangeSteps(row.name);
    }

    // Mode cycles 0 to 3 and wraps; values outside that range, such as 7 or -1, restart at 0.
    const std::pair<int, int> modes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {7, 0}, {-1, 0}};
    for (const auto& [before, after] : modes) {
        g_appData.m_project.m_nMode = before;
        Fresh();
        Go("mode");
        EXPECT_EQ(g_appData.m_project.m_nMode, after) << before;
        ExpectChangeSteps("mode");
    }
}

TEST_F(MainWindow, TextEditsTreatTheTextAndFillEmptyValues) {
    using F = std::string CProjectSettings::*;
    struct Row {
        const char* name;
        F field;
        int label;
        const char* typed;
        const char* stored;
        const char* storedWhenEmpty;
    };
    using P = CProjectSettings;
    // Text is trimmed at both ends. Width fields and lang are lowercased (" 25PX " becomes "25px")
    // while colours and font sizes keep their case, and lang also loses its quotes. Blank input
    // stores the row's default, for example "100%" for the table width.
    const Row rows[] = {
        {"wtable", &P::m_strTableWidth, 79, " AUTO ", "auto", "100%"},
        {"wsize", &P::m_strWSize, 81, " 25PX ", "25px", ""},
        {"wdate", &P::m_strWDate, 86, "\t20% ", "20%", ""},
        {"wcustom", &P::m_strWCustom, 89, " 10EM", "10em", ""},
        {"linkprefix", &P::m_strLinkPrefix, 130, " ./Files/ ", "./Files/", ""},
        {"linkurl", &P::m_strLinkHomeUrl, 136, " http://A/ ", "http://A/", ""},
        {"maintitle", &P::m_strTextMainTitle, 188, " My Files ", "My Files", "My Index"},
        {"foldertitle", &P::m_strTextFolderTitle, 190, " In: ", "In:", "[NONE]"},
        {"foldersep", &P::m_strTextFolderSep, 511, " > ", ">", "/"},
        {"hometext", &P::m_strTextHome, 192, " Home ", "Home", "Back to homepage"},
        {"roottext", &P::m_strTextRoot, 289, " Top ", "Top", "Up to the top level directory"},
        {"uptext", &P::m_strTextUp, 194, " Up ", "Up", "Up to the higher level directory"},
        {"colsize", &P::m_strTextColSize, 196, " S ", "S", "Size:"},
        {"colfile", &P::m_strTextColFile, 198, " F ", "F", "File:"},
        {"coldate", &P::m_strTextColDate, 200, " D ", "D", "Date:"},
        {"coldesc", &P::m_strTextColDesc, 202, " C ", "C", "Description:"},
        {"texttotal", &P::m_strTextTotal, 204, " T ", "T", "Total:"},
        {"textin", &P::m_strTextIn, 206, " I ", "I", "in:"},
        {"textfile", &P::m_strTextFile, 208, " Fs ", "Fs", "File(s)"},
        {"fontfam", &P::m_strCssFontFam, 243, " Serif ", "Serif",
         "'Segoe UI','Helvetica Neue',Arial,sans-serif"},
        {"fontsize", &P::m_strCssFontSize, 245, " 1EM ", "1EM", "0.875em"},
        {"textcolor", &P::m_strCssTextColor, 420, " Red ", "Red", "black"},
        {"backcolor", &P::m_strCssBackColor, 422, " Red ", "Red", "white"},
        {"linecolor", &P::m_strCssLineColor, 424, " Red ", "Red", "#EEE"},
        {"h1color", &P::m_strCssH1Color, 426, " Red ", "Red", "black"},
        {"h2color", &P::m_strCssH2Color, 428, " Red ", "Red", "black"},
        {"h3color", &P::m_strCssH3Color, 430, " Red ", "Red", "gray"},
        {"h1size", &P::m_strCssH1Size, 432, " 3EM ", "3EM", "200%"},
        {"h2size", &P::m_strCssH2Size, 434, " 3EM ", "3EM", "150%"},
        {"h3size", &P::m_strCssH3Size, 436, " 3EM ", "3EM", "100%"},
        {"gridnth", &P::m_strCssGridNth, 257, " #EEE ", "#EEE", ""},
        {"linkcolor", &P::m_strCssLinkColor, 264, " Red ", "Red", "steelblue"},
        {"hovercolor", &P::m_strCssHoverColor, 266, " Red ", "Red", "orange"},
        {"flcolor", &P::m_strCssFlColor, 268, " Red ", "Red", "steelblue"},
        {"fscolor", &P::m_strCssFsColor, 270, " Red ", "Red", "darkgray"},
        {"lang", &P::m_strHtmlLang, 471, " \"DE\" ", "de", "en"},
        {"hline1", &P::m_strHL1, 484, " <meta a=\"1\"> ", "<meta a=\"1\">", ""},
        {"hline2", &P::m_strHL2, 485, " x ", "x", ""},
        {"hline3", &P::m_strHL3, 486, " x ", "x", ""},
    };
    for (const Row& row : rows) {
        // A known prior value lets the test check that the dialog opens showing the current text.
        g_appData.m_project.*row.field = "before";
        Fresh();
        // One queued answer; the fake cancels once the queue is empty, as the third pass relies
        // on.
        host.textAnswers = {std::string(row.typed)};
        Go(row.name);
        ASSERT_EQ(host.textEdits.size(), 1u) << row.name;
        EXPECT_EQ(host.textEdits[0].label, LanguageTexts[row.label]) << row.name;
        // The emptiness check keeps a missing language text from matching an equal empty label.
        EXPECT_FALSE(host.textEdits[0].label.empty()) << row.name;
        EXPECT_EQ(host.textEdits[0].text, "before") << row.name;
        EXPECT_EQ(g_appData.m_project.*row.field, row.stored) << row.name;
        ExpectChangeSteps(row.name);

        Fresh();
        // Blanks only trim to empty, so the row's default is stored, and that still counts as a
        // change.
        host.textAnswers = {std::string("  ")};
        Go(row.name);
        EXPECT_EQ(g_appData.m_project.*row.field, row.storedWhenEmpty) << row.name;
        ExpectChangeSteps(row.name);

        // Cancel changes nothing.
        g_appData.m_project.*row.field = "kept";
        Fresh();
        // With no queued answer the edit is cancelled.
        Go(row.name);
        EXPECT_EQ(g_appData.m_project.*row.field, "kept") << row.name;
        ExpectNoChange(row.name);
    }
    EXPECT_EQ(std::size(rows), 39u);  // with the file-cell width below: all 40
}

TEST_F(MainWindow, TextEditEdgeCases) {
    struct Case {
        const char* name;
        std::string CProjectSettings::*field;
        const char* typed;
        const char* stored;
    };
    // For the column widths, a zero in any unit ("0", "0px", " 05% ") clears the field, but the
    // table width keeps "0". A lang made only of quotes and blanks becomes "en". Other texts keep
    // their quotes.
    const Case cases[] = {
        {"wtable", &CProjectSettings::m_strTableWidth, "0", "0"},  // no zero rule here
        {"wsize", &CProjectSettings::m_strWSize, "0", ""},
        {"wsize", &CProjectSettings::m_strWSize, " 05% ", ""},
        {"wdate", &CProjectSettings::m_strWDate, "0px", ""},
        {"wcustom", &CProjectSettings::m_strWCustom, "0", ""},
        {"lang", &CProjectSettings::m_strHtmlLang, "\"\"", "en"},
        {"lang", &CProjectSettings::m_strHtmlLang, " \" \" ", "en"},
        {"maintitle", &CProjectSettings::m_strTextMainTitle, " \"Quoted\" ", "\"Quoted\""},
        {"wfile", &CProjectSettings::m_strWFile, " 70PX ", "70px"},
    };
    for (const Case& c : cases) {
        Fresh();
        host.textAnswers = {std::string(c.typed)};
        Go(c.name);
        EXPECT_EQ(g_appData.m_project.*c.field, c.stored) << c.name << " '" << c.typed << "'";
        ExpectChangeSteps(c.name);
    }
}

TEST_F(MainWindow, FileCellWidthRefusesEmptyAndZero) {
    // Empty, blank and zero in any form are all refused for the file cell, the one width that must
    // stay set.
    for (const char* typed : {"", "  ", "0%", " 0 "}) {
        g_appData.m_project.m_strWFile = "60%";
        Fresh();
        host.textAnswers = {std::string(typed)};
        Go("wfile");
        EXPECT_EQ(host.textEdits.at(0).label, LanguageTexts[84]);
        // The old value survives, and a message reuses the edit's label text 84 as its caption
        // with an Ok button only.
        EXPECT_EQ(g_appData.m_project.m_strWFile, "60%") << "'" << typed << "'";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, LanguageTexts[121]);
        EXPECT_EQ(host.messages[0].caption, LanguageTexts[84]);
        EXPECT_EQ(host.messages[0].buttons, ui::MessageButtons::Ok);
        ExpectNoChange("wfile");
    }
}

// --- pages ------------------------------------------------------------------------------------

TEST_F(MainWindow, LeavingTheStartPageWritesTheSettingsPageOnce) {
    main.ShowStartPage();
    EXPECT_TRUE(main.m_bStartPage);
    host = FakeHost();
    // Leaving the start page writes the settings page, its values and the title. The repeated call
    // below writes nothing because m_bStartPage is already false.
    main.LeaveStartPage();
    EXPECT_FALSE(main.m_bStartPage);
    ASSERT_EQ(host.documents.size(), 1u);
    EXPECT_EQ(host.documents[0], ui::BuildSettingsPageText(g_appData));
    EXPECT_FALSE(host.valueWrites.empty());
    EXPECT_FALSE(host.titles.empty());
    main.LeaveStartPage();
    EXPECT_EQ(host.documents.size(), 1u);
}

TEST_F(MainWindow, RefreshWithoutWebViewStillFillsInWidthsWithoutUnsavedMark) {
    // Without a browser, RefreshPageValues still fills empty widths ("100%" for the table, "auto"
    // for the file cell), writes no values and leaves the project marked saved.
    g_appData.m_pBrowser = nullptr;
    g_appData.m_project.m_strTableWidth = "";
    g_appData.m_project.m_strWFile = "";
    Fresh();
    main.RefreshPageValues();
    EXPECT_EQ(g_appData.m_project.m_strTableWidth, "100%");
    EXPECT_EQ(g_appData.m_project.m_strWFile, "auto");
    EXPECT_TRUE(g_appData.m_project.m_bSaved);
    EXPECT_TRUE(host.valueWrites.empty());

    // Once host is attached again, a single write carries every entry of ComputePageValues.
    g_appData.m_pBrowser = &host;
    main.RefreshPageValues();
    ASSERT_EQ(host.valueWrites.size(), 1u);  // one call for all values
    EXPECT_EQ(host.valueWrites[0].size(), ui::ComputePageValues(g_appData).size());
}

TEST_F(MainWindow, EveryLinkOfTheThreePagesNamesACommand) {
    g_appData.m_recentProjects = {"/p/a.zelk", "/p/b.zelk"};
    const std::string pages[] = {ui::BuildSettingsPageText(g_appData),
                                 ui::BuildStartPageText(g_appData),
                                 ui::BuildInfoPageText(g_appData)};
    const std::vector<std::string> names = ui::CommandNames();
    int links = 0;
    for (const std::string& page : pages) {
        // Each match of the prefix starts a link. If no quote follows, find_first_of gives npos
        // and substr takes the rest of the page.
        for (size_t at = page.find(ui::kCommandAddressPrefix); at != std::string::npos;
             at = page.find(ui::kCommandAddressPrefix, at + 1)) {
            std::string address = page.substr(at, page.find_first_of("'\"", at) - at);
            ++links;
            // Containment is tested as dispatch does, so trailing characters after a command
            // address are allowed.
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return text::Contains(address, ui::CommandAddress(n));
            })) << address;
        }
    }
    // More than 90 links across the three pages shows the scan found the real links.
    EXPECT_GT(links, 90);
}

TEST_F(MainWindow, NamesWithALineBreakAreRefusedAndTypedLineBreaksBecomeBlanks) {
    // A folder or file whose name holds a line break (legal on Linux) cannot be stored on one
    // line of a settings file: the choice is refused with a message and nothing changes.
    g_appData.m_project.m_strSourceFolder = "/srv/old/";
    // Both a line feed and a carriage return are refused, with messages 1870 and 1871.
    for (const char* picked : {"/srv/a\nb", "/srv/a\rb/"}) {
        Fresh();
        host.folderAnswers = {picked};
        Go("selectfolder");
        ASSERT_EQ(host.messages.size(), 1u) << picked;
        EXPECT_EQ(host.messages[0].text, LanguageTexts[1870]);
        EXPECT_EQ(host.messages[0].caption, LanguageTexts[1871]);
        EXPECT_FALSE(LanguageTexts[1870].empty());
        EXPECT_EQ(g_appData.m_project.m_strSourceFolder, "/srv/old/");
        ExpectNoChange(picked);
    }
    Fresh();
    // The fake's save dialog answers with ok, path and name; a name holding a line break is
    // refused before any file is written.
    host.fileAnswers = {{true, dir / "a\nb.zelk", "a\nb.zelk"}};
    main.OnSaveProjectAs();
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(g_appData.m_project.m_strPath, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "a\nb.zelk"));

    // A pasted text keeps to one line; the saved project reads back with the same keys.
    Fresh();
    // Each line break, whether \r\n or \n, becomes one blank and a trailing one is dropped, so
    // "Tom\r\nand\nJerry\n" is stored as "Tom and Jerry".
    host.textAnswers = {std::string("Tom\r\nand\nJerry\n")};
    Go("maintitle");
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "Tom and Jerry");
    g_appData.m_project.m_strPath = dir / "p.zelk";
    ASSERT_TRUE(g_appData.SaveProject());
    // The first two bytes of the file are skipped before the UTF-16LE body is decoded.
    const std::string body = text::Utf16LeToUtf8(ReadFile(dir / "p.zelk").substr(2));
    // Keys are stored one per line, each ended by \r\n.
    EXPECT_TRUE(text::Contains(body, "\r\nMAINTITLE=Tom and Jerry\r\n"));
    // A line break left inside the title would raise this count above 82.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 82);  // comment, 9 sections, 72 keys
}
