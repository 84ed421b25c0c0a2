#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "IndexTestUtil.h"
#include "platform/Text.h"

namespace {

struct BuildDriverFixture : ScanFixture {
    std::string MainPage() const { return out + "/index.html"; }
};

using BuildDriver = BuildDriverFixture;

// The message of a source folder that cannot be listed: a silent build's line keeps its English
// wording, the window's box is in the UI language.
std::string ListError(const std::string& path, int error, bool silent = true) {
    const std::string what = silent ? "cannot list the source folder" : LanguageTexts[1804];
    return what + ": " + path + ": " + std::strerror(error);
}

/// The regular files below folder, as paths relative to it, in byte order.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !IsFolderLockFile(e.path()))
            out.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

/// True when the page at path was ended and closed by its writer.
bool PageIsComplete(const std::string& path) {
    return ReadFile(path).ends_with("</div>\r\n</body>\r\n</html>\r\n");
}

}  // namespace

TEST_F(BuildDriver, SourceFolderThatCannotBeListedIsReportedAndWritesNothing) {
    MakeFile(tmp / "plain-file");
    struct Case {
        std::string source;
        int error;
        bool silent;
        int mode;
        bool previousPage;  // an index.html of an earlier build lies in the output folder
        int language = 0;   // of the window, or of a silent build's configuration
    } cases[] = {
        {tmp / "missing/", ENOENT, false, 0, false},
        {tmp / "missing/", ENOENT, true, 2, true},
        {tmp / "plain-file/", ENOTDIR, true, 1, false},
        {"", ENOENT, false, 3, true},
        {tmp / "missing/", ENOENT, false, 0, false, 1},
        {tmp / "missing/", ENOENT, true, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " language " + std::to_string(c.language));
        LoadLanguageTable(c.language);
        std::filesystem::remove(MainPage());
        if (c.previousPage) WriteFile(MainPage(), "earlier build");
        g_appData.m_project.m_strSourceFolder = c.source;
        g_appData.m_project.m_nMode = c.mode;
        g_appData.m_bSilent = c.silent;
        RecordingObserver observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        job.BuildIndex();
        ASSERT_EQ(observer.errors.size(), 1u);
        ASSERT_FALSE(LanguageTexts[1804].empty());
        EXPECT_EQ(observer.errors[0].message, ListError(c.source, c.error, c.silent));
        EXPECT_EQ(observer.errors[0].caption, kBuildErrorCaption);
        EXPECT_TRUE(job.m_bCancel);
        EXPECT_TRUE(job.m_bFailed);
        EXPECT_EQ(observer.ended, c.silent ? 0 : 1);
        EXPECT_TRUE(job.Index().Folders().empty());
        // Nothing was written: an earlier index stays as it was.
        EXPECT_EQ(FilesBelow(out), c.previousPage ? std::vector<std::string>{"index.html"}
                                                  : std::vector<std::string>{});
        if (c.previousPage) {
            EXPECT_EQ(ReadFile(MainPage()), "earlier build");
        }
    }
    LoadLanguageTable(0);
}

TEST_F(BuildDriver, UnreadableSourceFolderIsReported) {
    if (PermissionsIgnored()) GTEST_SKIP() << "permissions are not enforced for root";
    MakeFile(src + "/a.txt");
    ASSERT_EQ(chmod(src.c_str(), 0), 0);
    RecordingObserver observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildIndex();
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_EQ(observer.errors[0].message, ListError(src + "/", EACCES));
    EXPECT_TRUE(job.m_bCancel);
}

TEST_F(BuildDriver, ListErrorWithoutObserverGoesToStandardError) {
    g_appData.m_project.m_strSourceFolder = tmp / "missing/";
    CWork job(BuildInputsOf(g_appData));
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
        CWork job(BuildInputsOf(g_appData), &observer);
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
        EXPECT_TRUE(job.Index().FolderById(1)->scanned);
        EXPECT_FALSE(job.m_bCancel);
    }
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildIndex();
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_FALSE(job.m_bCancel);
    EXPECT_FALSE(job.m_bFailed);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_TRUE(PageIsComplete(MainPage()));  // the writer still runs for the root alone
}

