// The in-memory index of one build: every folder record, the folder list in its order, the
// child lists, and the sorts that reorder them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "index/IndexRecords.h"
#include "platform/NaturalCompare.h"

struct CProjectSettings;

/// The folders of one build and their order. The scanner fills it; the page writer reads it.
class FolderIndex {
public:
    /// Inserts a folder in natural order of its relative path, behind every entry that
    /// compares equal, and links it to its parent (parentId). Its id must be NextFolderId().
    /// Takes ownership; returns true.
    bool InsertFolder(std::unique_ptr<FolderEntry> folder);

    /// The largest folder id in the list plus one.
    uint64_t NextFolderId() const { return m_folderById.size() + 1; }

    /// Adds the totals of every folder below id to size and count, completing each such
    /// folder's own totals over its subtree first. Returns true.
    bool AddSubtreeTotals(uint64_t id, uint64_t& size, uint64_t& count);

    /// Records the device and inode of folder, once it was listed (its listedDev, listedIno).
    void SetListedIdentity(FolderEntry& folder, uint64_t dev, uint64_t ino);

    /// True when a folder with that device and inode is folder or one of its ancestors, so
    /// entering it again would walk in a circle.
    bool IsOnFolderChain(const FolderEntry& folder, uint64_t dev, uint64_t ino) const;

    /// Takes the first folder, in natural order of relative paths, of those inserted and not
    /// yet taken, and appends it to the folder list; null when none is left. A folder inserted
    /// later must sort behind every folder taken before (as a subfolder sorts behind its parent),
    /// so that the list stays in order; the scan takes its folders this way, and only the
    /// folders it has not yet taken are ordered against a new one.
    FolderEntry* TakeNextInOrder();

    // The sort orders; folder sorts work on Folders() and rebuild the child lists, file sorts
    // on the file list of every folder. Entries equal in both keys keep their order.
    void SortFoldersByNameDesc();  // relative path descending
    void SortFoldersByDateAsc();   // oldest first, ties by relative path ascending
    void SortFoldersByDateDesc();  // newest first, ties by relative path ascending
    void SortFoldersBySizeAsc();   // smallest subtree first, ties by relative path ascending
    void SortFoldersBySizeDesc();  // largest subtree first, ties by relative path ascending
    void SortFilesByNameDesc();    // name descending
    void SortFilesByDateAsc();     // oldest first, ties by name ascending
    void SortFilesByDateDesc();    // newest first, ties by name ascending
    void SortFilesBySizeAsc();     // smallest first, ties by name ascending
    void SortFilesBySizeDesc();    // largest first, ties by name ascending

    /// Runs the folder sort chosen by SORT/FOLDERS of p, then the file sort chosen by
    /// SORT/FILES ("ND", "DA", "DD", "SA", "SD", exact case); any other code keeps the natural
    /// order.
    void ApplySortOrders(const CProjectSettings& p);

    /// The folder list in list order (valid once the scan loop has ended).
    const std::vector<FolderEntry*>& Folders() const { return m_folderList; }
    /// The folder with that id, or null.
    FolderEntry* FolderById(uint64_t id) const {
        return id >= 1 && id <= m_folderById.size() ? m_folderById[id - 1].get() : nullptr;
    }
    /// The children of a folder in list order (valid once the scan loop has ended).
    const std::vector<FolderEntry*>& Children(uint64_t id) const;

    /// Ends the growth of the folder list: appends the folders not taken, in order, to
    /// Folders() and makes the child lists. Run after the scan loop; tests that build an index
    /// by hand call it.
    void FinishFolderList();

    /// Rebuilds the child lists from the current order of Folders() (after a folder sort).
    void RebuildChildLists();

    /// Frees every record.
    void Free();

private:
    // Every folder record, owned, at index id - 1.
    std::vector<std::unique_ptr<FolderEntry>> m_folderById;
    // A hash of the identity of every folder that was listed: a folder whose identity was never
    // listed cannot lead back up its chain, so the walk to the root is needed only on a hit.
    std::unordered_set<uint64_t> m_listedIdentities;
    // The folders inserted and not yet taken into the list: natural order of relative paths,
    // equal keys in insertion order.
    struct RelPathLess {
        bool operator()(const FolderEntry* a, const FolderEntry* b) const {
            return CompareRelPaths(*a, *b) < 0;
        }
    };
    std::multiset<FolderEntry*, RelPathLess> m_folderOrder;
    std::vector<FolderEntry*> m_folderList;
    std::vector<std::vector<FolderEntry*>> m_children;  // at index id - 1
};

/// Inserts a file into its folder's list in natural order of names, behind equal names.
/// Returns true.
bool InsertFile(FileEntry file, FolderEntry& folder);

/// Puts a folder's file list into natural order of names; equal names keep their order.
void SortFilesNaturally(std::vector<FileEntry>& files);
