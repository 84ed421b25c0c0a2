// Helpers of the tests of the output folder's lock: users played by child processes that take
// a uid and a gid (as setpriv does), with uids that need not exist on the machine, and output
// folders of a given owner and mode.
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

// Runs what in a child process as user and returns the number it gives (0 to 127), or -1 when
// the child could not become that user.
inline int AsUser(User user, const std::function<int()>& what) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
            setresuid(user.uid, user.uid, user.uid) != 0)
            _exit(255);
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
