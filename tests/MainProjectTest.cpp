// The main window's project buttons, the save prompt, the exit's configuration writes and the
// placement rule of the start, against a recording fake of the window.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "TestUtil.h"
#include "UiFakes.h"
#include "data/ConfigFile.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "ui/Main.h"
#include "ui/Pages.h"
#include "ui/WindowLayout.h"

namespace {

using ui::MessageAnswer;

// Builds an accepted dialog answer from a full path, with the part after the last slash as the
// file name, so "/t/new.zelk" gives the name "new.zelk". A path with no slash gives the whole
// string, because npos plus one wraps to zero.
ui::FileDialogResult Chosen(const std::string& path) {
    return {true, path, path.substr(path.rfind('/') + 1)};
}

// Fixture for the main window's project commands. SetUp shows the start page and then replaces the
// host with a fresh FakeHost. The start page's own writes are therefore not recorded, and each
// test sees only what its own calls record.
class MainProject : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        main.ShowStartPage();
        host = FakeHost();
    }
    // Marks the project changed. It also sets a subfolder of "N", which differs from the "Y" of a
    // new project, so a later check on m_strSubfolder tells whether the project was replaced or
    // kept.
    void Unsaved() {
        g_appData.m_project.m_strSubfolder = "N";
        g_appData.m_project.m_bSaved = false;
    }
};

}  // namespace

// --- save prompt -------------------------------------------------------------------------------

TEST_F(MainProject, NewAsksOnlyForAnUnsavedProject) {
    // A project left as the fixture made it counts as saved, so no prompt is shown and the new
    // project is built at once.
    main.OnNewProject();
    EXPECT_TRUE(host.messages.empty());
    // The start page stays the current page even though the settings page text is rewritten
    // underneath it.
    EXPECT_TRUE(main.m_bStartPage);
    ASSERT_EQ(host.documents.size(), 2u);  // the settings page, then the start page on top
    EXPECT_EQ(host.documents[0], ui::BuildSettingsPageText(g_appData));
    EXPECT_EQ(host.documents[1], ui::BuildStartPageText(g_appData));
}

TEST_F(MainProject, NewWithCancelKeepsEverything) {
    Unsaved();
    // Each prompt takes the next queued answer. Here the prompt is answered Cancel.
    host.messageAnswers = {MessageAnswer::Cancel};
    main.OnNewProject();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LanguageTexts[211]);
    EXPECT_EQ(host.messages[0].caption, LanguageTexts[10]);
    // The save prompt offers three choices: save, discard, or stay.
    EXPECT_EQ(host.messages[0].buttons, ui::MessageButtons::YesNoCancel);
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "N");
    EXPECT_FALSE(g_appData.m_project.m_bSaved);
    // Cancel stops the command before any page is written.
    EXPECT_TRUE(host.documents.empty());
}

TEST_F(MainProject, NewWithNoDropsTheChanges) {
    Unsaved();
    host.messageAnswers = {MessageAnswer::No};
    main.OnNewProject();
    // "Y" is the fresh project's value, so the unsaved one was discarded. No answer asked for a
    // file dialog.
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "Y");
    EXPECT_TRUE(g_appData.m_project.m_bSaved);
    EXPECT_TRUE(host.fileRequests.empty());
    EXPECT_EQ(host.Document(), ui::BuildStartPageText(g_appData));
}

TEST_F(MainProject, YesWithSaveAsCancelledGoesOnWithoutSaving) {
    Unsaved();
    // The project has no path, so Yes must ask for one through a Save As dialog. That dialog gets
    // no queued answer and counts as cancelled.
    host.messageAnswers = {MessageAnswer::Yes};
    main.OnNewProject();
    ASSERT_EQ(host.fileRequests.size(), 1u);
    EXPECT_TRUE(host.fileRequests[0].save);
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "Y");  // the new project replaced it
    // Cancelling the Save As does not stop the new project. The empty folder shows that no project
    // file and no configuration were written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MainProject, YesWithAPathSavesBeforeTheNewProject) {
    std::string path = dir / "p.zelk";
    g_appData.m_project.m_strPath = path;
    Unsaved();
    // With a stored path, Yes writes straight to that path and opens no dialog.
    host.messageAnswers = {MessageAnswer::Yes};
    main.OnNewProject();
    EXPECT_TRUE(host.fileRequests.empty());
    EXPECT_NE(ReadFile(path), "");
    // Loading the written file back shows that the changed project's "N" was saved before it was
    // replaced.
    g_appData.LoadProject(path, "p.zelk");
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "N");
}

