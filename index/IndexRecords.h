// The in-memory index of one build: one record per folder and per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextRef.h"

/// One file of the index. Its full path is derived (folder path + name) and not stored. The
/// scanner's names are views of their folder's name block and MIME types views of the MIME
/// table; a title, or a text assigned by hand, is owned by the record.
struct FileEntry {
    TextRef name;       // as the directory listing gives it
    int64_t time = 0;   // last-write time, seconds since 1970 (UTC)
    uint64_t size = 0;  // bytes
    // HTML title or MIME type, or empty. The flag after it may sit in its tail padding, which
    // keeps the record at 48 bytes (a million of them are in memory at once).
    [[no_unique_address]] TextRef customText;
    bool customIsTitle = false;
};

/// One folder of the index. The tree exists only through ids and parent ids.
struct FolderEntry {
    bool scanned = false;
    std::string name;     // "/" for the root
    std::string path;     // full path ending in "/"; the source-folder setting for the root
    std::string relPath;  // "/" for the root, else parent's relPath + name + "/"
    uint64_t id = 0;      // 1 for the root, then 2, 3, ... in the order of creation
    uint64_t parentId = 0;
    int64_t time = 0;              // last-write time, seconds since 1970; 0 for the root
    uint64_t totalSize = 0;        // own files while scanning; whole subtree after the totals
    std::vector<FileEntry> files;  // the folder's file list, in list order
    uint64_t totalCount = 0;       // as totalSize, counting files
    uint64_t ownSize = 0;          // sum of the sizes of `files`
    uint64_t ownCount = 0;         // number of `files`
    // The name blocks of the folder's listings, which the names of `files` refer to.
    std::vector<std::vector<char>> nameBlocks;
};

/// The full path of a file of folder f.
inline std::string FilePath(const FolderEntry& f, const FileEntry& file) {
    return f.path + file.name;
}
