// The window's services for the user-interface logic: message boxes, the desktop's file and
// folder dialogs, its "open", and the program's own dialogs, all owned by the window in front.
#pragma once

#include <string>
#include <vector>

#include "ui/UiHost.h"

class wxTopLevelWindow;
class wxWindow;

namespace zwx {

class WindowHost : public ui::IUiHost {
public:
    /// frame is the main window: its title and the owner of dialogs when no dialog is open;
    /// app holds the project the dialogs work on.
    WindowHost(wxTopLevelWindow* frame, CAppData& app) : m_frame(frame), m_app(app) {}

    void SetTitle(const std::string& title) override;
    ui::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                  ui::MessageButtons buttons, ui::MessageIcon icon) override;
    std::string BrowseForFolder(const std::string& title,
                                const std::string& initialFolder) override;
    ui::FileDialogResult RunFileDialog(const ui::FileDialogRequest& request) override;
    void OpenWithDesktop(const std::string& addressOrPath) override;
    bool RunTextEdit(const std::string& label, std::string& text) override;
    bool RunPatternList(bool includes) override;
    void RunBuildDialog() override;

    /// The window that owns the next dialog: the innermost open dialog, else the main window.
    wxWindow* Owner() const;

    /// While alive, dialog is the owner of message boxes and dialogs.
    class OwnerScope {
    public:
        OwnerScope(WindowHost& host, wxWindow* dialog);
        ~OwnerScope();
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

    private:
        WindowHost& m_host;
    };

private:
    wxTopLevelWindow* m_frame;
    CAppData& m_app;
    std::vector<wxWindow*> m_owners;
};

/// The shared implementations, for dialogs that serve the same requests with another owner.
ui::MessageAnswer ShowMessageBox(wxWindow* owner, const std::string& text,
                                 const std::string& caption, ui::MessageButtons buttons,
                                 ui::MessageIcon icon);
ui::FileDialogResult ShowFileDialog(wxWindow* owner, const ui::FileDialogRequest& request);
void OpenWithDesktopHandler(const std::string& addressOrPath);

}  // namespace zwx
