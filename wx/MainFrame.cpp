#include "wx/MainFrame.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/webview.h>

#include <vector>

#include "data/LanguageTexts.h"
#include "wx/Pictures.h"
#include "wx/StripButton.h"
#include "wx/UiFonts.h"
#include "wx/WebViewControl.h"
#include "wx/WindowHost.h"
#include "wx/WxRect.h"
#include "wx/WxText.h"

namespace zwx {

namespace {

// The eight buttons: layout entry, window id, picture name under res/, caption text, command.
struct ButtonSpec {
    ui::LayoutEntry entry;
    int id;
    const char* picture;
    int captionText;
    void (ui::CMain::*command)();
};

constexpr ButtonSpec kButtons[] = {
    {ui::kLayoutNew, 1001, "new", 10, &ui::CMain::OnNewProject},
    {ui::kLayoutOpen, 1002, "open", 11, &ui::CMain::OnOpenProject},
    {ui::kLayoutSave, 1005, "save", 12, &ui::CMain::OnSaveProject},
    {ui::kLayoutSaveAs, 1007, "save_as", 13, &ui::CMain::OnSaveProjectAs},
    {ui::kLayoutBuild, 1009, "build", 14, &ui::CMain::OnBuildIndex},
    {ui::kLayoutWebsite, 1015, "website", 16, &ui::CMain::OnWebsite},
    {ui::kLayoutManual, 1017, "manual", 18, &ui::CMain::OnUserManual},
    {ui::kLayoutIndexFolder, 1019, "index_folder", 19, &ui::CMain::OnIndexFolder},
};

const wxColour kCaptionColour(0x40, 0x40, 0x40);
const wxColour kLineColour(0xA8, 0xA8, 0xA8);

}  // namespace

MainFrame::MainFrame(CAppData& app, const wxBitmap& header)
    : wxFrame(nullptr, wxID_ANY, kProductName), m_app(app), m_header(header) {
    m_host = std::make_unique<WindowHost>(this, m_app);

    m_app.ResetProject();
    wxBitmap icon = LoadPicture(m_app, "zelkgen");
    if (icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(icon);
        SetIcon(i);
    }
    SetMinSize(wxSize(m_app.m_nMinWidth, m_app.m_nMinHeight));

    m_client = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    m_client->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_client->Bind(wxEVT_PAINT, &MainFrame::OnPaintStrip, this);
    m_client->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        LayoutStrip();
        e.Skip();
    });

    m_main = std::make_unique<ui::CMain>(m_app, *m_host);
    m_browser = std::make_unique<WebViewControl>(
        m_client, [this](const std::string& address) { m_main->OnBeforeNavigate2(address); });
    PlaceWindow();
    m_app.m_pMainDlg = m_host.get();
    m_app.m_pBrowser = m_browser.get();
    m_app.UpdateWindowTitle();
    GetUiFonts();  // the fonts are chosen once, before the buttons and dialogs use them
    CreateButtons();
    LayoutStrip();

    Bind(wxEVT_BUTTON, &MainFrame::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::OnCharHook, this);
    m_main->ShowStartPage();
}

MainFrame::~MainFrame() {
    if (m_app.m_pBrowser == m_browser.get()) m_app.m_pBrowser = nullptr;
    if (m_app.m_pMainDlg == m_host.get()) m_app.m_pMainDlg = nullptr;
}

void MainFrame::CreateButtons() {
    for (const ButtonSpec& b : kButtons) {
        wxBitmap normal = LoadPicture(m_app, std::string("btn_") + b.picture);
        wxBitmap hover = LoadPicture(m_app, std::string("btn_") + b.picture + "_hover");
        auto* button = new StripButton(m_client, b.id, normal, hover);
        button->SetCaption(FromUtf8(LanguageTexts[b.captionText]), kCaptionColour, kCaptionColour,
                           StripCaptionFont(button->GetClientSize().y));
        m_buttons[b.entry] = button;
    }
}

