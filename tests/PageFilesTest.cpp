// Page files: names and folders of mode 3, open failures, cancel points, the footer.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "WriterTestUtil.h"
#include "writer/OutputPage.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary output folder, an observer and a job built from g_appData. The
// members are declared in this order so that observer_ exists before work_ is built with its
// address, and work_ is destroyed first.
class PageFilesTest : public ::testing::Test {
protected:
    void SetUp() override { UseCentralEuropeanTime(); }
    // Reset runs after work_ has been built, so the fixed clock is set on work_'s writer here. The
    // footer then always shows the time 1700000000.
    void Reset(int mode) {
        ResetProjectForOutput(out_.path(), mode);
        work_.Writer().m_clock = [] { return int64_t{1700000000}; };
    }
    bool Write() { return WriteIndexForMode(work_); }
    TempDir out_;
    RecordingObserver observer_;
    CWork work_{BuildInputsOf(g_appData), &observer_};
};

// The errors a page writer reports, without a build job around it.
class RecordingReports : public IWriterReports {
public:
    // Only the message is kept. Failed turns true with the first recorded error, so one error is
    // enough to mark the writer's run as failed.
    void ReportError(const std::string& message, const std::string&, const std::string&) override {
        errors.push_back(message);
    }
    bool Failed() const override { return !errors.empty(); }
    std::vector<std::string> errors;
};

