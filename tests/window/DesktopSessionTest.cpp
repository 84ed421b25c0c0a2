// The window in a desktop session: placement under a window manager, keys in the dialogs while
// they work, the strip's hover after a click, a quiet start, and the page's headings in the
// fonts a Linux desktop has.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/display.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OutsideClient.h"
#include "TestUtil.h"
#include "WindowTestUtil.h"
#include "platform/IniFile.h"
#include "ui/Main.h"
#include "wx/BuildDialog.h"
#include "wx/PatternListDialog.h"
#include "wx/Pictures.h"
#include "wx/StartHost.h"
#include "wx/StripButton.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

std::string Config(const std::string& folder, const char* key) {
    return GetProfileString("WINDOW", key, "<missing>", 260, folder + "config.ini");
}

// What the process writes to standard error while action runs (the toolkit's warnings go
// there).
std::string StandardErrorDuring(const std::function<void()>& action) {
    const std::string path = ScratchDir() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
        action();
        return {};
    }
    dup2(fileno(file), 2);
    action();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    return ReadFile(path);
}

// The lines of text that are warnings or criticals of the toolkit or its libraries.
std::string ToolkitWarnings(const std::string& text) {
    std::istringstream in(text);
    std::string found;
    for (std::string line; std::getline(in, line);) {
        if (line.find("-CRITICAL") != std::string::npos ||
            line.find("-WARNING") != std::string::npos ||
            line.find("WARNING **") != std::string::npos)
            found += line + "\n";
    }
    return found;
}

// The rectangle of a first start on this display.
wxRect DefaultRectangle() {
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const int right = std::min(screen.width - 100, 1350);
    return wxRect(100, 25, right - 100, screen.height - 50 - 25);
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs step every few milliseconds on the event loop, also inside a modal dialog's loop, until
// it returns true: the person in front of a real dialog.
class Stepper : public wxTimer {
public:
    explicit Stepper(std::function<bool()> step) : m_step(std::move(step)) { Start(10); }
    void Notify() override {
        if (m_step()) Stop();
    }

private:
    std::function<bool()> m_step;
};

// The modal dialog of type T on the screen, if any.
template <class T>
T* ShownModal() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<T*>(w);
        if (dialog && dialog->IsModal() && dialog->IsShownOnScreen()) return dialog;
    }
    return nullptr;
}

// The centre of a window in screen coordinates.
wxPoint ScreenCentre(wxWindow* w) {
    return w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
}

class SessionTest : public WindowTest {
protected:
    // Closes the window as a person would and waits until it is gone.
    void CloseWindow() {
        auto destroyed = std::make_shared<bool>(false);
        wxWindow* frame = m_frame;
        m_frame->Bind(wxEVT_DESTROY, [destroyed, frame](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == frame) *destroyed = true;
            e.Skip();
        });
        ASSERT_TRUE(m_frame->Close());
        ASSERT_TRUE(PumpUntil([&] { return *destroyed; }));
        m_frame = nullptr;
    }
    // Opens the window at a stored rectangle, moves it elsewhere as another client 1 s after
    // it appeared, and checks that it stays there through its first seconds and that the exit
    // writes that rectangle.
    void CheckAMoveOneSecondAfterTheStartIsKept() {
        const char* stored[][2] = {
            {"LEFT", "150"}, {"TOP", "100"}, {"RIGHT", "1250"}, {"BOTTOM", "800"}};
        for (const auto& kv : stored)
            WriteProfileString("WINDOW", kv[0], kv[1], DataFolder() + "config.ini");
        OutsideClient x;
        ASSERT_TRUE(x.Ok());
        m_frame = zwx::StartMainWindow(g_appData);
        m_frame->Show();
        unsigned long window = 0;
        ASSERT_TRUE(PumpUntil([&] {
            return (window = x.FindWindow(getpid(), zwx::ToUtf8(m_frame->GetTitle()))) != 0;
        }));
        const auto appeared = Clock::now();
        EXPECT_TRUE(PumpUntil([&] {
            return m_frame->GetScreenRect() == wxRect(150, 100, 1100, 700);
        })) << Describe(m_frame->GetScreenRect());
        // A busy machine may report the manager's placement late: the move comes once the
        // window has settled, and not before a second has passed.
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->Settling(); }));
        PumpUntil([&] { return Clock::now() - appeared >= std::chrono::seconds(1); });
        const wxRect moved(340, 180, 1100, 700);
        x.MoveWindow(window, moved.x, moved.y);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == moved; }))
            << Describe(m_frame->GetScreenRect());
        // It stays there while the window is new (its first 6 seconds).
        wxRect other = moved;
        PumpUntil(
            [&] {
                other = m_frame->GetScreenRect();
                return other != moved;
            },
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 appeared + std::chrono::seconds(6) - Clock::now())
                                 .count()));
        EXPECT_EQ(Describe(other), Describe(moved));
        WaitIdle();
        CloseWindow();
        EXPECT_EQ(Config(DataFolder(), "LEFT"), std::to_string(moved.x));
        EXPECT_EQ(Config(DataFolder(), "TOP"), std::to_string(moved.y));
        EXPECT_EQ(Config(DataFolder(), "RIGHT"), std::to_string(moved.GetRight() + 1));
        EXPECT_EQ(Config(DataFolder(), "BOTTOM"), std::to_string(moved.GetBottom() + 1));
    }
    // Opens the window of a first start and waits until it stands at its rectangle; the
    // toolkit's warnings meanwhile.
    std::string ToolkitWarningsOfStart() {
        std::string text = StandardErrorDuring([&] {
            OpenWindow();
            EXPECT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == DefaultRectangle(); }))
                << Describe(m_frame->GetScreenRect());
            WaitIdle();
        });
        return ToolkitWarnings(text);
    }
};

