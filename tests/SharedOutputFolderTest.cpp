// Root builds into output folders that other users may write or own: no page is written through
// another user's link, not even the folder owner's; a page folder swapped for a link while the
// pages are written gets no page; an old page with a second name, or one in a folder that others
// may write, hands on no mode.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "job/Work.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder that other users may pass through (mkdtemp makes it 0700), with an output
// folder out/ and a source tree src/ of a few files.
class SharedOutputFolder : public ::testing::Test {
protected:
    void SetUp() override {
        prefix_ = RunnerPrefix();
        if (geteuid() != 0 || !prefix_)
            GTEST_SKIP() << "root and setpriv are needed to act as another user";
        ASSERT_TRUE(MakeSharedBuildFolder(dir_));
        fs::create_directories(dir_ / "out");
    }

    // A project that indexes src/ into out/ with the extra lines given (which go on the source
    // section); returns its path.
    std::string Project(const std::string& extra) {
        const std::string project = dir_ / "p.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir_ / "out/") +
                               "\n[SOURCE]\nFOLDER=" + (dir_ / "src/") + "\n" + extra);
        return project;
    }

    // A silent build of project as root (at most 60 seconds); shellPrefix (shell words) goes
    // before the program.
    RunResult Build(const std::string& project, const std::string& shellPrefix = "") {
        return RunProgram(dir_, dir_ / "run", "/runsilent=" + ShellQuote(project),
                          "timeout 60 " + shellPrefix);
    }

    // Runs command through the shell in the temporary folder as the other user; true when it
    // succeeded.
    bool AsOtherUser(const std::string& command) {
        const std::string line =
            "cd " + ShellQuote(dir_.path()) + " && " + *prefix_ + " sh -c " + ShellQuote(command);
        return std::system(line.c_str()) == 0;
    }

    TempDir dir_;
    std::optional<std::string> prefix_;
};

}  // namespace

// The output folder belongs to another user, who puts links of his at the names of the pages
// and the style sheet (to a root file, or dangling where root would make one), or makes the
// page folder of mode 3 himself with such a link in it. Root's build follows none of them: the
// page, or the page folder that is not root's, is refused as one that cannot be written (exit
// 1), the link stays, and the files they name are untouched or not made.
TEST_F(SharedOutputFolder, RootDoesNotWriteThroughTheLinksOfTheFolderOwner) {
    struct Case {
        const char* name;  // in out/
        int mode;
        const char* target;   // in victim/
        const char* refused;  // in out/: what the error names
    } cases[] = {
        {"index.html", 0, "config", "index.html"},
        {"index.html", 0, "made", "index.html"},
        {"index.css", 0, "config", "index.css"},
        {"index-2.html", 2, "made", "index-2.html"},
        {"index--/0/index-2.html", 3, "config", "index--"},
    };
    WriteFile(dir_ / "victim/config", "secret");
    ASSERT_EQ(chmod((dir_ / "victim/config").c_str(), 0600), 0);
    ASSERT_EQ(chown((dir_ / "out").c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(chmod((dir_ / "out").c_str(), 0755), 0);
    const auto victimBefore = Snapshot(dir_ / "victim");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.target);
        const std::string project =
            Project("[TABLE]\nMODE=" + std::to_string(c.mode) + "\n[CSS]\nEXTERN=Y\n");
        const std::string page = dir_ / ("out/" + std::string(c.name));
        const std::string target = dir_ / ("victim/" + std::string(c.target));
        ASSERT_TRUE(AsOtherUser("rm -rf out/* && mkdir -p \"$(dirname " + ShellQuote(page) +
                                ")\" && ln -s " + ShellQuote(target) + " " + ShellQuote(page)));

        RunResult r = Build(project);
        EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Cannot open file for writing ... " +
                                              (dir_ / ("out/" + std::string(c.refused)))))
            << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Permission denied")) << r.err;
        EXPECT_EQ(Snapshot(dir_ / "victim"), victimBefore);
        EXPECT_EQ(fs::read_symlink(page), target);
    }
}

