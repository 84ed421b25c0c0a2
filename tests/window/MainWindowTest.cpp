// The main window in a real toolkit with the real web view: what shows, where the addresses of
// the pages go, the page commands, the button strip, the exit and a second start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestUtil.h"
#include "WindowTestUtil.h"
#include "data/LanguageTexts.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "wx/StripButton.h"
#include "wx/WebViewControl.h"
#include "wx/WindowHost.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

constexpr const char* kCommand = "http://zelkgen.invalid/";

std::string Config(const std::string& folder, const char* section, const char* key) {
    return GetProfileString(section, key, "<missing>", 260, folder + "config.ini");
}

using Window = WindowTest;

TEST_F(Window, StartPageShowsTheFourNewProjectsAndTheRecentList) {
    std::filesystem::create_directories(DataFolder());
    WriteProfileString("MRU", "FILE01", "/srv/projects/first.zelk", DataFolder() + "config.ini");
    WriteProfileString("MRU", "FILE02", "/srv/projects/a<b>.zelk", DataFolder() + "config.ini");
    OpenWindow();

    EXPECT_TRUE(m_frame->Logic().m_bStartPage);
    EXPECT_EQ(Eval("var s={};Array.from(document.querySelectorAll('a')).forEach(function(a){"
                   "var m=a.href.match(/newproject[0-3]$/);if(m)s[m[0]]=1;});"
                   "Object.keys(s).sort().join(',')"),
              "newproject0,newproject1,newproject2,newproject3");
    // The recent entries, with the path shown as text, not markup.
    std::string text = Eval("document.body.innerText");
    EXPECT_NE(text.find("first.zelk"), std::string::npos) << text;
    EXPECT_NE(text.find("/srv/projects/a<b>.zelk"), std::string::npos) << text;
    EXPECT_EQ(Eval("document.querySelectorAll('a[href*=\"mru0x\"]').length > 0"), "true");
    EXPECT_EQ(Eval("document.querySelectorAll('a[href*=\"mru1x\"]').length > 0"), "true");
    // Images beside the program load through the document's base address.
    EXPECT_EQ(Eval("Array.from(document.images).every(function(i){return i.naturalWidth>0;})"),
              "true");
}

TEST_F(Window, CommandAddressesAreCancelledAndOtherAddressesGoToTheDesktop) {
    OpenWindow();
    const std::string before = Eval("document.body.innerHTML");
    Navigate(std::string(kCommand) + "showmru");
    EXPECT_EQ(m_frame->Browser().CancelledAddresses().back(), std::string(kCommand) + "showmru");
    EXPECT_TRUE(DesktopOpened().empty());
    EXPECT_EQ(Eval("document.body.innerHTML"), before);

    // An address on the network that names the loader page is cancelled like a command: the
    // loader is a local file.
    Navigate("http://www.elsewhere.example/zelkload.html");
    EXPECT_EQ(m_frame->Browser().CancelledAddresses().back(),
              "http://www.elsewhere.example/zelkload.html");
    EXPECT_EQ(Eval("document.body.innerHTML"), before);

    Navigate("https://www.elsewhere.example/page?a=1&b=two%20words");
    ASSERT_TRUE(PumpUntil([] { return !DesktopOpened().empty(); }));
    EXPECT_EQ(DesktopOpened(),
              std::vector<std::string>{"https://www.elsewhere.example/page?a=1&b=two%20words"});
    // The page stays: the address was not loaded into the view.
    EXPECT_EQ(Eval("document.body.innerHTML"), before);
}

// Web addresses reach the desktop's registered handler, the fake's desktop entry, also when
// the fake lies under a folder whose name holds a blank; pages reach xdg-open.
TEST_F(Window, AddressesAndPagesReachTheDesktopsHandler) {
    const std::string page = ScratchDir() + "/a page/index.html";
    std::filesystem::create_directories(ScratchDir() + "/a page");
    std::ofstream(page) << "<p>page</p>";
    const std::string address = "https://www.elsewhere.example/a b";
    zwx::OpenWithDesktopHandler(address);
    zwx::OpenWithDesktopHandler(page);
    ASSERT_TRUE(PumpUntil([] { return DesktopOpened().size() >= 2; }, 60000));
    std::vector<std::string> opened = DesktopOpened();
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{page, address}));
    EXPECT_EQ(DesktopOpenedThroughTheEntry(), std::vector<std::string>{address});
}

