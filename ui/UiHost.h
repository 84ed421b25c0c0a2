// The window as the user-interface logic sees it: message boxes, the system's file and folder
// dialogs, the program's own dialogs, and the desktop's "open". The toolkit layer implements
// it; tests use a recording fake, so that every command and dialog rule runs without a display.
#pragma once

#include <string>
#include <vector>

#include "data/AppData.h"

namespace ui {

/// Buttons of a message box.
enum class MessageButtons { Ok, YesNo, YesNoCancel };

/// Icon of a message box.
enum class MessageIcon { Information, Question, Warning, Error };

/// The button that closed a message box.
enum class MessageAnswer { Ok, Yes, No, Cancel };

/// The captions of a message box's buttons in the UI language, in the order of the buttons'
/// names: {OK}, {Yes, No} or {Yes, No, Cancel}. Empty when the language table lacks one of
/// them; the box then keeps the toolkit's own captions.
std::vector<std::string> MessageButtonCaptions(MessageButtons buttons);

/// A file dialog to show: open (an existing file) or save (with an overwrite question when
/// confirmOverwrite is set). An open dialog takes a typed name without extension that names no
/// file as the same name with defaultExt, when that file exists.
struct FileDialogRequest {
    bool save = false;
    bool confirmOverwrite = false;
    std::string title;          // in the UI language; the command that shows the dialog
    std::string filter;         // the toolkit's form "Desc (*.x)|*.x" (ToolkitFilter)
    std::string defaultExt;     // without its dot; added to a chosen name that has none
    std::string initialFolder;  // may be empty
    std::string initialName;    // may be empty
};

/// A file-dialog filter of the language texts ("Desc (*.x)|*.x||": pairs ended by an empty
/// pair) in the form the toolkit takes ("Desc (*.x)|*.x"): the closing bars removed.
std::string ToolkitFilter(const std::string& languageFilter);

/// The file that an open dialog's typed path names: the path itself when that file exists;
/// otherwise, for a name without extension, the same name with "." + defaultExt when that
/// file exists; "" when neither does.
std::string ExistingOpenChoice(const std::string& path, const std::string& defaultExt);

/// What a file dialog gave: ok is false when it was cancelled.
struct FileDialogResult {
    bool ok = false;
    std::string path;  // the full path of the chosen file
    std::string name;  // its file-name part, extension included
};

/// The main window's services for the user-interface logic (all on the UI thread). The window
/// title goes through IMainWindow::SetTitle.
class IUiHost : public IMainWindow {
public:
    /// Shows a modal message box owned by the main window; returns the button pressed.
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      MessageButtons buttons, MessageIcon icon) = 0;

    /// The desktop's folder picker; the chosen folder (without a trailing "/"), or "" when it
    /// was cancelled.
    virtual std::string BrowseForFolder(const std::string& title,
                                        const std::string& initialFolder) = 0;

    /// The desktop's open or save file dialog.
    virtual FileDialogResult RunFileDialog(const FileDialogRequest& request) = 0;

    /// Hands a web address or a file path to the desktop's default handler; failures are not
    /// reported.
    virtual void OpenWithDesktop(const std::string& addressOrPath) = 0;

    /// Runs the text-edit dialog with label and text; true when it ended with OK, text then
    /// holds what was typed (untrimmed). On false, text is unchanged.
    virtual bool RunTextEdit(const std::string& label, std::string& text) = 0;

    /// Runs the pattern-list dialog over the include list (includes set) or the exclude list of
    /// g_appData.m_project; true when it ended with OK, the list then already stored.
    virtual bool RunPatternList(bool includes) = 0;

    /// Runs the build progress dialog for the open project modally, until it closes.
    virtual void RunBuildDialog() = 0;
};

}  // namespace ui
