// The build progress dialog: source and output shown, Select Output, Start, Cancel and the four
// counters. ui::BuildProgress holds its states and runs the build; this class only shows them.
#pragma once

#include <wx/dialog.h>

#include <map>
#include <memory>

#include "ui/BuildProgress.h"

class wxTextCtrl;

namespace zwx {

class BuildDialog : public wxDialog, public ui::IBuildProgressView {
public:
    /// The dialog over parent for the open project of app.
    BuildDialog(wxWindow* parent, CAppData& app);
    /// Stops and waits for a running build before the controls go.
    ~BuildDialog() override;

    void SetCaption(const std::string& caption) override;
    void SetControlText(ui::ProgressControl control, const std::string& text) override;
    void EnableControl(ui::ProgressControl control, bool enabled) override;
    void EndDialog(bool ok) override;
    ui::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                  ui::MessageButtons buttons, ui::MessageIcon icon) override;
    ui::FileDialogResult RunFileDialog(const ui::FileDialogRequest& request) override;
    void OpenWithDesktop(const std::string& path) override;
    void PostToUiThread(std::function<void()> task) override;

    ui::BuildProgress& Logic() { return *m_logic; }
    /// The text a control shows (labels, buttons and fields).
    std::string ControlText(ui::ProgressControl control) const;

private:
    std::map<int, wxWindow*> m_controls;
    std::unique_ptr<ui::BuildProgress> m_logic;
};

}  // namespace zwx
