// The dialog that edits one text setting: a label, one field, Ok (also Enter) and Cancel.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

namespace zwx {

class TextEditDialog : public wxDialog {
public:
    /// The dialog over parent with label above the field, which shows text.
    TextEditDialog(wxWindow* parent, const std::string& label, const std::string& text);

    /// What the field holds, untrimmed.
    std::string Text() const;
    /// Replaces the field's text (used by tests that answer the dialog).
    void SetText(const std::string& text);

private:
    wxTextCtrl* m_edit = nullptr;
};

}  // namespace zwx