TEST_F(MainProject, YesWhoseFileCannotBeWrittenKeepsTheProject) {
    // The file's folder does not exist, so the save triggered by Yes fails.
    g_appData.m_project.m_strPath = dir / "gone/p.zelk";
    Unsaved();
    host.messageAnswers = {MessageAnswer::Yes};
    // This time the prompt comes from leaving the window. A false result keeps the window open
    // after the save fails.
    EXPECT_FALSE(main.OnCancel(ui::WindowState{}));
    ASSERT_EQ(host.messages.size(), 2u);  // the prompt, then the failure
    EXPECT_NE(host.messages[1].text.find(dir / "gone/p.zelk"), std::string::npos);
    EXPECT_EQ(host.messages[1].icon, ui::MessageIcon::Error);
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "N");
    // A failed exit writes no configuration file.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.ini"));
}

// --- open, save, save as --------------------------------------------------------------------

TEST_F(MainProject, OpenLoadsTheChosenProject) {
    std::string path = dir / "sub/x.zelk";
    WriteFile(path, "[TABLE]\nMODE=3\n");
    // The open dialog starts in the last project folder.
    g_appData.m_strLastProjectFolder = "/projects/";
    host.fileAnswers = {Chosen(path)};
    main.OnOpenProject();
    EXPECT_FALSE(main.m_bStartPage);
    ASSERT_EQ(host.fileRequests.size(), 1u);
    const ui::FileDialogRequest& r = host.fileRequests[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.title, "Open Project");
    EXPECT_EQ(r.filter, "Ovantu Tesvora Files (*.zelk)|*.zelk");
    EXPECT_EQ(r.defaultExt, "zelk");
    EXPECT_EQ(r.initialFolder, "/projects/");
    EXPECT_EQ(g_appData.m_project.m_nMode, 3);
    EXPECT_EQ(g_appData.m_project.m_strName, "x.zelk");
    // After loading, the last project folder becomes the opened file's folder, with a trailing
    // slash.
    EXPECT_EQ(g_appData.m_strLastProjectFolder, dir / "sub/");
    EXPECT_EQ(g_appData.m_recentProjects, std::vector<std::string>{path});
    EXPECT_EQ(host.Document(), ui::BuildSettingsPageText(g_appData));
    EXPECT_FALSE(TitleHasUnsavedMark());

    host.messageAnswers = {};
    g_appData.m_project.m_bSaved = false;
    host.messageAnswers = {MessageAnswer::Cancel};
    main.OnOpenProject();
    EXPECT_EQ(host.fileRequests.size(), 1u);  // Cancel at the prompt: no dialog
    // Open's prompt uses caption 11, unlike the caption 10 used by New.
    EXPECT_EQ(host.messages.back().caption, LanguageTexts[11]);
}

TEST_F(MainProject, TypedOpenNameTriesTheDefaultExtension) {
    // Every file holds a minimal table section, so any of them could be opened.
    for (const char* file : {"site.zelk", "notes", "notes.zelk", ".hidden.zelk", "a.b/x.zelk"})
        WriteFile(dir / file, "[TABLE]\nMODE=1\n");
    std::filesystem::create_directories(dir / "folder");
    // "folder.zelk" is a plain file next to a folder named "folder". Typing "folder" must
    // therefore pick the file, because the folder is not accepted.
    WriteFile(dir / "folder.zelk", "");
    const struct {
        std::string typed, opened;
    } cases[] = {
        {"site", "site.zelk"},         // only the name with the extension exists
        {"notes", "notes"},            // an existing file is taken as typed
        {"notes.zelk", "notes.zelk"},  //
        {"missing", ""},               // neither exists
        {"site.txt", ""},              // a name with an extension gets none added
        {".hidden", ".hidden.zelk"},   // a leading dot is no extension
        {"a.b/x", "a.b/x.zelk"},       // a dot in a folder's name is no extension
        {"folder", "folder.zelk"},     // a folder is not a file to open
    };
    // ExistingOpenChoice returns the full path of the file to open, or an empty string when
    // neither the typed name nor the name with the default extension names an existing file.
    for (const auto& c : cases) {
        EXPECT_EQ(ui::ExistingOpenChoice(dir / c.typed, "zelk"),
                  c.opened.empty() ? "" : dir / c.opened)
            << c.typed;
    }
    // With an empty default extension nothing is appended. The typed "site" does not exist on its
    // own (only "site.zelk" does), so the result is empty.
    EXPECT_EQ(ui::ExistingOpenChoice(dir / "site", ""), "");
}

