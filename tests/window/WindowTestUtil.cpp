/*
 * Test helpers for the window tests: a pump that runs the wx event loop until a condition holds, a
 * scratch folder for each process, readers of the fake desktop handler's record files, dialog
 * answers, and the WindowTest fixture. SetUp gives each test its own documents folder and fresh
 * program state. OpenWindow then builds and shows the main window. Navigate, ClickButton and Eval
 * act on its browser and wait on its counters. TearDown destroys the frame and waits until no
 * top-level window is left.
 */
#include "WindowTestUtil.h"

#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/IniFile.h"
#include "wx/StartHost.h"
#include "wx/StripButton.h"
#include "wx/WebViewControl.h"
#include "wx/WindowHost.h"
#include "wx/WxText.h"

namespace wintest {

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        // Checks pred once more after the deadline, so a condition met during the last yield still
        // counts as success.
        if (std::chrono::steady_clock::now() > end) return pred();
        // Lets pending events of every category run; the short sleep keeps the loop from spinning
        // at full speed.
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Describe(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::string Describe(const wxSize& s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }

std::string ScratchDir() {
    // One folder per run, so that runs side by side do not share files.
    static const std::string dir =
        std::string(WINDOW_TEST_SCRATCH) + "/" + std::to_string(getpid());
    return dir;
}

namespace {

// Lines starting with this prefix are the markers DesktopOpenedSoFar hands over; RecordedLines
// leaves them out.
constexpr const char* kDesktopMarker = "https://zelk-marker.invalid/";

std::vector<std::string> RecordedLines(const std::string& record) {
    std::vector<std::string> lines;
    // A record file that does not exist yet gives an empty list.
    std::ifstream in(ScratchDir() + "/" + record);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(kDesktopMarker, 0) != 0) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> DesktopOpened() { return RecordedLines("opened.txt"); }

std::vector<std::string> DesktopOpenedThroughTheEntry() {
    return RecordedLines("opened-by-entry.txt");
}

void ClearDesktopOpened() {
    std::filesystem::remove(ScratchDir() + "/opened.txt");
    std::filesystem::remove(ScratchDir() + "/opened-by-entry.txt");
}

std::vector<std::string> DesktopOpenedSoFar() {
    static int markers = 0;
    // The counter makes each marker unique within the run, so a marker from an earlier call cannot
    // satisfy this wait; the second call waits for the prefix followed by "2".
    const std::string marker = kDesktopMarker + std::to_string(++markers);
    zwx::OpenWithDesktopHandler(marker);
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::ifstream in(ScratchDir() + "/opened.txt");
            for (std::string line; std::getline(in, line);)
                if (line == marker) return true;
            return false;
        },
        60000))
        << "the fake desktop handler did not record " << marker;
    return DesktopOpened();
}

bool PumpUntilNoWindows(int timeoutMs) {
    return PumpUntil([] { return wxTopLevelWindows.empty(); }, timeoutMs);
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dialog) const {
    wxString path = zwx::FromUtf8(m_path);
    dialog->SetPath(path);
    // GTK's chooser takes the name asynchronously.
    PumpUntil([&] { return dialog->GetPath() == path; }, 30000);
    return wxID_OK;
}

int ExpectDirDialog::OnInvoked(wxDirDialog* dialog) const {
    // The qualified call runs the wxDirDialogBase version directly, not an override in the
    // dialog's own class.
    dialog->wxDirDialogBase::SetPath(zwx::FromUtf8(m_path));
    return wxID_OK;
}

void WindowTest::SetUp() {
    static int counter = 0;
    // Each test in the run gets its own documents folder, such as docs-1, then docs-2.
    m_docs = ScratchDir() + "/docs-" + std::to_string(++counter);
    std::filesystem::create_directories(m_docs + "/Ovantu Tesvora");
    setenv("XDG_DOCUMENTS_DIR", m_docs.c_str(), 1);
    // Resets the global program state so nothing carries over from an earlier test.
    g_appData = CAppData();
    ClearDesktopOpened();
}

void WindowTest::OpenWindow() {
    m_frame = zwx::StartMainWindow(g_appData);
    m_frame->Show();
    WaitIdle();
}

void WindowTest::TearDown() {
    if (m_frame) {
        m_frame->Destroy();
        m_frame = nullptr;
    }
    EXPECT_TRUE(PumpUntilNoWindows());
}

void WindowTest::WaitIdle() {
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->Browser().IsBusy(); }));
}

void WindowTest::Navigate(const std::string& address) {
    m_frame->Browser().View()->LoadURL(zwx::FromUtf8(address));
    // Counted after LoadURL returns. The wait then ends only when a further cancelled address has
    // been recorded.
    size_t before = m_frame->Browser().CancelledAddresses().size();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->Browser().CancelledAddresses().size() > before; }))
        << address;
    WaitIdle();
}

void WindowTest::ClickButton(ui::LayoutEntry entry) {
    const int before = m_frame->Browser().TasksRun();
    // The click is posted, not processed inline, so the wait below starts before the handler runs.
    // Its completion shows as a rise in TasksRun.
    wxCommandEvent click(wxEVT_BUTTON, m_frame->Button(entry)->GetId());
    wxPostEvent(m_frame->Button(entry), click);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->Browser().TasksRun() > before; }, 60000));
    WaitIdle();
}

std::string WindowTest::Eval(const std::string& script) {
    std::string result;
    EXPECT_TRUE(m_frame->Browser().RunScript(script, &result)) << script;
    return result;
}

void WindowTest::LeaveMaximizedByTitleBar() {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
    // The middle of the title bar, between the outer edge and the client area.
    const wxRect outer = m_frame->GetScreenRect();
    const wxPoint client = m_frame->ClientToScreen(wxPoint(0, 0));
    // Without a title bar the client area starts at the outer top, and there would be no place to
    // double-click.
    ASSERT_GT(client.y, outer.y) << "no title bar";
    wxUIActionSimulator sim;
    // The midpoint between the outer top and the client top: with outer.y 0 and client.y 30, the
    // pointer goes to y 15.
    sim.MouseMove(wxPoint(outer.x + outer.width / 2, (outer.y + client.y) / 2));
    PumpUntil([&] { return wxGetMousePosition().y < client.y; }, 3000);
    sim.MouseDblClick();
}

void WindowTest::StorePlacement(int left, int top, int right, int bottom) {
    // DataFolder already ends with a slash, so the name is appended directly.
    const std::string config = DataFolder() + "config.ini";
    WriteProfileString("WINDOW", "LEFT", std::to_string(left), config);
    WriteProfileString("WINDOW", "TOP", std::to_string(top), config);
    WriteProfileString("WINDOW", "RIGHT", std::to_string(right), config);
    WriteProfileString("WINDOW", "BOTTOM", std::to_string(bottom), config);
}

}  // namespace wintest
