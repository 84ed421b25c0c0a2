// Dialogs on small screens: a dialog laid out in dialog units shrinks where its layout has room
// to spare until it fits the work area of its owner's display, and is placed on that area over
// its owner.
#pragma once

#include <wx/dialog.h>

#include <span>

#include "ui/DialogLayout.h"

namespace zwx {

/// Gives dialog a client area of width x height dialog units with its controls where they were
/// placed; where the work area of its owner's display is too small for that, shrinks the
/// stretches (in dialog units, across and down) as far as needed. Places the dialog on that
/// area centred over its owner, and during its first seconds on the screen brings it back
/// whenever it is placed partly off the area.
void FitInDialogUnits(wxDialog* dialog, int width, int height, std::span<const ui::Stretch> across,
                      std::span<const ui::Stretch> down);

}  // namespace zwx
