// Builds into an output folder with the sticky bit (1777), where the kernel lets a user replace
// or remove only his own files unless the folder is his or he is root: another user's page
// there stops a build of the second user before anything is written, with one line that names
// the page, its owner and the sticky bit, and leaves that page with its one name; the builder's
// own pages there, a builder's own sticky folder and root's builds keep working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "job/Work.h"
#include "platform/Text.h"
#include "writer/PageWriter.h"

namespace fs = std::filesystem;

namespace {

// The owner of a page as a refusal names him: the uid and, where the user database has one
// (not on every machine), the name.
std::string OwnerText(uid_t uid) {
    const std::optional<std::string> name = NameInUserDatabase(uid);
    return "uid " + std::to_string(uid) + (name ? " (" + *name + ")" : "");
}

// dir (0755, root's) holds the source tree src/ (a.txt, sub/b.txt), the output folder out/
// (root's, 1777, like /tmp) and a runtime folder for each builder: run/ for root, run-other/
// for kNobody, who builds as a second user.
class StickyOutputFolder : public ::testing::Test {
protected:
    void SetUp() override {
        prefix_ = RunnerPrefix();
        if (geteuid() != 0 || !prefix_ || prefix_->empty())
            GTEST_SKIP() << "root and setpriv are needed to build as a second user";
        ASSERT_TRUE(MakeSharedBuildFolder(dir_));
        fs::create_directories(out_);
        ASSERT_EQ(chmod(out_.c_str(), 01777), 0);
        fs::create_directories(dir_ / "run-other");
        ASSERT_EQ(chown((dir_ / "run-other").c_str(), kNobody.uid, kNobody.gid), 0);
        ASSERT_EQ(chmod((dir_ / "run-other").c_str(), 0700), 0);
    }

    // A project of mode mode that indexes src/ with its subfolders into out/, with an external
    // style sheet when cssExtern is set; returns its path.
    std::string Project(int mode, bool cssExtern) {
        const std::string project = dir_ / "p.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + out_ +
                               "/\n[SOURCE]\nFOLDER=" + (dir_ / "src/") +
                               "\nSUBFOLDER=Y\n[TABLE]\nMODE=" + std::to_string(mode) +
                               "\n[CSS]\nEXTERN=" + (cssExtern ? "Y" : "N") + "\n");
        return project;
    }

    // A silent build of project by builder, root or kNobody (at most 60 seconds).
    RunResult BuildAs(uid_t builder, const std::string& project) {
        if (builder == 0)
            return RunProgram(dir_, dir_ / "run", "/runsilent=" + ShellQuote(project),
                              "timeout 60");
        EXPECT_EQ(builder, kNobody.uid);
        return RunProgram(dir_, dir_ / "run-other", "/runsilent=" + ShellQuote(project),
                          "timeout 60 " + *prefix_);
    }

    // Puts a page of owner (mode 0664, group kNobody's, so that kNobody may write it) at name
    // in out/, in place of whatever is there; returns its path.
    std::string PutPage(const std::string& name, uid_t owner, const std::string& text) {
        const std::string page = out_ + "/" + name;
        fs::remove(page);
        WriteFile(page, text);
        EXPECT_EQ(chown(page.c_str(), owner, kNobody.gid), 0);
        EXPECT_EQ(chmod(page.c_str(), 0664), 0);
        return page;
    }

    // The names in out/ that are temporaries (keepers, pages not moved); the lock is none.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(out_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".zelk-") && name != kFolderLockName) found.push_back(name);
        }
        return found;
    }

    // Every name in out/ with its status and contents (Snapshot), the lock left out: who
    // held it last is no page.
    std::map<std::string, std::string> Pages() const {
        std::map<std::string, std::string> pages = Snapshot(out_);
        pages.erase(kFolderLockName);
        return pages;
    }

    TempDir dir_;
    const std::string out_ = dir_ / "out";
    std::optional<std::string> prefix_;
};

}  // namespace