TEST_F(MainProject, SaveWithoutPathRunsSaveAsAndWritesTheFile) {
    Unsaved();
    // The Save As dialog should start in this folder, which is the fixture's temporary folder.
    g_appData.m_strLastProjectFolder = dir.path() + "/";
    std::string path = dir / "new.zelk";
    host.fileAnswers = {Chosen(path)};
    main.OnSaveProject();
    ASSERT_EQ(host.fileRequests.size(), 1u);
    const ui::FileDialogRequest& r = host.fileRequests[0];
    EXPECT_TRUE(r.save);
    EXPECT_TRUE(r.confirmOverwrite);
    EXPECT_EQ(r.title, "Save Project As");
    // The suggested name is language text 0.
    EXPECT_EQ(r.initialName, LanguageTexts[0]);  // "untitled.zelk"
    EXPECT_EQ(r.initialFolder, dir.path() + "/");
    EXPECT_TRUE(g_appData.m_project.m_bSaved);
    EXPECT_EQ(g_appData.m_project.m_strName, "new.zelk");
    EXPECT_EQ(g_appData.m_recentProjects, std::vector<std::string>{path});
    EXPECT_FALSE(TitleHasUnsavedMark());
    // Reloading the new file shows that it holds the changed project's own data.
    g_appData.LoadProject(path, "new.zelk");
    EXPECT_EQ(g_appData.m_project.m_strSubfolder, "N");
}

TEST_F(MainProject, SaveWithSaveAsCancelledWritesNothing) {
    // This starts as saved with no path, so Save falls through to a Save As that has no queued
    // answer.
    g_appData.m_project.m_bSaved = true;
    main.OnSaveProject();
    // A cancelled Save As writes nothing, yet leaves the project counted as unsaved and marks the
    // title.
    EXPECT_FALSE(g_appData.m_project.m_bSaved);
    EXPECT_TRUE(TitleHasUnsavedMark());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MainProject, UnwritableProjectFileIsReportedOnceAndStaysUnsaved) {
    // A folder that vanished, and a file where a folder should be.
    WriteFile(dir / "plain", "x");
    // The first path has a missing folder; the second has a plain file where a folder should be.
    // The host is reset each round, so exactly one message per path shows the failure is reported
    // once.
    for (std::string path : {dir / "gone/p.zelk", dir / "plain/p.zelk"}) {
        g_appData.m_project.m_strPath = path;
        g_appData.m_project.m_bSaved = true;
        host = FakeHost();
        main.OnSaveProject();
        ASSERT_EQ(host.messages.size(), 1u) << path;
        EXPECT_NE(host.messages[0].text.find(path), std::string::npos) << host.messages[0].text;
        EXPECT_FALSE(g_appData.m_project.m_bSaved);
        EXPECT_TRUE(TitleHasUnsavedMark());
    }
}

