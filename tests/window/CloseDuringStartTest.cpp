// The program's own start, closed through the window manager (WM_DELETE_WINDOW, as the close box
// does) at several moments of its first seconds: whatever the web view is doing then, the close
// ends the program and the exit writes its configuration.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "OutsideClient.h"
#include "TestUtil.h"
#include "WindowTestUtil.h"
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

TEST(CloseDuringStart, EndsTheProgramAtEveryMoment) {
    if (!std::getenv("ZELK_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager";
    OutsideClient x;
    ASSERT_TRUE(x.Ok());
    // From the window's appearance, while the start page loads and its values are written,
    // until the window has long settled.
    const int moments[] = {0, 100, 300, 600, 1000, 1500, 2000, 2500, 3000, 4000};
    int run = 0;
    for (int moment : moments) {
        SCOPED_TRACE("close " + std::to_string(moment) + " ms after the window appeared");
        const std::string docs = ScratchDir() + "/close-during-start-" + std::to_string(++run);
        std::filesystem::create_directories(docs + "/Ovantu Tesvora");
        const pid_t pid = StartProgram(docs);
        ASSERT_NE(pid, 0);
        unsigned long window = 0;
        const auto started = Clock::now();
        while (!window && Clock::now() - started < std::chrono::seconds(60)) {
            window = x.FindWindow(pid, "");
            if (!window) std::this_thread::sleep_for(milliseconds(5));
        }
        if (!window) {
            WaitForExit(pid, milliseconds(0));
            FAIL() << "the window did not appear";
        }
        const auto close = Clock::now() + milliseconds(moment);
        while (Clock::now() < close) std::this_thread::sleep_for(milliseconds(5));
        x.SendDeleteWindow(window);
        const int status = WaitForExit(pid, milliseconds(30000));
        ASSERT_NE(status, -1) << "the program was still running 30 s after the close";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
        // The exit ran: it wrote the window's placement.
        EXPECT_NE(GetProfileString("WINDOW", "LEFT", "<missing>", 260,
                                   docs + "/Ovantu Tesvora/config.ini"),
                  "<missing>");
    }
}

}  // namespace
}  // namespace wintest
