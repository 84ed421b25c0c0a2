/*
 * Tests the folder index and natural ordering: how files are placed in a folder, the folder list
 * after FinishFolderList, folder ids and AddSubtreeTotals. AddRoot inserts id 1, and AddFolder
 * links each new folder to its parent with the id from NextFolderId, then hands ownership to the
 * index. GiveOwnFiles sets counts before totals are summed. Tests that check order call
 * FinishFolderList after the last insert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "IndexTestUtil.h"

namespace {

FileEntry NamedFile(const std::string& name, uint64_t size = 0) {
    FileEntry f;
    f.name = name;
    f.size = size;
    return f;
}

// Adds a folder below parent the way the scanner does; returns it.
FolderEntry* AddFolder(CWork& job, const FolderEntry& parent, const std::string& name) {
    // The path is the parent's path plus the name and a slash, and the id is whatever NextFolderId
    // reports, so ids follow creation order. The raw pointer is taken before the move and reaches
    // the entry that the index now owns.
    auto f = std::make_unique<FolderEntry>();
    f->name = name;
    f->path = parent.path + name + "/";
    f->id = job.Index().NextFolderId();
    f->parentId = parent.id;
    FolderEntry* raw = f.get();
    EXPECT_TRUE(job.Index().InsertFolder(std::move(f)));
    return raw;
}

// The tests expect RelPath to give "/" for this root, and paths relative to it for the folders
// below, with /src/ left out.
FolderEntry* AddRoot(CWork& job) {
    auto root = std::make_unique<FolderEntry>();
    root->name = "/";
    root->path = "/src/";
    root->id = 1;
    FolderEntry* raw = root.get();
    job.Index().InsertFolder(std::move(root));
    return raw;
}

// Own and total values start out equal, which are the totals a folder has before its subfolders
// are added in.
void GiveOwnFiles(FolderEntry& f, uint64_t count, uint64_t size) {
    f.ownCount = f.totalCount = count;
    f.ownSize = f.totalSize = size;
}

}  // namespace

// Digits compare by value, so a9 comes before a10. Case and leading zeros do not matter, so "x01",
// "x1" and "x001" tie and keep their arrival order. Inserting one by one must agree with sorting
// the whole listing once, which behaves like a stable sort.
TEST(NaturalOrder, InsertFileOrdersDigitsByValueAndKeepsEqualNamesInArrivalOrder) {
    struct Case {
        std::vector<std::string> arrivals;
        std::vector<std::string> expected;
    } cases[] = {
        {{"b", "a10", "a9"}, {"a9", "a10", "b"}},
        {{"file10", "file2", "file1"}, {"file1", "file2", "file10"}},
        {{"report.txt", "Report.txt", "REPORT.TXT"}, {"report.txt", "Report.txt", "REPORT.TXT"}},
        {{"Report.txt", "report.txt"}, {"Report.txt", "report.txt"}},
        {{"x01", "x1", "x001"}, {"x01", "x1", "x001"}},
        {{"b", "B", "a", "A"}, {"a", "A", "b", "B"}},
    };
    for (const Case& c : cases) {
        FolderEntry folder;
        for (const std::string& name : c.arrivals) EXPECT_TRUE(InsertFile(NamedFile(name), folder));
        EXPECT_EQ(FileNames(folder), c.expected);
        // Collecting a listing and sorting it once gives the same list.
        FolderEntry collected;
        for (const std::string& name : c.arrivals) collected.files.push_back(NamedFile(name));
        SortFilesNaturally(collected.files);
        EXPECT_EQ(FileNames(collected), c.expected);
    }
}

// The end of a name ranks before any character, space and hyphen included. "/a/" and its children
// therefore come before "/a b/", whose space follows the shared "a".
TEST(NaturalOrder, FolderListSortsSlashFirstAndChildrenBehindTheirParent) {
    CWork job(BuildInputsOf(g_appData));
    FolderEntry* root = AddRoot(job);
    FolderEntry* a = AddFolder(job, *root, "a");
    AddFolder(job, *root, "a b");
    AddFolder(job, *root, "a-b");
    AddFolder(job, *root, "a10");
    AddFolder(job, *root, "a9");
    AddFolder(job, *a, "x");
    AddFolder(job, *root, "A");  // equal to "/a/": behind it, but before "/a/x/"
    job.Index().FinishFolderList();
    EXPECT_EQ(RelPaths(job), (std::vector<std::string>{"/", "/a/", "/A/", "/a/x/", "/a b/", "/a-b/",
                                                       "/a9/", "/a10/"}));
    std::vector<std::string> children;
    for (const FolderEntry* f : job.Index().Children(1)) children.push_back(f->name);
    EXPECT_EQ(children, (std::vector<std::string>{"a", "A", "a b", "a-b", "a9", "a10"}));
}

// The index orders folders by their chains of names, never making their paths: on random trees
// whose names are often equal in natural order ("a", "A", "a01", "a1") and nest deep, that
// order is the natural order of the whole paths, and RelPath gives those paths.
TEST(NaturalOrder, FolderOrderByChainsEqualsTheNaturalOrderOfWholePaths) {
    const std::vector<std::string> pool = {"a",   "A", "a0", "a00", "a1", "a01", "a10",      "a 1",
                                           "a-1", "1", "01", "10",  "b",  "B",   "\xc3\xa4", "_"};
    // Fixed seeds make each random tree of 301 folders repeatable, and SCOPED_TRACE reports which
    // seed failed.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CWork job(BuildInputsOf(g_appData));
        std::vector<FolderEntry*> folders = {AddRoot(job)};
        std::vector<std::string> paths = {"/"};
        for (int i = 0; i < 300; ++i) {
            // Half of the folders go below one of the last few: chains grow deep.
            const size_t n = folders.size();
            // random() % 2 picks the branch. With n = 10 the first branch gives a parent from 6 to
            // 9; with n = 2 the min caps the range, so the parent is 0 or 1.
            const size_t parent =
                random() % 2 ? n - 1 - random() % std::min<size_t>(n, 4) : random() % n;
            const std::string& name = pool[random() % pool.size()];
            folders.push_back(AddFolder(job, *folders[parent], name));
            // paths mirrors folders index for index and is built by joining strings, as a
            // reference independent of the index.
            paths.push_back(paths[parent] + name + "/");
        }
        job.Index().FinishFolderList();
        for (size_t i = 0; i < folders.size(); ++i) ASSERT_EQ(RelPath(*folders[i]), paths[i]);
        // Only the sign must match, so both results are reduced to -1, 0 or 1 before every ordered
        // pair is compared.
        const auto sign = [](int v) { return (v > 0) - (v < 0); };
        for (size_t i = 0; i < folders.size(); ++i)
            for (size_t j = 0; j < folders.size(); ++j)
                ASSERT_EQ(sign(CompareRelPaths(*folders[i], *folders[j])),
                          sign(NaturalCompare(paths[i], paths[j])))
                    << paths[i] << " against " << paths[j];
        // The folder list: natural order of the paths, equal paths in the order of creation.
        std::vector<size_t> expected(folders.size());
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
        // stable_sort keeps creation order among paths that compare equal.
        std::stable_sort(expected.begin(), expected.end(), [&](size_t x, size_t y) {
            return NaturalCompare(paths[x], paths[y]) < 0;
        });
        std::vector<std::string> expectedPaths;
        for (size_t i : expected) expectedPaths.push_back(paths[i]);
        EXPECT_EQ(RelPaths(job), expectedPaths);
    }
}

// The call to NextFolderId before the first AddFolder must not use up an id. Folder a gets 2 and d
// gets 5 only if it reports the next free id without reserving it, which leaves 6 free.
TEST(IndexRecords, NextFolderIdAfterRootAndFourFoldersIsSix) {
    CWork job(BuildInputsOf(g_appData));
    FolderEntry* root = AddRoot(job);
    EXPECT_EQ(job.Index().NextFolderId(), 2u);
    FolderEntry* a = AddFolder(job, *root, "a");
    AddFolder(job, *a, "b");
    AddFolder(job, *root, "c");
    AddFolder(job, *root, "d");
    EXPECT_EQ(job.Index().NextFolderId(), 6u);
    EXPECT_EQ(job.Index().FolderById(5)->name, "d");
    EXPECT_EQ(job.Index().FolderById(6), nullptr);
}

// The chain holds 200 folders below the root, each with one file. Sizes of 2^(level % 40) keep the
// sums far below the uint64_t limit. Walking from id 201 up to 1 builds running sums that must
// equal each folder's totals, since in a chain everything deeper lies below.
TEST(SubtreeTotals, DeepChainGivesEveryFolderItsWholeSubtree) {
    CWork job(BuildInputsOf(g_appData));
    FolderEntry* folder = AddRoot(job);
    GiveOwnFiles(*folder, 1, 1);
    const int depth = 200;
    for (int level = 1; level <= depth; ++level) {
        folder = AddFolder(job, *folder, "d" + std::to_string(level));
        GiveOwnFiles(*folder, 1, uint64_t(1) << (level % 40));
    }
    job.Index().FinishFolderList();
    FolderEntry* root = job.Index().FolderById(1);
    EXPECT_TRUE(job.Index().AddSubtreeTotals(1, root->totalSize, root->totalCount));
    // Expected: every folder holds the sums of itself and everything below it.
    uint64_t size = 0, count = 0;
    for (uint64_t id = depth + 1; id >= 1; --id) {
        const FolderEntry* f = job.Index().FolderById(id);
        size += f->ownSize;
        count += f->ownCount;
        EXPECT_EQ(f->totalSize, size) << RelPath(*f);
        EXPECT_EQ(f->totalCount, count) << RelPath(*f);
        EXPECT_EQ(f->ownCount, 1u);
    }
}

// Root: 10 + 100 + 1000 + 10000 = 11110 over 2 + 1 + 3 + 4 = 10 files. For a: 11100 over 8 files.
// Root's totals start at its own values and receive the subtree below.
TEST(SubtreeTotals, BranchesAddUpSeparatelyAndEmptySubtreesStayZero) {
    CWork job(BuildInputsOf(g_appData));
    FolderEntry* root = AddRoot(job);
    GiveOwnFiles(*root, 2, 10);
    FolderEntry* a = AddFolder(job, *root, "a");      // 2
    FolderEntry* empty = AddFolder(job, *root, "e");  // 3
    FolderEntry* b = AddFolder(job, *a, "b");         // 4
    FolderEntry* c = AddFolder(job, *a, "c");         // 5
    FolderEntry* deepEmpty = AddFolder(job, *empty, "z");
    GiveOwnFiles(*a, 1, 100);
    GiveOwnFiles(*b, 3, 1000);
    GiveOwnFiles(*c, 4, 10000);
    job.Index().FinishFolderList();
    job.Index().AddSubtreeTotals(1, root->totalSize, root->totalCount);
    EXPECT_EQ(root->totalSize, 11110u);
    EXPECT_EQ(root->totalCount, 10u);
    EXPECT_EQ(root->ownSize, 10u);
    EXPECT_EQ(a->totalSize, 11100u);
    EXPECT_EQ(a->totalCount, 8u);
    EXPECT_EQ(a->ownCount, 1u);
    EXPECT_EQ(b->totalSize, 1000u);
    EXPECT_EQ(empty->totalSize, 0u);
    EXPECT_EQ(empty->totalCount, 0u);
    EXPECT_EQ(deepEmpty->totalCount, 0u);
}

// With a as the key, only b and c are summed: 2 + 3 = 5 over 2 files. That sum goes into the
// caller's variables and into b's totals, while other and root keep their values.
TEST(SubtreeTotals, InnerKeyAddsOnlyItsOwnSubtree) {
    CWork job(BuildInputsOf(g_appData));
    FolderEntry* root = AddRoot(job);
    FolderEntry* a = AddFolder(job, *root, "a");
    FolderEntry* other = AddFolder(job, *root, "o");
    FolderEntry* b = AddFolder(job, *a, "b");
    FolderEntry* c = AddFolder(job, *b, "c");
    GiveOwnFiles(*other, 5, 5);
    GiveOwnFiles(*b, 1, 2);
    GiveOwnFiles(*c, 1, 3);
    uint64_t size = 0, count = 0;
    job.Index().AddSubtreeTotals(a->id, size, count);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(b->totalSize, 5u);
    EXPECT_EQ(other->totalSize, 5u);
    EXPECT_EQ(root->totalSize, 0u);
    EXPECT_EQ(a->totalSize, 0u);  // the key's own totals are the caller's business
}
