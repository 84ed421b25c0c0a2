// Who may open and lock the lock file of an output folder: exactly those who may write the
// folder, by its mode bits or by its access ACL, also after the folder changed, whoever of them
// built first; and another user's file at the lock's name is never changed. Other users are
// played by child processes that take their uid and gid (as setpriv does), with uids that need
// not exist on the machine.
#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"

namespace {

// Sets the access ACL (and, when not empty, the default ACL) of path from their short text
// forms ("u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x"), as setfacl would.
void SetAcl(const std::string& path, const std::string& access, const std::string& defaults = "") {
    for (const auto& [text, type] :
         {std::pair{access, ACL_TYPE_ACCESS}, std::pair{defaults, ACL_TYPE_DEFAULT}}) {
        if (text.empty()) continue;
        acl_t acl = acl_from_text(text.c_str());
        ASSERT_NE(acl, nullptr) << text;
        EXPECT_EQ(acl_set_file(path.c_str(), type, acl), 0) << text << ": " << std::strerror(errno);
        acl_free(acl);
    }
}

// True when the file system of path keeps ACLs.
bool KeepsAcls(const std::string& path) {
    acl_t acl = acl_from_text("u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x");
    const bool kept = acl && acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    if (acl) acl_free(acl);
    acl_t plain = acl_from_mode(0755);
    if (plain) {
        acl_set_file(path.c_str(), ACL_TYPE_ACCESS, plain);
        acl_free(plain);
    }
    return kept;
}

// The access ACL of the file open as fd in its short text form; empty when it cannot be read.
std::string AclTextOf(int fd) {
    acl_t acl = acl_get_fd(fd);
    if (!acl) return "";
    char* text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE);
    const std::string result = text ? text : "";
    acl_free(text);
    acl_free(acl);
    return result;
}

}  // namespace

// By mode bits, whoever builds first: in a sticky folder that everyone may write, a lock that
// one member of a group made opens for the other members of that group too (the group bits,
// not the others' bits, apply to them), and for users of other groups; in a group-writable
// folder it opens for the group's members and the folder's owner (who is not in that group),
// and no one else; in a folder that all but its group may write, for all but that group; in a
// folder that only its owner may write, for no one else.
TEST(FolderLock, TheLockOpensForEveryoneWhoMayWriteTheFolderAndNoOneElse) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    struct Case {
        const char* what;
        mode_t mode;
        User folderOwner;
        gid_t folderGroup;
        User first;                 // builds first
        std::vector<User> writers;  // may write the folder, so may lock after him
        std::vector<User> refused;  // may not write it, so may not open the lock file
    } cases[] = {
        {"sticky, all may write",
         01777,
         kRoot,
         0,
         kMemberA,
         {kMemberB, kNobody, kLoner, kRoot},
         {}},
        {"sticky, root first", 01777, kRoot, 0, kRoot, {kMemberA, kMemberB, kNobody}, {}},
        {"all may write, not sticky", 0777, kNobody, kOtherUid, kMemberA, {kMemberB, kNobody}, {}},
        {"group may write",
         0775,
         kNobody,
         100,
         kMemberA,
         {kNobody, kMemberB},
         {kLoner, kRootGroupMember}},
        {"group may write, owner first",
         0775,
         kNobody,
         100,
         kNobody,
         {kMemberA, kMemberB},
         {kLoner, kStranger}},
        {"all but the group may write",
         0757,
         kNobody,
         100,
         kLoner,
         {kNobody, kStranger, kRootGroupMember},
         {kMemberA, kMemberB}},
        {"only the owner may write", 0755, kNobody, 100, kNobody, {}, {kMemberA, kLoner}},
        {"only the owner, root first",
         0755,
         kNobody,
         100,
         kRoot,
         {kNobody},
         {kMemberA, kLoner, kRootGroupMember}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, c.folderOwner.uid, c.folderGroup, c.mode));
        const std::string out = dir / "out";
        ASSERT_EQ(LockAs(c.first, out), 0) << Name(c.first);
        for (User user : c.writers) {
            EXPECT_EQ(LockAs(user, out), 0) << Name(user) << " may write the folder";
            EXPECT_EQ(OpenAs(user, LockFileOf(out)), 0) << Name(user);
        }
        for (User user : c.refused) {
            EXPECT_EQ(OpenAs(user, LockFileOf(out)), EACCES) << Name(user) << " may not write";
            EXPECT_NE(LockAs(user, out), 0) << Name(user);
        }
    }
}

