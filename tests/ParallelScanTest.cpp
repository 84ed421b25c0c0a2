// The scan on many threads gives the index, the counters and the pages of the scan on one
// thread, byte for byte, and a cancel ends it promptly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>

#include "IndexTestUtil.h"
#include "platform/DirectoryListing.h"
#include "platform/FolderLock.h"

namespace {

constexpr unsigned kThreadCounts[] = {1, 2, 8};

/// Everything the index holds, one line per folder and per file, in list order.
std::string DumpIndex(const CWork& job) {
    std::ostringstream out;
    for (const FolderEntry* f : job.Index().Folders()) {
        out << "D " << f->id << ' ' << f->parentId << ' ' << RelPath(*f) << '|' << f->name << '|'
            << FolderPath(*job.Index().FolderById(1), *f) << '|' << f->time << ' ' << f->totalSize
            << ' ' << f->totalCount << ' ' << f->ownSize << ' ' << f->ownCount << ' ' << f->scanned
            << '\n';
        for (const FileEntry& file : f->files)
            out << "  F " << file.name << '|' << file.size << ' ' << file.time << '|'
                << file.customText << '|' << file.customIsTitle << '\n';
    }
    out << "counts " << job.Scanner().m_nTotalFolders << ' ' << job.Scanner().m_nTotalFiles << ' '
        << job.Scanner().m_nIndexedFolders << ' ' << job.Scanner().m_nIndexedFiles << ' '
        << job.m_bFailed << ' ' << job.m_bCancel << '\n';
    return out.str();
}

/// Every regular file below folder with its bytes, by relative path.
std::map<std::string, std::string> FilesWithContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !IsFolderLockFile(e.path()))
            files[std::filesystem::relative(e.path(), folder).string()] =
                ReadFile(e.path().string());
    return files;
}

