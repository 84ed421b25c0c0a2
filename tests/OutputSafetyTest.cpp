// What a build may and may not do to the user's files: one build at a time per output folder,
// only regular project files, and old pages replaced with their permissions, group and links.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "WriterTestUtil.h"
#include "app/Startup.h"
#include "data/LanguageTexts.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/IniFile.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Runs a silent build of project (at most 20 seconds); prefix goes before the program.
RunResult RunSilent(const TempDir& dir, const std::string& project,
                    const std::string& prefix = "") {
    return RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(project),
                      "timeout 20 " + prefix);
}

// A project that indexes src/ into out/ with the extra lines given; returns its path.
std::string WriteProject(const TempDir& dir, const std::string& extra = "") {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "src/sub/b.txt", "b");
    fs::create_directories(dir / "out");
    const std::string project = dir / "p.zelk";
    WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                           "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n" + extra);
    return project;
}

// Makes the project of dir (WriteProject) the window's, in language, with the page title given
// and the extension ".html", ready for the window's build job.
void SetUpWindowProject(const TempDir& dir, int language, const std::string& title) {
    WriteProject(dir);
    LoadLanguageAndReset(language);
    g_appData.m_bSilent = false;
    g_appData.m_project.m_strSourceFolder = dir / "src/";
    g_appData.m_project.m_strOutputFolder = dir / "out/";
    g_appData.m_project.m_strOutputTitle = title;
    g_appData.m_project.m_strOutputExt = ".html";
}

}  // namespace

// A second build into an output folder that a build is writing stops before it scans, with
// exit code 3 and one line that names the folder, in English as every silent line, also for a
// user whose window speaks German; once the folder is free, it builds (in that user's language).
TEST(OutputSafety, SecondBuildIntoABusyOutputFolderStops) {
    struct Case {
        const char* langFile;
        const char* pageLanguage;  // of the pages the free folder then gets
    } cases[] = {{"english.lang", "en"}, {"deutsch.lang", "de"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.langFile);
        TempDir dir;
        const std::string project = WriteProject(dir);
        WriteFile(dir / "docs/Ovantu Tesvora/config.ini",
                  std::string("[CONFIG]\nLANGFILE=") + c.langFile + "\n");
        {
            FolderLock busy(dir / "out");
            ASSERT_TRUE(busy.held());
            RunResult r = RunSilent(dir, project);
            EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
            EXPECT_TRUE(
                r.err.starts_with("zelkgen: another build is writing into this output "
                                  "folder: " +
                                  (dir / "out/")))
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(HoldsNoPage(dir / "out"));
        }
        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        // The configuration was read: the page speaks its language.
        EXPECT_TRUE(text::Contains(ReadFile(dir / "out/index.html"),
                                   std::string("<html lang=\"") + c.pageLanguage + "\">"));
        // The build let go of the folder when it ended.
        FolderLock after(dir / "out");
        EXPECT_TRUE(after.held());
    }
}

// In the window the busy folder is a message box in the language of the window, and the build
// ends as cancelled without a page.
TEST(OutputSafety, BusyOutputFolderInTheWindowIsAMessageInTheUiLanguage) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        TempDir dir;
        WriteProject(dir);
        LoadLanguageAndReset(language);
        g_appData.m_bSilent = false;
        g_appData.m_project.m_strSourceFolder = dir / "src/";
        g_appData.m_project.m_strOutputFolder = dir / "out/";
        g_appData.m_project.m_strOutputTitle = "index";
        g_appData.m_project.m_strOutputExt = ".html";
        FolderLock busy(dir / "out");
        ASSERT_TRUE(busy.held());
        RecordingObserver observer;
        CWork work(BuildInputsOf(g_appData), &observer);
        work.BuildIndex();
        ASSERT_EQ(observer.errors.size(), 1u);
        const std::string& message = observer.errors[0].message;
        EXPECT_FALSE(LanguageTexts[1850].empty());
        EXPECT_TRUE(text::Contains(message, LanguageTexts[1850])) << message;
        EXPECT_TRUE(text::Contains(message, dir / "out/")) << message;
        EXPECT_TRUE(work.m_bCancel);
        EXPECT_TRUE(work.m_bOutputBusy);
        EXPECT_EQ(work.Scanner().m_nTotalFolders, 0u);  // nothing was scanned
        EXPECT_EQ(observer.ended, 1);
        EXPECT_TRUE(HoldsNoPage(dir / "out"));
    }
    LoadLanguageAndReset();
}

