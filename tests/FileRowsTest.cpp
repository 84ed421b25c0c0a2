// File rows and folder sections: links and their transforms, the custom cell, mode 1's table,
// headings and summaries, and names that must stay text.
#include <gtest/gtest.h>

#include "WriterTestUtil.h"

namespace {

// Each test gets a fresh output folder and a CWork built from the inputs of g_appData. out_ is
// declared before work_, so it is constructed first. Rows and Page write into out_ and read the
// result back as text, so every expectation compares final HTML.
class FileRowsTest : public ::testing::Test {
protected:
    // A fixed time zone keeps the date cells the same on any machine.
    // FolderRowsWithAndWithoutSubtreeSizes relies on it: 1686830709 is 12:05 UTC on 06/15/2023,
    // which shows as 14:05 in summer time.
    void SetUp() override {
        UseCentralEuropeanTime();
        ResetProjectForOutput(out_.path(), 0);
        g_appData.m_project.m_strWDate = "";  // rows without the date keep the checks short
    }
    // The rows that WriteFileRows (or, with recursive, WriteFileRowsRecursive(1)) writes.
    std::string Rows(uint64_t folder, bool recursive = false) {
        // Each call writes rows.html again. The loops below compare the whole string per case, so
        // every call must start from an empty file and leave no output open.
        EXPECT_TRUE(work_.Writer().OpenOutputFile(out_ / "rows.html"));
        if (recursive)
            work_.Writer().WriteFileRowsRecursive(1);
        else
            work_.Writer().WriteFileRows(*work_.Index().FolderById(folder));
        // The output is closed and released before PageText reads the file. This lets the next
        // call open rows.html anew.
        work_.Writer().m_pOutput->Close();
        work_.Writer().m_pOutput.reset();
        return PageText(out_ / "rows.html");
    }
    // The whole single page of the current mode.
    std::string Page() {
        // EXPECT rather than ASSERT, so a failed write still returns whatever index.html holds and
        // the later checks report what is missing.
        EXPECT_TRUE(WriteIndexForMode(work_));
        return PageText(out_ / "index.html");
    }
    TempDir out_;
    CWork work_{BuildInputsOf(g_appData)};
};

// The file column's cell. The size and custom cells sit around it, depending on the widths the
// test sets.
std::string FileCell(const std::string& content) {
    return "<td class=\"file\">" + content + "</td>";
}

TEST_F(FileRowsTest, DefaultRowWithLinkAndSizeWithoutCustomCell) {
    IndexBuilder tree(work_);
    // 1536 bytes is one and a half KB and shows as "1 KB", so the size cell is not rounded up
    // here.
    tree.File(1, "a.txt", 1536);
    tree.Finish();
    EXPECT_EQ(Rows(1), "<tr><td class=\"size\">1 KB</td>" +
                           FileCell("<a href=\"./a.txt\">a.txt</a>") + "</tr>\n");
}

TEST_F(FileRowsTest, LinkVariantsAndCustomCell) {
    struct Case {
        const char* files;
        const char* prefix;
        const char* links;
        const char* file;
        const char* custom;
    };
    const Case cases[] = {
        {"Y", "./", "O", "<a href=\"./docs/p.html\">p.html</a>",
         "<a href=\"./docs/p.html\">My Page</a>"},
        {"YO", "./", "O", "<a href=\"./docs/p.html\" target=\"_blank\">p.html</a>",
         "<a href=\"./docs/p.html\" target=\"_blank\">My Page</a>"},
        {"N", "./", "O", "p.html", "My Page"},
        {"Y", "", "O", "<a href=\"/docs/p.html\">p.html</a>",
         "<a href=\"/docs/p.html\">My Page</a>"},
        {"Y", "http://host.example/files/", "O",
         "<a href=\"http://host.example/files/docs/p.html\">p.html</a>",
         "<a href=\"http://host.example/files/docs/p.html\">My Page</a>"},
        {"Y", "http://host.example/files/", "U",
         "<a href=\"HTTP://HOST.EXAMPLE/FILES/DOCS/P.HTML\">p.html</a>",
         "<a href=\"HTTP://HOST.EXAMPLE/FILES/DOCS/P.HTML\">My Page</a>"},
        {"Y", "..\\files\\", "O", "<a href=\"../files/docs/p.html\">p.html</a>",
         "<a href=\"../files/docs/p.html\">My Page</a>"},
    };
    IndexBuilder tree(work_);
    // Folder ids follow creation order after the root's 1, so docs is 2, and the files below go
    // into it.
    tree.Folder(1, "docs");
    // The fifth argument is what the custom cell shows. The sixth decides whether that text is
    // linked like the file: t.bin's text appears unlinked, and n, given neither, gets &nbsp;.
    tree.File(2, "p.html", 10, 0, "My Page", true);
    tree.File(2, "t.bin", 10, 0, "application/octet-stream", false);
    tree.File(2, "n", 10);
    tree.Finish();
    CProjectSettings& p = g_appData.m_project;
    // An empty size width drops the size column, so rows start with the file cell. A non-empty
    // custom width adds the custom cell after it.
    p.m_strWSize = "";
    p.m_strWCustom = "30%";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files) + " " + c.prefix + " " + c.links);
        p.m_strLinkFiles = c.files;
        p.m_strLinkPrefix = c.prefix;
        p.m_strLinkLinks = c.links;
        std::string rows = Rows(2);
        // Contains, because the rows of t.bin and n are also in the output. Files "Y" links, "YO"
        // adds target="_blank", "N" writes plain text, and links "U" upper-cases the whole href,
        // prefix included.
        EXPECT_TRUE(text::Contains(
            rows, "<tr>" + FileCell(c.file) + "<td class=\"cust\">" + c.custom + "</td></tr>\n"))
            << rows;
        EXPECT_TRUE(text::Contains(rows, "<td class=\"cust\">application/octet-stream</td>"));
        EXPECT_TRUE(text::Contains(rows, "<td class=\"cust\">&nbsp;</td>"));
    }
}

