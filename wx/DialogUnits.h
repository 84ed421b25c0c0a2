// Dialogs laid out in dialog units, as their control tables give them: every position and size
// is converted with the dialog's own font, so the arrangement holds at any default font.
#pragma once

#include <wx/dialog.h>

namespace zwx {

/// Moves and sizes ctrl to the rectangle (x, y, w, h) in dialog units of dialog.
inline void PlaceInDialogUnits(wxWindow* dialog, wxWindow* ctrl, int x, int y, int w, int h) {
    ctrl->SetSize(wxRect(dialog->ConvertDialogToPixels(wxPoint(x, y)),
                         dialog->ConvertDialogToPixels(wxSize(w, h))));
}

}  // namespace zwx