// Tests that need a window manager; the run under openbox sets ZELK_TEST_WINDOW_MANAGER.
class ManagedWindowSession : public SessionTest {
protected:
    void SetUp() override {
        if (!std::getenv("ZELK_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager";
        SessionTest::SetUp();
    }
};

// The first window of a process is shown before the toolkit knows the manager's frame
// extents, as at the program's start; CTest runs each of these tests in a process of its own.
using FirstWindow = ManagedWindowSession;

// The same on a bare X server, where no manager moves or frames the window.
using BareSession = SessionTest;

// The window is shown before its manager has framed it; the layout of that moment must not
// give any part a size the toolkit rejects. (First in this file: the first window of the
// process is the one shown before the frame's extents are known.)
TEST_F(ManagedWindowSession, StartShowsNoToolkitWarning) {
    EXPECT_EQ(ToolkitWarningsOfStart(), "");
}

TEST_F(BareSession, StartShowsNoToolkitWarning) { EXPECT_EQ(ToolkitWarningsOfStart(), ""); }

// The stored rectangle is where the window opens, and an exit there writes it back unchanged,
// start after start: the manager's decoration does not make it drift.
TEST_F(ManagedWindowSession, StoredRectangleOpensThereAndIsWrittenBackUnchanged) {
    const char* stored[][2] = {
        {"LEFT", "150"}, {"TOP", "100"}, {"RIGHT", "1250"}, {"BOTTOM", "800"}};
    for (const auto& kv : stored)
        WriteProfileString("WINDOW", kv[0], kv[1], DataFolder() + "config.ini");
    for (int start = 1; start <= 2; ++start) {
        g_appData = CAppData();
        OpenWindow();
        EXPECT_TRUE(PumpUntil(
            [&] { return m_frame->GetScreenRect() == wxRect(150, 100, 1100, 700); }, 3000))
            << "start " << start << ": " << Describe(m_frame->GetScreenRect());
        CloseWindow();
        for (const auto& kv : stored)
            EXPECT_EQ(Config(DataFolder(), kv[0]), kv[1]) << kv[0] << " after start " << start;
    }
}

// A move of the user while the window is new is the user's: moved elsewhere 1 s after it
// appeared, as xdotool or a drag on the title bar moves it, the window stays there through its
// first seconds and the exit writes that rectangle. Once as the first window of the process, as
// at the program's start, and once as a later one, which the manager frames at once.
TEST_F(FirstWindow, AMoveOneSecondAfterTheStartIsKeptAndWritten) {
    CheckAMoveOneSecondAfterTheStartIsKept();
}

TEST_F(ManagedWindowSession, AMoveOneSecondAfterTheStartIsKeptAndWritten) {
    CheckAMoveOneSecondAfterTheStartIsKept();
}

// A start with the maximized marker opens maximized; leaving that state (a double click on the
// title bar) gives the default rectangle of a first start, and the exit writes it.
TEST_F(FirstWindow, LeavingAMaximizedStartGivesTheDefaultRectangle) {
    for (const char* key : {"LEFT", "TOP", "RIGHT", "BOTTOM"})
        WriteProfileString("WINDOW", key, "1", DataFolder() + "config.ini");
    OpenWindow();
    ASSERT_NO_FATAL_FAILURE(LeaveMaximizedByTitleBar());
    const wxRect expected = DefaultRectangle();
    EXPECT_TRUE(PumpUntil([&] {
        return !m_frame->IsMaximized() && m_frame->GetScreenRect() == expected;
    })) << (m_frame->IsMaximized() ? "maximized " : "")
        << Describe(m_frame->GetScreenRect());
    WaitIdle();
    CloseWindow();
    EXPECT_EQ(Config(DataFolder(), "LEFT"), std::to_string(expected.x));
    EXPECT_EQ(Config(DataFolder(), "TOP"), std::to_string(expected.y));
    EXPECT_EQ(Config(DataFolder(), "RIGHT"), std::to_string(expected.x + expected.width));
    EXPECT_EQ(Config(DataFolder(), "BOTTOM"), std::to_string(expected.y + expected.height));
}

TEST_F(ManagedWindowSession, FirstStartOpensAtTheDefaultRectangle) {
    OpenWindow();
    const wxRect expected = DefaultRectangle();
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == expected; }, 3000))
        << Describe(m_frame->GetScreenRect());
    CloseWindow();
    EXPECT_EQ(Config(DataFolder(), "LEFT"), std::to_string(expected.x));
    EXPECT_EQ(Config(DataFolder(), "TOP"), std::to_string(expected.y));
    EXPECT_EQ(Config(DataFolder(), "RIGHT"), std::to_string(expected.x + expected.width));
    EXPECT_EQ(Config(DataFolder(), "BOTTOM"), std::to_string(expected.y + expected.height));
}

