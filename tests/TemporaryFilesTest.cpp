// Temporary files of pages and saves: locked while in use, and swept
// away by the next build when a killed run left them behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "WriterTestUtil.h"
#include "platform/FileIo.h"
#include "writer/OutputPage.h"

namespace fs = std::filesystem;

namespace {

// Names in folder that begin like a temporary file.
std::vector<std::string> TemporaryLookingNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".zelk-", 0) == 0) names.push_back(name);
    }
    return names;
}

// RemoveStaleTemporaries for the folder at a path; 0 when it cannot be opened.
size_t SweepFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const size_t removed = RemoveStaleTemporaries(fd);
    close(fd);
    return removed;
}

// Writes the pages of a tree of two folders, a file in each, in the project's page-per-folder
// mode.
bool WriteTwoFolderPages(CWork& work) {
    IndexBuilder tree(work);
    tree.File(1, "a.txt", 1);
    tree.Folder(1, "sub");
    tree.File(2, "b.txt", 1);
    tree.Finish();
    return work.Writer().WriteMultiPageIndex();
}

TEST(TemporaryFiles, SweepRemovesUnlockedTemporariesAndNothingElse) {
    TempDir dir;
    for (const char* stale : {".zelk-AbC123", ".zelk-zz9999"}) WriteFile(dir / stale, "old page");
    const char* others[] = {".zelk-abc",    ".zelk-abcdefg", "zelk-abcdef",
                            ".zelk-ab_def", ".Zelk-abcdef",  "index.html"};
    for (const char* other : others) WriteFile(dir / other, "keep");
    fs::create_directory(dir / ".zelk-Dir123");
    WriteFile(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / ".zelk-Lnk123");
    ASSERT_EQ(mkfifo((dir / ".zelk-Fifo12").c_str(), 0600), 0);
    // A temporary that a running writer holds.
    const int folderFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    std::string inUseName;
    const int fd = CreateTemporaryIn(folderFd, &inUseName);
    close(folderFd);
    ASSERT_GE(fd, 0);
    ASSERT_FALSE(inUseName.empty());
    const std::string inUse = dir / inUseName;

    EXPECT_EQ(SweepFolder(dir.path()), 2u);
    EXPECT_FALSE(fs::exists(dir / ".zelk-AbC123"));
    EXPECT_FALSE(fs::exists(dir / ".zelk-zz9999"));
    for (const char* other : others) EXPECT_EQ(ReadFile(dir / other), "keep") << other;
    EXPECT_TRUE(fs::is_directory(dir / ".zelk-Dir123"));
    EXPECT_TRUE(fs::is_symlink(dir / ".zelk-Lnk123"));
    EXPECT_EQ(ReadFile(dir / "target"), "keep");
    EXPECT_TRUE(fs::is_fifo(dir / ".zelk-Fifo12"));
    EXPECT_TRUE(fs::exists(inUse));

    // Once its writer has gone, it is stale too.
    close(fd);
    EXPECT_EQ(SweepFolder(dir.path()), 1u);
    EXPECT_FALSE(fs::exists(inUse));
    EXPECT_EQ(SweepFolder(dir / "missing"), 0u);
}

// A temporary that could not become its file is removed by its name only while the name still
// leads to it: whatever has taken the name over stays.
TEST(TemporaryFiles, AFailedTemporaryIsRemovedOnlyWhileItsNameLeadsToIt) {
    TempDir dir;
    const int folderFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    std::string own;
    const int fd = CreateTemporaryIn(folderFd, &own);
    ASSERT_GE(fd, 0);
    RemoveTemporary(fd, folderFd, own);
    EXPECT_FALSE(fs::exists(dir / own));

    std::string taken;
    const int other = CreateTemporaryIn(folderFd, &taken);
    ASSERT_GE(other, 0);
    WriteFile(dir / "someone", "keep");
    fs::rename(dir / "someone", dir / taken);
    RemoveTemporary(other, folderFd, taken);
    EXPECT_EQ(ReadFile(dir / taken), "keep");
    close(fd);
    close(other);
    close(folderFd);
}

TEST(TemporaryFiles, APageBeingWrittenIsNotSweptAndLeavesNoTemporary) {
    TempDir dir;
    OutputPage page;
    std::string error;
    ASSERT_TRUE(page.Open(FolderAt(dir.path()), "p.html", &error)) << error;
    page.Write("text");
    // While it is written, a sweep does not take it: its temporary is locked.
    SweepFolder(dir.path());
    EXPECT_TRUE(page.Close(&error)) << error;
    EXPECT_EQ(ReadFile(dir / "p.html"), "text");
    EXPECT_TRUE(TemporaryLookingNames(dir.path()).empty());
}

