// The folder of the single-instance lock: the runtime folder, /run/user/<uid>, the user's own
// home and /tmp in this order, each only where nobody but the user may change it; and builds of
// the real program without a runtime folder, as cron starts them, beside another user's
// /tmp/zelkgen-<uid>.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FolderLockTestUtil.h"
#include "PrivateTmpTestUtil.h"
#include "TestUtil.h"
#include "app/Startup.h"
#include "platform/InstanceFolder.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

void MakeFolder(const std::string& path, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Sets the access ACL of path from its short text form, as setfacl would.
void SetAccessAcl(const std::string& path, const std::string& text) {
    acl_t acl = acl_from_text(text.c_str());
    ASSERT_NE(acl, nullptr) << text;
    EXPECT_EQ(acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0)
        << path << ": " << std::strerror(errno);
    acl_free(acl);
}

// "uid mode" of path (lstat), or "missing".
std::string OwnerAndMode(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "missing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::to_string(st.st_uid) + " " + mode;
}

}  // namespace

// Each case starts from a home dir/home of the user (0700), no /run/user folder and no runtime
// folder, changes what it names, and expects the folder chosen (relative to dir; empty when the
// start is refused), the line that refuses it ($ for dir), and names that are not made.
TEST(InstanceFolder, ChosenInOrderAndOnlyWhereNobodyElseMayChangeIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: some folders are given to another user";
    using Prepare = std::function<void(const TempDir&, InstancePlaces&)>;
    const std::string kState = "home/.local/state/zelkgen";
    const std::string kTmp = "tmp-folder";
    auto giveAway = [](const std::string& path) {
        ASSERT_EQ(chown(path.c_str(), kMemberA.uid, kMemberA.gid), 0) << path;
    };
    struct Case {
        const char* name;
        std::string chosen;
        std::string why;
        std::vector<std::string> notMade;
        Prepare prepare;
    } cases[] = {
        {"the runtime folder first, its trailing slash dropped",
         "xdg",
         "",
         {"home/.local", kTmp},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "xdg", 0700);
             p.runtimeDir = dir / "xdg/";
             MakeFolder(dir / "runuser", 0700);
         }},
        // The working folder holds a fine folder at the relative name: it is not taken.
        {"XDG_RUNTIME_DIR relative: not valid",
         "runuser",
         "",
         {kTmp},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "xdg", 0700);
             MakeFolder(dir / "runuser", 0700);
             ASSERT_EQ(chdir(dir.path().c_str()), 0);
             p.runtimeDir = "xdg";
         }},
        {"/run/user/<uid> when it exists",
         "runuser",
         "",
         {"home/.local", kTmp},
         [](const TempDir& dir, InstancePlaces&) { MakeFolder(dir / "runuser", 0700); }},
        {"~/.local/state/zelkgen, made where missing", kState, "", {kTmp}, nullptr},
        {"~/.local/state/zelkgen made before",
         kState,
         "",
         {kTmp},
         [](const TempDir& dir, InstancePlaces&) {
             for (const char* folder : {".local", ".local/state", ".local/state/zelkgen"})
                 MakeFolder(dir / ("home/" + std::string(folder)), 0700);
         }},
        {"XDG_STATE_HOME in the home",
         "home/st/zelkgen",
         "",
         {"home/.local", kTmp},
         [](const TempDir& dir, InstancePlaces& p) { p.stateHome = dir.path() + "/home//st/"; }},
        {"XDG_STATE_HOME relative: not valid",
         kState,
         "",
         {"home/st", "home/home"},
         [](const TempDir&, InstancePlaces& p) { p.stateHome = "home/st"; }},
        {"XDG_STATE_HOME outside the home",
         kState,
         "",
         {"elsewhere/zelkgen"},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "elsewhere", 0700);
             p.stateHome = dir / "elsewhere";
         }},
        {"XDG_STATE_HOME out of the home through ..",
         kState,
         "",
         {"elsewhere/zelkgen"},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "elsewhere", 0700);
             p.stateHome = dir / "home/../elsewhere";
         }},
        {"XDG_STATE_HOME that others may write",
         kState,
         "",
         {"home/shared/zelkgen"},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "home/shared", 0777);
             p.stateHome = dir / "home/shared";
         }},
        {"home of another user",
         kTmp,
         "",
         {"home/.local"},
         [&](const TempDir& dir, InstancePlaces&) { giveAway(dir / "home"); }},
        {"home that its group may write",
         kTmp,
         "",
         {"home/.local"},
         [](const TempDir& dir, InstancePlaces&) { MakeFolder(dir / "home", 0770); }},
        {"home that a user of its ACL may write",
         kTmp,
         "",
         {"home/.local"},
         [](const TempDir& dir, InstancePlaces&) {
             SetAccessAcl(dir / "home", "u::rwx,u:2001:rwx,g::---,m::rwx,o::---");
         }},
        // The group bits show the mask; what counts is that nobody has write under it.
        {"home whose ACL mask allows write that no entry has",
         kState,
         "",
         {kTmp},
         [](const TempDir& dir, InstancePlaces&) {
             SetAccessAcl(dir / "home", "u::rwx,u:2001:r-x,g::r-x,m::rwx,o::---");
         }},
        {"home a link to a folder of the user",
         kTmp,
         "",
         {"real-home/.local"},
         [](const TempDir& dir, InstancePlaces& p) {
             MakeFolder(dir / "real-home", 0700);
             fs::create_symlink(dir / "real-home", dir / "home-link");
             p.home = dir / "home-link";
         }},
        {"home missing (uid 65534's /nonexistent)",
         kTmp,
         "",
         {"nonexistent"},
         [](const TempDir& dir, InstancePlaces& p) { p.home = dir / "nonexistent"; }},
        {"no home", kTmp, "", {}, [](const TempDir&, InstancePlaces& p) { p.home.clear(); }},
        {"home relative",
         kTmp,
         "",
         {"home/.local"},
         [](const TempDir&, InstancePlaces& p) { p.home = "home"; }},
        {"home a file",
         kTmp,
         "",
         {},
         [](const TempDir& dir, InstancePlaces& p) {
             WriteFile(dir / "home-file", "");
             p.home = dir / "home-file";
         }},
        {"a folder on the way of another user",
         kTmp,
         "",
         {"home/.local/state"},
         [&](const TempDir& dir, InstancePlaces&) {
             MakeFolder(dir / "home/.local", 0755);
             giveAway(dir / "home/.local");
         }},
        {"a folder on the way a link",
         kTmp,
         "",
         {"elsewhere/state"},
         [](const TempDir& dir, InstancePlaces&) {
             MakeFolder(dir / "elsewhere", 0700);
             fs::create_symlink(dir / "elsewhere", dir / "home/.local");
         }},
        {"the state folder writable by its group",
         kTmp,
         "",
         {},
         [&](const TempDir& dir, InstancePlaces&) { MakeFolder(dir / kState, 0770); }},
        {"/tmp folder of the user's made before",
         kTmp,
         "",
         {},
         [](const TempDir& dir, InstancePlaces& p) {
             p.home = dir / "nonexistent";
             MakeFolder(dir / "tmp-folder", 0700);
         }},
        // /tmp keeps its refusals; the line says why the home was passed over.
        {"/tmp folder of another user",
         "",
         "cannot keep the lock file in $/tmp-folder: it belongs to another user (the home folder "
         "is not used: $/nonexistent: No such file or directory)",
         {},
         [&](const TempDir& dir, InstancePlaces& p) {
             p.home = dir / "nonexistent";
             MakeFolder(dir / "tmp-folder", 0700);
             giveAway(dir / "tmp-folder");
         }},
        {"/tmp folder a link",
         "",
         "cannot keep the lock file in $/tmp-folder: it is a symbolic link (the home folder is "
         "not used: there is none)",
         {},
         [](const TempDir& dir, InstancePlaces& p) {
             p.home.clear();
             MakeFolder(dir / "elsewhere", 0700);
             fs::create_symlink(dir / "elsewhere", dir / "tmp-folder");
         }},
        {"/tmp folder when the home's state folder is a file",
         "",
         "cannot keep the lock file in $/tmp-folder: it is writable by other users (the home "
         "folder is not used: $/home/.local/state/zelkgen: it is not a folder)",
         {},
         [](const TempDir& dir, InstancePlaces& p) {
             WriteFile(dir / "home/.local/state/zelkgen", "");
             MakeFolder(dir / "tmp-folder", 0777);
             p.home = dir / "home/";
         }},
    };
    const fs::path workingFolder = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeFolder(dir / "home", 0700);
        InstancePlaces places{"", dir / "runuser", dir / "home", "", dir / kTmp};
        if (c.prepare) c.prepare(dir, places);
        std::string why;
        const std::string chosen = ChooseInstanceFolder(places, &why);
        EXPECT_EQ(chosen, c.chosen.empty() ? "" : dir / c.chosen) << why;
        EXPECT_EQ(why, text::ReplaceAll(c.why, "$", dir.path()));
        // What the call made is root's alone.
        if (c.chosen == kTmp || c.chosen == kState) {
            EXPECT_EQ(OwnerAndMode(chosen), "0 0700");
        }
        if (c.chosen == kState) {
            for (const char* made : {"home/.local", "home/.local/state"})
                EXPECT_EQ(OwnerAndMode(dir / made), "0 0700") << made;
        }
        for (const std::string& name : c.notMade)
            EXPECT_EQ(OwnerAndMode(dir / name), "missing") << name;
        fs::current_path(workingFolder);
    }
}

