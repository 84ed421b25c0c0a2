// The logic of the build progress dialog: the output choice, the start of the build on a worker
// thread, the four counters, Cancel, and the end that opens the main page. The toolkit's dialog
// implements IBuildProgressView and forwards its button presses; everything the worker reports
// reaches the view on the UI thread only, through PostToUiThread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "data/AppData.h"
#include "job/Work.h"
#include "ui/UiHost.h"

namespace ui {

/// The controls of the progress dialog (their ids double as the toolkit layer's window ids).
enum ProgressControl : int {
    kProgressCancel = 2,
    kProgressStart = 1008,
    kProgressSourceLabel = 1016,
    kProgressSourceFolder = 1006,
    kProgressOutputFolderLabel = 1021,
    kProgressOutputFolder = 1011,
    kProgressOutputFileLabel = 1023,
    kProgressOutputFile = 1014,
    kProgressSelectOutput = 1034,
    kProgressTotalFoldersLabel = 1027,
    kProgressTotalFilesLabel = 1029,
    kProgressIndexedFoldersLabel = 1031,
    kProgressIndexedFilesLabel = 1033,
    kProgressTotalFolders = 1026,
    kProgressTotalFiles = 1028,
    kProgressIndexedFolders = 1030,
    kProgressIndexedFiles = 1032,
};

/// The progress dialog as its logic sees it. Every call comes on the UI thread, except
/// PostToUiThread, which the worker calls too.
class IBuildProgressView {
public:
    virtual ~IBuildProgressView() = default;
    /// Sets the dialog's caption.
    virtual void SetCaption(const std::string& caption) = 0;
    /// Sets the text of a label, button or field.
    virtual void SetControlText(ProgressControl control, const std::string& text) = 0;
    /// Enables or disables a button.
    virtual void EnableControl(ProgressControl control, bool enabled) = 0;
    /// Ends the modal dialog with OK (ok set: after a build) or Cancel (closed without one).
    virtual void EndDialog(bool ok) = 0;
    /// A modal message box owned by the dialog.
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      MessageButtons buttons, MessageIcon icon) = 0;
    /// The desktop's save file dialog, owned by the dialog.
    virtual FileDialogResult RunFileDialog(const FileDialogRequest& request) = 0;
    /// Hands a file to the desktop's default handler; failures are not reported.
    virtual void OpenWithDesktop(const std::string& path) = 0;
    /// Runs task on the UI thread soon (from any thread, never inline). Tasks posted after the
    /// dialog's end may still arrive; the logic ignores them once it is destroyed.
    virtual void PostToUiThread(std::function<void()> task) = 0;
};

/// The progress dialog's states and rules over app's open project (the build itself works on
/// g_appData, so app is g_appData outside tests of the dialog alone). The view must outlive
/// this object: its destructor stops and waits for the worker, which may still post.
class BuildProgress {
public:
    BuildProgress(CAppData& app, IBuildProgressView& view);
    /// Stops a running worker (cancel flag) and waits for it.
    ~BuildProgress();
    BuildProgress(const BuildProgress&) = delete;
    BuildProgress& operator=(const BuildProgress&) = delete;

    /// Captions and labels, the source and output shown, the counters "0".
    void OnInit();
    /// Select Output: the save file dialog; a chosen file sets OUTPUT TITLE, FOLDER and EXT
    /// and the last output folder, without marking the project changed.
    void OnSelectOutput();
    /// Start: asks for the output first when one of its three settings is empty (stays ready
    /// when it is still missing); then disables Start and Select Output and starts the build.
    void OnStart();
    /// Cancel, Esc, the close box: sets the cancel flag while a build runs, else closes the
    /// dialog with Cancel.
    void OnCancel();

    /// True from Start until the end handling has run.
    bool IsRunning() const { return m_running; }
    /// True once the end handling has run.
    bool HasEnded() const { return m_ended; }
    /// True when the build was cancelled (by the user or by an error).
    bool WasCancelled() const { return m_work->m_bCancel; }
    /// The build job of this dialog (tests set its clock before Start).
    CWork& Job() { return *m_work; }

    /// Shortest time between two counter refreshes of the view.
    static constexpr std::chrono::milliseconds kCounterInterval{250};

private:
    class Observer;
    struct Shared;

    std::string OutputFileText() const;
    void ShowOutput();
    // UI thread: the counters the worker left since the last refresh.
    void FlushCounters();
    // UI thread: the driver has returned.
    void OnBuildEnded();

    CAppData& m_app;
    IBuildProgressView& m_view;
    std::shared_ptr<Shared> m_shared;  // what the worker and posted tasks share with the dialog
    std::unique_ptr<Observer> m_observer;
    std::unique_ptr<CWork> m_work;
    bool m_running = false;
    bool m_ended = false;
};

}  // namespace ui
