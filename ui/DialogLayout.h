// How a dialog fits a small screen: its laid-out controls give up room where the layout has
// room to spare (the gap above a row of buttons, the rows of a list) until the dialog fits the
// display's work area, and the dialog is placed on that area. Pure arithmetic in pixels, tested
// headless; the toolkit layer measures the screen and applies the result.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "data/AppData.h"

namespace ui {

/// A band of one axis of a dialog's layout, from start to end (pixels of the client area),
/// that may shrink to minSize when the dialog is too large for the screen.
struct Stretch {
    int start = 0;
    int end = 0;
    int minSize = 0;
};

/// A dialog's layout after fitting: its client size and the rectangles of its controls, in the
/// order given; fits is false when the layout at its smallest is still larger than the room.
struct FittedLayout {
    int width = 0;
    int height = 0;
    std::vector<Rect> controls;
    bool fits = true;
};

/// The layout of a dialog with a client area of width x height and the given controls, shrunk
/// to at most roomWidth x roomHeight. An axis larger than its room takes the excess from its
/// stretches, the first given first, each down to its minimum size; every coordinate behind a
/// stretch moves back by what the stretch gave, one inside it in proportion, so controls that
/// span a stretch become smaller and the arrangement stays otherwise as it was. An axis that
/// fits, and an axis without stretches, keep their coordinates. A stretch that is empty, lies
/// outside the client area or overlaps an earlier one of its axis is ignored.
FittedLayout FitDialogLayout(int width, int height, std::span<const Rect> controls,
                             std::span<const Stretch> across, std::span<const Stretch> down,
                             int roomWidth, int roomHeight);

/// The largest client area that a window whose frame adds frameWidth x frameHeight to it
/// shows whole on area, as {width, height}; never negative.
std::pair<int, int> ClientRoom(const Rect& area, int frameWidth, int frameHeight);

/// Where a dialog of outerWidth x outerHeight (frame included) goes: centred on its owner's
/// rectangle, then moved onto area as far as needed; a dialog larger than area stands at its
/// top left corner, so that its title bar can be reached.
Rect PlaceDialog(const Rect& owner, int outerWidth, int outerHeight, const Rect& area);

}  // namespace ui
