// A button of the main window's strip: a 100x80 picture with its caption drawn in, a hover
// picture while the mouse is over it, the hand cursor, and a wxEVT_BUTTON when it is pressed.
#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

namespace zwx {

class StripButton : public wxWindow {
public:
    /// A button of the bitmaps' size; normal and hover are the pictures of the two states.
    StripButton(wxWindow* parent, wxWindowID id, const wxBitmap& normal, const wxBitmap& hover);

    /// Draws caption into the lower 35 % of both pictures (centred, one line), in colorNormal
    /// and colorHover, with font; returns the button to its resting picture.
    void SetCaption(const wxString& caption, const wxColour& colorNormal,
                    const wxColour& colorHover, const wxFont& font);

    /// True while the hover picture shows.
    bool IsHovered() const { return m_hover; }

    /// The picture that the next paint shows.
    const wxBitmap& CurrentBitmap() const { return m_hover ? m_bmpHover : m_bmpNormal; }

private:
    void OnPaint(wxPaintEvent&);
    void OnEnter(wxMouseEvent&);
    void OnLeave(wxMouseEvent&);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void SetHover(bool hover);

    wxBitmap m_bmpNormal;
    wxBitmap m_bmpHover;
    bool m_hover = false;
    wxPoint m_pressedAt{-1, -1};  // where the last click was; the pointer rests there after it
};

}  // namespace zwx
