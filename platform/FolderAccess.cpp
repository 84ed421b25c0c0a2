/*
 * Turns a folder's access ACL into plain entries and judges from them who may write the folder.
 * EntriesOf copies each libacl entry, EffectiveEntriesOf applies the mask to it, and
 * FolderAccessEntries falls back to the mode bits when the ACL holds nothing more. MayWriteFolder
 * then walks those entries in the kernel's order (owner, named user, groups, others) for one
 * process, while OthersMayWriteFolder asks whether anyone but the builder could write.
 * HasEffectiveCapability reads the capability sets through capget.
 */
#include "platform/FolderAccess.h"

#include <acl/libacl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// This lets the three-bit groups taken from folderMode stand directly as ACL perm values, and lets
// ACL_WRITE be tested on either.
static_assert(ACL_READ == 4 && ACL_WRITE == 2 && ACL_EXECUTE == 1, "ACL bits are mode bits");

namespace {

std::vector<AclEntry> EntriesOf(acl_t acl) {
    std::vector<AclEntry> entries;
    acl_entry_t entry;
    // acl_get_entry gives 1 while an entry is returned, and 0 at the end or -1 on error; both of
    // these end the loop.
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        AclEntry e{ACL_UNDEFINED_TAG, 0, 0};
        acl_permset_t permset;
        if (acl_get_tag_type(entry, &e.tag) != 0 || acl_get_permset(entry, &permset) != 0) continue;
        for (acl_perm_t perm : {ACL_READ, ACL_WRITE, ACL_EXECUTE})
            if (acl_get_perm(permset, perm) == 1) e.perm |= perm;
        if (e.tag == ACL_USER || e.tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            // A named entry whose qualifier cannot be read is left out entirely, not kept with id
            // 0.
            if (!qualifier) continue;
            e.id = e.tag == ACL_USER ? *static_cast<uid_t*>(qualifier)
                                     : *static_cast<gid_t*>(qualifier);
            // The qualifier is a copy that libacl allocated, so it is freed once the id has been
            // read out.
            acl_free(qualifier);
        }
        entries.push_back(e);
    }
    return entries;
}

}  // namespace

std::vector<AclEntry> EffectiveEntriesOf(acl_t acl) {
    std::vector<AclEntry> entries = EntriesOf(acl);
    // With no mask entry every bit stays allowed. With mask r-x (5), a named user's rw- (6)
    // becomes 6 & 5 = 4.
    int mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    for (const AclEntry& e : entries)
        if (e.tag == ACL_MASK) mask = e.perm;
    std::erase_if(entries, [](const AclEntry& e) { return e.tag == ACL_MASK; });
    for (AclEntry& e : entries)
        if (e.tag == ACL_USER || e.tag == ACL_GROUP_OBJ || e.tag == ACL_GROUP) e.perm &= mask;
    return entries;
}

std::vector<AclEntry> FolderAccessEntries(int folderFd, const std::string& folder,
                                          mode_t folderMode, bool* keepsAcls) {
    const std::string byFd = "/proc/self/fd/" + std::to_string(folderFd);
    Acl acl(acl_get_file(byFd.c_str(), ACL_TYPE_ACCESS));
    // Without /proc the descriptor path is missing (ENOENT), so the ACL is read by path instead,
    // with "." for an empty path.
    if (!acl && errno == ENOENT)
        acl.reset(acl_get_file(folder.empty() ? "." : folder.c_str(), ACL_TYPE_ACCESS));
    if (keepsAcls) *keepsAcls = acl || (errno != ENOTSUP && errno != EOPNOTSUPP);
    // acl_equiv_mode returns 0 for a minimal ACL. Mode 0755 then gives the entries 7, 5 and 5.
    if (acl && acl_equiv_mode(acl.get(), nullptr) != 0) return EffectiveEntriesOf(acl.get());
    return {{ACL_USER_OBJ, 0, static_cast<int>(folderMode >> 6 & 07)},
            {ACL_GROUP_OBJ, 0, static_cast<int>(folderMode >> 3 & 07)},
            {ACL_OTHER, 0, static_cast<int>(folderMode & 07)}};
}

bool MayWriteFolder(const std::vector<AclEntry>& entries, uid_t folderOwner, gid_t folderGroup,
                    const ProcessIds& ids) {
    if (ids.uid == 0) return true;
    auto writes = [](const AclEntry& e) { return (e.perm & ACL_WRITE) != 0; };
    auto inGroup = [&](gid_t group) {
        return ids.gid == group ||
               std::find(ids.groups.begin(), ids.groups.end(), group) != ids.groups.end();
    };
    for (const AclEntry& e : entries) {
        // The first user entry that matches decides the answer, and the owner is never judged by a
        // named entry.
        if (e.tag == ACL_USER_OBJ && ids.uid == folderOwner) return writes(e);
        if (e.tag == ACL_USER && e.id == ids.uid && ids.uid != folderOwner) return writes(e);
    }
    // The group entries decide together for a member of any of their groups: one that allows
    // is enough, and none allowing refuses, whatever the others' entry says.
    bool member = false;
    for (const AclEntry& e : entries) {
        const bool matches = (e.tag == ACL_GROUP_OBJ && inGroup(folderGroup)) ||
                             (e.tag == ACL_GROUP && inGroup(static_cast<gid_t>(e.id)));
        if (!matches) continue;
        if (writes(e)) return true;
        member = true;
    }
    // A member of a matching group whose entries all deny is refused, even when others have write.
    if (member) return false;
    for (const AclEntry& e : entries)
        if (e.tag == ACL_OTHER) return writes(e);
    return false;
}

bool MayWriteFolderAsBothUsers(const std::vector<AclEntry>& entries, uid_t folderOwner,
                               gid_t folderGroup, const ProcessIds& ids) {
    ProcessIds real = ids;
    real.uid = ids.realUid;
    real.gid = ids.realGid;
    return MayWriteFolder(entries, folderOwner, folderGroup, ids) &&
           MayWriteFolder(entries, folderOwner, folderGroup, real);
}

bool OthersMayWriteFolder(const std::vector<AclEntry>& entries, uid_t folderOwner, uid_t builder) {
    // The owner may give himself write at any time, whatever the bits say now.
    if (folderOwner != builder && folderOwner != 0) return true;
    for (const AclEntry& e : entries) {
        if (!(e.perm & ACL_WRITE)) continue;
        if (e.tag == ACL_GROUP_OBJ || e.tag == ACL_GROUP || e.tag == ACL_OTHER) return true;
        // Named entries for the builder or for root are not counted as others.
        if (e.tag == ACL_USER && e.id != builder && e.id != 0) return true;
    }
    return false;
}

bool OthersMayWriteFolderAt(int folderFd, const std::string& path) {
    struct stat st {};
    // When the status cannot be read, the folder counts as writable by others.
    if (fstat(folderFd, &st) != 0) return true;
    return OthersMayWriteFolder(FolderAccessEntries(folderFd, path, st.st_mode), st.st_uid,
                                geteuid());
}

bool HasEffectiveCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
    // For capability 35, CAP_TO_INDEX picks word 1 and CAP_TO_MASK picks bit 3 of that word.
    return (data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
}
