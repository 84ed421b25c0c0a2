// The lock of a build's output folder: an flock on a file in that folder that only those who may
// write the folder can open, so that a reader cannot stop a build.
#pragma once

#include <sys/stat.h>

#include <string>

/// The name of the lock file in an output folder. The scanner never lists it.
inline constexpr const char* kFolderLockName = ".zelk-lock";

/// An flock on the lock file of a folder, held for as long as the object lives: the mark of a
/// process that writes there. The file stays when the lock ends (a killed holder's lock ends with
/// it). It opens for those who may write the folder: it takes the folder's owner and group where
/// the system allows, and read-write for each of owner, group and others that may write the
/// folder (its group, when it is not the folder's, where others may write); on a folder with an
/// access ACL, that ACL with each write permission made read-write and all else dropped.
class FolderLock {
public:
    /// Opens the folder and tries to lock its lock file without waiting, making the file when it
    /// is missing. A lock file of the user's own (root's: any) is brought to the rule above on
    /// every open, widened or narrowed; when it has a second name, or only processes of users
    /// who may no longer write the folder hold it, a fresh one made under a temporary name takes
    /// its place (taken while this object holds the old one, where it is free), and the call
    /// waits (at most 10 seconds) until no one who may write holds the old one. A link, a
    /// non-regular file, another user's file with further names at the lock's name is not used,
    /// nor another user's file that opens for more than the rule. Once locked, the lock's name
    /// must still lead to the file locked, or it starts over.
    explicit FolderLock(const std::string& folder);
    /// As above, for the folder already open as folderFd (an O_PATH or read descriptor, which
    /// this object takes over and closes); folder is its path, for messages only. A negative
    /// folderFd is a folder that could not be opened for the reason errno had at the call.
    FolderLock(int folderFd, const std::string& folder);
    ~FolderLock();  // lets go of the lock and the folder
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// True when this object holds the lock.
    bool held() const { return held_; }
    /// True when another holder has the folder locked: a process whose user may write the
    /// folder, or one whose user cannot be told.
    bool busy() const { return busy_; }
    /// When busy: who holds the lock, as "process 1234 (zelkgen) of user alice" as far as the
    /// system shows it; empty when it shows nothing.
    const std::string& holder() const { return holder_; }
    /// Why the folder could not be opened (folderError) or locked (lockError): an errno, or 0.
    /// EMLINK: the lock file is another user's with further names; EINVAL: it is not a regular
    /// file; EPERM: it may be opened by users who may not write the folder and its permissions
    /// cannot be changed.
    int folderError() const { return folderError_; }
    int lockError() const { return lockError_; }
    /// The folder's descriptor (O_PATH), or -1 when it could not be opened.
    int folderFd() const { return folderFd_; }

private:
    struct Folder;
    enum class Round { Done, Again };
    enum class Hold { Free, Former, Current };

    Round TryOnce(const Folder& folder);
    Round Replace(const Folder& folder, int oldFd, const struct stat& old, bool heldOld);
    bool FitToRule(int fd, struct stat* st, const Folder& folder, bool own) const;
    Hold Holders(const struct stat& st, const Folder& folder);
    bool WaitUntilLetGo(const struct stat& st, int fd, const Folder& folder);

    int folderFd_ = -1;
    int lockFd_ = -1;
    bool held_ = false;
    bool busy_ = false;
    int folderError_ = 0;
    int lockError_ = 0;
    std::string holder_;
};