// After a click the button rests; the next move of the mouse over it, without leaving it,
// shows the hover picture again.
TEST_F(BareSession, MoveOverTheButtonAfterAClickShowsTheHoverPictureAgain) {
    OpenWindow();
    zwx::StripButton* website = m_frame->Button(ui::kLayoutWebsite);
    wxUIActionSimulator sim;
    sim.MouseMove(website->ClientToScreen(wxPoint(50, 40)));
    ASSERT_TRUE(PumpUntil([&] { return website->IsHovered(); }, 3000));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return !DesktopOpened().empty(); }));
    ASSERT_FALSE(website->IsHovered());

    sim.MouseMove(website->ClientToScreen(wxPoint(60, 45)));
    EXPECT_TRUE(PumpUntil([&] { return website->IsHovered(); }, 3000));
}

// Start, then Esc while the build runs: wherever the focus went when Start was disabled, the
// dialog closes at once, the earlier main page stays and nothing is opened.
TEST_F(ManagedWindowSession, EscapeDuringABuildCancelsIt) {
    OpenWindow();
    const std::string tree = ScratchDir() + "/escape-build";
    fs::remove_all(tree);
    WriteFile(tree + "/src/a.txt", "a");
    WriteFile(tree + "/src/sub/b.txt", "b");
    WriteFile(tree + "/out/index.html", "previous index");
    CProjectSettings& p = g_appData.m_project;
    p.m_strSourceFolder = tree + "/src/";
    p.m_strOutputFolder = tree + "/out/";
    p.m_strOutputTitle = "index";
    p.m_strOutputExt = ".html";
    p.m_strCreateDate = "Y";

    wxUIActionSimulator sim;
    int step = 0;
    bool runningAtEscape = false;
    Clock::time_point escape, closed;
    const auto begin = Clock::now();
    Stepper person([&] {
        zwx::BuildDialog* dialog = ShownModal<zwx::BuildDialog>();
        if (!dialog) return false;
        if (Clock::now() - begin > std::chrono::seconds(20)) {
            dialog->Logic().OnCancel();  // never wait for a person: stop, then close
            return false;
        }
        wxWindow* start = dialog->FindWindow(ui::kProgressStart);
        CWork& job = dialog->Logic().Job();
        switch (step) {
            case 0:
                if (!dialog->IsActive()) return false;
                // The build holds at the page's footer (its creation date) until it is told
                // to stop, or for 10 seconds: long enough for the key to arrive while it runs.
                job.Writer().m_clock = [&job] {
                    const auto end = Clock::now() + std::chrono::seconds(10);
                    while (!job.m_bCancel && Clock::now() < end)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return int64_t{1800000000};
                };
                ++step;
                return false;
            case 1:
                // The mouse goes to Start (again, while the manager still moves the dialog)
                // and clicks it, which leaves the focus there.
                if (!start->GetScreenRect().Contains(wxGetMousePosition())) {
                    sim.MouseMove(ScreenCentre(start));
                    return false;
                }
                sim.MouseClick();
                ++step;
                return false;
            default:
                if (!dialog->Logic().IsRunning()) return false;
                runningAtEscape = !dialog->Logic().HasEnded();
                dialog->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
                    if (!e.IsShown()) closed = Clock::now();
                    e.Skip();
                });
                escape = Clock::now();
                sim.Char(WXK_ESCAPE);
                return true;
        }
    });
    ClickButton(ui::kLayoutBuild);
    ASSERT_TRUE(runningAtEscape) << "the build ended before Esc";
    ASSERT_NE(closed, Clock::time_point{}) << "the dialog did not close";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(closed - escape).count(), 1000);
    const std::string text = ReadFile(tree + "/out/index.html");
    EXPECT_TRUE(text == "previous index") << "the page was replaced: " << text.substr(0, 80);
    EXPECT_EQ(DesktopOpenedSoFar(), std::vector<std::string>{});
}

