#include "wx/WebViewControl.h"

#include <wx/filename.h>
#include <wx/webview.h>

#include <cstdio>

#include "data/AppData.h"
#include "wx/WxText.h"

namespace zwx {

namespace {

// A JavaScript string literal of UTF-8 text.
std::string JsString(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '<':
                out += "\\x3c";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else if (c == 0xE2 && i + 2 < s.size() &&
                           static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
                    // U+2028 and U+2029 end a line inside a JavaScript string literal.
                    out += (s[i + 2] & 1) ? "\\u2029" : "\\u2028";
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The scripts of all web views that wait for their answers.
int g_scriptsWaiting = 0;

}  // namespace

std::string BuildSetValuesScript(const std::vector<ElementValue>& values) {
    std::string data;
    for (const ElementValue& v : values) {
        if (!data.empty()) data += ',';
        data += JsString(v.id) + ',' + JsString(v.html);
    }
    return "(function(d){var n=0;for(var i=0;i<d.length;i+=2){"
           "var e=document.getElementById(d[i]);"
           "if(e&&e.innerText!==d[i+1]){e.innerHTML=d[i+1];++n;}}return n;})([" +
           data + "])";
}

WebViewControl::WebViewControl(wxWindow* parent, std::function<void(const std::string&)> onCommand)
    : m_onCommand(std::move(onCommand)), m_alive(std::make_shared<bool>(true)) {
    m_view = wxWebView::New(parent, wxID_ANY);
    m_view->EnableContextMenu(false);
    m_view->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebViewControl::OnNavigating, this);
    m_view->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebViewControl::OnNewWindow, this);
    m_view->Bind(wxEVT_WEBVIEW_LOADED, &WebViewControl::OnLoaded, this);
}

WebViewControl::~WebViewControl() {
    // m_alive goes with the control: the queued calls' weak pointers expire then.
    if (m_view) {
        m_view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &WebViewControl::OnNavigating, this);
        m_view->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &WebViewControl::OnNewWindow, this);
        m_view->Unbind(wxEVT_WEBVIEW_LOADED, &WebViewControl::OnLoaded, this);
    }
}

void WebViewControl::WriteDocument(const std::string& html, const std::string& loaderPath) {
    // The folder's address with its trailing slash, so that relative addresses resolve inside it.
    wxFileName folder = wxFileName::DirName(wxFileName(FromUtf8(loaderPath)).GetPath());
    m_folderUrl = ToUtf8(wxFileName::FileNameToURL(folder));
    // Each document gets its own base address (the query does not change how relative
    // addresses resolve), so that the end of an earlier load that this one cut short is not
    // taken for the end of this one.
    m_baseUrl = m_folderUrl + "?doc=" + std::to_string(++m_documents);
    m_loading = true;
    m_pendingValues.clear();
    m_view->SetPage(FromUtf8(html), FromUtf8(m_baseUrl));
}

void WebViewControl::SetElementValues(const std::vector<ElementValue>& values) {
    if (m_loading) {
        // The document being written is not there yet; its values follow when it has loaded.
        m_pendingValues.insert(m_pendingValues.end(), values.begin(), values.end());
        return;
    }
    if (m_scriptDepth > 0) {
        RunWhenIdle([this, values] { ApplyValues(values); });
        return;
    }
    ApplyValues(values);
}

void WebViewControl::ApplyValues(const std::vector<ElementValue>& values) {
    if (!values.empty()) RunScript(BuildSetValuesScript(values));
}

bool WebViewControl::RunScript(const std::string& script, std::string* result) {
    if (m_stopped) return false;
    wxString output;
    ++m_scriptDepth;
    ++g_scriptsWaiting;
    bool ok = m_view->RunScript(FromUtf8(script), &output);
    --g_scriptsWaiting;
    --m_scriptDepth;
    if (ok && result) *result = ToUtf8(output);
    if (m_scriptDepth == 0 && !m_tasks.empty()) RunWhenIdle({});
    return ok;
}

int WebViewControl::ScriptsWaiting() { return g_scriptsWaiting; }

void WebViewControl::OnNavigating(wxWebViewEvent& event) {
    std::string url = ToUtf8(event.GetURL());
    const std::string docPrefix = m_folderUrl + "?doc=";
    const bool document = !m_folderUrl.empty() && url.rfind(docPrefix, 0) == 0;
    // A written document, the view's first empty page and the loader page (a local file) load;
    // everything else is a command or a link. An address on the network that merely contains
    // the loader's name is cancelled too, so that no page ever leaves the machine.
    const bool loader =
        url.rfind("file://", 0) == 0 && url.find(kLoaderPageName) != std::string::npos;
    if (document || loader || url == "about:blank") {
        event.Skip();
        return;
    }
    event.Veto();
    m_cancelled.push_back(url);
    RunWhenIdle([this, url] { m_onCommand(url); });
}

void WebViewControl::OnNewWindow(wxWebViewEvent& event) {
    // A link that asks for a new window is handled like one in the page itself.
    std::string url = ToUtf8(event.GetURL());
    m_cancelled.push_back(url);
    RunWhenIdle([this, url] { m_onCommand(url); });
}

void WebViewControl::OnLoaded(wxWebViewEvent& event) {
    event.Skip();
    // A load that the last written document cut short may end after that document was written,
    // and WebKit then already reports the new address; some cut-short loads never end at all.
    // So each end only makes the control look at the document the view now holds.
    if (m_loading) RunWhenIdle([this] { CheckDocumentLoaded(); });
}

void WebViewControl::CheckDocumentLoaded() {
    if (!m_loading) return;
    std::string state;
    if (!RunScript("document.baseURI + ' ' + document.readyState", &state)) return;
    if (state != m_baseUrl + " complete") return;  // another end is still to come
    m_loading = false;
    std::vector<ElementValue> values;
    values.swap(m_pendingValues);
    ApplyValues(values);
}

// Queues a task (none for a bare wake-up) and makes sure the queue is run from the event loop.
void WebViewControl::RunWhenIdle(std::function<void()> task) {
    if (m_stopped) return;
    if (task) m_tasks.push_back(std::move(task));
    if (m_drainPosted) return;
    m_drainPosted = true;
    std::weak_ptr<bool> alive = m_alive;
    m_view->CallAfter([this, alive] {
        if (alive.expired()) return;
        m_drainPosted = false;
        RunTasks();
    });
}

void WebViewControl::Stop() {
    m_stopped = true;
    m_tasks.clear();
    m_pendingValues.clear();
}

// One task per turn of the event loop, and none while a script waits for its answer: a task
// may write a document, run a script or open a modal dialog.
void WebViewControl::RunTasks() {
    if (m_stopped || m_scriptDepth > 0 || m_tasks.empty()) return;
    std::function<void()> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    std::weak_ptr<bool> alive = m_alive;
    task();
    if (alive.expired()) return;
    ++m_tasksRun;
    if (!m_tasks.empty()) RunWhenIdle({});
}

}  // namespace zwx