// Moves the buttons and the web view to the places of the layout and repaints the band.
void MainFrame::LayoutStrip() {
    if (!m_buttons[0] || !m_browser) return;
    wxSize client = m_client->GetClientSize();
    wxSize button = m_buttons[ui::kLayoutIndexFolder]->GetClientSize();
    ui::ComputeStripLayout(client.x, client.y, button.x, button.y, m_app.m_rcLayout);
    for (int i = 0; i < 8; ++i) m_buttons[i]->SetSize(ToWx(m_app.m_rcLayout[i]));
    m_browser->View()->SetSize(ToWx(m_app.m_rcLayout[ui::kLayoutBrowser]));
    m_client->Refresh(false);
}

// The header tile repeated along the strip, the grey line under it and the separator columns
// between the buttons; the buttons and the web view paint themselves.
void MainFrame::OnPaintStrip(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_client);
    const Rect* layout = m_app.m_rcLayout;
    const int width = m_client->GetClientSize().x;
    const int h = layout[ui::kLayoutNew].bottom - layout[ui::kLayoutNew].top;
    if (m_header.IsOk()) {
        wxMemoryDC tile(m_header);
        for (int x = 0; x < width; x += 100) dc.StretchBlit(x, 0, 100, h, &tile, 0, 0, 100, 80);
    } else {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, width, h);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kLineColour));
    dc.DrawRectangle(0, h, width, 1);
    int columns[8];
    ui::StripSeparatorColumns(layout, columns);
    for (int x : columns) dc.DrawRectangle(x, 0, 1, h);
}

void MainFrame::OnButton(wxCommandEvent& event) {
    for (const ButtonSpec& b : kButtons) {
        if (b.id != event.GetId()) continue;
        auto command = b.command;
        m_browser->RunWhenIdle([this, command] { (m_main.get()->*command)(); });
        return;
    }
    event.Skip();
}

void MainFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        // The exit may ask a question, which must not open while a page script waits for its
        // answer; then it runs as a task of the web view, after the work queued before it. It
        // is queued once and carried out then, never put off again: a close is never lost.
        if (m_browser->HasWork()) {
            event.Veto();
            if (m_exitQueued) return;
            m_exitQueued = true;
            m_browser->RunWhenIdle([this] {
                m_exitQueued = false;
                if (m_main->OnCancel(CurrentWindowState())) Destroy();
            });
            return;
        }
        if (!m_main->OnCancel(CurrentWindowState())) {
            event.Veto();
            return;
        }
    }
    Destroy();
}

bool MainFrame::Destroy() {
    // The window is deleted at the next idle time of the event loop, and a script of the web
    // view spins that loop while it waits: the end of a load or a queued task that ran a
    // script now would have the window deleted under it.
    m_browser->Stop();
    return wxFrame::Destroy();
}

void MainFrame::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return;
    }
    event.Skip();
}

ui::WindowState MainFrame::CurrentWindowState() const {
    ui::WindowState state;
    state.visible = IsShown();
    state.minimized = IsIconized();
    state.maximized = IsMaximized();
    state.rect = ToRect(GetScreenRect());
    return state;
}

// The stored placement, or the default rectangle, on the primary display; maximized when the
// stored rectangle is the maximized marker. The rectangle is then moved, and if need be shrunk,
// onto the work area of the display that holds most of it (the display without the desktop's
// panels), so that a small screen shows the whole window, its close box and the strip's last
// button; the start's placement, which the exit writes, is that rectangle.
void MainFrame::PlaceWindow() {
    wxRect primary = wxDisplay(0u).GetGeometry();
    wxRect all;
    std::vector<Rect> workAreas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxDisplay display(i);
        all.Union(display.GetGeometry());
        const Rect r = ToRect(display.GetClientArea());
        // The primary display first: the window goes there when no display holds a part of it.
        if (display.IsPrimary())
            workAreas.insert(workAreas.begin(), r);
        else
            workAreas.push_back(r);
    }
    ui::WindowPlacement p =
        ui::ComputeWindowPlacement(m_app.m_rcWindow, primary.width, primary.height, all.width,
                                   all.height, m_app.m_nMinWidth, m_app.m_nMinHeight);
    m_placed = ToWx(ui::FitOnScreen(p.rect, workAreas, m_app.m_nMinWidth, m_app.m_nMinHeight));
    SetSize(m_placed);
    if (p.maximized) {
        m_maximizedStart = true;
        Maximize(true);
        Bind(wxEVT_IDLE, &MainFrame::OnIdleAfterMaximizedStart, this);
    }
}

