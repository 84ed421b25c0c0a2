#include "ui/DialogLayout.h"

#include <algorithm>
#include <cstdint>

#include "ui/WindowLayout.h"

namespace ui {

namespace {

// One stretch that takes part in the fit, with the room it gives.
struct Give {
    int start = 0;
    int end = 0;
    int amount = 0;
};

// The stretches of one axis of size that give up the excess over room, in their order; the
// axis's new size; fits is false when they cannot give enough.
struct AxisFit {
    std::vector<Give> gives;
    int size = 0;
    bool fits = true;

    AxisFit(int axisSize, std::span<const Stretch> stretches, int room) : size(axisSize) {
        int excess = axisSize - std::max(room, 0);
        if (excess <= 0) return;
        for (const Stretch& s : stretches) {
            if (s.start < 0 || s.end > axisSize || s.end <= s.start) continue;
            const bool overlaps = std::any_of(gives.begin(), gives.end(), [&](const Give& g) {
                return s.start < g.end && g.start < s.end;
            });
            if (overlaps) continue;
            const int length = s.end - s.start;
            const int amount = std::min(excess, length - std::clamp(s.minSize, 0, length));
            gives.push_back({s.start, s.end, amount});
            excess -= amount;
            size -= amount;
        }
        fits = excess <= 0;
    }

    // Where coordinate c of the layout goes: back by all that the stretches before it gave,
    // and by its share of a stretch that it lies in.
    int Map(int c) const {
        int64_t moved = c;
        for (const Give& g : gives) {
            if (c >= g.end)
                moved -= g.amount;
            else if (c > g.start)
                moved -= int64_t{g.amount} * (c - g.start) / (g.end - g.start);
        }
        return static_cast<int>(moved);
    }
};

}  // namespace

FittedLayout FitDialogLayout(int width, int height, std::span<const Rect> controls,
                             std::span<const Stretch> across, std::span<const Stretch> down,
                             int roomWidth, int roomHeight) {
    const AxisFit x(width, across, roomWidth);
    const AxisFit y(height, down, roomHeight);
    FittedLayout fitted;
    fitted.width = x.size;
    fitted.height = y.size;
    fitted.fits = x.fits && y.fits;
    fitted.controls.reserve(controls.size());
    for (const Rect& c : controls)
        fitted.controls.push_back({x.Map(c.left), y.Map(c.top), x.Map(c.right), y.Map(c.bottom)});
    return fitted;
}

std::pair<int, int> ClientRoom(const Rect& area, int frameWidth, int frameHeight) {
    const int64_t width = int64_t{area.right} - area.left - frameWidth;
    const int64_t height = int64_t{area.bottom} - area.top - frameHeight;
    return {static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX)),
            static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX))};
}

Rect PlaceDialog(const Rect& owner, int outerWidth, int outerHeight, const Rect& area) {
    const int64_t left = owner.left + (int64_t{owner.right} - owner.left - outerWidth) / 2;
    const int64_t top = owner.top + (int64_t{owner.bottom} - owner.top - outerHeight) / 2;
    const Rect centred{static_cast<int32_t>(left), static_cast<int32_t>(top),
                       static_cast<int32_t>(left + outerWidth),
                       static_cast<int32_t>(top + outerHeight)};
    return FitOnScreen(centred, std::span<const Rect>(&area, 1), outerWidth, outerHeight);
}

}  // namespace ui
