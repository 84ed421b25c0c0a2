#include "wx/StartHost.h"

#include <wx/log.h>

#include "wx/MainFrame.h"
#include "wx/Pictures.h"
#include "wx/WindowHost.h"

namespace zwx {

bool StartHost::AskYesNo(const std::string& text, const std::string& caption) {
    // No window exists yet to own the box.
    return ShowMessageBox(nullptr, text, caption, ui::MessageButtons::YesNo,
                          ui::MessageIcon::Question) == ui::MessageAnswer::Yes;
}

void StartHost::OpenWithDesktop(const std::string& url) {
    // A desktop without a handler is not worth a message before the window even shows.
    wxLogNull quiet;
    OpenWithDesktopHandler(url);
}

void StartHost::LoadHeaderBitmap() { m_header = LoadPicture(m_app, "header"); }

MainFrame* StartMainWindow(CAppData& app) {
    StartHost host(app);
    {
        // The host serves only the configuration's steps; the pointer must not outlive it.
        struct Attach {
            CAppData& app;
            Attach(CAppData& a, IStartHost* h) : app(a) { app.m_pStartHost = h; }
            ~Attach() { app.m_pStartHost = nullptr; }
        } attach(app, &host);
        app.LoadConfig();
    }
    return new MainFrame(app, host.Header());
}

}  // namespace zwx
