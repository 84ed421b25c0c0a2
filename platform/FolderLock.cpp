#include "platform/FolderLock.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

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

struct AclFree {
    void operator()(void* acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

constexpr int kReadWrite = ACL_READ | ACL_WRITE;

// One entry of an access ACL: its tag, the user or group it names (ACL_USER, ACL_GROUP) and
// its permission bits (ACL_READ, ACL_WRITE, ACL_EXECUTE).
struct AclEntry {
    acl_tag_t tag;
    id_t id;
    int perm;
};

std::vector<AclEntry> EntriesOf(acl_t acl) {
    std::vector<AclEntry> entries;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        AclEntry e{ACL_UNDEFINED_TAG, 0, 0};
        acl_permset_t permset;
        if (acl_get_tag_type(entry, &e.tag) != 0 || acl_get_permset(entry, &permset) != 0) continue;
        for (acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (acl_get_perm(permset, perm) == 1) e.perm |= perm;
        if (e.tag == ACL_USER || e.tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier) continue;
            e.id = e.tag == ACL_USER ? *static_cast<uid_t*>(qualifier)
                                     : *static_cast<gid_t*>(qualifier);
            acl_free(qualifier);
        }
        entries.push_back(e);
    }
    return entries;
}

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

// The entries of acl with the mask applied to those it limits, the mask itself left out.
std::vector<AclEntry> EffectiveEntriesOf(acl_t acl) {
    std::vector<AclEntry> entries = EntriesOf(acl);
    int mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    for (const AclEntry& e : entries)
        if (e.tag == ACL_MASK) mask = e.perm;
    std::erase_if(entries, [](const AclEntry& e) { return e.tag == ACL_MASK; });
    for (AclEntry& e : entries)
        if (e.tag == ACL_USER || e.tag == ACL_GROUP_OBJ || e.tag == ACL_GROUP) e.perm &= mask;
    return entries;
}

static_assert(ACL_READ == 4 && ACL_WRITE == 2 && ACL_EXECUTE == 1, "ACL bits are mode bits");

// The effective entries of the access ACL of the folder (folderFd, at path folder, of mode
// folderMode); where it holds no more than its mode bits, those bits as entries. The folder is
// reached through its descriptor where /proc allows, so that a folder swapped in at its path
// lends no ACL. Sets *keepsAcls to false where the file system keeps no ACLs.
std::vector<AclEntry> FolderEntries(int folderFd, const std::string& folder, mode_t folderMode,
                                    bool* keepsAcls) {
    const std::string byFd = "/proc/self/fd/" + std::to_string(folderFd);
    Acl acl(acl_get_file(byFd.c_str(), ACL_TYPE_ACCESS));
    if (!acl && errno == ENOENT) acl.reset(acl_get_file(folder.c_str(), ACL_TYPE_ACCESS));
    *keepsAcls = acl || (errno != ENOTSUP && errno != EOPNOTSUPP);
    if (acl && acl_equiv_mode(acl.get(), nullptr) != 0) return EffectiveEntriesOf(acl.get());
    return {{ACL_USER_OBJ, 0, static_cast<int>(folderMode >> 6 & 07)},
            {ACL_GROUP_OBJ, 0, static_cast<int>(folderMode >> 3 & 07)},
            {ACL_OTHER, 0, static_cast<int>(folderMode & 07)}};
}

// The permissions of a lock file of fileOwner and fileGroup in folder, whose access ACL has the
// effective entries folderEntries (FolderEntries): each write permission of those entries made
// read-write and every other permission dropped. The file's owner is the builder or the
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

}  // namespace

FolderLock::FolderLock(const std::string& folder)
    // O_PATH needs no read permission: a folder that may be written but not listed (0733) is
    // locked like any other.
    : FolderLock(open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC),
                 folder) {}

FolderLock::FolderLock(int folderFd, const std::string& folder) : folderFd_(folderFd) {
    const std::string path = folder.empty() ? "." : folder;
    struct stat dir {};
    if (folderFd_ < 0 || fstat(folderFd_, &dir) != 0) {
        folderError_ = errno;
        return;
    }
    bool made = false;
    lockFd_ = OpenLockFile(folderFd_, &made);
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
    bool keepsAcls = true;
    const std::vector<AclEntry> folderEntries =
        FolderEntries(folderFd_, path, dir.st_mode, &keepsAcls);
    const bool root = geteuid() == 0;
    // A lock file of the builder's own (root's are all) follows the folder on every build,
    // widened or narrowed: the folder's owner and group where the system allows (root gives it
    // to the folder's owner), and the permissions of the rule. Another user's file that someone
    // who may not write the folder could open would let him hold the lock; it cannot be changed
    // here, so it is not used.
    const bool own = made || root || st.st_uid == geteuid();
    if (own) {
        const uid_t owner = root && st.st_uid != dir.st_uid ? dir.st_uid : static_cast<uid_t>(-1);
        const gid_t group = st.st_gid != dir.st_gid ? dir.st_gid : static_cast<gid_t>(-1);
        if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
            fchown(lockFd_, owner, group) == 0) {
            if (owner != static_cast<uid_t>(-1)) st.st_uid = owner;
            if (group != static_cast<gid_t>(-1)) st.st_gid = group;
        }
    }
    const Acl wanted = LockPermissions(folderEntries, dir, st.st_uid, st.st_gid, keepsAcls);
    if (!wanted || !(own ? SetPermissions(lockFd_, wanted.get())
                         : OpensForNoOneElse(lockFd_, st, wanted.get()))) {
        lockError_ = EPERM;
        return;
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