// The second user has built into root's sticky folder before; then another user's page (root's
// or a third user's, which he may write but not replace there) comes to one of the names: a
// folder page, the main page, the style sheet of mode 3. Each of two builds stops with exit 1
// and one line that names the page, its owner and the sticky bit, before anything is written:
// the folder stays as it was, that page keeps its one name, contents, mode and owner, and no
// second name or temporary is left.
TEST_F(StickyOutputFolder, AnotherUsersPageStopsTheBuildBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        int mode;
        bool cssExtern;
        const char* name;
        uid_t owner;
    } cases[] = {
        {"a folder page of root's", 2, false, "index-2.html", 0},
        {"the main page of root's", 0, false, "index.html", 0},
        {"the style sheet of a third user's", 3, true, "index.css", kMemberA.uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        ASSERT_EQ(chmod(out_.c_str(), 01777), 0);
        const std::string project = Project(c.mode, c.cssExtern);
        ASSERT_EQ(BuildAs(kNobody.uid, project).code, kExitBuilt);
        const std::string page = PutPage(c.name, c.owner, "another user's page");
        const auto before = Pages();

        for (int build = 1; build <= 2; ++build) {
            SCOPED_TRACE("build " + std::to_string(build));
            RunResult r = BuildAs(kNobody.uid, project);
            EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(text::Contains(r.err, page + ": it belongs to " + OwnerText(c.owner)))
                << r.err;
            EXPECT_TRUE(text::Contains(r.err, "sticky bit")) << r.err;
            struct stat st {};
            ASSERT_EQ(lstat(page.c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 1u);
            EXPECT_EQ(st.st_uid, c.owner);
            EXPECT_EQ(st.st_gid, kNobody.gid);
            EXPECT_EQ(st.st_mode & 07777, 0664u);
            EXPECT_EQ(ReadFile(page), "another user's page");
            EXPECT_EQ(Temporaries(), std::vector<std::string>());
            EXPECT_EQ(Pages(), before);
        }
    }
}

// Where the sticky bit keeps no page from the builder, the build replaces it as anywhere else,
// each old page with its one name, no temporary left: the builder's own pages in root's sticky
// folder (which then get their keepers), a page of root's in the builder's own sticky folder,
// another user's page in a sticky folder for root, who may replace any file.
TEST_F(StickyOutputFolder, BuildsThatMayReplaceEveryPageThereStillWork) {
    struct Case {
        const char* what;
        uid_t folderOwner;
        uid_t builder;
        uid_t pageOwner;
    } cases[] = {
        {"the builder's own page in root's folder", 0, kNobody.uid, kNobody.uid},
        {"root's page in the builder's own folder", kNobody.uid, kNobody.uid, 0},
        {"another user's page in root's folder, built by root", 0, 0, kNobody.uid},
        {"a third user's page in another user's folder, built by root", kNobody.uid, 0,
         kMemberA.uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        ASSERT_EQ(chown(out_.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(out_.c_str(), 01777), 0);
        const std::string project = Project(2, false);
        for (const char* name : {"index.html", "index-2.html"}) PutPage(name, c.pageOwner, "old");

        RunResult r = BuildAs(c.builder, project);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        for (const char* name : {"index.html", "index-2.html"}) {
            SCOPED_TRACE(name);
            const std::string page = out_ + "/" + name;
            struct stat st {};
            ASSERT_EQ(lstat(page.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.builder);
            EXPECT_EQ(st.st_nlink, 1u);
            // The main page lists a.txt, the page of sub/ b.txt.
            EXPECT_TRUE(text::Contains(ReadFile(page),
                                       std::string(name) == "index.html" ? "a.txt" : "b.txt"));
        }
        EXPECT_EQ(Temporaries(), std::vector<std::string>());
    }
}

// In the window, the refused page is a message box in the window's language, with the page and
// its owner on lines of their own; nothing is written.
TEST_F(StickyOutputFolder, AnotherUsersPageInTheWindowIsAMessageInTheUiLanguage) {
    const std::string page = PutPage("index-2.html", 0, "root's page");
    // The folder itself changes: the first build makes the lock.
    auto pagesInOut = [this] {
        std::map<std::string, std::string> pages = Pages();
        pages.erase(".");
        return pages;
    };
    const auto before = pagesInOut();
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        // The build runs in a child process of the second user; it tells what it saw by its
        // exit code, and why on standard error.
        const int seen = AsUser(kNobody, [&] {
            LoadLanguageAndReset(language);
            CProjectSettings& p = g_appData.m_project;
            p.m_strSourceFolder = dir_ / "src/";
            p.m_strOutputFolder = out_ + "/";
            p.m_strOutputTitle = "index";
            p.m_strOutputExt = ".html";
            p.m_strSubfolder = "Y";
            p.m_nMode = 2;
            RecordingObserver observer;
            CWork work(BuildInputsOf(g_appData), &observer);
            work.BuildIndex();
            const std::string message =
                LanguageTexts[kOthersPageText] + "\n" + page + "\n" + OwnerText(0);
            if (LanguageTexts[kOthersPageText].empty() ||
                LanguageTexts[kOthersPageText + 1].empty())
                return 1;
            if (observer.errors.size() != 1 || observer.errors[0].message != message ||
                observer.errors[0].caption != LanguageTexts[kOthersPageText + 1]) {
                for (const auto& error : observer.errors)
                    fprintf(stderr, "seen: %s | %s\n", error.message.c_str(),
                            error.caption.c_str());
                return 2;
            }
            return work.m_bFailed && observer.ended == 1 ? 0 : 3;
        });
        EXPECT_EQ(seen, 0);
        EXPECT_EQ(pagesInOut(), before);
    }
}

// A page is refused when it is opened, in words, wherever the sticky bit of the folder that
// holds it keeps it from the user: so also the page that the user's own link leads to in
// another folder, which no look at the output folder finds beforehand. Where the kernel lets
// the user replace it (the user's own page, the user's own folder, a folder without the sticky
// bit, root), it is opened as before.
TEST_F(StickyOutputFolder, APageThatTheStickyBitKeepsIsRefusedWhenItIsOpened) {
    struct Case {
        const char* what;
        uid_t folderOwner;
        mode_t folderMode;
        User builder;
        uid_t pageOwner;
        bool throughLink;  // opened as mine/index.html, the builder's link to the page
        bool refused;
    } cases[] = {
        {"root's page in root's folder", 0, 01777, kNobody, 0, false, true},
        {"a third user's page in root's folder", 0, 01777, kNobody, kMemberA.uid, false, true},
        {"root's page through the builder's own link", 0, 01777, kNobody, 0, true, true},
        {"the builder's own page in root's folder", 0, 01777, kNobody, kNobody.uid, false, false},
        {"root's page in the builder's own folder", kNobody.uid, 01777, kNobody, 0, false, false},
        {"root's page in root's folder without the sticky bit", 0, 0777, kNobody, 0, false, false},
        {"another user's page, opened by root", kNobody.uid, 01777, kRoot, kMemberA.uid, false,
         false},
    };
    fs::create_directories(dir_ / "mine");
    ASSERT_EQ(chown((dir_ / "mine").c_str(), kNobody.uid, kNobody.gid), 0);
    ASSERT_EQ(lchown((dir_ / "mine").c_str(), kNobody.uid, kNobody.gid), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chown(out_.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(out_.c_str(), c.folderMode), 0);
        const std::string page = PutPage("index.html", c.pageOwner, "old page");
        const std::string link = dir_ / "mine/index.html";
        fs::remove(link);
        fs::create_symlink(page, link);
        ASSERT_EQ(lchown(link.c_str(), kNobody.uid, kNobody.gid), 0);
        const std::string folder = c.throughLink ? dir_ / "mine" : out_;
        const std::string opened = folder + "/index.html";
        const std::string expected = opened + ": " + (c.throughLink ? page + ": " : "") +
                                     "it belongs to " + OwnerText(c.pageOwner) +
                                     ", and the sticky bit of its folder";
        // The page is opened in a child process of the builder: 0 opened, 1 refused in the
        // words expected, 2 refused otherwise (the reason on standard error).
        const int seen = AsUser(c.builder, [&] {
            OutputPage out;
            std::string error;
            if (out.Open(FolderAt(folder), "index.html", &error)) return 0;
            if (error.starts_with(expected)) return 1;
            fprintf(stderr, "refused: %s\n", error.c_str());
            return 2;
        });
        EXPECT_EQ(seen, c.refused ? 1 : 0);
        EXPECT_EQ(ReadFile(page), "old page");
        EXPECT_EQ(Temporaries(), std::vector<std::string>());
    }
}
