// Holds on the output folder's lock that outlive a user's right to write there: a descriptor in
// flight over a socket that nobody receives, a set-uid program that the user started with the
// lock, and the pid of the process that took the lock, gone to another process. None of them is
// a build at work: once the folder is closed to that user, root's build replaces the lock file
// and builds, also when the build itself got the pid. While he may still write the folder, a
// process of his that holds the lock keeps the build out and is named. Other users are played
// by child processes that take their uid and gid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include <thread>

#include "FolderLockTestUtil.h"
#include "PidNamespaceTestUtil.h"
#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "platform/FolderLock.h"
#include "platform/LockHolders.h"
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

// A process of the user flocks the lock file, sends its descriptor over a socket pair without
// anyone receiving it, closes it and lives on with both ends of the socket. No process has the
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
            const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            sent = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && SendDescriptor(sockets[1], fd);
            if (fd >= 0) close(fd);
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

// Why root cannot see every process on this machine (one it may not look into), as the search
// of all processes finds on a file that this test holds; empty when it can.
std::string WhyNotEveryProcessIsSeen() {
    TempDir dir;
    WriteFile(dir / "held", "");
    const int fd = open((dir / "held").c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || flock(fd, LOCK_EX) != 0) return "no file to lock";
    const std::optional<FlockHolders> found =
        FlockHoldersOf(st.st_dev, st.st_ino, HolderSearch::Everyone);
    close(fd);
    return found ? found->unseen : "/proc/locks cannot be read";
}

}  // namespace

// Root's folder was open to all (1777) and user 2001 took the lock there; his hold outlives his
// right to write it in three ways. Once the folder is 0755, none of them stops root's build
// where the build can see every process: the lock file is replaced and the index built. Where
// it cannot (a process here that even root may not look into), the lock is kept and the line
// says why (exit 3). While the folder is still open to him, a process that holds the lock is a
// current writer's: the build stops (exit 3) and names the holder, the process that has the
// descriptor (not another that took the pid of the one that took the lock); a descriptor in
// flight is no one's at work, and is replaced all the same. The first two run in a pid namespace
// of their own, where every process is the test's; a pid of the namespace that has gone cannot
// be seen again from inside it, so the third runs among the machine's processes.
TEST(FolderLock, AHoldThatNoCurrentWriterKeepsStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    const struct {
        const char* what;
        void (*make)(const std::string& lockFile, const TempDir& dir, Hold* hold);
        bool ownNamespace;
    } cases[] = {
        {"a descriptor in flight", HoldInFlight, true},
        {"a set-uid program", HoldInASetUidProgram, true},
        {"a reused pid", HoldUnderAReusedPid, false},
    };
    for (const auto& c : cases) {
        auto run = [&](const std::string& unseen) {
            for (const bool closed : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + (closed ? ", folder closed" : ", folder open"));
                TempDir dir;
                ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
                const std::string out = dir / "out";
                const std::string lockFile = LockFileOf(out);
                ASSERT_EQ(LockAs(kMemberA, out), 0);
                Hold hold;
                ASSERT_NO_FATAL_FAILURE(c.make(lockFile, dir, &hold));
                if (!hold.unavailable.empty()) GTEST_SKIP() << c.what << ": " << hold.unavailable;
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
                if ((closed || hold.holder == 0) && unseen.empty()) {
                    EXPECT_EQ(r.code, kExitBuilt) << r.err;
                    EXPECT_EQ(r.err, "");
                    EXPECT_NE(InodeOf(lockFile), before);
                    EXPECT_TRUE(fs::exists(out + "/index.html"));
                } else {
                    EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
                    const std::string holder =
                        closed || hold.holder == 0
                            ? "a process that the build cannot see: " + unseen
                            : hold.described;
                    EXPECT_TRUE(text::Contains(r.err, ": held by " + holder + "\n")) << r.err;
                    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                    EXPECT_EQ(InodeOf(lockFile), before);
                }
            }
        };
        if (c.ownNamespace)
            RunInOwnPidNamespace([&] { run(""); });
        else
            run(WhyNotEveryProcessIsSeen());
    }
}

