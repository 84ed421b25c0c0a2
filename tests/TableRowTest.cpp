// Table rows: cell classes, hidden columns, the seven column orders, the file-cell normalisation.
#include <gtest/gtest.h>

#include "WriterTestUtil.h"
#include "writer/TableRow.h"

namespace {

// Checks how BuildTableRow turns four cell texts into one HTML row, and how NormaliseFileCell
// tidies the slashes of a file cell. Every test first calls LoadLanguageAndReset, because the
// tests set fields of the global project in g_appData and would otherwise see each other's
// settings. The column order comes from m_strColOrder; any code that is not one of the seven
// accepted ones falls back to size, file, date, custom. A column is hidden only when its width is
// exactly "0" or empty, and the file column never is. The last test compares the one-pass
// normalisation with a slow replace-until-stable reference over every short cell.
class TableRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageAndReset();
        // A non-zero custom width keeps the custom cell in every row these tests expect.
        g_appData.m_project.m_strWCustom = "20%";
    }
    // A plain row: neither a header row nor a folder row.
    static std::string Row() {
        return BuildTableRow(g_appData.m_project, "F", "S", "D", "C", false, false);
    }
};

TEST_F(TableRowTest, SevenColumnOrdersAndFallbacks) {
    struct Case {
        const char* code;
        const char* cells;
    };
    // Lowercase, unknown, empty, reordered ("SFCD") and space-padded codes all fall back to
    // "SFDC".
    const Case cases[] = {
        {"SFDC", "SFDC"}, {"FSDC", "FSDC"}, {"FDSC", "FDSC"}, {"DFSC", "DFSC"},
        {"CFSD", "CFSD"}, {"CSFD", "CSFD"}, {"CDFS", "CDFS"}, {"fsdc", "SFDC"},
        {"XYZ", "SFDC"},  {"", "SFDC"},     {"SFCD", "SFDC"}, {"CDFS ", "SFDC"},
    };
    const std::string tags[] = {"<td class=\"size\">S</td>", "<td class=\"file\">F</td>",
                                "<td class=\"date\">D</td>", "<td class=\"cust\">C</td>"};
    for (const Case& c : cases) {
        g_appData.m_project.m_strColOrder = c.code;
        std::string expected = "<tr>";
        for (const char* letter = c.cells; *letter; ++letter)
            expected += tags[std::string("SFDC").find(*letter)];
        expected += "</tr>\n";
        EXPECT_EQ(Row(), expected) << "order " << c.code;
    }
}

TEST_F(TableRowTest, CellClassesByKindOfRow) {
    // A folder row renames only the size and file classes (fols, fold); date and cust stay.
    EXPECT_EQ(BuildTableRow(g_appData.m_project, "F", "S", "D", "C", false, true),
              "<tr><td class=\"fols\">S</td><td class=\"fold\">F</td><td class=\"date\">D</td>"
              "<td class=\"cust\">C</td></tr>\n");
    EXPECT_EQ(BuildTableRow(g_appData.m_project, "F", "S", "D", "C", true, false),
              "<tr><td class=\"col-size\">S</td><td class=\"col-file\">F</td>"
              "<td class=\"col-date\">D</td><td class=\"col-cust\">C</td></tr>\n");
    // The header flag wins over the folder flag.
    EXPECT_EQ(BuildTableRow(g_appData.m_project, "F", "S", "D", "C", true, true),
              BuildTableRow(g_appData.m_project, "F", "S", "D", "C", true, false));
}

TEST_F(TableRowTest, OnlyZeroOrEmptyWidthsHideColumns) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strWSize = "0";
    EXPECT_EQ(
        Row(),
        "<tr><td class=\"file\">F</td><td class=\"date\">D</td><td class=\"cust\">C</td></tr>\n");
    EXPECT_EQ(BuildTableRow(g_appData.m_project, "F", "S", "D", "C", true, false),
              "<tr><td class=\"col-file\">F</td><td class=\"col-date\">D</td>"
              "<td class=\"col-cust\">C</td></tr>\n");
    // "0%" is not exactly "0", so the size column comes back.
    p.m_strWSize = "0%";
    EXPECT_EQ(Row(),
              "<tr><td class=\"size\">S</td><td class=\"file\">F</td>"
              "<td class=\"date\">D</td><td class=\"cust\">C</td></tr>\n");
    p.m_strWSize = "";
    p.m_strWDate = "0";
    p.m_strWCustom = "";
    p.m_strWFile = "0";  // the file column is never hidden
    EXPECT_EQ(Row(), "<tr><td class=\"file\">F</td></tr>\n");
    // "0px" is not "0" either, so the date column returns; under "CDFS", with custom and size
    // hidden, the row is date then file.
    p.m_strWDate = "0px";
    p.m_strColOrder = "CDFS";
    EXPECT_EQ(Row(), "<tr><td class=\"date\">D</td><td class=\"file\">F</td></tr>\n");
}

