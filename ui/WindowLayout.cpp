#include "ui/WindowLayout.h"

#include <algorithm>
#include <cstdint>

namespace ui {

namespace {

// The next button to the right of prev: one free column, then width - 1 columns, as the strip
// has always been laid out.
Rect RightOf(const Rect& prev, int width) {
    return {prev.right + 1, prev.top, prev.right + width, prev.bottom};
}

// One axis of FitOnScreen: the span lo..hi of at least minSize moved into areaLo..areaHi, then
// shrunk to it, no lower than minSize.
void FitSpan(int32_t& lo, int32_t& hi, int32_t areaLo, int32_t areaHi, int minSize) {
    const int64_t areaSize = int64_t{areaHi} - areaLo;
    int64_t size = std::max<int64_t>(int64_t{hi} - lo, minSize);
    size = std::min<int64_t>(size, std::max<int64_t>(areaSize, minSize));
    int64_t start = lo;
    if (start + size > areaHi) start = areaHi - size;
    if (start < areaLo) start = areaLo;
    lo = static_cast<int32_t>(start);
    hi = static_cast<int32_t>(start + size);
}

// The area that two rectangles share, 0 when they do not meet.
int64_t SharedArea(const Rect& a, const Rect& b) {
    const int64_t w = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const int64_t h = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Rect FitOnScreen(const Rect& window, std::span<const Rect> areas, int minWidth, int minHeight) {
    if (areas.empty()) return window;
    const Rect* area = &areas.front();
    int64_t best = 0;
    for (const Rect& a : areas) {
        const int64_t shared = SharedArea(window, a);
        if (shared > best) {
            best = shared;
            area = &a;
        }
    }
    Rect fitted = window;
    FitSpan(fitted.left, fitted.right, area->left, area->right, minWidth);
    FitSpan(fitted.top, fitted.bottom, area->top, area->bottom, minHeight);
    return fitted;
}

void ComputeStripLayout(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight,
                        Rect layout[kLayoutCount]) {
    const int w = buttonWidth;
    const int h = buttonHeight;
    layout[kLayoutIndexFolder] = {0, 0, w, h};
    layout[kLayoutBuild] = RightOf(layout[kLayoutIndexFolder], w);
    layout[kLayoutNew] = RightOf(layout[kLayoutBuild], w);
    layout[kLayoutOpen] = RightOf(layout[kLayoutNew], w);
    layout[kLayoutSave] = RightOf(layout[kLayoutOpen], w);
    layout[kLayoutSaveAs] = RightOf(layout[kLayoutSave], w);
    const Rect& build = layout[kLayoutBuild];
    layout[kLayoutWebsite] = {clientWidth - w, build.top, clientWidth, build.bottom};
    const Rect& web = layout[kLayoutWebsite];
    layout[kLayoutManual] = {web.left - w - 1, web.top, web.left - 1, web.bottom};
    // While the window is being mapped its client area can be lower than the strip; the web
    // view is then empty rather than of negative height, which the toolkit rejects.
    layout[kLayoutBrowser] = {0, h + 1, std::max(clientWidth, 0), std::max(clientHeight, h + 1)};
}

void StripSeparatorColumns(const Rect layout[kLayoutCount], int columns[8]) {
    const int rightOf[] = {kLayoutIndexFolder, kLayoutBuild, kLayoutNew,
                           kLayoutOpen,        kLayoutSave,  kLayoutSaveAs};
    int n = 0;
    for (int entry : rightOf) columns[n++] = layout[entry].right;
    columns[n++] = layout[kLayoutManual].left - 1;
    columns[n++] = layout[kLayoutWebsite].left - 1;
}

}  // namespace ui
