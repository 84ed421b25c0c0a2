// Reaching a configured folder one name at a time: which links on the way are followed, where
// "." and ".." lead, and what a refused link is reported as.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "platform/PathWalk.h"

namespace fs = std::filesystem;

namespace {

// A second user without a name in the user database.
const uid_t kNamelessUid = UidWithoutName();

// Device and inode of what fd or path is, as one text.
std::string IdentityOf(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return "none";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
std::string IdentityOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A tree of root's beside a folder user/ of kOtherUid's, with links of both on the way:
//   site/ (root)  user/ (kOtherUid) user/web/ (kOtherUid)  file (root)
//   user/out -> ../site       kOtherUid's link to root's folder
//   user/mine -> DIR/user/web kOtherUid's link to his own folder
//   user/deep -> ../rootlink  kOtherUid's link that ends, through root's, at root's folder
//   rootlink -> site          root's
//   rootchain -> user/out     root's link to kOtherUid's link to root's folder
//   loop -> loop              root's
//   hardmine                  a second name of user/mine in root's folder
//   nameless -> site          a link of kNamelessUid's
struct PathWalk : ::testing::Test {
    TempDir dir;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        fs::create_directories(dir / "site");
        fs::create_directories(dir / "user/web");
        WriteFile(dir / "file", "x");
        Link("../site", dir / "user/out", kOtherUid);
        Link(dir / "user/web", dir / "user/mine", kOtherUid);
        Link("../rootlink", dir / "user/deep", kOtherUid);
        Link("site", dir / "rootlink", 0);
        Link("user/out", dir / "rootchain", 0);
        Link("loop", dir / "loop", 0);
        Link("site", dir / "nameless", kNamelessUid);
        ASSERT_EQ(
            linkat(AT_FDCWD, (dir / "user/mine").c_str(), AT_FDCWD, (dir / "hardmine").c_str(), 0),
            0);
        for (const char* mine : {"user", "user/web"})
            ASSERT_EQ(chown((dir / mine).c_str(), kOtherUid, kOtherUid), 0);
    }

    static void Link(const std::string& target, const std::string& path, uid_t owner) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
        ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
    }
};

// Root's walks: where each path leads, or why it leads nowhere.
TEST_F(PathWalk, FollowsOnlyTheLinksTheListingWouldFollow) {
    struct Case {
        std::string path;
        std::string reaches;  // the folder reached (empty: none)
        int error;
        std::string refusedLink;  // the link named (empty: none)
        uid_t owner;
    } cases[] = {
        {dir / "site", dir / "site", 0, "", 0},
        {dir / "site/", dir / "site", 0, "", 0},
        {dir / "rootlink", dir / "site", 0, "", 0},
        {dir / "user/mine/", dir / "user/web", 0, "", 0},
        {dir.path() + "//user/./web//", dir / "user/web", 0, "", 0},
        {dir / "user/../site", dir / "site", 0, "", 0},
        {dir / "user/mine/../web", dir / "user/web", 0, "", 0},
        {dir / "user/out", "", EACCES, dir / "user/out", kOtherUid},
        {dir / "user/out/", "", EACCES, dir / "user/out", kOtherUid},
        {dir / "user/out/../user", "", EACCES, dir / "user/out", kOtherUid},
        {dir / "user/deep", "", EACCES, dir / "user/deep", kOtherUid},
        {dir / "rootchain", "", EACCES, dir / "user/out", kOtherUid},
        {dir / "hardmine", "", EACCES, dir / "hardmine", kOtherUid},
        {dir / "nameless", "", EACCES, dir / "nameless", kNamelessUid},
        {dir / "loop", "", ELOOP, "", 0},
        {dir / "file", "", ENOTDIR, "", 0},
        {dir / "file/", "", ENOTDIR, "", 0},
        {dir / "missing", "", ENOENT, "", 0},
        {"/", "/", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WalkedFolder walked = WalkToFolder(c.path);
        EXPECT_EQ(walked.error, c.error);
        EXPECT_EQ(walked.linkRefused, !c.refusedLink.empty());
        EXPECT_EQ(walked.linkPath, c.refusedLink);
        if (!c.refusedLink.empty()) {
            EXPECT_EQ(walked.linkOwner, c.owner);
        }
        if (c.reaches.empty()) {
            EXPECT_LT(walked.fd.get(), 0);
        } else {
            ASSERT_GE(walked.fd.get(), 0);
            EXPECT_EQ(IdentityOf(walked.fd.get()), IdentityOf(c.reaches));
        }
    }
}

// A relative path starts at the working folder; an empty one is the working folder.
TEST_F(PathWalk, RelativePathsStartAtTheWorkingFolder) {
    const std::string before = fs::current_path().string();
    ASSERT_EQ(chdir((dir / "user").c_str()), 0);
    const WalkedFolder empty = WalkToFolder("");
    const WalkedFolder web = WalkToFolder("web");
    const WalkedFolder up = WalkToFolder("../site/");
    const WalkedFolder mine = WalkToFolder("./mine");
    const WalkedFolder out = WalkToFolder("out");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(IdentityOf(empty.fd.get()), IdentityOf(dir / "user"));
    EXPECT_EQ(IdentityOf(web.fd.get()), IdentityOf(dir / "user/web"));
    EXPECT_EQ(IdentityOf(up.fd.get()), IdentityOf(dir / "site"));
    EXPECT_EQ(IdentityOf(mine.fd.get()), IdentityOf(dir / "user/web"));
    EXPECT_TRUE(out.linkRefused);
    EXPECT_EQ(out.linkPath, "out");
}

// The builder's own links are followed wherever they lead: kOtherUid walking to root's folder
// through his own link, and through root's link to root's folder.
TEST_F(PathWalk, TheBuildersOwnLinkIsFollowed) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
            setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            _exit(10);
        const WalkedFolder own = WalkToFolder(dir / "user/out");
        if (own.fd.get() < 0 || IdentityOf(own.fd.get()) != IdentityOf(dir / "site")) _exit(11);
        const WalkedFolder roots = WalkToFolder(dir / "rootlink");
        if (roots.fd.get() < 0 || IdentityOf(roots.fd.get()) != IdentityOf(dir / "site")) _exit(12);
        // Another user's link to what that user does not own stays refused.
        const WalkedFolder nameless = WalkToFolder(dir / "nameless");
        if (!nameless.linkRefused) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// More links than the kernel follows in one path end the walk.
TEST_F(PathWalk, AChainOfMoreThanFortyLinksEndsTheWalk) {
    for (int i = 1; i <= 41; ++i)
        Link(i == 41 ? "site" : "hop" + std::to_string(i + 1), dir / ("hop" + std::to_string(i)),
             0);
    EXPECT_EQ(WalkToFolder(dir / "hop2").error, 0);
    const WalkedFolder tooMany = WalkToFolder(dir / "hop1");
    EXPECT_EQ(tooMany.error, ELOOP);
    EXPECT_LT(tooMany.fd.get(), 0);
}

// A link's owner is named by uid and, where the user database has one, by name.
TEST(LinkOwner, NamesTheUidAndTheUserWhereThereIsOne) {
    EXPECT_EQ(LinkOwnerText(0), "uid 0 (root)");
    EXPECT_EQ(LinkOwnerText(kNamelessUid), "uid " + std::to_string(kNamelessUid));
}

}  // namespace
