// The commands of the settings page and the strip that open dialogs, in the real window: a
// link clicked in the page, the text-edit and pattern-list dialogs, Open and Save As with the
// desktop's file dialogs, and builds behind the progress dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TestUtil.h"
#include "WindowTestUtil.h"
#include "data/LanguageTexts.h"
#include "platform/IniFile.h"
#include "ui/Pages.h"
#include "wx/BuildDialog.h"
#include "wx/PatternListDialog.h"
#include "wx/TextEditDialog.h"
#include "wx/WebViewControl.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "http://zelkgen.invalid/";

// A JavaScript string literal (ASCII escapes for everything outside printable ASCII).
std::string JsonString(const std::string& s) {
    // Builds a double-quoted JavaScript literal byte by byte: a quote or a backslash gets a
    // backslash before it, a control byte or '<' becomes a \xNN escape, and every other byte,
    // including bytes of 0x80 and above, is copied unchanged; for example a<"b gives "a\x3c\"b".
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<') {
            char buf[8];
            // The escape is four characters plus the terminating zero, so the 8-byte buffer has
            // room; a newline (0x0a) is written as \x0a.
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Fixture for commands sent as addresses under kCommand, dialogs answered through wxTEST_DIALOG,
// and builds under a scratch tree kept in m_tree.
class Commands : public WindowTest {
protected:
    // The settings page of a new project in mode 0.
    void OpenSettingsPage() {
        // A new project is opened by navigating to the command address with mode 0; the check
        // below makes sure the window really left its start page.
        OpenWindow();
        Navigate(std::string(kCommand) + "newproject0");
        // A failing fatal assertion here ends only this helper, so the test that called it goes
        // on.
        ASSERT_FALSE(m_frame->Logic().m_bStartPage);
    }
    std::string Shown(const std::string& id) {
        // The id is pasted into a single-quoted script string, so it must not contain a quote; a
        // missing element makes the script fail instead of returning text.
        return Eval("document.getElementById('" + id + "').innerText");
    }
    // A project whose build reads src/ and writes out/index.html under the scratch folder.
    void SetUpBuild(const std::string& name) {
        m_tree = ScratchDir() + "/" + name;
        // Removing the tree first means files left over from an earlier run cannot change the
        // counts a build reports.
        fs::remove_all(m_tree);
        CProjectSettings& p = g_appData.m_project;
        // The folders end in a slash, and the tests compare the dialog texts and the output path
        // against these exact strings.
        p.m_strSourceFolder = m_tree + "/src/";
        p.m_strOutputFolder = m_tree + "/out/";
        p.m_strOutputTitle = "index";
        p.m_strOutputExt = ".html";
        fs::create_directories(m_tree + "/out");
    }
    std::string m_tree;
};

TEST_F(Commands, ClickOnASettingsLinkChangesTheSettingAndThePageShowsIt) {
    OpenSettingsPage();
    // The shown text is kept so the test can prove the page changed after the click, without
    // depending on its wording.
    const std::string before = Shown("SYSHID");
    // A new project starts with this setting at "N" and counts as saved, so both changes checked
    // below come from the click.
    ASSERT_EQ(g_appData.m_project.m_strSystem, "N");
    ASSERT_TRUE(g_appData.m_project.m_bSaved);

    // A real click on the link, where the page shows it.
    std::string rect = Eval(
        "var r=document.querySelector('a[href$=\"/syshid\"]').getBoundingClientRect();"
        "Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2)");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(rect.c_str(), "%d,%d", &x, &y), 2) << rect;
    Eval("window.scrollTo(0,0)");
    wxUIActionSimulator sim;
    // The number of cancelled addresses is taken before the click, so the wait below can see that
    // the click's address arrived.
    const size_t cancelled = m_frame->Browser().CancelledAddresses().size();
    const wxPoint target = m_frame->Browser().View()->ClientToScreen(wxPoint(x, y));
    sim.MouseMove(target);
    // The click is sent only once the pointer has reached the link; clicking earlier would hit
    // whatever lies under the old position.
    ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == target; }));
    sim.MouseClick();
    ASSERT_TRUE(
        PumpUntil([&] { return m_frame->Browser().CancelledAddresses().size() > cancelled; }));
    // Waiting for idle lets the page be rebuilt before its text is read.
    WaitIdle();

    EXPECT_EQ(g_appData.m_project.m_strSystem, "Y");
    EXPECT_FALSE(g_appData.m_project.m_bSaved);
    EXPECT_NE(Shown("SYSHID"), before);
    // The title ends with " *" while the project has unsaved changes.
    EXPECT_EQ(zwx::ToUtf8(m_frame->GetTitle()).substr(m_frame->GetTitle().size() - 2), " *");
    // A command link is handled inside the program and is never handed to the desktop to open.
    EXPECT_TRUE(DesktopOpened().empty());
}