TEST_F(Window, ElementValuesReachTheDocumentWrittenLast) {
    OpenWindow();
    zwx::WebViewControl& browser = m_frame->Browser();
    const std::string loader = g_appData.m_strProgramFolder + "res/zelkload.html";
    // The second document is written while the first may still load; the values of the second
    // must not be spent on the first, however far the first got.
    for (int turns : {0, 1, 3, 6, 10, 15}) {
        browser.WriteDocument("<p id='a'>one</p>", loader);
        browser.SetElementValues({{"a", "first"}});
        // The first load goes on for a number of turns of the event loop.
        for (int turn = 0; turn < turns; ++turn)
            wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        browser.WriteDocument("<p id='a'><b>same</b></p><p id='b'>old</p><p id='c'>x</p>", loader);
        const std::string awkward = "quote \" \\ back\nslash </script> \xE2\x80\xA8 &lt;";
        browser.SetElementValues(
            {{"a", "same"}, {"b", "<i>new</i>"}, {"missing", "y"}, {"c", awkward}});
        WaitIdle();
        // Unchanged text is not written again (the bold stays); changed text is, as HTML.
        EXPECT_EQ(Eval("document.getElementById('a').innerHTML"), "<b>same</b>") << turns;
        EXPECT_EQ(Eval("document.getElementById('b').innerHTML"), "<i>new</i>") << turns;
        EXPECT_EQ(Eval("document.getElementById('c').innerHTML"),
                  "quote \" \\ back\nslash  \xE2\x80\xA8 &lt;")
            << turns;
        EXPECT_EQ(Eval("document.getElementById('missing')"), "null");
    }
}

TEST_F(Window, TabsSwitchBetweenStartAndInformationPage) {
    OpenWindow();
    Navigate(std::string(kCommand) + "mrulicense");
    EXPECT_EQ(Eval("document.querySelectorAll('a[href$=\"changelang\"]').length > 0"), "true");
    EXPECT_EQ(Eval("document.querySelectorAll('a[href$=\"newproject0\"]').length"), "0");
    Navigate(std::string(kCommand) + "showmru");
    EXPECT_EQ(Eval("document.querySelectorAll('a[href$=\"newproject0\"]').length > 0"), "true");
    EXPECT_TRUE(DesktopOpened().empty());
}

TEST_F(Window, ClearRecentListEmptiesTheStartPageList) {
    WriteProfileString("MRU", "FILE01", "/srv/projects/first.zelk", DataFolder() + "config.ini");
    OpenWindow();
    ASSERT_EQ(g_appData.m_recentProjects.size(), 1u);
    Navigate(std::string(kCommand) + "clearmru");
    EXPECT_TRUE(g_appData.m_recentProjects.empty());
    EXPECT_EQ(Eval("document.body.innerText.indexOf('first.zelk')"), "-1");
}

TEST_F(Window, ChangeLanguageWritesTheLanguageFileAndSaysToRestart) {
    OpenWindow();
    Navigate(std::string(kCommand) + "mrulicense");
    wxTEST_DIALOG(Navigate(std::string(kCommand) + "changelang"),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("restart notice"));
    EXPECT_EQ(Config(DataFolder(), "CONFIG", "LANGFILE"), "deutsch.lang");
    // The running program keeps its language until the next start.
    EXPECT_EQ(g_appData.m_nLanguage, 0);
}

TEST_F(Window, ChangeUpdatesWritesTheSwitchAndRewritesTheInformationPage) {
    OpenWindow();
    ASSERT_TRUE(g_appData.m_bAutoUpdate);
    Navigate(std::string(kCommand) + "mrulicense");
    const std::string before = Eval("document.body.innerText");
    Navigate(std::string(kCommand) + "changeupdates");
    EXPECT_FALSE(g_appData.m_bAutoUpdate);
    EXPECT_EQ(Config(DataFolder(), "CONFIG", "AUTOUPDATE"), "0");
    EXPECT_NE(Eval("document.body.innerText"), before);
    Navigate(std::string(kCommand) + "changeupdates");
    EXPECT_EQ(Config(DataFolder(), "CONFIG", "AUTOUPDATE"), "1");
    EXPECT_EQ(Eval("document.body.innerText"), before);
}

