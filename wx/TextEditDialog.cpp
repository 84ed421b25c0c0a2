#include "wx/TextEditDialog.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/LanguageTexts.h"
#include "wx/DialogFit.h"
#include "wx/DialogUnits.h"
#include "wx/UiFonts.h"
#include "wx/WxText.h"

namespace zwx {

TextEditDialog::TextEditDialog(wxWindow* parent, const std::string& label, const std::string& text)
    : wxDialog(parent, wxID_ANY, FromUtf8(LanguageTexts[115])) {
    const UiFonts& fonts = GetUiFonts();
    // Created in tab order: the field first, so that it has the focus when the dialog opens.
    m_edit = new wxTextCtrl(this, 1006, FromUtf8(text));
    auto* ok = new wxButton(this, wxID_OK, FromUtf8(LanguageTexts[116]));
    auto* cancel = new wxButton(this, wxID_CANCEL, FromUtf8(LanguageTexts[117]));
    auto* labelCtrl = new wxStaticText(this, 1016, FromUtf8(label), wxDefaultPosition,
                                       wxDefaultSize, wxST_NO_AUTORESIZE);
    labelCtrl->SetFont(fonts.font20);
    m_edit->SetFont(fonts.font11);
    ok->SetFont(fonts.font11);
    cancel->SetFont(fonts.font11);
    // Placed after the fonts are set: a label sized for one font would clip another.
    PlaceInDialogUnits(this, m_edit, 12, 48, 318, 18);
    PlaceInDialogUnits(this, ok, 120, 78, 104, 18);
    PlaceInDialogUnits(this, cancel, 228, 78, 102, 18);
    PlaceInDialogUnits(this, labelCtrl, 12, 12, 318, 24);
    ok->SetDefault();
    // On a small screen the gaps around the field, and the field's width left of the buttons,
    // give up room.
    static constexpr ui::Stretch kAcross[] = {{24, 120, 0}};
    static constexpr ui::Stretch kDown[] = {{36, 48, 4}, {66, 78, 4}};
    FitInDialogUnits(this, 345, 110, kAcross, kDown);
    m_edit->SetFocus();
}

std::string TextEditDialog::Text() const { return ToUtf8(m_edit->GetValue()); }

void TextEditDialog::SetText(const std::string& text) { m_edit->ChangeValue(FromUtf8(text)); }

}  // namespace zwx
