// Every dialog of the window on the smallest screen the window supports (CTest runs these on a
// 1000x570 screen, under openbox and on a bare server): the pattern dialogs, the text editor
// of a setting, the build dialog, a message box and (under the manager) the desktop's file and
// folder choosers. Each is read from the display server as another client sees it: its outer frame
// (the client window's place plus the manager's _NET_FRAME_EXTENTS) lies on the screen's work area,
// its client area is at least the size the dialog asks for, and each of its buttons lies inside the
// client area and on the screen. Also when the manager's frame reaches the toolkit at the moment
// the dialog is put back onto the work area, as it may on a busy machine.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutsideClient.h"
#include "WindowTestUtil.h"
#include "wx/WxText.h"

namespace wintest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCommand = "http://zelkgen.invalid/";

wxRect ToWx(const OutsideClient::Rect& r) { return wxRect(r.x, r.y, r.width, r.height); }

// What the watch saw of a dialog once it stood still.
struct SeenDialog {
    bool found = false;
    bool settled = false;
    wxRect outer;
    wxRect client;
    OutsideClient::Size minimum;
    // The buttons of a dialog of the program's own (none for the desktop's dialogs), each with
    // its label and its place on the screen.
    std::vector<std::pair<std::string, wxRect>> buttons;
};

// The program's own dialog that is shown modally, if any.
wxDialog* ShownDialog() {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(w);
        if (dialog && dialog->IsModal() && dialog->IsShown()) return dialog;
    }
    return nullptr;
}

void CollectButtons(wxWindow* parent, std::vector<wxButton*>& found) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->IsShown())
            found.push_back(button);
        CollectButtons(child, found);
    }
}

// Something done to the program's dialog while a watch looks at it: apply once the toolkit
// knows the manager's frame of the dialog, undo once the watch has measured it.
struct Disturbance {
    std::function<void(wxDialog*)> apply;
    std::function<void(wxDialog*)> undo;
};

// Runs on the event loop, also inside the dialog's modal loop: it waits for a new top-level
// window of this process besides the main window, waits until it has stood still for a while
// (the manager has framed and placed it, the program has corrected that), records what it
// sees, and then closes the dialog as its close box would.
class DialogWatch : public wxTimer {
public:
    /// With displace, the watch moves the dialog's frame there as soon as it appears, as a
    /// manager that places it badly would. With disturbance, the watch applies it once the
    /// toolkit knows the dialog's frame and waits for the dialog's next size event before it
    /// waits for the dialog to stand still.
    DialogWatch(OutsideClient& x, unsigned long mainWindow,
                std::optional<wxPoint> displace = std::nullopt,
                std::optional<Disturbance> disturbance = std::nullopt)
        : m_x(x), m_main(mainWindow), m_displace(displace), m_disturbance(disturbance) {
        Start(10);
    }

    const SeenDialog& Seen() const { return m_seen; }
    bool Done() const { return m_step == Step::Done; }

    void Notify() override {
        const auto now = Clock::now();
        switch (m_step) {
            case Step::Appear:
                for (unsigned long w : m_x.Windows(getpid())) {
                    if (w != m_main) m_window = w;
                }
                if (m_window != 0) {
                    if (m_displace) m_x.MoveWindow(m_window, m_displace->x, m_displace->y);
                    m_seen.found = true;
                    m_step = m_disturbance ? Step::Framed : Step::Rest;
                    m_since = now;
                } else if (now - m_start > std::chrono::seconds(30)) {
                    Finish();
                }
                return;
            case Step::Framed: {
                wxDialog* dialog = ShownDialog();
                if (!dialog) return;
                if (!KnowsItsFrame(dialog) && now - m_since < std::chrono::seconds(30)) return;
                m_disturbed = dialog;
                dialog->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
                    e.Skip();
                    ++m_sizeEvents;
                });
                m_disturbance->apply(dialog);
                m_step = Step::Relayout;
                m_since = now;
                return;
            }
            case Step::Relayout:
                if (m_sizeEvents == 0 && now - m_since < std::chrono::seconds(30)) return;
                m_step = Step::Rest;
                m_since = now;
                return;
            case Step::Rest: {
                const wxRect outer = ToWx(m_x.OuterRect(m_window));
                if (outer != m_outer || outer.IsEmpty()) {
                    m_outer = outer;
                    m_since = now;
                }
                const bool still = now - m_since > std::chrono::milliseconds(1500);
                if (!still && now - m_start < std::chrono::seconds(30)) return;
                m_seen.settled = still;
                Measure();
                if (m_disturbed && m_disturbed == ShownDialog()) m_disturbance->undo(m_disturbed);
                m_x.SendDeleteWindow(m_window);
                m_step = Step::Close;
                m_since = now;
                return;
            }
            case Step::Close:
                // A dialog that does not end through its close box is ended here, so that the
                // test never waits for a person.
                if (now - m_since > std::chrono::seconds(10)) {
                    if (wxDialog* dialog = ShownDialog()) dialog->EndModal(wxID_CANCEL);
                    m_since = now;
                }
                return;
            case Step::Done:
                return;
        }
    }

    // Called once the command that opened the dialog has returned.
    void Finish() {
        Stop();
        m_step = Step::Done;
    }

