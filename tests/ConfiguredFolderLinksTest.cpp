// Root builds with its output and source folders below a folder of another user, who swaps
// either folder for a link of his: root writes, replaces and removes nothing behind the link and
// publishes nothing behind it, while root's own links, the user's own links and a user's link to
// the user's own folder keep working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "TestUtil.h"
#include "app/Startup.h"
#include "platform/Text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Every byte of every page below folder, one after the other.
std::string PagesBelow(const std::string& folder) {
    std::string all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".html")
            all += ReadFile(it->path().string());
    return all;
}

// The owner of kOtherUid's links as a refused link names him: the uid and, where the user
// database has one (not on every machine), the name.
std::string OtherUserText() {
    const std::optional<std::string> name = NameInUserDatabase(kOtherUid);
    return "uid " + std::to_string(kOtherUid) + (name ? " (" + *name + ")" : "");
}

// dir (0755, root's) holds:
//   X/      kOtherUid's folder, with his output folder X/out/ and source folder X/pub/
//   site/   root's web folder: a root 0600 index.html and index.css, a stray temporary
//   private/ root's 0700 folder with names that only root may see
//   src/    root's source tree
struct ConfiguredFolderLinks : ::testing::Test {
    TempDir dir;
    std::optional<std::string> prefix;

    void SetUp() override {
        prefix = RunnerPrefix();
        if (geteuid() != 0 || !prefix)
            GTEST_SKIP() << "root and setpriv are needed to act as another user";
        ASSERT_TRUE(MakeSharedBuildFolder(dir));
        WriteFile(dir / "X/pub/public-file.txt", "p");
        fs::create_directories(dir / "X/out");
        fs::create_directories(dir / "X/web");
        for (const auto& e : fs::recursive_directory_iterator(dir / "X"))
            ASSERT_EQ(lchown(e.path().c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(chown((dir / "X").c_str(), kOtherUid, kOtherUid), 0);
        for (const char* name : {"index.html", "index.css", ".zelk-AbCdEf"}) {
            WriteFile(dir / ("site/" + std::string(name)), std::string("root's ") + name);
            ASSERT_EQ(chmod((dir / ("site/" + std::string(name))).c_str(), 0600), 0);
            const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / ("site/" + std::string(name))).c_str(), old, 0),
                      0);
        }
        WriteFile(dir / "private/private-name-1.txt", "s");
        ASSERT_EQ(chmod((dir / "private").c_str(), 0700), 0);
    }

    // A project of mode mode from source into output; returns its path.
    std::string Project(const std::string& source, const std::string& output, int mode = 0) {
        const std::string project = dir / "p.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + output +
                               "\n[SOURCE]\nSUBFOLDER=Y\nFOLDER=" + source +
                               "\n[CSS]\nEXTERN=Y\n[TABLE]\nMODE=" + std::to_string(mode) + "\n");
        return project;
    }

    // A silent build of project (at most 60 seconds); shellPrefix goes before the program.
    RunResult Build(const std::string& project, const std::string& shellPrefix = "",
                    const std::string& runFolder = "") {
        return RunProgram(dir, runFolder.empty() ? dir / "run" : runFolder,
                          "/runsilent=" + ShellQuote(project), "timeout 60 " + shellPrefix);
    }

    // Runs command through the shell in dir as kOtherUid; true when it succeeded.
    bool AsOtherUser(const std::string& command) {
        const std::string line =
            "cd " + ShellQuote(dir.path()) + " && " + *prefix + " sh -c " + ShellQuote(command);
        return std::system(line.c_str()) == 0;
    }
};

