// Who may write a folder, by mode bits or access ACL, and who holds a lock, as /proc tells it:
// the decisions over tables of folders and processes, and the reading of /proc's texts.
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "PidNamespaceTestUtil.h"
#include "platform/FolderAccess.h"
#include "platform/LockHolders.h"

namespace {

// The effective entries of an ACL in its short text form ("u::rwx,g::r-x,o::r-x"), or of the
// mode bits when text is a number in octal ("1777").
std::vector<AclEntry> EntriesOf(const std::string& text) {
    acl_t acl = text.find(':') == std::string::npos
                    ? acl_from_mode(static_cast<mode_t>(std::stoul(text, nullptr, 8)))
                    : acl_from_text(text.c_str());
    EXPECT_NE(acl, nullptr) << text;
    if (!acl) return {};
    std::vector<AclEntry> entries = EffectiveEntriesOf(acl);
    acl_free(acl);
    return entries;
}

}  // namespace

// The kernel's order: the owner by the owner's entry; a named user by his entry (under the
// mask); a member of any group the ACL names, or of the folder's group, by those entries (one
// that allows is enough; none allowing refuses, whatever the others' entry gives); everyone
// else by the others' entry; root always. The groups count by the primary and supplementary
// ids.
TEST(FolderAccess, MayWriteFolderDecidesAsTheKernel) {
    struct Case {
        const char* access;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
        bool may;
    } cases[] = {
        // Folder of uid 1000, group 100.
        {"755", 1000, 1000, {}, true},
        {"555", 1000, 100, {}, false},
        {"755", 2001, 100, {}, false},
        {"775", 2001, 100, {}, true},
        {"775", 2001, 2001, {100}, true},
        {"775", 2001, 2001, {}, false},
        {"757", 2001, 100, {}, false},
        {"757", 2002, 2002, {}, true},
        {"1777", 2002, 2002, {}, true},
        {"755", 0, 0, {}, true},
        {"0", 0, 0, {}, true},
        {"u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x", 2001, 2001, {}, true},
        {"u::rwx,u:2001:rwx,g::r-x,m::r-x,o::r-x", 2001, 2001, {}, false},
        {"u::rwx,u:2001:r-x,g::r-x,m::rwx,o::rwx", 2001, 2001, {}, false},
        {"u::rwx,g::r-x,g:300:rwx,m::rwx,o::r-x", 2001, 2001, {300}, true},
        {"u::rwx,g::r-x,g:300:rwx,m::rwx,o::r-x", 2001, 100, {}, false},
        {"u::rwx,g::r-x,g:300:rwx,m::rwx,o::rwx", 2001, 300, {}, true},
        {"u::rwx,g::r-x,g:300:r-x,m::rwx,o::rwx", 2001, 300, {}, false},
        {"u::rwx,g::rwx,g:300:r-x,m::rwx,o::r-x", 2001, 300, {100}, true},
        {"u::r-x,u:1000:rwx,g::r-x,m::rwx,o::r-x", 1000, 1000, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.access) + " uid " + std::to_string(c.uid));
        EXPECT_EQ(MayWriteFolder(EntriesOf(c.access), 1000, 100, {c.uid, c.gid, c.groups}), c.may);
    }
}

// A process writes as a current writer only when both the user it acts as and the user who
// started it may write: a set-uid root program of a user who may not write does not count, nor
// a set-gid program that gives a user the folder's group; the groups serve both.
TEST(FolderAccess, AProcessMayWriteAsBothUsersOnlyWhenBothMay) {
    struct Case {
        const char* what;
        ProcessIds ids;
        bool may;
    } cases[] = {
        {"root", {0, 0, {}, 0, 0}, true},
        {"the owner", {1000, 1000, {}, 1000, 1000}, true},
        {"a set-uid root program of another user", {0, 0, {}, 2001, 2001}, false},
        {"a set-uid root program of the owner", {0, 0, {}, 1000, 1000}, true},
        {"the owner's program run as another user", {2001, 2001, {}, 1000, 1000}, false},
        {"a set-gid program of the folder's group", {2001, 100, {}, 2001, 2001}, false},
        {"a member of the group", {2001, 2001, {100}, 2001, 2001}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MayWriteFolderAsBothUsers(EntriesOf("775"), 1000, 100, c.ids), c.may);
    }
}

