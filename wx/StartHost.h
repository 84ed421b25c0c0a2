// The interactive start before the main window: the configuration is read with the desktop at
// hand, so that the update question shows before any window, then the window is built.
#pragma once

#include <wx/bitmap.h>

#include "data/AppData.h"

namespace zwx {

class MainFrame;

/// The start's question box (no owner window), the desktop's default handler and the header
/// tile, which it keeps for the main window to paint from.
class StartHost : public IStartHost {
public:
    explicit StartHost(const CAppData& app) : m_app(app) {}

    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void OpenWithDesktop(const std::string& url) override;
    void LoadHeaderBitmap() override;

    /// The header tile loaded by LoadHeaderBitmap; empty before, or when it cannot be read.
    const wxBitmap& Header() const { return m_header; }

private:
    const CAppData& m_app;
    wxBitmap m_header;
};

/// The interactive start of app up to the window: reads the configuration with a StartHost
/// (update check and question, first-run notice, header tile) and then builds the main window
/// on it, not yet shown. The caller shows it.
MainFrame* StartMainWindow(CAppData& app);

}  // namespace zwx
