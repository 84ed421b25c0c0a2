// The moves at the end of a writer run: when one fails, every page moved before it gives its name
// back to the old page it replaced (each kind of old page: one name, a second name, reached
// through a link, none at all), and the moves that cannot be taken back come after all others;
// no second name is left that the run could not remove.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "WriterTestUtil.h"
#include "writer/PageFolders.h"
#include "writer/PendingPages.h"

namespace fs = std::filesystem;

namespace {

// The inode of what is at path itself (no link followed); 0 when nothing is there.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The names below folder that are temporaries (pages not moved, keepers).
std::vector<std::string> TemporariesBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".zelk-"))
            found.push_back(entry.path().string());
    return found;
}

// A mode 2 run into out: its pending pages and folders.
class PendingRun {
public:
    explicit PendingRun(const std::string& out)
        : folder_(FolderAt(out)),
          folders_(g_appData.m_project, folder_),
          pending_(g_appData.m_project, 8) {}

    // Writes text as the page name under key, closed and recorded as a run's pages are.
    void Page(const std::string& name, uint64_t key, const std::string& text) {
        OutputPage page;
        std::string error;
        ASSERT_TRUE(page.Open(folder_, name, &error)) << error;
        page.WriteText(text);
        ASSERT_TRUE(page.Close(&error, nullptr, &pending_, key)) << error;
    }
    std::string Commit() { return pending_.Commit(folders_); }
    PendingPages& Pending() { return pending_; }

private:
    SharedFolder folder_;
    PageFolders folders_;
    PendingPages pending_;
};

}  // namespace

// The main page, moved last, cannot be moved (a mount point at its name). Every page moved
// before it is put back: an old page of one name, one with a second name and one a link leads
// to, each as the very file it was; a page that had no old version is removed. Only a page over
// another user's old page, which gets no keeper (a killed run's keeper must be one that the next
// sweep may remove), stays new. No temporary and no keeper is left.
TEST(PendingPages, AMainPageThatCannotBeMovedTakesBackEveryPageMovedBeforeIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may bind-mount a page and own others' files";
    TempDir dir;
    const std::string out = dir / "out";
    ResetProjectForOutput(out, 2);
    WriteFile(out + "/index.html", "old main");
    WriteFile(out + "/index-2.html", "old 2");
    WriteFile(out + "/index-3.html", "old 3");
    ASSERT_EQ(link((out + "/index-3.html").c_str(), (out + "/second-name.html").c_str()), 0);
    WriteFile(out + "/index-4.html", "old 4 of another user");
    ASSERT_EQ(chown((out + "/index-4.html").c_str(), kOtherUid, kOtherUid), 0);
    WriteFile(out + "/pages/six.html", "old 6");
    fs::create_symlink("pages/six.html", out + "/index-6.html");
    const ino_t mainPage = InodeOf(out + "/index.html");
    const ino_t two = InodeOf(out + "/index-2.html");
    const ino_t three = InodeOf(out + "/index-3.html");
    const ino_t six = InodeOf(out + "/pages/six.html");

    PendingRun run(out);
    for (uint64_t key = 2; key <= 6; ++key)
        run.Page("index-" + std::to_string(key) + ".html", key, "new " + std::to_string(key));
    run.Page("index.html", PendingPages::kMainPage, "new main");
    BindMount mount(out + "/index.html");
    if (!mount.mounted()) GTEST_SKIP() << "cannot bind-mount a file: " << mount.error();
    EXPECT_EQ(run.Commit(), out + "/index.html: Device or resource busy");
    ASSERT_TRUE(mount.Unmount());

    EXPECT_EQ(ReadFile(out + "/index.html"), "old main");
    EXPECT_EQ(InodeOf(out + "/index.html"), mainPage);
    EXPECT_EQ(ReadFile(out + "/index-2.html"), "old 2");
    EXPECT_EQ(InodeOf(out + "/index-2.html"), two);
    EXPECT_EQ(ReadFile(out + "/index-3.html"), "old 3");
    EXPECT_EQ(InodeOf(out + "/index-3.html"), three);
    EXPECT_EQ(InodeOf(out + "/second-name.html"), three);
    EXPECT_EQ(ReadFile(out + "/index-4.html"), "new 4");
    EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/index-5.html")));
    EXPECT_TRUE(fs::is_symlink(out + "/index-6.html"));
    EXPECT_EQ(ReadFile(out + "/pages/six.html"), "old 6");
    EXPECT_EQ(InodeOf(out + "/pages/six.html"), six);
    EXPECT_EQ(TemporariesBelow(out), std::vector<std::string>());
}

