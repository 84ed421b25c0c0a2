#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Opens the lock file in folderFd, making it when it is missing. An existing file is opened
// without O_CREAT, so that the kernel's rule for files of others in sticky folders does not
// refuse it; a link at the name is never followed. Sets *made when this call made the file.
int OpenLockFile(int folderFd, mode_t mode, bool* made) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = openat(folderFd, kFolderLockName, kFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = openat(folderFd, kFolderLockName, kFlags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            *made = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        // Made by another build in between: open that one.
    }
    return -1;
}

// The permission bits that let exactly those open the lock file who may write folder: the
// owner, the group when the folder is group-writable and the file has the folder's group, and
// everyone when anyone may write the folder.
mode_t LockMode(const struct stat& folder, gid_t fileGroup) {
    mode_t mode = 0600;
    if ((folder.st_mode & S_IWGRP) && fileGroup == folder.st_gid) mode |= 0060;
    if (folder.st_mode & S_IWOTH) mode |= 0006;
    return mode;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder) {
    // O_PATH needs no read permission: a folder that may be written but not listed (0733) is
    // locked like any other.
    folderFd_ = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat dir {};
    if (folderFd_ < 0 || fstat(folderFd_, &dir) != 0) {
        folderError_ = errno;
        return;
    }
    bool made = false;
    lockFd_ = OpenLockFile(folderFd_, LockMode(dir, dir.st_gid), &made);
    struct stat st {};
    if (lockFd_ < 0 || fstat(lockFd_, &st) != 0) {
        lockError_ = errno;
        return;
    }
    // Another user may have put something at the name: a pipe or a device is no lock, and a
    // file with a second name may be someone's file whose mode must not be touched.
    if (!S_ISREG(st.st_mode)) {
        lockError_ = EINVAL;
        return;
    }
    if (st.st_nlink != 1) {
        lockError_ = EMLINK;
        return;
    }
    if (made) {
        // The file belongs to those who may write the folder: root gives it to the folder's
        // owner, a group-writable folder's group gets it where the system allows; the umask
        // does not narrow it.
        const uid_t owner = geteuid() == 0 ? dir.st_uid : static_cast<uid_t>(-1);
        const gid_t group = (dir.st_mode & S_IWGRP) ? dir.st_gid : static_cast<gid_t>(-1);
        if (fchown(lockFd_, owner, group) == 0 && group != static_cast<gid_t>(-1))
            st.st_gid = group;
        fchmod(lockFd_, LockMode(dir, st.st_gid));
    } else {
        // A file that someone who may not write the folder could open would let him hold
        // the lock: it is narrowed, or not used.
        const mode_t allowed = LockMode(dir, st.st_gid);
        if ((st.st_mode & 07777 & ~allowed) != 0 && fchmod(lockFd_, st.st_mode & allowed) != 0) {
            lockError_ = EPERM;
            return;
        }
    }
    int result;
    while ((result = flock(lockFd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
    busy_ = result != 0 && errno == EWOULDBLOCK;
    if (result != 0 && !busy_) lockError_ = errno;
}

FolderLock::~FolderLock() {
    if (lockFd_ >= 0) close(lockFd_);  // closing lets go of the lock
    if (folderFd_ >= 0) close(folderFd_);
}
