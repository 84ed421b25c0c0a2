// Helpers of the tests of the output folder's lock: users played by child processes that take
// a uid and a gid (as setpriv does), with uids that need not exist on the machine, children that
// hold something for a test, output folders of a given owner and mode, and root's builds there.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "TestUtil.h"
#include "platform/FolderLock.h"

// A user as the kernel sees him: a uid and one group, no others.
struct User {
    uid_t uid;
    gid_t gid;
};

inline constexpr User kRoot{0, 0};
inline constexpr User kNobody{kOtherUid, kOtherUid};
// Two members of one group, a member of root's group and two users of groups of their own; none
// needs an entry in /etc/passwd.
inline constexpr User kMemberA{2001, 100};
inline constexpr User kMemberB{2002, 100};
inline constexpr User kLoner{2005, 2005};
inline constexpr User kRootGroupMember{2003, 0};
inline constexpr User kStranger{2004, 2004};

// Makes this process (a forked child) user, in no further groups; false when it cannot.
inline bool BecomeUser(User user) {
    return setgroups(0, nullptr) == 0 && setresgid(user.gid, user.gid, user.gid) == 0 &&
           setresuid(user.uid, user.uid, user.uid) == 0;
}

// Runs what in a child process as user and returns the number it gives (0 to 127), or -1 when
// the child could not become that user.
inline int AsUser(User user, const std::function<int()>& what) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!BecomeUser(user)) _exit(255);
        _exit(what());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// What a build of user gets from the lock of folder: 0 when it holds it, else the errno that
// the lock gives (lockError), or 126 when the folder itself could not be opened.
inline int LockAs(User user, const std::string& folder) {
    return AsUser(user, [&] {
        FolderLock lock(folder);
        if (lock.folderError() != 0) return 126;
        return lock.held() ? 0 : lock.lockError() != 0 ? lock.lockError() : 125;
    });
}

// 0 when user may open path for reading and writing, else the errno of the open.
inline int OpenAs(User user, const std::string& path) {
    return AsUser(user, [&] {
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    });
}

// The name of the user uid as the system knows it, else its number.
inline std::string UserName(uid_t uid) {
    return NameInUserDatabase(uid).value_or(std::to_string(uid));
}

inline std::string Name(User user) {
    return std::to_string(user.uid) + ":" + std::to_string(user.gid);
}

// Makes the folder out of dir (which everyone may enter) with owner, group and mode.
inline void MakeOutputFolder(const TempDir& dir, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::filesystem::create_directories(dir / "out");
    ASSERT_EQ(chown((dir / "out").c_str(), owner, group), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), mode), 0);
}

inline std::string LockFileOf(const std::string& folder) { return folder + "/" + kFolderLockName; }

// Two pipes between a test and a child process it forks to hold something for it (a descriptor,
// a lock): the child reports one value, then holds on until the test lets it go or ends.
class HoldingChildPipes {
public:
    HoldingChildPipes() = default;
    ~HoldingChildPipes() {
        for (int* fd : {&ready_[0], &ready_[1], &release_[0], &release_[1]}) Close(*fd);
    }
    HoldingChildPipes(const HoldingChildPipes&) = delete;
    HoldingChildPipes& operator=(const HoldingChildPipes&) = delete;

    // Makes the pipes, before the fork; fails the test when they cannot be made.
    void Make() {
        ASSERT_EQ(pipe(ready_), 0);
        ASSERT_EQ(pipe(release_), 0);
    }
    // In the child, or a child of it: reports value, then waits until the test lets it go.
    template <typename T>
    void ReportAndHold(const T& value) {
        Close(ready_[0]);
        Close(release_[1]);
        (void)!write(ready_[1], &value, sizeof value);
        char byte;
        (void)!read(release_[0], &byte, 1);
    }
    // In the test: the child's report in *value; false when the child ended without one.
    template <typename T>
    bool Receive(T* value) {
        Close(ready_[1]);
        Close(release_[0]);
        const bool got =
            read(ready_[0], value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
        Close(ready_[0]);
        return got;
    }
    // In the test: lets the child go on.
    void LetGo() { Close(release_[1]); }

private:
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
};

// A source tree of one file in dir/src and the project dir/p.zelk that indexes it into out;
// returns the project's path.
inline std::string WriteOneFileProject(const TempDir& dir, const std::string& out) {
    if (!std::filesystem::exists(dir / "src/a.txt")) WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + out +
                                  "/\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
    return dir / "p.zelk";
}

#ifdef ZELKGEN_PATH
// A silent build as root of the project WriteOneFileProject writes.
inline RunResult BuildAsRoot(const TempDir& dir, const std::string& out) {
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(WriteOneFileProject(dir, out)),
                      "timeout 60");
}
#endif