TEST_F(Commands, TextEditDialogAnswersIntoTheSetting) {
    OpenSettingsPage();
    std::string caption, label;
    // wxTEST_DIALOG runs the navigation and answers the one TextEditDialog that it shows with the
    // lambda, which acts as the user.
    wxTEST_DIALOG(Navigate(std::string(kCommand) + "maintitle"),
                  ExpectDialog<zwx::TextEditDialog>([&](zwx::TextEditDialog* d) {
                      caption = zwx::ToUtf8(d->GetTitle());
                      // The surrounding spaces and the angle brackets check that the value is
                      // stored trimmed and that the page shows the brackets as text, not as
                      // markup.
                      d->SetText("  Our <Files>  ");
                      return wxID_OK;
                  }));
    EXPECT_EQ(caption, LanguageTexts[115]);
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "Our <Files>");
    EXPECT_EQ(Shown("MAINTITLE"), "Our <Files>");

    // Cancel changes nothing.
    wxTEST_DIALOG(Navigate(std::string(kCommand) + "maintitle"),
                  ExpectDialog<zwx::TextEditDialog>([](zwx::TextEditDialog* d) {
                      d->SetText("ignored");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "Our <Files>");
}

TEST_F(Commands, PatternListDialogRefusesForbiddenCharactersAndStoresTreatedPatterns) {
    OpenSettingsPage();
    std::string refusal, kept;
    wxTEST_DIALOG(Navigate(std::string(kCommand) + "includes"),
                  ExpectDialog<zwx::PatternListDialog>([&](zwx::PatternListDialog* d) {
                      // The sequence below: " .HTML " is stored trimmed and in lower case,
                      // "/backup/" is refused with a message box and stays in the field, ".Html"
                      // matches the listed ".html" and is not added again, and "dsc0" is added.
                      d->EditField()->ChangeValue(" .HTML ");
                      d->PressAdd();
                      d->EditField()->ChangeValue("/backup/");
                      d->PressAdd();  // the message box below
                      kept = zwx::ToUtf8(d->EditField()->GetValue());
                      d->EditField()->ChangeValue(".Html");
                      d->PressAdd();  // already listed
                      d->EditField()->ChangeValue("dsc0");
                      d->PressAdd();
                      d->PressOk();
                      return wxID_OK;
                  }),
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* m) {
                      refusal = zwx::ToUtf8(m->GetMessage());
                      return wxID_OK;
                  }));
    EXPECT_EQ(kept, "/backup/");
    // rfind with position 0 tests that the refusal message begins with the language text at index
    // 115's neighbour entry 112.
    EXPECT_EQ(refusal.rfind(LanguageTexts[112], 0), 0u) << refusal;
    EXPECT_EQ(g_appData.m_project.m_includes, (std::vector<std::string>{".html", "dsc0"}));
    EXPECT_FALSE(g_appData.m_project.m_bSaved);
    EXPECT_NE(Shown("INCL").find(".html"), std::string::npos) << Shown("INCL");
}

