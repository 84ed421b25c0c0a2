// Where the parts of the main window go: the eight buttons of the strip and the web view below
// them. Pure arithmetic, tested headless.
#pragma once

#include <span>

#include "data/AppData.h"

namespace ui {

/// Index of each strip button in CAppData::m_rcLayout; kLayoutBrowser is the web view's entry.
enum LayoutEntry : int {
    kLayoutNew = 0,
    kLayoutOpen = 1,
    kLayoutSave = 2,
    kLayoutSaveAs = 3,
    kLayoutBuild = 4,
    kLayoutWebsite = 5,
    kLayoutManual = 6,
    kLayoutIndexFolder = 7,
    kLayoutBrowser = 8,
    kLayoutCount = 9,
};

/// Fills layout[0..8] for a client area of clientWidth x clientHeight and buttons of
/// buttonWidth x buttonHeight: Index Folder, Build Index, New, Open, Save and Save As from the
/// left with one free column between them, User Manual and Website at the right edge, the web
/// view below the strip one row under it (empty, never of negative size, while the client
/// area is lower than the strip).
void ComputeStripLayout(int clientWidth, int clientHeight, int buttonWidth, int buttonHeight,
                        Rect layout[kLayoutCount]);

/// The x positions of the grey one-pixel separator columns that the strip's background draws
/// between the buttons (right of Index Folder, Build Index, New, Open, Save and Save As, left
/// of User Manual and Website), in that order.
void StripSeparatorColumns(const Rect layout[kLayoutCount], int columns[8]);

/// The window rectangle moved onto the screen: the work area among areas (the displays' work
/// areas, the primary one first) that holds the largest part of window, or the primary one
/// when none holds a part of it. The window is first widened and heightened to the minimum
/// size, then moved left and up (or right and down) as far as needed to lie wholly in that
/// area, and only then shrunk to the area, never below the minimum size; an area smaller than
/// the minimum gets a window of the minimum size at its top left corner. Without areas the
/// rectangle is returned as it is.
Rect FitOnScreen(const Rect& window, std::span<const Rect> areas, int minWidth, int minHeight);

}  // namespace ui