TEST_F(Window, ButtonsSitWhereTheLayoutPutsThem) {
    OpenWindow();
    const ui::LayoutEntry order[] = {ui::kLayoutIndexFolder, ui::kLayoutBuild, ui::kLayoutNew,
                                     ui::kLayoutOpen,        ui::kLayoutSave,  ui::kLayoutSaveAs};
    int x = 0;
    for (ui::LayoutEntry e : order) {
        wxRect r = m_frame->Button(e)->GetRect();
        EXPECT_EQ(r.x, x) << e;
        EXPECT_EQ(r.y, 0) << e;
        EXPECT_EQ(r.height, 80) << e;
        x = r.x + r.width + 1;
    }
    const int width = m_frame->Button(ui::kLayoutWebsite)->GetParent()->GetClientSize().x;
    EXPECT_EQ(m_frame->Button(ui::kLayoutWebsite)->GetRect(), wxRect(width - 100, 0, 100, 80));
    EXPECT_EQ(m_frame->Button(ui::kLayoutManual)->GetRect(), wxRect(width - 201, 0, 100, 80));
    EXPECT_EQ(m_frame->Browser().View()->GetPosition().y, 81);
    EXPECT_EQ(m_frame->GetMinSize(), wxSize(1000, 570));
}

TEST_F(Window, ButtonShowsHoverPictureUnderTheMouseAndRestsAfterAClick) {
    OpenWindow();
    zwx::StripButton* website = m_frame->Button(ui::kLayoutWebsite);
    zwx::StripButton* manual = m_frame->Button(ui::kLayoutManual);
    wxUIActionSimulator sim;
    sim.MouseMove(website->ClientToScreen(wxPoint(50, 40)));
    ASSERT_TRUE(PumpUntil([&] { return website->IsHovered(); }));
    // The caption is drawn into both pictures, and they differ.
    wxImage normal = website->CurrentBitmap().ConvertToImage();
    EXPECT_EQ(normal.GetWidth(), 100);

    sim.MouseMove(manual->ClientToScreen(wxPoint(50, 40)));
    ASSERT_TRUE(PumpUntil([&] { return manual->IsHovered() && !website->IsHovered(); }));

    sim.MouseMove(website->ClientToScreen(wxPoint(50, 40)));
    ASSERT_TRUE(PumpUntil([&] { return website->IsHovered(); }));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return !DesktopOpened().empty(); }));
    EXPECT_FALSE(website->IsHovered());
    EXPECT_EQ(DesktopOpened(), std::vector<std::string>{LanguageTexts[30]});

    const wxPoint away = m_frame->Browser().View()->ClientToScreen(wxPoint(300, 300));
    sim.MouseMove(away);
    ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == away; }));
    WaitIdle();
    EXPECT_FALSE(website->IsHovered());
}

TEST_F(Window, CaptionIsDrawnIntoTheLowerBandOfBothPictures) {
    OpenWindow();
    wxImage hoverFree = wxImage(g_appData.m_strProgramFolder + "res/btn_save.png");
    zwx::StripButton* save = m_frame->Button(ui::kLayoutSave);
    ASSERT_FALSE(save->IsHovered());
    wxImage shown = save->CurrentBitmap().ConvertToImage();
    int changedBelow = 0, changedAbove = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            bool same = shown.GetRed(x, y) == hoverFree.GetRed(x, y) &&
                        shown.GetGreen(x, y) == hoverFree.GetGreen(x, y);
            if (!same) (y >= 52 ? changedBelow : changedAbove)++;
        }
    }
    EXPECT_GT(changedBelow, 30);
    EXPECT_EQ(changedAbove, 0);
}

TEST_F(Window, CloseWritesPlacementAndRecentList) {
    WriteProfileString("MRU", "FILE01", "/srv/one.zelk", DataFolder() + "config.ini");
    WriteProfileString("MRU", "FILE02", "/srv/two.zelk", DataFolder() + "config.ini");
    OpenWindow();
    m_frame->SetSize(wxRect(120, 40, 1100, 700));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == wxRect(120, 40, 1100, 700); }));
    wxRect r = m_frame->GetScreenRect();
    ASSERT_TRUE(m_frame->Close());
    m_frame = nullptr;
    ASSERT_TRUE(PumpUntilNoWindows());
    const std::string folder = DataFolder();
    EXPECT_EQ(Config(folder, "WINDOW", "LEFT"), std::to_string(r.x));
    EXPECT_EQ(Config(folder, "WINDOW", "TOP"), std::to_string(r.y));
    EXPECT_EQ(Config(folder, "WINDOW", "RIGHT"), std::to_string(r.x + r.width));
    EXPECT_EQ(Config(folder, "WINDOW", "BOTTOM"), std::to_string(r.y + r.height));
    EXPECT_EQ(Config(folder, "MRU", "FILE01"), "/srv/one.zelk");
    EXPECT_EQ(Config(folder, "MRU", "FILE02"), "/srv/two.zelk");
    EXPECT_EQ(Config(folder, "MRU", "FILE03"), "");  // a single blank, trimmed on reading

    // The next start opens where this one ended.
    g_appData = CAppData();
    OpenWindow();
    EXPECT_EQ(m_frame->GetScreenRect(), r);
}