// A lock file follows the folder: when the folder that only its owner wrote becomes one that
// everyone may write, the owner's next build opens the lock file for the new writers; when it
// becomes private again, his next build closes it to them. Also when root is the one who
// builds there.
TEST(FolderLock, TheLockFollowsTheFolderOnTheOwnersNextBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    for (User owner : {kNobody, kRoot}) {
        SCOPED_TRACE(Name(owner));
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, owner.uid, owner.gid, 0755));
        const std::string out = dir / "out";
        ASSERT_EQ(LockAs(owner, out), 0);
        EXPECT_EQ(OpenAs(kMemberA, LockFileOf(out)), EACCES);

        ASSERT_EQ(chmod(out.c_str(), 01777), 0);
        ASSERT_EQ(LockAs(owner, out), 0);
        for (User user : {kMemberA, kMemberB, kLoner}) {
            EXPECT_EQ(LockAs(user, out), 0) << Name(user);
        }

        ASSERT_EQ(chmod(out.c_str(), 0755), 0);
        ASSERT_EQ(LockAs(owner, out), 0);
        for (User user : {kMemberA, kLoner}) {
            EXPECT_EQ(OpenAs(user, LockFileOf(out)), EACCES) << Name(user);
        }
    }
}

// On a folder with an access ACL the lock opens for the users and groups the ACL lets write
// the folder and no one else: not for a member of the folder's group (whose group bits show the
// ACL's mask), nor for a user whom only the folder's default ACL names. The first to build may
// be root or one of the ACL's writers; when the ACL lets more write, the first builder's next
// build lets them in, and a writer whom the ACL no longer names is shut out at root's next
// build. A real build as root makes the lock file. A folder's default ACL does not
// widen a new lock file.
TEST(FolderLock, OnAFolderWithAnAclTheLockOpensForTheAclsWriters) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir probe;
    if (!KeepsAcls(probe.path())) GTEST_SKIP() << "the file system here keeps no ACLs";
    for (User first : {kRoot, kNobody}) {
        SCOPED_TRACE(Name(first));
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 0755));
        const std::string out = dir / "out";
        SetAcl(out, "u::rwx,u:65534:rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x",
               "u::rwx,u:2004:rwx,g::r-x,m::rwx,o::r-x");
        if (first.uid == 0) {
            RunResult r = BuildAsRoot(dir, out);
            ASSERT_EQ(r.code, kExitBuilt) << r.err;
            EXPECT_TRUE(text::Contains(ReadFile(out + "/index.html"), "a.txt"));
        } else {
            ASSERT_EQ(LockAs(first, out), 0);
        }
        for (User user : {kNobody, kMemberA}) {
            EXPECT_EQ(OpenAs(user, LockFileOf(out)), 0) << Name(user);
            EXPECT_EQ(LockAs(user, out), 0) << Name(user);
        }
        for (User user : {kRootGroupMember, kStranger, kMemberB}) {
            EXPECT_EQ(OpenAs(user, LockFileOf(out)), EACCES) << Name(user);
            EXPECT_NE(LockAs(user, out), 0) << Name(user);
        }

        // Everyone may write now: the first builder's file, narrower than that, still serves
        // the others; his next build opens it for everyone.
        SetAcl(out, "u::rwx,u:65534:rwx,u:2001:rwx,g::r-x,m::rwx,o::rwx");
        EXPECT_EQ(LockAs(kMemberA, out), 0);
        EXPECT_EQ(OpenAs(kStranger, LockFileOf(out)), EACCES);
        ASSERT_EQ(LockAs(first, out), 0);
        EXPECT_EQ(LockAs(kStranger, out), 0);
        EXPECT_EQ(LockAs(kMemberB, out), 0);

        // The ACL drops 2001: root's next build shuts him out.
        SetAcl(out, "u::rwx,u:65534:rwx,g::r-x,m::rwx,o::r-x");
        ASSERT_EQ(LockAs(kRoot, out), 0);
        EXPECT_EQ(OpenAs(kMemberA, LockFileOf(out)), EACCES);
        EXPECT_EQ(LockAs(kNobody, out), 0);
        // Without an ACL, the mode bits decide again.
        acl_t plain = acl_from_mode(0755);
        ASSERT_EQ(acl_set_file(out.c_str(), ACL_TYPE_ACCESS, plain), 0);
        acl_free(plain);
        ASSERT_EQ(LockAs(kRoot, out), 0);
        EXPECT_EQ(acl_extended_file(LockFileOf(out).c_str()), 0);
        EXPECT_EQ(OpenAs(kNobody, LockFileOf(out)), EACCES);
    }

    // A folder whose default ACL names a user whom its access rights do not let write: the new
    // lock file does not open for him.
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 0775));
    const std::string out = dir / "out";
    SetAcl(out, "u::rwx,g::rwx,o::r-x", "u::rwx,u:2004:rwx,g::rwx,m::rwx,o::r-x");
    ASSERT_EQ(LockAs(kMemberA, out), 0);
    EXPECT_EQ(OpenAs(kStranger, LockFileOf(out)), EACCES);
    EXPECT_EQ(LockAs(kMemberB, out), 0);
}