// Nobody but the builder may write a folder only when it is his (or root's) and no group,
// others or named user but him may write; what the mask takes off does not count, nor the
// sticky bit; a folder of another user is never the builder's alone, whatever its bits.
TEST(FolderAccess, OthersMayWriteUnlessTheFolderIsTheBuildersAlone) {
    struct Case {
        const char* access;
        uid_t owner;
        uid_t builder;
        bool others;
    } cases[] = {
        {"755", 0, 0, false},
        {"1755", 0, 0, false},
        {"700", 1000, 1000, false},
        {"1777", 0, 0, true},
        {"775", 0, 0, true},
        {"757", 0, 0, true},
        {"2775", 1000, 1000, true},
        {"755", 1000, 0, true},
        {"555", 1000, 0, true},
        {"755", 0, 1000, false},
        {"u::rwx,u:1000:rwx,g::r-x,m::rwx,o::r-x", 0, 1000, false},
        {"u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x", 0, 0, true},
        {"u::rwx,u:2001:rwx,g::r-x,m::r-x,o::r-x", 0, 0, false},
        {"u::rwx,g::r-x,g:100:rwx,m::rwx,o::r-x", 0, 0, true},
        {"u::rwx,g::rwx,m::r-x,o::r-x", 0, 0, false},
        {"u::rwx,u:0:rwx,g::r-x,m::rwx,o::r-x", 1000, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.access) + " of " + std::to_string(c.owner) + " built by " +
                     std::to_string(c.builder));
        EXPECT_EQ(OthersMayWriteFolder(EntriesOf(c.access), c.owner, c.builder), c.others);
    }
}

// On a real folder: its mode bits, and its access ACL where the file system keeps one, decide
// through the folder's descriptor.
TEST(FolderAccess, AFoldersModeAndAclAreReadThroughItsDescriptor) {
    TempDir dir;
    struct Case {
        mode_t mode;
        const char* acl;  // empty: none
        bool others;
    } cases[] = {
        {0755, "", false},
        {01777, "", true},
        {0775, "", true},
        {0755, "u::rwx,u:2001:rwx,g::r-x,m::rwx,o::r-x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.acl);
        const std::string folder = dir / ("f" + std::to_string(&c - cases));
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (*c.acl) {
            acl_t acl = acl_from_text(c.acl);
            const bool kept = acl && acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, acl) == 0;
            if (acl) acl_free(acl);
            if (!kept) continue;  // the file system keeps no ACLs
        }
        const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The builder is this process: the folder is its own.
        EXPECT_EQ(OthersMayWriteFolderAt(fd, folder), c.others);
        close(fd);
    }
}

// /proc/locks: the holders of flocks on the one file, by hexadecimal device numbers and the
// inode; waiters ("->"), POSIX locks and other files are not holders.
TEST(LockHolders, FlockHoldersAreReadFromProcLocks) {
    const std::string text =
        "1: POSIX  ADVISORY  WRITE 700 fd:01:4242 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 1234 fd:01:4242 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 999 fd:01:4242 0 EOF\n"
        "3: FLOCK  ADVISORY  READ  1235 fd:01:4242 0 EOF\n"
        "4: FLOCK  ADVISORY  WRITE 1236 fd:01:42420 0 EOF\n"
        "5: FLOCK  ADVISORY  WRITE 1237 fd:11:4242 0 EOF\n"
        "6: OFDLCK ADVISORY  WRITE -1 fd:01:4242 0 EOF\n"
        "7: FLOCK  ADVISORY  WRITE 0 fd:01:4242 0 EOF\n"
        "8: FLOCK  ADVISORY  WRITE 1234 fd:01:4242 0 EOF";
    EXPECT_EQ(FlockHolderPids(text, 0xfd, 1, 4242), (std::vector<pid_t>{1234, 1235, 0}));
    EXPECT_EQ(FlockHolderPids(text, 0xfd, 0x11, 4242), std::vector<pid_t>{1237});
    EXPECT_TRUE(FlockHolderPids("", 0xfd, 1, 4242).empty());
    EXPECT_TRUE(FlockHolderPids("garbage\n\n1: FLOCK\n", 0xfd, 1, 4242).empty());
}

// /proc/PID/status: the file-system uid and gid (the last of four), the real ones (the first)
// and the groups; a text without them gives none.
TEST(LockHolders, ProcessIdsAreTheFileSystemAndRealIdsAndGroups) {
    const std::string status =
        "Name:\tzelkgen\nUid:\t1000\t1001\t1002\t2001\nGid:\t100\t101\t102\t300\n"
        "FDSize:\t64\nGroups:\t4 24 27 \nNgid:\t0\n";
    const std::optional<ProcessIds> ids = ProcessIdsOf(status);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->uid, 2001u);
    EXPECT_EQ(ids->gid, 300u);
    EXPECT_EQ(ids->realUid, 1000u);
    EXPECT_EQ(ids->realGid, 100u);
    EXPECT_EQ(ids->groups, (std::vector<gid_t>{4, 24, 27}));
    EXPECT_FALSE(ProcessIdsOf("Uid:\tx\t0\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\n"));
    const std::optional<ProcessIds> none =
        ProcessIdsOf("Uid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\n");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->groups.empty());
    EXPECT_FALSE(ProcessIdsOf("Name:\tx\nGid:\t0\t0\t0\t0\nGroups:\n"));
    EXPECT_FALSE(ProcessIdsOf("Uid:\t0\t0\nGid:\t0\t0\t0\t0\nGroups:\n"));
    EXPECT_FALSE(ProcessIdsOf("Uid:\t0\t0\t0\tx\nGid:\t0\t0\t0\t0\nGroups:\n"));
}