TEST_F(BuildDriver, BuildReadsTheInputsItIsGivenNotTheOpenProject) {
    MakeFile(src + "/a/b.txt", 3);
    MakeFile(src + "/c.txt", 4);
    CProjectSettings given = g_appData.m_project;
    given.m_strOutputTitle = "given";
    given.m_strWCustom = "30%";
    given.m_strCustomType = "Y";
    given.m_nMode = 2;
    const std::vector<std::string> types = {"text/x-given"};
    const std::unordered_map<std::string, size_t> typeIndex = {{"txt", 0}};
    const std::array<std::string, kLanguageTextCount> texts{};
    // The open project names another source and title: a build that read it would fail.
    g_appData.m_project.m_strSourceFolder = tmp / "missing/";
    g_appData.m_project.m_strOutputTitle = "open";
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        RecordingObserver observer;
        CWork job(BuildInputs{given, MimeTypesView{&types, &typeIndex}, texts, true, 0}, &observer);
        job.m_nScanThreads = threads;
        job.BuildIndex();
        EXPECT_TRUE(observer.errors.empty());
        EXPECT_FALSE(job.m_bFailed);
        EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"given-2.html", "given.html"}));
        EXPECT_TRUE(text::Contains(ReadFile(out + "/given.html"), "text/x-given"));
        EXPECT_TRUE(text::Contains(ReadFile(out + "/given-2.html"), "text/x-given"));
    }
}

TEST_F(BuildDriver, BuildFreesTheIndexAndKeepsTheCounters) {
    MakeFile(src + "/a/b.txt", 3);
    MakeFile(src + "/c.txt", 4);
    CWork job(BuildInputsOf(g_appData));
    job.BuildIndex();
    EXPECT_TRUE(job.Index().Folders().empty());
    EXPECT_EQ(job.Index().FolderById(1), nullptr);
    EXPECT_TRUE(job.Index().Children(1).empty());
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 2u);
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 1u);
    EXPECT_FALSE(job.m_bCancel);
}

TEST_F(BuildDriver, CancelBeforeTheScanLeavesEverythingUnscanned) {
    MakeFile(src + "/a/b.txt", 3);
    CWork job(BuildInputsOf(g_appData));
    job.m_bCancel = true;
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
    EXPECT_FALSE(job.Index().FolderById(1)->scanned);
    EXPECT_EQ(job.Scanner().m_nTotalFiles + job.Scanner().m_nTotalFolders, 0u);
}

TEST_F(BuildDriver, CancelDuringTheScanSkipsTotalsButStillSorts) {
    g_appData.m_bSilent = false;
    g_appData.m_project.m_strSortFolders = "ND";
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/a/x.txt", 10);
    MakeFile(src + "/b/y.txt", 100);
    RecordingObserver observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    observer.onCounter = [&](CounterField, const std::string&) { job.m_bCancel = true; };
    job.BuildInMemoryIndex();
    // The source folder's listing ran to its end before the texts were set; nothing further.
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/b/", "/a/", "/"}));
    EXPECT_TRUE(job.Index().FolderById(1)->scanned);
    EXPECT_FALSE(FindFolder(job, "/a/")->scanned);
    EXPECT_FALSE(FindFolder(job, "/b/")->scanned);
    EXPECT_EQ(job.Index().FolderById(1)->totalSize, 1u);  // own files only: no subtree totals
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 1u);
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
    CWork job(BuildInputsOf(g_appData), &observer);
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
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 33u);
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 0u);  // z.txt not reached, no subfolder listed
    EXPECT_TRUE(job.Index().Folders().empty());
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
    CWork job(BuildInputsOf(g_appData), &observer);
    job.StartBuildThread();
    job.StartBuildThread();  // a job runs one build
    job.JoinBuildThread();
    EXPECT_FALSE(job.m_bThreadRunning);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 1u);
    EXPECT_FALSE(job.m_bCancel);
}

TEST_F(BuildDriver, SilentBuildReportsNoEnd) {
    RecordingObserver observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildIndex();
    EXPECT_EQ(observer.ended, 0);
    EXPECT_TRUE(observer.counters.empty());
}

TEST_F(BuildDriver, OutputModeChoosesThePagesWritten) {
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/sub/inner.txt", 2);
    struct Case {
        int mode;
        std::vector<std::string> pages;
    } cases[] = {
        {0, {"index.html"}},
        {1, {"index.html"}},
        {2, {"index-2.html", "index.html"}},
        {3, {"index--/0/index-2.html", "index.html"}},
        {7, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove_all(out);
        MakeFolder(out);
        g_appData.m_project.m_nMode = c.mode;
        CWork job(BuildInputsOf(g_appData));
        job.BuildIndex();
        EXPECT_EQ(FilesBelow(out), c.pages);
        for (const std::string& page : c.pages) EXPECT_TRUE(PageIsComplete(out + "/" + page));
        EXPECT_EQ(job.Scanner().m_nIndexedFiles, 2u);  // every mode scans the whole tree
        EXPECT_FALSE(job.m_bCancel);
        EXPECT_TRUE(job.Index().Folders().empty());
    }
}

TEST_F(BuildDriver, CancelDuringTheScanWritesNoPageAndFreesTheIndex) {
    g_appData.m_bSilent = false;
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/sub/inner.txt", 2);
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        g_appData.m_project.m_nMode = mode;
        RecordingObserver observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        // The end-of-folder texts of the source folder come before any subfolder is listed.
        observer.onCounter = [&](CounterField, const std::string&) { job.m_bCancel = true; };
        job.BuildIndex();
        EXPECT_TRUE(FilesBelow(out).empty());
        EXPECT_EQ(job.Scanner().m_nTotalFiles, 1u);
        EXPECT_TRUE(job.Index().Folders().empty());
        EXPECT_EQ(job.Index().FolderById(1), nullptr);
        EXPECT_EQ(observer.ended, 1);
        EXPECT_TRUE(observer.errors.empty());
    }
}

