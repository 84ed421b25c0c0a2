/*
 * Checks the folder index's sorts: each orders folders or files by its key, ties follow the name
 * order of the unsorted listing, and folders keep their ids, files and children wherever they
 * move. FillIndex builds a small index by hand through Add and AddFile and must call
 * FinishFolderList after the last insert, before any sort or listing. Times compare as signed and
 * sizes as unsigned. The SORT/FOLDERS and SORT/FILES codes must reach ApplySortOrders exactly as
 * the direct sorts do.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "IndexTestUtil.h"

namespace {

using Names = std::vector<std::string>;

// Takes the next folder id, so the order of calls fixes the ids the tests use: in FillIndex "/"
// gets 1, "/a/" 2 and "/b/" 3. time and size are stored as given; nothing sums sizes over the
// subtree.
FolderEntry* Add(CWork& job, const std::string& relPath, uint64_t parentId, int64_t time,
                 uint64_t size) {
    auto f = std::make_unique<FolderEntry>();
    // The last name of the path: its parent gives the rest.
    const std::string withoutSlash = relPath.substr(0, relPath.size() - 1);
    f->name = withoutSlash.substr(withoutSlash.rfind('/') + 1);
    f->id = job.Index().NextFolderId();
    f->parentId = parentId;
    f->time = time;
    f->totalSize = size;
    // The pointer is taken before the move, because f is empty once the index owns the entry.
    FolderEntry* raw = f.get();
    job.Index().InsertFolder(std::move(f));
    return raw;
}

void AddFile(FolderEntry& folder, const std::string& name, int64_t time, uint64_t size) {
    FileEntry file;
    file.name = name;
    file.time = time;
    file.size = size;
    file.customText = "text of " + name;
    InsertFile(std::move(file), folder);
}

// An index made by hand: folders with their times and subtree sizes, and files in two of them.
void FillIndex(CWork& job) {
    // The root's parentId is 0 and it sits at the top. Its size of 200 is given directly and is
    // not the sum of its children.
    FolderEntry* root = Add(job, "/", 0, 0, 200);
    FolderEntry* a = Add(job, "/a/", 1, 200, 50);
    Add(job, "/b/", 1, 100, 50);
    Add(job, "/c/", 1, 300, 10);
    Add(job, "/C/", 1, 300, 10);  // equal to /c/ in every key: stays behind it
    Add(job, "/a/x/", a->id, 100, 5);
    // a10, a9 and A9 share time 2 and size 20, so only their names can order them. For the date
    // sort, b and c (time 1) come first, then a9, A9, a10.
    for (auto [name, time, size] :
         {std::tuple{"b", 1, 30}, {"a10", 2, 20}, {"a9", 2, 20}, {"A9", 2, 20}, {"c", 1, 10}})
        AddFile(*a, name, time, size);
    AddFile(*root, "only", 7, 7);
    // Closes the list of folders. The sorts and Children run only after this call.
    job.Index().FinishFolderList();
}

Names Children(const CWork& job, uint64_t id) {
    Names out;
    for (const FolderEntry* f : job.Index().Children(id)) out.push_back(RelPath(*f));
    return out;
}

}  // namespace

TEST(SortOrders, NaturalOrderBeforeAnySort) {
    CWork job(BuildInputsOf(g_appData));
    FillIndex(job);
    EXPECT_EQ(RelPaths(job), (Names{"/", "/a/", "/a/x/", "/b/", "/c/", "/C/"}));
    EXPECT_EQ(FileNames(*job.Index().FolderById(2)), (Names{"a9", "A9", "a10", "b", "c"}));
}

TEST(SortOrders, FolderSortsOrderByKeyThenRelativePathAscending) {
    struct Case {
        void (FolderIndex::*sort)();
        Names order;
        Names rootChildren;
    } cases[] = {
        {&FolderIndex::SortFoldersByNameDesc,
         {"/c/", "/C/", "/b/", "/a/x/", "/a/", "/"},
         {"/c/", "/C/", "/b/", "/a/"}},
        {&FolderIndex::SortFoldersByDateAsc,
         {"/", "/a/x/", "/b/", "/a/", "/c/", "/C/"},
         {"/b/", "/a/", "/c/", "/C/"}},
        {&FolderIndex::SortFoldersByDateDesc,
         {"/c/", "/C/", "/a/", "/a/x/", "/b/", "/"},
         {"/c/", "/C/", "/a/", "/b/"}},
        {&FolderIndex::SortFoldersBySizeAsc,
         {"/a/x/", "/c/", "/C/", "/a/", "/b/", "/"},
         {"/c/", "/C/", "/a/", "/b/"}},
        {&FolderIndex::SortFoldersBySizeDesc,
         {"/", "/a/", "/b/", "/c/", "/C/", "/a/x/"},
         {"/a/", "/b/", "/c/", "/C/"}},
    };
    // Take SortFoldersBySizeAsc: /a/x/ (5), /c/ and /C/ (10), /a/ and /b/ (50), / (200). The tie
    // between /a/ and /b/ goes to /a/, the one whose path comes first.
    for (const Case& c : cases) {
        CWork job(BuildInputsOf(g_appData));
        FillIndex(job);
        (job.Index().*c.sort)();
        EXPECT_EQ(RelPaths(job), c.order);
        EXPECT_EQ(Children(job, 1), c.rootChildren);
        // Every folder keeps its own files and its id wherever it moved.
        EXPECT_EQ(FileNames(*job.Index().FolderById(2)).size(), 5u);
        EXPECT_EQ(RelPath(*job.Index().FolderById(2)), "/a/");
        EXPECT_EQ(Children(job, 2), Names{"/a/x/"});
    }
}

TEST(SortOrders, FileSortsOrderByKeyThenNameAscendingInEveryFolder) {
    struct Case {
        void (FolderIndex::*sort)();
        Names order;
    } cases[] = {
        {&FolderIndex::SortFilesByNameDesc, {"c", "b", "a10", "a9", "A9"}},
        {&FolderIndex::SortFilesByDateAsc, {"b", "c", "a9", "A9", "a10"}},
        {&FolderIndex::SortFilesByDateDesc, {"a9", "A9", "a10", "b", "c"}},
        {&FolderIndex::SortFilesBySizeAsc, {"c", "a9", "A9", "a10", "b"}},
        {&FolderIndex::SortFilesBySizeDesc, {"b", "a9", "A9", "a10", "c"}},
    };
    for (const Case& c : cases) {
        CWork job(BuildInputsOf(g_appData));
        FillIndex(job);
        (job.Index().*c.sort)();
        const FolderEntry& a = *job.Index().FolderById(2);
        EXPECT_EQ(FileNames(a), c.order);
        // The custom text still matches its name, so each file moved as a whole and not just its
        // name.
        for (const FileEntry& f : a.files) EXPECT_EQ(f.customText, "text of " + f.name);
        EXPECT_EQ(FileNames(*job.Index().FolderById(1)), Names{"only"});
        EXPECT_TRUE(job.Index().FolderById(3)->files.empty());
        EXPECT_EQ(RelPaths(job), (Names{"/", "/a/", "/a/x/", "/b/", "/c/", "/C/"}));
    }
}

TEST(SortKeys, TimesCompareSignedAndSizesUnsigned) {
    FolderEntry folder;
    folder.id = 1;
    FileEntry before1970, after1970;
    before1970.name = "x";
    before1970.time = -1;
    // 2^63 is the highest bit. If the sizes were compared as signed, x would come first in the
    // size sort.
    before1970.size = uint64_t(1) << 63;
    after1970.name = "y";
    after1970.time = 1;
    after1970.size = 1;
    CWork job(BuildInputsOf(g_appData));
    auto root = std::make_unique<FolderEntry>();
    root->id = 1;
    // The files are set directly and not through InsertFile.
    root->files = {before1970, after1970};
    job.Index().InsertFolder(std::move(root));
    job.Index().FinishFolderList();
    // With signed times, -1 comes before 1, so x is first.
    job.Index().SortFilesByDateAsc();
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)), (Names{"x", "y"}));
    job.Index().SortFilesBySizeAsc();
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)), (Names{"y", "x"}));
    job.Index().SortFilesByDateDesc();
    EXPECT_EQ(FileNames(*job.Index().FolderById(1)), (Names{"y", "x"}));
}

TEST(SortCodes, OnlyTheExactUpperCaseCodesSort) {
    TempDir tmp;
    const std::string src = tmp / "src";
    MakeFile(src + "/small", 1);
    MakeFile(src + "/big", 100);
    MakeFile(src + "/mid/inside", 50);
    MakeFile(src + "/huge/inside", 500);
    SetUpSourceProject(src, tmp / "out");
    struct Case {
        const char* folders;
        const char* files;
        Names folderOrder;
        Names fileOrder;
    } cases[] = {
        {"SD", "SD", {"/", "/huge/", "/mid/"}, {"big", "small"}},
        {"SA", "ND", {"/mid/", "/huge/", "/"}, {"small", "big"}},
        {"sd", "sd", {"/", "/huge/", "/mid/"}, {"big", "small"}},
        {"NA", "", {"/", "/huge/", "/mid/"}, {"big", "small"}},
        {"ND", "XX", {"/mid/", "/huge/", "/"}, {"big", "small"}},
        {"", "SA", {"/", "/huge/", "/mid/"}, {"small", "big"}},
    };
    // These assignments change the global project and are not undone after the loop. Here the
    // unsorted order matches SD for both folders and files, so "sd", "NA", "XX" and "" show that
    // they leave that order in place, and only SA and ND change it.
    for (const Case& c : cases) {
        g_appData.m_project.m_strSortFolders = c.folders;
        g_appData.m_project.m_strSortFiles = c.files;
        CWork job(BuildInputsOf(g_appData));
        job.BuildInMemoryIndex();
        SCOPED_TRACE(std::string(c.folders) + "/" + c.files);
        EXPECT_EQ(RelPaths(job), c.folderOrder);
        EXPECT_EQ(FileNames(*job.Index().FolderById(1)), c.fileOrder);
    }
}

// Each code of SORT/FOLDERS and SORT/FILES runs the sort it names on the finished index; "NA"
// runs none.
TEST(SortCodes, EachCodeRunsTheSortItNames) {
    struct Case {
        const char* code;
        void (FolderIndex::*folders)();
        void (FolderIndex::*files)();
    } cases[] = {
        {"NA", nullptr, nullptr},
        {"ND", &FolderIndex::SortFoldersByNameDesc, &FolderIndex::SortFilesByNameDesc},
        {"DA", &FolderIndex::SortFoldersByDateAsc, &FolderIndex::SortFilesByDateAsc},
        {"DD", &FolderIndex::SortFoldersByDateDesc, &FolderIndex::SortFilesByDateDesc},
        {"SA", &FolderIndex::SortFoldersBySizeAsc, &FolderIndex::SortFilesBySizeAsc},
        {"SD", &FolderIndex::SortFoldersBySizeDesc, &FolderIndex::SortFilesBySizeDesc},
    };
    LoadLanguageAndReset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // byName calls each sort directly, folders first and then files. byCode gets the same code
        // for both settings and goes through ApplySortOrders. For "NA" both sides stay unsorted.
        CWork byName(BuildInputsOf(g_appData));
        FillIndex(byName);
        if (c.folders) (byName.Index().*c.folders)();
        if (c.files) (byName.Index().*c.files)();

        g_appData.m_project.m_strSortFolders = c.code;
        g_appData.m_project.m_strSortFiles = c.code;
        CWork byCode(BuildInputsOf(g_appData));
        FillIndex(byCode);
        byCode.Index().ApplySortOrders(g_appData.m_project);
        EXPECT_EQ(RelPaths(byCode), RelPaths(byName));
        EXPECT_EQ(Children(byCode, 1), Children(byName, 1));
        EXPECT_EQ(FileNames(*byCode.Index().FolderById(2)),
                  FileNames(*byName.Index().FolderById(2)));
    }
}