// A build killed while it writes a page leaves at most a temporary file, and the next build
// removes what earlier killed builds left in every folder it writes.
TEST(TemporaryFiles, NoTemporaryOutlivesTheNextBuild) {
    TempDir out;
    fs::create_directories(out / "index--/0");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputPage page;
        // No exception in the child: it would go on with the parent's tests.
        const SharedFolder folder = OpenedFolder::Open(out.path());
        if (!folder || !page.Open(folder, "index.html", nullptr)) _exit(1);
        page.Write(std::string(size_t{1} << 20, 'x'));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // What a killed build left.
    WriteFile(out / ".zelk-Old123", "half a page");
    WriteFile(out / "index--/0/.zelk-Old456", "half a page");

    UseCentralEuropeanTime();
    ResetProjectForOutput(out.path(), 3);
    CWork work(BuildInputsOf(g_appData));
    EXPECT_TRUE(WriteTwoFolderPages(work));
    EXPECT_TRUE(fs::exists(out / "index.html"));
    EXPECT_TRUE(fs::exists(out / "index--/0/index-2.html"));
    EXPECT_TRUE(TemporaryLookingNames(out.path()).empty());
    EXPECT_TRUE(TemporaryLookingNames(out / "index--/0").empty());
}

// A build killed while it put its pages in place can leave a second, temporary name of an old
// page. The next build sweeps it before it judges the old main page, which then still hands on
// its mode (a page with a second name would not), and no second name of a page stays.
TEST(TemporaryFiles, ASecondNameThatAKilledBuildLeftIsSweptBeforeTheMainPageIsJudged) {
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        TempDir out;
        WriteFile(out / "index.html", "earlier main page");
        ASSERT_EQ(chmod((out / "index.html").c_str(), 0640), 0);
        ASSERT_EQ(link((out / "index.html").c_str(), (out / ".zelk-Keep01").c_str()), 0);
        UseCentralEuropeanTime();
        ResetProjectForOutput(out.path(), mode);
        CWork work(BuildInputsOf(g_appData));
        EXPECT_TRUE(mode == 0 ? [&] {
            IndexBuilder tree(work);
            tree.File(1, "a.txt", 1);
            tree.Finish();
            return work.Writer().WriteSinglePageIndex();
        }()
                              : WriteTwoFolderPages(work));
        EXPECT_EQ(ModeOf(out / "index.html"), 0640u);
        EXPECT_TRUE(TemporaryLookingNames(out.path()).empty());
        struct stat st {};
        ASSERT_EQ(stat((out / "index.html").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_NE(ReadFile(out / "index.html"), "earlier main page");
    }
}

// What appeared in a watched folder: the names created there and the names moved in.
struct FolderEvents {
    std::vector<std::string> created, movedIn;
};

// Reads the events that inotify descriptor fd has queued.
FolderEvents ReadFolderEvents(int fd) {
    FolderEvents events;
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (event->mask & IN_CREATE) events.created.push_back(name);
            if (event->mask & IN_MOVED_TO) events.movedIn.push_back(name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return events;
}

// Every page of a build, also one where none was, is made under a temporary name and moved to
// its own name only once all pages are written: the folder pages first, the main page last.
TEST(TemporaryFiles, PagesAreMovedToTheirNamesAtTheEndTheMainPageLast) {
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        TempDir out;
        UseCentralEuropeanTime();
        ResetProjectForOutput(out.path(), mode);
        const std::string pageFolder = mode == 2 ? out.path() : out / "index--/0";
        for (int build = 0; build < 2; ++build) {
            SCOPED_TRACE(build);
            // One queue for both folders keeps their events in the order they happened.
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, out.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
            // The page folder of mode 3 is there from the second build on.
            if (build == 1 && mode == 3) {
                ASSERT_GE(inotify_add_watch(watch, pageFolder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
            }
            CWork work(BuildInputsOf(g_appData));
            EXPECT_TRUE(WriteTwoFolderPages(work));
            const FolderEvents events = ReadFolderEvents(watch);
            close(watch);
            for (const std::string& name : events.created)
                EXPECT_TRUE(name.starts_with(".zelk-") || name == "index--") << name;
            ASSERT_FALSE(events.movedIn.empty());
            EXPECT_EQ(events.movedIn.back(), "index.html");
            if (build == 1 || mode == 2) {
                EXPECT_EQ(events.movedIn, (std::vector<std::string>{"index-2.html", "index.html"}));
            }
        }
        EXPECT_TRUE(TemporaryLookingNames(out.path()).empty());
        EXPECT_TRUE(TemporaryLookingNames(pageFolder).empty());
    }
}

}  // namespace