/// The project's output folder inside the source tree, made afresh (the one before is moved
/// aside, which is quicker than removing thousands of pages) and given files that only look
/// like pages of an earlier build (and one that is a user's file).
void ResetSite(const std::string& site, const std::string& aside) {
    static int count = 0;
    std::filesystem::rename(
        site, aside + "/site-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    MakeFolder(site);
    for (const char* f : {"index.html", "index-7.html", "index--/0/index-2.html", "index-notes.txt",
                          "myindex.html"}) {
        WriteFile(site + "/" + f, "<title>old page</title>");
        struct utimbuf fixed {
            1600000000, 1600000000
        };
        utime((site + "/" + f).c_str(), &fixed);
    }
    // The folder itself is indexed: its time must not depend on when the files were made, nor
    // on when a build made its lock file there (pages show the minute, and a run may cross one).
    { const FolderLock made(site); }
    struct utimbuf fixed {
        1600000000, 1600000000
    };
    utime(site.c_str(), &fixed);
}

/// One build's results: the in-memory index and every page.
struct BuildResult {
    std::string index;
    std::map<std::string, std::string> pages;
};

BuildResult Build(unsigned threads, const std::string& site, const std::string& aside) {
    BuildResult result;
    ResetSite(site, aside);
    {
        CWork job(BuildInputsOf(g_appData));
        job.m_nScanThreads = threads;
        job.BuildInMemoryIndex();
        result.index = DumpIndex(job);
    }
    CWork job(BuildInputsOf(g_appData));
    job.m_nScanThreads = threads;
    job.Writer().m_clock = [] { return int64_t{1700000000}; };
    job.BuildIndex();
    result.pages = FilesWithContents(site);
    result.index += "after the pages: " + std::to_string(job.Scanner().m_nIndexedFiles) + ' ' +
                    std::to_string(job.m_bFailed) + '\n';
    return result;
}

/// The project variants the comparison runs with: columns and custom texts, filters and sorts.
const std::function<void(CProjectSettings&)> kVariants[] = {
    [](CProjectSettings& p) {
        p.m_strSystem = "Y";
        p.m_strWSize = "10%";
        p.m_strWDate = "20%";
        p.m_strWCustom = "20%";
        p.m_strCustomTitle = "Y";
        p.m_strCustomType = "Y";
        p.m_strCreateDate = "Y";
    },
    [](CProjectSettings& p) {
        p.m_strSystem = "N";
        p.m_excludes = {"/skip/", ".BAK"};
        p.m_includes = {".txt", ".htm", "x0"};
        p.m_strSortFolders = "ND";
        p.m_strSortFiles = "SD";
        p.m_strWSize = "10%";
    },
};

/// Builds the project in every output mode and variant with each thread count and describes
/// the first difference to the build on one thread; empty when there is none.
std::string DifferencesBetweenThreadCounts(const std::string& site, const std::string& aside,
                                           size_t variants = std::size(kVariants)) {
    const CProjectSettings base = g_appData.m_project;
    for (size_t v = 0; v < variants; ++v) {
        for (int mode = 0; mode <= 3; ++mode) {
            g_appData.m_project = base;
            kVariants[v](g_appData.m_project);
            g_appData.m_project.m_nMode = mode;
            const BuildResult one = Build(1, site, aside);
            const auto main = one.pages.find("index.html");
            if (main == one.pages.end() || !main->second.ends_with("</html>\r\n"))
                return "no complete main page in mode " + std::to_string(mode);
            for (unsigned threads : kThreadCounts) {
                const BuildResult many = Build(threads, site, aside);
                const std::string where = "variant " + std::to_string(v) + ", mode " +
                                          std::to_string(mode) + ", " + std::to_string(threads) +
                                          " threads: ";
                if (many.index != one.index)
                    return where + "index differs:\n" + many.index + "\none thread:\n" + one.index;
                if (many.pages.size() != one.pages.size()) return where + "other pages";
                for (const auto& [path, bytes] : one.pages)
                    if (many.pages.count(path) == 0 || many.pages.at(path) != bytes)
                        return where + "page differs: " + path;
            }
        }
    }
    g_appData.m_project = base;
    return {};
}

struct ParallelScanFixture : ScanFixture {
    std::string site = src + "/site";
    std::string aside = tmp / "aside";  // earlier output folders, outside the source tree

    void SetUp() override {
        ScanFixture::SetUp();
        MakeFolder(aside);
    }

    // A tree with every kind of entry the scanner knows.
    void MakeTreeWithEveryKindOfEntry() {
        int64_t time = 1600000000;
        uint64_t size = 1;
        for (const char* f : {"a9.txt",
                              "a10.txt",
                              "A9.txt",
                              "a010.txt",
                              "x01",
                              "x1",
                              "x001",
                              "Report.txt",
                              "report.txt",
                              "REPORT.TXT",
                              "b c.txt",
                              " lead.txt",
                              "trail.txt ",
                              "100%.txt",
                              "#hash&amp<.html",
                              "back\\slash.txt",
                              "\xff\xfe-bad.txt",
                              "\xc3\xa9migr\xc3\xa9.txt",
                              "\xc3\x9c"
                              "ber.txt",
                              "_under",
                              "~tilde",
                              "old.bak",
                              ".hidden",
                              "A9/sub/f.txt",
                              "a9/sub/g.txt",
                              "a9/sub/G.txt",
                              "a10/h.txt",
                              ".hdir/inner.txt",
                              "skip/s.txt",
                              "deep/d1/d2/d3/f.txt",
                              "deep/d1/x.txt",
                              "locked/secret.txt",
                              "deep/d1/locked2/hidden.txt",
                              "many/m1.txt",
                              "many/m2.txt"})
            MakeFile(src + "/" + f, (size = size * 7 % 5000), time += 86400 * 17 + 3600);
        WriteFile(src + "/page.html", "<html><title>Page Title</title></html>");
        WriteFile(src + "/deep/notitle.htm", "<html><body>no title</body></html>");
        for (const char* d : {"empty", "emptytree/e1/e2", "site"}) MakeFolder(src + "/" + d);
        // System entries: a FIFO named like a page, a broken link, a loop of links.
        ASSERT_EQ(mkfifo((src + "/fifo.html").c_str(), 0644), 0);
        ASSERT_EQ(symlink("missing", (src + "/broken").c_str()), 0);
        ASSERT_EQ(symlink("loop-b", (src + "/loop-a").c_str()), 0);
        ASSERT_EQ(symlink("loop-a", (src + "/loop-b").c_str()), 0);
        // Links to folders: sideways (entered), to ancestors (met, not entered), to a file.
        ASSERT_EQ(symlink("../deep", (src + "/a10/side").c_str()), 0);
        ASSERT_EQ(symlink("..", (src + "/a10/up").c_str()), 0);
        ASSERT_EQ(symlink(src.c_str(), (src + "/a10/root").c_str()), 0);
        ASSERT_EQ(symlink(".", (src + "/self").c_str()), 0);
        ASSERT_EQ(symlink("../../deep", (src + "/deep/d1/back").c_str()), 0);
        ASSERT_EQ(symlink("a9.txt", (src + "/linkfile.txt").c_str()), 0);
        // Folders that cannot be listed (for a user whose permissions are enforced).
        ASSERT_EQ(chmod((src + "/locked").c_str(), 0), 0);
        ASSERT_EQ(chmod((src + "/deep/d1/locked2").c_str(), 0), 0);
        project().m_strOutputFolder = site + "/";
    }

    // A tree of folders folders below the source folder, each below an earlier one chosen by a
    // fixed sequence, with names of differing case and digit runs and a few files each.
    void MakeGeneratedTree(int folders) {
        static const char* kStems[] = {"Folder", "folder", "F", "data", "Data ", "x", "\xc3\xa4"};
        std::vector<std::string> paths{src};
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        for (int i = 0; i < folders; ++i) {
            const std::string& parent = paths[next() % paths.size()];
            const std::string path =
                parent + "/" + kStems[next() % std::size(kStems)] + std::to_string(next() % 40);
            if (std::filesystem::exists(path)) continue;
            MakeFolder(path);
            paths.push_back(path);
            for (uint32_t f = next() % 4; f > 0; --f)
                MakeFile(path + "/file " + std::to_string(next() % 30) + ".txt", next() % 3000,
                         1500000000 + next() % 100000000);
        }
        MakeFolder(site);
        project().m_strOutputFolder = site + "/";
    }
};

using ParallelScan = ParallelScanFixture;

}  // namespace