// A holder is named by pid, command and user as far as they are known; a command of a name's
// choosing keeps the line one line.
TEST(LockHolders, AHolderIsDescribedOnOneLine) {
    const uid_t nameless = UidWithoutName(4000000001u);
    struct Case {
        LockHolder holder;
        std::string text;
    } cases[] = {
        {{1234, ProcessIds{0, 0, {}}, "zelkgen"}, "process 1234 (zelkgen) of user root"},
        {{77, ProcessIds{nameless, 0, {}}, "x"},
         "process 77 (x) of user " + std::to_string(nameless)},
        {{78, ProcessIds{0, 0, {}, nameless, 0}, "su"},
         "process 78 (su) of user root, started by user " + std::to_string(nameless)},
        {{0, std::nullopt, ""}, "a process"},
        {{12, std::nullopt, "a\nb\tc\x01"}, "process 12 (a\\nb\\tc\\001)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeHolder(c.holder), c.text);
}

// A live holder: a child of another user that holds an flock on a file is found with his ids
// and command, while one that only waits for it, and a file no one locks, give no holder.
TEST(LockHolders, TheHolderOfAFlockIsFoundWithItsIds) {
    if (geteuid() != 0) GTEST_SKIP() << "root is needed to hold a lock as another user";
    RunInOwnPidNamespace([&] {
        TempDir dir;
        const std::string file = dir / "locked";
        WriteFile(file, "");
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        for (const HolderSearch search : {HolderSearch::Named, HolderSearch::Everyone}) {
            const std::optional<FlockHolders> none = FlockHoldersOf(st.st_dev, st.st_ino, search);
            ASSERT_TRUE(none);
            EXPECT_FALSE(none->held);
            EXPECT_TRUE(none->holders.empty());
        }

        HoldingChildPipes pipes;
        ASSERT_NO_FATAL_FAILURE(pipes.Make());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {4242};
            char ok = 0;
            if (setgroups(1, groups) == 0 && setresgid(300, 300, 300) == 0 &&
                setresuid(2001, 2001, 2001) == 0) {
                const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
                ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
            }
            pipes.ReportAndHold(ok);
            _exit(0);
        }
        char ok = 0;
        ASSERT_TRUE(pipes.Receive(&ok));
        EXPECT_EQ(ok, 1);
        const std::optional<FlockHolders> named =
            FlockHoldersOf(st.st_dev, st.st_ino, HolderSearch::Named);
        const std::optional<FlockHolders> everyone =
            FlockHoldersOf(st.st_dev, st.st_ino, HolderSearch::Everyone);
        pipes.LetGo();
        waitpid(child, nullptr, 0);
        for (const std::optional<FlockHolders>& found : {named, everyone}) {
            ASSERT_TRUE(found);
            EXPECT_TRUE(found->held);
            ASSERT_EQ(found->holders.size(), 1u);
            const LockHolder& holder = found->holders.front();
            EXPECT_EQ(holder.pid, child);
            ASSERT_TRUE(holder.ids);
            EXPECT_EQ(holder.ids->uid, 2001u);
            EXPECT_EQ(holder.ids->gid, 300u);
            EXPECT_EQ(holder.ids->groups, std::vector<gid_t>{4242});
            EXPECT_FALSE(holder.command.empty());
        }
        // Root with CAP_SYS_PTRACE in the system's first pid namespace sees every process.
        EXPECT_EQ(everyone->unseen, "");
        EXPECT_FALSE(FlockHoldersOf(st.st_dev, st.st_ino, HolderSearch::Everyone)->held);
    });
}

// /proc mounted with hidepid hides other users' processes, except from the group that its
// gid= option names; the last mount at /proc is the one seen.
TEST(LockHolders, HidepidIsReadFromTheMountOfProc) {
    const std::string plain = "22 28 0:21 / /proc rw,relatime - proc proc rw\n";
    const std::string hidden = "67 22 0:41 / /proc rw,relatime - proc proc rw,hidepid=2,gid=27\n";
    const struct {
        std::string mountinfo;
        std::vector<gid_t> groups;
        std::string hides;
    } cases[] = {
        {plain, {0}, ""},
        {plain + hidden, {0}, "/proc is mounted with hidepid=2"},
        {plain + hidden, {0, 27}, ""},
        {hidden + plain, {0}, ""},
        {plain + "67 22 0:41 / /proc rw - proc proc rw,hidepid=invisible\n",
         {},
         "/proc is mounted with hidepid=invisible"},
        {plain + "67 22 0:41 / /proc rw - proc proc rw,hidepid=off\n", {}, ""},
        {plain + "67 22 0:41 / /proc rw - proc proc rw,hidepid=0,subset=pid\n", {}, ""},
        {"67 22 0:41 / /proc/sys rw - proc proc rw,hidepid=2\n", {}, ""},
        {"67 22 0:41 / /proc rw - tmpfs tmpfs rw,hidepid=2\n", {}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcHidesProcesses(c.mountinfo, c.groups), c.hides) << c.mountinfo;
}
