/*
 * A bounded least-recently-used cache of folder descriptors: a list ordered most recent first, and
 * a map from id to list position, both under one mutex. Find and Keep move a hit to the front.
 */
#include "index/FolderHandles.h"

FolderHandles::FolderHandles(size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}

std::shared_ptr<const dirlist::FolderFd> FolderHandles::Find(uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, it->second);
    return it->second->second;
}

void FolderHandles::Keep(uint64_t id, dirlist::FolderFd fd) {
    // A failed open (negative descriptor) is never cached.
    if (fd.get() < 0) return;
    auto shared = std::make_shared<const dirlist::FolderFd>(std::move(fd));
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_byId.find(id);
    if (it != m_byId.end()) {
        it->second->second = std::move(shared);
        m_recent.splice(m_recent.begin(), m_recent, it->second);
        return;
    }
    m_recent.emplace_front(id, std::move(shared));
    m_byId[id] = m_recent.begin();
    // Over capacity, the back entry is dropped; its descriptor stays open while any holder keeps
    // it.
    if (m_recent.size() > m_capacity) {
        m_byId.erase(m_recent.back().first);
        m_recent.pop_back();
    }
}
