// Whole-file reads and atomic whole-file writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

/// Reads the whole file at path into out when it is a regular file of at most maxSize bytes.
/// Returns false with errno_out set otherwise: EINVAL for anything but a regular file (a pipe,
/// a device, a folder: EISDIR), EFBIG for a larger file, or the reason it cannot be read.
bool ReadRegularFile(const std::string& path, size_t maxSize, std::string* out,
                     int* errno_out = nullptr);

/// Writes all of bytes to fd, retrying after interruptions. Returns 0, or the errno of the
/// failed write.
int WriteAll(int fd, std::string_view bytes);

/// The permission bits a new file gets: read and write for all, less the process's umask
/// (read once, since reading it means setting it).
mode_t NewFileMode();

/// A template for mkstemp naming a hidden temporary file in the folder of path. The name stays
/// short, so that a final name close to the file system's length limit still works.
std::string TemporaryNameBeside(const std::string& path);

/// Creates a temporary file for the new contents of path in path's folder, with the permissions
/// of NewFileMode. With unnamed set and where the file system allows it, the file has no name
/// (O_TMPFILE: a crash leaves nothing behind, and no sweep can reach it) and *tmpPath is empty
/// until NameTemporary or LinkUnnamedAt; otherwise *tmpPath is its name as TemporaryNameBeside
/// makes it, and the file is locked (flock) for as long as it stays open, so that
/// RemoveStaleTemporaries leaves it alone. Returns the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, bool unnamed, std::string* tmpPath);

/// Gives the unnamed temporary fd, made by CreateTemporaryBeside for path, a name of the same
/// form, locked like a named temporary, and stores it in *tmpPath. Returns 0, or the errno of
/// the failure.
int NameTemporary(int fd, const std::string& path, std::string* tmpPath);

/// Gives the unnamed temporary fd the name path itself, when nothing is there: the file appears
/// whole at once, with no temporary name on the way. Returns 0, EEXIST when something is at
/// path, or the errno of another failure.
int LinkUnnamedAt(int fd, const std::string& path);

/// Removes from the open folder folderFd the temporary files that a killed run left there:
/// regular files of this user named as TemporaryNameBeside names them that no process holds
/// locked. Every removal is relative to folderFd; nothing else is touched, and a folder that
/// cannot be read is left as it is. Returns the number of files removed.
size_t RemoveStaleTemporaries(int folderFd);

/// Removes a temporary file that could not become its page, by its name tmpPath, but only while
/// that name still leads to the file made (the one open as fd, or whose status is made): a name
/// taken over by anything else is left alone.
void RemoveTemporary(int fd, const std::string& tmpPath);
void RemoveTemporary(const std::string& tmpPath, const struct stat& made);

/// The file that a new version of a path replaces, and what the old one had.
struct ReplacedFile {
    std::string path;     // the path itself, or the file that a (chain of) link(s) there names
    bool exists = false;  // an old file is there; the fields below are its own
    mode_t mode = 0;      // permission bits
    uid_t uid = 0;
    gid_t gid = 0;
};

/// True when the link at path, whose own status (lstat) is link, may be followed: as the kernel
/// follows links in sticky folders, when it belongs to this user or to the owner of the folder
/// that holds it.
bool MayFollowLink(const std::string& path, const struct stat& link);

/// The one rule for replacing a file with a new version (pages, style sheets, INI files):
/// fills *out for path, following links, so that a link stays and the file it names gets the
/// new version. A link is followed only when it belongs to this user or to the owner of the
/// folder that holds it (as the kernel follows links in sticky folders). Returns 0, or the
/// errno why it must not be replaced: EISDIR for a folder, EACCES (or EROFS) for an old file
/// this user may not write or a link of another user, ELOOP for a circle of links.
int PrepareReplacement(const std::string& path, ReplacedFile* out);

/// Gives the new file fd the permission bits (without set-id and sticky bits) and the group
/// (where the system allows) of the old one, when the old one belongs to this user; only what
/// differs is changed. Does nothing when there was no old file or it was another user's: the
/// file stays this user's.
void KeepOldAttributes(int fd, const ReplacedFile& old);

/// Why a file could not be saved: the step that failed, the file and the system's error number.
/// The window words it in the UI language; Text() is the English wording for logs and tests.
struct FileError {
    enum class Step { None, Read, Open, Write, Replace };
    Step step = Step::None;
    std::string path;
    int err = 0;

    /// "cannot open file for writing: PATH: REASON" and the like; "" for Step::None.
    std::string Text() const;
};

/// Writes bytes to path through a temporary file in the same folder and a rename, so that an
/// interrupted write leaves the old file whole. The old file is replaced as PrepareReplacement
/// and KeepOldAttributes say (a link stays and its target is replaced). Returns false and fills
/// error (what failed, the path and the reason) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileError* error = nullptr);
