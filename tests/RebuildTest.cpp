// A rebuild of modes 2 and 3 that runs out of space or is killed leaves the pages of the previous
// build as they were, or (killed while the pages are put in place) some of the new ones, the main
// page last; the next build leaves no temporary file. Run through the built program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

// The folders below folder, as paths relative to it.
std::vector<std::string> FoldersBelow(const std::string& folder) {
    std::vector<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) folders.push_back(fs::relative(entry.path(), folder).string());
    return folders;
}

// The room the files take on a tmpfs: whole pages of memory.
uint64_t RoomFor(const Pages& pages) {
    uint64_t room = 0;
    for (const auto& [path, bytes] : pages) room += (bytes.size() + 4095) / 4096 * 4096;
    return room;
}

// A source tree of folders with files of long names, so that every folder page takes several
// thousand bytes: the folders given, each with files files.
void MakeSourceFolders(const std::string& src, const std::vector<std::string>& folders, int files) {
    for (const std::string& folder : folders)
        for (int i = 0; i < files; ++i)
            WriteFile(src + "/" + folder + "/a-file-with-a-rather-long-name-" + std::to_string(i) +
                          ".txt",
                      "x");
}

// A project of mode that indexes src into out, without the creation date, so that two builds of
// one tree write the same bytes, with the sections of extra after it; returns its path.
std::string WriteProjectFile(const TempDir& dir, const std::string& name, int mode,
                             const std::string& src, const std::string& out,
                             const std::string& extra = "") {
    const std::string project = dir / name;
    WriteFile(project,
              "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + out + "/\n[SOURCE]\nFOLDER=" + src +
                  "/\n[TABLE]\nMODE=" + std::to_string(mode) + "\n[MISC]\nCREATEDATE=N\n" + extra);
    return project;
}

// A silent build of project (at most 60 seconds).
RunResult Build(const TempDir& dir, const std::string& project) {
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
    return RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(project), "timeout 60");
}

// A tmpfs of a given size mounted on a folder for as long as it lives.
class TmpfsMount {
public:
    TmpfsMount(const std::string& folder, uint64_t bytes) : folder_(folder) {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~TmpfsMount() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    /// Gives the file system a new size; false when it cannot be changed.
    bool Resize(uint64_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        return mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
    }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// The inode of every file that FilesWithBytes lists: a page put back is the old file itself.
std::map<std::string, ino_t> InodesOf(const std::string& folder, const Pages& files) {
    std::map<std::string, ino_t> inodes;
    for (const auto& [path, bytes] : files) {
        struct stat st {};
        inodes[path] = lstat((folder + "/" + path).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    return inodes;
}

// The paths whose files differ between two listings of FilesWithBytes (one missing in either
// counts), so that a failure names the pages rather than printing them.
std::vector<std::string> DifferingPaths(const Pages& a, const Pages& b) {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : a)
        if (auto it = b.find(path); it == b.end() || it->second != bytes) paths.push_back(path);
    for (const auto& [path, bytes] : b)
        if (!a.count(path)) paths.push_back(path);
    return paths;
}

// The folders of the first build and the one added before the rebuild: it comes first in the
// byte order, so that every folder after it gets another number and another page.
const std::vector<std::string> kFirstFolders = {"b", "c", "d"};
const std::vector<std::string> kAddedFolder = {"a"};

// The pages of the two builds, each built once into a folder of its own: the first build's tree
// (b, c, d) and the rebuild's (a added).
struct TwoBuilds {
    Pages first, second;
};

TwoBuilds ReferencePages(const TempDir& dir, int mode, const std::vector<std::string>& first,
                         const std::vector<std::string>& added, int files) {
    TwoBuilds builds;
    for (int which = 0; which < 2; ++which) {
        const std::string src = dir / ("ref-src-" + std::to_string(which));
        const std::string out = dir / ("ref-out-" + std::to_string(which));
        MakeSourceFolders(src, first, files);
        if (which == 1) MakeSourceFolders(src, added, files);
        fs::create_directories(out);
        const RunResult r = Build(
            dir, WriteProjectFile(dir, "ref" + std::to_string(which) + ".zelk", mode, src, out));
        EXPECT_EQ(r.code, 0) << r.err;
        (which == 0 ? builds.first : builds.second) = FilesWithBytes(out);
    }
    return builds;
}

}  // namespace

// The disk fills while a rebuild writes its pages: the build fails with exit code 1, and every
// page of the previous build stays byte for byte, with no temporary beside it. A first build
// that fails so leaves nothing, also no page folder; once there is room, the rebuild succeeds.
TEST(Rebuild, ARebuildThatRunsOutOfSpaceKeepsThePreviousPages) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may mount a small file system";
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const TwoBuilds reference = ReferencePages(dir, mode, kFirstFolders, kAddedFolder, 150);
        ASSERT_EQ(reference.first.size(), 4u);
        ASSERT_EQ(reference.second.size(), 5u);
        const uint64_t first = RoomFor(reference.first);
        const uint64_t second = RoomFor(reference.second);

        // Too small for the first build's pages.
        const std::string out = dir / "out";
        TmpfsMount tmpfs(out, first / 2);
        if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << tmpfs.error();
        const std::string src = dir / "src";
        MakeSourceFolders(src, kFirstFolders, 150);
        const std::string project = WriteProjectFile(dir, "p.zelk", mode, src, out);
        RunResult r = Build(dir, project);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_TRUE(HoldsNoPage(out));

        // Room for the first build, but not for the rebuild's new pages beside the old ones.
        ASSERT_TRUE(tmpfs.Resize(first + second / 2));
        r = Build(dir, project);
        ASSERT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(FilesWithBytes(out), reference.first);
        const std::vector<std::string> folders = FoldersBelow(out);

        MakeSourceFolders(src, kAddedFolder, 150);
        r = Build(dir, project);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("zelkgen: cannot write file: " + out + "/")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(FilesWithBytes(out), reference.first);  // no temporary among them either
        EXPECT_EQ(FoldersBelow(out), folders);

        ASSERT_TRUE(tmpfs.Resize(first + second + 65536));
        r = Build(dir, project);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(FilesWithBytes(out), reference.second);
    }
}

