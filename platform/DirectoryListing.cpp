#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace dirlist {

namespace {

// Closes the directory stream on every way out.
class DirHandle {
public:
    explicit DirHandle(DIR* dir) : dir_(dir) {}
    ~DirHandle() {
        if (dir_) closedir(dir_);
    }
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// Fills type, size, time and identity of one entry; false when the entry no longer exists.
bool Examine(int dirFd, DirEntry& entry) {
    // The name block keeps a NUL behind every name.
    const char* name = entry.name.data();
    struct stat st;
    if (fstatat(dirFd, name, &st, 0) == 0) {
        if (S_ISREG(st.st_mode)) {
            entry.kind = EntryKind::File;
            entry.size = static_cast<uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            entry.kind = EntryKind::Folder;
        } else {
            entry.kind = EntryKind::System;
        }
    } else if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link that leads nowhere (missing target, a loop of links): a system entry.
        entry.kind = EntryKind::System;
    } else {
        return false;
    }
    entry.mtime = static_cast<int64_t>(st.st_mtime);
    entry.dev = static_cast<uint64_t>(st.st_dev);
    entry.ino = static_cast<uint64_t>(st.st_ino);
    return true;
}

}  // namespace

DirListing ListDirectory(const std::string& path, const std::atomic<bool>* stop) {
    DirListing listing;
    DirHandle dir(opendir(path.c_str()));
    if (!dir.get()) {
        listing.error = errno;
        return listing;
    }
    const int fd = dirfd(dir.get());
    struct stat self;
    if (fstat(fd, &self) == 0) {
        listing.dev = static_cast<uint64_t>(self.st_dev);
        listing.ino = static_cast<uint64_t>(self.st_ino);
    }

    // Names first, into one block (no heap block per name), so that the order does not depend
    // on the file system's own order. Offsets, because the block moves while it grows.
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset and length of each name
    while (const dirent* d = readdir(dir.get())) {
        // A folder of millions of names on a slow disk takes a while even to read.
        if (stop && spans.size() % 4096 == 4095 && stop->load(std::memory_order_relaxed)) break;
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const size_t length = std::strlen(n);
        spans.emplace_back(static_cast<uint32_t>(listing.names.size()),
                           static_cast<uint32_t>(length));
        listing.names.insert(listing.names.end(), n, n + length + 1);
    }
    listing.names.shrink_to_fit();
    listing.entries.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        listing.entries[i].name =
            TextRef::View(std::string_view(listing.names.data() + spans[i].first, spans[i].second));
    std::vector<std::pair<uint32_t, uint32_t>>().swap(spans);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name.view() < b.name.view(); });

    size_t kept = 0;
    for (DirEntry& entry : listing.entries) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        if (!Examine(fd, entry)) continue;
        if (&listing.entries[kept] != &entry) listing.entries[kept] = std::move(entry);
        ++kept;
    }
    listing.entries.resize(kept);
    return listing;
}

}  // namespace dirlist