TEST_F(MainProject, SaveFailureIsWordedInTheUiLanguage) {
    // A folder named like a project file, so writing to it fails while reading it as a file.
    std::filesystem::create_directories(dir / "a-folder.zelk");
    struct Case {
        std::string path;
        int text;  // the failed step's text
        int err;
    } cases[] = {
        {dir / "gone/p.zelk", 1801, ENOENT},    // no folder to write the file in
        {dir / "a-folder.zelk", 1800, EISDIR},  // the existing "file" cannot be read
    };
    // LoadLanguageAndReset resets the application data, so the browser and dialog pointers must be
    // pointed back at the host before each save.
    for (int language : {1, 0}) {  // English last, as the other tests expect it
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + " language " + std::to_string(language));
            LoadLanguageAndReset(language);
            g_appData.m_pBrowser = &host;
            g_appData.m_pMainDlg = &host;
            g_appData.m_project.m_strPath = c.path;
            host = FakeHost();
            main.OnSaveProject();
            ASSERT_EQ(host.messages.size(), 1u);
            ASSERT_FALSE(LanguageTexts[c.text].empty());
            // The message is built as the step's text, the path, and the C library's error text,
            // joined by ": ". For example: text 1801, then the ".../gone/p.zelk" path, then
            // strerror(ENOENT).
            EXPECT_EQ(host.messages[0].text,
                      LanguageTexts[c.text] + ": " + c.path + ": " + std::strerror(c.err));
            EXPECT_EQ(host.messages[0].caption, LanguageTexts[12]);
        }
    }
}

// A Save As that cannot write its file leaves the project as it was: its name and file, the
// project folder of the dialogs, and its changed state, saved or not. A saved project stays
// saved, so that the title shows no mark and leaving asks nothing.
TEST_F(MainProject, FailedSaveAsKeepsTheProjectItsFileAndItsChangedState) {
    const std::string good = dir / "ok.zelk";
    // Each bad target cannot be written: one has a missing folder, and "/proc/again.zelk" lies in
    // /proc.
    for (const std::string& bad : {dir / "gone/bad.zelk", std::string("/proc/again.zelk")}) {
        for (bool changed : {false, true}) {
            SCOPED_TRACE(bad + (changed ? ", changed" : ", unchanged"));
            g_appData.ResetProject();
            g_appData.m_recentProjects.clear();
            g_appData.m_strLastProjectFolder.clear();
            host = FakeHost();
            // A first Save As to a writable path gives the project a real file, so the failed
            // second one has something to keep.
            host.fileAnswers = {Chosen(good)};
            main.OnSaveProjectAs();
            ASSERT_TRUE(g_appData.m_project.m_bSaved);
            ASSERT_EQ(host.messages.size(), 0u);
            if (changed) Unsaved();
            // Unsaved only changes fields, so the title is redrawn here before the mark is
            // checked.
            g_appData.UpdateWindowTitle();
            const bool markBefore = TitleHasUnsavedMark();
            ASSERT_EQ(markBefore, changed);

            host.fileAnswers = {Chosen(bad)};
            main.OnSaveProjectAs();
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].text.find(bad), std::string::npos) << host.messages[0].text;
            EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Error);
            // The failed target must not replace the path, the name, the dialog folder, or the
            // recent list that the good save set.
            EXPECT_EQ(g_appData.m_project.m_strPath, good);
            EXPECT_EQ(g_appData.m_project.m_strName, "ok.zelk");
            EXPECT_EQ(g_appData.m_strLastProjectFolder, dir.path() + "/");
            EXPECT_EQ(g_appData.m_recentProjects, std::vector<std::string>{good});
            EXPECT_EQ(g_appData.m_project.m_bSaved, !changed);
            EXPECT_EQ(TitleHasUnsavedMark(), changed) << host.Title();
            EXPECT_NE(host.Title().find("ok.zelk"), std::string::npos) << host.Title();

            // Leaving asks to save only the changed project (No: leave without saving).
            host.messages.clear();
            host.messageAnswers = {ui::MessageAnswer::No};
            EXPECT_TRUE(main.OnCancel(ui::WindowState{}));
            // A saved project leaves without asking. A changed one asks once, and No lets the
            // window close.
            EXPECT_EQ(host.messages.size(), changed ? 1u : 0u);
        }
    }
}

// --- build, links, index folder ---------------------------------------------------------------