// A rebuild killed at moments spread over its whole length: each page is its previous version
// or, when the kill came while the pages were put in place, its new one; the main page is new
// only when every page is. The next build leaves the new pages alone, no temporary beside them.
TEST(Rebuild, AKilledRebuildLeavesThePreviousPagesOrAllTheNewOnes) {
    constexpr int kRunsPerMode = 15;
    constexpr int kFolders = 120;
    std::vector<std::string> first;
    for (int i = 0; i < kFolders; ++i) first.push_back("f" + std::to_string(1000 + i));
    std::mt19937 random(std::random_device{}());
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const TwoBuilds reference = ReferencePages(dir, mode, first, kAddedFolder, 40);
        ASSERT_EQ(reference.second.size(), reference.first.size() + 1);
        const std::string src = dir / "src";
        const std::string out = dir / "out";
        MakeSourceFolders(src, first, 40);
        MakeSourceFolders(src, kAddedFolder, 40);
        const std::string project = WriteProjectFile(dir, "p.zelk", mode, src, out);

        // Puts the first build's pages back in place of whatever the output folder holds.
        auto restoreFirst = [&] {
            fs::remove_all(out);
            for (const auto& [path, bytes] : reference.first) WriteFile(out + "/" + path, bytes);
        };
        // How long a whole rebuild takes here: the shortest of three.
        std::chrono::duration<double> length{3600};
        for (int i = 0; i < 3; ++i) {
            restoreFirst();
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(Build(dir, project).code, 0);
            length = std::min<std::chrono::duration<double>>(
                length, std::chrono::steady_clock::now() - start);
        }

        int allNew = 0;
        for (int run = 0; run < kRunsPerMode; ++run) {
            SCOPED_TRACE(run);
            restoreFirst();
            // The moments spread evenly over the build up to its end, each shifted a little at
            // random.
            std::uniform_real_distribution<double> jitter(0.0, 1.0);
            const double at = length.count() * 1.05 * (run + jitter(random)) / kRunsPerMode;
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Only what may run after fork: the environment is set, then the program runs.
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                setenv("XDG_DOCUMENTS_DIR", (dir / "docs").c_str(), 1);
                setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
                const std::string arg = "/runsilent=" + project;
                execl(ZELKGEN_PATH, ZELKGEN_PATH, arg.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(at));
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);

            const Pages now = FilesWithBytes(out);
            size_t newPages = 0;
            for (const auto& [path, bytes] : reference.second) {
                const auto it = now.find(path);
                const auto old = reference.first.find(path);
                const bool isNew = it != now.end() && it->second == bytes;
                const bool isOld = old == reference.first.end()
                                       ? it == now.end()
                                       : it != now.end() && it->second == old->second;
                EXPECT_TRUE(isNew || isOld) << path;
                if (isNew) ++newPages;
            }
            if (now.at("index.html") == reference.second.at("index.html")) {
                EXPECT_EQ(newPages, reference.second.size()) << "the main page came first";
                ++allNew;
            }
            // Nothing but pages and the temporaries of a killed build.
            for (const auto& [path, bytes] : now)
                EXPECT_TRUE(reference.second.count(path) ||
                            fs::path(path).filename().string().starts_with(".zelk-"))
                    << path;

            const RunResult r = Build(dir, project);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(FilesWithBytes(out), reference.second);
        }
        // Reported so that a run shows how the kills fell; not a condition.
        std::cout << "mode " << mode << ": " << allNew << " of " << kRunsPerMode
                  << " killed rebuilds had put every page in place\n";
    }
}