// $HOME when it is an absolute path, else the user database's home; nothing without either.
TEST(InstanceFolder, HomeFromTheVariableElseFromTheUserDatabase) {
    const passwd* entry = getpwuid(0);
    ASSERT_NE(entry, nullptr);
    const std::string rootHome = entry->pw_dir;
    uid_t nameless = 2001;
    while (getpwuid(nameless)) ++nameless;
    struct Case {
        const char* variable;
        uid_t uid;
        std::string home;
    } cases[] = {
        {"/srv/home", 0, "/srv/home"}, {"/srv/home", nameless, "/srv/home"},
        {nullptr, 0, rootHome},        {"", 0, rootHome},
        {"relative", 0, rootHome},     {nullptr, nameless, ""},
        {"relative", nameless, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeFolderOf(c.variable, c.uid), c.home)
            << (c.variable ? c.variable : "unset") << " " << c.uid;
}

namespace {

// A build with no runtime folder in a private /tmp (RunInPrivateTmp), in which user 2001 made
// /tmp/zelkgen-<uid> of the builder first. The builder is root or uid 65534; his home is
// given by home: a folder of his own, or a missing one. The program is run at program. Reports
// the exit code, the error line, where the lock file is and what became of 2001's folder.
struct CronBuild {
    const char* name;
    User builder;
    bool ownHome;       // the home is a folder of the builder's, 0700; else it is missing
    bool homeVariable;  // HOME names it; else HOME is unset and the user database's is used
    bool tmpTaken;      // 2001 made /tmp/zelkgen-<uid> before the build
};

std::string RunCronBuild(const TempDir& dir, const CronBuild& c, const std::string& program) {
    const std::string uid = std::to_string(c.builder.uid);
    std::string home = dir / "home";
    std::string prefix = "env -u XDG_STATE_HOME ";
    if (c.homeVariable) {
        prefix += "HOME=" + ShellQuote(home) + " ";
    } else {
        // The user database's home (root's /root) is covered by the fake one in this namespace.
        const passwd* entry = getpwuid(c.builder.uid);
        if (!entry || !fs::is_directory(entry->pw_dir)) return "no home in the user database";
        if (mount(home.c_str(), entry->pw_dir, nullptr, MS_BIND, nullptr) != 0)
            return std::string("cannot cover the home: ") + std::strerror(errno);
        home = entry->pw_dir;
        prefix += "-u HOME ";
    }
    if (c.builder.uid != 0)
        prefix += "setpriv --reuid=" + uid + " --regid=" + std::to_string(c.builder.gid) +
                  " --clear-groups ";
    const std::string taken = "/tmp/zelkgen-" + uid;
    if (c.tmpTaken &&
        AsUser(kMemberA, [&] { return mkdir(taken.c_str(), 0700) == 0 ? 0 : 1; }) != 0)
        return "2001 could not make " + taken;

    const RunResult r =
        RunProgram(dir, "", "/runsilent=" + ShellQuote(dir / "p.zelk"), prefix, program);
    const std::string lock = std::string(kInstanceName) + "-" + uid + ".lock";
    std::string where = "nowhere";
    if (fs::exists(home + "/.local/state/zelkgen/" + lock)) where = "home";
    if (fs::exists(taken + "/" + lock)) where = "tmp";
    return "code " + std::to_string(r.code) + "\n" + r.err + "lock in " + where +
           "\n/tmp/zelkgen-" + uid + ": " + OwnerAndMode(taken) +
           (fs::exists(dir / "out/index.html") ? "\nindex built" : "\nno index");
}

}  // namespace

// A cron job has no XDG_RUNTIME_DIR, and a server often no /run/user/<uid>: another user who
// makes /tmp/zelkgen-<uid> first (after a reboot emptied /tmp) must not stop the builds of a user
// with a home of his own. Only a user without one (uid 65534's /nonexistent) still meets that
// folder, and is refused with the reason.
TEST(InstanceFolder, AnotherUsersTmpFolderDoesNotStopABuildWithAHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounts of its own and a second user";
    if (!RunnerPrefix()) GTEST_SKIP() << "setpriv is needed to run as a second user";
    const std::string notUsed =
        "zelkgen: cannot keep the lock file in /tmp/zelkgen-65534: it belongs to another user "
        "(the home folder is not used: $/home: No such file or directory)\n";
    struct Expected {
        CronBuild build;
        std::string report;  // $ for dir
    } cases[] = {
        {{"root, HOME a folder of root's", kRoot, true, true, true},
         "code 0\nlock in home\n/tmp/zelkgen-0: 2001 0700\nindex built"},
        {{"root, HOME unset: /root of the user database", kRoot, true, false, true},
         "code 0\nlock in home\n/tmp/zelkgen-0: 2001 0700\nindex built"},
        {{"uid 65534, HOME a folder of his", kNobody, true, true, true},
         "code 0\nlock in home\n/tmp/zelkgen-65534: 2001 0700\nindex built"},
        {{"uid 65534 without a home", kNobody, false, true, true},
         "code 2\n" + notUsed + "lock in nowhere\n/tmp/zelkgen-65534: 2001 0700\nno index"},
        {{"uid 65534 without a home, /tmp free", kNobody, false, true, false},
         "code 0\nlock in tmp\n/tmp/zelkgen-65534: 65534 0700\nindex built"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.build.name);
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        WriteFile(dir / "src/a.txt", "a");
        WriteFile(dir / "p.zelk", "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                      "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
        MakeFolder(dir / "out", 0755);
        ASSERT_EQ(chown((dir / "out").c_str(), c.build.builder.uid, c.build.builder.gid), 0);
        if (c.build.ownHome) {
            MakeFolder(dir / "home", 0700);
            ASSERT_EQ(chown((dir / "home").c_str(), c.build.builder.uid, c.build.builder.gid), 0);
        }
        const PrivateTmpRun run = RunInPrivateTmp(
            dir, ZELKGEN_PATH,
            [&](const std::string& program) { return RunCronBuild(dir, c.build, program); });
        if (!run.ran) GTEST_SKIP() << "no private /tmp: " << run.report;
        EXPECT_EQ(run.report, text::ReplaceAll(c.report, "$", dir.path()));
        // The machine's /tmp was not used: the private one holds the other user's folder.
        if (c.build.tmpTaken) {
            EXPECT_TRUE(fs::exists(dir / "tmp/zelkgen-" + std::to_string(c.build.builder.uid)));
        }
    }
}
