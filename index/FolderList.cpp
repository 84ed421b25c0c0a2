// The folder list of the index and the file lists of its folders.
#include <algorithm>

#include "index/Work.h"

bool CWork::InsertFolder(std::unique_ptr<FolderEntry> folder) {
    FolderEntry* raw = folder.get();
    m_folderById.push_back(std::move(folder));
    // A multiset inserts behind every element with an equal key, as the list walk does.
    m_folderOrder.insert(raw);
    return true;
}

void CWork::FinishFolderList() {
    m_folderList.assign(m_folderOrder.begin(), m_folderOrder.end());
    m_folderOrder.clear();
    RebuildChildLists();
}

void CWork::RebuildChildLists() {
    m_children.assign(m_folderById.size(), {});
    for (FolderEntry* f : m_folderList)
        if (f->parentId >= 1 && f->parentId <= m_children.size())
            m_children[f->parentId - 1].push_back(f);
}

const std::vector<FolderEntry*>& CWork::Children(uint64_t id) const {
    static const std::vector<FolderEntry*> kNone;
    return id >= 1 && id <= m_children.size() ? m_children[id - 1] : kNone;
}

void CWork::FreeIndex() {
    m_folderOrder.clear();
    m_folderList.clear();
    m_children.clear();
    m_folderById.clear();
}

bool InsertFile(FileEntry file, FolderEntry& folder) {
    auto at = std::upper_bound(folder.files.begin(), folder.files.end(), file,
                               [](const FileEntry& a, const FileEntry& b) {
                                   return NaturalCompare(a.name, b.name) < 0;
                               });
    folder.files.insert(at, std::move(file));
    return true;
}