// Every run of slashes in a link becomes one: a "file:///" prefix gives a local file, never a
// host; http, https, ftp and ftps get their two slashes back, whatever the prefix held.
TEST_F(FileRowsTest, LinkPrefixSlashRunsFoldToOne) {
    struct Case {
        const char* prefix;
        const char* links;
        const char* href;
    };
    const Case cases[] = {
        {"file:///srv/files/", "O", "file:/srv/files/top.txt"},
        {"file:///x/", "O", "file:/x/top.txt"},
        {"FILE:///X/", "U", "FILE:/X/TOP.TXT"},
        {"ftp:///x//y", "O", "ftp://x/y/top.txt"},
        {"ftps:///x/", "O", "ftps://x/top.txt"},
        {"http://a//b", "O", "http://a/b/top.txt"},
        {"http://a//b", "U", "HTTP://A/B/TOP.TXT"},
        {"https://", "O", "https://top.txt"},
        {"https://example.org/files/", "O", "https://example.org/files/top.txt"},
        {"..\\files\\", "O", "../files/top.txt"},
        {"..\\files\\\\\\old\\", "O", "../files/old/top.txt"},
        {"\\\\server\\share\\", "O", "/server/share/top.txt"},
        {"./", "O", "./top.txt"},
        {"", "O", "/top.txt"},
    };
    IndexBuilder tree(work_);
    tree.File(1, "top.txt", 1);
    tree.Finish();
    CProjectSettings& p = g_appData.m_project;
    p.m_strWSize = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.links);
        p.m_strLinkPrefix = c.prefix;
        p.m_strLinkLinks = c.links;
        EXPECT_EQ(
            Rows(1),
            "<tr>" + FileCell(std::string("<a href=\"") + c.href + "\">top.txt</a>") + "</tr>\n");
    }
}

