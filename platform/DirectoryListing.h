// The one place the build reads folders: a whole directory listing in byte order of names, with
// every entry's type, size, time and identity (links followed where their owners allow).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextRef.h"
#include "platform/UniqueFd.h"

namespace dirlist {

/// What an entry is once symbolic links are followed: a regular file, a folder, or anything else
/// (FIFO, socket, device node, broken or looping link, a link that is not followed). A link is
/// followed only when it belongs to the user who builds (geteuid) or when its owner also owns
/// what it finally leads to.
enum class EntryKind : uint8_t { File, Folder, System };

/// True when the symbolic link described by link (lstat), which leads through any further links
/// to target (stat), is followed by a build of the user builder: the builder's own links always,
/// anyone else's only to what that owner owns too. A link with more than one name counts as its
/// owner's only in a folder of that owner's (folderOwner: the owner of the folder that holds it).
bool FollowsLink(const struct stat& link, const struct stat& target, uid_t folderOwner,
                 uid_t builder);

/// One entry of a listing.
struct DirEntry {
    TextRef name;       // a view of the listing's name block
    uint64_t size = 0;  // bytes for a regular file, 0 for everything else
    // Last-write time in seconds since 1970 (of a link itself when not followed).
    int64_t mtime = 0;
    // Device and inode of what the entry leads to (of a link itself when not followed).
    uint64_t dev = 0;
    uint64_t ino = 0;
    EntryKind kind = EntryKind::System;
    // A link that was followed: type, size, time and identity are its target's.
    bool viaLink = false;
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

/// An open folder descriptor, closed when the object goes.
using FolderFd = UniqueFd;

/// Opens the folder path relative to the open folder dirFd (AT_FDCWD: relative to the working
/// folder; an absolute path ignores dirFd), following links (with lastNoFollow, not a link at
/// path's last name). A path longer than one system call takes (PATH_MAX) is opened part by part,
/// so that any depth the file system holds can be reached. Returns an empty FolderFd with errno
/// set on failure.
FolderFd OpenFolder(int dirFd, const std::string& path, bool lastNoFollow = false);

/// What a listing must find at its path, or else fail before it reads a single name: the folder
/// that an earlier listing examined there, not whatever the name leads to by now.
struct ExpectedFolder {
    bool noLink = false;    // the path's last name must not be a link (ELOOP)
    bool identity = false;  // the folder must be the one with device dev and inode ino (ENOENT)
    uint64_t dev = 0;
    uint64_t ino = 0;
};

/// Reads the whole folder at path (with or without a trailing "/"). Entries that vanish while
/// they are examined are left out. When stop becomes set while names are read or entries are
/// examined, the listing ends early with the entries examined so far. The entries of a very
/// large folder are examined on up to threads threads at once.
DirListing ListDirectory(const std::string& path, const std::atomic<bool>* stop = nullptr,
                         unsigned threads = 1);

/// ListDirectory for path relative to the open folder dirFd (see OpenFolder); each entry is
/// examined relative to the listed folder, never by its full path. When keepFolder is given and the
/// folder was opened, it receives a descriptor of the listed folder, for opening its subfolders.
/// The folder opened must be as expected says.
DirListing ListDirectoryAt(int dirFd, const std::string& path, const std::atomic<bool>* stop,
                           unsigned threads, FolderFd* keepFolder,
                           const ExpectedFolder& expected = {});

}  // namespace dirlist
