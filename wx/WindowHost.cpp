/*
 * Implements the window's services for the user-interface logic: message boxes with their button
 * captions in the UI language, the desktop's file and folder dialogs, its "open", and the
 * program's own dialogs. WindowHost keeps a stack of open dialogs. Each OwnerScope pushes a dialog
 * onto it for its lifetime, and Owner() returns the top of the stack, else the main window. The
 * free functions take their owner as a parameter, so dialogs that serve the same requests can use
 * them with themselves as owner.
 */
#include "wx/WindowHost.h"

#include <wx/control.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "data/AppData.h"
#include "data/LanguageTexts.h"
#include "wx/BuildDialog.h"
#include "wx/PatternListDialog.h"
#include "wx/TextEditDialog.h"
#include "wx/WxText.h"

namespace zwx {

namespace {

// A caption as the toolkit takes it: "&" marks a mnemonic there, so a plain one is doubled.
wxString ButtonCaption(const std::string& text) {
    return wxControl::EscapeMnemonics(FromUtf8(text));
}

// Puts the captions of the UI language on the box's buttons; without them the toolkit's
// stock captions would stay English: the program leaves the C locale of messages alone.
void SetButtonCaptions(wxMessageDialog& dialog, ui::MessageButtons buttons) {
    const std::vector<std::string> captions = ui::MessageButtonCaptions(buttons);
    // With no captions for the UI language, the toolkit's stock captions stay. Otherwise the
    // captions are read by index, one per button of the kind: one for Ok, two for YesNo, three for
    // YesNoCancel.
    if (captions.empty()) return;
    switch (buttons) {
        case ui::MessageButtons::Ok:
            dialog.SetOKLabel(ButtonCaption(captions[0]));
            break;
        case ui::MessageButtons::YesNo:
            dialog.SetYesNoLabels(ButtonCaption(captions[0]), ButtonCaption(captions[1]));
            break;
        case ui::MessageButtons::YesNoCancel:
            dialog.SetYesNoCancelLabels(ButtonCaption(captions[0]), ButtonCaption(captions[1]),
                                        ButtonCaption(captions[2]));
            break;
    }
}

}  // namespace

ui::MessageAnswer ShowMessageBox(wxWindow* owner, const std::string& text,
                                 const std::string& caption, ui::MessageButtons buttons,
                                 ui::MessageIcon icon) {
    long style = 0;
    switch (buttons) {
        case ui::MessageButtons::Ok:
            style = wxOK;
            break;
        case ui::MessageButtons::YesNo:
            style = wxYES_NO;
            break;
        case ui::MessageButtons::YesNoCancel:
            style = wxYES_NO | wxCANCEL;
            break;
    }
    switch (icon) {
        case ui::MessageIcon::Information:
            style |= wxICON_INFORMATION;
            break;
        case ui::MessageIcon::Question:
            style |= wxICON_QUESTION;
            break;
        case ui::MessageIcon::Warning:
            style |= wxICON_WARNING;
            break;
        case ui::MessageIcon::Error:
            style |= wxICON_ERROR;
            break;
    }
    wxMessageDialog dialog(owner, FromUtf8(text), FromUtf8(caption), style);
    SetButtonCaptions(dialog, buttons);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return ui::MessageAnswer::Yes;
        case wxID_NO:
            return ui::MessageAnswer::No;
        case wxID_CANCEL:
            // A box without a Cancel button that is closed counts as its only or last answer.
            if (buttons == ui::MessageButtons::YesNo) return ui::MessageAnswer::No;
            if (buttons == ui::MessageButtons::Ok) return ui::MessageAnswer::Ok;
            return ui::MessageAnswer::Cancel;
        // Any other result, wxID_OK among them, counts as Ok.
        default:
            return ui::MessageAnswer::Ok;
    }
}