// A lock file of another user that opens for more than the rule cannot be narrowed by the one
// who builds: it is not used (EPERM), by mode bits or by an ACL entry for someone who may not
// write. Root does not change it either: a fresh lock file of root's takes its name, and root
// builds; the other user's file keeps its owner, mode and ACL.
TEST(FolderLock, AnotherUsersLockFileThatOpensForMoreIsNotUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir probe;
    const bool acls = KeepsAcls(probe.path());
    for (const char* wider : {"mode", "acl"}) {
        SCOPED_TRACE(wider);
        if (std::string(wider) == "acl" && !acls) continue;
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, kNobody.uid, kNobody.gid, 0775));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        WriteFile(lockFile, "");
        ASSERT_EQ(chown(lockFile.c_str(), kLoner.uid, kNobody.gid), 0);
        if (std::string(wider) == "mode") {
            ASSERT_EQ(chmod(lockFile.c_str(), 0666), 0);
        } else {
            SetAcl(lockFile, "u::rw-,u:2004:rw-,g::rw-,m::rw-,o::---");
        }
        EXPECT_EQ(LockAs(kNobody, out), EPERM);
        EXPECT_EQ(OpenAs(kStranger, lockFile), 0);
        const int old = open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(old, 0);
        struct stat before {};
        ASSERT_EQ(fstat(old, &before), 0);
        const std::string aclBefore = AclTextOf(old);
        ASSERT_EQ(LockAs(kRoot, out), 0);
        EXPECT_EQ(OpenAs(kStranger, lockFile), EACCES);
        EXPECT_EQ(LockAs(kNobody, out), 0);
        struct stat after {};
        EXPECT_EQ(fstat(old, &after), 0);
        EXPECT_EQ(AclTextOf(old), aclBefore);
        close(old);
        EXPECT_EQ(after.st_uid, kLoner.uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        struct stat now {};
        ASSERT_EQ(lstat(lockFile.c_str(), &now), 0);
        EXPECT_NE(now.st_ino, before.st_ino);
        EXPECT_EQ(now.st_uid, kNobody.uid);
    }

    // One that opens for fewer is used as it is: a group member's 0660 file in a folder that
    // its group may write (the folder's owner, in no such group, cannot open it until the
    // member or root builds again).
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, kNobody.uid, 100, 0775));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    WriteFile(lockFile, "");
    ASSERT_EQ(chown(lockFile.c_str(), kMemberA.uid, kMemberA.gid), 0);
    ASSERT_EQ(chmod(lockFile.c_str(), 0660), 0);
    EXPECT_EQ(LockAs(kMemberB, out), 0);
    EXPECT_EQ(ModeOf(lockFile), 0660u);
    EXPECT_EQ(OpenAs(kNobody, lockFile), EACCES);
    EXPECT_EQ(LockAs(kMemberA, out), 0);
    EXPECT_EQ(LockAs(kNobody, out), 0);
}