// A rebuild that renumbers the folder pages (a new first folder) while one old page cannot be
// replaced when the pages are put in place: a mount point at its name, so that its move fails.
// The build fails with exit code 1 and one line, and every page moved before the failure is
// taken back: the previous build is there byte for byte, each page as the very file it was, the
// style sheet too, and no temporary or page of the rebuild is left. The blocked page is a folder
// page in the middle of the numbers or the main page, which is moved after all others.
TEST(Rebuild, AMoveThatFailsPutsBackEveryPageMovedBeforeIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may bind-mount a page";
    struct Case {
        int mode;
        const char* blocked;  // relative to the output folder
    };
    const Case cases[] = {
        {0, "index.html"}, {2, "index-25.html"}, {2, "index.html"}, {3, "index--/0/index-25.html"},
        {3, "index.html"},
    };
    std::vector<std::string> first;
    for (int i = 0; i < 30; ++i) first.push_back("f" + std::to_string(1000 + i));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.blocked);
        TempDir dir;
        const std::string src = dir / "src";
        const std::string out = dir / "out";
        fs::create_directories(out);
        MakeSourceFolders(src, first, 3);
        // The style sheet of the rebuild differs from the first one's as well.
        std::string project =
            WriteProjectFile(dir, "p.zelk", c.mode, src, out, "[CSS]\nEXTERN=Y\nTEXTCOLOR=black\n");
        RunResult r = Build(dir, project);
        ASSERT_EQ(r.code, 0) << r.err;
        const Pages before = FilesWithBytes(out);
        ASSERT_EQ(before.size(), c.mode >= 2 ? 32u : 2u);
        const std::map<std::string, ino_t> inodes = InodesOf(out, before);
        const std::vector<std::string> folders = FoldersBelow(out);

        MakeSourceFolders(src, kAddedFolder, 3);
        project =
            WriteProjectFile(dir, "p.zelk", c.mode, src, out, "[CSS]\nEXTERN=Y\nTEXTCOLOR=navy\n");
        const std::string blocked = out + "/" + c.blocked;
        BindMount mount(blocked);
        if (!mount.mounted()) GTEST_SKIP() << "cannot bind-mount a file: " << mount.error();
        r = Build(dir, project);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, "zelkgen: cannot write file: " + blocked + ": Device or resource busy\n");
        ASSERT_TRUE(mount.Unmount());
        EXPECT_EQ(DifferingPaths(FilesWithBytes(out), before), std::vector<std::string>());
        EXPECT_EQ(InodesOf(out, before), inodes);
        EXPECT_EQ(FoldersBelow(out), folders);

        // Nothing of the failed build is in the way of the next one.
        r = Build(dir, project);
        EXPECT_EQ(r.code, 0) << r.err;
        const Pages after = FilesWithBytes(out);
        EXPECT_EQ(after.size(), before.size() + (c.mode >= 2 ? 1 : 0));
        EXPECT_NE(after.at("index.css"), before.at("index.css"));
        for (const auto& [path, bytes] : after)
            EXPECT_FALSE(fs::path(path).filename().string().starts_with(".zelk-")) << path;
    }
}