// Only a regular file is read as a project, and only up to a size far above any real one; a
// pipe, a device or a huge file ends the run with one line instead of waiting or running out of
// memory.
TEST(OutputSafety, ProjectThatIsNotARegularFileOfSaneSizeIsRefused) {
    TempDir dir;
    WriteProject(dir);
    ASSERT_EQ(mkfifo((dir / "fifo.zelk").c_str(), 0600), 0);
    {
        std::string big = ReadFile(dir / "p.zelk") + "[X]\n";
        big += std::string(kMaxIniFileSize, ';');
        WriteFile(dir / "big.zelk", big);
    }
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {dir / "fifo.zelk", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "big.zelk", "larger than"},
    };
    for (const Case& c : cases) {
        RunResult r = RunSilent(dir, c.path);
        EXPECT_EQ(r.code, kExitNothingToBuild) << c.path << ": " << r.err;
        EXPECT_TRUE(text::Contains(r.err, c.why)) << r.err;
        EXPECT_TRUE(text::Contains(r.err, c.path)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(HoldsNoPage(dir / "out"));
    // The loader itself refuses them too, whoever calls it.
    int err = 0;
    std::string bytes;
    EXPECT_FALSE(ReadRegularFile(dir / "fifo.zelk", kMaxIniFileSize, &bytes, &err));
    EXPECT_FALSE(ReadRegularFile(dir / "big.zelk", kMaxIniFileSize, &bytes, &err));
    EXPECT_EQ(err, EFBIG);
    EXPECT_TRUE(ReadRegularFile(dir / "p.zelk", kMaxIniFileSize, &bytes, &err));
    EXPECT_EQ(bytes, ReadFile(dir / "p.zelk"));
}

// A rebuild gives each page and the style sheet the permission bits and the group of the file
// it replaces, and writes a page that is a link into the file the link names.
TEST(OutputSafety, RebuiltPagesKeepModeGroupAndLinks) {
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string project =
            WriteProject(dir, "[TABLE]\nMODE=" + std::to_string(mode) + "\n[CSS]\nEXTERN=Y\n");
        ASSERT_EQ(RunSilent(dir, project).code, kExitBuilt);
        const std::string subPage =
            mode == 3 ? dir / "out/index--/0/index-2.html" : dir / "out/index-2.html";
        // The page, the style sheet and (in modes 2 and 3) a folder page.
        std::vector<std::pair<std::string, mode_t>> kept = {{dir / "out/index.css", 0600}};
        if (mode != 0) kept.push_back({subPage, 0604});
        for (const auto& [path, bits] : kept) ASSERT_EQ(chmod(path.c_str(), bits), 0) << path;
        // The set-group-ID bit is never handed on: a page is no program.
        ASSERT_EQ(chmod((dir / "out/index.html").c_str(), 02640), 0);
        const bool changeGroup = geteuid() == 0;
        if (changeGroup) {
            ASSERT_EQ(chown((dir / "out/index.html").c_str(), static_cast<uid_t>(-1), kOtherUid),
                      0);
        }
        // The main page as a link to a file elsewhere.
        fs::create_directories(dir / "web");
        fs::rename(dir / "out/index.html", dir / "web/main.html");
        fs::create_symlink("../web/main.html", dir / "out/index.html");
        WriteFile(dir / "src/c.txt", "c");

        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        for (const auto& [path, bits] : kept) EXPECT_EQ(ModeOf(path), bits) << path;
        EXPECT_TRUE(fs::is_symlink(dir / "out/index.html"));
        EXPECT_EQ(ModeOf(dir / "web/main.html"), 0640u);
        EXPECT_TRUE(text::Contains(ReadFile(dir / "web/main.html"), "c.txt"));
        if (changeGroup) {
            struct stat st {};
            ASSERT_EQ(stat((dir / "web/main.html").c_str(), &st), 0);
            EXPECT_EQ(st.st_gid, kOtherUid);
            EXPECT_EQ(st.st_uid, 0u);
        }
        // Nothing was left beside the link.
        for (const auto& e : fs::directory_iterator(dir / "out"))
            EXPECT_TRUE(IsFolderLockFile(e.path()) ||
                        !e.path().filename().string().starts_with(".zelk-"))
                << e.path();
    }
}

// Which file a new version replaces: links are followed to the file they name, also when it is
// not there yet; a folder or a circle of links cannot be replaced.
TEST(OutputSafety, ReplacementFollowsLinksToTheFileTheyName) {
    TempDir dir;
    WriteFile(dir / "real/page.html", "old");
    ASSERT_EQ(chmod((dir / "real/page.html").c_str(), 0640), 0);
    fs::create_symlink("real/page.html", dir / "one");
    fs::create_symlink(dir / "one", dir / "two");
    fs::create_symlink("real/new.html", dir / "dangling");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    fs::create_directories(dir / "folder");
    struct Case {
        std::string path;
        int err;
        std::string target;
        bool exists;
    } cases[] = {
        {dir / "real/page.html", 0, dir / "real/page.html", true},
        {dir / "one", 0, dir / "real/page.html", true},
        {dir / "two", 0, dir / "real/page.html", true},
        {dir / "dangling", 0, dir / "real/new.html", false},
        {dir / "missing.html", 0, dir / "missing.html", false},
        {dir / "loop-a", ELOOP, "", false},
        {dir / "folder", EISDIR, "", false},
    };
    for (const Case& c : cases) {
        ReplacedFile old;
        EXPECT_EQ(PrepareReplacement(c.path, &old), c.err) << c.path;
        if (c.err != 0) continue;
        EXPECT_EQ(fs::weakly_canonical(old.path), fs::weakly_canonical(c.target)) << c.path;
        EXPECT_EQ(old.exists, c.exists) << c.path;
        if (c.exists) {
            EXPECT_EQ(old.mode, 0640u) << c.path;
        }
    }
}

