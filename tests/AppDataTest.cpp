/*
 * Tests of the program's global state, `g_appData`, which each test resets or reloads first
 * because the global outlives every test: reading the configuration file in its three encodings,
 * the recent-project list, the window title, project defaults in both languages, and the text
 * helpers used for pages and paths. The `ConfigLoad` fixture points `XDG_DOCUMENTS_DIR` at a
 * temporary folder, so `LoadConfig` finds or makes its data folder there. Tests then write
 * `config.ini` into that folder and call `LoadConfig`. Window and browser fakes are hung on
 * `g_appData` only for one test and unhooked before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestUtil.h"
#include "data/TextFormat.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace {

// Runs LoadConfig with the Documents folder in a temporary folder.
class ConfigLoad : public ::testing::Test {
protected:
    // The variable must be set before any `LoadConfig`, which resolves the data folder from it.
    // `m_bSilent` is set because a silent load writes no configuration file, as the first test
    // checks.
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", dir.path().c_str(), 1);
        g_appData = CAppData();
        g_appData.m_bSilent = true;
    }
    void TearDown() override { unsetenv("XDG_DOCUMENTS_DIR"); }
    // The file every load reads: `config.ini` inside the data folder under the Documents folder.
    // Tests write their own bytes there before calling `LoadConfig`.
    std::string ConfigPath() const { return dir.path() + "/Ovantu Tesvora/config.ini"; }
    TempDir dir;
};

// Keeps every title handed to `SetTitle` in order, so a test can count how often
// `UpdateWindowTitle` reached the window and read the last title.
class RecordingWindow : public IMainWindow {
public:
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
};

}  // namespace

// With no file, each last-used folder falls back to the data folder, which ends in '/'. Language 0
// is English, and its texts are loaded.
TEST_F(ConfigLoad, FirstStartWithoutConfigFile) {
    g_appData.LoadConfig();
    std::string data = dir.path() + "/Ovantu Tesvora/";
    EXPECT_EQ(g_appData.m_strDataFolder, data);
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_EQ(g_appData.m_strConfigFile, data + "config.ini");
    EXPECT_TRUE(g_appData.m_bAutoUpdate);
    EXPECT_EQ(g_appData.m_strLastSourceFolder, data);
    EXPECT_EQ(g_appData.m_strLastOutputFolder, data);
    EXPECT_EQ(g_appData.m_strLastProjectFolder, data);
    EXPECT_TRUE(g_appData.m_recentProjects.empty());
    EXPECT_EQ(g_appData.m_nLanguage, 0);
    EXPECT_EQ(g_appData.m_strLangName, "English");
    EXPECT_EQ(LanguageTexts[0], "untitled.zelk");
    EXPECT_FALSE(g_appData.m_mimeExtensions.empty());
    EXPECT_FALSE(g_appData.m_strProgramFolder.empty());
    EXPECT_EQ(g_appData.m_strProgramFolder.back(), '/');
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));  // a silent start writes nothing
}

// One content, three byte forms; each must load the same. The LANGFILE value is trimmed and
// lowercased, MRUSFOLDER is trimmed, the blank FILE05 is skipped, and FILE06 after the gap is
// still read.
TEST_F(ConfigLoad, ReadsEveryEncodingOfTheConfigFile) {
    std::string body =
        "[CONFIG]\r\nAUTOUPDATE=0\r\nLANGFILE= Old-DEUTSCH.LANG \r\nMRUSFOLDER= /srv/src/ \r\n"
        "[MRU]\r\nFILE01=/p/a.zelk\r\nFILE05= \r\nFILE06=/p/\xC3\xA4.zelk\r\n";
    // In order: UTF-16LE behind the FF FE mark, UTF-8 behind its mark, and unmarked bytes.
    std::string variants[] = {"\xFF\xFE" + text::Utf8ToUtf16Le(body), "\xEF\xBB\xBF" + body, body};
    for (const std::string& bytes : variants) {
        // Reset per case so that values read from an earlier variant cannot hide a failed load of
        // this one.
        g_appData = CAppData();
        g_appData.m_bSilent = true;
        WriteFile(ConfigPath(), bytes);
        g_appData.LoadConfig();
        EXPECT_FALSE(g_appData.m_bAutoUpdate);
        EXPECT_EQ(g_appData.m_nLanguage, 1);
        EXPECT_EQ(g_appData.m_strLangFile, "old-deutsch.lang");
        EXPECT_EQ(g_appData.m_strLangName, "Deutsch (German)");
        EXPECT_EQ(LanguageTexts[300], "Mein Index");
        EXPECT_EQ(g_appData.m_strLastSourceFolder, "/srv/src/");
        EXPECT_EQ(g_appData.m_recentProjects,
                  (std::vector<std::string>{"/p/a.zelk", "/p/\xC3\xA4.zelk"}));
    }
}

// The table pins down the rule on its values: quotes and blanks are removed, then a leading number
// is read and must equal 1. So "1x" reads 1 and is on, "11" reads 11 and is off, "-1" is off, and
// text or an empty value reads as off.
TEST_F(ConfigLoad, OnlyTheValueOneTurnsTheUpdateSwitchOn) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {
        {"1", true},  {"2", false}, {"word", false}, {"", false},   {" 1 ", true}, {"+1", true},
        {"01", true}, {"1x", true}, {"\"1\"", true}, {"-1", false}, {"0", false},  {"11", false},
    };
    for (const Case& c : cases) {
        g_appData = CAppData();
        g_appData.m_bSilent = true;
        WriteFile(ConfigPath(), std::string("[CONFIG]\nAUTOUPDATE=") + c.value + "\n");
        g_appData.LoadConfig();
        EXPECT_EQ(g_appData.m_bAutoUpdate, c.on) << c.value;
    }
}

// The Documents folder and its parents do not exist yet; `LoadConfig` must create the whole chain
// down to the data folder.
TEST_F(ConfigLoad, MissingDocumentsFolderIsCreatedWithItsParents) {
    std::string docs = dir / "home/user/Documents";
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    g_appData.LoadConfig();
    EXPECT_EQ(g_appData.m_strDataFolder, docs + "/Ovantu Tesvora/");
    EXPECT_TRUE(std::filesystem::is_directory(g_appData.m_strDataFolder));
}

// The folder is everything up to and including the last '/', quotes and apostrophes kept. A bare
// root gives "/", an empty path gives "".
TEST(Folders, ProgramFolderKeepsEveryCharacterOfThePath) {
    struct Case {
        const char* exe;
        const char* folder;
    } cases[] = {
        {"/opt/zelk/zelkgen", "/opt/zelk/"},
        {"/home/o'brien/bin/zelkgen", "/home/o'brien/bin/"},
        {"/srv/\"q\" dir/zelkgen", "/srv/\"q\" dir/"},
        {"/zelkgen", "/"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folders::ProgramFolderOf(c.exe), c.folder) << c.exe;
}

TEST_F(ConfigLoad, UnreadableConfigFileReadsAsDefaults) {
    // A folder at the file's name makes the read fail, and the load must still end with every
    // default.
    std::filesystem::create_directories(ConfigPath());  // a folder where the file should be
    g_appData.LoadConfig();
    EXPECT_TRUE(g_appData.m_bAutoUpdate);
    EXPECT_EQ(g_appData.m_nLanguage, 0);
    EXPECT_EQ(g_appData.m_strLastOutputFolder, g_appData.m_strDataFolder);
}

// `AddRecentProject` puts the new spelling first and drops an older entry that differs only in
// ASCII case.
TEST(RecentProjects, AddMovesThePathToTheFront) {
    g_appData = CAppData();
    g_appData.m_recentProjects = {"/p/A.ZELK", "/d/x.zelk"};
    g_appData.AddRecentProject("/P/a.zelk");
    EXPECT_EQ(g_appData.m_recentProjects, (std::vector<std::string>{"/P/a.zelk", "/d/x.zelk"}));

    // Blanks belong to a Linux name: the path keeps them, and differs from the one without.
    g_appData.AddRecentProject(" /web /a.zelk ");
    EXPECT_EQ(g_appData.m_recentProjects,
              (std::vector<std::string>{" /web /a.zelk ", "/P/a.zelk", "/d/x.zelk"}));
    g_appData.m_recentProjects = {"/P/a.zelk", "/d/x.zelk"};

    g_appData.m_recentProjects = {"/a.zelk", "/b.zelk", "/A.zelk"};
    // Only the last case-insensitive match is removed. In {"/a.zelk","/b.zelk","/A.zelk"} that is
    // "/A.zelk", so the earlier exact "/a.zelk" stays behind the new front entry.
    g_appData.AddRecentProject("/a.zelk");  // only the last match goes
    EXPECT_EQ(g_appData.m_recentProjects,
              (std::vector<std::string>{"/a.zelk", "/a.zelk", "/b.zelk"}));

    // Case folding covers ASCII only: the UTF-8 Ä and ä are different paths, so both are kept.
    g_appData.m_recentProjects = {"/\xC3\x84.zelk"};  // Ä and ä differ
    g_appData.AddRecentProject("/\xC3\xA4.zelk");
    EXPECT_EQ(g_appData.m_recentProjects.size(), 2u);

    // A path of blanks alone is not added.
    g_appData.AddRecentProject("   ");
    EXPECT_EQ(g_appData.m_recentProjects.size(), 2u);

    // 2 entries plus 30 new ones give 32; the list is cut only elsewhere, if at all.
    for (int i = 0; i < 30; ++i) g_appData.AddRecentProject("/n" + std::to_string(i) + ".zelk");
    EXPECT_EQ(g_appData.m_recentProjects.size(), 32u);  // no limit while running
}

// `UpdateWindowTitle` returns the title it also hands to `m_pMainDlg`: program name and version, "
// - ", project name, and " *" while unsaved. `LoadLanguageAndReset` gives the project its untitled
// name.
TEST(WindowTitle, NameAndUnsavedMark) {
    LoadLanguageAndReset();
    RecordingWindow window;
    g_appData.m_pMainDlg = &window;
    EXPECT_EQ(g_appData.UpdateWindowTitle(), "Ovantu Tesvora 4.1 - untitled.zelk");
    EXPECT_EQ(g_appData.m_project.m_strName, "untitled.zelk");
    g_appData.m_project.m_strName = "site.zelk";
    g_appData.m_project.m_bSaved = false;
    g_appData.UpdateWindowTitle();
    ASSERT_EQ(window.titles.size(), 2u);
    EXPECT_EQ(window.titles[1], "Ovantu Tesvora 4.1 - site.zelk *");
    // The window is local and `g_appData` is global: the pointer must not outlive it.
    g_appData.m_pMainDlg = nullptr;
}

// After `ResetProject` nothing of the earlier project remains: the lists and path are empty, the
// project counts as saved, mode is 0, and string fields take their defaults (`m_strWSize` "20%").
TEST(ResetProject, ClearsEverythingOfThePreviousProject) {
    LoadLanguageAndReset();
    CProjectSettings& p = g_appData.m_project;
    p.m_includes = {"a"};
    p.m_excludes = {"b"};
    p.m_strPath = "/x.zelk";
    p.m_strName = "x";
    p.m_bSaved = false;
    p.m_nMode = 2;
    p.m_strSourceFolder = "/src/";
    g_appData.ResetProject();
    EXPECT_TRUE(p.m_includes.empty());
    EXPECT_TRUE(p.m_excludes.empty());
    EXPECT_EQ(p.m_strPath, "");
    EXPECT_EQ(p.m_strName, "");
    EXPECT_TRUE(p.m_bSaved);
    EXPECT_EQ(p.m_nMode, 0);
    EXPECT_EQ(p.m_strSourceFolder, "");
    EXPECT_EQ(p.m_strWCustom, "");
    EXPECT_EQ(p.m_strWSize, "20%");
    EXPECT_EQ(p.m_strSortFolders, "");
}

// '&', '<' and '"' are escaped, the apostrophe is not. Escaping is not idempotent: "&amp;" gains a
// second "amp;".
TEST(TextFormat, HtmlEscape) {
    EXPECT_EQ(HtmlEscape(""), "");
    EXPECT_EQ(HtmlEscape("a < b & c"), "a &lt; b &amp; c");
    EXPECT_EQ(HtmlEscape("\"it's\""), "&quot;it's&quot;");
    EXPECT_EQ(HtmlEscape("&amp;"), "&amp;amp;");
}

// The second argument picks the separator: "P" a dot, "C" a comma, "I" a blank. Anything else,
// even "" or lowercase "c", falls back to the dot. `UINT64_MAX` has 20 digits, so 7 groups.
TEST(TextFormat, GroupedNumbers) {
    struct Case {
        uint64_t n;
        const char* ts;
        const char* out;
    } cases[] = {
        {0, "P", "0"},        {999, "C", "999"},    {1000, "P", "1.000"},
        {1000, "C", "1,000"}, {1000, "I", "1 000"}, {1234567, "C", "1,234,567"},
        {1000, "", "1.000"},  {1000, "c", "1.000"}, {UINT64_MAX, "P", "18.446.744.073.709.551.615"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGroupedNumber(c.n, c.ts), c.out) << c.n << c.ts;
}

// The folder is the path up to and including its last '/'. A name without '/' gives "". Blanks
// inside folder names are kept.
TEST(TextFormat, FolderOfPath) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/web/index.html", "/web/"},
        {"/index.html", "/"},
        {"/web/", "/web/"},
        {"index.html", ""},
        {"/", "/"},
        {"", ""},
        {"/tmp/web /index.html", "/tmp/web /"},
        {"/tmp/ web/", "/tmp/ web/"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFolderOfPath(c.path), c.folder) << c.path;
}

// Run for English (0) and German (1). Only the date format, size separator, HTML language and
// texts differ between them.
TEST(ResetProject, EveryDefaultInBothLanguages) {
    // SECTION/KEY, English default, German default.
    struct Case {
        const char* key;
        const char* en;
        const char* de;
    } cases[] = {
        {"OUTPUT/TITLE", "", ""},
        {"OUTPUT/EXT", "", ""},
        {"OUTPUT/FOLDER", "", ""},
        {"SOURCE/FOLDER", "", ""},
        {"SOURCE/SUBFOLDER", "Y", "Y"},
        {"SOURCE/SYSTEM", "N", "N"},
        {"SOURCE/EMPTYFOLDER", "N", "N"},
        {"TABLE/WIDTH", "100%", "100%"},
        {"TABLE/ALIGN", "L", "L"},
        {"TABLE/WSIZE", "20%", "20%"},
        {"TABLE/WFILE", "60%", "60%"},
        {"TABLE/WDATE", "20%", "20%"},
        {"TABLE/WCUSTOM", "", ""},
        {"CCUSTOM/TITLE", "N", "N"},
        {"CCUSTOM/TYPE", "N", "N"},
        {"TABLE/COLORDER", "SFDC", "SFDC"},
        {"TABLE/SUMMARY", "Y", "Y"},
        {"TABLE/HEADER", "Y", "Y"},
        {"LINK/FILES", "Y", "Y"},
        {"LINK/PREFIX", "./", "./"},
        {"LINK/HOME", "N", "N"},
        {"LINK/HOMEURL", kDefaultHomeUrl, kDefaultHomeUrl},
        {"LINK/TOP", "N", "N"},
        {"LINK/UP", "Y", "Y"},
        {"LINK/SPACES", "Y", "Y"},
        {"LINK/FILENAMES", "O", "O"},
        {"LINK/LINKS", "O", "O"},
        {"MISC/DATEFORMAT", "1", "2"},
        {"MISC/CREATEDATE", "Y", "Y"},
        {"MISC/SIZEUNIT", "KB", "KB"},
        {"MISC/SIZETS", "C", "P"},
        {"MISC/FOLDERSIZE", "Y", "Y"},
        {"MISC/HTMLLANG", "en", "de"},
        {"TEXT/MAINTITLE", "My Index", "Mein Index"},
        {"TEXT/FOLDERTITLE", "Index of:", "Index von:"},
        {"TEXT/FOLDERSEP", "/", "/"},
        {"TEXT/HOME", "Back to homepage",
         "Zur\xC3\xBC"
         "ck zur Homepage"},
        {"TEXT/ROOT", "Up to the top level directory", "In das oberste Verzeichnis wechseln"},
        {"TEXT/UP", "Up to the higher level directory",
         "In das dar\xC3\xBC"
         "berliegende Verzeichnis wechseln"},
        {"TEXT/COLSIZE", "Size:", "Gr\xC3\xB6sse:"},
        {"TEXT/COLFILE", "File:", "Datei:"},
        {"TEXT/COLDATE", "Date:", "Datum:"},
        {"TEXT/COLDESC", "Description:", "Beschreibung:"},
        {"TEXT/TOTAL", "Total:", "Gesamt:"},
        {"TEXT/IN", "in:", "in"},
        {"TEXT/FILE", "File(s)", "Datei(en)"},
        {"CSS/EXTERN", "N", "N"},
        {"CSS/FONTSIZE", "0.875em", "0.875em"},
        {"CSS/FONTFAM", "'Segoe UI','Helvetica Neue',Arial,sans-serif",
         "'Segoe UI','Helvetica Neue',Arial,sans-serif"},
        {"CSS/GRIDNTH", "#FDFDFD", "#FDFDFD"},
        {"CSS/LINES", "Y", "Y"},
        {"CSS/FSCOLOR", "darkgray", "darkgray"},
        {"CSS/FLCOLOR", "steelblue", "steelblue"},
        {"CSS/LINKCOLOR", "steelblue", "steelblue"},
        {"CSS/HOVERCOLOR", "orange", "orange"},
        {"CSS/BACKCOLOR", "white", "white"},
        {"CSS/TEXTCOLOR", "black", "black"},
        {"CSS/LINECOLOR", "#EEE", "#EEE"},
        {"CSS/H1COLOR", "black", "black"},
        {"CSS/H2COLOR", "black", "black"},
        {"CSS/H3COLOR", "gray", "gray"},
        {"CSS/H1SIZE", "200%", "200%"},
        {"CSS/H2SIZE", "150%", "150%"},
        {"CSS/H3SIZE", "100%", "100%"},
        {"SORT/FOLDERS", "", ""},
        {"SORT/FILES", "", ""},
        {"MISC/HL1", "", ""},
        {"MISC/HL2", "", ""},
        {"MISC/HL3", "", ""},
    };
    for (int language : {0, 1}) {
        LoadLanguageAndReset(language);
        size_t checked = 0;
        for (const ProjectKey& k : kProjectKeys) {
            // Only string-valued keys have defaults in the table; keys of other kinds are checked
            // through the fields below.
            if (k.kind != ProjectKeyKind::String) continue;
            std::string name = std::string(k.section) + "/" + k.key;
            const Case* c = nullptr;
            for (const Case& candidate : cases)
                if (name == candidate.key) c = &candidate;
            // Every string key of `kProjectKeys` must have a row, or the test stops here with the
            // key's name.
            ASSERT_NE(c, nullptr) << name;
            // `k.field` is a pointer to a member of `CProjectSettings`, so the same loop reads
            // every field.
            EXPECT_EQ(g_appData.m_project.*(k.field), language == 1 ? c->de : c->en)
                << name << " language " << language;
            ++checked;
        }
        // Together with the ASSERT above: the table has no rows beyond the keys, unless a key
        // repeats.
        EXPECT_EQ(checked, std::size(cases));
        EXPECT_TRUE(g_appData.m_project.m_includes.empty());
        EXPECT_TRUE(g_appData.m_project.m_excludes.empty());
        EXPECT_EQ(g_appData.m_project.m_nMode, 0);
    }
}

// \xE4 alone is not UTF-8: paths are stored as raw bytes and come back unchanged. A quoted value
// loses its quotes but keeps its inner blanks. A blank MRUPFOLDER falls back to the data folder,
// and a blank FILE03 is skipped.
TEST_F(ConfigLoad, RecentListAndLastFoldersKeepTheBytesAndBlanksOfTheirPaths) {
    // As the exit writes them: a path with a blank at an end stands in quotes.
    const std::string body =
        "[CONFIG]\r\nMRUSFOLDER=/srv/l\xE4tin/\r\nMRUOFOLDER=\"/tmp/web /\"\r\n"
        "MRUPFOLDER= \r\n[MRU]\r\nFILE01=/p/l\xE4tin.zelk\r\nFILE02=\"/p/b.zelk \"\r\n"
        "FILE03= \r\n";
    // The UTF-16 variant widens each byte as it is (`BytesToUtf16Le`), so the E4 byte must come
    // back as E4.
    for (const std::string& bytes :
         {body, "\xEF\xBB\xBF" + body, "\xFF\xFE" + text::BytesToUtf16Le(body)}) {
        // The first two bytes tell the three variants apart in a failure.
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 2)));
        g_appData = CAppData();
        g_appData.m_bSilent = true;
        WriteFile(ConfigPath(), bytes);
        g_appData.LoadConfig();
        EXPECT_EQ(g_appData.m_strLastSourceFolder, "/srv/l\xE4tin/");
        EXPECT_EQ(g_appData.m_strLastOutputFolder, "/tmp/web /");
        EXPECT_EQ(g_appData.m_strLastProjectFolder, g_appData.m_strDataFolder);
        EXPECT_EQ(g_appData.m_recentProjects,
                  (std::vector<std::string>{"/p/l\xE4tin.zelk", "/p/b.zelk "}));
    }
}

TEST(UiPage, BytesThatAreNotUtf8AreShownAsReplacementCharacters) {
    // The web view takes UTF-8 only: a path's odd byte is shown as U+FFFD, the rest as it is.
    struct Browser : IBrowserControl {
        void WriteDocument(const std::string& html, const std::string&) override { page = html; }
        void SetElementValues(const std::vector<ElementValue>&) override {}
        std::string page;
    } browser;
    g_appData = CAppData();
    // The browser fake records the last page written; the pointer is cleared at the end, as for
    // the window above.
    g_appData.m_pBrowser = &browser;
    g_appData.WriteUiPage("<p>/srv/l\xE4tin/ \xC3\xA4</p>");
    // \xE4 becomes EF BF BD, the UTF-8 form of U+FFFD, while the valid two-byte ä passes
    // unchanged.
    EXPECT_EQ(browser.page, "<p>/srv/l\xEF\xBF\xBDtin/ \xC3\xA4</p>");
    g_appData.m_pBrowser = nullptr;
}
