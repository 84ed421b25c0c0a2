/*
 * Picks the program's fonts once, preferring installed faces and falling back where they are
 * absent, and sizes strip captions from the button height so that they scale with the buttons.
 */
#include "wx/UiFonts.h"

#include <wx/fontenum.h>

namespace zwx {

namespace {

constexpr const char* kLightFace = "Segoe UI Light";
constexpr const char* kRegularFace = "Segoe UI";
constexpr const char* kFallbackFace = "Calibri";
constexpr const char* kCaptionFallbackFace = "Arial";

wxFont PointFont(int points, const wxString& face) {
    return wxFont(wxFontInfo(points).FaceName(face));
}

// True when fontconfig knows the family name (no substitution).
bool IsFontInstalled(const wxString& face) { return wxFontEnumerator::IsValidFacename(face); }

}  // namespace

const UiFonts& GetUiFonts() {
    // The lambda runs on the first call only; every later call returns the same fonts without
    // checking the installed faces again.
    static const UiFonts fonts = [] {
        UiFonts f;
        f.font20 = PointFont(20, IsFontInstalled(kLightFace) ? kLightFace : kFallbackFace);
        f.regularFace = IsFontInstalled(kRegularFace);
        // The 11 and 9 point fonts share one face, so both fall back together.
        const wxString face = f.regularFace ? kRegularFace : kFallbackFace;
        f.font11 = PointFont(11, face);
        f.font9 = PointFont(9, face);
        return f;
    }();
    return fonts;
}

wxFont StripCaptionFont(int buttonHeight) {
    const bool regular = GetUiFonts().regularFace;
    // A button 80 pixels high gets 16 pixels with the regular face, or 12 with the fallback; the
    // division truncates.
    const int pixels = buttonHeight * (regular ? 20 : 15) / 100;
    return wxFont(
        wxFontInfo(wxSize(0, pixels)).FaceName(regular ? kRegularFace : kCaptionFallbackFace));
}

}  // namespace zwx