// A window that is maximized when it is first shown has no rectangle of its own for the
// manager to restore: leaving that state gave the minimum size at 0,0. So the first time it
// leaves the maximized state (a double click on the title bar, the second start's raise), it
// takes the start's placement, the default rectangle.
void MainFrame::OnIdleAfterMaximizedStart(wxIdleEvent& event) {
    event.Skip();
    if (IsMaximized()) {
        m_wasMaximized = true;
        return;
    }
    if (!m_wasMaximized || IsIconized()) return;
    Unbind(wxEVT_IDLE, &MainFrame::OnIdleAfterMaximizedStart, this);
    // Leaving the maximized state, the manager restores a rectangle of its own and only then
    // tells the toolkit the extents of the normal frame; a size asked before that is sized with
    // the maximized frame's extents, or lost, and the window ends up larger than its placement
    // (on a small screen, off the screen). So the placement is taken once the window has stood
    // still for a moment.
    Bind(wxEVT_MOVE, &MainFrame::OnLeavingMaximized<wxMoveEvent>, this);
    Bind(wxEVT_SIZE, &MainFrame::OnLeavingMaximized<wxSizeEvent>, this);
    m_leftMaximized.Bind(wxEVT_TIMER, &MainFrame::OnLeftMaximizedTimer, this);
    m_leftMaximized.StartOnce(kSettledMs);
}

// The steps after a maximized start was left: the placement once the window stands still,
// then the same size asked once more through a size one pixel higher.
void MainFrame::OnLeftMaximizedTimer(wxTimerEvent&) {
    switch (m_leftMaximizedStep++) {
        case 0:
            TakePlacementAfterMaximized();
            break;
        case 1:
            // The toolkit may have asked for the size while the manager was still restoring
            // the window, which the manager then overrode; the toolkit still believes the
            // window has it and asks nothing for the same size again. A size one pixel higher
            // (a lower one may be below the minimum size), then the placement, on the next
            // step, are carried out.
            if (IsMaximized() || IsIconized() || GetRect() != m_placed) return;
            SetSize(wxRect(m_placed.GetPosition(), m_placed.GetSize() + wxSize(0, 1)));
            m_leftMaximized.StartOnce(kSettledMs);
            break;
        case 2:
            if (IsMaximized() || IsIconized()) return;
            if (GetRect() == wxRect(m_placed.GetPosition(), m_placed.GetSize() + wxSize(0, 1)))
                SetSize(m_placed);
            break;
    }
}

template <class Event>
void MainFrame::OnLeavingMaximized(Event& event) {
    event.Skip();
    m_leftMaximized.StartOnce(kSettledMs);
}

void MainFrame::TakePlacementAfterMaximized() {
    Unbind(wxEVT_MOVE, &MainFrame::OnLeavingMaximized<wxMoveEvent>, this);
    Unbind(wxEVT_SIZE, &MainFrame::OnLeavingMaximized<wxSizeEvent>, this);
    if (IsMaximized() || IsIconized()) return;
    // A late report of the manager's restore may still come: the watch of the first show
    // corrects it, and ends once the window has stood at its placement for a moment.
    m_shownAt = std::chrono::steady_clock::now();
    m_placeAttempts = 0;
    m_framed = true;
    m_managerMoved = true;
    WatchPlacement();
    SetSize(m_placed);
    m_settled.StartOnce(kSettledMs);
    m_leftMaximized.StartOnce(kSettledMs * 2);
}