// A PageWriter is built directly on the job's index, with its own inputs, cancel flag and report
// sink. With the output title "own", the pages are named after the title instead of index.html.
TEST_F(PageFilesTest, WriterNeedsOnlyAConstIndexItsInputsAndAReportSink) {
    Reset(2);
    IndexBuilder tree(work_);
    tree.Folder(1, "b");
    tree.File(2, "x.txt", 1);
    tree.Finish();
    const FolderIndex& index = work_.Index();
    // The flag stays false, so cancelling plays no part in either case.
    const std::atomic<bool> cancel{false};
    struct Case {
        std::string folder;
        bool written;
    } cases[] = {{out_.path() + "/", true}, {out_.path() + "/missing/", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The project is copied, so the folder and title set here reach only this writer's inputs,
        // not g_appData.
        CProjectSettings project = g_appData.m_project;
        project.m_strOutputFolder = c.folder;
        project.m_strOutputTitle = "own";
        const BuildInputs inputs{project, MimeTypesView{}, LanguageTexts, true, 0};
        RecordingReports reports;
        PageWriter writer(index, inputs, cancel, reports);
        EXPECT_EQ(writer.WriteMultiPageIndex(), c.written);
        // Finish is called in both cases before any file is checked, including the case that
        // failed to write.
        writer.Finish();
        EXPECT_EQ(reports.errors.size(), c.written ? 0u : 1u);
        EXPECT_EQ(fs::exists(c.folder + "own.html"), c.written);
        if (c.written) {
            // own-2.html is the page of folder b (id 2), which holds x.txt.
            EXPECT_TRUE(text::Contains(ReadFile(c.folder + "own-2.html"), "x.txt"));
        }
    }
    // The job around the index saw nothing: the writer reported to its own sink.
    EXPECT_TRUE(observer_.errors.empty());
    // Neither case touched the job: it is not failed, and no index.html appears in the fixture's
    // folder.
    EXPECT_FALSE(work_.m_bFailed);
    EXPECT_FALSE(fs::exists(out_ / "index.html"));
}

TEST_F(PageFilesTest, ModeTwoNamesPagesByIdBesideTheMainPage) {
    Reset(2);
    IndexBuilder tree(work_);
    tree.Folder(1, "b");
    tree.Folder(1, "c");
    tree.File(2, "x", 1);
    tree.File(3, "y", 1);
    tree.Finish();
    EXPECT_TRUE(Write());
    EXPECT_TRUE(fs::exists(out_ / "index-2.html"));
    EXPECT_TRUE(fs::exists(out_ / "index-3.html"));
    EXPECT_FALSE(fs::exists(out_ / "index-1.html"));
    // The main page exists although the root holds no file of its own.
    EXPECT_TRUE(fs::exists(out_ / "index.html"));
}

// In mode 3, a folder's page lies in index--/<id / 1000>/. For example, id 999 gives "0", 1000 and
// 1001 give "1", and 2000 gives "2". With largest 1 no folder exists besides the root, so index--
// is never made.
TEST_F(PageFilesTest, ModeThreeMakesOnlyThePageFoldersThatGetAPage) {
    // Only the last folder holds a file, so it alone has a page: page folders below its own
    // would stay empty and are not made.
    struct Case {
        uint64_t largest;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {1, {}}, {999, {"0"}}, {1000, {"1"}}, {1001, {"1"}}, {2000, {"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        TempDir out;
        ResetProjectForOutput(out.path(), 3);
        CWork work(BuildInputsOf(g_appData));
        IndexBuilder tree(work);
        tree.File(1, "root.txt", 5);
        // All the folders hang directly off the root, and only the one with the largest id gets a
        // file, so exactly one folder page is expected.
        for (uint64_t id = 2; id <= c.largest; ++id) tree.Folder(1, "f" + std::to_string(id));
        if (c.largest >= 2) tree.File(c.largest, "last.txt", 7);
        tree.Finish();
        EXPECT_TRUE(work.Writer().WriteMultiPageIndex());
        std::vector<std::string> folders;
        if (fs::exists(out / "index--"))
            for (const auto& entry : fs::directory_iterator(out / "index--"))
                folders.push_back(entry.path().filename().string());
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, c.folders);
        EXPECT_EQ(c.largest == 1, !fs::exists(out / "index--"));
        if (c.largest >= 2) {
            // Only the folder with a file has a page; it lies in subfolder id / 1000.
            std::string page = "index--/" + std::to_string(c.largest / 1000) + "/index-" +
                               std::to_string(c.largest) + ".html";
            std::string text = PageText(out / page);
            // The page lies two folders below the main page, so its base points back to
            // index.html. Its links then resolve from the output folder, like the main page's own
            // links.
            EXPECT_TRUE(text::Contains(text, "<base href=\"../../index.html\">\n<title>"));
            EXPECT_TRUE(text::Contains(PageText(out / "index.html"), "<a href=\"" + page + "\">"));
        }
    }
}

// Ids 1500 and 1501 both fall into subfolder 1, since 1500 / 1000 = 1. The deep folder's up row
// leads to its parent's page. The parent's up row leads to index.html, because its parent is the
// root.
TEST_F(PageFilesTest, ModeThreeUpRowOfParentFifteenHundred) {
    Reset(3);
    IndexBuilder tree(work_);
    for (uint64_t id = 2; id <= 1500; ++id) tree.Folder(1, "f" + std::to_string(id));
    tree.Folder(1500, "deep");
    tree.File(1501, "a", 1);
    tree.Finish();
    EXPECT_TRUE(Write());
    std::string deep = PageText(out_ / "index--/1/index-1501.html");
    EXPECT_TRUE(text::Contains(deep, "<a class=\"lnkup\" href=\"index--/1/index-1500.html\">"));
    std::string parent = PageText(out_ / "index--/1/index-1500.html");
    EXPECT_TRUE(text::Contains(parent, "<a class=\"lnkup\" href=\"index.html\">"));
    EXPECT_TRUE(text::Contains(parent, "<a href=\"index--/1/index-1501.html\">deep</a>"));
}

// Runs body on a thread with a stack of stackBytes; true when it ran.
bool RunWithStack(size_t stackBytes, const std::function<void()>& body) {
    // If init fails nothing runs and false is returned. The attribute is released right after the
    // create call, which has already used it.
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    // pthread takes a plain void*, so the function's address is passed without const. body
    // outlives the thread because this call waits in pthread_join.
    auto* arg = const_cast<std::function<void()>*>(&body);
    const int started = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            (*static_cast<std::function<void()>*>(p))();
            return nullptr;
        },
        arg);
    pthread_attr_destroy(&attr);
    // Join is attempted only when the thread was started, because of the short-circuit.
    return started == 0 && pthread_join(thread, nullptr) == 0;
}