// Two patterns typed at typing speed, each ended with Enter, are two entries: Enter in the
// field adds at once, before the next key.
TEST_F(ManagedWindowSession, PatternsTypedWithoutPausesBecomeSeparateEntries) {
    OpenWindow();
    Navigate("http://zelkgen.invalid/newproject0");
    wxUIActionSimulator sim;
    int step = 0;
    std::vector<std::string> listed;
    const auto start = Clock::now();
    Clock::time_point typed;
    Stepper person([&] {
        auto* dialog = ShownModal<zwx::PatternListDialog>();
        if (!dialog) return false;
        if (Clock::now() - start > std::chrono::seconds(10)) {
            dialog->EndModal(wxID_CANCEL);  // never wait for a person
            return true;
        }
        switch (step) {
            case 0:
                if (!dialog->IsActive()) return false;
                dialog->EditField()->SetFocus();
                sim.Text(".jpg");
                sim.Char(WXK_RETURN);
                sim.Text(".png");
                sim.Char(WXK_RETURN);
                typed = Clock::now();
                ++step;
                return false;
            default:
                // Two entries, or what the keys gave after a generous wait.
                if (dialog->Model().Entries().size() < 2 &&
                    Clock::now() - typed < std::chrono::seconds(2))
                    return false;
                listed = dialog->Model().Entries();
                dialog->PressOk();
                return true;
        }
    });
    Navigate("http://zelkgen.invalid/excludes");
    EXPECT_EQ(listed, (std::vector<std::string>{".jpg", ".png"}));
}

// What of the shown page does not fit: "cut" lists the texts of section headings that end in
// "..." and "hidden" every help link, heading or button that its cell cuts off or that spills
// past it (a button's text is never cut).
struct PageFit {
    std::string cut;
    std::string hidden;
};

// Each section's heading is the first cell of its table: its text, then its help link.
constexpr const char* kPageFitScript =
    "(function(){var cut=[],hidden=[];"
    "function inside(e,c){var r=e.getBoundingClientRect(),b=c.getBoundingClientRect();"
    "return r.left>=b.left&&r.right<=b.right;}"
    "document.querySelectorAll('table.tab').forEach(function(t){"
    "var c=t.rows[0].cells[0],text=c.querySelector('.head span')||c,img=c.querySelector('img');"
    "var name='\\''+c.innerText.trim()+'\\'';"
    "if(text!==c&&c.scrollWidth>c.clientWidth)hidden.push('heading '+name);"
    "if(text.scrollWidth>text.clientWidth)cut.push(name+' '+text.scrollWidth+'>'+"
    "text.clientWidth);"
    "if(img&&!(img.naturalWidth>0&&inside(img,c)))hidden.push('help link of '+name);});"
    "document.querySelectorAll('.tab td .but').forEach(function(b){var c=b.parentNode;"
    "if(c.scrollWidth>c.clientWidth||!inside(b,c))hidden.push('button \\''+b.innerText+"
    "'\\' '+c.scrollWidth+'>'+c.clientWidth);});"
    "return cut.join(', ')+'|'+hidden.join(', ');})()";

class PageFitSession : public ManagedWindowSession {
protected:
    PageFit Fit() {
        const std::string found = Eval(kPageFitScript);
        const size_t bar = found.find('|');
        EXPECT_NE(bar, std::string::npos) << found;
        if (bar == std::string::npos) return {found, found};
        return {found.substr(0, bar), found.substr(bar + 1)};
    }
};