// The process that took the lock ended after handing it to a child, and the build itself got its
// pid: the build's own descriptor of the lock file, which does not hold the lock, does not make
// the build the holder. The child's user may no longer write the folder: the lock file is
// replaced, and the build holds the fresh one; where the build cannot see every process, it
// keeps out and says why.
TEST(FolderLock, ABuildThatGotThePidOfTheLockerIsNotTheHolder) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    const std::string unseen = WhyNotEveryProcessIsSeen();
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
            const bool told = lock.holder() == "a process that the build cannot see: " + unseen;
            result.ReportAndHold(lock.held() ? 'y' : lock.busy() && told ? 'b' : 'n');
        },
        &why);
    if (builder < 0) GTEST_SKIP() << why;
    char got = 0;
    EXPECT_TRUE(result.Receive(&got));
    result.LetGo();
    waitpid(builder, nullptr, 0);
    if (unseen.empty()) {
        EXPECT_EQ(got, 'y');
        EXPECT_NE(InodeOf(lockFile), before);
    } else {
        EXPECT_EQ(got, 'b') << unseen;
        EXPECT_EQ(InodeOf(lockFile), before);
    }
}

namespace {

// A process of user 2001 that holds the lock of a folder he may write, in one of the shapes that
// hide the hold from a look at the process's own descriptors: the pipes it reports its pid on
// and is let go by, its pid, and how it holds on.
enum class HoldShape {
    Plain,           // the process's one thread
    ThreadOwnTable,  // a thread with a descriptor table of its own (unshare(CLONE_FILES))
    LeaderGone,      // the first thread took it and ended, a second one lives on
};

class ShapedHolder {
public:
    ShapedHolder(const std::string& lockFile, HoldShape shape) {
        if (pipe2(ready_, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ != 0) {
            close(ready_[1]);
            close(release_[0]);
            ready_[1] = release_[0] = -1;
            if (pid_ < 0 || read(ready_[0], &holder_, sizeof holder_) != sizeof holder_)
                holder_ = -1;
            return;
        }
        // The child keeps only its own ends, so that the test's letting go reaches every thread.
        close(ready_[0]);
        close(release_[1]);
        if (!BecomeUser(kMemberA)) _exit(1);
        auto lockAndHold = [this, &lockFile](bool ownTable) {
            if (ownTable && unshare(CLONE_FILES) != 0) _exit(1);
            const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW);  // kept by every thread
            const pid_t pid = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? getpid() : -1;
            (void)!write(ready_[1], &pid, sizeof pid);
            char byte;
            (void)!read(release_[0], &byte, 1);
            _exit(0);
        };
        switch (shape) {
            case HoldShape::Plain:
                lockAndHold(false);
                break;
            case HoldShape::ThreadOwnTable: {
                std::thread thread(lockAndHold, true);
                thread.join();
                break;
            }
            case HoldShape::LeaderGone: {
                const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW);
                if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
                std::thread([this] {
                    const pid_t pid = getpid();
                    (void)!write(ready_[1], &pid, sizeof pid);
                    char byte;
                    (void)!read(release_[0], &byte, 1);
                    _exit(0);
                }).detach();
                // Only this thread ends, and without unwinding into the test's frames.
                syscall(SYS_exit, 0);
            }
        }
        _exit(1);
    }
    ~ShapedHolder() {
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            if (fd >= 0) close(fd);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    ShapedHolder(const ShapedHolder&) = delete;
    ShapedHolder& operator=(const ShapedHolder&) = delete;

    // The pid of the holding process; -1 when it could not take the lock.
    pid_t holder() const { return holder_; }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    pid_t holder_ = -1;
};

// A silent build of dir's project into out as user (root: as the test), with setpriv's words
// extra (a capability dropped) before the program.
RunResult BuildAs(User user, const TempDir& dir, const std::string& out,
                  const std::string& extra = "") {
    const std::string run = dir / ("run-" + std::to_string(user.uid));
    fs::create_directories(run);
    fs::create_directories(dir / "docs");
    for (const std::string& mine : {run, dir / "docs"}) {
        EXPECT_EQ(chown(mine.c_str(), user.uid, user.gid), 0);
        EXPECT_EQ(chmod(mine.c_str(), 0700), 0);
    }
    const std::string project = WriteOneFileProject(dir, out);
    std::string prefix;
    if (user.uid != 0 || !extra.empty()) prefix = "setpriv " + extra;
    if (user.uid != 0)
        prefix += " --reuid=" + std::to_string(user.uid) + " --regid=" + std::to_string(user.gid) +
                  " --clear-groups";
    return RunProgram(dir, run, "/runsilent=" + ShellQuote(project), prefix + " timeout 60");
}

bool HasSetpriv() { return std::system("command -v setpriv >/dev/null 2>&1") == 0; }

}  // namespace