// The title's link leads where the file's own link leads, whatever the prefix; its text is the
// title as the file holds it.
TEST_F(FileRowsTest, TitleLinksTheFileLinksAddress) {
    struct Case {
        const char* prefix;
        const char* files;
        const char* links;
        const char* href;
    };
    const Case cases[] = {
        {"./", "Y", "O", "./docs/p.html"},
        {"./", "YO", "O", "./docs/p.html"},
        {"https://example.org/files/", "Y", "O", "https://example.org/files/docs/p.html"},
        {"https://example.org/files/", "Y", "U", "HTTPS://EXAMPLE.ORG/FILES/DOCS/P.HTML"},
        {"..\\files", "Y", "O", "../files/docs/p.html"},
        {"file:///srv//files/", "Y", "O", "file:/srv/files/docs/p.html"},
    };
    IndexBuilder tree(work_);
    tree.Folder(1, "docs");
    // The title holds slashes and a backslash. The cell must show them untouched, while the href
    // of the same row is folded and converted.
    tree.File(2, "p.html", 10, 0, "A // B \\ C", true);
    tree.Finish();
    CProjectSettings& p = g_appData.m_project;
    p.m_strWSize = "";
    p.m_strWCustom = "30%";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.files + " " + c.links);
        p.m_strLinkPrefix = c.prefix;
        p.m_strLinkFiles = c.files;
        p.m_strLinkLinks = c.links;
        // The title's anchor opens exactly as the file's does, target included for "YO". So the
        // expected row is built from one string used twice.
        const std::string start = std::string("<a href=\"") + c.href + "\"" +
                                  (std::string(c.files) == "YO" ? " target=\"_blank\">" : ">");
        EXPECT_EQ(Rows(2), "<tr>" + FileCell(start + "p.html</a>") + "<td class=\"cust\">" + start +
                               "A // B \\ C</a></td></tr>\n");
    }
}

TEST_F(FileRowsTest, SpacesAndAmpersandsInNames) {
    IndexBuilder tree(work_);
    tree.Folder(1, "docs");
    tree.File(2, "Tom & Jerry.txt", 1);
    tree.Finish();
    g_appData.m_project.m_strWSize = "";
    // In the href a space is percent-encoded but & is only HTML-escaped to &amp;. Link spaces "N"
    // then leaves the spaces raw in the href.
    EXPECT_EQ(Rows(2), "<tr>" +
                           FileCell("<a href=\"./docs/Tom%20&amp;%20Jerry.txt\">"
                                    "Tom &amp; Jerry.txt</a>") +
                           "</tr>\n");
    g_appData.m_project.m_strLinkSpaces = "N";
    EXPECT_TRUE(text::Contains(Rows(2), "href=\"./docs/Tom &amp; Jerry.txt\""));
}

TEST_F(FileRowsTest, ModeOneDisplayNamesWithSeparators) {
    struct Case {
        const char* separator;
        const char* files;
        const char* rootName;
        const char* docsName;
    };
    const Case cases[] = {
        {"/", "Y", "<a href=\"./a.txt\">a.txt</a>", "<a href=\"./docs/a.txt\">docs/a.txt</a>"},
        {"[SPACE]>[SPACE]", "N", "&gt; a.txt", "&gt; docs &gt; a.txt"},
        {"[SPACE]/[SPACE]", "N", " a.txt", " docs / a.txt"},
        {"[SPACE]/[SPACE]", "Y", "<a href=\"./a.txt\">a.txt</a>",
         "<a href=\"./docs/a.txt\">docs  /  a.txt</a>"},
        {"\\", "N", "/a.txt", "/docs/a.txt"},
    };
    g_appData.m_project.m_nMode = 1;
    g_appData.m_project.m_strWSize = "";
    IndexBuilder tree(work_);
    tree.File(1, "a.txt", 1);
    tree.Folder(1, "docs");
    tree.Folder(1, "empty");
    tree.File(2, "a.txt", 1);
    tree.Finish();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        // "[SPACE]" in the separator stands for a space. Rows(1, true) flattens the tree from the
        // root. The folder "empty" holds no file and so yields no row: exactly two rows are
        // expected.
        g_appData.m_project.m_strTextFolderSep = c.separator;
        g_appData.m_project.m_strLinkFiles = c.files;
        EXPECT_EQ(Rows(1, true),
                  "<tr>" + FileCell(c.rootName) + "</tr>\n<tr>" + FileCell(c.docsName) + "</tr>\n");
    }
}

