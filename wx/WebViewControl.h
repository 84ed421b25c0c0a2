// The web view in which the UI pages are shown: writes whole documents, sets element values in
// one script per refresh, and turns every navigation into a command address for the window's
// logic. WebKit's script calls spin the event loop until they answer, and a script started
// while another one waits gets the wrong answer; so commands and value writes run only when no
// script is on the stack.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/AppData.h"

class wxWebView;
class wxWebViewEvent;
class wxWindow;

namespace zwx {

/// IBrowserControl on a wxWebView.
class WebViewControl : public IBrowserControl {
public:
    /// Creates the web view as a child of parent. Every navigation that is not the load of a
    /// written document is cancelled and its address handed to onCommand later, on the UI
    /// thread with no script running.
    WebViewControl(wxWindow* parent, std::function<void(const std::string&)> onCommand);
    ~WebViewControl() override;

    void WriteDocument(const std::string& html, const std::string& loaderPath) override;
    void SetElementValues(const std::vector<ElementValue>& values) override;

    /// Runs a script and gives the value of its last expression (objects as JSON); false on a
    /// script error. Must not be called while a navigation command runs a nested script.
    bool RunScript(const std::string& script, std::string* result = nullptr);

    /// True while a written document is still loading, or commands and value writes wait.
    bool IsBusy() const { return m_loading || HasWork(); }

    /// True while a script waits for its answer or tasks wait in the queue: a task queued now
    /// runs after them. A document that is still loading is no work here.
    bool HasWork() const { return !m_tasks.empty() || m_scriptDepth > 0; }

    /// How many queued commands and tasks have run so far.
    int TasksRun() const { return m_tasksRun; }

    /// How many scripts of all web views wait for their answers right now.
    static int ScriptsWaiting();

    /// The addresses of the navigations cancelled so far, oldest first.
    const std::vector<std::string>& CancelledAddresses() const { return m_cancelled; }

    wxWebView* View() const { return m_view; }

    /// Runs task from the event loop once no script waits for its answer, after the tasks
    /// queued before it. An empty task only wakes the queue.
    void RunWhenIdle(std::function<void()> task);

    /// Drops the waiting tasks and runs no task or script from now on: the window is being
    /// destroyed. A script waits for its answer in a nested event loop, and that loop deletes
    /// the destroyed window, and this view, under it. Navigations are still cancelled.
    /// Call it when no script waits.
    void Stop();

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);
    void RunTasks();
    void ApplyValues(const std::vector<ElementValue>& values);
    void CheckDocumentLoaded();

    wxWebView* m_view = nullptr;
    std::function<void(const std::string&)> m_onCommand;
    std::string m_folderUrl;
    std::string m_baseUrl;
    int m_documents = 0;  // documents written so far
    bool m_loading = false;
    bool m_drainPosted = false;
    bool m_stopped = false;  // the window is being destroyed: no more tasks or scripts
    int m_scriptDepth = 0;
    int m_tasksRun = 0;
    std::vector<ElementValue> m_pendingValues;  // written when the document has loaded
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::string> m_cancelled;
    std::shared_ptr<bool> m_alive;  // lets queued calls see that the control is gone
};

/// The script that writes values into a document: for each id present whose innerText differs
/// from the value's text, innerHTML := value. Exposed for the tests.
std::string BuildSetValuesScript(const std::vector<ElementValue>& values);

}  // namespace zwx