// User 2001, who may write the folder (root's, group users, 2775), holds its lock in a way that
// a look at his process's own descriptors does not show, or where the build may not see his
// process at all. The build keeps out (exit 3) and leaves the lock file as it is: it names the
// holder where it finds him in a thread, and says why it cannot see him where /proc hides him
// (hidepid) from a build of user 2002 whose lock file it is, or from root without
// CAP_SYS_PTRACE. Each in a pid namespace of its own, whose /proc is mounted as the case says.
TEST(FolderLock, AHoldTheBuildCannotSeeWholeKeepsItOut) {
    if (geteuid() != 0 || !HasSetpriv())
        GTEST_SKIP() << "root and setpriv are needed to build as other users";
    const struct {
        const char* what;
        HoldShape shape;
        const char* procOptions;
        User builder;
        const char* setprivWords;
        bool named;  // the line names the holder; else it says that it cannot see him
    } cases[] = {
        {"a thread with a descriptor table of its own", HoldShape::ThreadOwnTable, "", kRoot, "",
         true},
        {"a second thread after the first ended", HoldShape::LeaderGone, "", kRoot, "", true},
        {"hidepid=2, a build of user 2002", HoldShape::Plain, "hidepid=2", kMemberB, "", false},
        {"hidepid=2, root without CAP_SYS_PTRACE", HoldShape::Plain, "hidepid=2", kRoot,
         "--bounding-set=-sys_ptrace", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunInOwnPidNamespace(
            [&] {
                TempDir dir;
                ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 02775));
                const std::string out = dir / "out";
                const std::string lockFile = LockFileOf(out);
                // The builder's lock file.
                ASSERT_EQ(LockAs(c.builder, out), 0);
                const ino_t before = InodeOf(lockFile);
                ShapedHolder holder(lockFile, c.shape);
                ASSERT_GT(holder.holder(), 0);

                RunResult r = BuildAs(c.builder, dir, out, c.setprivWords);
                EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
                const std::string held =
                    c.named ? "held by process " + std::to_string(holder.holder()) +
                                  " (zelk_tests) of user " + UserName(kMemberA.uid) + "\n"
                            : "held by a process that the build cannot see: /proc is mounted "
                              "with hidepid=";
                EXPECT_TRUE(text::Contains(r.err, held)) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(InodeOf(lockFile), before);
                EXPECT_FALSE(fs::exists(out + "/index.html"));
            },
            c.procOptions);
    }
}

// User 2001 took the lock of the folder (root's, group users, 2775), handed it to a child and
// ended; his pid went to a process of user 2003, who may not write the folder. A build of user
// 2002, whose lock file it is, may not look into either process: it cannot tell who holds the
// lock, so it keeps out (exit 3), says so, and leaves the lock file as it is.
TEST(FolderLock, APidReusedByANonWriterDoesNotMisleadABuildThatIsNotRoots) {
    if (geteuid() != 0 || !HasSetpriv())
        GTEST_SKIP() << "root and setpriv are needed to build as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 02775));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(LockAs(kMemberB, out), 0);
    const ino_t before = InodeOf(lockFile);
    auto keeping = std::make_shared<HoldingChildPipes>();
    pid_t locker = 0;
    pid_t keeper = 0;
    ASSERT_NO_FATAL_FAILURE(HandTheLockToAChild(lockFile, keeping.get(), &locker, &keeper));
    HoldingChildPipes waiting;
    ASSERT_NO_FATAL_FAILURE(waiting.Make());
    std::string why;
    const pid_t taker = ForkAtPid(
        locker,
        [&] {
            if (BecomeUser(kRootGroupMember)) waiting.ReportAndHold('y');
        },
        &why);
    if (taker < 0) {
        keeping->LetGo();
        GTEST_SKIP() << why;
    }
    char ready = 0;
    ASSERT_TRUE(waiting.Receive(&ready));
    ASSERT_EQ(ready, 'y');

    RunResult r = BuildAs(kMemberB, dir, out);
    keeping->LetGo();
    waiting.LetGo();
    waitpid(taker, nullptr, 0);
    EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
    EXPECT_TRUE(text::Contains(r.err,
                               "held by a process that the build cannot see: no permission "
                               "to look into process "))
        << r.err;
    EXPECT_EQ(InodeOf(lockFile), before);
    EXPECT_FALSE(fs::exists(out + "/index.html"));
}