// A backslash is an ordinary character of a file or folder name: it is shown as it is and
// percent-encoded in addresses, while a typed prefix or separator still writes "/" with it.
TEST_F(FileRowsTest, BackslashesInNamesAreShownAndLinkedAsThemselves) {
    struct Case {
        int mode;
        const char* files;
        const char* prefix;
        const char* separator;
        const char* links;
        const char* cell;
    };
    const Case cases[] = {
        {0, "Y", "./", "/", "O",
         "<a href=\"./a%5Cb/unit%5Cx2dname.slice\">unit\\x2dname.slice</a>"},
        {0, "N", "./", "/", "O", "unit\\x2dname.slice"},
        {0, "Y", "..\\files\\", "/", "O",
         "<a href=\"../files/a%5Cb/unit%5Cx2dname.slice\">unit\\x2dname.slice</a>"},
        {0, "Y", "./", "/", "L",
         "<a href=\"./a%5cb/unit%5cx2dname.slice\">unit\\x2dname.slice</a>"},
        {1, "Y", "./", "/", "O",
         "<a href=\"./a%5Cb/unit%5Cx2dname.slice\">a\\b/unit\\x2dname.slice</a>"},
        {1, "N", "./", "\\", "O", "/a\\b/unit\\x2dname.slice"},
        {1, "N", "./", "[SPACE]\\[SPACE]", "O", "/ a\\b / unit\\x2dname.slice"},
    };
    IndexBuilder tree(work_);
    tree.Folder(1, "a\\b");
    tree.File(2, "unit\\x2dname.slice", 1);
    tree.Finish();
    CProjectSettings& p = g_appData.m_project;
    p.m_strWSize = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files) + " " + c.prefix + " " + c.separator + " " + c.links);
        p.m_nMode = c.mode;
        p.m_strLinkFiles = c.files;
        p.m_strLinkPrefix = c.prefix;
        p.m_strTextFolderSep = c.separator;
        p.m_strLinkLinks = c.links;
        // In mode 1 the rows come from the recursive writer starting at the root. The root holds
        // no file here, so the single row is still that of a\b's file. "L" writes the escapes in
        // lower case (%5c).
        EXPECT_EQ(Rows(2, c.mode == 1), "<tr>" + FileCell(c.cell) + "</tr>\n");
    }
    // Back in mode 0 the whole page is written, and the section heading shows the folder name with
    // its backslash as is.
    p.m_nMode = 0;
    p.m_strTextFolderSep = "/";
    EXPECT_TRUE(text::Contains(Page(), "<h2 id=\"F2F\">Index of: a\\b</h2>"));
}

TEST_F(FileRowsTest, ModeOneListsTheTreeDepthFirstInListOrder) {
    g_appData.m_project.m_nMode = 1;
    g_appData.m_project.m_strLinkFiles = "N";
    g_appData.m_project.m_strWSize = "";
    g_appData.m_project.m_strFolderSize = "N";
    IndexBuilder tree(work_);
    tree.File(1, "r", 10);
    tree.Folder(1, "a");
    tree.Folder(1, "b");
    tree.Folder(2, "deep");
    tree.File(2, "in-a", 20);
    tree.File(3, "in-b", 30);
    tree.File(4, "in-deep", 40);
    tree.Finish();
    std::string page = Page();
    // Folders are visited in the order they were added, each subtree before the next sibling. So
    // deep, under a, comes before b's file.
    size_t r = page.find(">r<"), a = page.find(">a/in-a<"), deep = page.find(">a/deep/in-deep<"),
           b = page.find(">b/in-b<");
    // Only b is asserted found. A missing r, a or deep is npos, the largest size_t, which breaks
    // the chain of < comparisons below.
    ASSERT_NE(b, std::string::npos);
    EXPECT_TRUE(r < a && a < deep && deep < b);
    EXPECT_FALSE(text::Contains(page, "class=\"fold\""));
    EXPECT_FALSE(text::Contains(page, "<h2"));
    // Without subtree sizes the summary counts the root's own files only.
    EXPECT_TRUE(text::Contains(page, "<h3>Total: 10 Bytes in: 1 File(s)</h3>"));
}

