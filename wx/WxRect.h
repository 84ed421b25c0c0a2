// Rectangles between the program (Rect: left, top, right, bottom, the right and bottom edges
// just outside) and wxWidgets (wxRect: position and size).
#pragma once

#include <wx/gdicmn.h>

#include "data/AppData.h"

namespace zwx {

/// A wxRect as the program's Rect.
inline Rect ToRect(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

/// The program's Rect as a wxRect.
inline wxRect ToWx(const Rect& r) {
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace zwx
