/*
 * Tests of the folder scan: each one makes a tree under the fixture's source folder, sets the
 * project's switches through project(), then builds a CWork from BuildInputsOf(g_appData) and runs
 * BuildInMemoryIndex. They check the index's folder entries (ids, parents, order, times, totals),
 * the file entries (order, sizes, custom text) and the scanner's four counters of folders and
 * files met and indexed. Because a CWork takes its inputs when it is made, every change of a
 * switch is followed by a new CWork. Some tests instead scan the source folder alone with
 * ScanRootOnly and then call Scanner().ScanFolder themselves, so the tree can change between one
 * folder's listing and the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <set>

#include "IndexTestUtil.h"
#include "platform/Text.h"

namespace {

using FolderScanner = ScanFixture;

// Records the folders that could not be listed, besides what any build reports.
struct ListingObserver : RecordingObserver {
    // One pair per FolderNotListed call, in the order the scanner makes them: the folder's path
    // and the errno of its listing.
    std::vector<std::pair<std::string, int>> notListed;
    void FolderNotListed(const std::string& path, int error) override {
        notListed.emplace_back(path, error);
    }
};

}  // namespace

// A source folder with one file gives exactly one entry, the root: id 1, parent 0, time 0, and its
// own path with the trailing slash.
TEST_F(FolderScanner, RootRecordDescribesTheSourceFolder) {
    MakeFile(src + "/f.txt", 3);
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    ASSERT_EQ(job.Index().Folders().size(), 1u);
    const FolderEntry& root = *job.Index().Folders()[0];
    EXPECT_EQ(root.name, "/");
    EXPECT_EQ(RelPath(root), "/");
    EXPECT_EQ(root.path, src + "/");
    EXPECT_EQ(root.id, 1u);
    EXPECT_EQ(root.parentId, 0u);
    EXPECT_EQ(root.time, 0);
    EXPECT_TRUE(root.scanned);
    EXPECT_EQ(FileNames(root), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 0u);  // the source folder itself is never counted
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 0u);
}

// Tree of three branches whose names sort differently by bytes and naturally: "a10" comes before
// "a9" by bytes, but "a9" comes first when the numbers are compared as numbers.
TEST_F(FolderScanner, IdsFollowListingOrderAndFoldersAreScannedFirstUnscannedFirst) {
    for (const char* f : {"/b/z", "/a10/y", "/a9/x/w"}) MakeFolder(src + f);
    MakeFile(src + "/a9/x/w/deep.txt", 5);
    // Gives a9 a known modification time, so that the check below shows a folder's time is taken
    // from the folder itself.
    struct utimbuf t {
        1234567890, 1234567890
    };
    utime((src + "/a9").c_str(), &t);

    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    // Listing order of the source: a10, a9, b (bytes); then a9 is scanned before a10 because
    // it comes first in natural order, and its subtree before a10 as well.
    struct Expect {
        const char* relPath;
        uint64_t id;
        uint64_t parentId;
    } expected[] = {
        {"/", 1, 0},     {"/a9/", 3, 1},    {"/a9/x/", 5, 3}, {"/a9/x/w/", 6, 5},
        {"/a10/", 2, 1}, {"/a10/y/", 7, 2}, {"/b/", 4, 1},    {"/b/z/", 8, 4},
    };
    // The count is checked first so that the loop below never indexes past the end of the folder
    // list.
    ASSERT_EQ(job.Index().Folders().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const FolderEntry& f = *job.Index().Folders()[i];
        SCOPED_TRACE(RelPath(f));
        EXPECT_EQ(RelPath(f), expected[i].relPath);
        EXPECT_EQ(f.id, expected[i].id);
        EXPECT_EQ(f.parentId, expected[i].parentId);
        EXPECT_TRUE(f.scanned);
        // FolderPath rebuilds each folder's full path from the root entry; for "/a9/x/w/" it gives
        // src + "/a9/x/w/".
        EXPECT_EQ(FolderPath(*job.Index().FolderById(1), f), src + RelPath(f));
    }
    EXPECT_EQ(FindFolder(job, "/a9/")->time, 1234567890);
    EXPECT_EQ(FindFolder(job, "/a9/x/w/")->name, "w");
    // Seven folders are met and all seven are indexed; the root is not among them.
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 7u);
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 7u);
    // Subtree totals were added: the deep file counts in every folder above it.
    for (const char* rel : {"/", "/a9/", "/a9/x/", "/a9/x/w/"}) {
        EXPECT_EQ(FindFolder(job, rel)->totalSize, 5u) << rel;
        EXPECT_EQ(FindFolder(job, rel)->totalCount, 1u) << rel;
    }
    // a10 holds only the empty folder y, so its subtree total stays 0. The root's own count is 0
    // because its one file lies three levels down.
    EXPECT_EQ(FindFolder(job, "/a10/")->totalCount, 0u);
    EXPECT_EQ(FindFolder(job, "/")->ownCount, 0u);
}

// MakeFile's second and third arguments give each file its size and time. The sizes 1 + 20 + 300 +
// 4000 add up to the 4321 checked below.
TEST_F(FolderScanner, FilesComeInNaturalOrderWithSizeTimeAndOwnTotals) {
    MakeFile(src + "/b", 1, 1000);
    MakeFile(src + "/a10", 20, 2000);
    MakeFile(src + "/a9", 300, 3000);
    MakeFile(src + "/A9", 4000, 4000);
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    const FolderEntry& root = *job.Index().FolderById(1);
    // "A9" precedes "a9" in byte order, so it arrives first among the two equal names.
    EXPECT_EQ(FileNames(root), (std::vector<std::string>{"A9", "a9", "a10", "b"}));
    EXPECT_EQ(root.files[0].size, 4000u);
    EXPECT_EQ(root.files[0].time, 4000);
    EXPECT_EQ(root.files[2].size, 20u);
    EXPECT_EQ(root.files[2].time, 2000);
    // For a file in the root, FilePath with the root as both the root and the folder gives src +
    // "/b".
    EXPECT_EQ(FilePath(root, root, root.files[3]), src + "/b");
    EXPECT_EQ(root.ownSize, 4321u);
    EXPECT_EQ(root.ownCount, 4u);
    // The root has no subfolders, so its subtree total equals its own size.
    EXPECT_EQ(root.totalSize, 4321u);
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 4u);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 4u);
    // The files vector is trimmed to its size once the folder's scan is done.
    EXPECT_EQ(root.files.capacity(), root.files.size());
}

// Each of "N", lower-case "y" and the empty string switches subfolders off here. The subfolder is
// then not even counted among the folders met.
TEST_F(FolderScanner, SubfolderSwitchOffIndexesOnlyTheSourceFolderFiles) {
    MakeFile(src + "/top.txt");
    MakeFile(src + "/sub/inner.txt");
    for (const char* value : {"N", "y", ""}) {
        project().m_strSubfolder = value;
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"}) << value;
        EXPECT_EQ(FileNames(*job.Index().FolderById(1)), std::vector<std::string>{"top.txt"});
        EXPECT_EQ(job.Scanner().m_nTotalFolders, 0u);
        EXPECT_EQ(job.Scanner().m_nTotalFiles, 1u);
    }
}

// The hidden file, the hidden folder with its nested folder, a FIFO and a dangling link are all
// kinds of entry that the system switch governs.
TEST_F(FolderScanner, HiddenAndSystemEntriesTakePartOnlyWhenAsked) {
    MakeFile(src + "/normal.txt");
    MakeFile(src + "/.hidden");
    MakeFile(src + "/.hiddendir/inner.txt");
    MakeFile(src + "/.hiddendir/deeper/x.txt");
    ASSERT_EQ(mkfifo((src + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("missing", (src + "/broken").c_str()), 0);

    // With "N" the hidden entries, the FIFO and the broken link are neither listed nor counted.
    project().m_strSystem = "N";
    {
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
        EXPECT_EQ(FileNames(*job.Index().FolderById(1)), std::vector<std::string>{"normal.txt"});
        EXPECT_EQ(job.Scanner().m_nTotalFiles, 1u);
        EXPECT_EQ(job.Scanner().m_nTotalFolders, 0u);
    }
    // "Y", "n" and the empty string all take the hidden and special entries in. The six files are
    // .hidden, broken, fifo and normal.txt in the root, plus the one file in each hidden folder.
    for (const char* value : {"Y", "n", ""}) {
        project().m_strSystem = value;
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job),
                  (std::vector<std::string>{"/", "/.hiddendir/", "/.hiddendir/deeper/"}));
        EXPECT_EQ(FileNames(*job.Index().FolderById(1)),
                  (std::vector<std::string>{".hidden", "broken", "fifo", "normal.txt"}));
        EXPECT_EQ(job.Scanner().m_nTotalFiles, 6u);
        EXPECT_EQ(job.Scanner().m_nIndexedFolders, 2u);
    }
}

// Both folders named skip, at the top and inside keep, are caught. The file skip.txt is not
// caught, because the pattern needs a separator after the name.
TEST_F(FolderScanner, ExcludedFolderIsCountedButNotVisited) {
    MakeFile(src + "/skip/a.txt");
    MakeFile(src + "/skip/sub/b.txt");
    MakeFile(src + "/keep/c.txt");
    MakeFile(src + "/keep/skip/d.txt");
    MakeFile(src + "/keep/skip.txt");
    // The pattern is written with backslashes and in upper case, yet it matches "/skip/" in the
    // paths, so separators and letter case do not tell the two apart.
    project().m_excludes = {"\\SKIP\\"};
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/keep/"}));
    EXPECT_EQ(FileNames(*FindFolder(job, "/keep/")),
              (std::vector<std::string>{"c.txt", "skip.txt"}));
    // Files inside excluded folders are never listed, so the files met are just c.txt and
    // skip.txt.
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 3u);  // keep, skip, keep/skip
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 1u);
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 2u);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 2u);
}

// ".bak" catches the file a.bak and the folder old.bak. Because old.bak is not entered, c.txt is
// not counted among the files met.
TEST_F(FolderScanner, ExcludedFilesAreCountedButNotIndexed) {
    MakeFile(src + "/a.bak", 10);
    MakeFile(src + "/b.txt", 20);
    MakeFile(src + "/old.bak/c.txt", 30);
    project().m_excludes = {".bak"};
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)), std::vector<std::string>{"b.txt"});
    // The excluded a.bak (10 bytes) is left out of the sizes too, so the total is b.txt's 20.
    EXPECT_EQ(job.Index().FolderById(1)->totalSize, 20u);
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 2u);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 1u);
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 1u);
}

// The source folder lives under tmp/backupzone, so every entry's full path contains the pattern.
TEST_F(FolderScanner, PatternInTheSourcePathExcludesEveryEntryButCountsTheRootListing) {
    std::string source = tmp / "backupzone/src";
    MakeFile(source + "/a.txt");
    MakeFile(source + "/b.txt");
    MakeFile(source + "/sub/c.txt");
    project().m_strSourceFolder = source + "/";
    project().m_excludes = {"backupzone"};
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), std::vector<std::string>{"/"});
    EXPECT_TRUE(job.Index().FolderById(1)->files.empty());
    // The root's own listing is still counted (a.txt, b.txt and sub), but nothing in it is indexed
    // and sub is not entered.
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 2u);
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 1u);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 0u);
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 0u);
}

// An empty pattern comes only from a damaged list; it matches nothing in either list.
TEST_F(FolderScanner, EmptyPatternsMatchNothing) {
    MakeFile(src + "/a.txt");
    MakeFile(src + "/sub/b.txt");
    // An empty exclude pattern leaves both files and the subfolder in the index.
    project().m_excludes = {""};
    {
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/sub/"}));
        EXPECT_EQ(job.Scanner().m_nIndexedFiles, 2u);
    }
    project().m_excludes = {};
    // An empty include pattern takes nothing, and ".nothing" matches no file. No file is indexed,
    // yet every folder stays in the list.
    project().m_includes = {"", ".nothing"};
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/sub/"}));
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 0u);
}

// Six files, of which four contain ".htm" in some letter case: a.htm, a.HTML, a.htm.bak and
// web/d.htm.
TEST_F(FolderScanner, IncludePatternsTakeMatchingFilesAndKeepEveryFolder) {
    for (const char* f : {"a.htm", "a.HTML", "a.htm.bak", "b.txt", "docs/c.txt", "web/d.htm"})
        MakeFile(src + "/" + f);
    project().m_includes = {".htm"};
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    // Folders are kept even when none of their files is taken, as docs shows.
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/docs/", "/web/"}));
    // Among the root's files, "a.htm.bak" sorts before "a.HTML" because '.' precedes 'l' when
    // letter case is ignored.
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)),
              (std::vector<std::string>{"a.htm", "a.htm.bak", "a.HTML"}));
    EXPECT_TRUE(FindFolder(job, "/docs/")->files.empty());
    EXPECT_EQ(FileNames(*FindFolder(job, "/web/")), std::vector<std::string>{"d.htm"});
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 6u);
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 4u);
}

namespace {

// Every file of the index by its path relative to the source folder.
std::set<std::string> IndexedFiles(const CWork& job) {
    std::set<std::string> files;
    for (const FolderEntry* f : job.Index().Folders())
        for (const FileEntry& file : f->files) files.insert(RelPath(*f).substr(1) + file.name);
    return files;
}

}  // namespace

// Checks which names count as the build's own in its output folder. The left-out names are the
// page name and numbered pages with digits only, the style sheet, the lock, the "index--" page
// folder, and ".zelk-" followed by six letters or digits. A change of letter case, an extra
// character, a missing or wrong digit, another extension, or five or seven characters after
// ".zelk-" makes a name the user's, as does any place in a subfolder.
TEST_F(FolderScanner, OnlyWhatTheBuildWritesInTheOutputFolderIsLeftOut) {
    // What a build with the title "index" and the extension ".html" writes in its folder.
    const std::vector<std::string> own = {
        "index.html",   "index-2.html", "index-99.html",          "index-0042.html",
        "index.css",    ".zelk-lock",   "index--/0/index-2.html", "index--/notes.txt",
        ".zelk-AbCdEf", ".zelk-09azAZ",
    };
    // The user's files beside them, however much they look like pages.
    const std::vector<std::string> users = {
        "index-archive/index.html",
        "index-archive/index-2.html",
        "index-archive/deep/old.txt",
        "index.html.bak",
        "index--notes.txt",
        "INDEX-Old.HTML.txt",
        "INDEX.HTML",
        "Index.html",
        "index-3.HTML",
        "index.CSS",
        "index-.html",
        "index-2.htm",
        "index-2x.html",
        "index-+2.html",
        "index- 2.html",
        "index-2.html.bak",
        "index--2.html",
        "myindex.html",
        "index",
        "index.htm",
        "sub/index.html",
        "sub/index-2.html",
        "sub/index.css",
        "sub/.zelk-lock",
        "sub/index--/x.txt",
        "sub/.zelk-AbCdEf",
        ".zelk-AbCdE",
        ".zelk-AbCdEfg",
        ".zelk-AbC.Ef",
        ".zelk-AbCdE_",
        ".ZELK-AbCdEf",
    };
    // The output folder is the source folder itself, or a folder in it that a link in the
    // source leads to as well.
    for (const std::string output : {"", "web/"}) {
        SCOPED_TRACE("output folder src/" + output);
        TempDir dir;
        const std::string source = dir / "src";
        // The second argument is the output folder of this pass: the source itself, or its web
        // subfolder.
        SetUpSourceProject(source, output.empty() ? source : source + "/web");
        project().m_strSystem = "Y";  // hidden files are listed, the lock and temporaries still not
        std::set<std::string> expected;
        // The build's own names are made in the output folder but are kept out of the expected
        // set.
        for (const std::string& name : own) MakeFile(source + "/" + output + name);
        for (const std::string& name : users) {
            MakeFile(source + "/" + output + name);
            expected.insert(output + name);
        }
        if (!output.empty()) {
            // Outside the output folder the program's names are the user's too.
            for (const std::string& name : own) {
                MakeFile(source + "/" + name);
                expected.insert(name);
            }
            // The alias link leads into web. The expected set takes only the user's names under
            // alias, so the build's own files stay left out when they are reached through the link
            // as well.
            ASSERT_EQ(symlink("web", (source + "/alias").c_str()), 0);
            for (const std::string& name : users) expected.insert("alias/" + name);
        }

        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(IndexedFiles(job), expected);
        // What is left out is not counted either.
        EXPECT_EQ(job.Scanner().m_nTotalFiles, expected.size());
        // The page folder "index--" of the output folder must be missing from the folder list, not
        // only kept empty.
        const bool pageFolderListed = std::any_of(
            job.Index().Folders().begin(), job.Index().Folders().end(),
            [&](const FolderEntry* f) { return RelPath(*f) == "/" + output + "index--/"; });
        EXPECT_FALSE(pageFolderListed);
    }
}

// Counter texts are sent during a folder's scan after every 33 entries of one kind, then once more
// when the folder is done. For example, 66 files give the pair of file counts at 33 and again at
// 66; 32 files give none before the end.
TEST_F(FolderScanner, CountersRefreshEvery33EntriesPerKindAndAtTheEndOfEachFolder) {
    // Counters are reported only when the build is not silent.
    g_appData.m_bSilent = false;
    struct Case {
        int folders;
        int files;
        std::vector<std::pair<CounterField, std::string>> expected;  // of the root's scan
    } cases[] = {
        {0, 32, {}},
        {0, 33, {{kTotalFilesField, "33"}, {kIndexedFilesField, "33"}}},
        {0,
         66,
         {{kTotalFilesField, "33"},
          {kIndexedFilesField, "33"},
          {kTotalFilesField, "66"},
          {kIndexedFilesField, "66"}}},
        {33, 32, {{kTotalFoldersField, "33"}, {kIndexedFoldersField, "33"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Numbering from 100 gives every name three digits.
        for (int i = 0; i < c.folders; ++i) MakeFolder(dir / ("d" + std::to_string(100 + i)));
        for (int i = 0; i < c.files; ++i) MakeFile(dir / ("f" + std::to_string(100 + i)));
        project().m_strSourceFolder = dir.path() + "/";
        RecordingObserver observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        // Only the source folder is scanned, so the subfolders made above add no updates of their
        // own.
        ScanRootOnly(job);
        auto expected = c.expected;
        const std::string folders = std::to_string(c.folders), files = std::to_string(c.files);
        // When the folder is done, all four counters follow in this order: folders met, files met,
        // folders indexed, files indexed.
        expected.insert(expected.end(), {{kTotalFoldersField, folders},
                                         {kTotalFilesField, files},
                                         {kIndexedFoldersField, folders},
                                         {kIndexedFilesField, files}});
        EXPECT_EQ(observer.counters, expected) << c.folders << " folders, " << c.files;
    }
}

// Runs one tree twice, in a window and silently, and compares the four counters of the two runs.
TEST_F(FolderScanner, SilentBuildCountsTheSameAndSetsNoText) {
    for (int i = 0; i < 40; ++i) MakeFile(src + "/d/f" + std::to_string(i));
    MakeFile(src + "/top");
    project().m_excludes = {"f1"};
    // counts[silent] holds folders met, files met, folders indexed and files indexed, in that
    // order.
    uint64_t counts[2][4];
    for (int silent = 0; silent < 2; ++silent) {
        g_appData.m_bSilent = silent == 1;
        RecordingObserver observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        job.BuildInMemoryIndex();
        counts[silent][0] = job.Scanner().m_nTotalFolders;
        counts[silent][1] = job.Scanner().m_nTotalFiles;
        counts[silent][2] = job.Scanner().m_nIndexedFolders;
        counts[silent][3] = job.Scanner().m_nIndexedFiles;
        // A silent build sends no counter texts at all, while the other run sends some.
        EXPECT_EQ(observer.counters.empty(), silent == 1);
    }
    EXPECT_EQ(std::vector<uint64_t>(counts[0], counts[0] + 4),
              std::vector<uint64_t>(counts[1], counts[1] + 4));
    // Files met are the 40 in d plus top, 41 in all.
    EXPECT_EQ(counts[1][1], 41u);
    EXPECT_EQ(counts[1][3], 30u);  // f1 and f10..f19 are excluded
}

// The files are a PDF with an upper-case extension, one with no extension, a name with spaces and
// a second dot, and a page with no title.
TEST_F(FolderScanner, CustomTextFollowsWidthTitleAndTypeSwitches) {
    MakeFile(src + "/Report.PDF");
    MakeFile(src + "/README");
    MakeFile(src + "/a b.x y");
    WriteFile(src + "/notitle.html", "<html><body>no title here</body></html>");
    struct Case {
        const char* width;
        const char* title;
        const char* type;
        bool typesShown;
    } cases[] = {
        {"", "Y", "Y", false},   {"0", "Y", "Y", false},   {"20%", "N", "Y", true},
        {"20%", "Y", "Y", true}, {"20%", "Y", "N", false}, {"20%", "N", "y", false},
    };
    for (const Case& c : cases) {
        project().m_strWCustom = c.width;
        project().m_strCustomTitle = c.title;
        project().m_strCustomType = c.type;
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        std::map<std::string, const FileEntry*> files;
        for (const FileEntry& f : job.Index().FolderById(1)->files) files[f.name] = &f;
        ASSERT_EQ(files.size(), 4u);
        SCOPED_TRACE(std::string(c.width) + c.title + c.type);
        // The expected type comes from GetMimeType on the extension exactly as it is written,
        // upper case included.
        const std::string pdf = c.typesShown ? g_appData.GetMimeType(".PDF") : "";
        const std::string html = c.typesShown ? g_appData.GetMimeType(".html") : "";
        EXPECT_EQ(files["Report.PDF"]->customText, pdf);
        EXPECT_EQ(files["notitle.html"]->customText, html);
        EXPECT_EQ(files["README"]->customText, "");
        EXPECT_EQ(files["a b.x y"]->customText, "");
        // No file here has a title, so no entry is marked as a title.
        for (const auto& [name, file] : files) EXPECT_FALSE(file->customIsTitle) << name;
    }
    // This makes sure the PDF has a type at all, so that the cases expecting one compare against
    // real text.
    EXPECT_FALSE(g_appData.GetMimeType(".PDF").empty());
}

// Each file's custom text is checked under three pairs of switches. An empty title yields no
// title. A name without an extension yields no type, even if its content has a title tag. A name
// with several dots takes the type of its last extension: gz for archive.tar.gz, config for
// app.exe.config.
TEST_F(FolderScanner, CustomTextIsTheTitleOfAnHtmlFileElseTheTypeOfTheLastExtension) {
    struct FileCase {
        const char* name;
        const char* content;
        // Text under CCUSTOM/TITLE + CCUSTOM/TYPE "Y" + "Y", "Y" + "N", "N" + "Y"; only a
        // title read from the file is marked as one.
        const char* both;
        const char* titleOnly;
        const char* typeOnly;
    } files[] = {
        {"page.html", "<html><title>My Page</title></html>", "My Page", "My Page", "text/html"},
        {"Empty.HTM", "<title></title>", "text/html", "", "text/html"},
        {"README", "<title>Not read</title>", "", "", ""},
        {"data.unknownext", "", "application/octet-stream", "", "application/octet-stream"},
        {"archive.tar.gz", "", "application/x-gzip", "", "application/x-gzip"},
        {"app.exe.config", "", "application/xml", "", "application/xml"},
        {"notes.TXT", "", "text/plain", "", "text/plain"},
    };
    // Only the HTML files need content. The others are written empty, since their text depends on
    // the name alone.
    for (const FileCase& f : files) WriteFile(src + "/" + f.name, f.content);
    project().m_strWCustom = "25%";
    for (const char* switches : {"YY", "YN", "NY"}) {
        SCOPED_TRACE(switches);
        // The first letter of each pair is the title switch and the second is the type switch.
        project().m_strCustomTitle = std::string(1, switches[0]);
        project().m_strCustomType = std::string(1, switches[1]);
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        std::map<std::string, const FileEntry*> byName;
        for (const FileEntry& e : job.Index().FolderById(1)->files) byName[e.name] = &e;
        ASSERT_EQ(byName.size(), std::size(files));
        for (const FileCase& f : files) {
            const std::string expected = switches == std::string("YY")   ? f.both
                                         : switches == std::string("YN") ? f.titleOnly
                                                                         : f.typeOnly;
            const FileEntry& entry = *byName[f.name];
            EXPECT_EQ(entry.customText, expected) << f.name;
            // Only page.html carries a real title, and it is marked as one only when the title
            // switch is on.
            const bool isTitle = switches[0] == 'Y' && std::string(f.name) == "page.html";
            EXPECT_EQ(entry.customIsTitle, isTitle) << f.name;
        }
    }
}

// A FIFO named like a page, with titles and types both on and special entries listed.
TEST_F(FolderScanner, FifoNamedLikeAPageIsNeverOpened) {
    ASSERT_EQ(mkfifo((src + "/page.html").c_str(), 0644), 0);
    MakeFile(src + "/other.txt");
    project().m_strWCustom = "30%";
    project().m_strCustomTitle = "Y";
    project().m_strCustomType = "Y";
    project().m_strSystem = "Y";
    {
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();  // would block for ever if the FIFO were opened
        const FolderEntry& root = *job.Index().FolderById(1);
        ASSERT_EQ(FileNames(root), (std::vector<std::string>{"other.txt", "page.html"}));
        EXPECT_FALSE(root.files[1].customIsTitle);
        // The FIFO gets the type of its extension instead of a title, and size 0.
        EXPECT_EQ(root.files[1].customText, g_appData.GetMimeType(".html"));
        EXPECT_EQ(root.files[1].size, 0u);
    }
    // With special entries off, the FIFO is neither listed nor counted.
    project().m_strSystem = "N";
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)), std::vector<std::string>{"other.txt"});
    EXPECT_EQ(job.Scanner().m_nTotalFiles, 1u);
}

// Five links: a/up and a/root both lead to the source folder, self leads to the root itself, and
// a/l1 and b/l2 lead across to the other branch. A link is entered only when its target is not the
// folder itself or one of the folders above it in the chain that led there.
TEST_F(FolderScanner, LinksToFoldersAreEnteredUnlessTheyLeadBackUpTheChain) {
    MakeFile(src + "/a/fa.txt");
    MakeFile(src + "/b/fb.txt");
    ASSERT_EQ(symlink("..", (src + "/a/up").c_str()), 0);
    ASSERT_EQ(symlink(src.c_str(), (src + "/a/root").c_str()), 0);
    ASSERT_EQ(symlink("../b", (src + "/a/l1").c_str()), 0);
    ASSERT_EQ(symlink("../a", (src + "/b/l2").c_str()), 0);
    ASSERT_EQ(symlink(".", (src + "/self").c_str()), 0);
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    // Inside /a/l1/ (which is b), the link l2 leads back to a, which is above it, so it is not
    // entered. The same holds for l1, up and root inside /b/l2/.
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/a/", "/a/l1/", "/b/", "/b/l2/"}));
    EXPECT_EQ(FileNames(*FindFolder(job, "/a/l1/")), std::vector<std::string>{"fb.txt"});
    EXPECT_EQ(FileNames(*FindFolder(job, "/b/l2/")), std::vector<std::string>{"fa.txt"});
    // Links that lead back up are met (counted) but not entered.
    EXPECT_EQ(job.Scanner().m_nTotalFolders, 11u);
    EXPECT_EQ(job.Scanner().m_nIndexedFolders, 4u);
    // The root's total counts fa.txt and fb.txt twice, once in their own folders and once through
    // the links: 4.
    EXPECT_EQ(job.Index().FolderById(1)->totalCount, 4u);
}

TEST_F(FolderScanner, SubfolderThatCannotBeListedStaysAsAnEmptyFolder) {
    // The test is skipped when the process runs as root, because chmod 0 would not stop the
    // listing.
    if (PermissionsIgnored()) GTEST_SKIP() << "permissions are not enforced for root";
    MakeFile(src + "/locked/secret.txt");
    MakeFile(src + "/open.txt");
    // Mode 0 makes the listing of locked fail with EACCES after the root's listing has already
    // made its entry.
    ASSERT_EQ(chmod((src + "/locked").c_str(), 0), 0);
    ListingObserver observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/locked/"}));
    EXPECT_TRUE(FindFolder(job, "/locked/")->scanned);
    EXPECT_TRUE(FindFolder(job, "/locked/")->files.empty());
    // A folder that cannot be listed is reported through FolderNotListed only. No error is raised
    // and the build is not cancelled.
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_EQ(observer.notListed,
              (std::vector<std::pair<std::string, int>>{{src + "/locked", EACCES}}));
    EXPECT_FALSE(job.m_bCancel);
}

TEST_F(FolderScanner, SubfolderThatVanishesBeforeItsScanStaysAsAnEmptyFolder) {
    // The build must not be silent, because the observer's counter callback is what removes the
    // folder.
    g_appData.m_bSilent = false;
    MakeFile(src + "/gone/x.txt");
    MakeFile(src + "/stays/y.txt");
    ListingObserver observer;
    // The first counter texts come at the end of the source folder's scan.
    observer.onCounter = [&](CounterField, const std::string&) {
        // The error_code form of remove_all keeps failures inside the callback; later callbacks
        // find the folder already gone.
        std::error_code ec;
        std::filesystem::remove_all(src + "/gone", ec);
    };
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildInMemoryIndex();
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/gone/", "/stays/"}));
    EXPECT_TRUE(FindFolder(job, "/gone/")->scanned);
    EXPECT_TRUE(FindFolder(job, "/gone/")->files.empty());
    EXPECT_EQ(FileNames(*FindFolder(job, "/stays/")), std::vector<std::string>{"y.txt"});
    EXPECT_TRUE(observer.errors.empty());
    // The folder was listed by its parent but is gone when its own scan starts, so it is reported
    // with ENOENT and stays empty.
    EXPECT_EQ(observer.notListed,
              (std::vector<std::pair<std::string, int>>{{src + "/gone", ENOENT}}));
    EXPECT_FALSE(job.m_bCancel);
}

// The source folder is given without a trailing slash.
TEST_F(FolderScanner, SourceFolderWithoutTrailingSlashIsListedAsIfItHadOne) {
    MakeFile(src + "/sub/a.txt");
    project().m_strSourceFolder = src;
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    // The root entry keeps the path as given, while FolderPath still inserts the separator for the
    // subfolders.
    EXPECT_EQ(job.Index().FolderById(1)->path, src);
    ASSERT_NE(FindFolder(job, "/sub/"), nullptr);
    EXPECT_EQ(FolderPath(*job.Index().FolderById(1), *FindFolder(job, "/sub/")), src + "/sub/");
    EXPECT_EQ(job.Scanner().m_nIndexedFiles, 1u);
}

namespace {

// Makes a chain of depth folders below root, each named name (relative to its parent, since
// the full path outgrows PATH_MAX) with one file f.txt; returns the full path of the deepest.
std::string MakeDeepChain(const std::string& root, const std::string& name, int depth) {
    // The chain is built through descriptors and paths relative to them, so no call ever gets the
    // whole path, which outgrows PATH_MAX.
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = root;
    // The loop stops early if a level cannot be opened.
    for (int level = 0; level < depth && fd >= 0; ++level) {
        EXPECT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        // Each level gets its own f.txt before the loop goes one level deeper.
        const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
        EXPECT_EQ(write(file, "x", 1), 1);
        close(file);
        path += "/" + name;
    }
    // The deepest folder also holds a page whose title the custom column shows.
    const int page = openat(fd, "t.html", O_WRONLY | O_CREAT, 0644);
    const std::string html = "<title>Deep</title>";
    EXPECT_EQ(write(page, html.data(), html.size()), static_cast<ssize_t>(html.size()));
    close(page);
    if (fd >= 0) close(fd);
    return path;
}

}  // namespace

TEST_F(FolderScanner, FoldersDeeperThanPathMaxAreIndexed) {
    // 45 levels of 200-byte names: the deepest paths are twice PATH_MAX long.
    const std::string name(200, 'd');
    // Worked length: 45 levels of "/" plus 200 bytes give 9045 bytes after src, more than twice a
    // PATH_MAX of 4096.
    const std::string deepest = MakeDeepChain(src, name, 45);
    ASSERT_GT(deepest.size(), 2u * PATH_MAX);
    project().m_strWCustom = "20%";
    project().m_strCustomTitle = "Y";
    // The same tree is scanned with one scan thread and with four.
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        CWork job(BuildInputsOf(g_appData));
        job.m_nScanThreads = threads;
        job.BuildInMemoryIndex();
        // 46 folders (the root and 45 levels). 46 files (45 f.txt and t.html). 45 folders indexed,
        // as the root is not counted.
        ASSERT_EQ(job.Index().Folders().size(), 46u);
        EXPECT_EQ(job.Scanner().m_nIndexedFiles, 46u);
        EXPECT_EQ(job.Scanner().m_nIndexedFolders, 45u);
        for (const FolderEntry* f : job.Index().Folders()) {
            // The root holds no files and the deepest folder holds two, so both are checked apart
            // from the rest.
            if (f->id == 1 || f == job.Index().Folders().back()) continue;
            EXPECT_EQ(FileNames(*f), std::vector<std::string>{"f.txt"}) << f->id;
        }
        const FolderEntry& last = *job.Index().Folders().back();
        EXPECT_EQ(FolderPath(*job.Index().FolderById(1), last), deepest + "/");
        ASSERT_EQ(FileNames(last), (std::vector<std::string>{"f.txt", "t.html"}));
        // The title is read from a page whose full path is over PATH_MAX.
        EXPECT_EQ(last.files[1].customText.view(), "Deep");
    }
}

// Entries are judged by the end of their folder's path and what the path above holds, so a
// pattern is found wherever it lies: far up the path, across folder names, or across the last
// folder name and the entry's own name, also where the path is many times longer than any
// pattern.
TEST_F(FolderScanner, PatternsAreFoundAnywhereInTheFullPathOfADeepTree) {
    // Level names of 30 bytes: 40 levels make paths far longer than every pattern.
    const auto level = [](int n) {
        // Worked length: "Level " is 6 bytes, the two-digit number is 2 bytes, and 22 q's follow,
        // 30 in all. So "Level 07" is always followed by q and never by a separator.
        return "Level " + std::string(n < 10 ? "0" : "") + std::to_string(n) + std::string(22, 'q');
    };
    // Each of the 40 levels holds f.txt and g.txt, 80 files in all.
    std::string deep = src;
    for (int n = 0; n < 40; ++n) {
        deep += "/" + level(n);
        MakeFile(deep + "/f.txt");
        MakeFile(deep + "/g.txt");
    }
    struct Case {
        const char* what;
        std::vector<std::string> excludes;
        size_t folders;  // folders in the list, the root included
        size_t files;    // files indexed
    } cases[] = {
        {"across two folder names", {"qqq/LEVEL 31q"}, 32, 62},
        {"across a folder name and a file name", {"\\level 07qqqqqqqqqqqqqqqqqqqqqq\\g"}, 41, 79},
        {"in the source folder's path, far above", {"/SRC/level 00"}, 1, 0},
        {"never", {"level 07/g.txt"}, 41, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project().m_excludes = c.excludes;
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        EXPECT_EQ(job.Index().Folders().size(), c.folders);
        EXPECT_EQ(job.Scanner().m_nIndexedFiles, c.files);
    }

    // The output folder deep in the tree: its pages and page folders are left out; a folder
    // whose name begins like a page is the user's, with everything in it.
    project().m_excludes = {};
    const std::string output = deep + "/Out";
    // The output folder is placed below all 40 levels, so the build's own names must be recognised
    // at the end of a very long path.
    project().m_strOutputFolder = output + "/";
    for (const char* f : {"index.html", "index-2.html", "index--/0/index-3.html", "notes.txt",
                          "Index-Docs/"
                          "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/readme.HTML",
                          "Index-Docs/"
                          "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/readme.txt"})
        MakeFile(output + "/" + f);
    CWork job(BuildInputsOf(g_appData));
    job.BuildInMemoryIndex();
    std::string outRel = "/";
    for (int n = 0; n < 40; ++n) outRel += level(n) + "/";
    outRel += "Out/";
    ASSERT_NE(FindFolder(job, outRel), nullptr);
    // Of the output folder's own files only notes.txt stays. index.html and index-2.html are left
    // out, and so is the page folder index--.
    EXPECT_EQ(FileNames(*FindFolder(job, outRel)), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(FindFolder(job, outRel + "index--/"), nullptr);
    const FolderEntry* docs =
        FindFolder(job, outRel + "Index-Docs/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/");
    ASSERT_NE(docs, nullptr);
    // Index-Docs begins like a page name but is the user's, so its deep contents are kept,
    // readme.HTML included.
    EXPECT_EQ(FileNames(*docs), (std::vector<std::string>{"readme.HTML", "readme.txt"}));
}

// Names equal but for letter case sort as equals, so the subfolders of two such folders
// interleave by their own names; the folder met first in the listing is scanned first.
TEST_F(FolderScanner, SubfoldersOfFoldersWithEqualNamesInterleaveInNaturalOrder) {
    // The root lists A, a and a2 in byte order, giving ids 2, 3 and 4. A is met first, so its scan
    // runs first and creates c (5) and z (6). a's scan then creates b (7) and y (8), and a2 has no
    // subfolders.
    for (const char* f : {"A/z/f", "A/c/f", "a/b/f", "a/y/f", "a2/f"}) MakeFile(src + "/" + f);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        CWork job(BuildInputsOf(g_appData));
        // The order must be the same with one scan thread and with four.
        job.m_nScanThreads = threads;
        job.BuildInMemoryIndex();
        EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/A/", "/a/", "/a/b/", "/A/c/",
                                                           "/a/y/", "/A/z/", "/a2/"}));
        std::vector<uint64_t> ids;
        for (const FolderEntry* f : job.Index().Folders()) ids.push_back(f->id);
        // Ids in the order of creation: A, a and a2 by the root's scan, then c and z by A's,
        // then b and y by a's.
        EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3, 7, 5, 8, 6, 4}));
    }
}

// Checks each kind of listing failure by where it is reported. A subfolder that cannot be listed
// goes to FolderNotListed, whether the build is silent or not. A source folder that cannot be
// listed becomes one build error instead.
TEST_F(FolderScanner, FolderThatCannotBeListedStaysEmptyAndIsReportedByItsPath) {
    using Observer = ListingObserver;
    MakeFile(src + "/gone/a.txt");
    MakeFile(src + "/kept/b.txt");
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "window");
        g_appData.m_bSilent = silent;
        Observer observer;
        CWork job(BuildInputsOf(g_appData), &observer);
        // Only the root is scanned, so gone and kept exist as entries (ids 2 and 3 in listing
        // order) but have not been listed yet.
        ScanRootOnly(job);
        FolderEntry* gone = job.Index().FolderById(2);
        FolderEntry* kept = job.Index().FolderById(3);
        ASSERT_TRUE(gone && kept);
        ASSERT_EQ(gone->name, "gone");
        // The folder vanishes between its parent's listing and its own.
        std::filesystem::rename(src + "/gone", tmp / "elsewhere");
        // The two subfolders are scanned by hand, one after the other, now that gone is missing
        // from the tree.
        job.Scanner().ScanFolder(*gone);
        job.Scanner().ScanFolder(*kept);
        // gone is moved back so that the next pass of the loop starts from the same tree.
        std::filesystem::rename(tmp / "elsewhere", src + "/gone");
        EXPECT_TRUE(gone->scanned);
        EXPECT_TRUE(gone->files.empty());
        EXPECT_EQ(FileNames(*kept), std::vector<std::string>{"b.txt"});
        EXPECT_EQ(observer.notListed,
                  (std::vector<std::pair<std::string, int>>{{src + "/gone", ENOENT}}));
        EXPECT_TRUE(observer.errors.empty());
    }

    // The source folder itself is the driver's to report, as the failed build it is.
    std::filesystem::rename(src, tmp / "elsewhere");
    Observer observer;
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildInMemoryIndex();
    // The source folder's failure goes to the errors alone, and nothing is reported through
    // FolderNotListed.
    EXPECT_TRUE(observer.notListed.empty());
    ASSERT_EQ(observer.errors.size(), 1u);
    EXPECT_TRUE(text::Contains(observer.errors[0].message, "source folder"))
        << observer.errors[0].message;
}