// A link is followed only when it is the user's own, at every step of a chain. Another user's
// link, dangling or not, is refused like a page the user may not write, also the link of the
// owner of the folder that holds it (writing through it would use this user's rights where he
// chose), and also for the INI files that are saved through the same rule. Making links of
// another user needs root.
TEST(OutputSafety, ReplacementFollowsOnlyTheUsersOwnLinks) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    TempDir dir;
    WriteFile(dir / "real/page.html", "old");
    fs::create_directories(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    fs::create_directories(dir / "his");
    ASSERT_EQ(chown((dir / "his").c_str(), kOtherUid, kOtherUid), 0);
    auto link = [&](const std::string& target, const std::string& name, uid_t owner) {
        fs::create_symlink(target, dir / name);
        ASSERT_EQ(lchown((dir / name).c_str(), owner, owner), 0) << name;
    };
    link(dir / "real/page.html", "shared/planted", kOtherUid);
    link(dir / "real/new.html", "shared/dangling", kOtherUid);
    link(dir / "real/page.html", "shared/mine", 0);
    link(dir / "shared/planted", "shared/chain", 0);
    link(dir / "real/page.html", "his/own", kOtherUid);
    struct Case {
        std::string path;
        int err;
        std::string target;
    } cases[] = {
        {dir / "shared/planted", EACCES, ""},
        {dir / "shared/dangling", EACCES, ""},
        {dir / "shared/chain", EACCES, ""},
        {dir / "his/own", EACCES, ""},
        {dir / "shared/mine", 0, dir / "real/page.html"},
    };
    for (const Case& c : cases) {
        ReplacedFile old;
        EXPECT_EQ(PrepareReplacement(c.path, &old), c.err) << c.path;
        if (c.err == 0) {
            EXPECT_EQ(old.path, c.target) << c.path;
            continue;
        }
        FileError error;
        EXPECT_FALSE(WriteFileAtomically(c.path, "new", &error)) << c.path;
        EXPECT_EQ(error.step, FileError::Step::Open) << c.path;
        EXPECT_EQ(error.err, EACCES) << c.path;
        EXPECT_TRUE(fs::is_symlink(c.path)) << c.path;
    }
    EXPECT_EQ(ReadFile(dir / "real/page.html"), "old");
    EXPECT_FALSE(fs::exists(dir / "real/new.html"));
}

// In a shared output folder (sticky, writable by all) another user puts a link or a file of his
// at a page's name, and the owner (root) rebuilds. A link is not written through, dangling or
// not: the page is refused as one that cannot be written (exit 1) and the link stays. A plain
// file of his with the set-user-ID bit is replaced by a page of the builder's own with the
// usual mode.
TEST(OutputSafety, WhatAnotherUserPutsAtAPageNameIsNotTrusted) {
    const std::optional<std::string> prefix = RunnerPrefix();
    if (geteuid() != 0 || !prefix)
        GTEST_SKIP() << "root and setpriv are needed to plant files as another user";
    struct Case {
        const char* name;  // in out/
        int mode;
        const char* plant;  // shell command run as the other user in dir; VICTIM is a root file
    } cases[] = {
        {"index.html", 0, "ln -s \"$VICTIM\" out/index.html"},
        {"index.css", 0, "ln -s \"$VICTIM.new\" out/index.css"},
        {"index-2.html", 2, "ln -s \"$VICTIM\" out/index-2.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string project =
            WriteProject(dir, "[TABLE]\nMODE=" + std::to_string(c.mode) + "\n[CSS]\nEXTERN=Y\n");
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "out").c_str(), 01777), 0);
        WriteFile(dir / "victim/config", "secret");
        ASSERT_EQ(chmod((dir / "victim/config").c_str(), 0600), 0);
        const std::string plant = "cd " + ShellQuote(dir.path()) +
                                  " && VICTIM=" + ShellQuote(dir / "victim/config") + " " +
                                  *prefix + " sh -c " + ShellQuote(c.plant);
        ASSERT_EQ(std::system(plant.c_str()), 0) << plant;
        const std::string page = dir / ("out/" + std::string(c.name));
        const fs::path linked = fs::read_symlink(page);

        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Cannot open file for writing ... " + page)) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Permission denied")) << r.err;
        EXPECT_EQ(ReadFile(dir / "victim/config"), "secret");
        EXPECT_EQ(ModeOf(dir / "victim/config"), 0600u);
        EXPECT_FALSE(fs::exists(dir / "victim/config.new"));
        EXPECT_TRUE(fs::is_symlink(page));
        EXPECT_EQ(fs::read_symlink(page), linked);
    }
    {
        SCOPED_TRACE("set-user-ID file");
        TempDir dir;
        const std::string project = WriteProject(dir);
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "out").c_str(), 01777), 0);
        const std::string plant =
            "cd " + ShellQuote(dir.path()) + " && " + *prefix + " sh -c " +
            ShellQuote("echo x > out/index.html && chmod 4777 out/index.html");
        ASSERT_EQ(std::system(plant.c_str()), 0) << plant;
        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat((dir / "out/index.html").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, getegid());
        EXPECT_EQ(st.st_mode & 07777, NewFileMode());
        EXPECT_TRUE(text::Contains(ReadFile(dir / "out/index.html"), "a.txt"));
    }
}

