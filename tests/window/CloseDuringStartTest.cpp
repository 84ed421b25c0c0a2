// The program's own start, closed as a window manager's close box does (WM_DELETE_WINDOW) at
// several moments of its first seconds: whatever the web view is doing then, the close ends the
// program and the exit writes its configuration. The tests run under a window manager and on a
// bare X server (a kiosk, a remote session or a test harness has no manager), there also while
// every processor is busy.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OutsideClient.h"
#include "TestUtil.h"
#include "WindowTestUtil.h"
#include "data/AppData.h"
#include "data/Version.h"
#include "platform/IniFile.h"

extern char** environ;

namespace wintest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program started as a user starts it, with docs as its documents folder; 0 on failure.
pid_t StartProgram(const std::string& docs) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DOCUMENTS_DIR=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_DOCUMENTS_DIR=" + docs);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ZELKGEN_PATH;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return 0;
    return pid;
}

// Waits up to timeout for the process to end; its wait status, or -1 (the process is then
// killed).
int WaitForExit(pid_t pid, milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    int status = 0;
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The title of the new project's window, which a person or a tool waits for.
std::string StartTitle() {
    return std::string(kProductName) + kProductVersionShort + " - untitled.zelk";
}

// One start of the program, closed moment ms after its window appeared; the result in words
// ("" when the close ended the program, which then wrote its configuration).
std::string CloseOnce(OutsideClient& x, const std::string& docs, int moment) {
    std::filesystem::create_directories(docs + "/Ovantu Tesvora");
    const pid_t pid = StartProgram(docs);
    if (pid == 0) return "the program did not start";
    unsigned long window = 0;
    const auto started = Clock::now();
    while (!window && Clock::now() - started < std::chrono::seconds(60)) {
        window = x.FindWindow(pid, StartTitle());
        if (!window) std::this_thread::sleep_for(milliseconds(5));
    }
    if (!window) {
        WaitForExit(pid, milliseconds(0));
        return "the window did not appear";
    }
    const auto close = Clock::now() + milliseconds(moment);
    while (Clock::now() < close) std::this_thread::sleep_for(milliseconds(5));
    x.SendDeleteWindow(window);
    // A person who sees the window stay waits a while; 20 s is long past any work of the start.
    const int status = WaitForExit(pid, milliseconds(20000));
    if (status == -1) return "the program was still running 20 s after the close";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the program ended with wait status " + std::to_string(status);
    // The exit ran: it wrote the window's placement.
    if (GetProfileString("WINDOW", "LEFT", "<missing>", 260, docs + "/Ovantu Tesvora/config.ini") ==
        "<missing>")
        return "the exit wrote no placement";
    return "";
}

// Processes that keep every processor busy for as long as the object lives (and at most ten
// minutes, should the test itself die): the start then takes seconds, as on a loaded machine.
class BusyProcessors {
public:
    BusyProcessors() {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                alarm(600);
                volatile unsigned long n = 0;
                for (;;) n = n + 1;
            }
            if (pid > 0) m_pids.push_back(pid);
        }
    }
    ~BusyProcessors() {
        for (pid_t pid : m_pids) kill(pid, SIGKILL);
        for (pid_t pid : m_pids) waitpid(pid, nullptr, 0);
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;
    size_t Count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};

TEST(CloseDuringStart, EndsTheProgramAtEveryMoment) {
    OutsideClient x;
    ASSERT_TRUE(x.Ok());
    // From the window's appearance, while the start page loads and its values are written,
    // until the window has long settled.
    const int moments[] = {0, 100, 300, 600, 1000, 1500, 2000, 2500, 3000, 4000};
    int run = 0;
    for (int moment : moments) {
        SCOPED_TRACE("close " + std::to_string(moment) + " ms after the window appeared");
        const std::string docs = ScratchDir() + "/close-during-start-" + std::to_string(++run);
        const std::string failure = CloseOnce(x, docs, moment);
        EXPECT_EQ(failure, "");
        if (failure == "the window did not appear") return;
    }
}

// Closes again and again while every processor is busy: none is lost, and every one ends the
// program cleanly. Half of them come about 2.5 s after the window appeared, the others while
// the start page still loads. The tries stop after a few minutes, so that a slow machine makes
// fewer tries rather than a test that runs for ever; each failed close is named with its moment.
TEST(CloseDuringStart, IsNeverLostWhileTheMachineIsBusy) {
    OutsideClient x;
    ASSERT_TRUE(x.Ok());
    BusyProcessors busy;
    ASSERT_GE(busy.Count(), 2u);
    const int moments[] = {2500, 300, 2300, 800, 2700, 1500, 2500, 2000};
    const int tries = 16;
    const auto end = Clock::now() + std::chrono::minutes(5);
    int made = 0;
    std::vector<std::string> failures;
    for (int i = 0; i < tries && Clock::now() < end; ++i) {
        const int moment = moments[i % std::size(moments)];
        const std::string docs = ScratchDir() + "/close-while-busy-" + std::to_string(i + 1);
        const std::string failure = CloseOnce(x, docs, moment);
        ++made;
        if (failure == "the window did not appear") {
            failures.push_back("try " + std::to_string(i + 1) + ": " + failure);
            break;
        }
        if (!failure.empty())
            failures.push_back("try " + std::to_string(i + 1) + " (close at " +
                               std::to_string(moment) + " ms): " + failure);
    }
    std::string list;
    for (const std::string& f : failures) list += "\n  " + f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << made << " closes failed:" << list;
    EXPECT_GE(made, 8) << "too few tries in the time allowed";
}

}  // namespace
}  // namespace wintest
