#include <gtest/gtest.h>

#include "TestUtil.h"
#include "data/ConfigFile.h"
#include "platform/IniFile.h"
#include "ui/WindowLayout.h"

namespace {

struct Expected {
    ui::LayoutEntry entry;
    Rect rect;
};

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
    int columns[8];
    ui::StripSeparatorColumns(layout, columns);
    const int expectedColumns[8] = {100, 200, 300, 400, 500, 600, 998, 1099};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(columns[i], expectedColumns[i]) << i;
}

// While the window is mapped its client area can be tiny or empty; the web view then gets an
// empty rectangle under the strip, never a negative height.
TEST(WindowLayout, ClientAreaLowerThanTheStripGivesAnEmptyBrowser) {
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