// A page the user may not write is not replaced: the build reports it as a page that cannot be
// opened for writing and fails, and the old page stays as it was. As root, who may write any
// file, the build runs as a second user.
TEST(OutputSafety, PageTheUserMayNotWriteIsRefused) {
    const std::optional<std::string> prefix = RunnerPrefix();
    if (!prefix) GTEST_SKIP() << "setpriv is needed to run as a user who may not write a page";
    for (const char* which : {"index.html", "index.css"}) {
        SCOPED_TRACE(which);
        TempDir dir;
        const std::string project = WriteProject(dir, "[CSS]\nEXTERN=Y\n");
        WriteFile(dir / "out/index.html", "old page");
        WriteFile(dir / "out/index.css", "old sheet");
        const std::string page = dir / ("out/" + std::string(which));
        const std::string before = ReadFile(page);
        ASSERT_EQ(chmod(page.c_str(), 0444), 0);
        if (geteuid() == 0) {
            for (const auto& e : fs::recursive_directory_iterator(dir.path()))
                ASSERT_EQ(lchown(e.path().c_str(), kOtherUid, kOtherUid), 0);
            ASSERT_EQ(chown(dir.path().c_str(), kOtherUid, kOtherUid), 0);
        }
        RunResult r = RunSilent(dir, project, *prefix);
        EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Cannot open file for writing ... " + page)) << r.err;
        EXPECT_TRUE(text::Contains(r.err, "Permission denied")) << r.err;
        EXPECT_EQ(ReadFile(page), before);
        EXPECT_EQ(ModeOf(page), 0444u);
    }
}

// The page folders of a title hold no temporaries of killed builds after the next build, also
// those that this build does not write (a bigger tree, another mode before).
TEST(OutputSafety, StaleTemporariesInEveryPageFolderOfTheTitleAreSwept) {
    for (int mode : {3, 0}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const std::string project =
            WriteProject(dir, "[TABLE]\nMODE=" + std::to_string(mode) + "\n");
        for (const char* folder : {"out/index--/0", "out/index--/7", "out/index--/12"})
            WriteFile(dir / (std::string(folder) + "/.zelk-Old123"), "half a page");
        // Not a page folder, not a temporary, not this title's: left alone.
        WriteFile(dir / "out/index--/notes/.zelk-Old123", "keep");
        WriteFile(dir / "out/index--/7/.zelk-Old12", "keep");
        WriteFile(dir / "out/other--/3/.zelk-Old123", "keep");
        // A page folder that is a link leads elsewhere: not entered.
        WriteFile(dir / "elsewhere/.zelk-Old123", "keep");
        fs::create_directory_symlink(dir / "elsewhere", dir / "out/index--/9");
        // A temporary that a running writer holds.
        const int folderFd = open((dir / "out/index--/7").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folderFd, 0);
        std::string inUseName;
        const int fd = CreateTemporaryIn(folderFd, &inUseName);
        close(folderFd);
        ASSERT_GE(fd, 0);
        const std::string inUse = dir / ("out/index--/7/" + inUseName);

        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        for (const char* folder : {"out/index--/0", "out/index--/7", "out/index--/12"})
            EXPECT_FALSE(fs::exists(dir / (std::string(folder) + "/.zelk-Old123"))) << folder;
        for (const char* kept : {"out/index--/notes/.zelk-Old123", "out/index--/7/.zelk-Old12",
                                 "out/other--/3/.zelk-Old123", "elsewhere/.zelk-Old123"})
            EXPECT_EQ(ReadFile(dir / kept), "keep") << kept;
        EXPECT_TRUE(fs::exists(inUse));
        close(fd);
    }
}

