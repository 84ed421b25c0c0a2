// The lock of a build's output folder: an flock on a file in that folder that only those who may
// write the folder can open, so that a reader cannot stop a build.
#pragma once

#include <sys/stat.h>

#include <string>

/// The name of the lock file in an output folder. The scanner never lists it.
inline constexpr const char* kFolderLockName = ".zelk-lock";

/// An flock on the lock file of a folder, held for as long as the object lives: the mark of a
/// process that writes there. The file stays when the lock ends (a killed holder's lock ends with
/// it). Three rules keep it: only those who may write the folder can take the lock; a hold
/// counts as stale only on proof (every thread of every process seen); nothing of another
/// user's is changed, owned, moved or emptied. The file opens for those who may write the
/// folder: it takes the folder's owner and group where the system allows, and read-write for
/// each of owner, group and others that may write the folder (its group, when it is not the
/// folder's, where others may write); on a folder with an access ACL, that ACL with each write
/// permission made read-write and all else dropped.
class FolderLock {
public:
    /// Opens the folder and tries to lock its lock file without waiting, making the file when it
    /// is missing. A lock file is a regular file: anything else at its name (a link, a folder, a
    /// pipe) and another user's file with data are left as they are and not used. The user's own
    /// lock file (root's: also the folder owner's, to whom root gives its files) is brought to
    /// the rule above on every open, widened or narrowed; another user's is never changed, and
    /// is used only when it is empty, has one name and opens for no one beyond the rule. The
    /// user's own file that holds data or has a second name, or that only processes of users
    /// who may no longer write the folder hold (or no process does, as far as every process
    /// could be seen), is replaced by a fresh one made under a temporary name (taken while this
    /// object holds the old one, where it is free), and the call waits (at most 10 seconds) until
    /// no one who may write holds the old one; root replaces another user's empty file so too,
    /// also one that opens for more than the rule. A holder that cannot be seen counts as one
    /// who may write. Once locked, the lock's name must still lead to the file locked, or it
    /// starts over.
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
    /// True when another holder has the folder locked: a process that holds it through a
    /// descriptor of its own and whose users (the one it acts as and the one who started it)
    /// may both write the folder, or a holder that this process cannot see.
    bool busy() const { return busy_; }
    /// When busy: who holds the lock, as "process 1234 (zelkgen) of user alice" as far as the
    /// system shows it, or "a process that the build cannot see: " and why; empty when the
    /// system shows nothing.
    const std::string& holder() const { return holder_; }
    /// Why the folder could not be opened (folderError) or locked (lockError): an errno, or 0.
    /// What is at the lock's name and not used gives ELOOP: a symbolic link; EISDIR: a folder;
    /// EINVAL: another kind of file that is not a regular file; ENOTEMPTY: another user's file
    /// with data; EMLINK: another user's with further names; EPERM: another user's that users
    /// who may not write the folder may open.
    int folderError() const { return folderError_; }
    int lockError() const { return lockError_; }
    /// lockError as a reason for a message: what is at the lock's name and why it is not used,
    /// or the errno's text; empty when lockError is 0.
    std::string lockErrorText() const;
    /// The folder's descriptor (O_PATH), or -1 when it could not be opened.
    int folderFd() const { return folderFd_; }

private:
    struct Folder;
    enum class Round { Done, Again };
    enum class Hold { Free, Former, Current };

    Round TryOnce(const Folder& folder);
    Round Refuse(int error, uid_t owner);
    static bool OwnsLockFile(const struct stat& st, const Folder& folder);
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
    bool refused_ = false;    // lockError_ says why the file at the lock's name is not used
    uid_t refusedOwner_ = 0;  // the owner of that file
    std::string holder_;
};
