/*
 * Checks the geometry of the main window: where the strip's buttons and the web view go for a
 * given client size, where the separator lines between buttons fall, how a first-start or stored
 * window rectangle is moved and shrunk onto the known screens, and how the stored rectangle is
 * read back from the configuration file. The layout tests call the ui functions with fixed sizes
 * and compare each rectangle edge by edge. The last test writes single keys with
 * WriteProfileString and reads them back through ReadConfigFile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "data/ConfigFile.h"
#include "platform/IniFile.h"
#include "ui/Main.h"
#include "ui/WindowLayout.h"

namespace {

// Pairs a layout slot with the rectangle it must get.
struct Expected {
    ui::LayoutEntry entry;
    Rect rect;
};

// The client is 1200x700, buttons are 100 wide and the strip is 80 high. The six left buttons
// start at 0 and then one pixel past each previous right edge. Website ends at the client's right
// edge, with Manual one pixel to its left. The browser begins one row below the strip.
TEST(WindowLayout, ButtonsLeftAndRightWithOnePixelGapsAndBrowserBelow) {
    Rect layout[ui::kLayoutCount];
    ui::ComputeStripLayout(1200, 700, 100, 80, layout);
    const Expected expected[] = {
        {ui::kLayoutIndexFolder, {0, 0, 100, 80}}, {ui::kLayoutBuild, {101, 0, 200, 80}},
        {ui::kLayoutNew, {201, 0, 300, 80}},       {ui::kLayoutOpen, {301, 0, 400, 80}},
        {ui::kLayoutSave, {401, 0, 500, 80}},      {ui::kLayoutSaveAs, {501, 0, 600, 80}},
        {ui::kLayoutWebsite, {1100, 0, 1200, 80}}, {ui::kLayoutManual, {999, 0, 1099, 80}},
        {ui::kLayoutBrowser, {0, 81, 1200, 700}},
    };
    for (const Expected& e : expected) {
        const Rect& r = layout[e.entry];
        EXPECT_EQ(r.left, e.rect.left) << e.entry;
        EXPECT_EQ(r.top, e.rect.top) << e.entry;
        EXPECT_EQ(r.right, e.rect.right) << e.entry;
        EXPECT_EQ(r.bottom, e.rect.bottom) << e.entry;
    }
    // The eight columns are the right edges of the six left buttons, then 998 (one left of
    // Manual's 999) and Manual's right edge, 1099, before the gap to Website.
    int columns[8];
    ui::StripSeparatorColumns(layout, columns);
    const int expectedColumns[8] = {100, 200, 300, 400, 500, 600, 998, 1099};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(columns[i], expectedColumns[i]) << i;
}

// While the window is mapped its client area can be tiny or empty; the web view then gets an
// empty rectangle under the strip, never a negative height.
TEST(WindowLayout, ClientAreaLowerThanTheStripGivesAnEmptyBrowser) {
    // A client height of 0 still gives top = bottom = 81 with the width kept, and a height of 82
    // leaves a single row.
    const struct {
        int width, height;
        Rect browser;
    } cases[] = {
        {0, 0, {0, 81, 0, 81}},
        {4, 1, {0, 81, 4, 81}},
        {1000, 81, {0, 81, 1000, 81}},
        {1000, 82, {0, 81, 1000, 82}},
    };
    for (const auto& c : cases) {
        Rect layout[ui::kLayoutCount];
        ui::ComputeStripLayout(c.width, c.height, 100, 80, layout);
        const Rect& r = layout[ui::kLayoutBrowser];
        EXPECT_EQ(r.left, c.browser.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.top, c.browser.top) << c.width << "x" << c.height;
        EXPECT_EQ(r.right, c.browser.right) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.browser.bottom) << c.width << "x" << c.height;
    }
}

// One text per rectangle, so a failed comparison shows all four edges together.
std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Wherever the start puts the window (the default rectangle of a first start, which is also
// where a maximized start returns to, or a rectangle stored on a larger screen), it lies wholly
// on a screen at least as large as the minimum size 1000x570: moved left and up as far as
// needed, then shrunk, never below the minimum.
TEST(WindowLayout, TheWindowIsMovedThenShrunkOntoTheScreen) {
    // A first start passes an empty stored rectangle, the screen size and the minimum 1000x570,
    // and only the rectangle of the result is kept.
    auto firstStart = [](int width, int height) {
        return ui::ComputeWindowPlacement(Rect{}, width, height, width, height, 1000, 570).rect;
    };
    const Rect fullHd{0, 0, 1920, 1080};
    const struct Case {
        const char* what;
        Rect window;
        std::vector<Rect> areas;
        Rect expected;
    } cases[] = {
        {"first start on 1920x1080", firstStart(1920, 1080), {fullHd}, {100, 25, 1350, 1030}},
        {"first start on 1280x800",
         firstStart(1280, 800),
         {{0, 0, 1280, 800}},
         {100, 25, 1180, 750}},
        // The default is 824x525 there; widened to the minimum it would end at 1100.
        {"first start on 1024x600",
         firstStart(1024, 600),
         {{0, 0, 1024, 600}},
         {24, 25, 1024, 595}},
        {"first start on a screen of the minimum size",
         firstStart(1000, 570),
         {{0, 0, 1000, 570}},
         {0, 0, 1000, 570}},
        {"first start on 1024x600 above a panel of 40 pixels",
         firstStart(1024, 600),
         {{0, 0, 1024, 560}},
         {24, 0, 1024, 570}},
        {"stored on 1280x1024, opened on 1024x600",
         {200, 100, 1300, 800},
         {{0, 0, 1024, 600}},
         {0, 0, 1024, 600}},
        {"stored at the lower right, only moved",
         {600, 500, 1700, 1100},
         {{0, 0, 1280, 1024}},
         {180, 424, 1280, 1024}},
        {"left of a work area beside a panel",
         {0, 0, 1100, 700},
         {{48, 0, 1366, 768}},
         {48, 0, 1148, 700}},
        {"a screen smaller than the minimum",
         firstStart(800, 480),
         {{0, 0, 800, 480}},
         {0, 0, 1000, 570}},
        {"on the second display, narrower than the window",
         {2000, 100, 3400, 900},
         {fullHd, {1920, 0, 3200, 1024}},
         {1920, 100, 3200, 900}},
        {"mostly on the first display",
         {1200, 100, 2300, 800},
         {fullHd, {1920, 0, 3200, 1024}},
         {820, 100, 1920, 800}},
        {"on no display: the primary one",
         {5000, 0, 6200, 800},
         {fullHd, {1920, 0, 3200, 1024}},
         {720, 0, 1920, 800}},
        {"no display known", {5000, 0, 6200, 800}, {}, {5000, 0, 6200, 800}},
    };
    // Worked case, 1024x600 above a panel: the widened window spans 24..1024 by 25..595 and ends
    // below the 560-pixel work area. It moves up to top 0 and keeps its minimum height of 570,
    // even though that still passes 560. Between displays, the one holding more of the window
    // wins: 1200..2300 lies 720 pixels on the first display and 380 on the second, so the window
    // moves left to end at 1920.
    for (const Case& c : cases) {
        const Rect r = ui::FitOnScreen(c.window, c.areas, 1000, 570);
        EXPECT_EQ(Describe(r), Describe(c.expected)) << c.what;
    }
}

// A missing file reads as an all-zero rectangle, and the OR of the four edges is 0 only in that
// case. With only LEFT and BOTTOM written, TOP and RIGHT read as 0 and the negative LEFT is kept.
TEST(WindowLayout, StoredRectangleReadsMissingValuesAsZero) {
    TempDir dir;
    CAppData app;
    app.m_strConfigFile = dir / "config.ini";
    Rect none = ReadConfigFile(app.m_strConfigFile).window;
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);

    ASSERT_TRUE(WriteProfileString("WINDOW", "LEFT", "-5", app.m_strConfigFile));
    ASSERT_TRUE(WriteProfileString("WINDOW", "BOTTOM", "900", app.m_strConfigFile));
    Rect r = ReadConfigFile(app.m_strConfigFile).window;
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 900);
}

}  // namespace
