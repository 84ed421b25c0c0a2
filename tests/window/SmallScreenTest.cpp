// The window on a screen narrower than its first-start rectangle (CTest runs these on a
// 1024x600 screen, under openbox and on a bare server): wherever the start places it, its
// outer frame, the title bar with its close box included, lies wholly on the screen, and the
// exit writes that rectangle. The frame is read from the display server as another client sees
// it (the client window's place plus the manager's _NET_FRAME_EXTENTS), not only from the
// toolkit.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/display.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "OutsideClient.h"
#include "WindowTestUtil.h"
#include "platform/IniFile.h"
#include "ui/Main.h"
#include "wx/StartHost.h"
#include "wx/WxRect.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

class SmallScreen : public WindowTest {
protected:
    void SetUp() override {
        m_screen = wxDisplay(0u).GetGeometry();
        m_area = wxDisplay(0u).GetClientArea();
        // The window's first-start rectangle, widened to the minimum width, reaches 1100.
        if (m_screen.width >= 1100)
            GTEST_SKIP() << "needs a screen narrower than 1100 pixels, not " << Describe(m_screen);
        WindowTest::SetUp();
        ASSERT_TRUE(m_x.Ok());
    }

    // The outer frame as another client sees it.
    wxRect Outer() {
        const unsigned long window = m_x.FindWindow(getpid(), zwx::ToUtf8(m_frame->GetTitle()));
        if (window == 0) return wxRect();
        const OutsideClient::Rect r = m_x.OuterRect(window);
        return wxRect(r.x, r.y, r.width, r.height);
    }

    // Waits until the window stands wholly on the screen's work area, in at least the minimum
    // size, as the display server and the toolkit both see it; then until the start's watch
    // of the manager's placement is over, and checks that it stays there.
    void ExpectOnTheScreen() {
        const CAppData defaults;
        auto onScreen = [&](const wxRect& r) {
            return m_area.Contains(r) && r.width >= defaults.m_nMinWidth &&
                   r.height >= defaults.m_nMinHeight;
        };
        wxRect outer;
        EXPECT_TRUE(PumpUntil([&] {
            outer = Outer();
            return !m_frame->IsMaximized() && onScreen(outer) && onScreen(m_frame->GetScreenRect());
        })) << "work area "
            << Describe(m_area) << ", outer frame " << Describe(outer) << ", toolkit "
            << Describe(m_frame->GetScreenRect());
        // The start corrects the manager's placement during its first seconds: where the
        // window comes to rest, once it has stood still for a while, it lies on the screen.
        const wxRect rest = Resting([] { return true; });
        const wxSize min = m_frame->GetMinSize();
        EXPECT_TRUE(onScreen(rest))
            << "outer frame " << Describe(rest) << ", minimum size " << min.x << "x" << min.y;
        EXPECT_TRUE(onScreen(m_frame->GetScreenRect()))
            << "toolkit " << Describe(m_frame->GetScreenRect());
    }

    // Waits until done holds and the outer frame has then stood still for a while (the manager
    // and the toolkit have carried out what was asked); the rectangle where it came to rest.
    wxRect Resting(const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        wxRect rest = Outer();
        auto since = Clock::now();
        EXPECT_TRUE(PumpUntil([&] {
            const wxRect now = Outer();
            if (now != rest || !done()) {
                rest = now;
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::milliseconds(1500);
        })) << "the window did not come to rest";
        return rest;
    }

    // Closes the window and checks that the exit wrote a rectangle on the screen.
    void ExpectTheExitWritesARectangleOnTheScreen() {
        WaitIdle();
        const wxRect r = m_frame->GetScreenRect();
        ASSERT_TRUE(m_frame->Close());
        m_frame = nullptr;
        ASSERT_TRUE(PumpUntilNoWindows());
        const std::string config = DataFolder() + "config.ini";
        auto value = [&](const char* key) {
            return std::atoi(GetProfileString("WINDOW", key, "-1", 260, config).c_str());
        };
        const wxRect written(wxPoint(value("LEFT"), value("TOP")),
                             wxPoint(value("RIGHT") - 1, value("BOTTOM") - 1));
        EXPECT_EQ(Describe(written), Describe(r));
        EXPECT_TRUE(m_area.Contains(written)) << Describe(written);
    }

    wxRect m_screen, m_area;
    OutsideClient m_x;
};

// A first start: the default rectangle, 100 pixels from the left and widened to the minimum
// width, would end at 1100; the window moves left as far as needed and keeps its size.
TEST_F(SmallScreen, FirstStartLiesOnTheScreen) {
    OpenWindow();
    ExpectOnTheScreen();
    EXPECT_EQ(m_frame->GetScreenRect().GetRight(), m_area.GetRight())
        << "moved further than needed: " << Describe(m_frame->GetScreenRect());
    ExpectTheExitWritesARectangleOnTheScreen();
}

// A rectangle stored on a larger screen (1100x700 at 200,100) is moved onto this one and
// shrunk to it.
TEST_F(SmallScreen, ARectangleStoredOnALargerScreenLiesOnTheScreen) {
    StorePlacement(200, 100, 1300, 800);
    OpenWindow();
    ExpectOnTheScreen();
    ExpectTheExitWritesARectangleOnTheScreen();
}

// A maximized start, left through a double click on the title bar, returns to the start's
// rectangle, which lies on the screen.
TEST_F(SmallScreen, LeavingAMaximizedStartLiesOnTheScreen) {
    if (!std::getenv("ZELK_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager";
    StorePlacement(1, 1, 1, 1);
    OpenWindow();
    ASSERT_NO_FATAL_FAILURE(LeaveMaximizedByTitleBar());
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized(); }));
    ExpectOnTheScreen();
    ExpectTheExitWritesARectangleOnTheScreen();
}

