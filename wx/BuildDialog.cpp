#include "wx/BuildDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "wx/DialogFit.h"
#include "wx/DialogUnits.h"
#include "wx/UiFonts.h"
#include "wx/WindowHost.h"
#include "wx/WxText.h"

namespace zwx {

namespace {

enum class Kind { Label, Field, CounterField, Button, DefaultButton };

struct ControlSpec {
    ui::ProgressControl id;
    Kind kind;
    int x, y, w, h;  // dialog units
};

// In tab order of the buttons and fields; the labels follow their fields.
constexpr ControlSpec kControls[] = {
    {ui::kProgressStart, Kind::DefaultButton, 348, 210, 102, 18},
    {ui::kProgressCancel, Kind::Button, 12, 210, 102, 18},
    {ui::kProgressSelectOutput, Kind::Button, 348, 102, 102, 18},
    {ui::kProgressSourceFolder, Kind::Field, 120, 12, 330, 18},
    {ui::kProgressOutputFolder, Kind::Field, 120, 54, 330, 18},
    {ui::kProgressOutputFile, Kind::Field, 120, 78, 330, 18},
    {ui::kProgressTotalFolders, Kind::CounterField, 120, 144, 102, 18},
    {ui::kProgressTotalFiles, Kind::CounterField, 120, 168, 102, 18},
    {ui::kProgressIndexedFolders, Kind::CounterField, 348, 144, 102, 18},
    {ui::kProgressIndexedFiles, Kind::CounterField, 348, 168, 102, 18},
    {ui::kProgressSourceLabel, Kind::Label, 12, 12, 102, 18},
    {ui::kProgressOutputFolderLabel, Kind::Label, 12, 54, 102, 18},
    {ui::kProgressOutputFileLabel, Kind::Label, 12, 78, 102, 18},
    {ui::kProgressTotalFoldersLabel, Kind::Label, 12, 144, 102, 18},
    {ui::kProgressTotalFilesLabel, Kind::Label, 12, 168, 102, 18},
    {ui::kProgressIndexedFoldersLabel, Kind::Label, 240, 144, 102, 18},
    {ui::kProgressIndexedFilesLabel, Kind::Label, 240, 168, 102, 18},
};

}  // namespace

BuildDialog::BuildDialog(wxWindow* parent, CAppData& app)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    const wxFont& font = GetUiFonts().font11;
    for (const ControlSpec& c : kControls) {
        // The dialog's Cancel button has the toolkit's cancel id, so that Esc presses it.
        const int id =
            c.id == ui::kProgressCancel ? static_cast<int>(wxID_CANCEL) : static_cast<int>(c.id);
        wxWindow* w = nullptr;
        switch (c.kind) {
            case Kind::Label:
                w = new wxStaticText(this, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxST_NO_AUTORESIZE);
                break;
            case Kind::Field:
            case Kind::CounterField:
                w = new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY | (c.kind == Kind::CounterField ? wxTE_RIGHT : 0));
                break;
            case Kind::Button:
            case Kind::DefaultButton:
                w = new wxButton(this, id, wxString());
                if (c.kind == Kind::DefaultButton) static_cast<wxButton*>(w)->SetDefault();
                break;
        }
        w->SetFont(font);
        PlaceInDialogUnits(this, w, c.x, c.y, c.w, c.h);
        if (c.kind == Kind::Label) {
            // Labels are centred vertically in their cell, level with the field beside them.
            wxRect cell = w->GetRect();
            const int h = std::min(cell.height, w->GetBestSize().y);
            w->SetSize(cell.x, cell.y + (cell.height - h) / 2, cell.width, h);
        }
        m_controls[c.id] = w;
    }
    // On a small screen the gaps between the groups of rows, and between the two columns of
    // counters, give up room.
    static constexpr ui::Stretch kAcross[] = {{222, 240, 6}};
    static constexpr ui::Stretch kDown[] = {{30, 54, 6}, {120, 144, 6}, {186, 210, 6}};
    FitInDialogUnits(this, 471, 242, kAcross, kDown);

    m_logic = std::make_unique<ui::BuildProgress>(app, *this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->OnStart(); }, ui::kProgressStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->OnSelectOutput(); },
        ui::kProgressSelectOutput);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_logic->OnCancel(); }, wxID_CANCEL);
    // The close box is Cancel; while a build runs it only asks the build to stop.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        m_logic->OnCancel();
    });
    m_logic->OnInit();
    m_controls[ui::kProgressStart]->SetFocus();
}

BuildDialog::~BuildDialog() { m_logic.reset(); }

void BuildDialog::SetCaption(const std::string& caption) { SetTitle(FromUtf8(caption)); }

void BuildDialog::SetControlText(ui::ProgressControl control, const std::string& text) {
    auto it = m_controls.find(control);
    if (it == m_controls.end()) return;
    if (auto* field = dynamic_cast<wxTextCtrl*>(it->second))
        field->ChangeValue(FromUtf8(text));
    else
        it->second->SetLabel(FromUtf8(text));
}

std::string BuildDialog::ControlText(ui::ProgressControl control) const {
    auto it = m_controls.find(control);
    if (it == m_controls.end()) return {};
    if (auto* field = dynamic_cast<wxTextCtrl*>(it->second)) return ToUtf8(field->GetValue());
    return ToUtf8(it->second->GetLabel());
}

void BuildDialog::EnableControl(ui::ProgressControl control, bool enabled) {
    auto it = m_controls.find(control);
    if (it == m_controls.end()) return;
    // A disabled control that keeps the focus takes every key, and Esc would reach no one:
    // the focus goes to Cancel (Start is disabled when the build begins).
    const bool hadFocus = wxWindow::FindFocus() == it->second;
    it->second->Enable(enabled);
    if (!enabled && hadFocus) m_controls[ui::kProgressCancel]->SetFocus();
}

void BuildDialog::EndDialog(bool ok) {
    if (IsModal()) EndModal(ok ? wxID_OK : wxID_CANCEL);
}

ui::MessageAnswer BuildDialog::ShowMessage(const std::string& text, const std::string& caption,
                                           ui::MessageButtons buttons, ui::MessageIcon icon) {
    return ShowMessageBox(this, text, caption, buttons, icon);
}

ui::FileDialogResult BuildDialog::RunFileDialog(const ui::FileDialogRequest& request) {
    return ShowFileDialog(this, request);
}

void BuildDialog::OpenWithDesktop(const std::string& path) { OpenWithDesktopHandler(path); }

void BuildDialog::PostToUiThread(std::function<void()> task) {
    // The application outlives the dialog, so a task posted late still has a place to run.
    wxTheApp->CallAfter(std::move(task));
}

}  // namespace zwx
