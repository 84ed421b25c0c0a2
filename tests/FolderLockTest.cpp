// Who may open and lock the lock file of an output folder: exactly those who may write the
// folder, by its mode bits or by its access ACL, also after the folder changed, whoever of them
// built first; a lock that a former writer keeps hold of, or a name of, is replaced, and never
// are two takers in at once. Other users are played by child processes that take their uid and gid
// (as setpriv does), with uids that need not exist on the machine.
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A user as the kernel sees him: a uid and one group, no others.
struct User {
    uid_t uid;
    gid_t gid;
};

constexpr User kRoot{0, 0};
constexpr User kNobody{kOtherUid, kOtherUid};
// Two members of one group, a member of root's group and two users of groups of their own; none
// needs an entry in /etc/passwd.
constexpr User kMemberA{2001, 100};
constexpr User kMemberB{2002, 100};
constexpr User kLoner{2005, 2005};
constexpr User kRootGroupMember{2003, 0};
constexpr User kStranger{2004, 2004};

// Runs what in a child process as user and returns the number it gives (0 to 127), or -1 when
// the child could not become that user.
int AsUser(User user, const std::function<int()>& what) {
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
int LockAs(User user, const std::string& folder) {
    return AsUser(user, [&] {
        FolderLock lock(folder);
        if (lock.folderError() != 0) return 126;
        return lock.held() ? 0 : lock.lockError() != 0 ? lock.lockError() : 125;
    });
}

// 0 when user may open path for reading and writing, else the errno of the open.
int OpenAs(User user, const std::string& path) {
    return AsUser(user, [&] {
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    });
}

std::string Name(User user) { return std::to_string(user.uid) + ":" + std::to_string(user.gid); }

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

// Makes the folder out of dir (which everyone may enter) with owner, group and mode.
void MakeOutputFolder(const TempDir& dir, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    fs::create_directories(dir / "out");
    ASSERT_EQ(chown((dir / "out").c_str(), owner, group), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), mode), 0);
}

std::string LockFileOf(const std::string& folder) { return folder + "/" + kFolderLockName; }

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
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        WriteFile(dir / "src/a.txt", "a");
        const std::string out = dir / "out";
        fs::create_directories(out);
        ASSERT_EQ(chmod(out.c_str(), 0755), 0);
        SetAcl(out, "u::rwx,u:65534:rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x",
               "u::rwx,u:2004:rwx,g::r-x,m::rwx,o::r-x");
        if (first.uid == 0) {
            fs::create_directories(dir / "run");
            fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
            WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + out +
                                          "/\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
            RunResult r = RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(dir / "p.zelk"),
                                     "timeout 20");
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
// write; root narrows it and builds.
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
        ASSERT_EQ(LockAs(kRoot, out), 0);
        EXPECT_EQ(OpenAs(kStranger, lockFile), EACCES);
        EXPECT_EQ(LockAs(kNobody, out), 0);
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

