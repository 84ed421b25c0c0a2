// Whole pages of the four output modes for one small fixed tree, compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "WriterTestUtil.h"

namespace {

constexpr int64_t kJune2023 = 1686830709;     // 06/15/2023 14:05:09 summer time
constexpr int64_t kJanuary2024 = 1704441787;  // 01/05/2024 09:03:07 winter time
constexpr int64_t kFooterTime = 1700000000;   // 11/14/2023 23:13:20 winter time

std::string Golden(const std::string& name) {
    return ReadFile(std::string(ZELK_TEST_SOURCE_DIR) + "/golden/" + name);
}

// The root with two files, docs (id 2) with one, empty (id 3) without any, docs/2023 (id 4).
void BuildFixedTree(CWork& work) {
    IndexBuilder tree(work);
    tree.File(1, "a.txt", 1536, kJune2023);
    tree.File(1, "Read Me.txt", 3000, kJanuary2024);
    tree.Folder(1, "docs", kJanuary2024);
    tree.Folder(1, "empty", kJune2023);
    tree.Folder(2, "2023", kJune2023);
    tree.File(2, "Tom & Jerry.txt", 2048, kJune2023);
    tree.File(4, "report.pdf", 3000000, kJanuary2024);
    tree.Finish();
}

struct GoldenCase {
    int mode;
    bool externalCss;
    // page on disk (relative to the output folder) and its golden file
    std::vector<std::pair<std::string, std::string>> pages;
};

// Shown in the test's name: the mode, where the style sheet goes, how many pages are compared.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << "mode " << c.mode << (c.externalCss ? ", external CSS, " : ", CSS in the page, ")
        << c.pages.size() << (c.pages.size() == 1 ? " page" : " pages");
}

class PageWriterGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(PageWriterGolden, PagesMatchByteForByte) {
    const GoldenCase& c = GetParam();
    UseCentralEuropeanTime();
    TempDir out;
    ResetProjectForOutput(out.path(), c.mode);
    g_appData.m_project.m_strLinkTop = "Y";
    g_appData.m_project.m_strCssExtern = c.externalCss ? "Y" : "N";
    RecordingObserver observer;
    CWork work(BuildInputsOf(g_appData), &observer);
    BuildFixedTree(work);
    work.Writer().m_clock = [] { return kFooterTime; };

    bool written = WriteIndexForMode(work);
    EXPECT_TRUE(written);
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_FALSE(work.m_bCancel);
    EXPECT_EQ(work.Writer().m_pOutput, nullptr);

    std::set<std::string> expectedFiles;
    for (const auto& [page, golden] : c.pages) {
        expectedFiles.insert(page);
        SCOPED_TRACE(page);
        std::string bytes = ReadFile(out / page);
        EXPECT_EQ(bytes, AsPageBytes(Golden(golden)));
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<!DOCTYPE html>\r\n", 0), 0u);
    }
    if (c.externalCss) {
        expectedFiles.insert("index.css");
        std::string css = Golden("index.css");
        EXPECT_EQ(ReadFile(out / "index.css"), text::ReplaceAll(css, "\n", "\r\n"));
    }
    // Nothing else lies in the output folder: no page for the empty folder, no temp file.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), out.path()).string());
    EXPECT_EQ(files, expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(FourModes, PageWriterGolden,
                         ::testing::Values(GoldenCase{0, false, {{"index.html", "mode0.html"}}},
                                           GoldenCase{1, true, {{"index.html", "mode1.html"}}},
                                           GoldenCase{2,
                                                      true,
                                                      {{"index.html", "mode2-index.html"},
                                                       {"index-2.html", "mode2-index-2.html"},
                                                       {"index-4.html", "mode2-index-4.html"}}},
                                           GoldenCase{
                                               3,
                                               true,
                                               {{"index.html", "mode3-index.html"},
                                                {"index--/0/index-2.html", "mode3-index-2.html"},
                                                {"index--/0/index-4.html", "mode3-index-4.html"}}}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return "Mode" + std::to_string(info.param.mode);
                         });

}  // namespace
