// The one place the build reads folders: a whole directory listing in byte order of names, with
// every entry's type, size, time and identity (links followed).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextRef.h"

namespace dirlist {

/// What an entry is once symbolic links are followed: a regular file, a folder, or anything else
/// (FIFO, socket, device node, broken or looping link).
enum class EntryKind : uint8_t { File, Folder, System };

/// One entry of a listing.
struct DirEntry {
    TextRef name;       // a view of the listing's name block
    uint64_t size = 0;  // bytes for a regular file, 0 for everything else
    int64_t mtime = 0;  // last-write time in seconds since 1970 (of the link itself when broken)
    uint64_t dev = 0;   // device and inode of what the entry leads to
    uint64_t ino = 0;
    EntryKind kind = EntryKind::System;
};

/// The entries of one folder, or the reason it could not be read. Move-only: the names of the
/// entries refer to the name block, which a move hands over unchanged.
struct DirListing {
    DirListing() = default;
    DirListing(DirListing&&) = default;
    DirListing& operator=(DirListing&&) = default;
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    int error = 0;     // errno when the folder could not be opened, else 0
    uint64_t dev = 0;  // device and inode of the listed folder itself
    uint64_t ino = 0;
    std::vector<DirEntry> entries;  // ascending byte order of names; no "." and ".."
    // Every name of the folder, each followed by a NUL, in one block of exactly their size.
    std::vector<char> names;
};

/// Reads the whole folder at path (with or without a trailing "/"). Entries that vanish while
/// they are examined are left out. When stop becomes set while names are read or entries are
/// examined, the listing ends early with the entries examined so far. The entries of a very
/// large folder are examined on up to threads threads at once.
DirListing ListDirectory(const std::string& path, const std::atomic<bool>* stop = nullptr,
                         unsigned threads = 1);

}  // namespace dirlist
