#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "IndexTestUtil.h"

namespace {

struct BuildDriverFixture : ::testing::Test {
    TempDir tmp;
    std::string src = tmp / "src";
    std::string out = tmp / "out";
    void SetUp() override {
        MakeFolder(src);
        MakeFolder(out);
        SetUpSourceProject(src, out);
    }
    std::string MainPage() const { return out + "/index.html"; }
};

using BuildDriver = BuildDriverFixture;

std::string ListError(const std::string& path, int error) {
    return "cannot list the source folder: " + path + ": " + std::strerror(error);
}

}  // namespace

TEST_F(BuildDriver, SourceFolderThatCannotBeListedIsReportedAndWritesNothing) {
    MakeFile(tmp / "plain-file");
    struct Case {
        std::string source;
        int error;
        bool silent;
    } cases[] = {
        {tmp / "missing/", ENOENT, false},
        {tmp / "missing/", ENOENT, true},
        {tmp / "plain-file/", ENOTDIR, true},
        {"", ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        g_appData.m_project.m_strSourceFolder = c.source;
        g_appData.m_bSilent = c.silent;
        RecordingObserver observer;
        CWork job(&observer);
        job.BuildIndex();
        ASSERT_EQ(observer.errors.size(), 1u);
        EXPECT_EQ(observer.errors[0].message, ListError(c.source, c.error));
        EXPECT_EQ(observer.errors[0].caption, kBuildErrorCaption);
        EXPECT_TRUE(job.m_bCancel);
        EXPECT_TRUE(job.m_bFailed);
        EXPECT_EQ(observer.ended, c.silent ? 0 : 1);
        EXPECT_TRUE(job.Folders().empty());
        EXPECT_FALSE(std::filesystem::exists(MainPage()));
    }
}

TEST_F(BuildDriver, UnreadableSourceFolderIsReported) {
    if (PermissionsIgnored()) GTEST_SKIP() << "permissions are not enforced for root";
    MakeFile(src + "/a.txt");
    ASSERT_EQ(chmod(src.c_str(), 0), 0);
    RecordingObserver observer;
    CWork job(&observer);
    job.BuildIndex();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].message, ListError(src + "/", EACCES));
    EXPECT_TRUE(job.m_bCancel);
}

TEST_F(BuildDriver, ListErrorWithoutObserverGoesToStandardError) {
    g_appData.m_project.m_strSourceFolder = tmp / "missing/";
    CWork job;
    ::testing::internal::CaptureStderr();
    job.BuildIndex();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, ListError(tmp / "missing/", ENOENT) + "\n");
    EXPECT_TRUE(job.m_bFailed);
}

TEST_F(BuildDriver, EmptySourceFolderBuildsTheRootAloneWithoutError) {
    g_appData.m_bSilent = false;
    RecordingObserver observer;
    {
        CWork job(&observer);
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
        EXPECT_TRUE(job.FolderById(1)->scanned);
        EXPECT_FALSE(job.m_bCancel);
    }
    CWork job(&observer);
    job.BuildIndex();
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_FALSE(job.m_bCancel);
    EXPECT_FALSE(job.m_bFailed);
    EXPECT_EQ(observer.ended, 1);
}

TEST_F(BuildDriver, BuildFreesTheIndexAndKeepsTheCounters) {
    MakeFile(src + "/a/b.txt", 3);
    MakeFile(src + "/c.txt", 4);
    CWork job;
    job.BuildIndex();
    EXPECT_TRUE(job.Folders().empty());
    EXPECT_EQ(job.FolderById(1), nullptr);
    EXPECT_TRUE(job.Children(1).empty());
    EXPECT_EQ(job.m_nIndexedFiles, 2u);
    EXPECT_EQ(job.m_nIndexedFolders, 1u);
    EXPECT_FALSE(job.m_bCancel);
}

TEST_F(BuildDriver, CancelBeforeTheScanLeavesEverythingUnscanned) {
    MakeFile(src + "/a/b.txt", 3);
    CWork job;
    job.m_bCancel = true;
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
    EXPECT_FALSE(job.FolderById(1)->scanned);
    EXPECT_EQ(job.m_nTotalFiles + job.m_nTotalFolders, 0u);
}

TEST_F(BuildDriver, CancelDuringTheScanSkipsTotalsButStillSorts) {
    g_appData.m_bSilent = false;
    g_appData.m_project.m_strSortFolders = "ND";
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/a/x.txt", 10);
    MakeFile(src + "/b/y.txt", 100);
    RecordingObserver observer;
    CWork job(&observer);
    observer.onCounter = [&](CounterField, const std::string&) { job.m_bCancel = true; };
    job.BuildInMemoryIndex();
    // The source folder's listing ran to its end before the texts were set; nothing further.
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/b/", "/a/", "/"}));
    EXPECT_TRUE(job.FolderById(1)->scanned);
    EXPECT_FALSE(FindFolder(job, "/a/")->scanned);
    EXPECT_FALSE(FindFolder(job, "/b/")->scanned);
    EXPECT_EQ(job.FolderById(1)->totalSize, 1u);  // own files only: no subtree totals
    EXPECT_EQ(job.m_nTotalFiles, 1u);
}

TEST_F(BuildDriver, CancelFromAnotherThreadStopsTheListingAtTheNextEntry) {
    g_appData.m_bSilent = false;
    for (int i = 0; i < 40; ++i) MakeFile(src + "/d" + std::to_string(100 + i) + "/f.txt", 1);
    MakeFile(src + "/z.txt", 1);

    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, released = false;
    std::thread::id scannerThread;
    RecordingObserver observer;
    // The first counter texts (after 33 folders) hold the build until the test has cancelled.
    observer.onCounter = [&](CounterField, const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        if (reached) return;
        reached = true;
        scannerThread = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    CWork job(&observer);
    job.StartBuildThread();
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return reached; });
    }
    EXPECT_TRUE(job.m_bThreadRunning);
    job.m_bCancel = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    job.JoinBuildThread();

    EXPECT_NE(scannerThread, std::this_thread::get_id());
    EXPECT_FALSE(job.m_bThreadRunning);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_EQ(job.m_nTotalFolders, 33u);
    EXPECT_EQ(job.m_nTotalFiles, 0u);  // z.txt not reached, no subfolder listed
    EXPECT_TRUE(job.Folders().empty());
    // The end-of-folder texts still show where the listing stopped.
    ASSERT_GE(observer.counters.size(), 4u);
    EXPECT_EQ(observer.counters.back(), std::make_pair(kIndexedFilesField, std::string("0")));
    EXPECT_EQ(observer.counters[observer.counters.size() - 4],
              std::make_pair(kTotalFoldersField, std::string("33")));
}

TEST_F(BuildDriver, WorkerThreadRunsTheWholeBuildAndEnds) {
    g_appData.m_bSilent = false;
    MakeFile(src + "/a/b.txt", 3);
    RecordingObserver observer;
    CWork job(&observer);
    job.StartBuildThread();
    job.StartBuildThread();  // a job runs one build
    job.JoinBuildThread();
    EXPECT_FALSE(job.m_bThreadRunning);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(job.m_nIndexedFiles, 1u);
    EXPECT_FALSE(job.m_bCancel);
}

TEST_F(BuildDriver, SilentBuildReportsNoEnd) {
    RecordingObserver observer;
    CWork job(&observer);
    job.BuildIndex();
    EXPECT_EQ(observer.ended, 0);
    EXPECT_TRUE(observer.counters.empty());
}
