#include "wx/StripButton.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

namespace zwx {

namespace {

// Draws text centred into the band from 65 % of the height to the bottom, one line. A caption
// wider than the button (such as a long translation) is drawn smaller until it fits, rather
// than cut at both ends.
void DrawCaption(wxBitmap& bitmap, const wxString& text, const wxColour& color,
                 const wxFont& font) {
    if (!bitmap.IsOk() || text.empty()) return;
    wxMemoryDC dc(bitmap);
    wxFont fitted = font;
    dc.SetFont(fitted);
    while (dc.GetTextExtent(text).x > bitmap.GetWidth() - 2 &&
           fitted.GetFractionalPointSize() > 6) {
        fitted.SetFractionalPointSize(fitted.GetFractionalPointSize() - 0.5);
        dc.SetFont(fitted);
    }
    dc.SetTextForeground(color);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    wxRect band(0, h * 65 / 100, w, h - h * 65 / 100);
    dc.SetClippingRegion(band);
    dc.DrawLabel(text, band, wxALIGN_CENTER);
    dc.DestroyClippingRegion();
}

}  // namespace

StripButton::StripButton(wxWindow* parent, wxWindowID id, const wxBitmap& normal,
                         const wxBitmap& hover)
    : wxWindow(parent, id, wxDefaultPosition, normal.IsOk() ? normal.GetSize() : wxSize(100, 80),
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_bmpNormal(normal),
      m_bmpHover(hover) {
    // The pictures are copied on write, so that drawing a caption leaves the caller's alone.
    if (m_bmpNormal.IsOk()) m_bmpNormal = m_bmpNormal.GetSubBitmap(wxRect(m_bmpNormal.GetSize()));
    if (m_bmpHover.IsOk()) m_bmpHover = m_bmpHover.GetSubBitmap(wxRect(m_bmpHover.GetSize()));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &StripButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &StripButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &StripButton::OnLeave, this);
    Bind(wxEVT_MOTION, &StripButton::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &StripButton::OnLeftDown, this);
}

void StripButton::SetCaption(const wxString& caption, const wxColour& colorNormal,
                             const wxColour& colorHover, const wxFont& font) {
    DrawCaption(m_bmpNormal, caption, colorNormal, font);
    DrawCaption(m_bmpHover, caption, colorHover, font);
    SetHover(false);
}

void StripButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxBitmap& bmp = CurrentBitmap();
    if (bmp.IsOk()) {
        dc.DrawBitmap(bmp, 0, 0);
    } else {
        dc.SetBackground(GetParent()->GetBackgroundColour());
        dc.Clear();
    }
}

void StripButton::OnEnter(wxMouseEvent& event) {
    SetHover(true);
    event.Skip();
}

void StripButton::OnLeave(wxMouseEvent& event) {
    SetHover(false);
    event.Skip();
}

void StripButton::OnMotion(wxMouseEvent& event) {
    // After a click the button rests until the mouse moves on it again.
    if (!m_hover && event.GetPosition() != m_pressedAt) SetHover(true);
    event.Skip();
}

void StripButton::OnLeftDown(wxMouseEvent& event) {
    // The resting picture shows at once; the command runs after this mouse event is done, so
    // that a dialog it opens does not start inside the press.
    m_pressedAt = event.GetPosition();
    SetHover(false);
    Update();
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    wxPostEvent(this, click);
}

void StripButton::SetHover(bool hover) {
    if (m_hover == hover) return;
    m_hover = hover;
    Refresh(false);
}

}  // namespace zwx