// A build in a pid namespace of its own does not see a holder outside it: a process of a user
// who may write the folder holds the lock, and root's build in a namespace of its own keeps out
// (exit 3) and says why.
TEST(FolderLock, AHolderOutsideTheBuildsPidNamespaceKeepsItOut) {
    if (geteuid() != 0 || std::system("unshare --pid --fork --mount-proc true") != 0)
        GTEST_SKIP() << "root and unshare are needed to build in a pid namespace of its own";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 02775));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    const ino_t before = InodeOf(lockFile);
    ShapedHolder holder(lockFile, HoldShape::Plain);
    ASSERT_GT(holder.holder(), 0);

    RunResult r = RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(dir / "p.zelk"),
                             "unshare --pid --fork --mount-proc timeout 60");
    EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
    EXPECT_TRUE(text::Contains(r.err,
                               "held by a process that the build cannot see: /proc/locks "
                               "does not show who holds it (another pid namespace)\n"))
        << r.err;
    EXPECT_EQ(InodeOf(lockFile), before);
}

// Root's folder was open to all (1777), so root's lock file opened for all (0666); now it is
// 0755, and user 2001, no longer a writer, writes a byte into the lock file: through a
// descriptor he kept, through a second name he made while he could, or by opening it anew
// before root's next build narrows it. The byte is no one's data: root's build replaces the
// file with a fresh, empty one that 2001 cannot open, and builds; the second name keeps the
// old file and its byte.
TEST(FolderLock, AFormerWritersByteInTheLockStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    enum class Way { KeptDescriptor, SecondName, OpenedAnew };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"a kept descriptor", Way::KeptDescriptor},
        {"a second name", Way::SecondName},
        {"opened anew", Way::OpenedAnew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        const std::string second = dir / "his/lock";
        fs::create_directories(dir / "his");
        ASSERT_EQ(chown((dir / "his").c_str(), kMemberA.uid, kMemberA.gid), 0);
        ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
        ASSERT_EQ(ModeOf(lockFile), 0666u);
        // What he keeps while he may still write the folder.
        HoldingChildPipes pipes;
        ASSERT_NO_FATAL_FAILURE(pipes.Make());
        const pid_t him = fork();
        ASSERT_GE(him, 0);
        if (him == 0) {
            if (!BecomeUser(kMemberA)) _exit(1);
            const int fd = c.way == Way::KeptDescriptor
                               ? open(lockFile.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)
                               : -1;
            const bool kept = c.way == Way::KeptDescriptor ? fd >= 0
                              : c.way == Way::SecondName
                                  ? link(lockFile.c_str(), second.c_str()) == 0
                                  : true;
            pipes.ReportAndHold(kept ? 'y' : 'n');
            // The folder is closed to him now: the byte.
            const int writeTo = c.way == Way::KeptDescriptor
                                    ? fd
                                    : open((c.way == Way::SecondName ? second : lockFile).c_str(),
                                           O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
            _exit(writeTo >= 0 && write(writeTo, "x", 1) == 1 ? 0 : 1);
        }
        char kept = 0;
        ASSERT_TRUE(pipes.Receive(&kept));
        ASSERT_EQ(kept, 'y');
        ASSERT_EQ(chmod(out.c_str(), 0755), 0);
        pipes.LetGo();
        int status = 0;
        ASSERT_EQ(waitpid(him, &status, 0), him);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the byte was not written";
        struct stat old {};
        ASSERT_EQ(lstat(lockFile.c_str(), &old), 0);
        ASSERT_EQ(old.st_size, 1);

        RunResult r = BuildAsRoot(dir, out);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::exists(out + "/index.html"));
        struct stat fresh {};
        ASSERT_EQ(lstat(lockFile.c_str(), &fresh), 0);
        EXPECT_NE(fresh.st_ino, old.st_ino);
        EXPECT_EQ(fresh.st_size, 0);
        EXPECT_EQ(fresh.st_nlink, 1u);
        EXPECT_EQ(fresh.st_mode & 07777, 0600u);
        EXPECT_EQ(OpenAs(kMemberA, lockFile), EACCES);
        if (c.way == Way::SecondName) {
            EXPECT_EQ(ReadFile(second), "x");
        }
        // No temporary is left beside it, and the next build goes ahead.
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_TRUE(e.path().filename() == kFolderLockName ||
                        !e.path().filename().string().starts_with(".zelk-"))
                << e.path();
        EXPECT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    }
}