// The minimum size is that of the outer frame, whatever the manager's frame around the window.
// When the frame's extents change while the window is as wide or as high as its minimum, the
// toolkit takes that minimum for one kept for the client area and moves it by the change: the
// maximize of a window at its minimum size (the manager reports the narrower frame of the
// maximized window before its new size) lowered it, and every further maximize lowered it
// again; the restore from a maximized start to the minimum size raised it. So the minimum asked
// for here is ignored and always computed from the window's own.
// The toolkit asks the manager for that minimum less the current extents as the client area's
// minimum, and the manager applies it when it restores the window, before it reports the normal
// frame's extents: asked with the maximized frame's extents, it gave a restored window larger
// than the minimum. So the client area's minimum is always that of the normal frame, once its
// extents are known: while the window is maximized, the outer minimum differs by the extents.
void MainFrame::DoSetSizeHints(int, int, int maxW, int maxH, int incW, int incH) {
    const wxSize extents(m_decorSize.left + m_decorSize.right,
                         m_decorSize.top + m_decorSize.bottom);
    // Before the first show the extents are the toolkit's guess: those of an earlier window's
    // normal frame (the manager then reports no change for this window's frame), or none yet.
    const bool known = m_shown || extents != wxSize(0, 0);
    if (known && !IsMaximized() && !IsFullScreen()) m_normalExtents = extents;
    const wxSize normal = m_normalExtents.value_or(extents);
    wxFrame::DoSetSizeHints(m_app.m_nMinWidth - normal.x + extents.x,
                            m_app.m_nMinHeight - normal.y + extents.y, maxW, maxH, incW, incH);
}

bool MainFrame::Show(bool show) {
    // Bound before the show: the toolkit may learn the frame's extents, and so change the
    // window's outer size, while it shows the window.
    if (show && !m_shown) {
        m_shown = true;
        m_shownAt = std::chrono::steady_clock::now();
        if (!m_maximizedStart) WatchPlacement();
    }
    return wxFrame::Show(show);
}

// A window manager places a new window at its own choice and takes a position set before the
// window was mapped as a mere suggestion, or ignores it. Once the manager has framed the
// window (its first move, or the outer size that its extents give), the window is moved to the
// placement: a move asked of a mapped window is honoured. A busy manager may report the
// placement and then place the window once more at once; so the watch ends when the window
// has stood at its placement for a moment without another move. From then on every move is the
// user's and is kept. A window that does not get there within a few corrections or seconds
// stays where it is.
template <class Event>
void MainFrame::OnSettling(Event& event) {
    event.Skip();
    const wxRect now = GetRect();
    const bool moved = event.GetEventType() == wxEVT_MOVE;
    // The manager has framed the window when it moves it, or when the frame's extents, once
    // known, change the outer size that the window was given.
    if (moved || now.GetSize() != m_placed.GetSize()) m_framed = true;
    if (moved) m_managerMoved = true;
    const bool late = std::chrono::steady_clock::now() - m_shownAt > kSettlingLimit;
    if (!late && !m_framed) return;
    if (late || m_placeAttempts == 5) {
        EndSettling();
        return;
    }
    // Standing there counts only once the manager has moved the window: until then the toolkit
    // merely reports the rectangle it was given.
    if (now == m_placed) {
        if (m_managerMoved) m_settled.StartOnce(kSettledMs);
        return;
    }
    m_settled.Stop();
    ++m_placeAttempts;
    CallAfter([this] { SetSize(m_placed); });
}

void MainFrame::WatchPlacement() {
    m_watching = true;
    Bind(wxEVT_MOVE, &MainFrame::OnSettling<wxMoveEvent>, this);
    Bind(wxEVT_SIZE, &MainFrame::OnSettling<wxSizeEvent>, this);
    m_settled.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndSettling(); });
}

void MainFrame::EndSettling() {
    m_watching = false;
    m_settled.Stop();
    Unbind(wxEVT_MOVE, &MainFrame::OnSettling<wxMoveEvent>, this);
    Unbind(wxEVT_SIZE, &MainFrame::OnSettling<wxSizeEvent>, this);
}

bool MainFrame::Settling() const {
    return m_watching && std::chrono::steady_clock::now() - m_shownAt <= kSettlingLimit;
}

void MainFrame::ShowInFront() {
    if (IsIconized()) Iconize(false);
    if (IsMaximized()) Maximize(false);
    Show(true);
    Raise();
}

}  // namespace zwx