// A chain of 5,000 folders is written whole, in order, by a writer on a stack of 256 KiB: its
// walk down the tree takes no stack per level.
TEST_F(PageFilesTest, ChainDeeperThanTheStackAllowsIsWrittenWhole) {
    // The tree is a single chain: each folder id from 2 to 5001 is the child of the id before it,
    // and the bottom one holds a single file.
    constexpr uint64_t kDepth = 5000;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        // Reset prepares g_appData and the folder. The local work is built after it and needs its
        // own fixed clock, since Reset only sets work_'s clock.
        Reset(mode);
        CWork work(BuildInputsOf(g_appData), &observer_);
        work.Writer().m_clock = [] { return int64_t{1700000000}; };
        IndexBuilder tree(work);
        for (uint64_t id = 2; id <= kDepth + 1; ++id) tree.Folder(id - 1, "d");
        tree.File(kDepth + 1, "bottom.txt", 1);
        tree.Finish();
        bool written = false;
        ASSERT_TRUE(RunWithStack(256 * 1024, [&] { written = WriteIndexForMode(work); }));
        EXPECT_TRUE(written);
        const std::string main = PageText(out_ / "index.html");
        if (mode == 0) {
            // Every folder's heading, each after its parent's.
            size_t at = 0;
            // Each search starts at the heading found before it, so every heading must come after
            // its parent's, or the search fails with npos.
            for (uint64_t id = 2; id <= kDepth + 1; ++id) {
                const size_t next = main.find("<h2 id=\"F" + std::to_string(id) + "F\">", at);
                ASSERT_NE(next, std::string::npos) << id;
                at = next;
            }
        }
        // The file rows of the bottom folder: on the main page, or on its own page.
        const std::string rows =
            mode <= 1 ? main : PageText(out_ / ("index-" + std::to_string(kDepth + 1) + ".html"));
        EXPECT_TRUE(text::Contains(rows, "bottom.txt</a>"));
    }
}

// For every mode, a missing output folder stops the build at the main page. It gives one error
// with its caption and system reason, sets both cancel and failed, leaves no page open, and writes
// no style sheet.
TEST_F(PageFilesTest, MissingOutputFolderGivesOneErrorAndNoPage) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        RecordingObserver observer;
        CWork work(BuildInputsOf(g_appData), &observer);
        ResetProjectForOutput(out_.path() + "/missing", mode);
        // External CSS is asked for, so the test can show that the style sheet is still not
        // written when the main page cannot be opened.
        g_appData.m_project.m_strCssExtern = "Y";
        IndexBuilder tree(work);
        tree.File(1, "a", 1);
        tree.Finish();
        bool written = WriteIndexForMode(work);
        EXPECT_FALSE(written);
        ASSERT_EQ(observer.errors.size(), 1u);
        EXPECT_EQ(observer.errors[0].message, "Error: Cannot open file for writing ...\n" +
                                                  out_.path() + "/missing/index.html");
        EXPECT_EQ(observer.errors[0].caption, "_wfopen_s");
        EXPECT_EQ(observer.errors[0].reason, "No such file or directory");
        EXPECT_TRUE(work.m_bCancel);
        EXPECT_TRUE(work.m_bFailed);
        EXPECT_EQ(work.Writer().m_pOutput, nullptr);
        EXPECT_FALSE(work.Writer().m_bCssWritten);
    }
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

// Folders a, b and c get ids 2, 3 and 4. A folder named like b's page makes that page impossible
// to open, while Write still returns true. The failure shows only as the one error and the cancel
// flag.
TEST_F(PageFilesTest, FolderPageThatCannotBeOpenedStopsModeTwoAndKeepsThePreviousPages) {
    Reset(2);
    IndexBuilder tree(work_);
    tree.File(1, "r", 1);
    for (const char* name : {"a", "b", "c"}) tree.File(tree.Folder(1, name).id, "x", 1);
    tree.Finish();
    // The pages of an earlier build; the page of b cannot be written.
    for (const char* page : {"index.html", "index-2.html", "index-4.html"})
        WriteFile(out_ / page, std::string("earlier ") + page);
    fs::create_directory(out_ / "index-3.html");
    EXPECT_TRUE(Write());
    ASSERT_EQ(observer_.errors.size(), 1u);
    EXPECT_EQ(observer_.errors[0].message,
              "Error: Cannot open file for writing ...\n" + out_ / "index-3.html");
    EXPECT_TRUE(work_.m_bCancel);
    // The main page and a's page were written before b's failed: neither is put in place.
    for (const char* page : {"index.html", "index-2.html", "index-4.html"})
        EXPECT_EQ(ReadFile(out_ / page), std::string("earlier ") + page);
    EXPECT_TRUE(fs::is_directory(out_ / "index-3.html"));
    size_t entries = std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator());
    // Four entries are expected: the three earlier pages and the folder.
    EXPECT_EQ(entries, 4u);  // the three pages and the folder: no temporary file left behind
}

