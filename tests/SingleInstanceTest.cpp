// The single-instance lock and its socket: kept in a folder only the user can use, and a
// listener that no client can hold up.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "TestUtil.h"
#include "app/Startup.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

uid_t RunnerUid() { return geteuid() == 0 ? kOtherUid : geteuid(); }

// Gives path and everything below it to the user the program runs as.
void GiveToRunner(const std::string& path) {
    if (geteuid() != 0) return;
    for (const auto& e : fs::recursive_directory_iterator(path))
        ASSERT_EQ(lchown(e.path().c_str(), kOtherUid, kOtherUid), 0) << e.path();
    ASSERT_EQ(lchown(path.c_str(), kOtherUid, kOtherUid), 0);
}

// Runs a silent build of dir/p.zelk with the runtime folder given (unset when empty).
RunResult RunSilent(const TempDir& dir, const std::string& runtimeFolder) {
    return RunProgram(dir, runtimeFolder, "/runsilent=" + ShellQuote(dir / "p.zelk"),
                      RunnerPrefix().value_or(""));
}

void WriteProject(const TempDir& dir) {
    WriteFile(dir / "src/a.txt", "a");
    fs::create_directories(dir / "out");
    WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                  "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
}

}  // namespace

// The lock and the socket stay out of folders that another user could have made or may change:
// such a folder stops the start with one line, before any lock is taken or build is run.
TEST(SingleInstance, RuntimeFolderOfAnotherUserOrOpenToOthersIsRefused) {
    if (!RunnerPrefix()) GTEST_SKIP() << "setpriv is needed to run as a second user";
    TempDir dir;
    WriteProject(dir);
    fs::create_directories(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    fs::create_directories(dir / "own");
    fs::permissions(dir / "own", fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(dir / "own", dir / "link");
    GiveToRunner(dir.path());
    fs::create_directories(dir / "foreign");  // stays root's when the program runs as nobody

    struct Case {
        std::string folder;
        const char* why;
    } cases[] = {
        {dir / "open", "writable by other users"},
        {dir / "link", "a symbolic link"},
        {dir / "missing", "No such file or directory"},
        {dir / "p.zelk", "not a folder"},
    };
    for (const Case& c : cases) {
        RunResult r = RunSilent(dir, c.folder);
        EXPECT_EQ(r.code, kExitNothingToBuild) << c.folder << ": " << r.err;
        EXPECT_TRUE(text::Contains(r.err, c.folder)) << r.err;
        EXPECT_TRUE(text::Contains(r.err, c.why)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out/index.html")) << c.folder;
    }
    EXPECT_TRUE(fs::is_empty(dir / "open"));
    EXPECT_TRUE(fs::is_empty(dir / "own"));
    if (geteuid() == 0) {
        RunResult r = RunSilent(dir, dir / "foreign");
        EXPECT_EQ(r.code, kExitNothingToBuild) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "belongs to another user")) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out/index.html"));
    }

    RunResult ok = RunSilent(dir, dir / "own");
    EXPECT_EQ(ok.code, kExitBuilt) << ok.err;
    EXPECT_TRUE(fs::exists(dir / "out/index.html"));
}

// A lock file that cannot be opened means that nothing else runs: a silent build and an
// interactive start both end with code 2 and one line naming the lock file and the reason, and
// a link planted where the lock file goes is not followed (nothing is made where it points).
// As root the program runs as a second user, whom the folder's permissions bind.
TEST(SingleInstance, LockFileThatCannotBeOpenedStopsTheStartWithItsReason) {
    if (!RunnerPrefix()) GTEST_SKIP() << "setpriv is needed to run as a second user";
    const std::string lockName =
        std::string(kInstanceName) + "-" + std::to_string(RunnerUid()) + ".lock";
    struct Case {
        const char* name;
        const char* why;
        std::function<void(const TempDir&)> prepare;  // makes dir/run as the case needs it
    } cases[] = {
        {"a link", "it is a symbolic link",
         [&](const TempDir& dir) {
             fs::create_symlink(dir / "planted", dir / ("run/" + lockName));
         }},
        {"a folder the user may not write", "Permission denied",
         [](const TempDir& dir) {
             fs::permissions(dir / "run", fs::perms::owner_read | fs::perms::owner_exec,
                             fs::perm_options::replace);
         }},
        {"a folder", "Is a directory",
         [&](const TempDir& dir) { fs::create_directories(dir / ("run/" + lockName)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteProject(dir);
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        c.prepare(dir);
        GiveToRunner(dir.path());
        const std::string line =
            "zelkgen: cannot open the lock file: " + (dir / ("run/" + lockName)) + ": " + c.why +
            "\n";
        for (const std::string& args :
             {"/runsilent=" + ShellQuote(dir / "p.zelk"), std::string()}) {
            RunResult r = RunProgram(dir, dir / "run", args, RunnerPrefix().value_or(""));
            EXPECT_EQ(r.code, kExitNothingToBuild) << args << ": " << r.err;
            EXPECT_EQ(r.err, line) << args;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "planted")));
        EXPECT_FALSE(fs::exists(dir / "out/index.html"));
    }
}

// A client that connects and says nothing must not keep a later start's message from the
// running window.
TEST(SingleInstance, SilentClientDoesNotStallTheListener) {
    TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    SingleInstance running;
    ASSERT_TRUE(running.Acquire());
    std::atomic<int> shown{0};
    ASSERT_TRUE(running.Listen([&] { ++shown; }));

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath =
        dir / (std::string(kInstanceName) + "-" + std::to_string(getuid()) + ".sock");
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    std::vector<int> silent;
    for (int i = 0; i < 3; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        silent.push_back(fd);
    }

    SingleInstance second;
    EXPECT_TRUE(second.SignalRunningInstance());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(shown, 1);

    for (int fd : silent) close(fd);
    unsetenv("XDG_RUNTIME_DIR");
}