// kOtherUid swaps his folder X/out, where root builds, for a link to root's web folder. Root's
// build stops before the scan with exit 1 and one line that names the link and its owner; the
// web folder keeps every byte, mode and time, and gets no lock file, in every mode.
TEST_F(ConfiguredFolderLinks, AnotherUsersLinkAtTheOutputFolderIsNotWrittenThrough) {
    ASSERT_TRUE(AsOtherUser("mv X/out X/out.real && ln -s ../site X/out"));
    const auto siteBefore = Snapshot(dir / "site");
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        for (const std::string& output : {dir / "X/out/", dir / "X/out/../out/"}) {
            RunResult r = Build(Project(dir / "src/", output, mode));
            EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(text::Contains(r.err, "output folder")) << r.err;
            EXPECT_TRUE(text::Contains(r.err, (dir / "X/out") + ", owned by " + OtherUserText()))
                << r.err;
            EXPECT_EQ(Snapshot(dir / "site"), siteBefore);
            EXPECT_FALSE(fs::exists(dir / "site/.zelk-lock"));
        }
    }
}

// kOtherUid swaps X/pub, root's source folder, for a link to a folder only root may read. The
// build stops before the scan with exit 1 and one line naming the link and its owner, and no
// page shows a name of that folder.
TEST_F(ConfiguredFolderLinks, AnotherUsersLinkAtTheSourceFolderPublishesNothing) {
    ASSERT_TRUE(AsOtherUser("mv X/pub X/pub.real && ln -s ../private X/pub"));
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        RunResult r = Build(Project(dir / "X/pub/sub/..", dir / "X/out/", mode));
        EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "source folder")) << r.err;
        EXPECT_TRUE(text::Contains(r.err, (dir / "X/pub") + ", owned by " + OtherUserText()))
            << r.err;
        EXPECT_FALSE(text::Contains(PagesBelow(dir.path()), "private-name")) << mode;
        EXPECT_TRUE(HoldsNoPage(dir / "X/out"));
    }
}

// In the window, a refused link is a message box in the window's language, with the link and
// its owner on lines of their own; nothing is scanned or written.
TEST_F(ConfiguredFolderLinks, ARefusedLinkInTheWindowIsAMessageInTheUiLanguage) {
    ASSERT_TRUE(
        AsOtherUser("mv X/out X/out.real && ln -s ../site X/out && "
                    "mv X/pub X/pub.real && ln -s ../private X/pub"));
    const auto siteBefore = Snapshot(dir / "site");
    struct Case {
        std::string source, output;
        int text;
        std::string link;
    } cases[] = {
        {dir / "src/", dir / "X/out/", kRefusedOutputLinkText, dir / "X/out"},
        {dir / "X/pub/", dir / "X/out.real/", kRefusedSourceLinkText, dir / "X/pub"},
    };
    for (int language : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(language) + " " + c.link);
            LoadLanguageAndReset(language);
            g_appData.m_project.m_strSourceFolder = c.source;
            g_appData.m_project.m_strOutputFolder = c.output;
            g_appData.m_project.m_strOutputTitle = "index";
            g_appData.m_project.m_strOutputExt = ".html";
            RecordingObserver observer;
            CWork work(BuildInputsOf(g_appData), &observer);
            work.BuildIndex();
            ASSERT_EQ(observer.errors.size(), 1u);
            EXPECT_FALSE(LanguageTexts[c.text].empty());
            EXPECT_EQ(observer.errors[0].message,
                      LanguageTexts[c.text] + "\n" + c.link + "\n" + OtherUserText());
            EXPECT_EQ(observer.errors[0].caption, LanguageTexts[kRefusedLinkCaption]);
            EXPECT_FALSE(LanguageTexts[kRefusedLinkCaption].empty());
            EXPECT_TRUE(work.m_bFailed);
            EXPECT_EQ(work.Scanner().m_nTotalFolders, 0u);
            EXPECT_EQ(observer.ended, 1);
        }
    }
    EXPECT_EQ(Snapshot(dir / "site"), siteBefore);
    EXPECT_TRUE(HoldsNoPage(dir / "X/out.real"));
    LoadLanguageAndReset();
}

