// Holds on the output folder's lock that outlive a user's right to write there: a descriptor in
// flight over a socket that nobody receives, a set-uid program that the user started with the
// lock, and the pid of the process that took the lock, gone to another process. None of them is
// a build at work: once the folder is closed to that user, root's build replaces the lock file
// and builds, also when the build itself got the pid. While he may still write the folder, a
// process of his that holds the lock keeps the build out and is named. Other users are played
// by child processes that take their uid and gid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "FolderLockTestUtil.h"
#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A hold on a lock file that a test set up: the process that holds it and that a build names
// while its user may write the folder (0: none holds it), and how to let it go.
struct Hold {
    Hold() = default;
    ~Hold() {
        if (end) end();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    pid_t holder = 0;
    std::string described;  // the holder as the build's line names it
    std::function<void()> end;
    std::string unavailable;  // why this machine cannot set the hold up; empty when it could
};

// Waits until done() is true, for at most 10 seconds; false when it did not come true.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// Sends fd over the socket as SCM_RIGHTS, with one byte; true when it was sent.
bool SendDescriptor(int socket, int fd) {
    char byte = 'x';
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return sendmsg(socket, &message, 0) == 1;
}

// A child of the user flocks the lock file, sends its descriptor over a socket pair without
// anyone receiving it, and ends; its parent keeps both ends of the socket. No process has the
// file open, the descriptor in the socket keeps the lock.
void HoldInFlight(const std::string& lockFile, const TempDir&, Hold* hold) {
    auto pipes = std::make_shared<HoldingChildPipes>();
    ASSERT_NO_FATAL_FAILURE(pipes->Make());
    const pid_t keeper = fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
        int sockets[2];
        char sent = 0;
        if (BecomeUser(kMemberA) && socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) == 0) {
            const pid_t locker = fork();
            if (locker == 0) {
                const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
                _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && SendDescriptor(sockets[1], fd)
                          ? 0
                          : 1);
            }
            int status = 0;
            sent = locker > 0 && waitpid(locker, &status, 0) == locker && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
        }
        pipes->ReportAndHold(sent);
        _exit(0);
    }
    hold->end = [pipes, keeper] {
        pipes->LetGo();
        waitpid(keeper, nullptr, 0);
    };
    char sent = 0;
    ASSERT_TRUE(pipes->Receive(&sent));
    ASSERT_EQ(sent, 1);
}