TEST_F(FileRowsTest, HostileNamesStayTextAndLinksReachTheirFiles) {
    struct Case {
        std::string name;
        const char* href;
        const char* text;
    };
    // Space, <, >, %, #, ? and " are percent-encoded in the href, but = and ( are not, and &
    // becomes &amp;. The stray byte 0xFF is linked as %FF but shown as the replacement character,
    // so the row stays valid UTF-8.
    const Case cases[] = {
        {"<img src=x onerror=alert(1)>.txt", "./%3Cimg%20src=x%20onerror=alert(1)%3E.txt",
         "&lt;img src=x onerror=alert(1)&gt;.txt"},
        {"100%.txt", "./100%25.txt", "100%.txt"},
        {"#1.txt", "./%231.txt", "#1.txt"},
        {"a?b.txt", "./a%3Fb.txt", "a?b.txt"},
        {"a&copy.txt", "./a&amp;copy.txt", "a&amp;copy.txt"},
        {"x\"y.txt", "./x%22y.txt", "x&quot;y.txt"},
        {"bad\xFF.txt", "./bad%FF.txt", "bad\xEF\xBF\xBD.txt"},
    };
    IndexBuilder tree(work_);
    for (const Case& c : cases) tree.File(1, c.name, 1);
    tree.Finish();
    g_appData.m_project.m_strWSize = "";
    std::string rows = Rows(1);
    for (const Case& c : cases) {
        EXPECT_TRUE(text::Contains(
            rows, "<tr>" + FileCell(std::string("<a href=\"") + c.href + "\">" + c.text + "</a>") +
                      "</tr>\n"))
            << c.name << "\n"
            << rows;
    }
    EXPECT_FALSE(text::Contains(rows, "<img"));
    EXPECT_TRUE(text::IsValidUtf8(rows));
}

TEST_F(FileRowsTest, HostileFolderNamesInHeadingsRowsAndTitles) {
    // Mode 2 writes a page per folder named by its id (index-2.html, index-3.html), with the main
    // page linking to them. Every heading, title and link text must carry the names escaped.
    g_appData.m_project.m_nMode = 2;
    IndexBuilder tree(work_);
    tree.Folder(1, "Tom & Jerry");
    tree.Folder(1, "<svg onload=alert(1)>");
    tree.File(2, "a", 1);
    tree.File(3, "b", 1);
    tree.Finish();
    std::string main = Page();
    EXPECT_TRUE(text::Contains(main, "<a href=\"index-2.html\">Tom &amp; Jerry</a>"));
    EXPECT_TRUE(text::Contains(main, "<a href=\"index-3.html\">&lt;svg onload=alert(1)&gt;</a>"));
    EXPECT_FALSE(text::Contains(main, "<svg"));
    std::string page = PageText(out_ / "index-2.html");
    EXPECT_TRUE(text::Contains(page, "<title>Index of: /Tom &amp; Jerry/</title>"));
    EXPECT_TRUE(text::Contains(page, "<h1 id=\"F2F\">Index of: Tom &amp; Jerry</h1>"));
    EXPECT_TRUE(text::Contains(page, "<a href=\"./Tom%20&amp;%20Jerry/a\">a</a>"));
    page = PageText(out_ / "index-3.html");
    // The only raw occurrence is inside the quoted description, where it is inert text: the
    // double quotes that could end the attribute are spaces there.
    const std::string description =
        "<meta name=\"description\" content=\"Index of: /<svg onload=alert(1)>/\">\n";
    EXPECT_TRUE(text::Contains(page, description));
    // The first raw "<svg" must be the one inside the description, and the next check shows there
    // is no second.
    EXPECT_EQ(page.find("<svg"), page.find(description) + description.find("<svg"));
    EXPECT_EQ(page.find("<svg", page.find("<svg") + 1), std::string::npos);
    EXPECT_TRUE(text::Contains(page, "<h1 id=\"F3F\">Index of: &lt;svg onload=alert(1)&gt;</h1>"));
    EXPECT_TRUE(text::Contains(page, "<a href=\"./%3Csvg%20onload=alert(1)%3E/b\">b</a>"));
}

