#include "wx/DialogFit.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ui/WindowLayout.h"
#include "wx/WxRect.h"

namespace zwx {

namespace {

bool Contains(const Rect& area, const wxRect& r) {
    return r.x >= area.left && r.y >= area.top && r.x + r.width <= area.right &&
           r.y + r.height <= area.bottom;
}

// The window that a dialog belongs to: its parent's top-level window, if any.
wxWindow* OwnerOf(wxWindow* dialog) {
    return dialog->GetParent() ? wxGetTopLevelParent(dialog->GetParent()) : nullptr;
}

// What the window manager's frame adds to the dialog's client area, as far as the toolkit
// knows it. The toolkit learns a dialog's frame only once the manager has framed it; until then
// the owner's frame, which has a title bar too, stands in for it.
wxSize FrameOf(wxWindow* dialog) {
    wxSize frame = dialog->GetSize() - dialog->GetClientSize();
    if (wxWindow* owner = OwnerOf(dialog)) frame.IncTo(owner->GetSize() - owner->GetClientSize());
    frame.IncTo(wxSize(0, 0));
    return frame;
}

// The work area of the display that shows the dialog's owner (the primary display without
// one).
Rect WorkArea(wxWindow* dialog) {
    wxWindow* owner = OwnerOf(dialog);
    return ToRect(owner ? wxDisplay(owner).GetClientArea() : wxDisplay(0u).GetClientArea());
}

std::vector<ui::Stretch> InPixels(wxWindow* dialog, std::span<const ui::Stretch> stretches,
                                  bool across) {
    std::vector<ui::Stretch> pixels;
    for (const ui::Stretch& s : stretches) {
        const wxSize start = dialog->ConvertDialogToPixels(wxSize(s.start, s.start));
        const wxSize end = dialog->ConvertDialogToPixels(wxSize(s.end, s.end));
        const wxSize min = dialog->ConvertDialogToPixels(wxSize(s.minSize, s.minSize));
        pixels.push_back(across ? ui::Stretch{start.x, end.x, min.x}
                                : ui::Stretch{start.y, end.y, min.y});
    }
    return pixels;
}

// Keeps one dialog on the work area. Before the dialog is shown it fits the dialog with the
// frame it expects and centres it over its owner. A window manager may then frame it wider
// than expected or place it elsewhere: so during its first moments on the screen, every size
// or place that leaves the work area is fitted once more with the frame the toolkit now
// knows, and moved onto the area. After that, every move is the user's.
class ScreenFit {
public:
    // A dialog laid out in pixels: its client size, its controls and their rectangles, and
    // its stretches.
    struct Layout {
        wxSize client;
        std::vector<wxWindow*> controls;
        std::vector<Rect> rects;
        std::vector<ui::Stretch> across, down;
    };

    static void Attach(wxDialog* dialog, Layout layout) {
        auto fit = std::make_shared<ScreenFit>(dialog, std::move(layout));
        fit->FitAndCentre();
        dialog->Bind(wxEVT_SHOW, [fit](wxShowEvent& e) {
            e.Skip();
            if (e.IsShown()) fit->Shown();
        });
        dialog->Bind(wxEVT_SIZE, [fit](wxSizeEvent& e) {
            e.Skip();
            fit->Changed();
        });
        dialog->Bind(wxEVT_MOVE, [fit](wxMoveEvent& e) {
            e.Skip();
            fit->Changed();
        });
    }

    ScreenFit(wxDialog* dialog, Layout layout) : m_dialog(dialog), m_layout(std::move(layout)) {}

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kWatch = std::chrono::seconds(5);
    static constexpr int kMaxCorrections = 5;

    // Fits the dialog to the room that the work area leaves for a client area; the client
    // size it then has.
    wxSize Fit(const Rect& area, const wxSize& frame) {
        const auto [roomWidth, roomHeight] = ui::ClientRoom(area, frame.x, frame.y);
        const ui::FittedLayout fitted =
            ui::FitDialogLayout(m_layout.client.x, m_layout.client.y, m_layout.rects,
                                m_layout.across, m_layout.down, roomWidth, roomHeight);
        for (size_t i = 0; i < m_layout.controls.size(); ++i) {
            const Rect& r = fitted.controls[i];
            m_layout.controls[i]->SetSize(ToWx(r));
        }
        const wxSize client(fitted.width, fitted.height);
        // Only a client size that changes is set. When the manager's frame reaches wxGTK, it
        // forgets the client width until its next layout; a SetClientSize that leaves the
        // window's size as it is then asks GTK for a client area of that forgotten width, and
        // GTK shrinks the fixed-size dialog to one pixel across.
        if (m_dialog->GetClientSize() != client) m_dialog->SetClientSize(client);
        return client;
    }

    // Before the show: the dialog fitted with the frame it expects, centred over its owner.
    void FitAndCentre() {
        const Rect area = WorkArea(m_dialog);
        const wxSize frame = FrameOf(m_dialog);
        const wxSize client = Fit(area, frame);
        wxWindow* owner = OwnerOf(m_dialog);
        const Rect over = owner ? ToRect(owner->GetScreenRect()) : area;
        const Rect placed = ui::PlaceDialog(over, client.x + frame.x, client.y + frame.y, area);
        m_dialog->Move(placed.left, placed.top);
    }

    void Shown() {
        m_shownAt = Clock::now();
        m_watching = true;
        Changed();
    }

    void Changed() {
        if (!m_watching || m_pending) return;
        if (Clock::now() - m_shownAt > kWatch || m_corrections >= kMaxCorrections) {
            m_watching = false;
            return;
        }
        if (Contains(WorkArea(m_dialog), m_dialog->GetScreenRect())) return;
        // Corrected once the toolkit has finished with the event that reported it.
        m_pending = true;
        ++m_corrections;
        // The call is dropped with the dialog's other pending events if the dialog goes first.
        m_dialog->CallAfter([this] { Correct(); });
    }

    // Fits the dialog with the frame the toolkit knows now and moves it, from where it stands,
    // onto the work area.
    void Correct() {
        m_pending = false;
        const Rect area = WorkArea(m_dialog);
        const wxSize frame = FrameOf(m_dialog);
        const wxSize client = Fit(area, frame);
        const wxPoint at = m_dialog->GetScreenPosition();
        const Rect stands{at.x, at.y, at.x + client.x + frame.x, at.y + client.y + frame.y};
        const Rect placed = ui::FitOnScreen(stands, std::span<const Rect>(&area, 1),
                                            client.x + frame.x, client.y + frame.y);
        m_dialog->Move(placed.left, placed.top);
    }

    wxDialog* m_dialog;
    Layout m_layout;
    Clock::time_point m_shownAt;
    bool m_watching = false;
    bool m_pending = false;
    int m_corrections = 0;
};

}  // namespace

void FitInDialogUnits(wxDialog* dialog, int width, int height, std::span<const ui::Stretch> across,
                      std::span<const ui::Stretch> down) {
    ScreenFit::Layout layout;
    layout.client = dialog->ConvertDialogToPixels(wxSize(width, height));
    for (wxWindow* child : dialog->GetChildren()) {
        if (child->IsTopLevel()) continue;
        layout.controls.push_back(child);
        layout.rects.push_back(ToRect(child->GetRect()));
    }
    layout.across = InPixels(dialog, across, true);
    layout.down = InPixels(dialog, down, false);
    ScreenFit::Attach(dialog, std::move(layout));
}

}  // namespace zwx
