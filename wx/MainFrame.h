// The main window: the strip of eight buttons on the header band and the web view below it.
// Its handlers hand everything to ui::CMain; the window only draws, lays out and forwards.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>
#include <optional>

#include "ui/Main.h"
#include "ui/WindowLayout.h"

class wxIdleEvent;
class wxPanel;

namespace zwx {

class StripButton;
class WebViewControl;
class WindowHost;

class MainFrame : public wxFrame {
public:
    /// The window on app, whose configuration is already read (see StartMainWindow): a new
    /// project, the stored placement, title, fonts, the buttons and the start page; header is
    /// the tile of the button strip (empty: a white band). The frame is not shown yet.
    MainFrame(CAppData& app, const wxBitmap& header);
    ~MainFrame() override;

    /// Shows or hides the window; the first show moves it to the placement of the start again,
    /// as a window manager places a new window at its own choice.
    bool Show(bool show = true) override;

    /// Shows the window in its normal size (also from minimized or maximized) and in front.
    void ShowInFront();

    /// Destroys the window when the event loop is next idle; from now on its web view starts
    /// no task or script (see WebViewControl::Stop).
    bool Destroy() override;

    /// The window as the exit sees it.
    ui::WindowState CurrentWindowState() const;

    /// True while the window is still being moved to its placement after it was shown (or
    /// after a maximized start was left): a move in that time is taken for the manager's and
    /// corrected; every move after it is the user's and is kept.
    bool Settling() const;

    ui::CMain& Logic() { return *m_main; }
    WebViewControl& Browser() { return *m_browser; }
    /// The tile the button strip is painted with (empty: a white band).
    const wxBitmap& HeaderTile() const { return m_header; }
    /// The strip button of a layout entry (0 to 7).
    StripButton* Button(ui::LayoutEntry entry) const { return m_buttons[entry]; }

protected:
    /// Keeps the window's own minimum size, that of the outer frame, through every change of
    /// the manager's frame (see the definition).
    void DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) override;

private:
    void CreateButtons();
    void LayoutStrip();
    void OnPaintStrip(wxPaintEvent&);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void PlaceWindow();
    void OnIdleAfterMaximizedStart(wxIdleEvent& event);
    template <class Event>
    void OnLeavingMaximized(Event& event);
    void OnLeftMaximizedTimer(wxTimerEvent&);
    void TakePlacementAfterMaximized();
    // Starts the watch of the manager's placement (OnSettling, until EndSettling).
    void WatchPlacement();
    template <class Event>
    void OnSettling(Event& event);
    void EndSettling();

    CAppData& m_app;
    wxPanel* m_client = nullptr;  // paints the header band; parent of the buttons and web view
    wxBitmap m_header;
    StripButton* m_buttons[8] = {};
    std::unique_ptr<WindowHost> m_host;
    std::unique_ptr<WebViewControl> m_browser;
    std::unique_ptr<ui::CMain> m_main;
    wxRect m_placed;       // the outer rectangle of the start's placement
    bool m_shown = false;  // whether the window was shown once
    // When the watch of the placement began: the first show, or the return from a maximized
    // start.
    std::chrono::steady_clock::time_point m_shownAt;
    bool m_framed = false;        // whether the window manager has framed the new window
    bool m_managerMoved = false;  // whether it has moved it
    bool m_watching = false;      // the watch of the placement runs (WatchPlacement)
    wxTimer m_settled;            // runs while the framed window stands at its placement
    // How long the window stands at its placement, without another move, before the watch ends.
    static constexpr int kSettledMs = 300;
    // A window that has not reached its placement this long after the show stays where it is.
    static constexpr std::chrono::seconds kSettlingLimit{5};
    int m_placeAttempts = 0;      // moves to the placement asked of the manager so far
    bool m_wasMaximized = false;  // whether a maximized start has been seen maximized
    bool m_exitQueued = false;    // whether a close waits as a task of the web view
    // The sum of the left and right, and of the top and bottom extents of the manager's frame
    // around the window when it is neither maximized nor full screen; none while unknown.
    std::optional<wxSize> m_normalExtents;

    // A maximized start has no watch of the manager's placement (a size asked of the maximized
    // window would become the rectangle that the manager restores); it takes its placement
    // when it leaves that state, once the window stands still.
    bool m_maximizedStart = false;
    wxTimer m_leftMaximized;  // runs while the window that left the maximized state stands still
    int m_leftMaximizedStep = 0;  // the next step of OnLeftMaximizedTimer
};

}  // namespace zwx