TEST_F(ParallelScan, ManyThreadsBuildTheSameIndexAndPagesAsOneOnATreeWithEveryKindOfEntry) {
    MakeTreeWithEveryKindOfEntry();
    if (!PermissionsIgnored()) {
        EXPECT_EQ(dirlist::ListDirectory(src + "/locked").error, EACCES);
        EXPECT_EQ(DifferencesBetweenThreadCounts(site, aside), "");
        return;
    }
    // Root reads every folder: run the builds as an ordinary user, for whom the locked folders
    // cannot be listed (and who may replace the output folder).
    std::filesystem::permissions(tmp.path(), std::filesystem::perms::all);
    std::filesystem::permissions(src, std::filesystem::perms::all);
    std::filesystem::permissions(site, std::filesystem::perms::all);
    std::filesystem::permissions(aside, std::filesystem::perms::all);
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                std::fputs("cannot become an ordinary user\n", stderr);
                _exit(2);
            }
            if (dirlist::ListDirectory(src + "/locked").error != EACCES) _exit(3);
            const std::string differences = DifferencesBetweenThreadCounts(site, aside);
            std::fputs(differences.c_str(), stderr);
            _exit(differences.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // And once as root, for whom every folder can be listed.
    EXPECT_EQ(DifferencesBetweenThreadCounts(site, aside), "");
}

TEST_F(ParallelScan, ManyThreadsBuildTheSameIndexAndPagesAsOneOnAGeneratedTree) {
    MakeGeneratedTree(2000);
    {
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_GT(job.Index().Folders().size(), 1500u);
    }
    EXPECT_EQ(DifferencesBetweenThreadCounts(site, aside, 1), "");
}

TEST_F(ParallelScan, CancelFromAnotherThreadEndsTheScanPromptlyAndWritesNoPage) {
    MakeGeneratedTree(2500);
    g_appData.m_bSilent = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, released = false;
    RecordingObserver observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    // Once 200 folders are met (the workers are listing ahead by then), the scan loop waits in
    // the counter texts until the test has cancelled.
    observer.onCounter = [&](CounterField, const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        if (reached || job.Scanner().m_nTotalFolders < 200) return;
        reached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    job.m_nScanThreads = 8;
    job.StartBuildThread();
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return reached; });
    }
    job.m_bCancel = true;
    const auto cancelled = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    job.JoinBuildThread();
    const auto ended = std::chrono::steady_clock::now();

    // The build thread returns only after the scan threads have stopped.
    EXPECT_LT(ended - cancelled, std::chrono::seconds(5));
    EXPECT_FALSE(job.m_bThreadRunning);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_TRUE(FilesWithContents(site).empty());
    EXPECT_LT(job.Scanner().m_nTotalFolders, 2000u);
    EXPECT_TRUE(job.Index().Folders().empty());
}
