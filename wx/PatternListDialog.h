// The dialog that edits the include or the exclude pattern list: it shows the model's sorted
// list and edit field and forwards every button and selection to ui::PatternListModel.
#pragma once

#include <wx/dialog.h>

#include "ui/PatternList.h"

class wxListBox;
class wxTextCtrl;

namespace zwx {

class PatternListDialog : public wxDialog {
public:
    /// The dialog over parent for the include list (includes set) or the exclude list of
    /// project; refusals are shown through host.
    PatternListDialog(wxWindow* parent, CProjectSettings& project, ui::IUiHost& host,
                      bool includes);

    ui::PatternListModel& Model() { return m_model; }
    wxTextCtrl* EditField() const { return m_edit; }

    /// The buttons as the user presses them (also used by tests that answer the dialog).
    void PressAdd();
    void PressUpdate();
    void PressDelete();
    void PressReset();
    void PressOk();

private:
    void ShowModel();  // the list and the edit field from the model
    void TakeEditText();
    void Finish();  // ends the dialog as OK

    ui::PatternListModel m_model;
    wxListBox* m_list = nullptr;
    wxTextCtrl* m_edit = nullptr;
};

}  // namespace zwx