// A folder comes to the name of a new page after the page was written (as a writer of a folder
// that everyone may write can do): its move fails before any page over an old one without keeper
// (another user's page) is moved, though that page was recorded first, so that page keeps its
// previous version too. The page folder's other pages are taken back.
TEST(PendingPages, AFolderAtANewPageNameFailsTheRunBeforeAnyPageThatCannotBeTakenBack) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may replace another user's page";
    TempDir dir;
    const std::string out = dir / "out";
    ResetProjectForOutput(out, 2);
    WriteFile(out + "/index.html", "old main");
    WriteFile(out + "/index-2.html", "old 2 of another user");
    ASSERT_EQ(chown((out + "/index-2.html").c_str(), kOtherUid, kOtherUid), 0);
    WriteFile(out + "/index-3.html", "old 3");
    const ino_t two = InodeOf(out + "/index-2.html");

    PendingRun run(out);
    run.Page("index-2.html", 2, "new 2");
    run.Page("index-3.html", 3, "new 3");
    run.Page("index-4.html", 4, "new 4");
    fs::create_directory(out + "/index-4.html");
    run.Page("index.html", PendingPages::kMainPage, "new main");
    EXPECT_EQ(run.Commit(), out + "/index-4.html: Is a directory");

    EXPECT_EQ(ReadFile(out + "/index.html"), "old main");
    EXPECT_EQ(ReadFile(out + "/index-2.html"), "old 2 of another user");
    EXPECT_EQ(InodeOf(out + "/index-2.html"), two);
    EXPECT_EQ(ReadFile(out + "/index-3.html"), "old 3");
    EXPECT_TRUE(fs::is_directory(out + "/index-4.html"));
    EXPECT_EQ(TemporariesBelow(out), std::vector<std::string>());
}

// In root's sticky folder, a second user's run finds nothing at the name of a new page when it
// opens it; before the page is closed, a root file that he may write gets that name (he links
// it there). He could never remove a second name of that file there: the page gets no keeper,
// while his own old page beside it gets one, made for the very file found. The move over the
// root file fails the run, his old page takes its name back from its keeper, and the root file
// has no name more than it was given, nor is any temporary left.
TEST(PendingPages, AnotherUsersFileAtAPageNameInAStickyFolderGetsNoKeeper) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may act as a second user";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string out = dir / "out";
    fs::create_directories(out);
    ASSERT_EQ(chmod(out.c_str(), 01777), 0);
    const std::string rootFile = dir / "root-file";
    WriteFile(rootFile, "root's file");
    ASSERT_EQ(chmod(rootFile.c_str(), 0666), 0);

    // The run is the second user's, in a child process; it tells by its exit code how the
    // run ended, and why on standard error.
    const int ended = AsUser(kNobody, [&] {
        ResetProjectForOutput(out, 2);
        WriteFile(out + "/index-3.html", "old 3");
        const ino_t three = InodeOf(out + "/index-3.html");
        PendingRun run(out);
        OutputPage page;
        std::string error;
        if (!page.Open(FolderAt(out), "index-2.html", &error)) return 1;
        page.WriteText("new 2");
        if (link(rootFile.c_str(), (out + "/index-2.html").c_str()) != 0) return 2;
        if (!page.Close(&error, nullptr, &run.Pending(), 2)) return 3;
        run.Page("index-3.html", 3, "new 3");
        // The new pages wait under temporary names too; one more is the old page's keeper.
        const std::vector<std::string> waiting = TemporariesBelow(out);
        if (std::count_if(waiting.begin(), waiting.end(),
                          [&](const std::string& name) { return InodeOf(name) == three; }) != 1)
            return 4;
        run.Page("index.html", PendingPages::kMainPage, "new main");
        error = run.Commit();
        if (error != out + "/index-2.html: Operation not permitted") {
            fprintf(stderr, "commit: %s\n", error.c_str());
            return 5;
        }
        return ReadFile(out + "/index-3.html") == "old 3" && InodeOf(out + "/index-3.html") == three
                   ? 0
                   : 6;
    });
    EXPECT_EQ(ended, 0);
    struct stat st {};
    ASSERT_EQ(lstat(rootFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);  // its own name and the page's, which the second user gave it
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadFile(rootFile), "root's file");
    EXPECT_EQ(InodeOf(out + "/index-2.html"), st.st_ino);
    EXPECT_FALSE(fs::exists(out + "/index.html"));
    EXPECT_EQ(TemporariesBelow(out), std::vector<std::string>());
}