// A window at its minimum size, under a window manager: on a screen where a first start opens
// at that size (CTest runs these on a screen of the minimum size, where the maximized window
// has the same outer size inside the manager's narrower maximized frame, and on 1024x600).
class WindowAtMinimum : public SmallScreen {
protected:
    void SetUp() override {
        if (!std::getenv("ZELK_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager";
        SmallScreen::SetUp();
        if (IsSkipped()) return;
        const Rect start =
            ui::ComputeWindowPlacement(Rect{}, m_screen.width, m_screen.height, m_screen.width,
                                       m_screen.height, m_min.x, m_min.y)
                .rect;
        if (start.right - start.left > m_min.x || start.bottom - start.top > m_min.y)
            GTEST_SKIP() << "needs a screen where a first start opens at the minimum size, not "
                         << Describe(m_screen);
    }

    // The size that the window asks of the manager for its client area (WM_NORMAL_HINTS).
    wxSize AskedMinimum() {
        const OutsideClient::Size s = m_x.MinimumSize(m_window);
        return wxSize(s.width, s.height);
    }

    // With the window standing at its minimum size: two rounds of a maximize and a restore,
    // each followed by a request for 600x400 (as a drag on the frame's edge asks it), leave
    // the window at its minimum size, where it stood, with the same minimum asked of the
    // manager; the exit writes a rectangle that the next start keeps.
    void CheckMaximizeAndRestoreKeepTheMinimumSize() {
        ASSERT_TRUE(PumpUntil([&] {
            return (m_window = m_x.FindWindow(getpid(), zwx::ToUtf8(m_frame->GetTitle()))) != 0;
        }));
        const wxRect before = Resting([&] { return !m_frame->IsMaximized(); });
        ASSERT_EQ(Describe(before.GetSize()), Describe(m_min)) << "not at the minimum size";
        const wxSize asked = AskedMinimum();
        ASSERT_GT(asked.x, 0) << "no minimum size asked of the manager";

        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("maximize and restore " + std::to_string(round));
            m_frame->Maximize(true);
            Resting([&] { return m_frame->IsMaximized(); });
            m_frame->Maximize(false);
            const wxRect restored = Resting([&] { return !m_frame->IsMaximized(); });
            EXPECT_EQ(Describe(restored), Describe(before));
            EXPECT_EQ(Describe(AskedMinimum()), Describe(asked));
            EXPECT_EQ(Describe(m_frame->GetMinSize()), Describe(m_min));

            m_x.ResizeWindow(m_window, 600, 400);
            // The manager carries out requests in order: once a move asked after the resize is
            // seen, the resize has been dealt with. Then the window goes back.
            const wxPoint aside = before.GetPosition() + wxPoint(10, 10);
            m_x.MoveWindow(m_window, aside.x, aside.y);
            const wxRect smaller = Resting([&] { return Outer().GetPosition() == aside; });
            EXPECT_EQ(Describe(smaller), Describe(wxRect(aside, m_min)))
                << "after asking for 600x400";
            EXPECT_EQ(Describe(m_frame->GetSize()), Describe(m_min)) << "after asking for 600x400";
            EXPECT_EQ(Describe(AskedMinimum()), Describe(asked)) << "after asking for 600x400";
            m_x.MoveWindow(m_window, before.x, before.y);
            Resting([&] { return Outer().GetPosition() == before.GetPosition(); });
        }
        ExpectTheExitWritesARectangleOnTheScreen();
        const std::string config = DataFolder() + "config.ini";
        auto value = [&](const char* key) {
            return std::atoi(GetProfileString("WINDOW", key, "-1", 260, config).c_str());
        };
        const Rect written{value("LEFT"), value("TOP"), value("RIGHT"), value("BOTTOM")};
        const Rect next =
            ui::ComputeWindowPlacement(written, m_screen.width, m_screen.height, m_screen.width,
                                       m_screen.height, m_min.x, m_min.y)
                .rect;
        EXPECT_EQ(Describe(zwx::ToWx(next)), Describe(zwx::ToWx(written)))
            << "the next start does not keep the written rectangle";
    }

    const wxSize m_min{CAppData().m_nMinWidth, CAppData().m_nMinHeight};
    unsigned long m_window = 0;
};

// A first start, at the minimum size; then a second start at the rectangle that the first one
// wrote: a later window of the process, whose frame the toolkit already knows when it is
// created.
TEST_F(WindowAtMinimum, MaximizeAndRestoreAfterAFirstStartKeepTheMinimumSize) {
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        g_appData = CAppData();
        OpenWindow();
        ExpectOnTheScreen();
        CheckMaximizeAndRestoreKeepTheMinimumSize();
    }
}

// A maximized start, left through a double click on the title bar for the start's rectangle,
// the minimum size; twice, the second time as a later window of the process.
TEST_F(WindowAtMinimum, MaximizeAndRestoreAfterAMaximizedStartKeepTheMinimumSize) {
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        g_appData = CAppData();
        StorePlacement(1, 1, 1, 1);
        OpenWindow();
        ASSERT_NO_FATAL_FAILURE(LeaveMaximizedByTitleBar());
        ExpectOnTheScreen();
        CheckMaximizeAndRestoreKeepTheMinimumSize();
    }
}

}  // namespace
}  // namespace wintest