namespace {

// Waits (at most 20 seconds) until another process holds an flock on path, as seen by a try of
// our own; true when it does.
bool WaitUntilLockedByAnother(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(fd);
            if (busy) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A process of its own group running command through the shell; Stop ends the group.
class Background {
public:
    explicit Background(const std::string& command) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Background() { Stop(); }
    void Stop() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A child process running as kOtherUid that holds the lock of folder (FolderLock) until the
// object ends. held() says whether it took it.
class LockHolderAsOtherUser {
public:
    explicit LockHolderAsOtherUser(const std::string& folder) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            const gid_t gid = kOtherUid;
            char held = 0;
            if (setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
                setresuid(kOtherUid, kOtherUid, kOtherUid) == 0) {
                FolderLock lock(folder);
                held = lock.held() ? 1 : 0;
                (void)!write(ready[1], &held, 1);
                char byte;
                (void)!read(release[0], &byte, 1);  // until the test lets go
                _exit(0);
            }
            (void)!write(ready[1], &held, 1);
            _exit(1);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~LockHolderAsOtherUser() {
        if (release_ >= 0) close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

}  // namespace

// Someone who may only read the output folder (a web folder, 0755) cannot stop the owner's
// builds: his flock on the folder is no lock of the build's, and the build's lock file, mode
// 0600, is one he cannot even open.
TEST(OutputSafety, AReaderCannotHoldTheOutputFolderLock) {
    const std::optional<std::string> prefix = RunnerPrefix();
    if (geteuid() != 0 || !prefix)
        GTEST_SKIP() << "root and setpriv are needed to lock the folder as another user";
    TempDir dir;
    const std::string project = WriteProject(dir);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0755), 0);
    ASSERT_EQ(RunSilent(dir, project).code, kExitBuilt);
    const std::string lockFile = dir / ("out/" + std::string(kFolderLockName));
    EXPECT_EQ(ModeOf(lockFile), 0600u);

    Background reader(*prefix + " flock -s " + ShellQuote(dir / "out") + " sleep 60");
    ASSERT_TRUE(WaitUntilLockedByAnother(dir / "out"));
    const std::string tryLockFile =
        *prefix + " flock -n -s " + ShellQuote(lockFile) + " true 2>/dev/null";
    EXPECT_NE(std::system(tryLockFile.c_str()), 0);

    WriteFile(dir / "src/c.txt", "c");
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_TRUE(text::Contains(ReadFile(dir / "out/index.html"), "c.txt"));
    reader.Stop();
}

// In a folder that the builder may write but not list (0733) the lock works as anywhere else:
// while one build of the second user holds it, another of his stops with exit 3 and writes
// nothing; once it is free, he builds there.
TEST(OutputSafety, BuildsIntoAFolderThatCannotBeListedStillNeverMix) {
    const std::optional<std::string> prefix = RunnerPrefix();
    if (geteuid() != 0 || !prefix)
        GTEST_SKIP() << "root and setpriv are needed to build as a user who may not list";
    TempDir dir;
    const std::string project = WriteProject(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        ASSERT_EQ(lchown(e.path().c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(chown(dir.path().c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_EQ(chown((dir / "out").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0733), 0);
    {
        LockHolderAsOtherUser otherBuild(dir / "out");
        ASSERT_TRUE(otherBuild.held());
        RunResult r = RunSilent(dir, project, *prefix);
        EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
        EXPECT_TRUE(text::Contains(r.err, dir / "out/")) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out/index.html"));
    }
    RunResult r = RunSilent(dir, project, *prefix);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_TRUE(text::Contains(ReadFile(dir / "out/index.html"), "a.txt"));
}

// The lock file lets exactly those open it who may write the folder: the owner; the folder's
// group where it may write; everyone where everyone may. What another user may have put at its
// name is not used (a link, a pipe, a file with data), is replaced by a fresh file (a second
// name of the user's empty file, which keeps its other name as it was) or is narrowed (an
// empty file that others could open); a folder whose lock is not used is not built into.
TEST(OutputSafety, TheLockFileOpensOnlyForThoseWhoMayWriteTheFolder) {
    const bool root = geteuid() == 0;
    struct ModeCase {
        mode_t folder;
        mode_t lock;
    } modes[] = {{0755, 0600}, {0700, 0600}, {0775, 0660}, {01777, 0666}, {0733, 0666}};
    for (const ModeCase& c : modes) {
        SCOPED_TRACE(c.folder);
        TempDir dir;
        fs::create_directories(dir / "out");
        // As root, the folder's group is the second user's, who is not root's group.
        if (root) {
            ASSERT_EQ(chown((dir / "out").c_str(), static_cast<uid_t>(-1), kOtherUid), 0);
        }
        ASSERT_EQ(chmod((dir / "out").c_str(), c.folder), 0);
        {
            FolderLock lock(dir / "out");
            EXPECT_TRUE(lock.held());
        }
        const std::string lockFile = dir / ("out/" + std::string(kFolderLockName));
        EXPECT_EQ(ModeOf(lockFile), c.lock);
        struct stat st {};
        ASSERT_EQ(lstat(lockFile.c_str(), &st), 0);
        if (root && (c.lock & 0060)) {
            EXPECT_EQ(st.st_gid, kOtherUid);
        }
        // Made once, the file serves every later build.
        FolderLock again(dir / "out");
        EXPECT_TRUE(again.held());
    }

    TempDir dir;
    WriteFile(dir / "victim/config", "secret");
    ASSERT_EQ(chmod((dir / "victim/config").c_str(), 0644), 0);
    struct PlantCase {
        const char* what;
        std::function<void(const std::string& lockFile)> plant;
        int error;  // 0: held
        mode_t mode;
    } plants[] = {
        {"link", [&](const std::string& f) { fs::create_symlink(dir / "victim/config", f); }, ELOOP,
         0},
        {"dangling link", [&](const std::string& f) { fs::create_symlink(dir / "victim/made", f); },
         ELOOP, 0},
        {"pipe", [&](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0666), 0); }, EINVAL, 0},
        // The builder's own file with data is a stale lock: it loses the name, and keeps its
        // other one and its bytes.
        {"second name of a file with data",
         [&](const std::string& f) { fs::create_hard_link(dir / "victim/config", f); }, 0, 0600},
        {"second name of an empty file",
         [&](const std::string& f) {
             WriteFile(dir / "victim/empty", "");
             fs::create_hard_link(dir / "victim/empty", f);
         },
         0, 0600},
        {"file others may open",
         [&](const std::string& f) {
             WriteFile(f, "");
             ASSERT_EQ(chmod(f.c_str(), 0666), 0);
         },
         0, 0600},
    };
    for (const PlantCase& c : plants) {
        SCOPED_TRACE(c.what);
        const std::string out = dir / (std::string("out-") + c.what);
        fs::create_directories(out);
        const std::string lockFile = out + "/" + kFolderLockName;
        c.plant(lockFile);
        FolderLock lock(out);
        EXPECT_EQ(lock.held(), c.error == 0);
        EXPECT_FALSE(lock.busy());
        EXPECT_EQ(lock.lockError(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(ModeOf(lockFile), c.mode);
        }
        EXPECT_EQ(ReadFile(dir / "victim/config"), "secret");
        EXPECT_EQ(ModeOf(dir / "victim/config"), 0644u);
        EXPECT_FALSE(fs::exists(dir / "victim/made"));
    }

    // A build into such a folder stops before the scan with one line that names the lock file
    // and the reason, and writes nothing.
    const std::string project = WriteProject(dir);
    fs::create_symlink(dir / "victim/config", dir / ("out/" + std::string(kFolderLockName)));
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
    EXPECT_EQ(r.err, "zelkgen: cannot lock the output folder: " + (dir / "out/") + kFolderLockName +
                         ": it is a symbolic link of user " + UserNameOf(geteuid()).value_or("") +
                         ", which the build does not follow; the build leaves it as it is "
                         "(remove or rename it)\n");
    EXPECT_FALSE(fs::exists(dir / "out/index.html"));
}

// A build killed with kill -9 leaves its lock file, but no lock: the next build goes ahead.
TEST(OutputSafety, AKilledBuildLeavesNoLockThatStopsTheNext) {
    TempDir dir;
    const std::string project = WriteProject(dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock lock(dir / "out");
        if (!lock.held()) _exit(1);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(dir / ("out/" + std::string(kFolderLockName))));
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
}

// The lock file is never listed, also when the output folder lies inside the source folder and
// hidden files are listed.
TEST(OutputSafety, TheLockFileIsNeverListed) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        WriteProject(dir);
        WriteFile(dir / "src/.hidden.txt", "h");
        fs::create_directories(dir / "src/site");
        const std::string project = dir / "inside.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "src/site/") +
                               "\n[SOURCE]\nSUBFOLDER=Y\nSYSTEM=Y\nFOLDER=" + (dir / "src/") +
                               "\n[TABLE]\nMODE=" + std::to_string(mode) + "\n");
        for (int run = 0; run < 2; ++run) ASSERT_EQ(RunSilent(dir, project).code, kExitBuilt);
        ASSERT_TRUE(fs::exists(dir / ("src/site/" + std::string(kFolderLockName))));
        std::string pages;
        for (const auto& e : fs::recursive_directory_iterator(dir / "src/site"))
            if (e.is_regular_file() && !IsFolderLockFile(e.path())) pages += ReadFile(e.path());
        EXPECT_TRUE(text::Contains(pages, ".hidden.txt"));
        EXPECT_FALSE(text::Contains(pages, kFolderLockName));
    }
}

// The page name is one plain name: a title or extension with a "/" or a NUL, or a name that is
// "." or "..", would write pages, page folders and the style sheet beside or above the output
// folder and sweep temporaries there. It is refused with exit 2 and one line before anything is
// scanned, and nothing outside the output folder is written or removed; the build job itself
// refuses it too (the window's build).
TEST(OutputSafety, APageNameThatIsNotOnePlainNameIsRefused) {
    struct Case {
        std::string title, ext;
        bool plain;
    } names[] = {
        {"index", ".html", true},
        {"..index", ".html", true},
        {".", ".html", true},
        {"../escaped", ".html", false},
        {"../../x", ".html", false},
        {"index", "/../x", false},
        {"a/b", ".html", false},
        {".", ".", false},
        {"..", "", false},
        {".", "", false},
        {std::string("a\0b", 3), ".html", false},
        {"index", std::string(".h\0", 3), false},
    };
    for (const Case& c : names)
        EXPECT_EQ(IsPlainPageName(c.title, c.ext), c.plain) << c.title << " " << c.ext;

    for (const Case& c : names) {
        if (c.plain || c.title.find('\0') != std::string::npos ||
            c.ext.find('\0') != std::string::npos || c.ext.empty())
            continue;
        for (int mode : {0, 3}) {
            SCOPED_TRACE(c.title + " " + c.ext + " mode " + std::to_string(mode));
            TempDir dir;
            WriteProject(dir);
            const std::string out = dir / "deep/er/out/";
            fs::create_directories(out);
            WriteFile(out + ".zelk-Abc123", "a stale temporary of its own");
            // A file of the same form outside the output folder, where "../" would lead.
            for (const char* outside : {"deep/er/.zelk-abcdef", "deep/.zelk-abcdef"})
                WriteFile(dir / outside, "keep");
            const std::string project = dir / "bad.zelk";
            WriteFile(project, "[OUTPUT]\nTITLE=" + c.title + "\nEXT=" + c.ext + "\nFOLDER=" + out +
                                   "\n[SOURCE]\nSUBFOLDER=Y\nFOLDER=" + (dir / "src/") +
                                   "\n[CSS]\nEXTERN=Y\n[TABLE]\nMODE=" + std::to_string(mode) +
                                   "\n");
            // Everything but the program's own runtime and data folders and its error file.
            auto tree = [&] {
                std::vector<std::string> paths;
                for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
                    const std::string path = e.path().string();
                    if (!path.starts_with(dir / "run") && !path.starts_with(dir / "docs") &&
                        path != dir / "stderr.txt")
                        paths.push_back(path);
                }
                std::sort(paths.begin(), paths.end());
                return paths;
            };
            const std::vector<std::string> before = tree();
            RunResult r = RunSilent(dir, project);
            EXPECT_EQ(r.code, kExitNothingToBuild) << r.err;
            EXPECT_EQ(r.err,
                      "zelkgen: OUTPUT/TITLE and OUTPUT/EXT must make one plain file "
                      "name (no \"/\", no NUL, not \".\" or \"..\"): " +
                          project + "\n");
            EXPECT_EQ(tree(), before);
            for (const char* outside : {"deep/er/.zelk-abcdef", "deep/.zelk-abcdef"})
                EXPECT_EQ(ReadFile(dir / outside), "keep") << outside;
        }
    }

    // The build job refuses it before the scan, in the window's language.
    TempDir dir;
    SetUpWindowProject(dir, 1, "../escaped");
    RecordingObserver observer;
    CWork work(BuildInputsOf(g_appData), &observer);
    work.BuildIndex();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].message, LanguageTexts[1872] + "\n../escaped.html");
    EXPECT_EQ(work.Scanner().m_nTotalFolders, 0u);
    EXPECT_FALSE(fs::exists(dir / "escaped.html"));
    EXPECT_TRUE(HoldsNoPage(dir / "out"));
    LoadLanguageAndReset();
}