TEST_F(MainProject, BuildIndexNeedsASourceFolder) {
    // With no source folder, the build only shows an information message and opens no build
    // dialog.
    main.OnBuildIndex();
    EXPECT_FALSE(main.m_bStartPage);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LanguageTexts[212]);
    EXPECT_EQ(host.messages[0].caption, LanguageTexts[213]);
    EXPECT_EQ(host.messages[0].icon, ui::MessageIcon::Information);
    EXPECT_EQ(host.buildDialogs, 0);

    g_appData.m_project.m_strSourceFolder = "/srv/";
    host = FakeHost();
    // The callback stands in for the dialog's choice. It changes the output title, which the page
    // must then show through a single value write.
    host.onBuildDialog = [] { g_appData.m_project.m_strOutputTitle = "chosen"; };
    main.OnBuildIndex();
    EXPECT_EQ(host.buildDialogs, 1);
    EXPECT_FALSE(host.titles.empty());
    EXPECT_EQ(host.valueWrites.size(), 1u);  // the page shows what the dialog chose
}

TEST_F(MainProject, WebLinksLeaveTheStartPageShowing) {
    // Both links open their language-table addresses outside the window, and leave the start page
    // in place.
    main.OnWebsite();
    main.OnUserManual();
    EXPECT_EQ(host.opened, (std::vector<std::string>{LanguageTexts[30], LanguageTexts[34]}));
    EXPECT_TRUE(main.m_bStartPage);
    EXPECT_TRUE(host.documents.empty());
}

TEST_F(MainProject, IndexFolderStoresTheFolderWithItsSlash) {
    g_appData.m_strLastSourceFolder = "/last/";
    // No folder answer is queued, so the chooser is cancelled. It started in the last source
    // folder and changed nothing.
    main.OnIndexFolder();  // cancelled
    EXPECT_FALSE(main.m_bStartPage);
    EXPECT_EQ(host.folderRequests.at(0).second, "/last/");
    EXPECT_TRUE(g_appData.m_project.m_bSaved);

    host.folderAnswers = {"/data/x"};
    // The chosen "/data/x" is stored as "/data/x/" both in the project and as the last source
    // folder, and it marks the project unsaved.
    main.OnIndexFolder();
    EXPECT_EQ(g_appData.m_project.m_strSourceFolder, "/data/x/");
    EXPECT_EQ(g_appData.m_strLastSourceFolder, "/data/x/");
    EXPECT_FALSE(g_appData.m_project.m_bSaved);
    EXPECT_TRUE(TitleHasUnsavedMark());
    EXPECT_EQ(host.Document(), ui::BuildSettingsPageText(g_appData));
}

// --- exit -------------------------------------------------------------------------------------

TEST_F(MainProject, ExitWritesPlacementFoldersAndTheFirstTwentyRecentProjects) {
    // Three recent projects fill only part of the twenty slots. Twenty-five overflow them, and
    // only the first twenty are written.
    for (size_t count : {size_t{3}, size_t{25}}) {
        std::filesystem::remove(dir / "config.ini");
        g_appData.m_recentProjects.clear();
        for (size_t i = 0; i < count; ++i)
            g_appData.m_recentProjects.push_back("/p/" + std::to_string(i) + ".zelk");
        g_appData.m_strLastSourceFolder = "/src/";
        g_appData.m_strLastOutputFolder = "/out/";
        g_appData.m_strLastProjectFolder = "/prj/";
        ui::WindowState window;
        window.rect = {10, 20, 1210, 820};
        EXPECT_TRUE(main.OnCancel(window));

        EXPECT_EQ(Config("WINDOW", "LEFT"), "10");
        EXPECT_EQ(Config("WINDOW", "TOP"), "20");
        EXPECT_EQ(Config("WINDOW", "RIGHT"), "1210");
        EXPECT_EQ(Config("WINDOW", "BOTTOM"), "820");
        EXPECT_EQ(Config("CONFIG", "MRUSFOLDER"), "/src/");
        EXPECT_EQ(Config("CONFIG", "MRUOFOLDER"), "/out/");
        EXPECT_EQ(Config("CONFIG", "MRUPFOLDER"), "/prj/");
        for (size_t n = 1; n <= 20; ++n) {
            char key[8];
            // Slot names are two-digit and one-based: n = 1 gives "FILE01", and n = 20 gives
            // "FILE20".
            std::snprintf(key, sizeof key, "FILE%02zu", n);
            // Slot n holds entry n - 1, so FILE01 is "/p/0.zelk". Slots past the list read back
            // empty.
            EXPECT_EQ(Config("MRU", key), n <= count ? "/p/" + std::to_string(n - 1) + ".zelk" : "")
                << key;
        }
        // No twenty-first slot is ever written, so the key is absent.
        EXPECT_EQ(Config("MRU", "FILE21"), "<missing>");
        // An empty slot holds one space, which a reader trims away.
        std::string bytes = ReadFile(dir / "config.ini");
        // With 3 projects, FILE20 is an empty slot written as one space and a CR LF line end. With
        // 25 it holds "/p/19.zelk".
        EXPECT_EQ(text::Contains(bytes, "FILE20= \r\n"), count < 20) << count;
        EXPECT_EQ(bytes.substr(0, 3) == "\xEF\xBB\xBF", false);  // new file: UTF-8, no mark
    }
}

