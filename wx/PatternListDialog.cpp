#include "wx/PatternListDialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx/DialogFit.h"
#include "wx/DialogUnits.h"
#include "wx/UiFonts.h"
#include "wx/WxText.h"

namespace zwx {

namespace {

constexpr int kAddId = 1008;
constexpr int kUpdateId = 1010;
constexpr int kDeleteId = 1013;
constexpr int kResetId = 1018;

}  // namespace

PatternListDialog::PatternListDialog(wxWindow* parent, CProjectSettings& project, ui::IUiHost& host,
                                     bool includes)
    : wxDialog(parent, wxID_ANY, wxString()), m_model(project, host, includes) {
    SetTitle(FromUtf8(m_model.Caption()));
    const UiFonts& fonts = GetUiFonts();
    // Created in tab order.
    auto* ok = new wxButton(this, wxID_OK, FromUtf8(m_model.OkCaption()));
    auto* cancel = new wxButton(this, wxID_CANCEL, FromUtf8(m_model.CancelCaption()));
    m_list = new wxListBox(this, 1003, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_SINGLE | wxLB_NEEDED_SB);
    m_edit = new wxTextCtrl(this, 1006, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    auto* add = new wxButton(this, kAddId, FromUtf8(m_model.AddCaption()));
    auto* update = new wxButton(this, kUpdateId, FromUtf8(m_model.UpdateCaption()));
    auto* remove = new wxButton(this, kDeleteId, FromUtf8(m_model.DeleteCaption()));
    auto* title = new wxStaticText(this, 1016, FromUtf8(m_model.Title()), wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE);
    auto* reset = new wxButton(this, kResetId, FromUtf8(m_model.ResetCaption()));
    auto* note = new wxStaticText(this, 1022, FromUtf8(m_model.Note()), wxDefaultPosition,
                                  wxDefaultSize, wxST_NO_AUTORESIZE);

    title->SetFont(fonts.font20);
    note->SetFont(fonts.font9);
    for (wxWindow* w : {static_cast<wxWindow*>(ok), static_cast<wxWindow*>(cancel),
                        static_cast<wxWindow*>(add), static_cast<wxWindow*>(update),
                        static_cast<wxWindow*>(remove), static_cast<wxWindow*>(reset),
                        static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_list)}) {
        w->SetFont(fonts.font11);
    }
    // Placed after the fonts are set: a label sized for one font would clip another.
    PlaceInDialogUnits(this, ok, 210, 246, 122, 18);
    PlaceInDialogUnits(this, cancel, 336, 246, 120, 18);
    PlaceInDialogUnits(this, m_list, 12, 108, 318, 120);
    PlaceInDialogUnits(this, m_edit, 12, 84, 318, 18);
    PlaceInDialogUnits(this, add, 336, 84, 120, 18);
    PlaceInDialogUnits(this, update, 336, 108, 120, 18);
    PlaceInDialogUnits(this, remove, 336, 132, 120, 18);
    PlaceInDialogUnits(this, title, 12, 12, 444, 24);
    PlaceInDialogUnits(this, reset, 336, 210, 120, 18);
    PlaceInDialogUnits(this, note, 12, 48, 438, 24);
    add->SetDefault();
    // On a small screen the list gives up rows below Delete (Reset, Ok and Cancel move up with
    // its bottom edge), and the list and the field give up width to the buttons at their right.
    static constexpr ui::Stretch kAcross[] = {{100, 330, 0}};
    static constexpr ui::Stretch kDown[] = {{150, 210, 6}};
    FitInDialogUnits(this, 471, 278, kAcross, kDown);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PressAdd(); }, kAddId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PressUpdate(); }, kUpdateId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PressDelete(); }, kDeleteId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PressReset(); }, kResetId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
    // Enter in the edit field adds the pattern at once: through the default button the
    // toolkit presses Add a moment later, and keys typed meanwhile would join this pattern.
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { PressAdd(); });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        TakeEditText();
        m_model.Select(m_list->GetSelection());
        ShowModel();
    });
    ShowModel();
    ok->SetFocus();
}

void PatternListDialog::ShowModel() {
    wxArrayString items;
    for (const std::string& e : m_model.Entries()) items.Add(FromUtf8(e));
    if (m_list->GetStrings() != items) m_list->Set(items);
    if (m_model.Selection() >= 0 && m_model.Selection() < static_cast<int>(items.size()))
        m_list->SetSelection(m_model.Selection());
    else
        m_list->SetSelection(wxNOT_FOUND);
    m_edit->ChangeValue(FromUtf8(m_model.EditText()));
}

void PatternListDialog::TakeEditText() { m_model.SetEditText(ToUtf8(m_edit->GetValue())); }

void PatternListDialog::PressAdd() {
    TakeEditText();
    m_model.Add();
    ShowModel();
}

void PatternListDialog::PressUpdate() {
    TakeEditText();
    m_model.Update();
    ShowModel();
}

void PatternListDialog::PressDelete() {
    TakeEditText();
    m_model.Remove();
    ShowModel();
}

void PatternListDialog::PressReset() {
    m_model.Reset();
    Finish();
}

void PatternListDialog::PressOk() {
    m_model.Ok();
    Finish();
}

void PatternListDialog::Finish() {
    // Ended as OK also when a test drives the dialog without its modal loop.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

}  // namespace zwx