TEST_F(Commands, OpenAndSaveAsGoThroughTheFileDialogs) {
    const std::string folder = ScratchDir() + "/projects";
    fs::create_directories(folder);
    const std::string project = folder + "/first.zelk";
    {
        // The project is written from a separate CAppData so that the window's global data learns
        // of it only through Open.
        CAppData other;
        other.ResetProject();
        other.m_project.m_strSourceFolder = "/srv/photos/";
        other.m_project.m_strTextMainTitle = "Holiday";
        other.m_project.m_strPath = project;
        FileError error;
        ASSERT_TRUE(other.SaveProject(&error)) << error.Text();
    }
    OpenWindow();
    wxTEST_DIALOG(ClickButton(ui::kLayoutOpen), ExpectFileDialog(project));
    EXPECT_EQ(g_appData.m_project.m_strPath, project);
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "Holiday");
    EXPECT_EQ(Shown("MAINTITLE"), "Holiday");
    EXPECT_NE(Shown("FOLDER").find("/srv/photos/"), std::string::npos);
    // An opened project goes to the front of the recent projects list.
    ASSERT_FALSE(g_appData.m_recentProjects.empty());
    EXPECT_EQ(g_appData.m_recentProjects.front(), project);
    // Every value of the page shows what the value table gives for the opened project.
    std::string table;
    // Each page value becomes a pair ['id',"html"], for example ['MAINTITLE',"Holiday"], joined by
    // commas into a script array.
    for (const ElementValue& v : ui::ComputePageValues(g_appData)) {
        if (!table.empty()) table += ',';
        table += "['" + v.id + "'," + JsonString(v.html) + "]";
    }
    // Each html value is parsed into a detached div, and its textContent is compared with the
    // element of the same id; ids that are missing or differ are joined, so an empty answer means
    // every value matches.
    EXPECT_EQ(Eval("var bad=[];[" + table +
                   "].forEach(function(p){var e=document.getElementById(p[0]);"
                   "var t=document.createElement('div');t.innerHTML=p[1];"
                   "if(!e||e.textContent!==t.textContent)bad.push(p[0]);});bad.join(',')"),
              "");
    // The page carries 74 elements with an id in all.
    EXPECT_EQ(Eval("document.querySelectorAll('[id]').length"), "74");

    // Change a setting, then Save As under a new name without an extension.
    wxTEST_DIALOG(Navigate(std::string(kCommand) + "maintitle"),
                  ExpectDialog<zwx::TextEditDialog>([](zwx::TextEditDialog* d) {
                      d->SetText("Holiday 2026");
                      return wxID_OK;
                  }));
    const std::string copy = folder + "/second";
    wxTEST_DIALOG(ClickButton(ui::kLayoutSaveAs), ExpectFileDialog(copy));
    EXPECT_EQ(g_appData.m_project.m_strPath, copy + ".zelk");
    EXPECT_TRUE(g_appData.m_project.m_bSaved);
    // The saved file is read back, to check that the changed title and the source folder reached
    // the disk under their sections.
    std::optional<IniFile> saved = IniFile::Load(copy + ".zelk");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Get("TEXT", "MAINTITLE").value_or(""), "Holiday 2026");
    EXPECT_EQ(saved->Get("SOURCE", "FOLDER").value_or(""), "/srv/photos/");
    EXPECT_EQ(zwx::ToUtf8(m_frame->GetTitle()).find(" *"), std::string::npos);
}

