// Where the per-user settings live: the Documents folder in the user's own home, or where an
// absolute XDG path puts it; never a folder that another user may write, such as /tmp, and
// never one taken from the working folder by a relative XDG path. Also the real program started
// with an empty environment (env -i), as a service or a script that clears it starts it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "PrivateTmpTestUtil.h"
#include "TestUtil.h"
#include "UpdateTestUtil.h"
#include "platform/Folders.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

void MakeFolder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The names in folder and below it, relative to it and sorted, each with its owner's uid
// ("a 0, a/b 2001"); skipped is left out with everything below it.
std::string TreeWithOwners(const std::string& folder, const std::string& skipped = "") {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path() == skipped) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        lstat(it->path().c_str(), &st);
        names.push_back(it->path().lexically_relative(folder).string() + " " +
                        std::to_string(st.st_uid));
    }
    std::sort(names.begin(), names.end());
    std::string tree;
    for (const std::string& name : names) tree += (tree.empty() ? "" : ", ") + name;
    return tree;
}

// A config.ini that turns the language German, which a build shows in its pages.
constexpr const char* kGermanSettings = "[CONFIG]\nLANGFILE=deutsch.lang\n";

// @ in text replaced by dir's path.
std::string InDir(const TempDir& dir, const std::string& text) {
    return text::ReplaceAll(text, "@", dir.path());
}

}  // namespace