// Cancel is set from inside the clock, which is read for the main page's footer. The main page is
// then dropped before it closes, folder a's page is never started, and nothing is reported as an
// error.
TEST_F(PageFilesTest, CancelDuringAPageDropsItAndWritesNoFurtherPage) {
    Reset(2);
    IndexBuilder tree(work_);
    tree.File(1, "r", 1);
    tree.File(tree.Folder(1, "a").id, "x", 1);
    tree.Finish();
    WriteFile(out_ / "index.html", "previous index");
    // The main page's footer is the last thing written before it closes.
    work_.Writer().m_clock = [this] {
        work_.m_bCancel = true;
        return int64_t{1700000000};
    };
    EXPECT_TRUE(Write());
    EXPECT_EQ(ReadFile(out_ / "index.html"), "previous index");
    EXPECT_FALSE(fs::exists(out_ / "index-2.html"));
    for (const auto& e : fs::directory_iterator(out_.path()))
        EXPECT_EQ(e.path().filename(), "index.html");  // no temporary file is left
    EXPECT_TRUE(observer_.errors.empty());
}

// Cancelled before anything is written: mode 0 leaves the earlier single page untouched, and Write
// still returns true.
TEST_F(PageFilesTest, CancelledBeforeTheSectionsKeepsThePreviousSinglePage) {
    Reset(0);
    IndexBuilder tree(work_);
    tree.File(1, "a", 1);
    tree.Finish();
    WriteFile(out_ / "index.html", "previous index");
    work_.m_bCancel = true;
    EXPECT_TRUE(Write());
    EXPECT_EQ(ReadFile(out_ / "index.html"), "previous index");
}

// Folder 2 is d and folder 1 is the root. Each writer is called with cancel already set and must
// return false without writing. The page therefore ends up holding only the byte-order mark.
TEST_F(PageFilesTest, EveryWriterReturnsAtOnceWhenCancelled) {
    Reset(0);
    IndexBuilder tree(work_);
    tree.File(1, "a", 1);
    tree.File(tree.Folder(1, "d").id, "b", 1);
    tree.Finish();
    ASSERT_TRUE(work_.Writer().OpenOutputFile(out_ / "page.html"));
    work_.m_bCancel = true;
    EXPECT_FALSE(work_.Writer().WriteFolderSection(1));
    EXPECT_FALSE(work_.Writer().WriteFolderRows(*work_.Index().FolderById(2), false));
    EXPECT_FALSE(work_.Writer().WriteFileRows(*work_.Index().FolderById(1)));
    EXPECT_FALSE(work_.Writer().WriteFileRowsRecursive(1));
    // No call in this test finishes the page, so it is closed and released by hand before it is
    // read.
    work_.Writer().m_pOutput->Close();
    work_.Writer().m_pOutput.reset();
    EXPECT_EQ(ReadFile(out_ / "page.html"), "\xEF\xBB\xBF");
}

// WriteOutput fails when no page is open. A second OpenOutputFile is refused quietly, with no
// error and no cancel, and the first page still receives the text with its line feed turned into
// CR LF after the mark.
TEST_F(PageFilesTest, OnlyOnePageOpenAtATime) {
    Reset(0);
    EXPECT_FALSE(work_.Writer().WriteOutput("x"));
    ASSERT_TRUE(work_.Writer().OpenOutputFile(out_ / "one.html"));
    EXPECT_FALSE(work_.Writer().OpenOutputFile(out_ / "two.html"));
    EXPECT_TRUE(observer_.errors.empty());
    EXPECT_FALSE(work_.m_bCancel);
    EXPECT_TRUE(work_.Writer().WriteOutput("a\nb"));
    work_.Writer().m_pOutput->Close();
    work_.Writer().m_pOutput.reset();
    EXPECT_EQ(ReadFile(out_ / "one.html"),
              "\xEF\xBB\xBF"
              "a\r\nb");
    EXPECT_FALSE(fs::exists(out_ / "two.html"));
}