TEST_F(MainProject, ExitPlacementByWindowState) {
    struct Case {
        bool visible, minimized, maximized;
        const char* left;
    };
    const Case cases[] = {
        {true, false, true, "1"},     // maximized: the marker
        {true, true, false, "77"},    // minimized: the earlier placement stays
        {false, false, false, "77"},  // hidden: the same
        {true, false, false, "300"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same stored placement, so a case that writes nothing can be
        // seen to keep LEFT=77.
        WriteFile(dir / "config.ini", "[WINDOW]\nLEFT=77\nTOP=77\nRIGHT=1500\nBOTTOM=900\n");
        // The rectangle is 300,40 to 1400,700, so only the visible, normal window writes its own
        // LEFT of 300.
        ui::WindowState window{c.visible, c.minimized, c.maximized, {300, 40, 1400, 700}};
        EXPECT_TRUE(main.OnCancel(window));
        EXPECT_EQ(Config("WINDOW", "LEFT"), c.left);
        // A maximized window writes 1 on all four sides as its marker, instead of its rectangle.
        if (c.maximized) {
            EXPECT_EQ(Config("WINDOW", "TOP"), "1");
            EXPECT_EQ(Config("WINDOW", "RIGHT"), "1");
            EXPECT_EQ(Config("WINDOW", "BOTTOM"), "1");
        }
    }
}

// A window below the minimum size (a window manager may ignore it) is written in the minimum
// size from its top left corner, which the next start keeps; others are written as they are.
TEST_F(MainProject, ExitWritesAtLeastTheMinimumSize) {
    // Formats a rectangle as one string, so a failure prints all four sides at once.
    auto text = [](const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    const struct {
        // With a minimum of 1000 by 570: 998 wide from left 0 becomes right 1000, 564 high from
        // top 0 becomes bottom 570, and 480 wide from left 20 becomes right 1020.
        Rect window, written;
    } cases[] = {
        {{0, 0, 998, 564}, {0, 0, 1000, 570}},          {{20, 30, 500, 900}, {20, 30, 1020, 900}},
        {{20, 30, 1300, 100}, {20, 30, 1300, 600}},     {{0, 0, 1000, 570}, {0, 0, 1000, 570}},
        {{150, 100, 1250, 800}, {150, 100, 1250, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.window));
        ui::WindowState window;
        window.rect = c.window;
        EXPECT_TRUE(main.OnCancel(window));
        // Reads back the four sides that the exit just wrote.
        const Rect written{std::stoi(Config("WINDOW", "LEFT")), std::stoi(Config("WINDOW", "TOP")),
                           std::stoi(Config("WINDOW", "RIGHT")),
                           std::stoi(Config("WINDOW", "BOTTOM"))};
        EXPECT_EQ(text(written), text(c.written));
        // Passing the placement back through the start-up rule on a 1920 by 1080 screen must
        // return it unchanged. Otherwise the minimum written at exit would be rejected at the next
        // start.
        const Rect next = ui::ComputeWindowPlacement(written, 1920, 1080, 1920, 1080,
                                                     g_appData.m_nMinWidth, g_appData.m_nMinHeight)
                              .rect;
        EXPECT_EQ(text(next), text(written)) << "the next start does not keep it";
    }
}

TEST_F(MainProject, CancelAtTheExitPromptWritesNothing) {
    Unsaved();
    host.messageAnswers = {MessageAnswer::Cancel};
    // Cancel at the exit prompt keeps the window open, and no configuration is written.
    EXPECT_FALSE(main.OnCancel(ui::WindowState{}));
    EXPECT_EQ(host.messages.at(0).caption, LanguageTexts[17]);
    EXPECT_FALSE(std::filesystem::exists(dir / "config.ini"));

    host.messageAnswers = {MessageAnswer::No};
    // No leaves without saving the project, but the exit still writes the configuration.
    EXPECT_TRUE(main.OnCancel(ui::WindowState{}));
    EXPECT_TRUE(std::filesystem::exists(dir / "config.ini"));
}

// --- placement of the start -----------------------------------------------------------------

TEST(WindowPlacement, StoredRectangleOrTheDefault) {
    struct Case {
        const char* what;
        Rect stored;
        Rect expected;
        bool maximized;
    };
    // Screen 1920x1080, virtual screen 3840x1080, minimum 1000x570.
    const Rect byDefault{100, 25, 1350, 1030};
    // A stored rectangle is kept only if it is at least the minimum size, has no negative corner,
    // and starts inside the virtual screen. All zeros and the 1,1,1,1 marker both give the
    // default, and the marker also requests maximizing.
    const Case cases[] = {
        {"first start", {0, 0, 0, 0}, byDefault, false},
        {"maximized marker", {1, 1, 1, 1}, byDefault, true},
        {"good", {50, 60, 1250, 800}, {50, 60, 1250, 800}, false},
        {"exactly the minimum", {0, 0, 1000, 570}, {0, 0, 1000, 570}, false},
        {"too narrow", {0, 0, 999, 800}, byDefault, false},
        {"too low", {0, 0, 1200, 569}, byDefault, false},
        {"negative left", {-5, 0, 1200, 800}, byDefault, false},
        {"negative top", {0, -1, 1200, 800}, byDefault, false},
        {"right of every screen", {3841, 0, 5000, 800}, byDefault, false},
        {"below every screen", {0, 1081, 1200, 2000}, byDefault, false},
        {"on the second screen", {2000, 0, 3400, 800}, {2000, 0, 3400, 800}, false},
    };
    for (const Case& c : cases) {
        ui::WindowPlacement p =
            ui::ComputeWindowPlacement(c.stored, 1920, 1080, 3840, 1080, 1000, 570);
        EXPECT_EQ(p.rect.left, c.expected.left) << c.what;
        EXPECT_EQ(p.rect.top, c.expected.top) << c.what;
        EXPECT_EQ(p.rect.right, c.expected.right) << c.what;
        EXPECT_EQ(p.rect.bottom, c.expected.bottom) << c.what;
        EXPECT_EQ(p.maximized, c.maximized) << c.what;
    }
    // A small screen: the default keeps 100 pixels free at the right.
    ui::WindowPlacement small = ui::ComputeWindowPlacement({}, 1280, 800, 0, 0, 1000, 570);
    EXPECT_EQ(small.rect.right, 1180);
    EXPECT_EQ(small.rect.bottom, 750);
    // Without a virtual screen size the off-screen test is skipped.
    EXPECT_EQ(
        ui::ComputeWindowPlacement({5000, 0, 6200, 800}, 1920, 1080, 0, 0, 1000, 570).rect.left,
        5000);
}

TEST(WindowPlacement, StoredRectangleIsReadFromTheConfiguration) {
    TempDir dir;
    // Section and key names match in any case, a negative number is read as written, and the
    // non-number "x" reads as 0. BOTTOM is absent and also reads as 0.
    WriteFile(dir / "config.ini", "[window]\nleft=12\nTOP=-3\nRIGHT=x\n");
    CAppData app;
    app.m_strConfigFile = dir / "config.ini";
    Rect r = ReadConfigFile(app.m_strConfigFile).window;
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    app.m_strConfigFile = dir / "missing.ini";
    // A missing file gives a rectangle whose four sides sum to zero, the same as the first-start
    // input of the placement rule.
    Rect none = ReadConfigFile(app.m_strConfigFile).window;
    EXPECT_EQ(none.left + none.top + none.right + none.bottom, 0);
}
