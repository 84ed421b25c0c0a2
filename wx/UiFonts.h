// The fonts of the window and its dialogs, chosen by which faces the machine has.
#pragma once

#include <wx/font.h>

namespace zwx {

/// The three fonts of the window: 20, 11 and 9 points. The light face for the 20-point
/// font and the regular face for the others when the machine has them, else the fallback
/// face asked for by name (fontconfig substitutes what it has).
struct UiFonts {
    wxFont font20;
    wxFont font11;
    wxFont font9;
    bool regularFace = false;  // the regular face is installed
};

/// Creates the fonts once; later calls return the same ones.
const UiFonts& GetUiFonts();

/// The caption font of a strip button of the given height: 20 % of it in the regular face
/// when installed, else 15 % of it in the plain sans face.
wxFont StripCaptionFont(int buttonHeight);

}  // namespace zwx