TEST_F(FileRowsTest, SectionHeadingsPrefixesHomeLinkAndHeader) {
    CProjectSettings& p = g_appData.m_project;
    IndexBuilder tree(work_);
    tree.Folder(1, "docs");
    tree.Folder(2, "2023");
    tree.File(3, "a", 1);
    tree.Finish();
    // With "[NONE]" the heading has no prefix, so folder 3's heading is just the path joined by "
    // &gt; ". With an empty title the heading of docs starts with a space.
    p.m_strTextFolderTitle = "[NONE] ignored";
    p.m_strLinkHome = "Y";
    p.m_strLinkHomeUrl = "https://www.example.org/";
    p.m_strTextHome = "<b>Home</b>";
    p.m_strTextMainTitle = "Files & more";
    p.m_strHeader = "N";
    p.m_strTextFolderSep = "[SPACE]>[SPACE]";
    std::string page = Page();
    // The main title's & is escaped, but the home text is written as given, its <b> tags included.
    // A header of "N" leaves out the <thead> row.
    EXPECT_TRUE(text::Contains(page,
                               "<h1 id=\"F1F\">Files &amp; more</h1>\n"
                               "<p><a class=\"lnkho\" href=\"https://www.example.org/\">"
                               "<b>Home</b></a></p>\n<table>\n<tr>"));
    EXPECT_TRUE(text::Contains(page, "<h2 id=\"F3F\">docs &gt; 2023</h2>\n<table>\n<tr>"));
    EXPECT_FALSE(text::Contains(page, "<thead>"));
    p.m_strTextFolderTitle = "";
    EXPECT_TRUE(text::Contains(Page(), "<h2 id=\"F2F\"> docs</h2>"));
}

TEST_F(FileRowsTest, FolderRowsWithAndWithoutSubtreeSizes) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strWDate = "20%";
    IndexBuilder tree(work_);
    tree.Folder(1, "d", 1686830709);
    // 3 * 1024 * 1024 = 3,145,728 bytes. The folder row shows it as 3,072 KB once subtree sizes
    // are on, and the total as 3 MB. With sizes off the row shows <DIR> and the folder's date.
    tree.File(2, "big", 3 * 1024 * 1024);
    tree.Finish();
    p.m_strFolderSize = "N";
    EXPECT_TRUE(text::Contains(Page(),
                               "<tr><td class=\"fols\">&lt;DIR&gt;</td><td class=\"fold\">"
                               "<a href=\"#F2F\">d</a></td><td class=\"date\">06/15/2023 "
                               "14:05</td></tr>\n"));
    p.m_strFolderSize = "Y";
    std::string page = Page();
    EXPECT_TRUE(text::Contains(page, "<td class=\"fols\">3,072 KB</td>"));
    EXPECT_TRUE(text::Contains(page, "<h3>Total: 3 MB (3,145,728 Bytes) in: 1 File(s)</h3>"));
}

TEST_F(FileRowsTest, TopAndUpRowsByDepth) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strLinkTop = "Y";
    p.m_strLinkUp = "N";
    IndexBuilder tree(work_);
    tree.Folder(1, "one");
    tree.Folder(2, "two");
    tree.File(3, "a", 1);
    tree.Finish();
    std::string page = Page();
    const std::string up = "class=\"lnkup\"";
    // The first lnkup found sits three characters into the "Up to the top" anchor ("<a "), so it
    // is that link to #F1F. It is the only one and comes after the heading of folder 3.
    EXPECT_EQ(page.find(up), page.find("<a class=\"lnkup\" href=\"#F1F\">Up to the top") + 3);
    EXPECT_EQ(page.find(up, page.find(up) + 1), std::string::npos);
    EXPECT_LT(page.find("<h2 id=\"F3F\">"), page.find(up));
}

}  // namespace
