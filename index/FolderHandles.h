// Open descriptors of the folders listed last, so that a subfolder is opened relative to its
// parent (openat) instead of by its full path: the kernel then walks one name, not the whole
// path, and a folder deeper than PATH_MAX can still be opened.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/DirectoryListing.h"

/// A bounded, thread-safe store of folder descriptors by folder id; the least recently used
/// goes first when it is full. A descriptor handed out stays open while its holder keeps it,
/// even when the store lets it go meanwhile.
class FolderHandles {
public:
    /// Keeps at most capacity descriptors open (at least one).
    explicit FolderHandles(size_t capacity);

    /// The descriptor of folder id, or null when it is not kept.
    std::shared_ptr<const dirlist::FolderFd> Find(uint64_t id);

    /// Keeps fd (when open) as the descriptor of folder id.
    void Keep(uint64_t id, dirlist::FolderFd fd);

private:
    using Entry = std::pair<uint64_t, std::shared_ptr<const dirlist::FolderFd>>;
    const size_t m_capacity;
    std::mutex m_mutex;
    std::list<Entry> m_recent;  // most recently used first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_byId;
};