private:
    enum class Step { Appear, Framed, Relayout, Rest, Close, Done };

    // The toolkit knows the frame that the display server shows around the dialog (none on a
    // bare server), and the client area it has laid out is the one the server shows.
    bool KnowsItsFrame(wxDialog* dialog) {
        const wxRect outer = ToWx(m_x.OuterRect(m_window));
        const wxRect client = ToWx(m_x.ClientRect(m_window));
        return !client.IsEmpty() && dialog->GetClientSize() == client.GetSize() &&
               dialog->GetSize() - dialog->GetClientSize() == outer.GetSize() - client.GetSize();
    }

    void Measure() {
        m_seen.outer = ToWx(m_x.OuterRect(m_window));
        m_seen.client = ToWx(m_x.ClientRect(m_window));
        m_seen.minimum = m_x.MinimumSize(m_window);
        wxDialog* dialog = ShownDialog();
        if (!dialog) return;
        std::vector<wxButton*> buttons;
        CollectButtons(dialog, buttons);
        for (wxButton* b : buttons) {
            // The button's place in the dialog's client area, put where the display server
            // shows that client area.
            wxPoint at = b->GetPosition();
            for (wxWindow* p = b->GetParent(); p && p != dialog; p = p->GetParent())
                at += p->GetPosition();
            m_seen.buttons.emplace_back(zwx::ToUtf8(b->GetLabel()),
                                        wxRect(m_seen.client.GetPosition() + at, b->GetSize()));
        }
    }

    OutsideClient& m_x;
    unsigned long m_main = 0;
    unsigned long m_window = 0;
    std::optional<wxPoint> m_displace;
    std::optional<Disturbance> m_disturbance;
    wxDialog* m_disturbed = nullptr;
    int m_sizeEvents = 0;
    Step m_step = Step::Appear;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_since = Clock::now();
    wxRect m_outer;
    SeenDialog m_seen;
};

class SmallScreenDialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(m_x.Ok());
        m_area = wxDisplay(0u).GetClientArea();
        OpenWindow();
        auto mainFound = [&] {
            return (m_main = m_x.FindWindow(getpid(), zwx::ToUtf8(m_frame->GetTitle()))) != 0;
        };
        ASSERT_TRUE(PumpUntil(mainFound));
        Navigate(std::string(kCommand) + "newproject0");
        ASSERT_TRUE(PumpUntil(mainFound));
    }

    // Runs open, which shows one dialog, and what the watch saw of that dialog.
    SeenDialog Watch(const std::function<void()>& open,
                     std::optional<wxPoint> displace = std::nullopt,
                     std::optional<Disturbance> disturbance = std::nullopt) {
        DialogWatch watch(m_x, m_main, displace, disturbance);
        open();
        watch.Finish();
        return watch.Seen();
    }

    // The dialog's outer frame lies on the work area, its client area is at least the size it
    // asks for (so that what the toolkit lays out in it shows), and each of its buttons (as
    // many as given) lies inside the client area and on the work area.
    void ExpectWholeOnTheScreen(const SeenDialog& seen, size_t buttons) {
        ASSERT_TRUE(seen.found) << "no dialog appeared";
        EXPECT_TRUE(seen.settled) << "the dialog did not stand still";
        EXPECT_TRUE(m_area.Contains(seen.outer)) << "outer frame " << Describe(seen.outer);
        const std::string client = "client area " + Describe(seen.client) + ", minimum " +
                                   std::to_string(seen.minimum.width) + "x" +
                                   std::to_string(seen.minimum.height);
        EXPECT_GE(seen.client.width, seen.minimum.width) << client;
        EXPECT_GE(seen.client.height, seen.minimum.height) << client;
        EXPECT_EQ(seen.buttons.size(), buttons);
        for (const auto& [label, rect] : seen.buttons) {
            EXPECT_TRUE(seen.client.Contains(rect) && m_area.Contains(rect))
                << "button '" << label << "' at " << Describe(rect) << ", " << client;
        }
    }

    OutsideClient m_x;
    wxRect m_area;
    unsigned long m_main = 0;
};