TEST(FileCellNormalisation, SlashesAndSchemes) {
    struct Case {
        const char* links;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"O", "<a href=\".//docs/a.txt\">a.txt</a>", "<a href=\"./docs/a.txt\">a.txt</a>"},
        {"O", "<a href=\"..\\files\\/a.txt\">a</a>", "<a href=\"../files/a.txt\">a</a>"},
        {"O", "x///y", "x/y"},
        {"O", "x/\\//\\y", "x/y"},
        {"O", "<a href=\"file:///srv/files//a\">a</a>", "<a href=\"file:/srv/files/a\">a</a>"},
        {"O", "<a href=\"ftp:///x//y\">a</a>", "<a href=\"ftp://x/y\">a</a>"},
        {"O", "<a href=\"http://host/files//docs/a.txt\">a</a>",
         "<a href=\"http://host/files/docs/a.txt\">a</a>"},
        {"U", "<a href=\"HTTP://HOST//A\">a</a>", "<a href=\"HTTP://HOST/A\">a</a>"},
        {"O", "<a href=\"Http://h/\">a</a>", "<a href=\"http://h/\">a</a>"},
        {"O", "<a href=\"hTTp://h/\">a</a>", "<a href=\"hTTp:/h/\">a</a>"},
        {"O", "<a href=\"https://h//a\">a</a>", "<a href=\"https://h/a\">a</a>"},
        {"O", "<a href=\"HTTPS://h\">a</a>", "<a href=\"https://h\">a</a>"},
        {"O", "<a href=\"ftp://h\">a</a>", "<a href=\"ftp://h\">a</a>"},
        {"O", "<a href=\"FTPS://h\">a</a>", "<a href=\"ftps://h\">a</a>"},
        {"O", "<a href=\"file://h\">a</a>", "<a href=\"file:/h\">a</a>"},
        {"L", "<a href=\"HTTP://H\">a</a>", "<a href=\"http://H\">a</a>"},
        {"O", "http://not-a-link", "http:/not-a-link"},
    };
    LoadLanguageAndReset();
    for (const Case& c : cases) {
        g_appData.m_project.m_strLinkLinks = c.links;
        std::string cell = c.input;
        NormaliseFileCell(g_appData.m_project, cell);
        EXPECT_EQ(cell, c.expected) << c.input;
    }
}

// The one-pass normalisation must equal its definition: every "\\" becomes "/", then every
// run of slashes one "/" (pairs replaced until none is left). Every cell of up to seven
// characters drawn from "/", "\\" and "a", bare and behind a link start, is compared with that
// definition.
TEST(FileCellNormalisation, OnePassEqualsReplacingBackslashesThenRuns) {
    LoadLanguageAndReset();
    const char alphabet[] = {'/', '\\', 'a'};
    std::vector<std::string> cells{""};
    // Builds every string of length 0 to 7 over the three characters: 1+3+9+…+2187 = 3280 cells.
    // first marks where the strings of the previous length begin.
    for (size_t length = 1, first = 0; length <= 7; ++length) {
        const size_t end = cells.size();
        for (size_t i = first; i < end; ++i)
            for (char c : alphabet) cells.push_back(cells[i] + c);
        first = end;
    }
    for (const std::string& body : cells) {
        // The reference applies no scheme exception, so "x:" after the link start must not keep
        // its "//".
        for (const std::string& start : {std::string(), std::string("<a href=\"x:")}) {
            std::string cell = start + body;
            std::string expected = text::ReplaceAll(cell, "\\", "/");
            while (text::Contains(expected, "//")) expected = text::ReplaceAll(expected, "//", "/");
            NormaliseFileCell(g_appData.m_project, cell);
            // ASSERT stops at the first mismatch instead of reporting thousands.
            ASSERT_EQ(cell, expected) << start + body;
        }
    }
}

}  // namespace
