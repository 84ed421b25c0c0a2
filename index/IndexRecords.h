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

/// What the scan keeps of a folder's path for judging the folder's entries: the end of the path
/// in lower case and whether an exclude pattern already occurs in the whole path. An entry's
/// path is then judged by that end and the entry's own name, so the work per entry does not grow
/// with the depth of its folder.
struct PathTrail {
    bool known = false;     // false: not made yet; the judge lower-cases the whole path instead
    bool excluded = false;  // an exclude pattern occurs in the folder's path
    std::string lowerEnd;   // the path's last bytes (all of a short one), ending in "/"
};

/// One folder of the index. The tree exists only through ids and parent ids. Its relative path
/// ("/" for the root, else the parent's relative path + name + "/") is not stored: a chain of
/// deep folders would hold a square of its depth in bytes. RelPath makes it where a page needs
/// it, and CompareRelPaths orders folders by it without making it.
struct FolderEntry {
    bool scanned = false;
    std::string name;  // "/" for the root
    std::string path;  // the root's only: the source-folder setting (see FolderPath)
    uint64_t id = 0;   // 1 for the root, then 2, 3, ... in the order of creation
    uint64_t parentId = 0;
    // The parent's record and the number of folders above this one (0: the root): set from
    // parentId when the index takes the record in, and never changed after.
    const FolderEntry* parent = nullptr;
    uint64_t depth = 0;
    int64_t time = 0;              // last-write time, seconds since 1970; 0 for the root
    uint64_t totalSize = 0;        // own files while scanning; whole subtree after the totals
    std::vector<FileEntry> files;  // the folder's file list, in list order
    uint64_t totalCount = 0;       // as totalSize, counting files
    uint64_t ownSize = 0;          // sum of the sizes of `files`
    uint64_t ownCount = 0;         // number of `files`
    // The name blocks of the folder's listings, which the names of `files` refer to.
    std::vector<std::vector<char>> nameBlocks;
    // Made by the parent's scan for listing this folder; dropped once it is listed.
    PathTrail trail;
    // What the parent's listing found at the folder's name: a link it followed or not, and the
    // device and inode of the folder there. The folder's own listing opens no other folder.
    bool viaLink = false;
    uint64_t examinedDev = 0;
    uint64_t examinedIno = 0;
    // Device and inode of the folder as its own listing opened it (0, 0 until then); set by
    // FolderIndex::SetListedIdentity, and compared up the chain of parents by IsOnFolderChain.
    uint64_t listedDev = 0;
    uint64_t listedIno = 0;
};

/// Appends the relative path of folder f without its leading "/": "" for the root, else the
/// names from the root's child down to f, each followed by "/".
void AppendRelPathTail(std::string& out, const FolderEntry& f);

/// The relative path of folder f: "/" for the root, else "/" + the names down to f, each
/// followed by "/".
std::string RelPath(const FolderEntry& f);

/// Compares the relative paths of two folders of one index in natural order (NaturalCompare)
/// without making them: the paths share everything above the folders' nearest common ancestor,
/// and "/" sorts before every other character, so the first pair of names below it that are not
/// equal in natural order decides. Returns a negative number, 0 or a positive number.
int CompareRelPaths(const FolderEntry& a, const FolderEntry& b);

/// The full path of folder f, ending in "/": the path of the source folder (that of root, the
/// root record of f's index) followed by f's relative path. Made on demand.
inline std::string FolderPath(const FolderEntry& root, const FolderEntry& f) {
    std::string path = root.path;
    if (!path.empty() && path.back() != '/') path += '/';
    AppendRelPathTail(path, f);
    return path;
}

/// The full path of a file of folder f (root as in FolderPath).
inline std::string FilePath(const FolderEntry& root, const FolderEntry& f, const FileEntry& file) {
    return FolderPath(root, f) + file.name;
}