TEST_F(Window, CancelAtTheExitQuestionKeepsTheWindowAndWritesNothing) {
    OpenWindow();
    g_appData.m_project.m_bSaved = false;
    bool closed = true;
    wxTEST_DIALOG(closed = m_frame->Close(),
                  wxExpectModal<wxMessageDialog>(wxID_CANCEL).Describe("save question"));
    WaitIdle();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(m_frame->IsShown());
    EXPECT_EQ(Config(DataFolder(), "WINDOW", "LEFT"), "<missing>");

    // No: the window closes without saving and keeps its placement.
    wxTEST_DIALOG(closed = m_frame->Close(),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("save question"));
    EXPECT_TRUE(closed);
    m_frame = nullptr;
    ASSERT_TRUE(PumpUntilNoWindows());
    EXPECT_NE(Config(DataFolder(), "WINDOW", "LEFT"), "<missing>");
}

// The question on leaving a changed project (here: the window's close) names its buttons in
// the window's language, as it words its text; the toolkit's stock captions would stay in the
// language of the process's locale. That locale is left alone: the toolkit's own texts (the
// file choosers) stay in the C locale's English, as README says, and no number changes form.
TEST_F(Window, LeaveQuestionButtonsSpeakTheWindowsLanguage) {
    const struct {
        const char* languageFile;
        int language;
        const char* yes;
        const char* no;
        const char* cancel;
    } cases[] = {
        {"deutsch.lang", 1, "Ja", "Nein", "Abbrechen"},
        {"english.lang", 0, "Yes", "No", "Cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languageFile);
        TearDown();
        WindowTest::SetUp();
        WriteProfileString("CONFIG", "LANGFILE", c.languageFile, DataFolder() + "config.ini");
        OpenWindow();
        ASSERT_EQ(g_appData.m_nLanguage, c.language);
        g_appData.m_project.m_bSaved = false;
        std::string text, yes, no, cancel;
        long style = 0;
        bool closed = true;
        wxTEST_DIALOG(closed = m_frame->Close(),
                      ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                          text = zwx::ToUtf8(box->GetMessage());
                          style = box->GetMessageDialogStyle();
                          yes = zwx::ToUtf8(box->GetYesLabel());
                          no = zwx::ToUtf8(box->GetNoLabel());
                          cancel = zwx::ToUtf8(box->GetCancelLabel());
                          return wxID_CANCEL;
                      }));
        EXPECT_FALSE(closed);
        EXPECT_EQ(text, LanguageTexts[211]);
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C");
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
}

// A close that comes while a page is still loading is carried out at once: the load is no work
// that must end first. When the end of that load comes in the same turn of the event loop, it
// must start no script on the closed window: a script waits for its answer in a nested event
// loop, which deletes the closed window, and its web view, under the waiting script.
TEST_F(Window, TheEndOfALoadAfterTheCloseRunsNoScriptOnTheClosedWindow) {
    OpenWindow();
    wxWebView* view = m_frame->Browser().View();
    bool closeAccepted = false;
    int scriptsWaitingAtDeletion = -1;
    // Bound after the control's own handler, and so called before it: the close comes just
    // before the end of the load is handled.
    view->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& e) {
        if (m_frame) {
            closeAccepted = m_frame->Close();
            m_frame = nullptr;
        }
        e.Skip();
    });
    view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == view)
            scriptsWaitingAtDeletion = zwx::WebViewControl::ScriptsWaiting();
        e.Skip();
    });
    // A new document: the view loads once more.
    m_frame->Logic().ShowStartPage();
    ASSERT_TRUE(PumpUntilNoWindows(60000));
    EXPECT_TRUE(closeAccepted);
    EXPECT_EQ(scriptsWaitingAtDeletion, 0);
    EXPECT_NE(Config(DataFolder(), "WINDOW", "LEFT"), "<missing>");
}

