// What the window tests share: the event-loop pump, a fresh main window per test with its own
// documents folder, the record of the fake desktop handler, and dialog expectations that fail
// a test instead of waiting for a person.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A dialog that was not expected fails the test and unwinds, instead of being shown and
// waiting for a click that never comes.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#define wxTEST_DIALOG_HOOK_CLASS GTestDialogHook
#include <wx/testing.h>

class GTestDialogHook : public wxTestingModalHook {
public:
    GTestDialogHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func) {}

protected:
    void ReportFailure(const wxString& msg) override {
        ADD_FAILURE() << msg.utf8_str().data();
        throw std::runtime_error("dialog expectation failed");
    }
};

#include "data/AppData.h"
#include "wx/MainFrame.h"

namespace wintest {

/// Runs the event loop until pred holds or timeoutMs passed; returns pred(). The default is
/// generous, so that a busy machine only makes a test slower.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 30000);

/// The folder of this run's scratch files (under the build tree).
std::string ScratchDir();

/// The lines the fake desktop handler recorded so far (one argument each), and a reset.
std::vector<std::string> DesktopOpened();
void ClearDesktopOpened();

/// The part of DesktopOpened that the desktop launched through the fake's desktop entry.
std::vector<std::string> DesktopOpenedThroughTheEntry();

/// DesktopOpened once everything handed to the desktop before this call has reached the
/// record: a marker address is handed over behind it and waited for (and left out). For tests
/// that expect nothing to be opened, instead of a pause of a guessed length.
std::vector<std::string> DesktopOpenedSoFar();

/// A rectangle as "x,y widthxheight", for the messages of failed checks.
std::string Describe(const wxRect& r);
/// A size as "widthxheight".
std::string Describe(const wxSize& s);

/// Runs the event loop until every top-level window is gone (a closed or destroyed main window
/// is deleted when the loop is idle); false after timeoutMs.
bool PumpUntilNoWindows(int timeoutMs = 10000);

/// Answers one dialog of type T by calling answer on it; its result is ShowModal's result.
template <class T>
class ExpectDialog : public wxExpectModalBase<T, ExpectDialog<T>> {
public:
    explicit ExpectDialog(std::function<int(T*)> answer) : m_answer(std::move(answer)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_answer(dialog); }

private:
    std::function<int(T*)> m_answer;
};

/// Answers a file dialog with path (OK) as a person would: the chooser is given the path and
/// the loop runs until GTK reports it.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
public:
    explicit ExpectFileDialog(const std::string& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    std::string m_path;
};

/// Answers a folder dialog with path (OK).
class ExpectDirDialog : public wxExpectModalBase<wxDirDialog, ExpectDirDialog> {
public:
    explicit ExpectDirDialog(const std::string& path) : m_path(path) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override;

private:
    std::string m_path;
};

/// A fresh program state and configuration folder, and a main window on it, shown, with its
/// start page loaded.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs the program's interactive start and shows the window it builds (after the test has
    /// prepared config.ini, for example).
    void OpenWindow();
    /// The data folder (with config.ini) of this test.
    std::string DataFolder() const { return m_docs + "/Ovantu Tesvora/"; }
    /// Follows a link of the shown page as a click would, and waits until its command is done.
    void Navigate(const std::string& address);
    /// Presses a strip button as the mouse would, and waits until its command is done.
    void ClickButton(ui::LayoutEntry entry);
    /// Runs a script in the page; the value of its last expression.
    std::string Eval(const std::string& script);
    /// Waits until the page has loaded and no command or value write waits.
    void WaitIdle();
    /// Waits until the window is maximized, then double-clicks the middle of its title bar as
    /// a person does to leave that state (under a window manager).
    void LeaveMaximizedByTitleBar();
    /// Writes the window's stored placement into this test's config.ini, as the exit writes
    /// it (right and bottom lie just outside the window).
    void StorePlacement(int left, int top, int right, int bottom);

    std::string m_docs;
    zwx::MainFrame* m_frame = nullptr;
};

}  // namespace wintest
