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
#include <string>
#include <vector>

#include "OutsideClient.h"
#include "WindowTestUtil.h"
#include "platform/IniFile.h"
#include "wx/StartHost.h"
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
        using Clock = std::chrono::steady_clock;
        wxRect rest = Outer();
        auto since = Clock::now();
        EXPECT_TRUE(PumpUntil([&] {
            const wxRect now = Outer();
            if (now != rest) {
                rest = now;
                since = Clock::now();
            }
            return Clock::now() - since > std::chrono::milliseconds(1500);
        })) << "the window did not come to rest";
        const wxSize min = m_frame->GetMinSize();
        EXPECT_TRUE(onScreen(rest))
            << "outer frame " << Describe(rest) << ", minimum size " << min.x << "x" << min.y;
        EXPECT_TRUE(onScreen(m_frame->GetScreenRect()))
            << "toolkit " << Describe(m_frame->GetScreenRect());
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

}  // namespace
}  // namespace wintest
