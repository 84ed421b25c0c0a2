// Whole pages of the four output modes for one small fixed tree, compared byte for byte with
// the golden files in tests/golden/. A page that differs is shown as a unified diff of the
// golden file and the page; with ZELK_UPDATE_GOLDEN=1 the test writes the pages it makes as the
// new golden files (after an intended change, to be reviewed with git diff).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

#include "WriterTestUtil.h"

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// The unified diff (diff -u) that turns expected into written, with three lines of context.
std::string UnifiedDiff(const std::string& expected, const std::string& written) {
    TempDir dir;
    WriteFile(dir / "expected", expected);
    WriteFile(dir / "written", written);
    const std::string cmd = "diff -u --label expected --label written " +
                            ShellQuote(dir / "expected") + " " + ShellQuote(dir / "written");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string diff;
    char buf[4096];
    size_t n = 0;
    while (pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0) diff.append(buf, n);
    return diff;
}

// Whether written (the bytes of a file the writer made) is the golden file folder/name, which
// holds the same text with LF line ends and without the byte-order mark that pages start with
// (withMark). The failure message is a unified diff of the two texts. With update set, the
// golden file is first written from the file's text, so that it then matches.
::testing::AssertionResult MatchesGolden(const std::string& written, const std::string& folder,
                                         const std::string& name, bool withMark, bool update) {
    std::string text = written;
    if (withMark && text.starts_with(kByteOrderMark)) text.erase(0, 3);
    text = text::ReplaceAll(text, "\r\n", "\n");
    const std::string path = folder + "/" + name;
    if (update && ReadFile(path) != text) WriteFile(path, text);
    const std::string golden = ReadFile(path);
    const std::string expected =
        (withMark ? kByteOrderMark : "") + text::ReplaceAll(golden, "\n", "\r\n");
    if (written == expected) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << path << " differs from the written file (ZELK_UPDATE_GOLDEN=1 renews it)";
    if (golden == text)
        return failure << ": the text is the same, its line ends or byte-order mark are not";
    return failure << ":\n" << UnifiedDiff(golden, text);
}

// True when the test is to write the golden files (ZELK_UPDATE_GOLDEN=1).
bool UpdateGolden() {
    const char* value = std::getenv("ZELK_UPDATE_GOLDEN");
    return value && std::string(value) == "1";
}

const std::string kGoldenFolder = std::string(ZELK_TEST_SOURCE_DIR) + "/golden";

constexpr int64_t kJune2023 = 1686830709;     // 06/15/2023 14:05:09 summer time
constexpr int64_t kJanuary2024 = 1704441787;  // 01/05/2024 09:03:07 winter time
constexpr int64_t kFooterTime = 1700000000;   // 11/14/2023 23:13:20 winter time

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
        EXPECT_TRUE(MatchesGolden(bytes, kGoldenFolder, golden, true, UpdateGolden()));
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<!DOCTYPE html>\r\n", 0), 0u);
    }
    if (c.externalCss) {
        expectedFiles.insert("index.css");
        EXPECT_TRUE(MatchesGolden(ReadFile(out / "index.css"), kGoldenFolder, "index.css", false,
                                  UpdateGolden()));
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

// A page that differs from its golden file is shown as a short diff around the changed line,
// not as the whole page twice; a page that differs only in its line ends says so; the update
// writes the golden file that the page then matches.
TEST(GoldenFile, DifferenceIsAShortDiffAndTheUpdateRenewsTheFile) {
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 500; ++i) text += "<tr><td>row " + std::to_string(i) + "</td></tr>\n";
    WriteFile(dir / "page.html", text);
    std::string changed = text::ReplaceAll(text, ">row 250<", ">row 250 changed<");
    std::string page = AsPageBytes(changed);

    ::testing::AssertionResult r = MatchesGolden(page, dir.path(), "page.html", true, false);
    ASSERT_FALSE(r);
    const std::string message = r.message();
    EXPECT_TRUE(text::Contains(message, "--- expected\n+++ written\n@@ -247,7 +247,7 @@\n"))
        << message;
    EXPECT_TRUE(text::Contains(message,
                               "\n-<tr><td>row 250</td></tr>\n"
                               "+<tr><td>row 250 changed</td></tr>\n"))
        << message;
    EXPECT_LT(std::count(message.begin(), message.end(), '\n'), 15) << message;

    const std::string lfPage = std::string(kByteOrderMark) + text;
    r = MatchesGolden(lfPage, dir.path(), "page.html", true, false);
    ASSERT_FALSE(r);
    EXPECT_TRUE(text::Contains(r.message(), "line ends or byte-order mark")) << r.message();

    EXPECT_TRUE(MatchesGolden(page, dir.path(), "page.html", true, true));
    EXPECT_EQ(ReadFile(dir / "page.html"), changed);
    EXPECT_TRUE(MatchesGolden(page, dir.path(), "page.html", true, false));
}
