// The folder list of the index, the file lists of its folders, and the subtree totals.
#include "index/FolderIndex.h"

#include <algorithm>

#include "index/StableOrder.h"

bool FolderIndex::InsertFolder(std::unique_ptr<FolderEntry> folder) {
    FolderEntry* raw = folder.get();
    // Its parent is in the index already: a parent's id is smaller than its child's.
    raw->parent = raw->parentId != 0 ? FolderById(raw->parentId) : nullptr;
    raw->depth = raw->parent ? raw->parent->depth + 1 : 0;
    m_folderById.push_back(std::move(folder));
    // A multiset inserts behind every element with an equal key, as the list walk does.
    m_folderOrder.insert(raw);
    return true;
}

FolderEntry* FolderIndex::TakeNextInOrder() {
    if (m_folderOrder.empty()) return nullptr;
    FolderEntry* next = *m_folderOrder.begin();
    m_folderOrder.erase(m_folderOrder.begin());
    m_folderList.push_back(next);
    return next;
}

void FolderIndex::FinishFolderList() {
    m_folderList.insert(m_folderList.end(), m_folderOrder.begin(), m_folderOrder.end());
    m_folderOrder.clear();
    RebuildChildLists();
}

void FolderIndex::RebuildChildLists() {
    m_children.assign(m_folderById.size(), {});
    for (FolderEntry* f : m_folderList)
        if (f->parentId >= 1 && f->parentId <= m_children.size())
            m_children[f->parentId - 1].push_back(f);
}

const std::vector<FolderEntry*>& FolderIndex::Children(uint64_t id) const {
    static const std::vector<FolderEntry*> kNone;
    return id >= 1 && id <= m_children.size() ? m_children[id - 1] : kNone;
}

void FolderIndex::Free() {
    m_folderOrder.clear();
    m_folderList.clear();
    m_children.clear();
    m_listedIdentities.clear();
    m_folderById.clear();
}

namespace {

// A hash of a folder's device and inode (equal identities, equal hashes).
uint64_t IdentityHash(uint64_t dev, uint64_t ino) { return ino ^ (dev * 0x9E3779B97F4A7C15ull); }

}  // namespace

void FolderIndex::SetListedIdentity(FolderEntry& folder, uint64_t dev, uint64_t ino) {
    folder.listedDev = dev;
    folder.listedIno = ino;
    m_listedIdentities.insert(IdentityHash(dev, ino));
}

bool FolderIndex::IsOnFolderChain(const FolderEntry& folder, uint64_t dev, uint64_t ino) const {
    if (!m_listedIdentities.contains(IdentityHash(dev, ino))) return false;
    for (const FolderEntry* f = &folder; f; f = f->parent)
        if (f->listedDev == dev && f->listedIno == ino) return true;
    return false;
}

bool FolderIndex::AddSubtreeTotals(uint64_t id, uint64_t& size, uint64_t& count) {
    // A parent's id is always smaller than its child's, so one ascending pass finds the subtree
    // of id and one descending pass completes every folder before it is added to its parent:
    // the same sums as a depth-first recursion, in time linear in the number of folders.
    const size_t n = m_folderById.size();
    if (id >= n) return true;
    std::vector<bool> inSubtree(n + 1, false);
    inSubtree[id] = true;
    for (uint64_t q = id + 1; q <= n; ++q) {
        const uint64_t parent = m_folderById[q - 1]->parentId;
        inSubtree[q] = parent < q && inSubtree[parent];
    }
    for (uint64_t q = n; q > id; --q) {
        if (!inSubtree[q]) continue;
        const FolderEntry& child = *m_folderById[q - 1];
        if (child.parentId == id) {
            size += child.totalSize;
            count += child.totalCount;
        } else {
            FolderEntry& parent = *m_folderById[child.parentId - 1];
            parent.totalSize += child.totalSize;
            parent.totalCount += child.totalCount;
        }
    }
    return true;
}

namespace {

bool NameBefore(const FileEntry& a, const FileEntry& b) {
    return NaturalCompare(a.name, b.name) < 0;
}

}  // namespace

bool InsertFile(FileEntry file, FolderEntry& folder) {
    auto at = std::upper_bound(folder.files.begin(), folder.files.end(), file, NameBefore);
    folder.files.insert(at, std::move(file));
    return true;
}

void SortFilesNaturally(std::vector<FileEntry>& files) { StableSortInPlace(files, NameBefore); }
