#include "platform/FolderLock.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "platform/FolderAccess.h"
#include "platform/LockHolders.h"
#include "platform/PathWalk.h"
#include "platform/UniqueFd.h"

namespace {

// Opens the lock file in folderFd, making it when it is missing. An existing file is opened
// without O_CREAT, so that the kernel's rule for files of others in sticky folders does not
// refuse it; a link at the name is never followed. A new file opens for its maker only (also
// where a default ACL of the folder would give more: the mode's group bits mask it); its
// owner, group and permissions are set afterwards. Sets *made when this call made the file.
int OpenLockFile(int folderFd, bool* made) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = openat(folderFd, kFolderLockName, kFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = openat(folderFd, kFolderLockName, kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            *made = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        // Made by another build in between: open that one.
    }
    return -1;
}

constexpr int kReadWrite = ACL_READ | ACL_WRITE;

// An ACL of entries; null on failure.
Acl MakeAcl(const std::vector<AclEntry>& entries) {
    acl_t acl = acl_init(static_cast<int>(entries.size()));
    if (!acl) return nullptr;
    Acl owned(acl);
    for (const AclEntry& e : entries) {
        acl_entry_t entry;
        acl_permset_t permset;
        const bool made = acl_create_entry(&acl, &entry) == 0;
        owned.release();
        owned.reset(acl);  // the ACL may have moved
        if (!made || acl_set_tag_type(entry, e.tag) != 0 || acl_get_permset(entry, &permset) != 0)
            return nullptr;
        if (e.tag == ACL_USER || e.tag == ACL_GROUP) {
            const id_t id = e.id;
            if (acl_set_qualifier(entry, &id) != 0) return nullptr;
        }
        acl_clear_perms(permset);
        for (acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if ((e.perm & perm) && acl_add_perm(permset, perm) != 0) return nullptr;
        if (acl_set_permset(entry, permset) != 0) return nullptr;
    }
    if (acl_valid(acl) != 0) return nullptr;
    return owned;
}

// The permissions of a lock file of fileOwner and fileGroup in folder, whose access ACL has the
// effective entries folderEntries (FolderAccessEntries): each write permission of those entries
// made read-write and every other permission dropped. The file's owner is the builder or the
// folder's owner, and opens it; where the file's owner or group is not the folder's, the
// folder's owner and group keep their permission as named entries (root needs none), and the
// file's group takes the folder's entry for that group or that of others. Where the file system
// keeps no ACLs (keepsAcls false) the named entries are left out: a file of another group than
// the folder's cannot then tell the folder's group from others, and its group may open it where
// others may write the folder. An ACL whose entries all say the same is given as mode bits.
// Null on failure.
Acl LockPermissions(const std::vector<AclEntry>& folderEntries, const struct stat& folder,
                    uid_t fileOwner, gid_t fileGroup, bool keepsAcls) {
    auto lockPerm = [](const AclEntry& e) { return (e.perm & ACL_WRITE) ? kReadWrite : 0; };
    auto find = [&](acl_tag_t tag, id_t id) -> std::optional<int> {
        for (const AclEntry& e : folderEntries)
            if (e.tag == tag && (e.id == id || (tag != ACL_USER && tag != ACL_GROUP)))
                return lockPerm(e);
        return std::nullopt;
    };
    const int folderGroup = find(ACL_GROUP_OBJ, 0).value_or(0);
    const int others = find(ACL_OTHER, 0).value_or(0);

    std::vector<AclEntry> lock = {
        {ACL_USER_OBJ, 0, kReadWrite},
        {ACL_GROUP_OBJ, 0,
         fileGroup == folder.st_gid ? folderGroup : find(ACL_GROUP, fileGroup).value_or(others)},
        {ACL_OTHER, 0, others},
    };
    if (keepsAcls) {
        for (const AclEntry& e : folderEntries) {
            if (e.tag == ACL_USER && e.id != fileOwner && e.id != folder.st_uid)
                lock.push_back({ACL_USER, e.id, lockPerm(e)});
            if (e.tag == ACL_GROUP && e.id != fileGroup && e.id != folder.st_gid)
                lock.push_back({ACL_GROUP, e.id, lockPerm(e)});
        }
        if (fileOwner != folder.st_uid && folder.st_uid != 0)
            lock.push_back({ACL_USER, folder.st_uid, kReadWrite});
        if (fileGroup != folder.st_gid)
            lock.push_back({ACL_GROUP, folder.st_gid,
                            folderGroup | find(ACL_GROUP, folder.st_gid).value_or(0)});
        else if (const std::optional<int> named = find(ACL_GROUP, folder.st_gid))
            lock.push_back({ACL_GROUP, folder.st_gid, *named});
    }

    bool alike = true;
    for (const AclEntry& e : lock)
        if (e.tag != ACL_USER_OBJ && e.perm != others) alike = false;
    if (lock.size() == 3 || alike) {
        const int group = lock.size() == 3 ? lock[1].perm : others;
        return Acl(acl_from_mode(static_cast<mode_t>(0600 | group << 3 | others)));
    }
    // The mask takes nothing from the named entries.
    int named = 0;
    for (const AclEntry& e : lock)
        if (e.tag != ACL_USER_OBJ && e.tag != ACL_OTHER) named |= e.perm;
    lock.push_back({ACL_MASK, 0, named});
    return MakeAcl(lock);
}

// True when the lock file fd already opens for no one beyond the rule (wanted). An ACL of the
// file must name the same users and groups as wanted, each with no more than wanted gives
// them, so that every user meets the same entry. Mode bits without an ACL must give no one
// more than wanted would: under wanted a member of the file's group gets at least its group
// entry unless a named user entry decides for him; anyone else its others' entry, unless a
// named entry does.
bool OpensForNoOneElse(int fd, const struct stat& st, acl_t wanted) {
    const std::vector<AclEntry> rule = EffectiveEntriesOf(wanted);
    if (acl_extended_fd(fd) == 1) {
        Acl current(acl_get_fd(fd));
        if (!current) return false;
        const std::vector<AclEntry> entries = EffectiveEntriesOf(current.get());
        if (entries.size() != rule.size()) return false;
        for (const AclEntry& e : entries) {
            const auto same = std::find_if(rule.begin(), rule.end(), [&](const AclEntry& r) {
                return r.tag == e.tag &&
                       (r.id == e.id || (e.tag != ACL_USER && e.tag != ACL_GROUP));
            });
            if (same == rule.end() || (e.perm & ~same->perm) != 0) return false;
        }
        return (st.st_mode & 07000) == 0;
    }
    int forGroup = kReadWrite;
    int forOthers = kReadWrite;
    for (const AclEntry& e : rule) {
        if (e.tag == ACL_GROUP_OBJ) forGroup &= e.perm;
        if (e.tag == ACL_OTHER || e.tag == ACL_GROUP) forOthers &= e.perm;
        if (e.tag == ACL_USER) {
            forGroup &= e.perm;
            forOthers &= e.perm;
        }
    }
    const int groupBits = (st.st_mode >> 3) & 07;
    const int otherBits = st.st_mode & 07;
    return (st.st_mode & 07100) == 0 && (groupBits & ~forGroup) == 0 &&
           (otherBits & ~forOthers) == 0;
}

// Gives the lock file fd the permissions wanted: by its mode bits, removing an ACL it has
// (one that a default ACL of the folder gave it), or by an ACL. False when that fails.
bool SetPermissions(int fd, acl_t wanted) {
    mode_t mode = 0;
    if (acl_equiv_mode(wanted, &mode) == 0) {
        if (fchmod(fd, mode) != 0) return false;
        return acl_extended_fd(fd) != 1 || acl_set_fd(fd, wanted) == 0;
    }
    return acl_set_fd(fd, wanted) == 0;
}

// Takes an flock on fd without waiting: 0, or the errno (EWOULDBLOCK: held elsewhere).
int LockNow(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// Rounds before a lock that keeps being replaced under this build counts as busy.
constexpr int kRounds = 20;
// How long a build that replaced the lock file waits for one that may be at work with the old
// one: a build that ends meanwhile lets it build next; one that holds on longer refuses it.
constexpr std::chrono::seconds kLongestWait{10};

}  // namespace

struct FolderLock::Folder {
    struct stat st {};
    std::vector<AclEntry> entries;  // the effective entries of its access ACL
    bool keepsAcls = true;
};

FolderLock::FolderLock(const std::string& folder)
    // O_PATH needs no read permission: a folder that may be written but not listed (0733) is
    // locked like any other.
    : FolderLock(open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC),
                 folder) {}

FolderLock::FolderLock(int folderFd, const std::string& path) : folderFd_(folderFd) {
    Folder folder;
    if (folderFd_ < 0 || fstat(folderFd_, &folder.st) != 0) {
        folderError_ = errno;
        return;
    }
    folder.entries = FolderAccessEntries(folderFd_, path, folder.st.st_mode, &folder.keepsAcls);
    for (int round = 0; round < kRounds; ++round)
        if (TryOnce(folder) == Round::Done) return;
    // The lock changed hands round after round: other builds are at work there.
    busy_ = true;
}

FolderLock::Round FolderLock::TryOnce(const Folder& folder) {
    bool made = false;
    UniqueFd lock(OpenLockFile(folderFd_, &made));
    struct stat st {};
    if (lock.get() < 0 || fstat(lock.get(), &st) != 0) {
        lockError_ = errno;
        // A link or a folder at the name is no lock file: said in words, not as an errno.
        struct stat at {};
        if ((lockError_ == ELOOP || lockError_ == EISDIR) &&
            fstatat(folderFd_, kFolderLockName, &at, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISLNK(at.st_mode) || S_ISDIR(at.st_mode)))
            return Refuse(S_ISLNK(at.st_mode) ? ELOOP : EISDIR, at.st_uid);
        return Round::Done;
    }
    // Another user may have put something at the name; nothing of another user's is changed,
    // owned, moved or emptied. A lock file is a regular file: a pipe or a device is none.
    if (!S_ISREG(st.st_mode)) return Refuse(EINVAL, st.st_uid);
    // The builder's own lock file follows the folder on every build; so does root's, which root
    // gives to the folder's owner. Anyone else's is never changed: root replaces it where it
    // cannot be used as it is (it holds no data, and only loses the name), anyone else leaves
    // it. Another user's file that someone who may not write the folder could open would let
    // him hold the lock.
    const bool root = geteuid() == 0;
    const bool own = made || OwnsLockFile(st, folder);
    const bool replaceable = own || root;
    // Data in another user's file at the name is his (a file he kept there, or one a neighbour
    // moved there), which the build leaves as it is. Data in the builder's own file was written
    // by someone who could open the lock (a former writer, through a descriptor or a second
    // name he kept), or the file was moved there by someone who could as well have removed it:
    // a stale lock, replaced like one.
    if (st.st_size != 0 && !own) return Refuse(ENOTEMPTY, st.st_uid);
    // A file with a second name may be someone's file whose mode must not be touched, or a lock
    // that a former writer keeps a name of, to open it again once he may no longer write the
    // folder: it is replaced where it may be, else not used.
    bool replace = st.st_nlink != 1 || st.st_size != 0;
    if (replace && !replaceable) return Refuse(EMLINK, st.st_uid);
    if (!replace && !FitToRule(lock.get(), &st, folder, own)) {
        if (own) {
            lockError_ = errno != 0 ? errno : EPERM;
            return Round::Done;
        }
        if (!root) return Refuse(EPERM, st.st_uid);
        replace = true;
    }
    if (const int err = LockNow(lock.get()); err != 0 && err != EWOULDBLOCK) {
        lockError_ = err;
        return Round::Done;
    } else if (err == 0) {
        // Another build may have put a fresh file at the name since this one was opened.
        if (!NamesFile(folderFd_, kFolderLockName, st)) return Round::Again;
        if (replace) return Replace(folder, lock.get(), st, true);
        lockFd_ = lock.Release();
        held_ = true;
        return Round::Done;
    }
    switch (Holders(st, folder)) {
        case Hold::Free:
            return Round::Again;
        case Hold::Current:
            busy_ = true;
            return Round::Done;
        case Hold::Former:
            break;
    }
    // Only processes of users who may no longer write the folder hold it, or none does: they
    // build nothing here, but would keep every build out for good. The file is replaced where
    // it may be; where not, it keeps the build out.
    if (!replaceable) {
        busy_ = true;
        return Round::Done;
    }
    return Replace(folder, lock.get(), st, false);
}

FolderLock::Round FolderLock::Refuse(int error, uid_t owner) {
    lockError_ = error;
    refused_ = true;
    refusedOwner_ = owner;
    return Round::Done;
}

bool FolderLock::OwnsLockFile(const struct stat& st, const Folder& folder) {
    return st.st_uid == geteuid() || (geteuid() == 0 && st.st_uid == folder.st.st_uid);
}

FolderLock::Hold FolderLock::Holders(const struct stat& st, const Folder& folder) {
    // A hold counts as stale only on proof: the build saw every thread of every process and
    // found that only processes of users who may no longer write the folder hold it, or none
    // does. What it cannot see may be a build at work. The processes /proc/locks names are
    // asked first: mostly one of them is the build at work, and no search of all is needed.
    for (const HolderSearch search : {HolderSearch::Named, HolderSearch::Everyone}) {
        const std::optional<FlockHolders> found = FlockHoldersOf(st.st_dev, st.st_ino, search);
        if (!found) {
            holder_ = "a process that the build cannot see: /proc/locks cannot be read";
            return Hold::Current;
        }
        if (!found->held) {
            // Let go meanwhile, or taken by a process that /proc/locks does not show to this
            // one (in a pid namespace that this one does not see, or one whose process is gone
            // while this one runs in a pid namespace of its own): tried again, and said when
            // the rounds run out.
            holder_ =
                "a process that the build cannot see: /proc/locks does not show who holds "
                "it (another pid namespace)";
            return Hold::Free;
        }
        for (const LockHolder& h : found->holders) {
            // A set-uid program counts as the user who started it, too: it may not be trusted
            // to have the lock for a build.
            if (MayWriteFolderAsBothUsers(folder.entries, folder.st.st_uid, folder.st.st_gid,
                                          *h.ids)) {
                holder_ = DescribeHolder(h);
                return Hold::Current;
            }
        }
        if (search == HolderSearch::Named) continue;
        if (!found->unseen.empty()) {
            holder_ = "a process that the build cannot see: " + found->unseen;
            return Hold::Current;
        }
        // No one at work holds it: former writers' processes, or none (its last descriptor is
        // in flight over a socket that nobody reads).
        holder_ = found->holders.empty() ? "" : DescribeHolder(found->holders.front());
    }
    return Hold::Former;
}

FolderLock::Round FolderLock::Replace(const Folder& folder, int oldFd, const struct stat& old,
                                      bool heldOld) {
    // Locked from its creation: no other build can take it before it is in place, and no sweep
    // of temporaries removes it.
    std::string tmp;
    UniqueFd fresh(CreatePrivateTemporaryIn(folderFd_, &tmp));
    if (fresh.get() < 0) {
        lockError_ = errno;
        return Round::Done;
    }
    struct stat made {};
    if (fstat(fresh.get(), &made) != 0 || !FitToRule(fresh.get(), &made, folder, true)) {
        lockError_ = errno != 0 ? errno : EPERM;
        RemoveTemporary(fresh.get(), folderFd_, tmp);
        return Round::Done;
    }
    // The fresh file takes the name; what had it comes back under the temporary name: mostly
    // the file judged, else the fresh file of another build that replaced it meanwhile.
    const char* const name = kFolderLockName;
    const bool exchanged = renameat2(folderFd_, tmp.c_str(), folderFd_, name, RENAME_EXCHANGE) == 0;
    struct stat back = old;
    bool backKnown = true;
    if (!exchanged) {
        const int err = errno;
        // A file system without exchanges gets a plain rename, while the name still leads to
        // the file judged.
        const bool plain = (err == EINVAL || err == ENOSYS) && NamesFile(folderFd_, name, old) &&
                           renameat(folderFd_, tmp.c_str(), folderFd_, name) == 0;
        if (!plain) {
            RemoveTemporary(fresh.get(), folderFd_, tmp);
            if (err != EINVAL && err != ENOSYS && err != ENOENT) {
                lockError_ = err;
                return Round::Done;
            }
            return Round::Again;
        }
    } else {
        // Gone already: a sweep of temporaries took it, which it does only to a file no one holds.
        backKnown = fstatat(folderFd_, tmp.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0;
    }
    const bool backIsOld = backKnown && SameFile(back, old);
    // The old file held is not what was replaced: held on, it could keep out the build that
    // replaced it, which this one may have to wait for.
    if (heldOld && !backIsOld) flock(oldFd, LOCK_UN);
    // A build may be at work with what the name led to until now: one that took it and found it
    // at the name before the exchange (a former writer's hold may have ended meanwhile), or
    // another build that put it there and waits in turn for the file it replaced. Nobody who
    // takes that file from now on finds it at the name, so once no one who may write holds it,
    // no one is at work with it. Until then this build holds the name's fresh file, which keeps
    // every other build out.
    if (backKnown && !(heldOld && backIsOld) &&
        !WaitUntilLetGo(back, backIsOld ? oldFd : -1, folder)) {
        // Still held after a long wait, by a process that cannot be told apart from a build at
        // work: the file gets its name back, and this build is refused.
        if (exchanged && NamesFile(folderFd_, name, made) &&
            NamesFile(folderFd_, tmp.c_str(), back))
            renameat2(folderFd_, tmp.c_str(), folderFd_, name, RENAME_EXCHANGE);
        RemoveTemporary(folderFd_, tmp, made);
        busy_ = true;
        return Round::Done;
    }
    if (exchanged && backKnown) {
        // Another user's file written to meanwhile, through a descriptor kept from before: his
        // data is never removed. It gets its name back, and this build is refused.
        struct stat now {};
        if (fstatat(folderFd_, tmp.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(now, back) && now.st_size != 0 && !OwnsLockFile(now, folder)) {
            if (NamesFile(folderFd_, name, made))
                renameat2(folderFd_, tmp.c_str(), folderFd_, name, RENAME_EXCHANGE);
            RemoveTemporary(folderFd_, tmp, made);
            return Refuse(ENOTEMPTY, now.st_uid);
        }
        // What came back loses this name (only while the name leads to it); a second name of
        // it elsewhere stays as it is.
        RemoveTemporary(folderFd_, tmp, back);
    }
    holder_.clear();
    // Replaced in turn by a build that now waits for this fresh file to be let go.
    if (!NamesFile(folderFd_, name, made)) return Round::Again;
    lockFd_ = fresh.Release();
    held_ = true;
    return Round::Done;
}

bool FolderLock::WaitUntilLetGo(const struct stat& st, int fd, const Folder& folder) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    for (long pause = 200000;; pause = std::min(pause * 2, 20000000L)) {
        if ((fd >= 0 && LockNow(fd) == 0) || Holders(st, folder) != Hold::Current) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        const timespec wait{0, pause};
        nanosleep(&wait, nullptr);
    }
}

bool FolderLock::FitToRule(int fd, struct stat* st, const Folder& folder, bool own) const {
    // A file of the builder's own follows the folder, widened or narrowed: the folder's owner
    // and group where the system allows (root gives it to the folder's owner), and the
    // permissions of the rule.
    const bool root = geteuid() == 0;
    const struct stat& dir = folder.st;
    if (own) {
        const uid_t owner = root && st->st_uid != dir.st_uid ? dir.st_uid : static_cast<uid_t>(-1);
        const gid_t group = st->st_gid != dir.st_gid ? dir.st_gid : static_cast<gid_t>(-1);
        if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
            fchown(fd, owner, group) == 0) {
            if (owner != static_cast<uid_t>(-1)) st->st_uid = owner;
            if (group != static_cast<gid_t>(-1)) st->st_gid = group;
        }
    }
    errno = 0;
    const Acl wanted =
        LockPermissions(folder.entries, dir, st->st_uid, st->st_gid, folder.keepsAcls);
    return wanted &&
           (own ? SetPermissions(fd, wanted.get()) : OpensForNoOneElse(fd, *st, wanted.get()));
}

std::string FolderLock::lockErrorText() const {
    if (!refused_) return lockError_ != 0 ? std::strerror(lockError_) : "";
    // The file is someone else's, or no lock file at all: the reason says what the build found,
    // whose it is (whom the administrator asks about it) and that it stays as it is.
    const std::string user = "user " + UserNameOrNumber(refusedOwner_);
    const std::string leaves = "the build leaves it as it is (remove or rename it)";
    switch (lockError_) {
        case ELOOP:
            return "it is a symbolic link of " + user + ", which the build does not follow; " +
                   leaves;
        case EISDIR:
            return "it is a folder of " + user + ", so no lock file of this program's; " + leaves;
        case EINVAL:
            return "it is not a regular file, so no lock file of this program's; " + leaves;
        case ENOTEMPTY:
            return "it is " + user + "'s file and holds data, so it is no lock file of this " +
                   "program's; " + leaves;
        case EMLINK:
            return "it is " + user + "'s file with a second name; " + leaves;
        default:
            return "it is " + user + "'s file and opens for users who may not write the " +
                   "folder; " + leaves;
    }
}

FolderLock::~FolderLock() {
    if (lockFd_ >= 0) close(lockFd_);  // closing lets go of the lock
    if (folderFd_ >= 0) close(folderFd_);
}
