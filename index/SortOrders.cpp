// The sort orders of the finished index: by name descending, by date or by size, with ties
// ordered by name ascending. The index is built in natural ascending order, which "NA" keeps.
#include <algorithm>
#include <functional>
#include <iterator>

#include "data/ProjectSettings.h"
#include "data/SettingCodes.h"
#include "index/FolderIndex.h"
#include "index/StableOrder.h"

namespace {

// Orders by key (before on the keys), then by natural ascending order of the ties (tieOrder).
template <class Key, class KeyBefore, class TieOrder>
auto ByKeyThenName(Key key, KeyBefore keyBefore, TieOrder tieOrder) {
    // The comparator decides by the keys first; only when neither key is before the other does the
    // natural name order decide. So ties come out in ascending name order even when keyBefore is
    // std::greater. For example, two files with equal times named "b10" and "b2" end as b2, b10.
    return [=](const auto& a, const auto& b) {
        const auto ka = key(a), kb = key(b);
        if (keyBefore(ka, kb)) return true;
        if (keyBefore(kb, ka)) return false;
        return tieOrder(a, b) < 0;
    };
}

// These give three-way results (negative, zero or positive), which ByKeyThenName turns into a
// strict order by testing for less than zero.
int RelPathOrder(const FolderEntry* a, const FolderEntry* b) { return CompareRelPaths(*a, *b); }
int FileNameOrder(const FileEntry& a, const FileEntry& b) { return NaturalCompare(a.name, b.name); }
// Folders are ranked by totalSize, not ownSize, and files by their own size and time.
int64_t FolderTime(const FolderEntry* f) { return f->time; }
uint64_t FolderSize(const FolderEntry* f) { return f->totalSize; }
int64_t FileTime(const FileEntry& f) { return f.time; }
uint64_t FileSize(const FileEntry& f) { return f.size; }

}  // namespace

// Name descending simply reverses CompareRelPaths, since the name is itself the key. Every folder
// sort ends with RebuildChildLists once m_folderList has its new order.
void FolderIndex::SortFoldersByNameDesc() {
    std::stable_sort(
        m_folderList.begin(), m_folderList.end(),
        [](const FolderEntry* a, const FolderEntry* b) { return CompareRelPaths(*a, *b) > 0; });
    RebuildChildLists();
}

void FolderIndex::SortFoldersByDateAsc() {
    std::stable_sort(m_folderList.begin(), m_folderList.end(),
                     ByKeyThenName(FolderTime, std::less<>(), RelPathOrder));
    RebuildChildLists();
}

void FolderIndex::SortFoldersByDateDesc() {
    std::stable_sort(m_folderList.begin(), m_folderList.end(),
                     ByKeyThenName(FolderTime, std::greater<>(), RelPathOrder));
    RebuildChildLists();
}

void FolderIndex::SortFoldersBySizeAsc() {
    std::stable_sort(m_folderList.begin(), m_folderList.end(),
                     ByKeyThenName(FolderSize, std::less<>(), RelPathOrder));
    RebuildChildLists();
}

void FolderIndex::SortFoldersBySizeDesc() {
    std::stable_sort(m_folderList.begin(), m_folderList.end(),
                     ByKeyThenName(FolderSize, std::greater<>(), RelPathOrder));
    RebuildChildLists();
}

// Files are sorted within each folder separately and never move between folders. StableSortInPlace
// spares a second copy of every FileEntry.
void FolderIndex::SortFilesByNameDesc() {
    for (FolderEntry* f : m_folderList)
        StableSortInPlace(f->files, [](const FileEntry& a, const FileEntry& b) {
            return NaturalCompare(a.name, b.name) > 0;
        });
}

void FolderIndex::SortFilesByDateAsc() {
    for (FolderEntry* f : m_folderList)
        StableSortInPlace(f->files, ByKeyThenName(FileTime, std::less<>(), FileNameOrder));
}

void FolderIndex::SortFilesByDateDesc() {
    for (FolderEntry* f : m_folderList)
        StableSortInPlace(f->files, ByKeyThenName(FileTime, std::greater<>(), FileNameOrder));
}

void FolderIndex::SortFilesBySizeAsc() {
    for (FolderEntry* f : m_folderList)
        StableSortInPlace(f->files, ByKeyThenName(FileSize, std::less<>(), FileNameOrder));
}

void FolderIndex::SortFilesBySizeDesc() {
    for (FolderEntry* f : m_folderList)
        StableSortInPlace(f->files, ByKeyThenName(FileSize, std::greater<>(), FileNameOrder));
}

namespace {

// Each entry is one pair of member-function pointers, one for folders and one for files; a null
// pointer leaves that order as the scan made it.
struct SortOrder {
    void (FolderIndex::*folders)();
    void (FolderIndex::*files)();
};

// The sorts of each code of kSortOrderCodes, in its order; "NA" keeps the order of the scan.
const SortOrder kSortOrders[] = {
    {nullptr, nullptr},                                                        // NA
    {&FolderIndex::SortFoldersByNameDesc, &FolderIndex::SortFilesByNameDesc},  // ND
    {&FolderIndex::SortFoldersByDateAsc, &FolderIndex::SortFilesByDateAsc},    // DA
    {&FolderIndex::SortFoldersByDateDesc, &FolderIndex::SortFilesByDateDesc},  // DD
    {&FolderIndex::SortFoldersBySizeAsc, &FolderIndex::SortFilesBySizeAsc},    // SA
    {&FolderIndex::SortFoldersBySizeDesc, &FolderIndex::SortFilesBySizeDesc},  // SD
};
// The index that IndexOfCode finds in kSortOrderCodes picks the entry here, so both must list the
// codes in the same order.
static_assert(std::size(kSortOrders) == std::size(kSortOrderCodes), "one entry per sort code");

}  // namespace

// Folders and files are sorted independently, each by its own setting; a code that is not found (a
// negative index) leaves that order unchanged. For example, folders "DD" and files "NA" give index
// 3, which calls SortFoldersByDateDesc, and index 0, whose null pointer leaves the files as
// scanned.
void FolderIndex::ApplySortOrders(const CProjectSettings& p) {
    const int folders = IndexOfCode(kSortOrderCodes, p.m_strSortFolders);
    if (folders >= 0 && kSortOrders[folders].folders) (this->*kSortOrders[folders].folders)();
    const int files = IndexOfCode(kSortOrderCodes, p.m_strSortFiles);
    if (files >= 0 && kSortOrders[files].files) (this->*kSortOrders[files].files)();
}
