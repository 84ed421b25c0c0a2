#include "wx/WindowApp.h"

#include <wx/app.h>
#include <wx/init.h>

#include <ostream>

#include "data/AppData.h"
#include "platform/SingleInstance.h"
#include "wx/MainFrame.h"

namespace zwx {

namespace {

class WindowApp : public wxApp {
public:
    explicit WindowApp(SingleInstance& instance) : m_instance(instance) {}

    bool OnInit() override {
        SetAppName("zelkgen");
        SetAppDisplayName(kProductName);
        auto* frame = new MainFrame(g_appData);
        SetTopWindow(frame);
        frame->Show(true);
        // The listener runs on its own thread; the window is raised on the UI thread.
        m_instance.Listen([this] {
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
    wxTheApp->OnExit();
    wxEntryCleanup();
    return code;
}

}  // namespace zwx