// A page dropped without Close leaves the old file and no temporary behind. Write passes bytes as
// they are, while WriteText turns each line feed into CR LF.
TEST(OutputPage, UnfinishedPageKeepsThePreviousVersion) {
    TempDir out;
    WriteFile(out / "p.html", "old");
    {
        OutputPage page;
        ASSERT_TRUE(page.Open(FolderAt(out.path()), "p.html", nullptr));
        page.Write("new");
    }
    EXPECT_EQ(ReadFile(out / "p.html"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
    OutputPage page;
    ASSERT_TRUE(page.Open(FolderAt(out.path()), "p.html", nullptr));
    page.WriteText("new\n");
    EXPECT_TRUE(page.Close());
    EXPECT_EQ(ReadFile(out / "p.html"), "new\r\n");
}

// A page opened where no file was, whose name another writer takes before the page is done,
// still replaces what is there whole, and leaves no temporary behind.
TEST(OutputPage, NameTakenWhileAFreshPageIsWrittenIsReplaced) {
    TempDir out;
    OutputPage page;
    std::string error;
    ASSERT_TRUE(page.Open(FolderAt(out.path()), "p.html", &error)) << error;
    page.WriteText("new\n");
    // The name is taken after the page was opened on an empty folder but before it closes.
    WriteFile(out / "p.html", "someone else's");
    EXPECT_TRUE(page.Close(&error)) << error;
    EXPECT_EQ(ReadFile(out / "p.html"), "new\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
}

TEST(OutputPage, NameAtTheFileSystemLimitCanBeWritten) {
    TempDir out;
    // 250 letters plus ".html" make a 255-byte final name.
    std::string name = std::string(250, 'n') + ".html";  // 255 bytes, the usual limit
    OutputPage page;
    std::string error;
    ASSERT_TRUE(page.Open(FolderAt(out.path()), name, &error)) << error;
    page.WriteText("x\n");
    EXPECT_TRUE(page.Close(&error)) << error;
    EXPECT_EQ(ReadFile(out / name), "x\r\n");
}

// A page far larger than the page's own buffer, written in pieces of many sizes whose line
// feeds fall on every side of the buffer's boundaries, arrives whole and in order.
TEST(OutputPage, LargePageInPiecesOfManySizes) {
    TempDir out;
    OutputPage page;
    ASSERT_TRUE(page.Open(FolderAt(out.path()), "big.html", nullptr));
    std::string expected;
    uint32_t seed = 12345;
    // The generator wraps modulo 2^32 in uint32_t, so with a fixed seed the same pieces come out
    // on every run. Each piece is 1 to 97 bytes long (about 49 on average), has one byte replaced
    // by a line feed, and is filled with one letter.
    for (int piece = 0; piece < 20000; ++piece) {
        seed = seed * 1103515245 + 12345;
        std::string text(1 + (seed >> 16) % 97, static_cast<char>('a' + piece % 26));
        text[(seed >> 8) % text.size()] = '\n';
        // Every third piece goes through Write and is expected byte for byte. The others go
        // through WriteText and are expected with CR LF.
        if (piece % 3 == 0) {
            page.Write(text);
            expected += text;
        } else {
            page.WriteText(text);
            expected += text::ReplaceAll(text, "\n", "\r\n");
        }
    }
    // The expected page must exceed 4 << 16 = 262144 bytes, so the test fails if the pieces ever
    // come out smaller.
    ASSERT_GT(expected.size(), size_t{4} << 16);
    std::string error;
    EXPECT_TRUE(page.Close(&error)) << error;
    EXPECT_EQ(ReadFile(out / "big.html"), expected);
}

// Without a shown folder every mode writes the same complete main page: head, body start,
// footer and end, with no section.
TEST_F(PageFilesTest, EmptyTreeWithoutEmptyFoldersWritesACompleteMainPageInEveryMode) {
    // The only folder holds no file, so no mode writes a section or a folder page. Mode 0 runs
    // first and sets the reference page, which every later mode must equal byte for byte.
    std::string modeZeroPage;
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        TempDir out;
        CWork work(BuildInputsOf(g_appData));
        work.Writer().m_clock = [] { return int64_t{1700000000}; };
        ResetProjectForOutput(out.path(), mode);
        IndexBuilder tree(work);
        tree.Folder(1, "nothing");
        tree.Finish();
        EXPECT_TRUE(WriteIndexForMode(work));
        std::string text = PageText(out / "index.html");
        EXPECT_FALSE(text::Contains(text, "<h1"));
        EXPECT_TRUE(text::Contains(text, "<div class=\"zelk\">\n<p>&nbsp;</p><p>Created with"));
        EXPECT_TRUE(text.ends_with("</p>\n</div>\n</body>\n</html>\n"));
        if (mode == 0) modeZeroPage = text;
        EXPECT_EQ(text, modeZeroPage);
        EXPECT_FALSE(fs::exists(out / "index--"));
        EXPECT_FALSE(fs::exists(out / "index-2.html"));
    }
}

// With empty folders shown, folder e (id 2) gets its own mode 2 page even without files. The page
// has its heading, an up row to index.html, and a total of zero.
TEST_F(PageFilesTest, EmptyFoldersShownWhenAskedFor) {
    Reset(2);
    g_appData.m_project.m_strEmptyFolder = "Y";
    IndexBuilder tree(work_);
    tree.Folder(1, "e");
    tree.Finish();
    EXPECT_TRUE(Write());
    std::string text = PageText(out_ / "index-2.html");
    EXPECT_TRUE(text::Contains(text, "<h1 id=\"F2F\">Index of: e</h1>\n<table>\n<thead>\n"));
    EXPECT_TRUE(text::Contains(text,
                               "</thead>\n<tr><td class=\"fols\"><span class=\"folsup\">..</span>"
                               "</td><td class=\"fold\"><a class=\"lnkup\" href=\"index.html\">"));
    EXPECT_TRUE(text::Contains(text, "</table>\n<h3>Total: 0 Bytes in: 0 File(s)</h3>"));
}

// At 1700000000 in Central European time, English shows 11/14/2023 and German 14.11.2023, both at
// 23:13 with the seconds dropped. A create-date switch of "N" or empty leaves the footer out
// entirely.
TEST_F(PageFilesTest, FooterByLanguageAndSwitch) {
    struct Case {
        int language;
        const char* createDate;
        const char* footer;
    };
    const Case cases[] = {
        {0, "Y",
         "<p>&nbsp;</p><p>Created with <a href=\"https://www.ovantu.example/zelkgen/\" "
         "target=\"_blank\" style=\"color:inherit;text-decoration:none;\">Ovantu&reg; Tesvora</a>"
         " 4.1 on 11/14/2023 23:13</p>\n"},
        {1, "Y",
         "<p>&nbsp;</p><p>Erstellt mit <a href=\"https://www.ovantu.example/de/zelkgen/\" "
         "target=\"_blank\" style=\"color:inherit;text-decoration:none;\">Ovantu&reg; Tesvora</a>"
         " 4.1 am 14.11.2023 23:13</p>\n"},
        {0, "N", ""},
        {0, "", ""},
    };
    for (const Case& c : cases) {
        TempDir out;
        ResetProjectForOutput(out.path(), 0, c.language);
        g_appData.m_project.m_strCreateDate = c.createDate;
        g_appData.m_project.m_strHtmlLang = "en";  // the page language plays no part
        CWork work(BuildInputsOf(g_appData));
        work.Writer().m_clock = [] { return int64_t{1700000000}; };
        work.Writer().WriteFooter();  // no page open: nothing happens
        // Only the footer is written into the page, so its text is compared whole.
        ASSERT_TRUE(work.Writer().OpenOutputFile(out / "f.html"));
        work.Writer().WriteFooter();
        work.Writer().m_pOutput->Close();
        work.Writer().m_pOutput.reset();
        EXPECT_EQ(PageText(out / "f.html"), c.footer) << c.language << c.createDate;
    }
}

}  // namespace
