// A lock file that a former writer keeps hold of, or keeps a second name of, stops no build:
// it is replaced by a fresh one; one that someone who may write holds keeps a second build out,
// and the build's line names the holder; and takers racing while it is replaced never hold the
// lock at once. Other users are played by child processes that take their uid and gid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "FolderLockTestUtil.h"
#include "PidNamespaceTestUtil.h"
#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A child process of user that answers commands (one byte each) with handler's byte, until the
// object ends: a user who keeps a descriptor or a lock while the test goes on.
class UserProcess {
public:
    UserProcess(User user, std::function<char(char)> handler) {
        int commands[2];
        int answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(commands[1]);
            close(answers[0]);
            if (!BecomeUser(user)) _exit(1);
            char command;
            while (read(commands[0], &command, 1) == 1) {
                const char answer = handler(command);
                if (write(answers[1], &answer, 1) != 1) break;
            }
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }
    ~UserProcess() {
        if (commands_ >= 0) close(commands_);
        if (answers_ >= 0) close(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    UserProcess(const UserProcess&) = delete;
    UserProcess& operator=(const UserProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The handler's answer to command; 0 when the child gave none.
    char Ask(char command) {
        char answer = 0;
        if (pid_ <= 0 || write(commands_, &command, 1) != 1 || read(answers_, &answer, 1) != 1)
            return 0;
        return answer;
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

// A user who opened a lock file and keeps it: 'o' opens path for reading and writing, 'f'
// flocks what was opened (without waiting), 'L' takes the folder's lock as a build would
// (FolderLock) and keeps it. Each answers 'y' or 'n'.
std::function<char(char)> Keeper(const std::string& lockFile, const std::string& folder) {
    return [lockFile, folder, fd = -1,
            lock = std::shared_ptr<FolderLock>()](char command) mutable -> char {
        switch (command) {
            case 'o':
                fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0 ? 'y' : 'n';
            case 'f':
                return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            case 'L':
                lock = std::make_shared<FolderLock>(folder);
                return lock->held() ? 'y' : 'n';
        }
        return 'n';
    };
}

// The device and inode of what is at path itself, as one number pair; {0, 0} when nothing is.
std::pair<dev_t, ino_t> FileIdOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

}  // namespace

// A user who opened the lock file while the folder was open to all keeps his descriptor after
// the folder is closed to him, and flocks it after root's next build narrowed the file: root's
// build after that replaces the lock file with a fresh one that he cannot open, and builds.
TEST(FolderLock, AFormerWritersHoldOnTheOldLockStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    RunInOwnPidNamespace([&] {
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
        ASSERT_EQ(ModeOf(lockFile), 0666u);
        UserProcess former(kMemberA, Keeper(lockFile, out));
        ASSERT_EQ(former.Ask('o'), 'y');

        ASSERT_EQ(chmod(out.c_str(), 0755), 0);
        ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
        EXPECT_EQ(ModeOf(lockFile), 0600u);
        const auto old = FileIdOf(lockFile);
        ASSERT_EQ(former.Ask('f'), 'y');

        RunResult r = BuildAsRoot(dir, out);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(FileIdOf(lockFile), old);
        struct stat st {};
        ASSERT_EQ(lstat(lockFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(OpenAs(kMemberA, lockFile), EACCES);
        // No temporary is left beside it.
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_TRUE(e.path().filename() == kFolderLockName ||
                        !e.path().filename().string().starts_with(".zelk-"))
                << e.path();
        EXPECT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    });
}

// While the folder was open to all, a user gave the lock file a second name in his own folder;
// once it is closed to him, root's build puts a fresh lock file in its place and builds, and
// the file under the second name stays as it was: his, in mode and contents.
TEST(FolderLock, ASecondNameOfTheLockIsLeftAsItWasAndStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    fs::create_directories(dir / "keep");
    ASSERT_EQ(chown((dir / "keep").c_str(), kMemberA.uid, kMemberA.gid), 0);
    const std::string kept = dir / "keep/lock";
    ASSERT_EQ(AsUser(kMemberA, [&] { return link(lockFile.c_str(), kept.c_str()) == 0 ? 0 : 1; }),
              0);
    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    struct stat before {};
    ASSERT_EQ(lstat(kept.c_str(), &before), 0);

    RunResult r = BuildAsRoot(dir, out);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    struct stat after {};
    ASSERT_EQ(lstat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_nlink, 1u);
    struct stat lock {};
    ASSERT_EQ(lstat(lockFile.c_str(), &lock), 0);
    EXPECT_NE(lock.st_ino, before.st_ino);
    EXPECT_EQ(lock.st_nlink, 1u);
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
    EXPECT_EQ(OpenAs(kMemberA, lockFile), EACCES);
}

// A lock held by someone who may still write the folder keeps a second build out (exit 3),
// whether the file has a second name or not, and the build's line names the holding process
// and its user. Another user's lock file with a second name is not used.
TEST(FolderLock, ACurrentWritersHoldKeepsASecondBuildOutAndIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    struct Case {
        const char* what;
        mode_t folderMode;
        User holder;
        bool secondName;
    } cases[] = {
        {"another user who may write", 01777, kNobody, false},
        {"root itself", 0755, kRoot, false},
        {"root, on a file with a second name", 0755, kRoot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, c.folderMode));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
        if (c.secondName) {
            ASSERT_EQ(link(lockFile.c_str(), (dir / "second").c_str()), 0);
        }
        const auto before = FileIdOf(lockFile);
        UserProcess holder(c.holder, Keeper(lockFile, out));
        // A build holds it; a second name is held as the file itself.
        ASSERT_EQ(holder.Ask(c.secondName ? 'o' : 'L'), 'y');
        if (c.secondName) {
            ASSERT_EQ(holder.Ask('f'), 'y');
        }

        RunResult r = BuildAsRoot(dir, out);
        EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "held by process " + std::to_string(holder.pid()) +
                                              " (zelk_tests) of user " + UserName(c.holder.uid) +
                                              "\n"))
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(FileIdOf(lockFile), before);
    }

    // Another user's file with a second name: neither replaced nor used by a user who is not
    // root.
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 0775));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(LockAs(kMemberA, out), 0);
    ASSERT_EQ(link(lockFile.c_str(), (dir / "second").c_str()), 0);
    const auto before = FileIdOf(lockFile);
    EXPECT_EQ(LockAs(kMemberB, out), EMLINK);
    EXPECT_EQ(FileIdOf(lockFile), before);
    // Its owner replaces it.
    EXPECT_EQ(LockAs(kMemberA, out), 0);
    EXPECT_NE(FileIdOf(lockFile), before);
    EXPECT_EQ(LockAs(kMemberB, out), 0);
}

// Many takers of the lock who may write the folder (root's and a group member's) race while a
// former writer holds the old lock file, further former writers take and let go of the lock
// file of the moment, and a root process keeps giving the lock file a second name for a moment,
// so that it is replaced again and again under the takers: no two of them ever hold the lock at
// once, and they do get it.
TEST(FolderLock, ConcurrentTakersNeverHoldTheLockAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    RunInOwnPidNamespace([&] {
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 0777));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        ASSERT_EQ(LockAs(kRoot, out), 0);
        UserProcess former(kLoner, Keeper(lockFile, out));
        ASSERT_EQ(former.Ask('o'), 'y');
        ASSERT_EQ(chmod(out.c_str(), 0775), 0);
        ASSERT_EQ(LockAs(kRoot, out), 0);
        ASSERT_EQ(former.Ask('f'), 'y');
        fs::create_directories(dir / "side");

        struct Shared {
            std::atomic<bool> stop{false};
            std::atomic<int> inside{0};
            std::atomic<int> overlaps{0};
            std::atomic<long> entries{0};
            std::atomic<long> replacements{0};
        };
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        Shared* shared = new (memory) Shared();

        std::vector<pid_t> children;
        auto start = [&](User user, const std::function<void()>& work) {
            const pid_t child = fork();
            if (child == 0) {
                if (!BecomeUser(user)) _exit(1);
                work();
                _exit(0);
            }
            children.push_back(child);
        };
        auto taker = [&] {
            while (!shared->stop) {
                FolderLock lock(out);
                if (!lock.held()) continue;
                if (shared->inside.fetch_add(1) != 0) ++shared->overlaps;
                ++shared->entries;
                for (int i = 0; i < 20; ++i) sched_yield();
                if (shared->inside.fetch_sub(1) != 1) ++shared->overlaps;
            }
        };
        for (int i = 0; i < 6; ++i) start(kRoot, taker);
        for (int i = 0; i < 2; ++i) start(kMemberB, taker);
        // Former writers come and go: each opens the lock file of the moment (as root would hand
        // it over), becomes a user who may not write the folder, holds it for a moment and ends.
        start(kRoot, [&] {
            for (uint32_t seed = 1; !shared->stop;) {
                seed = seed * 1103515245u + 12345u;
                const pid_t child = fork();
                if (child == 0) {
                    const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
                    if (fd < 0 || !BecomeUser(kLoner)) _exit(0);
                    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                        const timespec wait{0, static_cast<long>((seed >> 8) % 3000000)};
                        nanosleep(&wait, nullptr);
                    }
                    _exit(0);
                }
                if (child > 0) waitpid(child, nullptr, 0);
            }
        });
        start(kRoot, [&] {
            const std::string second = dir / "side/second";
            std::pair<dev_t, ino_t> last = FileIdOf(lockFile);
            while (!shared->stop) {
                link(lockFile.c_str(), second.c_str());
                const timespec wait{0, 2000000};
                nanosleep(&wait, nullptr);
                unlink(second.c_str());
                const auto now = FileIdOf(lockFile);
                if (now != last && now.second != 0) ++shared->replacements;
                last = now;
                nanosleep(&wait, nullptr);
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            const timespec wait{0, 50000000};
            nanosleep(&wait, nullptr);
        }
        shared->stop = true;
        for (const pid_t child : children) {
            int status = 0;
            EXPECT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        std::printf("%ld entries, %ld replacements\n", shared->entries.load(),
                    shared->replacements.load());
        EXPECT_EQ(shared->overlaps, 0);
        EXPECT_GT(shared->entries, 0);
        EXPECT_GT(shared->replacements, 0);
        shared->~Shared();
        munmap(memory, sizeof(Shared));
    });
}

// The process that took the lock is gone while a child it forked keeps the descriptor: those
// that have the file open are judged in its place. A former writer's child stops no build (the
// lock file is replaced); a current writer's child keeps the build out and is named by its pid.
TEST(FolderLock, AHoldPassedOnToAChildIsJudgedByTheChild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    RunInOwnPidNamespace([&] {
        const struct {
            User user;
            int code;
        } cases[] = {{kMemberA, kExitBuilt}, {kRoot, kExitOtherInstance}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.user.uid);
            TempDir dir;
            ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 0755));
            const std::string out = dir / "out";
            const std::string lockFile = LockFileOf(out);
            ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
            const auto before = FileIdOf(lockFile);
            HoldingChildPipes pipes;
            ASSERT_NO_FATAL_FAILURE(pipes.Make());
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Handed the file by root, as a user who may or may not write the folder.
                const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW);
                if (fd < 0 || !BecomeUser(c.user) || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
                if (fork() == 0) {
                    pipes.ReportAndHold(getpid());  // until the test lets go
                    _exit(0);
                }
                // The process that took the lock lives on without it, until the test ends it.
                close(fd);
                for (;;) pause();
            }
            pid_t keeper = 0;
            ASSERT_TRUE(pipes.Receive(&keeper));

            RunResult r = BuildAsRoot(dir, out);
            pipes.LetGo();
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            EXPECT_EQ(r.code, c.code) << r.err;
            if (c.code == kExitBuilt) {
                EXPECT_EQ(r.err, "");
                EXPECT_NE(FileIdOf(lockFile), before);
            } else {
                EXPECT_TRUE(
                    text::Contains(r.err, ": held by process " + std::to_string(keeper) + " ("))
                    << r.err;
                EXPECT_EQ(FileIdOf(lockFile), before);
            }
        }
    });
}