TEST_F(BuildDriver, CancelWhilePagesAreWrittenKeepsEveryPreviousPage) {
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/a/x.txt", 2);
    MakeFile(src + "/b/y.txt", 3);
    g_appData.m_project.m_strCreateDate = "Y";
    struct Case {
        int mode;
        int cancelAtFooter;  // the footer of the n-th page sets the cancel flag
    } cases[] = {{2, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.cancelAtFooter));
        std::filesystem::remove_all(out);
        MakeFolder(out);
        // The pages of an earlier build of the same tree.
        const std::vector<std::string> previous =
            c.mode == 2 ? std::vector<std::string>{"index-2.html", "index-3.html", "index.html"}
                        : std::vector<std::string>{"index--/0/index-2.html",
                                                   "index--/0/index-3.html", "index.html"};
        for (const std::string& page : previous) WriteFile(out + "/" + page, "earlier " + page);
        g_appData.m_project.m_nMode = c.mode;
        CWork job(BuildInputsOf(g_appData));
        int footers = 0;
        job.Writer().m_clock = [&] {
            if (++footers == c.cancelAtFooter) job.m_bCancel = true;
            return int64_t{1700000000};
        };
        job.BuildIndex();
        // Also the pages closed before the cancel stay in their earlier versions, and no
        // temporary is left.
        EXPECT_EQ(FilesBelow(out), previous);
        for (const std::string& page : previous)
            EXPECT_EQ(ReadFile(out + "/" + page), "earlier " + page);
        EXPECT_EQ(footers, c.cancelAtFooter);
        EXPECT_TRUE(job.Index().Folders().empty());
    }
}

TEST_F(BuildDriver, ACancelledFirstBuildLeavesNothing) {
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/a/x.txt", 2);
    MakeFile(src + "/b/y.txt", 3);
    g_appData.m_project.m_strCreateDate = "Y";
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(out);
        MakeFolder(out);
        g_appData.m_project.m_nMode = mode;
        g_appData.m_project.m_strCssExtern = "Y";  // the style sheet too waits for the pages
        CWork job(BuildInputsOf(g_appData));
        // The last footer: every page has been written by then.
        const int last = mode == 0 ? 1 : 3;
        int footers = 0;
        job.Writer().m_clock = [&] {
            if (++footers == last) job.m_bCancel = true;
            return int64_t{1700000000};
        };
        job.BuildIndex();
        EXPECT_EQ(footers, last);
        // No page, no style sheet, no temporary and no page folder.
        EXPECT_TRUE(HoldsNoPage(out));
    }
    g_appData.m_project.m_strCssExtern = "N";
}