// A page name that the output folder's file system cannot hold (255 bytes here) is refused
// with exit 2 and one line before the scan: the source folder is missing, so a scan would have
// ended with its own error. Counted are the main page, the style sheet when it is written apart,
// the first folder page (id 2) in modes 2 and 3, and the page folder in mode 3; a title of the
// longest length that fits still builds (the tree has two folders). The build job refuses it
// too, before the scan, in the window's language.
TEST(OutputSafety, APageNameTooLongForTheFileSystemIsRefusedBeforeTheScan) {
    TempDir probe;
    const long nameMax = pathconf(probe.path().c_str(), _PC_NAME_MAX);
    if (nameMax != 255) GTEST_SKIP() << "the temporary folder's names hold " << nameMax << " bytes";
    struct Case {
        const char* what;
        int mode;
        std::string ext;
        bool externalCss;
        size_t longestTitle;  // the longest title that builds
    } cases[] = {
        {"one page", 0, ".html", false, 250},
        {"one page with folder tables", 1, ".html", false, 250},
        {"style sheet apart", 0, ".h", true, 251},
        {"folder pages beside the main page", 2, ".html", false, 255 - 1 - 1 - 5},
        {"folder pages in page folders", 3, ".htm", true, 255 - 1 - 1 - 4},
    };
    for (const Case& c : cases) {
        for (size_t size : {c.longestTitle, c.longestTitle + 1, size_t{300}}) {
            const bool fits = size <= c.longestTitle;
            SCOPED_TRACE(std::string(c.what) + ", title of " + std::to_string(size));
            TempDir dir;
            WriteProject(dir);
            const std::string title(size, 't');
            const std::string source = fits ? dir / "src/" : dir / "missing/";
            const std::string project = dir / "long.zelk";
            WriteFile(project, "[OUTPUT]\nTITLE=" + title + "\nEXT=" + c.ext + "\nFOLDER=" +
                                   (dir / "out/") + "\n[SOURCE]\nSUBFOLDER=Y\nFOLDER=" + source +
                                   "\n[CSS]\nEXTERN=" + (c.externalCss ? "Y" : "N") +
                                   "\n[TABLE]\nMODE=" + std::to_string(c.mode) + "\n");
            RunResult r = RunSilent(dir, project);
            if (fits) {
                EXPECT_EQ(r.code, kExitBuilt) << r.err;
                EXPECT_TRUE(text::Contains(ReadFile(dir / ("out/" + title + c.ext)), "a.txt"));
                continue;
            }
            EXPECT_EQ(r.code, kExitNothingToBuild) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_TRUE(r.err.starts_with("zelkgen: OUTPUT/TITLE and OUTPUT/EXT make page names"))
                << r.err;
            EXPECT_TRUE(text::Contains(r.err, project)) << r.err;
            EXPECT_TRUE(HoldsNoPage(dir / "out"));
        }
    }

    TempDir dir;
    SetUpWindowProject(dir, 1, std::string(300, 't'));
    RecordingObserver observer;
    CWork work(BuildInputsOf(g_appData), &observer);
    work.BuildIndex();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_FALSE(LanguageTexts[1874].empty());
    EXPECT_EQ(observer.errors[0].message,
              LanguageTexts[1874] + "\n" + std::string(300, 't') + ".html");
    EXPECT_EQ(work.Scanner().m_nTotalFolders, 0u);
    EXPECT_TRUE(HoldsNoPage(dir / "out"));
    LoadLanguageAndReset();
}