// The links that keep working, each build ending with the main page where the link leads and
// the source's names in it.
TEST_F(ConfiguredFolderLinks, OwnLinksAndLinksToTheLinkOwnersFoldersKeepWorking) {
    // kOtherUid's own output folder is a link to a root folder that all may write.
    fs::create_directories(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    ASSERT_TRUE(
        AsOtherUser("ln -s ../shared X/shared-link && ln -s ../src X/src-link && "
                    "ln -s web X/web-link"));
    // The runtime and Documents folders of kOtherUid's build.
    for (const char* mine : {"urun", "docs"}) {
        fs::create_directories(dir / mine);
        ASSERT_EQ(chown((dir / mine).c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(chmod((dir / mine).c_str(), 0700), 0);
    }
    ASSERT_EQ(symlink("site", (dir / "root-site").c_str()), 0);
    ASSERT_EQ(symlink("src", (dir / "root-src").c_str()), 0);
    struct Case {
        const char* what;
        std::string source, output;
        std::string pages;  // where the main page goes
        bool asOtherUser;
        std::string shellPrefix;
    } cases[] = {
        {"root's own links", dir / "root-src/", dir / "root-site/", dir / "site", false, ""},
        {"the user's own links when the user builds", dir / "X/src-link", dir / "X/shared-link/",
         dir / "shared", true, ""},
        {"a user's link to his own folder when root builds", dir / "src/", dir / "X/web-link/",
         dir / "X/web", false, ""},
        {"relative paths", "src", "X/web-link/", dir / "X/web", false,
         "env -C " + ShellQuote(dir.path()) + " "},
        {"paths with ..", dir / "X/../src/sub/..", dir / "X/web/../web-link/..//web", dir / "X/web",
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = c.pages + "/index.html";
        fs::remove(page);
        const std::string project = Project(c.source, c.output, 2);
        RunResult r = c.asOtherUser ? Build(project, *prefix + " ", dir / "urun")
                                    : Build(project, c.shellPrefix);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        EXPECT_TRUE(text::Contains(ReadFile(page), "a.txt")) << page;
        EXPECT_TRUE(text::Contains(ReadFile(c.pages + "/index-2.html"), "b.txt"));
    }
}

// A child process that runs command through the shell and is ended by its id.
class Background {
public:
    explicit Background(const std::string& command) {
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
    }
    ~Background() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// While root builds again and again, kOtherUid swaps X/out and X/pub between his folders and
// links to root's web folder and private folder. Whatever each build meets, nothing outside
// his folders is written and no page shows a private name.
TEST_F(ConfiguredFolderLinks, SwappingThePathsDuringBuildsWritesNothingOutside) {
    const auto siteBefore = Snapshot(dir / "site");
    const auto privateBefore = Snapshot(dir / "private");
    ASSERT_TRUE(
        AsOtherUser("ln -s ../site X/out-link && ln -s ../private X/pub-link && "
                    "mkdir -p X/out2 X/pub2 && cp X/pub/* X/pub2/"));
    const std::string swap =
        "while :; do mv -T X/out-link X/out; mv -T X/out2 X/out-link; mv -T X/out X/out2; "
        "mv -T X/out-link X/out; mv -T X/pub-link X/pub; mv -T X/pub2 X/pub-link; "
        "mv -T X/pub X/pub2; mv -T X/pub-link X/pub; done 2>/dev/null";
    // The swapping loop ends by itself after a minute should the test not end it first.
    Background swapper("cd " + ShellQuote(dir.path()) + " && exec timeout 60 " + *prefix +
                       " sh -c " + ShellQuote(swap));
    ASSERT_TRUE(swapper.running());
    const std::string project = Project(dir / "X/pub/", dir / "X/out/", 2);
    int builds = 0, built = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (builds < 200 && std::chrono::steady_clock::now() < end) {
        RunResult r = Build(project);
        ++builds;
        ASSERT_TRUE(r.code == kExitBuilt || r.code == kExitBuildFailed) << r.err;
        built += r.code == kExitBuilt;
    }
    EXPECT_GT(builds, 0);
    EXPECT_EQ(Snapshot(dir / "site"), siteBefore);
    EXPECT_EQ(Snapshot(dir / "private"), privateBefore);
    EXPECT_FALSE(text::Contains(PagesBelow(dir / "X"), "private-name"));
    std::printf("%d builds, %d whole\n", builds, built);
}

}  // namespace