ui::FileDialogResult ShowFileDialog(wxWindow* owner, const ui::FileDialogRequest& request) {
    // An open dialog checks the file itself: the toolkit's own check would refuse a name that
    // exists only with the default extension.
    long style = request.save ? wxFD_SAVE : wxFD_OPEN;
    if (request.save && request.confirmOverwrite) style |= wxFD_OVERWRITE_PROMPT;
    const wxString title =
        request.title.empty() ? wxString(wxFileSelectorPromptStr) : FromUtf8(request.title);
    wxFileDialog dialog(owner, title, FromPath(request.initialFolder),
                        FromPath(request.initialName), FromUtf8(request.filter), style);
    ui::FileDialogResult result;
    wxFileName chosen;
    // Loops until the user cancels, picks an empty name, or makes an acceptable pick. Each refused
    // open pick shows the error box and reopens the same dialog.
    for (;;) {
        if (dialog.ShowModal() != wxID_OK) return result;
        chosen.Assign(dialog.GetPath());
        // An empty name is treated like a cancel: result.ok stays false.
        if (chosen.GetFullName().empty()) return result;
        if (request.save) {
            // Only a name without an extension gets the default one. With a default of txt,
            // "report" becomes "report.txt", while "report.old" stays as it is.
            if (!chosen.HasExt() && !request.defaultExt.empty())
                chosen.SetExt(FromUtf8(request.defaultExt));
            break;
        }
        // A non-empty answer is the path to open, which may differ from the one picked. An empty
        // answer rejects the pick.
        const std::string existing =
            ui::ExistingOpenChoice(ToPath(chosen.GetFullPath()), request.defaultExt);
        if (!existing.empty()) {
            chosen.Assign(FromPath(existing));
            break;
        }
        // As the toolkit would have said it, in the UI language; then the dialog again.
        ShowMessageBox(owner, LanguageTexts[1807], ToUtf8(title), ui::MessageButtons::Ok,
                       ui::MessageIcon::Error);
    }
    result.ok = true;
    // Paths keep the bytes of their Linux names, which need not be UTF-8.
    result.path = ToPath(chosen.GetFullPath());
    result.name = ToPath(chosen.GetFullName());
    return result;
}

void OpenWithDesktopHandler(const std::string& addressOrPath) {
    static const char* const kWebSchemes[] = {"http://", "https://", "mailto:", "file://"};
    // rfind(scheme, 0) is a prefix test and is case-sensitive. Only these schemes go to the
    // browser; anything else is opened as a file path with the desktop's default application.
    for (const char* scheme : kWebSchemes) {
        if (addressOrPath.rfind(scheme, 0) == 0) {
            wxLaunchDefaultBrowser(FromUtf8(addressOrPath));
            return;
        }
    }
    wxLaunchDefaultApplication(FromPath(addressOrPath));
}

void WindowHost::SetTitle(const std::string& title) { m_frame->SetTitle(FromUtf8(title)); }

// The innermost open dialog owns the next one, so a message box from a nested dialog appears over
// that dialog, not behind it.
wxWindow* WindowHost::Owner() const { return m_owners.empty() ? m_frame : m_owners.back(); }

WindowHost::OwnerScope::OwnerScope(WindowHost& host, wxWindow* dialog) : m_host(host) {
    // The destructor pops whatever is last, so scopes must end in the reverse order of their
    // creation. Declaring each scope after its dialog in the same block keeps that order.
    m_host.m_owners.push_back(dialog);
}

WindowHost::OwnerScope::~OwnerScope() { m_host.m_owners.pop_back(); }

ui::MessageAnswer WindowHost::ShowMessage(const std::string& text, const std::string& caption,
                                          ui::MessageButtons buttons, ui::MessageIcon icon) {
    return ShowMessageBox(Owner(), text, caption, buttons, icon);
}

std::string WindowHost::BrowseForFolder(const std::string& title,
                                        const std::string& initialFolder) {
    wxDirDialog dialog(Owner(), FromUtf8(title), FromPath(initialFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return {};
    std::string folder = ToPath(dialog.GetPath());
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

ui::FileDialogResult WindowHost::RunFileDialog(const ui::FileDialogRequest& request) {
    return ShowFileDialog(Owner(), request);
}

void WindowHost::OpenWithDesktop(const std::string& addressOrPath) {
    OpenWithDesktopHandler(addressOrPath);
}

bool WindowHost::RunTextEdit(const std::string& label, std::string& text) {
    // The dialog takes the current owner before its scope pushes it. The scope is destroyed before
    // the dialog, so the stack never holds a destroyed dialog.
    TextEditDialog dialog(Owner(), label, text);
    OwnerScope scope(*this, &dialog);
    // The caller's text changes only when the user confirms; on any other result it is left as it
    // was.
    if (dialog.ShowModal() != wxID_OK) return false;
    text = dialog.Text();
    return true;
}

bool WindowHost::RunPatternList(bool includes) {
    // The dialog gets this host, so its own message boxes and dialogs are owned by it while the
    // scope lives.
    PatternListDialog dialog(Owner(), m_app.m_project, *this, includes);
    OwnerScope scope(*this, &dialog);
    return dialog.ShowModal() == wxID_OK;
}

void WindowHost::RunBuildDialog() {
    // The dialog's result is not used.
    BuildDialog dialog(Owner(), m_app);
    OwnerScope scope(*this, &dialog);
    dialog.ShowModal();
}

}  // namespace zwx