namespace {

// A child process of user that answers commands (one byte each) with handler's byte, until the
// object ends: a user who keeps a descriptor or a lock while the test goes on.
class UserProcess {
public:
    UserProcess(User user, std::function<char(char)> handler) {
        int commands[2];
        int answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(commands[1]);
            close(answers[0]);
            if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
                setresuid(user.uid, user.uid, user.uid) != 0)
                _exit(1);
            char command;
            while (read(commands[0], &command, 1) == 1) {
                const char answer = handler(command);
                if (write(answers[1], &answer, 1) != 1) break;
            }
            _exit(0);
        }
        close(commands[0]);
        close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
    }
    ~UserProcess() {
        if (commands_ >= 0) close(commands_);
        if (answers_ >= 0) close(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    UserProcess(const UserProcess&) = delete;
    UserProcess& operator=(const UserProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The handler's answer to command; 0 when the child gave none.
    char Ask(char command) {
        char answer = 0;
        if (pid_ <= 0 || write(commands_, &command, 1) != 1 || read(answers_, &answer, 1) != 1)
            return 0;
        return answer;
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

// A user who opened a lock file and keeps it: 'o' opens path for reading and writing, 'f'
// flocks what was opened (without waiting), 'L' takes the folder's lock as a build would
// (FolderLock) and keeps it. Each answers 'y' or 'n'.
std::function<char(char)> Keeper(const std::string& lockFile, const std::string& folder) {
    return [lockFile, folder, fd = -1,
            lock = std::shared_ptr<FolderLock>()](char command) mutable -> char {
        switch (command) {
            case 'o':
                fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0 ? 'y' : 'n';
            case 'f':
                return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            case 'L':
                lock = std::make_shared<FolderLock>(folder);
                return lock->held() ? 'y' : 'n';
        }
        return 'n';
    };
}

// The device and inode of what is at path itself, as one number pair; {0, 0} when nothing is.
std::pair<dev_t, ino_t> FileIdOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

// A source tree of one file in dir/src and a project that indexes it into out; a silent build
// of it as root.
RunResult BuildAsRoot(const TempDir& dir, const std::string& out) {
    if (!fs::exists(dir / "src/a.txt")) WriteFile(dir / "src/a.txt", "a");
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + out +
                                  "/\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
    return RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(dir / "p.zelk"), "timeout 60");
}

// The name of the user uid as the system knows it, else its number.
std::string UserName(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

}  // namespace

// A user who opened the lock file while the folder was open to all keeps his descriptor after
// the folder is closed to him, and flocks it after root's next build narrowed the file: root's
// build after that replaces the lock file with a fresh one that he cannot open, and builds.
TEST(FolderLock, AFormerWritersHoldOnTheOldLockStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    ASSERT_EQ(ModeOf(lockFile), 0666u);
    UserProcess former(kMemberA, Keeper(lockFile, out));
    ASSERT_EQ(former.Ask('o'), 'y');

    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    EXPECT_EQ(ModeOf(lockFile), 0600u);
    const auto old = FileIdOf(lockFile);
    ASSERT_EQ(former.Ask('f'), 'y');

    RunResult r = BuildAsRoot(dir, out);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(FileIdOf(lockFile), old);
    struct stat st {};
    ASSERT_EQ(lstat(lockFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(OpenAs(kMemberA, lockFile), EACCES);
    // No temporary is left beside it.
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_TRUE(e.path().filename() == kFolderLockName ||
                    !e.path().filename().string().starts_with(".zelk-"))
            << e.path();
    EXPECT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
}

// While the folder was open to all, a user gave the lock file a second name in his own folder;
// once it is closed to him, root's build puts a fresh lock file in its place and builds, and
// the file under the second name stays as it was: his, in mode and contents.
TEST(FolderLock, ASecondNameOfTheLockIsLeftAsItWasAndStopsNoBuild) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, 01777));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
    fs::create_directories(dir / "keep");
    ASSERT_EQ(chown((dir / "keep").c_str(), kMemberA.uid, kMemberA.gid), 0);
    const std::string kept = dir / "keep/lock";
    ASSERT_EQ(AsUser(kMemberA, [&] { return link(lockFile.c_str(), kept.c_str()) == 0 ? 0 : 1; }),
              0);
    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    struct stat before {};
    ASSERT_EQ(lstat(kept.c_str(), &before), 0);

    RunResult r = BuildAsRoot(dir, out);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    struct stat after {};
    ASSERT_EQ(lstat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_nlink, 1u);
    struct stat lock {};
    ASSERT_EQ(lstat(lockFile.c_str(), &lock), 0);
    EXPECT_NE(lock.st_ino, before.st_ino);
    EXPECT_EQ(lock.st_nlink, 1u);
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
    EXPECT_EQ(OpenAs(kMemberA, lockFile), EACCES);
}

// A lock held by someone who may still write the folder keeps a second build out (exit 3),
// whether the file has a second name or not, and the build's line names the holding process
// and its user. Another user's lock file with a second name is not used.
TEST(FolderLock, ACurrentWritersHoldKeepsASecondBuildOutAndIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    struct Case {
        const char* what;
        mode_t folderMode;
        User holder;
        bool secondName;
    } cases[] = {
        {"another user who may write", 01777, kNobody, false},
        {"root itself", 0755, kRoot, false},
        {"root, on a file with a second name", 0755, kRoot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 0, c.folderMode));
        const std::string out = dir / "out";
        const std::string lockFile = LockFileOf(out);
        ASSERT_EQ(BuildAsRoot(dir, out).code, kExitBuilt);
        if (c.secondName) {
            ASSERT_EQ(link(lockFile.c_str(), (dir / "second").c_str()), 0);
        }
        const auto before = FileIdOf(lockFile);
        UserProcess holder(c.holder, Keeper(lockFile, out));
        // A build holds it; a second name is held as the file itself.
        ASSERT_EQ(holder.Ask(c.secondName ? 'o' : 'L'), 'y');
        if (c.secondName) {
            ASSERT_EQ(holder.Ask('f'), 'y');
        }

        RunResult r = BuildAsRoot(dir, out);
        EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "held by process " + std::to_string(holder.pid()) +
                                              " (zelk_tests) of user " + UserName(c.holder.uid) +
                                              "\n"))
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(FileIdOf(lockFile), before);
    }

    // Another user's file with a second name: neither replaced nor used by a user who is not
    // root.
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 0775));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(LockAs(kMemberA, out), 0);
    ASSERT_EQ(link(lockFile.c_str(), (dir / "second").c_str()), 0);
    const auto before = FileIdOf(lockFile);
    EXPECT_EQ(LockAs(kMemberB, out), EMLINK);
    EXPECT_EQ(FileIdOf(lockFile), before);
    // Its owner replaces it.
    EXPECT_EQ(LockAs(kMemberA, out), 0);
    EXPECT_NE(FileIdOf(lockFile), before);
    EXPECT_EQ(LockAs(kMemberB, out), 0);
}

