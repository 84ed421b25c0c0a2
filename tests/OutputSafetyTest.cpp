// What a build may and may not do to the user's files: one build at a time per output folder,
// only regular project files, and old pages replaced with their permissions, group and links.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "TestUtil.h"
#include "app/Startup.h"
#include "data/LanguageTexts.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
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

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// A second build into an output folder that a build is writing stops before it scans, with
// exit code 3 and one line that names the folder; once the folder is free, it builds.
TEST(OutputSafety, SecondBuildIntoABusyOutputFolderStops) {
    TempDir dir;
    const std::string project = WriteProject(dir);
    {
        FolderLock busy(dir / "out");
        ASSERT_TRUE(busy.held());
        RunResult r = RunSilent(dir, project);
        EXPECT_EQ(r.code, kExitOtherInstance) << r.err;
        EXPECT_TRUE(text::Contains(r.err, dir / "out/")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(fs::is_empty(dir / "out"));
    }
    RunResult r = RunSilent(dir, project);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    // The build let go of the folder when it ended.
    FolderLock after(dir / "out");
    EXPECT_TRUE(after.held());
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
        EXPECT_TRUE(fs::is_empty(dir / "out"));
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
    EXPECT_TRUE(fs::is_empty(dir / "out"));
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
            EXPECT_FALSE(e.path().filename().string().starts_with(".zelk-")) << e.path();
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

// A link is followed only as the kernel follows one in a sticky folder: when it is the user's
// own or belongs to the owner of the folder that holds it, at every step of a chain. Another
// user's link, dangling or not, is refused like a page the user may not write, also for the
// INI files that are saved through the same rule. Making links of another user needs root.
TEST(OutputSafety, ReplacementFollowsOnlyLinksOfTheUserOrTheFolderOwner) {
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
        {dir / "shared/mine", 0, dir / "real/page.html"},
        {dir / "his/own", 0, dir / "real/page.html"},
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
        const std::string project = WriteProject(
            dir, "[TABLE]\nMODE=" + std::to_string(c.mode) + "\n[CSS]\nEXTERN=Y\n");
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
        const std::string plant = "cd " + ShellQuote(dir.path()) + " && " + *prefix + " sh -c " +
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
        std::string inUse;
        const int fd = CreateTemporaryBeside(dir / "out/index--/7/index-7001.html", false, &inUse);
        ASSERT_GE(fd, 0);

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