// In a sticky folder that all may write, another user gives a root file that he may write (mode
// 0666) a second name at the page's name. Root's rebuild makes a page of the usual mode, not
// one that user may write, and the file he linked keeps its contents and mode.
TEST_F(SharedOutputFolder, AnOldPageWithASecondNameHandsOnNoMode) {
    const std::string project = Project("");
    ASSERT_EQ(chmod((dir_ / "out").c_str(), 01777), 0);
    WriteFile(dir_ / "victim/shared", "root's file");
    ASSERT_EQ(chmod((dir_ / "victim/shared").c_str(), 0666), 0);
    ASSERT_TRUE(AsOtherUser("ln victim/shared out/index.html"))
        << "the second name could not be made";

    RunResult r = Build(project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    struct stat st {};
    ASSERT_EQ(lstat((dir_ / "out/index.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, NewFileMode());
    EXPECT_TRUE(text::Contains(ReadFile(dir_ / "out/index.html"), "a.txt"));
    EXPECT_EQ(ReadFile(dir_ / "victim/shared"), "root's file");
    EXPECT_EQ(ModeOf(dir_ / "victim/shared"), 0666u);
}

// A root file that another user may write with one name, planted at the page's name in a
// sticky folder that all may write (root's lock file of another such folder, linked there and
// its first name removed; a root 0660 file of a group he is in, likewise), hands root's rebuilt
// page neither its mode nor its group: the page gets the umask's mode and root's group, and
// the planted file keeps its own. In a folder only root may write, a page of root's keeps its
// mode less the umask (022), as if it were made with it, and its group: a 0640 page stays so,
// a 0666 one becomes 0644, also one planted while the folder was open to all and closed since.
// The planter may not write the rebuilt page.
TEST_F(SharedOutputFolder, APlantedPageHandsOnItsModeOnlyInAFolderNobodyElseMayWrite) {
    struct Case {
        const char* what;
        mode_t folderMode;  // while the file is planted
        mode_t buildMode;   // the folder's mode at the rebuild
        mode_t fileMode;
        gid_t fileGroup;
        const char* planter;  // setpriv words of the user who plants the file; empty: none
        mode_t pageMode;      // the rebuilt page's
        gid_t pageGroup;
    } cases[] = {
        {"the lock file of a folder that all may write", 01777, 01777, 0666, 0,
         "--reuid=2001 --regid=2001 --clear-groups", 0644, getegid()},
        {"a file of a group he is in", 01777, 01777, 0660, 100,
         "--reuid=2001 --regid=100 --clear-groups", 0644, getegid()},
        {"a file he may write, planted while the folder was open to all", 01777, 0755, 0666, 0,
         "--reuid=2001 --regid=2001 --clear-groups", 0644, 0},
        {"a 0640 page in a folder only root may write", 0755, 0755, 0640, 100, "", 0640, 100},
        {"a 0666 page in a folder only root may write", 0755, 0755, 0666, 100, "", 0644, 100},
        {"a 0771 page in a folder only root may write", 0755, 0755, 0771, 100, "", 0751, 100},
    };
    const std::string project = Project("");
    const std::string umask022 = "sh -c " + ShellQuote("umask 022 && exec \"$0\" \"$@\"");
    const std::string page = dir_ / "out/index.html";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "out");
        fs::remove_all(dir_ / "a");
        fs::create_directories(dir_ / "out");
        ASSERT_EQ(chmod((dir_ / "out").c_str(), c.folderMode), 0);
        int planted = -1;
        if (*c.planter) {
            // The file starts in a folder that all may write, as root's lock file there.
            fs::create_directories(dir_ / "a");
            ASSERT_EQ(chmod((dir_ / "a").c_str(), 0777), 0);
            const std::string original = dir_ / "a/.zelk-lock";
            if (c.fileMode == 0666) {
                const FolderLock lock(dir_ / "a");
                ASSERT_TRUE(lock.held());
            } else {
                WriteFile(original, "root's file");
                ASSERT_EQ(chown(original.c_str(), 0, c.fileGroup), 0);
            }
            ASSERT_EQ(chmod(original.c_str(), c.fileMode), 0);
            ASSERT_EQ(ModeOf(original), c.fileMode);
            const std::string plant = "cd " + ShellQuote(dir_.path()) + " && setpriv " + c.planter +
                                      " sh -c " +
                                      ShellQuote(
                                          "ln a/.zelk-lock out/index.html && rm "
                                          "a/.zelk-lock");
            ASSERT_EQ(std::system(plant.c_str()), 0) << "the file could not be planted";
            // Kept open, to see afterwards what became of it.
            planted = open(page.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(planted, 0);
        } else {
            ASSERT_EQ(Build(project, umask022).code, kExitBuilt);
            ASSERT_EQ(chown(page.c_str(), 0, c.fileGroup), 0);
            ASSERT_EQ(chmod(page.c_str(), c.fileMode), 0);
        }
        ASSERT_EQ(chmod((dir_ / "out").c_str(), c.buildMode), 0);
        struct stat before {};
        ASSERT_EQ(lstat(page.c_str(), &before), 0);
        ASSERT_EQ(before.st_nlink, 1u);
        ASSERT_EQ(before.st_uid, 0u);

        RunResult r = Build(project, umask022);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat(page.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, c.pageMode);
        EXPECT_EQ(st.st_gid, c.pageGroup);
        const std::string rebuilt = ReadFile(page);
        EXPECT_TRUE(text::Contains(rebuilt, "a.txt"));
        if (planted >= 0) {
            struct stat old {};
            ASSERT_EQ(fstat(planted, &old), 0);
            EXPECT_NE(old.st_ino, st.st_ino);
            EXPECT_EQ(old.st_mode & 07777, c.fileMode);
            EXPECT_EQ(old.st_gid, c.fileGroup);
            EXPECT_EQ(old.st_size, before.st_size);
            close(planted);
            const std::string write = "cd " + ShellQuote(dir_.path()) + " && setpriv " + c.planter +
                                      " sh -c " + ShellQuote("printf x >> out/index.html") +
                                      " 2>/dev/null";
            EXPECT_NE(std::system(write.c_str()), 0) << "the planter may write the page";
            EXPECT_TRUE(ReadFile(page) == rebuilt) << "the planter wrote into the page";
        }
    }
}

namespace {

// A process of the other user that, until told to stop, now and then swaps one of some page
// folders with a link of his (renameat2 with RENAME_EXCHANGE) for a few milliseconds. It always
// swaps back before it stops.
class FolderSwapper {
public:
    // Each swap takes a folder and the target of the link to put in its place.
    FolderSwapper(const std::vector<std::pair<std::string, std::string>>& swaps) {
        // Everything the child needs is made before the fork: it calls only the system.
        for (const auto& [folder, target] : swaps)
            swaps_.push_back({folder, folder.substr(0, folder.rfind('/') + 1) + ".swap", target});
        shared_ = static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                            MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        if (shared_ == MAP_FAILED) {
            shared_ = nullptr;
            return;
        }
        new (shared_) Shared();
        pid_ = fork();
        if (pid_ == 0) Run();
    }
    ~FolderSwapper() {
        Stop();
        if (shared_) munmap(shared_, sizeof(Shared));
    }
    bool started() const { return pid_ > 0; }
    // Stops the swaps, after the one under way is undone; returns the swaps made.
    long Stop() {
        if (pid_ > 0) {
            shared_->stop = true;
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return shared_ ? shared_->swaps.load() : 0;
    }

private:
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
    };

    struct Swap {
        std::string folder, link, target;
    };

    [[noreturn]] void Run() {
        if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
            setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
            _exit(1);
        uint32_t seed = static_cast<uint32_t>(getpid());
        auto random = [&seed](uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % below;
        };
        auto sleepMicroseconds = [](uint32_t us) {
            const timespec wait{0, static_cast<long>(us) * 1000};
            nanosleep(&wait, nullptr);
        };
        while (!shared_->stop) {
            // Mostly the folders are where the build made them, so that it gets far; now and
            // then one of them is a link for a while.
            sleepMicroseconds(2000 + random(15000));
            const Swap& swap = swaps_[random(static_cast<uint32_t>(swaps_.size()))];
            // Fails while the folder above is swapped itself, or not made yet.
            symlink(swap.target.c_str(), swap.link.c_str());
            if (renameat2(AT_FDCWD, swap.folder.c_str(), AT_FDCWD, swap.link.c_str(),
                          RENAME_EXCHANGE) != 0)
                continue;
            ++shared_->swaps;
            sleepMicroseconds(1000 + random(4000));
            renameat2(AT_FDCWD, swap.folder.c_str(), AT_FDCWD, swap.link.c_str(), RENAME_EXCHANGE);
        }
        _exit(0);
    }

    std::vector<Swap> swaps_;
    Shared* shared_ = nullptr;
    pid_t pid_ = -1;
};

}  // namespace

// Root builds a tree of some thousands of folders in mode 3 with umask 000 into an output folder
// that everyone may write (not sticky), so that everyone may also rename what is in the page
// folders. Meanwhile another user now and then swaps the folder of page folders, or page folder
// 1, with a link of his to a folder of root's that looks like it (with root 0600 files at page
// names). Build after build, nothing is made, removed or changed there: each build succeeds or
// fails with exit 1 and one line, and no temporary file is left behind.
TEST_F(SharedOutputFolder, PageFoldersSwappedForLinksDuringTheBuildGetNoPage) {
    // 2,101 folders: page folders 0, 1 and 2.
    for (int i = 0; i < 42; ++i)
        for (int j = 0; j < 49; ++j)
            fs::create_directories(dir_ / ("src/d" + std::to_string(i) + "/e" + std::to_string(j)));
    const std::string project = Project("EMPTYFOLDER=Y\n[TABLE]\nMODE=3\n");
    ASSERT_EQ(chmod((dir_ / "out").c_str(), 0777), 0);
    for (const char* secret : {"victim/secret", "victim/0/index-5.html", "victim/1/index-1001.html",
                               "victim/2/index-2001.html"}) {
        WriteFile(dir_ / secret, "root's own");
        ASSERT_EQ(chmod((dir_ / secret).c_str(), 0600), 0);
    }
    const std::string umask000 = "sh -c " + ShellQuote("umask 000 && exec \"$0\" \"$@\"");
    // The page folders exist, made by root with every permission, before the swaps start.
    ASSERT_EQ(Build(project, umask000).code, kExitBuilt);
    ASSERT_EQ(ModeOf(dir_ / "out/index--/1"), 0777u);
    const auto victimBefore = Snapshot(dir_ / "victim");
    FolderSwapper swapper(
        {{dir_ / "out/index--", dir_ / "victim"}, {dir_ / "out/index--/1", dir_ / "victim/1"}});
    ASSERT_TRUE(swapper.started());
    int builds = 0;
    int built = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (builds < 20 && (builds < 3 || std::chrono::steady_clock::now() < deadline)) {
        SCOPED_TRACE(builds);
        RunResult r = Build(project, umask000);
        ++builds;
        if (r.code == kExitBuilt) ++built;
        EXPECT_TRUE(r.code == kExitBuilt || r.code == kExitBuildFailed) << r.code << ": " << r.err;
        if (r.code != kExitBuilt) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_EQ(Snapshot(dir_ / "victim"), victimBefore);
    }
    const long swaps = swapper.Stop();
    std::printf("%d builds (%d built) while %ld swaps were made\n", builds, built, swaps);
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(Snapshot(dir_ / "victim"), victimBefore);
    // Wherever the swaps left the page folders, no temporary is in any of them.
    for (auto it = fs::recursive_directory_iterator(dir_ / "out");
         it != fs::recursive_directory_iterator(); ++it)
        EXPECT_FALSE(it->path().filename().string().starts_with(".zelk-") &&
                     it->path().filename().string().size() == 12)
            << it->path();
    // With the swaps undone, the next build writes every page into its folder.
    RunResult r = Build(project, umask000);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "out/index--/1/index-1000.html"));
}
