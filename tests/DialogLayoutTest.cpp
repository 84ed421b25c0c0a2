#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/DialogLayout.h"

namespace {

std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::vector<std::string> Describe(const std::vector<Rect>& rects) {
    std::vector<std::string> out;
    for (const Rect& r : rects) out.push_back(Describe(r));
    return out;
}

// The pattern-list dialog at the toolkit's default font, in pixels: the title, the list, the
// Delete, Reset and Ok buttons; the list gives up its rows between Delete and Reset.
const std::vector<Rect> kPatternDialog = {{24, 25, 912, 76},
                                          {24, 229, 660, 484},
                                          {672, 280, 912, 318},
                                          {672, 446, 912, 484},
                                          {420, 522, 664, 560}};
const ui::Stretch kPatternRows[] = {{318, 446, 12}};
const ui::Stretch kPatternWidth[] = {{200, 660, 0}};

// A dialog that fits its room keeps every coordinate, however much its stretches could give.
// One too large gives up the excess from its stretches: on a 1000x570 screen the frame leaves
// 998x545, the list loses 46 rows of pixels, Reset and Ok move up by as much, the title and
// Delete above the stretch stay, and the width, which fits, keeps its coordinates. Too narrow,
// the stretch across the list gives the excess: what lies right of it moves left, what spans it
// (the title, the list) becomes narrower.
TEST(DialogLayout, ADialogGivesUpTheRoomOfItsStretchesOnlyAsFarAsItIsTooLarge) {
    const std::vector<std::string> unchanged = Describe(kPatternDialog);
    const struct {
        const char* name;
        int roomWidth, roomHeight;
        int width, height;
        std::vector<std::string> controls;
    } cases[] = {
        {"room of its size", 942, 591, 942, 591, unchanged},
        {"larger room", 1000, 600, 942, 591, unchanged},
        {"much larger room", 4000, 4000, 942, 591, unchanged},
        {"too high",
         998,
         545,
         942,
         545,
         {"24,25-912,76", "24,229-660,438", "672,280-912,318", "672,400-912,438",
          "420,476-664,514"}},
        {"too wide",
         842,
         591,
         842,
         591,
         {"24,25-812,76", "24,229-560,484", "572,280-812,318", "572,446-812,484",
          "373,522-564,560"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ": room " << c.roomWidth << "x" << c.roomHeight);
        const ui::FittedLayout fitted = ui::FitDialogLayout(
            942, 591, kPatternDialog, kPatternWidth, kPatternRows, c.roomWidth, c.roomHeight);
        EXPECT_TRUE(fitted.fits);
        EXPECT_EQ(fitted.width, c.width);
        EXPECT_EQ(fitted.height, c.height);
        EXPECT_EQ(Describe(fitted.controls), c.controls);
    }
}

// The first stretch gives all it can (down to its minimum) before the next one gives; a
// coordinate inside a stretch moves back by its share of what the stretch gave; an axis that
// cannot give enough ends at the smallest size its stretches allow and does not fit.
TEST(DialogLayout, StretchesGiveInTheirOrderDownToTheirMinimum) {
    // One control for each coordinate of interest: 0, 10, 20 (half way into the first
    // stretch), 30, 50, 75 (half way into the second), 100 and 120.
    const std::vector<Rect> controls = {
        {0, 0, 10, 10}, {0, 20, 0, 30}, {0, 50, 0, 75}, {0, 100, 0, 120}};
    const ui::Stretch down[] = {{10, 30, 5}, {50, 100, 10}};
    const struct {
        int room;
        int height;
        bool fits;
        std::vector<std::string> controls;
    } cases[] = {
        // 10 of the first stretch's 15.
        {110, 110, true, {"0,0-10,10", "0,15-0,20", "0,40-0,65", "0,90-0,110"}},
        // All 15 of the first, 15 of the second's 40.
        {90, 90, true, {"0,0-10,10", "0,13-0,15", "0,35-0,53", "0,70-0,90"}},
        // Both at their minimum: 65, still higher than the room.
        {50, 65, false, {"0,0-10,10", "0,13-0,15", "0,35-0,40", "0,45-0,65"}},
        // A room of nothing, or less, is the same.
        {0, 65, false, {"0,0-10,10", "0,13-0,15", "0,35-0,40", "0,45-0,65"}},
        {-20, 65, false, {"0,0-10,10", "0,13-0,15", "0,35-0,40", "0,45-0,65"}},
    };
    for (const auto& c : cases) {
        const ui::FittedLayout fitted =
            ui::FitDialogLayout(10, 120, controls, {}, down, 10, c.room);
        EXPECT_EQ(fitted.height, c.height) << "room " << c.room;
        EXPECT_EQ(fitted.width, 10) << "room " << c.room;
        EXPECT_EQ(fitted.fits, c.fits) << "room " << c.room;
        EXPECT_EQ(Describe(fitted.controls), c.controls) << "room " << c.room;
    }
}

// A stretch that is empty, reversed, reaches outside the client area or overlaps one before it
// gives nothing; an axis without a usable stretch keeps its size and does not fit.
TEST(DialogLayout, UnusableStretchesGiveNothing) {
    const std::vector<Rect> controls = {{0, 40, 10, 60}};
    const struct {
        const char* name;
        std::vector<ui::Stretch> down;
        int height;
    } cases[] = {
        {"none", {}, 100},
        {"empty", {{30, 30, 0}}, 100},
        {"reversed", {{30, 20, 0}}, 100},
        {"before the client area", {{-10, 20, 0}}, 100},
        {"past the client area", {{80, 120, 0}}, 100},
        {"overlapping the one before", {{20, 30, 5}, {25, 35, 0}}, 95},
        {"a minimum larger than the stretch", {{20, 30, 50}}, 100},
        {"a negative minimum", {{20, 30, -5}}, 90},
    };
    for (const auto& c : cases) {
        const ui::FittedLayout fitted = ui::FitDialogLayout(10, 100, controls, {}, c.down, 10, 50);
        EXPECT_EQ(fitted.height, c.height) << c.name;
        EXPECT_FALSE(fitted.fits) << c.name;
        const int moved = 100 - c.height;
        EXPECT_EQ(Describe(fitted.controls[0]), Describe({0, 40 - moved, 10, 60 - moved}))
            << c.name;
    }
}

TEST(DialogLayout, ClientRoomIsTheWorkAreaWithoutTheFrame) {
    const struct {
        Rect area;
        int frameWidth, frameHeight;
        int width, height;
    } cases[] = {
        {{0, 0, 1000, 570}, 2, 25, 998, 545},
        {{0, 0, 1000, 570}, 0, 0, 1000, 570},
        {{1280, 30, 2560, 1024}, 10, 40, 1270, 954},
        {{0, 0, 20, 20}, 30, 40, 0, 0},
    };
    for (const auto& c : cases) {
        const auto [width, height] = ui::ClientRoom(c.area, c.frameWidth, c.frameHeight);
        EXPECT_EQ(width, c.width) << Describe(c.area);
        EXPECT_EQ(height, c.height) << Describe(c.area);
    }
}

// A dialog opens centred over its owner, moved onto the work area as far as needed; one
// larger than the area stands at its top left corner, where its title bar can be reached.
TEST(DialogLayout, ADialogIsCentredOverItsOwnerOnTheWorkArea) {
    const struct {
        const char* name;
        Rect owner;
        int width, height;
        Rect area;
        Rect placed;
    } cases[] = {
        {"centred", {0, 0, 1000, 570}, 944, 566, {0, 0, 1000, 570}, {28, 2, 972, 568}},
        {"owner near the right edge",
         {900, 100, 1700, 700},
         600,
         400,
         {0, 0, 1280, 1024},
         {680, 200, 1280, 600}},
        {"owner above the area",
         {0, -300, 1000, 270},
         600,
         400,
         {0, 0, 1000, 570},
         {200, 0, 800, 400}},
        {"a panel at the top", {0, 0, 1000, 570}, 944, 540, {0, 30, 1000, 570}, {28, 30, 972, 570}},
        {"larger than the area",
         {0, 0, 1000, 570},
         1200,
         800,
         {0, 30, 1000, 570},
         {0, 30, 1200, 830}},
        {"on the second display",
         {1500, 200, 2300, 800},
         400,
         300,
         {1280, 0, 2560, 1024},
         {1700, 350, 2100, 650}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(ui::PlaceDialog(c.owner, c.width, c.height, c.area)), Describe(c.placed))
            << c.name;
    }
}

}  // namespace
