// The page closer: pages finished on its thread arrive whole and in order, a page that cannot be
// moved keeps the previous one and is reported once, and the writer reports it as a failed page.
#include <gtest/gtest.h>

#include <filesystem>

#include "WriterTestUtil.h"
#include "writer/OutputPage.h"
#include "writer/PageCloser.h"

namespace fs = std::filesystem;

namespace {

size_t EntriesIn(const std::string& folder) {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Writes text as the page name in folder through closer.
void ClosePageThrough(PageCloser& closer, const SharedFolder& folder, const std::string& name,
                      const std::string& text) {
    OutputPage page;
    std::string error;
    ASSERT_TRUE(page.Open(folder, name, &error)) << error;
    page.WriteText(text);
    EXPECT_TRUE(page.Close(&error, &closer)) << error;
}

}  // namespace

TEST(PageCloser, PagesReplaceTheirPreviousVersionsInQueueOrder) {
    TempDir out;
    WriteFile(out / "a.html", "previous");
    const SharedFolder folder = FolderAt(out.path());
    PageCloser closer;
    // More pages than the closer queues at once, each a little longer than the last.
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "line " + std::to_string(i) + "\n";
        ClosePageThrough(closer, folder, "a.html", text);
        ClosePageThrough(closer, folder, "p" + std::to_string(i) + ".html", text);
    }
    closer.Wait();
    EXPECT_EQ(ReadFile(out / "a.html"), text::ReplaceAll(text, "\n", "\r\n"));
    EXPECT_EQ(ReadFile(out / "p99.html"), text::ReplaceAll(text, "\n", "\r\n"));
    EXPECT_EQ(EntriesIn(out.path()), 101u);  // no temporary file left behind
    EXPECT_EQ(closer.TakeError(), "");
}

TEST(PageCloser, PageThatCannotBeMovedKeepsThePreviousOneAndIsReportedOnce) {
    TempDir out;
    const SharedFolder folder = FolderAt(out.path());
    PageCloser closer;
    for (const char* name : {"d.html", "e.html"}) {
        OutputPage page;
        ASSERT_TRUE(page.Open(folder, name, nullptr));
        page.WriteText("new\n");
        // The final name becomes a folder after the page was opened: the move must fail.
        fs::create_directory(out / name);
        EXPECT_TRUE(page.Close(nullptr, &closer));
        closer.Wait();
    }
    ClosePageThrough(closer, folder, "f.html", "fine\n");
    closer.Wait();
    EXPECT_EQ(closer.TakeError(), out / "d.html" + ": Is a directory");
    EXPECT_EQ(closer.TakeError(), "");  // e.html failed too, after the build had failed
    EXPECT_TRUE(fs::is_directory(out / "d.html"));
    EXPECT_TRUE(fs::is_directory(out / "e.html"));
    EXPECT_EQ(ReadFile(out / "f.html"), "fine\r\n");
    EXPECT_EQ(EntriesIn(out.path()), 3u);
}

TEST(PageCloser, FolderPageThatCannotBeMovedFailsTheBuild) {
    // The window's box is in the UI language (German first, so that English stays loaded).
    const std::pair<int, const char*> languages[] = {
        {1, "Fehler: Die Datei kann nicht geschrieben werden ...\n"},
        {0, "Error: Cannot write file ...\n"},
    };
    for (const auto& [language, wording] : languages) {
        SCOPED_TRACE(language);
        TempDir out;
        UseCentralEuropeanTime();
        ResetProjectForOutput(out.path(), 2, language);
        RecordingObserver observer;
        CWork work(BuildInputsOf(g_appData), &observer);
        IndexBuilder tree(work);
        tree.File(1, "r", 1);
        tree.File(tree.Folder(1, "a").id, "x", 1);
        tree.Finish();
        // The clock is read for the footer, the last text of the main page, which is open by
        // then.
        work.Writer().m_clock = [&out] {
            std::error_code ignored;
            fs::create_directory(out / "index.html", ignored);
            return int64_t{1700000000};
        };
        EXPECT_TRUE(work.Writer().WriteMultiPageIndex());
        ASSERT_EQ(observer.errors.size(), 1u);
        EXPECT_EQ(observer.errors[0].message, wording + out / "index.html" + ": Is a directory");
        EXPECT_TRUE(work.m_bFailed);
        EXPECT_TRUE(work.m_bCancel);
        EXPECT_TRUE(fs::is_directory(out / "index.html"));
        // Whether the folder page was written before the failure was seen, no temporary file
        // stays.
        for (const auto& entry : fs::directory_iterator(out.path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}