TEST_F(SmallScreenDialogs, EveryDialogLiesOnTheScreenWithItsButtonsWhole) {
    const std::string source = ScratchDir() + "/small-screen-source";
    std::filesystem::create_directories(source);
    const struct {
        const char* name;
        std::function<void()> open;
        size_t buttons;  // of a dialog of the program's own; 0 for the desktop's
        bool chooser;    // the desktop's file or folder chooser
    } cases[] = {
        {"Files to Index", [&] { Navigate(std::string(kCommand) + "includes"); }, 6, false},
        {"Excludes", [&] { Navigate(std::string(kCommand) + "excludes"); }, 6, false},
        {"text editor", [&] { Navigate(std::string(kCommand) + "wfile"); }, 2, false},
        // Without a source folder, Build Index says so in a message box.
        {"message box", [&] { ClickButton(ui::kLayoutBuild); }, 0, false},
        {"build dialog",
         [&] {
             g_appData.m_project.m_strSourceFolder = source + "/";
             ClickButton(ui::kLayoutBuild);
             g_appData.m_project.m_strSourceFolder.clear();
         },
         3, false},
        {"folder chooser", [&] { Navigate(std::string(kCommand) + "selectfolder"); }, 0, true},
        {"open chooser", [&] { ClickButton(ui::kLayoutOpen); }, 0, true},
        {"save chooser", [&] { ClickButton(ui::kLayoutSaveAs); }, 0, true},
    };
    // The toolkit gives the program no way to size or move the desktop's choosers: GTK sizes
    // them itself, and only a window manager keeps that size on a small screen.
    const bool managed = std::getenv("ZELK_TEST_WINDOW_MANAGER") != nullptr;
    for (const auto& c : cases) {
        if (c.chooser && !managed) continue;
        SCOPED_TRACE(std::string(c.name) + " on the work area " + Describe(m_area));
        ExpectWholeOnTheScreen(Watch(c.open), c.buttons);
    }
}

// A dialog that the manager places partly off the screen as it appears (here another client
// moves it there) comes back onto the work area whole.
TEST_F(SmallScreenDialogs, ADialogPlacedOffTheScreenAsItAppearsComesBack) {
    const wxPoint displaced(m_area.GetRight() - 300, m_area.GetBottom() - 200);
    const SeenDialog seen = Watch([&] { Navigate(std::string(kCommand) + "includes"); }, displaced);
    ExpectWholeOnTheScreen(seen, 6);
}

// A manager's frame that reaches the toolkit just before the program puts the dialog back onto
// the work area, and whose layout the toolkit has not made yet when that correction runs (a
// busy machine; openbox frames a dialog with a thinner bottom edge than the main window, whose
// frame the toolkit assumes at first). The dialog keeps the client area it has laid out.
TEST_F(SmallScreenDialogs, AFrameThatArrivesAsTheDialogIsPutBackKeepsItsClientArea) {
    // The toolkit's record of the dialog's frame before the disturbance, for the undo.
    wxTopLevelWindowGTK::DecorSize before;
    const wxPoint off(m_area.GetRight() - 300, m_area.GetBottom() - 200);
    auto reframeAndPutBack = [&](wxDialog* dialog) {
        // What the toolkit does when the manager's _NET_FRAME_EXTENTS change: it takes them
        // and lays the client area out anew at its next layout. The frame is one pixel wider
        // at each side, so that the room for the client area stays as it was.
        before = dialog->m_decorSize;
        wxTopLevelWindowGTK::DecorSize wider = before;
        ++wider.left;
        ++wider.right;
        dialog->GTKUpdateDecorSize(wider);
        // Partly off the work area; the program puts it back, here before that layout.
        dialog->Move(off);
        wxTheApp->ProcessPendingEvents();
    };
    auto restore = [&](wxDialog* dialog) { dialog->GTKUpdateDecorSize(before); };
    const SeenDialog seen = Watch([&] { Navigate(std::string(kCommand) + "includes"); },
                                  std::nullopt, Disturbance{reframeAndPutBack, restore});
    ExpectWholeOnTheScreen(seen, 6);
}

}  // namespace
}  // namespace wintest