// The folder pages' names are checked for the tree that was scanned: a 230-byte title builds in
// modes 2 and 3 when the tree's page names fit. A title that fits the first folder page but not
// the page of the largest folder id (10 folders: two digits) is refused once the scan has
// counted the folders, with exit 2 and one line that gives the longest name, and nothing is
// written: no page, no page folder, no style sheet. In the window it is the message box of
// the name that is too long, after the scan.
TEST(OutputSafety, PageNamesAreCheckedForTheFoldersTheTreeHas) {
    TempDir probe;
    const long nameMax = pathconf(probe.path().c_str(), _PC_NAME_MAX);
    if (nameMax != 255) GTEST_SKIP() << "the temporary folder's names hold " << nameMax << " bytes";
    struct Case {
        int mode;
        size_t title;
        int subfolders;  // the tree's folders besides the source folder
        bool builds;
    } cases[] = {
        {2, 230, 1, true},
        {3, 230, 1, true},
        {2, 255 - 1 - 1 - 5, 8, true},   // ids up to 9: one digit
        {2, 255 - 1 - 1 - 5, 9, false},  // id 10: one byte too many
        {3, 255 - 1 - 1 - 5, 9, false},
    };
    for (const Case& c : cases) {
        const std::string title(c.title, 't');
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", title of " + std::to_string(c.title) +
                     ", " + std::to_string(c.subfolders) + " subfolders");
        TempDir dir;
        WriteProject(dir);
        fs::remove_all(dir / "src/sub");
        for (int i = 0; i < c.subfolders; ++i)
            WriteFile(dir / ("src/f" + std::to_string(i) + "/x.txt"), "x");
        const std::string project = dir / "long.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=" + title + "\nEXT=.html\nFOLDER=" + (dir / "out/") +
                               "\n[SOURCE]\nSUBFOLDER=Y\nFOLDER=" + (dir / "src/") +
                               "\n[CSS]\nEXTERN=Y\n[TABLE]\nMODE=" + std::to_string(c.mode) + "\n");
        RunResult r = RunSilent(dir, project);
        if (c.builds) {
            EXPECT_EQ(r.code, kExitBuilt) << r.err;
            EXPECT_TRUE(text::Contains(ReadFile(dir / ("out/" + title + ".html")), "a.txt"));
            const std::string lastPage =
                c.mode == 2 ? "out/" + title + "-" + std::to_string(c.subfolders + 1) + ".html"
                            : "out/" + title + "--/0/" + title + "-" +
                                  std::to_string(c.subfolders + 1) + ".html";
            EXPECT_TRUE(text::Contains(ReadFile(dir / lastPage), "x.txt"));
            continue;
        }
        EXPECT_EQ(r.code, kExitNothingToBuild) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(text::Contains(
            r.err, "page names of up to " + std::to_string(c.title + 1 + 2 + 5) + " bytes"))
            << r.err;
        EXPECT_TRUE(HoldsNoPage(dir / "out"));
    }

    TempDir dir;
    SetUpWindowProject(dir, 1, std::string(255 - 1 - 1 - 5, 't'));
    for (int i = 0; i < 9; ++i) WriteFile(dir / ("src/f" + std::to_string(i) + "/x.txt"), "x");
    g_appData.m_project.m_nMode = 2;
    g_appData.m_project.m_strSubfolder = "Y";
    RecordingObserver observer;
    CWork work(BuildInputsOf(g_appData), &observer);
    work.BuildIndex();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].message,
              LanguageTexts[1874] + "\n" + std::string(248, 't') + ".html");
    EXPECT_EQ(observer.errors[0].caption, LanguageTexts[1875]);
    EXPECT_TRUE(work.m_bPageNamesRefused);
    EXPECT_EQ(work.Scanner().m_nTotalFolders, 10u);  // sub and f0 to f8: the scan ran
    EXPECT_TRUE(HoldsNoPage(dir / "out"));
    LoadLanguageAndReset();
}