// A Save As that cannot write its file changes nothing that is remembered: the project keeps
// its file and its changed state, and the project folder of the dialogs (MRUPFOLDER) stays the
// last one that worked. A saved project stays saved: the title shows no mark and closing asks
// nothing; a changed one keeps its mark and the question.
TEST_F(Commands, FailedSaveAsKeepsTheProjectsChangedStateAndTheRememberedProjectFolder) {
    const std::string folder = ScratchDir() + "/save-as-folder/";
    fs::create_directories(folder);
    // The same failed Save As runs once for a project that is saved and once for one changed after
    // saving.
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        // The global data is reset each pass, so the second pass does not start from the first
        // pass's project or folder.
        g_appData = CAppData();
        // The target file is removed, so the first Save As writes it anew on every run.
        fs::remove(folder + "ok.zelk");
        OpenWindow();
        // The first Save As succeeds; it sets the project's file and the remembered folder that
        // the failed attempt must leave alone.
        wxTEST_DIALOG(ClickButton(ui::kLayoutSaveAs), ExpectFileDialog(folder + "ok.zelk"));
        ASSERT_EQ(g_appData.m_project.m_strPath, folder + "ok.zelk");
        ASSERT_EQ(g_appData.m_strLastProjectFolder, folder);
        const std::string saved = zwx::ToUtf8(m_frame->GetTitle());
        ASSERT_NE(saved.find("ok.zelk"), std::string::npos) << saved;
        ASSERT_EQ(saved.find(" *"), std::string::npos) << saved;
        if (changed) {
            wxTEST_DIALOG(Navigate(std::string(kCommand) + "maintitle"),
                          ExpectDialog<zwx::TextEditDialog>([](zwx::TextEditDialog* d) {
                              d->SetText("Changed after the save");
                              return wxID_OK;
                          }));
            ASSERT_FALSE(g_appData.m_project.m_bSaved);
        }
        const std::string before = zwx::ToUtf8(m_frame->GetTitle());

        std::string error;
        // A file cannot be created under /proc on Linux, so this Save As fails and reports the
        // path in a message box.
        wxTEST_DIALOG(ClickButton(ui::kLayoutSaveAs), ExpectFileDialog("/proc/again.zelk"),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog* m) {
                          error = zwx::ToUtf8(m->GetMessage());
                          return wxID_OK;
                      }));
        EXPECT_NE(error.find("/proc/again.zelk"), std::string::npos) << error;
        EXPECT_EQ(g_appData.m_project.m_strPath, folder + "ok.zelk");
        EXPECT_EQ(g_appData.m_project.m_strName, "ok.zelk");
        EXPECT_EQ(g_appData.m_strLastProjectFolder, folder);
        EXPECT_EQ(g_appData.m_project.m_bSaved, !changed);
        EXPECT_EQ(zwx::ToUtf8(m_frame->GetTitle()), before);

        // Closing asks to save only the changed project; No leaves without saving.
        bool asked = false, closed = false;
        // The close question appears only for a changed project, so the expectation is optional;
        // No closes the window without saving.
        wxTEST_DIALOG(closed = m_frame->Close(),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog*) {
                          asked = true;
                          return wxID_NO;
                      }).Optional());
        EXPECT_EQ(asked, changed);
        ASSERT_TRUE(closed);
        // The window is gone after Close, so the pointer is dropped before waiting for every
        // top-level window to go.
        m_frame = nullptr;
        ASSERT_TRUE(PumpUntilNoWindows());
        // The remembered folder is read from config.ini after the exit, so it shows what the
        // program wrote out when it closed.
        EXPECT_EQ(
            GetProfileString("CONFIG", "MRUPFOLDER", "<missing>", 260, DataFolder() + "config.ini"),
            folder);
    }
}