// The pages name Calibri, Segoe UI and Arial; with the metric-compatible faces a Linux desktop
// maps them to, every heading, help link and button of the settings and information pages
// shows whole, in both languages, at the first-start size of a common display (1920x1080) and
// of a small one (1280x800), and at the window's minimum size.
TEST_F(PageFitSession, HeadingsHelpLinksAndButtonsShowAtEverySize) {
    const CAppData defaults;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    auto firstStart = [&](int width, int height) {
        const Rect r = ui::ComputeWindowPlacement(Rect{}, width, height, width, height,
                                                  defaults.m_nMinWidth, defaults.m_nMinHeight)
                           .rect;
        return wxSize(r.right - r.left, std::min(r.bottom - r.top, screen.height));
    };
    const struct {
        const char* name;
        wxSize size;
    } sizes[] = {
        {"first start on 1920x1080", firstStart(1920, 1080)},
        {"first start on 1280x800", firstStart(1280, 800)},
        {"minimum size", wxSize(defaults.m_nMinWidth, defaults.m_nMinHeight)},
    };
    const std::string config = DataFolder() + "config.ini";
    for (const auto& size : sizes) {
        for (const char* language : {"english.lang", "deutsch.lang"}) {
            SCOPED_TRACE(std::string(language) + ", " + size.name + " " +
                         Describe(wxRect(wxPoint(0, 0), size.size)));
            // The window stands at the top left corner of the display, in that size.
            const wxRect rect(wxPoint(0, 0), size.size);
            g_appData = CAppData();
            WriteProfileString("CONFIG", "LANGFILE", language, config);
            StorePlacement(0, 0, rect.GetRight() + 1, rect.GetBottom() + 1);
            OpenWindow();
            ASSERT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == rect; }))
                << Describe(m_frame->GetScreenRect());
            Navigate("http://zelkgen.invalid/newproject0");
            ASSERT_TRUE(PumpUntil([&] {
                return Eval(
                           "Array.from(document.images).every(function(i){"
                           "return i.complete;})") == "true";
            }));
            EXPECT_EQ(Eval("document.querySelectorAll('table.tab').length"), "8");
            EXPECT_EQ(Eval("document.querySelectorAll('table.tab a[href*=\"helpme\"]').length"),
                      "7");
            EXPECT_EQ(Eval("document.querySelectorAll('.tab td .but').length"), "69");
            PageFit settings = Fit();
            EXPECT_EQ(settings.hidden, "");
            EXPECT_EQ(settings.cut, "");
            Navigate("http://zelkgen.invalid/mrulicense");
            EXPECT_EQ(Eval("document.querySelectorAll('.tab td .but').length"), "3");
            EXPECT_EQ(Fit().hidden, "");
            CloseWindow();
        }
    }
}

// The texts of the settings page's tables that must show whole: the headings (every cell of a
// table's first row; of a section heading its text beside the help link) and the row labels
// (the first cell of every row below). The result lists each text that its cell cuts ("..."
// or hidden), as "heading" or "row", with its text width and the room of its cell (both as
// laid out, in fractions of a pixel: a heading's room is as wide as its text when it fits),
// then the row labels that occur more than once, each list joined by ", ", the two lists by
// "|".
constexpr const char* kPageTextsScript =
    "(function(){var cut=[],seen={},twice=[];"
    "function measure(e,what){var s=getComputedStyle(e);"
    "var room=e.getBoundingClientRect().width-parseFloat(s.paddingLeft)-"
    "parseFloat(s.paddingRight)-parseFloat(s.borderLeftWidth)-parseFloat(s.borderRightWidth);"
    "var r=document.createRange();r.selectNodeContents(e);"
    "var w=r.getBoundingClientRect().width,name=e.textContent.trim();"
    "if(e.scrollWidth>e.clientWidth||w>room)cut.push(what+' \\''+name+'\\' '+w.toFixed(1)+'>'+"
    "room.toFixed(1));"
    "return name;}"
    "document.querySelectorAll('table.tab').forEach(function(t){"
    "Array.from(t.rows[0].cells).forEach(function(c){"
    "measure(c.querySelector('.head span')||c,'heading');});"
    "for(var i=1;i<t.rows.length;++i){var name=measure(t.rows[i].cells[0],'row');"
    "if(name&&seen[name])twice.push('\\''+name+'\\'');seen[name]=1;}});"
    "return cut.join(', ')+'|'+twice.join(', ');})()";