// A user's private file that a neighbour moved to the lock's name (the owner of a sticky folder,
// or any writer of a folder without the sticky bit, may rename what others keep there) is no
// lock file for anyone else: root's build leaves it as it was, owner, group, mode, ACL and
// bytes, so that the neighbour still cannot read it, and stops with one line that names it and
// its owner. The owner's own build takes it for a stale lock of his (the neighbour could as
// well have removed it): it loses the name to a fresh lock file. In both kinds of folder.
TEST(FolderLock, AFileWithDataAtTheLocksNameIsLeftAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to play the users";
    const struct {
        const char* what;
        uid_t folderOwner;
        mode_t folderMode;
    } folders[] = {
        {"sticky folder of the neighbour, open to all", kMemberA.uid, 01777},
        {"root's folder that the group may write", 0, 0775},
    };
    for (const auto& f : folders) {
        for (const bool rootBuilds : {true, false}) {
            SCOPED_TRACE(std::string(f.what) + (rootBuilds ? ", root builds" : ", owner locks"));
            TempDir dir;
            ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, f.folderOwner, 100, f.folderMode));
            const std::string out = dir / "out";
            const std::string diary = out + "/diary.txt";
            const std::string lockFile = LockFileOf(out);
            ASSERT_EQ(AsUser(kMemberB,
                             [&] {
                                 const int fd = open(diary.c_str(),
                                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                                 const bool written = fd >= 0 && write(fd, "dear diary", 10) == 10;
                                 if (fd >= 0) close(fd);
                                 return written ? 0 : 1;
                             }),
                      0);
            ASSERT_EQ(AsUser(kMemberA,
                             [&] { return rename(diary.c_str(), lockFile.c_str()) == 0 ? 0 : 1; }),
                      0);
            struct stat before {};
            ASSERT_EQ(lstat(lockFile.c_str(), &before), 0);
            ASSERT_EQ(OpenAs(kMemberA, lockFile), EACCES);

            if (rootBuilds) {
                RunResult r = BuildAsRoot(dir, out);
                EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
                EXPECT_EQ(r.err, "zelkgen: cannot lock the output folder: " + lockFile +
                                     ": it is user " + UserName(kMemberB.uid) +
                                     "'s file and holds data, so it is no lock file of this "
                                     "program's; the build leaves it as it is (remove or rename "
                                     "it)\n");
                EXPECT_FALSE(std::filesystem::exists(out + "/index.html"));
            } else {
                EXPECT_EQ(LockAs(kMemberB, out), 0);
                struct stat fresh {};
                ASSERT_EQ(lstat(lockFile.c_str(), &fresh), 0);
                EXPECT_NE(fresh.st_ino, before.st_ino);
                EXPECT_EQ(fresh.st_size, 0);
                EXPECT_EQ(fresh.st_uid, kMemberB.uid);
                continue;
            }
            struct stat after {};
            ASSERT_EQ(lstat(lockFile.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, kMemberB.uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_nlink, 1u);
            // Neither its owner, group, mode nor ACL was set, even to what it was.
            EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
            EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
            EXPECT_EQ(acl_extended_file(lockFile.c_str()), 0);
            EXPECT_EQ(ReadFile(lockFile), "dear diary");
            EXPECT_EQ(AsUser(kMemberA,
                             [&] {
                                 const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
                                 if (fd < 0) return errno;
                                 close(fd);
                                 return 0;
                             }),
                      EACCES);
        }
    }
}
