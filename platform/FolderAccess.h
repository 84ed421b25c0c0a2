// Who may write a folder, by its mode bits or its access ACL: the one reading of a folder's
// permissions that the output folder's lock, the pages and the lock's holders are judged by.
#pragma once

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

/// Frees an ACL of libacl.
struct AclFree {
    void operator()(void* acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

/// One entry of an ACL: its tag, the user or group it names (ACL_USER, ACL_GROUP) and its
/// permission bits (ACL_READ, ACL_WRITE, ACL_EXECUTE, which are the mode's bits 4, 2 and 1).
struct AclEntry {
    acl_tag_t tag;
    id_t id;
    int perm;
};

/// The entries of acl with the mask applied to those it limits, the mask itself left out.
std::vector<AclEntry> EffectiveEntriesOf(acl_t acl);

/// The effective entries of the access ACL of the folder open as folderFd (at path folder, of
/// mode folderMode); where it holds no more than its mode bits, those bits as three entries.
/// The folder is reached through its descriptor where /proc allows, so that a folder swapped in
/// at its path lends no ACL. Sets *keepsAcls (when given) to false where the file system keeps
/// no ACLs.
std::vector<AclEntry> FolderAccessEntries(int folderFd, const std::string& folder,
                                          mode_t folderMode, bool* keepsAcls = nullptr);

/// The ids a process is judged by: its file-system uid and gid (what the kernel checks files
/// against), its supplementary groups, and its real uid and gid (the user who started it; a
/// set-uid or set-gid program differs there), the file-system ids unless given.
struct ProcessIds {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    uid_t realUid = uid;
    gid_t realGid = gid;
};

/// True when a process of ids may write a folder of folderOwner and folderGroup whose access
/// entries are entries (FolderAccessEntries), as the kernel decides: uid 0 always may; the owner
/// by the owner's entry; a user a named entry names by that entry; else by the entries of the
/// groups he is in (any of them that allows), and only when he is in none, by the others' entry.
bool MayWriteFolder(const std::vector<AclEntry>& entries, uid_t folderOwner, gid_t folderGroup,
                    const ProcessIds& ids);

/// True when a process of ids may write such a folder as the user it acts as (MayWriteFolder
/// by its file-system ids) and as the user who started it (by its real ids, with the same
/// groups): a set-uid program counts as the user who ran it, whatever it may do itself.
bool MayWriteFolderAsBothUsers(const std::vector<AclEntry>& entries, uid_t folderOwner,
                               gid_t folderGroup, const ProcessIds& ids);

/// True when anyone but builder may write a folder of folderOwner with the access entries
/// entries: a folder's owner other than builder (root excepted: root may write every folder
/// anyway), a group or others with write, or a named user other than builder with write. The
/// sticky bit changes nothing: whoever may write may make names there.
bool OthersMayWriteFolder(const std::vector<AclEntry>& entries, uid_t folderOwner, uid_t builder);

/// OthersMayWriteFolder for the folder open as folderFd (path: its path, for /proc-less
/// systems) and this process's effective uid. True also when the folder cannot be judged.
bool OthersMayWriteFolderAt(int folderFd, const std::string& path);

/// True when this process's effective capabilities hold capability (CAP_FOWNER,
/// CAP_SYS_PTRACE, ...), as they are now: a process that changes its user may lose them. When
/// they cannot be read, true for root only.
bool HasEffectiveCapability(int capability);
