#include "ui/WindowLayout.h"

#include <algorithm>

namespace ui {

namespace {

// The next button to the right of prev: one free column, then width - 1 columns, as the strip
// has always been laid out.
Rect RightOf(const Rect& prev, int width) {
    return {prev.right + 1, prev.top, prev.right + width, prev.bottom};
}

}  // namespace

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