// The columns that the caption changed in a strip button's resting picture, compared with the
// picture without a caption: the first and the last; -1, -1 when it drew nothing.
std::pair<int, int> CaptionColumns(zwx::StripButton* button, const std::string& picture) {
    wxImage plain = zwx::LoadPicture(g_appData, "btn_" + picture).ConvertToImage();
    wxImage drawn = button->CurrentBitmap().ConvertToImage();
    int first = -1, last = -1;
    if (!plain.IsOk() || !drawn.IsOk() || plain.GetSize() != drawn.GetSize()) return {first, last};
    for (int x = 0; x < drawn.GetWidth(); ++x) {
        for (int y = drawn.GetHeight() * 65 / 100; y < drawn.GetHeight(); ++y) {
            if (plain.GetRed(x, y) != drawn.GetRed(x, y) ||
                plain.GetGreen(x, y) != drawn.GetGreen(x, y) ||
                plain.GetBlue(x, y) != drawn.GetBlue(x, y)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// At the window's minimum size, in both languages, every heading and row label of the settings
// page shows whole (no "...", nothing hidden), the German row labels differ from each other,
// and every caption of the strip is drawn in its own size with room to both sides of it, as
// the buttons of the page already are.
TEST_F(PageFitSession, HeadingsRowLabelsAndStripCaptionsShowWholeAtTheMinimumSize) {
    const CAppData defaults;
    const wxRect rect(0, 0, defaults.m_nMinWidth, defaults.m_nMinHeight);
    const std::string config = DataFolder() + "config.ini";
    const struct {
        const char* file;
        int language;
    } languages[] = {{"english.lang", 0}, {"deutsch.lang", 1}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        g_appData = CAppData();
        WriteProfileString("CONFIG", "LANGFILE", language.file, config);
        StorePlacement(0, 0, rect.GetRight() + 1, rect.GetBottom() + 1);
        OpenWindow();
        ASSERT_EQ(g_appData.m_nLanguage, language.language);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect() == rect; }))
            << Describe(m_frame->GetScreenRect());
        Navigate("http://zelkgen.invalid/newproject0");
        ASSERT_TRUE(PumpUntil([&] { return Eval("document.fonts.status") == "loaded"; }));
        const std::string found = Eval(kPageTextsScript);
        const size_t bar = found.find('|');
        ASSERT_NE(bar, std::string::npos) << found;
        EXPECT_EQ(found.substr(0, bar), "") << "headings or row labels cut";
        if (language.language == 1) {
            EXPECT_EQ(found.substr(bar + 1), "") << "row labels shown twice";
        }
        // The texts measured: the headings of the six sections of settings (three columns
        // each), of the project's paths and of the command line (two columns each); the 69
        // settings, the project's two paths and the command line.
        EXPECT_EQ(Eval("Array.from(document.querySelectorAll('table.tab')).reduce(function(n,t){"
                       "return n+t.rows[0].cells.length;},0)"),
                  "22");
        EXPECT_EQ(Eval("Array.from(document.querySelectorAll('table.tab')).reduce(function(n,t){"
                       "return n+t.rows.length-1;},0)"),
                  "72");

        const struct {
            ui::LayoutEntry entry;
            const char* picture;
        } buttons[] = {
            {ui::kLayoutNew, "new"},       {ui::kLayoutOpen, "open"},
            {ui::kLayoutSave, "save"},     {ui::kLayoutSaveAs, "save_as"},
            {ui::kLayoutBuild, "build"},   {ui::kLayoutWebsite, "website"},
            {ui::kLayoutManual, "manual"}, {ui::kLayoutIndexFolder, "index_folder"},
        };
        // A caption too wide is drawn smaller until it fits edge to edge; one that fits in its
        // own size leaves this much free at both sides.
        constexpr int kMargin = 5;
        for (const auto& b : buttons) {
            zwx::StripButton* button = m_frame->Button(b.entry);
            const int width = button->CurrentBitmap().GetWidth();
            const auto [first, last] = CaptionColumns(button, b.picture);
            ASSERT_GE(first, 0) << b.picture << ": no caption drawn";
            EXPECT_GE(first, kMargin) << b.picture << ": caption from column " << first << " to "
                                      << last << " of " << width;
            EXPECT_LT(last, width - kMargin) << b.picture << ": caption from column " << first
                                             << " to " << last << " of " << width;
        }
        CloseWindow();
    }
}

}  // namespace
}  // namespace wintest
