#include "wx/WindowApp.h"

#include <wx/app.h>
#include <wx/init.h>

#include <mutex>
#include <ostream>

#include "data/AppData.h"
#include "platform/SingleInstance.h"
#include "wx/MainFrame.h"
#include "wx/StartHost.h"

namespace zwx {

namespace {

// Whether the application object may take calls from the listener thread; the listener runs
// until the single-instance object goes, which is after the application object.
std::mutex g_appMutex;
bool g_appAlive = false;

class WindowApp : public wxApp {
public:
    explicit WindowApp(SingleInstance& instance) : m_instance(instance) {}

    bool OnInit() override {
        SetAppName("zelkgen");
        SetAppDisplayName(kProductName);
        // The update question, if any, comes before the window is built.
        MainFrame* frame = StartMainWindow(g_appData);
        SetTopWindow(frame);
        frame->Show(true);
        // The listener runs on its own thread; the window is raised on the UI thread.
        {
            std::lock_guard<std::mutex> lock(g_appMutex);
            g_appAlive = true;
        }
        m_instance.Listen([this] {
            std::lock_guard<std::mutex> lock(g_appMutex);
            if (!g_appAlive) return;
            CallAfter([this] {
                if (auto* f = dynamic_cast<MainFrame*>(GetTopWindow())) f->ShowInFront();
            });
        });
        return true;
    }

private:
    SingleInstance& m_instance;
};

}  // namespace

int RunMainWindow(int argc, char** argv, SingleInstance& instance, std::ostream& err) {
    wxApp::SetInstance(new WindowApp(instance));
    if (!wxEntryStart(argc, argv)) {
        err << "zelkgen: the window cannot open: the display cannot be reached\n";
        return 2;
    }
    int code = 0;
    if (wxTheApp->CallOnInit()) {
        wxTheApp->OnRun();
    } else {
        code = 2;
    }
    {
        std::lock_guard<std::mutex> lock(g_appMutex);
        g_appAlive = false;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return code;
}

}  // namespace zwx