// The chooser in the test cannot hold a typed name of a file that does not exist (it reports
// only existing files), so the default extension of such a name is tried in the unit tests of
// ui::ExistingOpenChoice; here the dialog lets the program judge the name, and an existing
// file without extension opens as it is.
TEST_F(Commands, FileDialogsAreTitledInTheUiLanguageAndOpenJudgesTheTypedName) {
    WriteProfileString("CONFIG", "LANGFILE", "deutsch.lang", DataFolder() + "config.ini");
    const std::string folder = ScratchDir() + "/typed-names";
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto saveProject = [](const std::string& path, const std::string& title) {
        CAppData other;
        other.ResetProject();
        other.m_project.m_strTextMainTitle = title;
        other.m_project.m_strPath = path;
        FileError error;
        ASSERT_TRUE(other.SaveProject(&error)) << error.Text();
    };
    // Two files that differ only by the extension, with different titles, so the test can tell
    // which of them Open loaded.
    saveProject(folder + "/notes", "Notes without extension");
    saveProject(folder + "/notes.zelk", "Notes with extension");
    OpenWindow();
    ASSERT_EQ(g_appData.m_nLanguage, 1);

    std::vector<std::string> titles;
    bool toolkitChecksExistence = false;
    for (const std::string name : {"notes", "notes.zelk"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        wxTEST_DIALOG(ClickButton(ui::kLayoutOpen),
                      ExpectDialog<wxFileDialog>([&](wxFileDialog* d) {
                          titles.push_back(zwx::ToUtf8(d->GetMessage()));
                          // The toolkit's own check would refuse a name before the default
                          // extension is tried.
                          toolkitChecksExistence |= d->HasFlag(wxFD_FILE_MUST_EXIST);
                          d->SetPath(zwx::FromUtf8(path));
                          // The test waits until the dialog reports the path back, for at most
                          // 30000 ms; the result of the wait is not checked here, the expectations
                          // below decide.
                          PumpUntil([&] { return d->GetPath() == zwx::FromUtf8(path); }, 30000);
                          return wxID_OK;
                      }));
        // Typing "notes" opens the file "notes" itself, not "notes.zelk".
        EXPECT_EQ(g_appData.m_project.m_strPath, path);
        EXPECT_EQ(g_appData.m_project.m_strTextMainTitle,
                  name == "notes" ? "Notes without extension" : "Notes with extension");
    }
    EXPECT_FALSE(toolkitChecksExistence);

    // Save As is cancelled at once; only its title is collected.
    wxTEST_DIALOG(ClickButton(ui::kLayoutSaveAs), ExpectDialog<wxFileDialog>([&](wxFileDialog* d) {
                      titles.push_back(zwx::ToUtf8(d->GetMessage()));
                      return wxID_CANCEL;
                  }));

    // The build dialog's output choice is titled as its button.
    g_appData.m_project.m_strSourceFolder = folder + "/";
    wxTEST_DIALOG(ClickButton(ui::kLayoutBuild),
                  ExpectDialog<zwx::BuildDialog>([](zwx::BuildDialog* d) {
                      // Choosing the output inside the build dialog opens a file dialog, which the
                      // next expectation answers.
                      d->Logic().OnSelectOutput();
                      return wxID_CANCEL;
                  }),
                  ExpectDialog<wxFileDialog>([&](wxFileDialog* d) {
                      titles.push_back(zwx::ToUtf8(d->GetMessage()));
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(titles, (std::vector<std::string>{"Projekt öffnen", "Projekt öffnen",
                                                "Speichern unter", "Ausgabe wählen"}));
}

TEST_F(Commands, BuildFromTheProgressDialogShowsFinalCountersAndOpensThePage) {
    OpenWindow();
    SetUpBuild("small-build");
    WriteFile(m_tree + "/src/a.txt", "a");
    WriteFile(m_tree + "/src/b.txt", "bb");
    WriteFile(m_tree + "/src/sub/c.txt", "ccc");
    // Keys 0, 1 and 2 hold the title, the source folder and the total before the start; the
    // controls' own ids hold the counters after the end.
    std::map<int, std::string> shown;
    // cancelled starts true, so the check that it is false only passes if the dialog really
    // reports an uncancelled end.
    bool ended = false, cancelled = true;
    wxTEST_DIALOG(
        ClickButton(ui::kLayoutBuild), ExpectDialog<zwx::BuildDialog>([&](zwx::BuildDialog* d) {
            shown[0] = zwx::ToUtf8(d->GetTitle());
            shown[1] = d->ControlText(ui::kProgressSourceFolder);
            shown[2] = d->ControlText(ui::kProgressTotalFiles);
            d->Logic().OnStart();
            // The build runs while the events are pumped; the test waits at most 30000 ms for it
            // to end.
            ended = PumpUntil([&] { return d->Logic().HasEnded(); }, 30000);
            cancelled = d->Logic().WasCancelled();
            for (ui::ProgressControl c : {ui::kProgressTotalFolders, ui::kProgressTotalFiles,
                                          ui::kProgressIndexedFolders, ui::kProgressIndexedFiles})
                shown[c] = d->ControlText(c);
            return wxID_OK;
        }));
    ASSERT_TRUE(ended);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(shown[0], LanguageTexts[214]);
    EXPECT_EQ(shown[1], m_tree + "/src/");
    EXPECT_EQ(shown[2], "0");
    // The three files, two in src and one in src/sub, give 3 files and 1 folder.
    EXPECT_EQ(shown[ui::kProgressTotalFolders], "1");
    EXPECT_EQ(shown[ui::kProgressTotalFiles], "3");
    EXPECT_EQ(shown[ui::kProgressIndexedFolders], "1");
    EXPECT_EQ(shown[ui::kProgressIndexedFiles], "3");
    EXPECT_TRUE(fs::exists(m_tree + "/out/index.html"));
    // The finished page is handed to the desktop to open after the build; the test waits for that
    // to happen.
    ASSERT_TRUE(PumpUntil([] { return !DesktopOpened().empty(); }));
    EXPECT_EQ(DesktopOpened(), std::vector<std::string>{m_tree + "/out/index.html"});
}

TEST_F(Commands, CancelDuringALargeBuildOpensNothing) {
    OpenWindow();
    SetUpBuild("large-build");
    // 40 folders of 500 empty files each, 20,000 files in all, keep the scan busy long enough for
    // the cancel to come while it runs.
    for (int f = 0; f < 40; ++f) {
        const std::string sub = m_tree + "/src/d" + std::to_string(f) + "/";
        fs::create_directories(sub);
        for (int i = 0; i < 500; ++i) std::ofstream(sub + "f" + std::to_string(i) + ".txt");
    }
    // The earlier page must survive a cancelled build unchanged.
    WriteFile(m_tree + "/out/index.html", "previous index");
    bool runningAtCancel = false, ended = false, cancelled = false;
    wxTEST_DIALOG(ClickButton(ui::kLayoutBuild),
                  ExpectDialog<zwx::BuildDialog>([&](zwx::BuildDialog* d) {
                      // Cancel at once: 20,000 files keep the scan busy long after it.
                      d->Logic().OnStart();
                      // This is read right after the start; if the build had already ended, the
                      // cancel below would prove nothing.
                      runningAtCancel = d->Logic().IsRunning() && !d->Logic().HasEnded();
                      d->Logic().OnCancel();  // the Cancel button while the build runs
                      ended = PumpUntil([&] { return d->Logic().HasEnded(); }, 30000);
                      cancelled = d->Logic().WasCancelled();
                      return wxID_OK;
                  }));
    ASSERT_TRUE(runningAtCancel) << "the build ended before it could be cancelled";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ReadFile(m_tree + "/out/index.html"), "previous index");
    EXPECT_TRUE(DesktopOpenedSoFar().empty());
}

TEST_F(Commands, IndexFolderButtonTakesTheFolderFromTheFolderDialog) {
    OpenWindow();
    const std::string folder = ScratchDir() + "/picked folder";
    fs::create_directories(folder);
    std::string title;
    wxTEST_DIALOG(ClickButton(ui::kLayoutIndexFolder),
                  ExpectDialog<wxDirDialog>([&](wxDirDialog* d) {
                      title = zwx::ToUtf8(d->GetMessage());
                      // The path is set through the base class of the folder dialog.
                      d->wxDirDialogBase::SetPath(zwx::FromUtf8(folder));
                      return wxID_OK;
                  }));
    EXPECT_EQ(title, LanguageTexts[60]);
    // The chosen folder is stored with a trailing slash added.
    EXPECT_EQ(g_appData.m_project.m_strSourceFolder, folder + "/");
    EXPECT_NE(Shown("FOLDER").find(folder + "/"), std::string::npos) << Shown("FOLDER");

    // Cancel keeps the folder.
    wxTEST_DIALOG(ClickButton(ui::kLayoutIndexFolder),
                  ExpectDialog<wxDirDialog>([](wxDirDialog*) { return wxID_CANCEL; }));
    EXPECT_EQ(g_appData.m_project.m_strSourceFolder, folder + "/");
}

TEST_F(Commands, FolderWhoseNameIsNotUtf8KeepsItsBytesAndShowsAReplacementCharacter) {
    // A Linux name is bytes: the setting keeps them (the build lists that very folder); the
    // page shows U+FFFD in place of the byte that is not UTF-8.
    OpenWindow();
    // The byte 0xE4 on its own is not valid UTF-8, so the folder name cannot be converted to text
    // without loss.
    const std::string folder = ScratchDir() + "/l\xE4tin";
    fs::create_directories(folder);
    wxTEST_DIALOG(ClickButton(ui::kLayoutIndexFolder),
                  ExpectDialog<wxDirDialog>([&](wxDirDialog* d) {
                      d->wxDirDialogBase::SetPath(zwx::FromPath(folder));
                      return wxID_OK;
                  }));
    EXPECT_EQ(g_appData.m_project.m_strSourceFolder, folder + "/");
    // EF BF BD is the UTF-8 form of U+FFFD, which the page shows in place of the byte.
    const std::string shown = ScratchDir() + "/l\xEF\xBF\xBDtin/";
    EXPECT_NE(Shown("FOLDER").find(shown), std::string::npos) << Shown("FOLDER");
}

// The real modal loop, typed into by the mouse-and-keyboard simulator: Enter in the field is Ok.
TEST_F(Commands, EnterInTheTextEditFieldIsOk) {
    OpenSettingsPage();
    bool typed = false;
    const auto start = std::chrono::steady_clock::now();
    // The timer fires inside the dialog's modal loop, because Navigate blocks until the dialog
    // closes; it polls every 50 ms.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<zwx::TextEditDialog*>(w);
            if (!d || !d->IsModal()) continue;
            // Keys are sent once, and only when the dialog is active, so they go to its field and
            // not to the main window.
            if (!typed && d->IsActive()) {
                wxUIActionSimulator sim;
                sim.Text("abc");
                sim.Char(WXK_RETURN);
                typed = true;
            } else if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                // Never wait for a person: a dialog that does not close in time is cancelled.
                d->EndModal(wxID_CANCEL);
            }
        }
    });
    poll.Start(50);
    // This returns only after the dialog has closed, either by the typed Enter or by the cancel
    // after 10 seconds.
    Navigate(std::string(kCommand) + "maintitle");
    EXPECT_TRUE(typed);
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "abc");
    EXPECT_EQ(Shown("MAINTITLE"), "abc");
}