// Each case runs DocumentsFolder with HOME a folder dir/home of the user's and the working
// folder dir, in which every relative name of the case also exists as a folder (cfg holding a
// user-dirs.dirs of its own), so that a relative path taken from the working folder would be
// found there. It expects the folder chosen (@ for dir), made.
TEST(DocumentsFolder, RelativeXdgPathsAreIgnoredAsIfUnset) {
    struct Case {
        const char* name;
        const char* documentsDir;  // XDG_DOCUMENTS_DIR; unset when null
        const char* configHome;    // XDG_CONFIG_HOME; unset when null
        const char* homeLine;      // the line of home/.config/user-dirs.dirs; none when null
        std::string chosen;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR absolute", "@/abs", nullptr, nullptr, "@/abs"},
        {"XDG_DOCUMENTS_DIR relative", "docs", nullptr, nullptr, "@/home/Documents"},
        {"XDG_DOCUMENTS_DIR relative, the line of user-dirs.dirs next", "docs", nullptr,
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "@/home/Papers"},
        {"XDG_DOCUMENTS_DIR empty", "", nullptr, nullptr, "@/home/Documents"},
        {"XDG_CONFIG_HOME absolute", nullptr, "@/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"",
         "@/home/FromCfg"},
        {"XDG_CONFIG_HOME relative: the home's .config", nullptr, "cfg",
         "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"", "@/home/Papers"},
        {"XDG_CONFIG_HOME relative, no user-dirs.dirs in the home", nullptr, "cfg", nullptr,
         "@/home/Documents"},
        {"line of user-dirs.dirs with ${HOME}", nullptr, nullptr,
         "XDG_DOCUMENTS_DIR=\"${HOME}/Papers/\"", "@/home/Papers"},
        {"line of user-dirs.dirs absolute", nullptr, nullptr, "XDG_DOCUMENTS_DIR=\"@/abs\"",
         "@/abs"},
        {"line of user-dirs.dirs relative", nullptr, nullptr, "XDG_DOCUMENTS_DIR=\"docs\"",
         "@/home/Documents"},
    };
    const fs::path workingFolder = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeFolder(dir / "home", 0700);
        MakeFolder(dir / "docs", 0700);
        WriteFile(dir / "cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromCfg\"\n");
        if (c.homeLine)
            WriteFile(dir / "home/.config/user-dirs.dirs", InDir(dir, c.homeLine) + "\n");
        ScopedEnv env;
        env.Set("HOME", (dir / "home").c_str());
        env.Set("XDG_DOCUMENTS_DIR", c.documentsDir ? InDir(dir, c.documentsDir).c_str() : nullptr);
        env.Set("XDG_CONFIG_HOME", c.configHome ? InDir(dir, c.configHome).c_str() : nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        const std::string chosen = folders::DocumentsFolder();
        fs::current_path(workingFolder);
        EXPECT_EQ(chosen, InDir(dir, c.chosen));
        EXPECT_TRUE(fs::is_directory(chosen)) << chosen;
    }
}

// The home is $HOME when it is absolute (else the user database's, see the start with env -i
// below), and only a folder that nobody else may write: /tmp or another user's home counts as
// none. Without a home only an absolute XDG path gives a Documents folder; otherwise there is
// none, and nothing is made. Each case expects the folder chosen (@ for dir; empty for none) and
// what dir then holds.
TEST(DocumentsFolder, HomeThatOthersMayWriteIsNoHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a home is given to another user";
    struct Case {
        const char* name;
        const char* home;  // HOME (@ for dir), after the folders below are made
        mode_t homeMode;   // of dir/home, which is made; 0: not made
        bool homeGivenAway;
        const char* documentsDir;  // XDG_DOCUMENTS_DIR; unset when null
        const char* configLine;    // the line of dir/cfg/user-dirs.dirs, XDG_CONFIG_HOME=dir/cfg
        std::string chosen;
        std::string tree;  // dir afterwards (TreeWithOwners, cfg left out)
    } cases[] = {
        {"home of the user's own", "@/home", 0700, false, nullptr, nullptr, "@/home/Documents",
         "home 0, home/Documents 0"},
        {"home like /tmp", "@/home", 01777, false, nullptr, nullptr, "", "home 0"},
        {"home writable by its group", "@/home", 0770, false, nullptr, nullptr, "", "home 0"},
        {"home of another user", "@/home", 0755, true, nullptr, nullptr, "", "home 2001"},
        {"home missing", "@/home", 0, false, nullptr, nullptr, "", ""},
        {"home a link to a folder of the user's", "@/home-link", 0700, false, nullptr, nullptr,
         "@/home-link/Documents", "home 0, home-link 0, home/Documents 0"},
        {"no home, XDG_DOCUMENTS_DIR absolute", "@/home", 01777, false, "@/docs", nullptr, "@/docs",
         "docs 0, home 0"},
        {"no home, user-dirs.dirs line absolute", "@/home", 01777, false, nullptr,
         "XDG_DOCUMENTS_DIR=\"@/docs\"", "@/docs", "docs 0, home 0"},
        {"no home, user-dirs.dirs line with $HOME", "@/home", 01777, false, nullptr,
         "XDG_DOCUMENTS_DIR=\"$HOME/docs\"", "", "home 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.homeMode != 0) MakeFolder(dir / "home", c.homeMode);
        if (c.homeGivenAway) {
            ASSERT_EQ(chown((dir / "home").c_str(), kMemberA.uid, kMemberA.gid), 0);
        }
        if (std::string(c.home) == "@/home-link")
            fs::create_symlink(dir / "home", dir / "home-link");
        if (c.configLine) WriteFile(dir / "cfg/user-dirs.dirs", InDir(dir, c.configLine) + "\n");
        ScopedEnv env;
        env.Set("HOME", InDir(dir, c.home).c_str());
        env.Set("XDG_DOCUMENTS_DIR", c.documentsDir ? InDir(dir, c.documentsDir).c_str() : nullptr);
        env.Set("XDG_CONFIG_HOME", c.configLine ? (dir / "cfg").c_str() : nullptr);
        EXPECT_EQ(folders::DocumentsFolder(), InDir(dir, c.chosen));
        EXPECT_EQ(TreeWithOwners(dir.path(), dir / "cfg"), c.tree);
    }
}

// Settings that another user put where the home would be are not read: without a home of the
// user's own the start has the defaults, no settings folder and no config.ini to write.
TEST(DocumentsFolder, StartWithoutAHomeOfHisOwnKeepsTheDefaults) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the settings are another user's";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    MakeFolder(dir / "shared", 01777);
    ASSERT_EQ(
        AsUser(kMemberA,
               [&] {
                   WriteFile(dir / "shared/Documents/Ovantu Tesvora/config.ini", kGermanSettings);
                   return fs::exists(dir / "shared/Documents/Ovantu Tesvora/config.ini") ? 0 : 1;
               }),
        0);
    ScopedEnv env;
    env.Set("HOME", (dir / "shared").c_str());
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    env.Set("XDG_CONFIG_HOME", nullptr);
    g_appData = CAppData();
    g_appData.m_bSilent = true;
    g_appData.LoadConfig();
    EXPECT_EQ(g_appData.m_nLanguage, 0);
    EXPECT_EQ(g_appData.m_strDataFolder, "");
    EXPECT_EQ(g_appData.m_strConfigFile, "");
    EXPECT_EQ(g_appData.m_strLastProjectFolder, "");
    EXPECT_TRUE(g_appData.m_bAutoUpdate);
    EXPECT_EQ(TreeWithOwners(dir / "shared"),
              "Documents 2001, Documents/Ovantu Tesvora 2001, "
              "Documents/Ovantu Tesvora/config.ini 2001");
    LoadLanguageAndReset();
}

namespace {

// A silent build started with an empty environment (env -i, HOME given only when home is not
// null), in a private /tmp (RunInPrivateTmp) where user 2001 put a German config.ini at
// /tmp/Documents first. The builder's home in the user database is covered by dir/home for
// root; uid 65534 keeps his /nonexistent.
struct EmptyEnvironmentStart {
    const char* name;
    User builder;
    const char* home;      // HOME for the start (@ for dir); unset when null
    bool germanInTheHome;  // the home holds German settings of the builder's
};

// Runs the start of the program at program in the working folder dir/work and reports its exit
// code, its line, the language of the page, what /tmp and the working folder hold, and the
// home's settings folder.
std::string RunEmptyEnvironmentStart(const TempDir& dir, const EmptyEnvironmentStart& c,
                                     const std::string& program) {
    const std::string planted = "/tmp/Documents/Ovantu Tesvora/config.ini";
    if (AsUser(kMemberA, [&] {
            WriteFile(planted, kGermanSettings);
            return fs::exists(planted) ? 0 : 1;
        }) != 0)
        return "2001 could not write " + planted;
    std::string home = "no home";
    if (c.builder.uid == 0) {
        const passwd* entry = getpwuid(0);
        if (!entry || !fs::is_directory(entry->pw_dir)) return "no home in the user database";
        if (mount((dir / "home").c_str(), entry->pw_dir, nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot cover the home: ") + std::strerror(errno);
        home = entry->pw_dir;
    }
    std::string prefix;
    if (c.builder.uid != 0)
        prefix += "setpriv --reuid=" + std::to_string(c.builder.uid) +
                  " --regid=" + std::to_string(c.builder.gid) + " --clear-groups ";
    prefix += "env -i";
    if (c.home) prefix += " HOME=" + ShellQuote(InDir(dir, c.home));
    if (chdir((dir / "work").c_str()) != 0) return "cannot enter the working folder";
    const RunResult r =
        RunProgram(dir, "", "/runsilent=" + ShellQuote(dir / "p.zelk"), prefix, program);
    const std::string page = ReadFile(dir / "out/index.html");
    const std::string language = text::Contains(page, "<html lang=\"de\"")   ? "de"
                                 : text::Contains(page, "<html lang=\"en\"") ? "en"
                                                                             : "none";
    return "code " + std::to_string(r.code) + "\n" + r.err + "page " + language +
           "\n/tmp: " + TreeWithOwners("/tmp", dir.path()) +
           "\nworking folder: " + TreeWithOwners(dir / "work") + "\nsettings in the home: " +
           (fs::is_directory(home + "/Documents/Ovantu Tesvora") ? "yes" : "no");
}

}  // namespace

// A start with an empty environment takes the home from the user database: it reads the
// settings there and makes its folders there, and neither reads another user's config.ini in
// /tmp nor makes anything there (but the lock folder of a user without a home, see
// InstanceFolder). A HOME that is relative counts as unset; one that others may write (/tmp)
// as no home: the defaults hold.
TEST(DocumentsFolder, StartWithAnEmptyEnvironmentReadsNoSettingsFromTmp) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounts of its own and a second user";
    if (!RunnerPrefix()) GTEST_SKIP() << "setpriv is needed to run as a second user";
    const std::string planted =
        "Documents 2001, Documents/Ovantu Tesvora 2001, Documents/Ovantu Tesvora/config.ini 2001";
    const std::string lock = std::string(kInstanceName);
    struct Expected {
        EmptyEnvironmentStart start;
        std::string report;
    } cases[] = {
        {{"root: the home of the user database", kRoot, nullptr, false},
         "code 0\npage en\n/tmp: " + planted + "\nworking folder: \nsettings in the home: yes"},
        {{"root: the settings of the user database's home", kRoot, nullptr, true},
         "code 0\npage de\n/tmp: " + planted + "\nworking folder: \nsettings in the home: yes"},
        {{"root, HOME relative: the user database's", kRoot, ".", true},
         "code 0\npage de\n/tmp: " + planted + "\nworking folder: \nsettings in the home: yes"},
        {{"root, HOME=/tmp: no home", kRoot, "/tmp", true},
         "code 0\npage en\n/tmp: " + planted + ", zelkgen-0 0, zelkgen-0/" + lock +
             "-0.lock 0\nworking folder: \nsettings in the home: yes"},
        {{"uid 65534 with /nonexistent", kNobody, nullptr, false},
         "code 0\npage en\n/tmp: " + planted + ", zelkgen-65534 65534, zelkgen-65534/" + lock +
             "-65534.lock 65534\nworking folder: \nsettings in the home: no"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.start.name);
        if (c.start.builder.uid != 0) {
            const passwd* entry = getpwuid(c.start.builder.uid);
            if (entry && fs::exists(entry->pw_dir))
                GTEST_SKIP() << "the home of uid " << c.start.builder.uid << " exists";
        }
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        WriteFile(dir / "src/a.txt", "a");
        WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                      "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
        const User b = c.start.builder;
        for (const char* folder : {"out", "work", "home"}) {
            MakeFolder(dir / folder, folder == std::string("home") ? 0700 : 0755);
            ASSERT_EQ(chown((dir / folder).c_str(), b.uid, b.gid), 0);
        }
        if (c.start.germanInTheHome)
            WriteFile(dir / "home/Documents/Ovantu Tesvora/config.ini", kGermanSettings);
        const PrivateTmpRun run =
            RunInPrivateTmp(dir, ZELKGEN_PATH, [&](const std::string& program) {
                return RunEmptyEnvironmentStart(dir, c.start, program);
            });
        if (!run.ran) GTEST_SKIP() << "no private /tmp: " << run.report;
        EXPECT_EQ(run.report, c.report);
    }
}

// Relative XDG paths of a start are not taken from its working folder: the lock and the
// settings go to the home, and the working folder, which holds folders at those names, gets
// nothing.
TEST(DocumentsFolder, StartWithRelativeXdgPathsLeavesTheWorkingFolderAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "a private /tmp and /run/user need root";
    TempDir dir;
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                  "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
    for (const char* folder : {"out", "home", "work/run", "work/state", "work/docs", "work/cfg"})
        MakeFolder(dir / folder, 0700);
    WriteFile(dir / "work/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromCfg\"\n");
    const PrivateTmpRun run = RunInPrivateTmp(dir, ZELKGEN_PATH, [&](const std::string& program) {
        if (chdir((dir / "work").c_str()) != 0) return std::string("cannot enter work");
        const RunResult r =
            RunProgram(dir, "", "/runsilent=" + ShellQuote(dir / "p.zelk"),
                       "env -i HOME=" + ShellQuote(dir / "home") +
                           " XDG_RUNTIME_DIR=run XDG_STATE_HOME=state XDG_DOCUMENTS_DIR=docs "
                           "XDG_CONFIG_HOME=cfg",
                       program);
        return "code " + std::to_string(r.code) + "\n" + r.err +
               "working folder: " + TreeWithOwners(dir / "work") +
               "\nhome: " + TreeWithOwners(dir / "home");
    });
    if (!run.ran) GTEST_SKIP() << "no private /tmp: " << run.report;
    const std::string lock = std::string(kInstanceName) + "-0.lock";
    EXPECT_EQ(run.report,
              "code 0\nworking folder: cfg 0, cfg/user-dirs.dirs 0, docs 0, run 0, state 0\n"
              "home: .local 0, .local/state 0, .local/state/zelkgen 0, .local/state/zelkgen/" +
                  lock + " 0, Documents 0, Documents/Ovantu Tesvora 0");
}