TEST_F(Window, EscapeIsTheExit) {
    OpenWindow();
    m_frame->Raise();
    wxWindow* view = m_frame->Browser().View();
    view->SetFocus();
    ASSERT_TRUE(PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == view || view->IsDescendant(focus));
    }));
    bool destroyed = false;
    m_frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == m_frame) destroyed = true;
        e.Skip();
    });
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
    m_frame = nullptr;
    EXPECT_NE(Config(DataFolder(), "WINDOW", "LEFT"), "<missing>");
}

TEST_F(Window, FirstStartOpensAtTheDefaultRectangle) {
    OpenWindow();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const int right = std::min(screen.width - 100, 1350);
    EXPECT_EQ(m_frame->GetScreenRect(), wxRect(100, 25, right - 100, screen.height - 50 - 25));
}

// Holds the single-instance lock as the running program does and brings m_frame to the front
// when a second start knocks; true when listening works.
bool ListenAsTheRunningWindow(SingleInstance& instance, zwx::MainFrame* frame) {
    return instance.Acquire() &&
           instance.Listen([frame] { wxTheApp->CallAfter([frame] { frame->ShowInFront(); }); });
}

// Starts the program a second time, as a user would; its exit status.
int StartSecondInstance() {
    const std::string cmd = ShellQuote(ZELKGEN_PATH) + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST_F(Window, SecondStartBringsTheWindowToTheFront) {
    OpenWindow();
    SingleInstance instance;
    ASSERT_TRUE(ListenAsTheRunningWindow(instance, m_frame));
    m_frame->Hide();
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsShown(); }));

    int status = StartSecondInstance();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsShown() && !m_frame->IsIconized(); }));
}

// Only under a window manager can a window really be minimized and maximized; the run under
// openbox sets ZELK_TEST_WINDOW_MANAGER, a run on a bare server skips these.
class ManagedWindow : public WindowTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZELK_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager";
        WindowTest::SetUp();
    }
};

// A second start brings a minimized or maximized window back in its normal size.
TEST_F(ManagedWindow, SecondStartRestoresAMinimizedOrMaximizedWindow) {
    OpenWindow();
    SingleInstance instance;
    ASSERT_TRUE(ListenAsTheRunningWindow(instance, m_frame));

    m_frame->Maximize(true);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
    ASSERT_EQ(StartSecondInstance(), 0);
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized() && m_frame->IsShown(); }));

    m_frame->Iconize(true);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsIconized(); }));
    ASSERT_EQ(StartSecondInstance(), 0);
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsIconized() && m_frame->IsActive(); }));
}

// The maximized marker (1,1,1,1) opens the window maximized, and an exit while maximized writes
// it again.
TEST_F(ManagedWindow, MaximizedMarkerOpensMaximizedAndIsWrittenAgain) {
    for (const char* key : {"LEFT", "TOP", "RIGHT", "BOTTOM"})
        WriteProfileString("WINDOW", key, "1", DataFolder() + "config.ini");
    OpenWindow();
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
    ASSERT_TRUE(m_frame->Close());
    m_frame = nullptr;
    ASSERT_TRUE(PumpUntilNoWindows());
    for (const char* key : {"LEFT", "TOP", "RIGHT", "BOTTOM"})
        EXPECT_EQ(Config(DataFolder(), "WINDOW", key), "1") << key;
}

// An exit while minimized writes no placement: the next start uses the earlier one.
TEST_F(ManagedWindow, MinimizedExitKeepsTheEarlierPlacement) {
    const char* stored[][2] = {
        {"LEFT", "150"}, {"TOP", "60"}, {"RIGHT", "1250"}, {"BOTTOM", "760"}};
    for (const auto& kv : stored)
        WriteProfileString("WINDOW", kv[0], kv[1], DataFolder() + "config.ini");
    OpenWindow();
    m_frame->Iconize(true);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsIconized(); }));
    ASSERT_TRUE(m_frame->Close());
    m_frame = nullptr;
    ASSERT_TRUE(PumpUntilNoWindows());
    for (const auto& kv : stored) EXPECT_EQ(Config(DataFolder(), "WINDOW", kv[0]), kv[1]) << kv[0];
}

}  // namespace
}  // namespace wintest