// Many takers of the lock who may write the folder (root's and a group member's) race while a
// former writer holds the old lock file, further former writers take and let go of the lock
// file of the moment, and a root process keeps giving the lock file a second name for a moment,
// so that it is replaced again and again under the takers: no two of them ever hold the lock at
// once, and they do get it.
TEST(FolderLock, ConcurrentTakersNeverHoldTheLockAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to lock the folder as other users";
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(MakeOutputFolder(dir, 0, 100, 0777));
    const std::string out = dir / "out";
    const std::string lockFile = LockFileOf(out);
    ASSERT_EQ(LockAs(kRoot, out), 0);
    UserProcess former(kLoner, Keeper(lockFile, out));
    ASSERT_EQ(former.Ask('o'), 'y');
    ASSERT_EQ(chmod(out.c_str(), 0775), 0);
    ASSERT_EQ(LockAs(kRoot, out), 0);
    ASSERT_EQ(former.Ask('f'), 'y');
    fs::create_directories(dir / "side");

    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<long> entries{0};
        std::atomic<long> replacements{0};
    };
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared* shared = new (memory) Shared();

    std::vector<pid_t> children;
    auto start = [&](User user, const std::function<void()>& work) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setresgid(user.gid, user.gid, user.gid) != 0 ||
                setresuid(user.uid, user.uid, user.uid) != 0)
                _exit(1);
            work();
            _exit(0);
        }
        children.push_back(child);
    };
    auto taker = [&] {
        while (!shared->stop) {
            FolderLock lock(out);
            if (!lock.held()) continue;
            if (shared->inside.fetch_add(1) != 0) ++shared->overlaps;
            ++shared->entries;
            for (int i = 0; i < 20; ++i) sched_yield();
            if (shared->inside.fetch_sub(1) != 1) ++shared->overlaps;
        }
    };
    for (int i = 0; i < 6; ++i) start(kRoot, taker);
    for (int i = 0; i < 2; ++i) start(kMemberB, taker);
    // Former writers come and go: each opens the lock file of the moment (as root would hand
    // it over), becomes a user who may not write the folder, holds it for a moment and ends.
    start(kRoot, [&] {
        for (uint32_t seed = 1; !shared->stop;) {
            seed = seed * 1103515245u + 12345u;
            const pid_t child = fork();
            if (child == 0) {
                const int fd = open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0 || setgroups(0, nullptr) != 0 ||
                    setresgid(kLoner.gid, kLoner.gid, kLoner.gid) != 0 ||
                    setresuid(kLoner.uid, kLoner.uid, kLoner.uid) != 0)
                    _exit(0);
                if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    const timespec wait{0, static_cast<long>((seed >> 8) % 3000000)};
                    nanosleep(&wait, nullptr);
                }
                _exit(0);
            }
            if (child > 0) waitpid(child, nullptr, 0);
        }
    });
    start(kRoot, [&] {
        const std::string second = dir / "side/second";
        std::pair<dev_t, ino_t> last = FileIdOf(lockFile);
        while (!shared->stop) {
            link(lockFile.c_str(), second.c_str());
            const timespec wait{0, 2000000};
            nanosleep(&wait, nullptr);
            unlink(second.c_str());
            const auto now = FileIdOf(lockFile);
            if (now != last && now.second != 0) ++shared->replacements;
            last = now;
            nanosleep(&wait, nullptr);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        const timespec wait{0, 50000000};
        nanosleep(&wait, nullptr);
    }
    shared->stop = true;
    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::printf("%ld entries, %ld replacements\n", shared->entries.load(),
                shared->replacements.load());
    EXPECT_EQ(shared->overlaps, 0);
    EXPECT_GT(shared->entries, 0);
    EXPECT_GT(shared->replacements, 0);
    shared->~Shared();
    munmap(memory, sizeof(Shared));
}