// A process of the user flocks the lock file and runs a set-uid root program (a copy of sleep)
// that keeps the descriptor: it acts as root, started by the user.
void HoldInASetUidProgram(const std::string& lockFile, const TempDir& dir, Hold* hold) {
    std::string sleep;
    for (const char* path : {"/bin/sleep", "/usr/bin/sleep"})
        if (sleep.empty() && fs::exists(path)) sleep = path;
    ASSERT_FALSE(sleep.empty()) << "no sleep program to copy";
    const std::string program = dir / "bin/sleep";
    fs::create_directories(dir / "bin");
    fs::copy_file(sleep, program);
    ASSERT_EQ(chown(program.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(program.c_str(), 04755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!BecomeUser(kMemberA)) _exit(1);
        // Without O_CLOEXEC: the program keeps it.
        const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
        execl(program.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        _exit(1);
    }
    hold->end = [child] {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    };
    const std::string proc = "/proc/" + std::to_string(child);
    std::string uids;
    ASSERT_TRUE(WaitFor([&] {
        std::error_code error;
        if (fs::read_symlink(proc + "/exe", error) != program) return false;
        const std::string status = ReadFile(proc + "/status");
        const size_t at = status.find("\nUid:");
        if (at == std::string::npos) return false;
        uids = status.substr(at + 1, status.find('\n', at + 1) - at - 1);
        return true;
    })) << "the program did not start";
    if (uids != "Uid:\t2001\t0\t0\t0") {
        hold->unavailable = "the set-uid bit is not honoured here (" + uids + ")";
        return;
    }
    hold->holder = child;
    hold->described = "process " + std::to_string(child) + " (sleep) of user root, started by " +
                      "user " + UserName(kMemberA.uid);
}

// A process of the user flocks the lock file, hands the descriptor to a child it forks, and
// ends. Sets *locker to the pid of the process that took the lock (gone now), *keeper to that of
// the child, which holds the lock until keeping lets it go.
void HandTheLockToAChild(const std::string& lockFile, HoldingChildPipes* keeping, pid_t* locker,
                         pid_t* keeper) {
    ASSERT_NO_FATAL_FAILURE(keeping->Make());
    *locker = fork();
    ASSERT_GE(*locker, 0);
    if (*locker == 0) {
        if (!BecomeUser(kMemberA)) _exit(1);
        const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
        if (fork() == 0) {
            keeping->ReportAndHold(getpid());
            _exit(0);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(*locker, &status, 0), *locker);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(keeping->Receive(keeper));
}

// Forks a child of root's that gets the pid `pid` and runs work there (then ends). The next pid
// is the one after ns_last_pid, unless another process of the machine forks in between: tried
// again until the pid is taken. Returns the child, or -1 with *why set where the pid cannot be
// chosen or was not got.
pid_t ForkAtPid(pid_t pid, const std::function<void()>& work, std::string* why) {
    const int lastPid = open("/proc/sys/kernel/ns_last_pid", O_RDWR | O_CLOEXEC);
    if (lastPid < 0) {
        *why = std::string("ns_last_pid cannot be opened: ") + std::strerror(errno);
        return -1;
    }
    flock(lastPid, LOCK_EX);
    pid_t taker = -1;
    int writeError = 0;
    const std::string before = std::to_string(pid - 1);
    WaitFor([&] {
        if (pwrite(lastPid, before.data(), before.size(), 0) !=
            static_cast<ssize_t>(before.size())) {
            writeError = errno;
            return true;
        }
        const pid_t child = fork();
        if (child == 0) {
            if (getpid() == pid) work();
            _exit(0);
        }
        if (child == pid) {
            taker = child;
            return true;
        }
        if (child > 0) waitpid(child, nullptr, 0);
        return false;
    });
    close(lastPid);
    if (writeError != 0)
        *why = std::string("ns_last_pid cannot be set: ") + std::strerror(writeError);
    else if (taker < 0)
        *why = "pid " + std::to_string(pid) + " could not be taken again";
    return taker;
}

// The user's process hands the lock to a child and ends; then a process of root's that does
// not have the file open takes its pid, so that /proc/locks names that process.
void HoldUnderAReusedPid(const std::string& lockFile, const TempDir&, Hold* hold) {
    auto keeping = std::make_shared<HoldingChildPipes>();
    hold->end = [keeping] { keeping->LetGo(); };
    pid_t locker = 0;
    pid_t keeper = 0;
    ASSERT_NO_FATAL_FAILURE(HandTheLockToAChild(lockFile, keeping.get(), &locker, &keeper));
    auto waiting = std::make_shared<HoldingChildPipes>();
    ASSERT_NO_FATAL_FAILURE(waiting->Make());
    const pid_t taker = ForkAtPid(
        locker, [&] { waiting->ReportAndHold('y'); }, &hold->unavailable);
    if (taker < 0) return;
    hold->end = [keeping, waiting, taker] {
        keeping->LetGo();
        waiting->LetGo();
        waitpid(taker, nullptr, 0);
    };
    char ready = 0;
    ASSERT_TRUE(waiting->Receive(&ready));
    ASSERT_EQ(ready, 'y');
    hold->holder = keeper;
    hold->described =
        "process " + std::to_string(keeper) + " (zelk_tests) of user " + UserName(kMemberA.uid);
}

// The inode at path itself; 0 when nothing is there.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Root's folder was open to all (1777) and user 2001 took the lock there; his hold outlives his
// right to write it in three ways. Once the folder is 0755, none of them stops root's build: the
// lock file is replaced and the index built. While the folder is still open to him, a process
// that holds the lock is a current writer's: the build stops (exit 3) and names the holder, the
// process that has the descriptor (not another that took the pid of the one that took the
// lock); a descriptor in flight is no one's at work, and is replaced all the same.
TEST(FolderLock, AHoldThatNoCurrentWriterKeepsStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    const struct {
        const char* what;
        void (*make)(const std::string& lockFile, const TempDir& dir, Hold* hold);
    } cases[] = {
        {"a descriptor in flight", HoldInFlight},
        {"a set-uid program", HoldInASetUidProgram},
        {"a reused pid", HoldUnderAReusedPid},
    };
    std::string unavailable;
    for (const auto& c : cases) {
        for (const bool closed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (closed ? ", folder closed" : ", folder open"));
            TempDir dir;
            ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
            const std::string out = dir / "out";
            const std::string lockFile = LockFileOf(out);
            ASSERT_EQ(LockAs(kMemberA, out), 0);
            Hold hold;
            ASSERT_NO_FATAL_FAILURE(c.make(lockFile, dir, &hold));
            if (!hold.unavailable.empty()) {
                unavailable += std::string(c.what) + ": " + hold.unavailable + "; ";
                continue;
            }
            // The lock is held.
            const int probe = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            ASSERT_GE(probe, 0);
            EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
            close(probe);
            const ino_t before = InodeOf(lockFile);
            if (closed) {
                ASSERT_EQ(chmod(out.c_str(), 0755), 0);
            }

            RunResult r = BuildAsRoot(dir, out);
            if (closed || hold.holder == 0) {
                EXPECT_EQ(r.code, kExitBuilt) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_NE(InodeOf(lockFile), before);
                EXPECT_TRUE(fs::exists(out + "/index.html"));
            } else {
                EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
                EXPECT_TRUE(text::Contains(r.err, ": held by " + hold.described + "\n")) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(InodeOf(lockFile), before);
            }
        }
    }
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
}

// The process that took the lock ended after handing it to a child, and the build itself got its
// pid: the build's own descriptor of the lock file, which does not hold the lock, does not make
// the build the holder. The child's user may no longer write the folder: the lock file is
// replaced, and the build holds the fresh one.
TEST(FolderLock, ABuildThatGotThePidOfTheLockerIsNotTheHolder) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(LockAs(kMemberA, out), 0);
    HoldingChildPipes keeping;
    pid_t locker = 0;
    pid_t keeper = 0;
    ASSERT_NO_FATAL_FAILURE(HandTheLockToAChild(lockFile, &keeping, &locker, &keeper));
    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    const ino_t before = InodeOf(lockFile);

    HoldingChildPipes result;
    ASSERT_NO_FATAL_FAILURE(result.Make());
    std::string why;
    const pid_t builder = ForkAtPid(
        locker,
        [&] {
            FolderLock lock(out);
            result.ReportAndHold(lock.held() ? 'y' : lock.busy() ? 'b' : 'n');
        },
        &why);
    if (builder < 0) GTEST_SKIP() << why;
    char got = 0;
    EXPECT_TRUE(result.Receive(&got));
    result.LetGo();
    waitpid(builder, nullptr, 0);
    EXPECT_EQ(got, 'y');
    EXPECT_NE(InodeOf(lockFile), before);
}