// Enter in the pattern field presses Add, the default button, and the dialog stays open.
TEST_F(Commands, EnterInThePatternFieldAddsThePattern) {
    OpenSettingsPage();
    // step 0 types ".TXT" and Enter, step 1 waits for the entry to be listed and presses Ok, and
    // step 2 means it is done.
    int step = 0;
    std::vector<std::string> listedAfterEnter;
    const auto start = std::chrono::steady_clock::now();
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* d = dynamic_cast<zwx::PatternListDialog*>(w);
            if (!d || !d->IsModal()) continue;
            if (step == 0 && d->IsActive()) {
                d->EditField()->SetFocus();
                wxUIActionSimulator sim;
                sim.Text(".TXT");
                sim.Char(WXK_RETURN);
                step = 1;
            } else if (step == 1 && !d->Model().Entries().empty()) {
                listedAfterEnter = d->Model().Entries();
                d->PressOk();
                step = 2;
            } else if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                d->EndModal(wxID_CANCEL);  // never wait for a person
            }
        }
    });
    poll.Start(50);
    Navigate(std::string(kCommand) + "excludes");
    EXPECT_EQ(step, 2);
    // The typed ".TXT" is listed in lower case, and Enter added it while the dialog stayed open.
    EXPECT_EQ(listedAfterEnter, std::vector<std::string>{".txt"});
    EXPECT_EQ(g_appData.m_project.m_excludes, std::vector<std::string>{".txt"});
}

}  // namespace
}  // namespace wintest