// The sweep of stale temporaries takes only the user's own: a file of that form that another
// user put into a shared output folder stays. Giving a file to another user needs root.
TEST(OutputSafety, TheSweepTakesOnlyTheUsersOwnTemporaries) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string project = WriteProject(dir);
    ASSERT_EQ(chmod((dir / "out").c_str(), 01777), 0);
    WriteFile(dir / "out/.zelk-Own123", "stale");
    WriteFile(dir / "out/.zelk-His123", "his");
    ASSERT_EQ(lchown((dir / "out/.zelk-His123").c_str(), kOtherUid, kOtherUid), 0);
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out/.zelk-Own123"));
    EXPECT_EQ(ReadFile(dir / "out/.zelk-His123"), "his");
}

// A folder of page folders that is a link leads out of the output folder: the sweep does not
// follow it.
TEST(OutputSafety, TheSweepDoesNotFollowALinkedPageFolder) {
    TempDir dir;
    const std::string project = WriteProject(dir);
    WriteFile(dir / "elsewhere/0/.zelk-Old123", "keep");
    fs::create_directory_symlink(dir / "elsewhere", dir / "out/index--");
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_EQ(ReadFile(dir / "elsewhere/0/.zelk-Old123"), "keep");
}

// In mode 3 the pages lie in page folders below the output folder. In a shared output folder
// another user may put a link of his at the page folder's name, or make the page folder himself
// and put a link into it: the root build writes no page through either (exit 1), and nothing
// appears where the links lead.
TEST(OutputSafety, PageFoldersThatAnotherUserMadeOrLinkedAreNotWrittenInto) {
    const std::optional<std::string> prefix = RunnerPrefix();
    if (geteuid() != 0 || !prefix)
        GTEST_SKIP() << "root and setpriv are needed to plant folders as another user";
    for (const char* plant : {"ln -s \"$VICTIM\" out/index--",
                              "mkdir out/index-- && ln -s \"$VICTIM\" out/index--/0"}) {
        SCOPED_TRACE(plant);
        TempDir dir;
        const std::string project = WriteProject(dir, "[TABLE]\nMODE=3\n");
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((dir / "out").c_str(), 01777), 0);
        fs::create_directories(dir / "victim");
        const std::string command = "cd " + ShellQuote(dir.path()) +
                                    " && VICTIM=" + ShellQuote(dir / "victim") + " " + *prefix +
                                    " sh -c " + ShellQuote(plant);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitBuildFailed) << r.err;
        EXPECT_TRUE(
            text::Contains(r.err, "Cannot open file for writing ... " + (dir / "out/index--")))
            << r.err;
        EXPECT_TRUE(fs::is_empty(dir / "victim"));
    }
}