// Mode 3 needs its folder of page folders only for a folder page: a file of the user's at
// that name stops only a build that has such a page to write, and is never touched.
TEST_F(BuildDriver, ModeThreeMakesNoPageFolderWhereNoPageGoes) {
    struct Case {
        const char* file;  // a file in the source's subfolder, or none
        bool failed;
    } cases[] = {{nullptr, false}, {"x.txt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "empty");
        std::filesystem::remove_all(src);
        std::filesystem::remove_all(out);
        // A file of the root's own: the main page is written in any case.
        MakeFile(src + "/top.txt", 1);
        MakeFolder(src + "/empty");
        if (c.file) MakeFile(src + "/empty/" + c.file, 1);
        MakeFolder(out);
        WriteFile(out + "/index--", "the user's own file");
        g_appData.m_project.m_nMode = 3;
        g_appData.m_project.m_strEmptyFolder = "N";
        RecordingObserver observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        job.BuildIndex();
        EXPECT_EQ(job.m_bFailed, c.failed);
        EXPECT_EQ(observer.errors.size(), c.failed ? 1u : 0u);
        EXPECT_EQ(PageIsComplete(MainPage()), !c.failed);
        EXPECT_EQ(ReadFile(out + "/index--"), "the user's own file");
        const std::vector<std::string> files =
            c.failed ? std::vector<std::string>{"index--"}
                     : std::vector<std::string>{"index--", "index.html"};
        EXPECT_EQ(FilesBelow(out), files);
    }
}

TEST_F(BuildDriver, FifoNamedLikeAPageDoesNotBlockABuildWithTitles) {
    ASSERT_EQ(mkfifo((src + "/page.html").c_str(), 0644), 0);
    WriteFile(src + "/real.html", "<html><title>Real Title</title></html>");
    CProjectSettings& p = g_appData.m_project;
    p.m_strSystem = "Y";
    p.m_strWCustom = "30%";
    p.m_strCustomTitle = "Y";
    p.m_strCustomType = "Y";
    p.m_strLinkFiles = "N";
    auto build = std::async(std::launch::async, [] {
        CWork job(BuildInputsOf(g_appData));
        job.BuildIndex();
        return job.Scanner().m_nIndexedFiles;
    });
    if (build.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // The build is stuck on the FIFO: give it a writer so that the test can end.
        int fd = open((src + "/page.html").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        ADD_FAILURE() << "a FIFO named page.html blocked the build";
    }
    EXPECT_EQ(build.get(), 2u);
    const std::string page = ReadFile(MainPage());
    EXPECT_TRUE(text::Contains(page, ">Real Title<"));
    EXPECT_TRUE(text::Contains(page, ">text/html<"));  // the FIFO's row: its type, no title
}

namespace {

// The file a relative address in an href names, as a browser reads it: entities undone, the
// address cut at its fragment ("#") or query ("?"), percent escapes undone, the blanks at the
// ends removed.
std::string AddressTarget(std::string href) {
    href = text::ReplaceAll(href, "&amp;", "&");
    href = href.substr(0, href.find_first_of("#?"));
    href = text::ReplaceAll(href, "&quot;", "\"");
    href = text::ReplaceAll(href, "&lt;", "<");
    href = text::ReplaceAll(href, "&gt;", ">");
    std::string out;
    for (size_t i = 0; i < href.size(); ++i) {
        if (href[i] == '%' && i + 2 < href.size() && std::isxdigit(href[i + 1]) &&
            std::isxdigit(href[i + 2])) {
            out += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += href[i];
        }
    }
    return text::Trim(out);
}

// The values of every attribute name="..." in html, in order.
std::vector<std::string> AttributeValues(const std::string& html, const std::string& name) {
    std::vector<std::string> values;
    const std::string start = name + "=\"";
    for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at)) {
        at += start.size();
        values.push_back(html.substr(at, html.find('"', at) - at));
    }
    return values;
}

}  // namespace

TEST_F(BuildDriver, TitleWithLinkCharactersStillLinksEveryPageAndTheStyleSheet) {
    MakeFile(src + "/top.txt", 1);
    MakeFile(src + "/sub/inner.txt", 2);
    const std::string title = "Tom & Jerry #1 100% ?x";
    project().m_strOutputTitle = title;
    project().m_strCssExtern = "Y";
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(out);
        MakeFolder(out);
        project().m_nMode = mode;
        CWork job(BuildInputsOf(g_appData));
        job.BuildIndex();
        // The files keep the title as it is.
        const std::string folderPage =
            mode == 2 ? title + "-2.html" : title + "--/0/" + title + "-2.html";
        ASSERT_TRUE(PageIsComplete(out + "/" + title + ".html"));
        ASSERT_TRUE(PageIsComplete(out + "/" + folderPage));
        ASSERT_TRUE(std::filesystem::exists(out + "/" + title + ".css"));

        // Every address that names one of the index's own files reaches it: relative to the
        // page's base when it has one, else to the page's folder.
        size_t reached = 0;
        for (const std::string& page : {title + ".html", folderPage}) {
            const std::string html = ReadFile(out + "/" + page);
            const std::filesystem::path folder =
                std::filesystem::path(out + "/" + page).parent_path();
            std::filesystem::path from = folder;
            const std::vector<std::string> bases = AttributeValues(html, "<base href");
            if (!bases.empty()) {
                EXPECT_TRUE(std::filesystem::exists(folder / AddressTarget(bases[0]))) << bases[0];
                from = (folder / AddressTarget(bases[0])).parent_path();
            }
            for (const std::string& href : AttributeValues(html, " href")) {
                if (!text::Contains(href, "Tom") || (!bases.empty() && href == bases[0])) continue;
                EXPECT_TRUE(std::filesystem::exists(from / AddressTarget(href)))
                    << page << ": " << href;
                ++reached;
            }
        }
        // Main page: style sheet and folder page; folder page: base, style sheet, main page.
        EXPECT_GE(reached, 4u);
    }
}
