// Whole-file reads and atomic whole-file writes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

/// Reads the whole file at path into out. Returns false with errno_out set (ENOENT for a
/// missing file, EISDIR for a folder, ...) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* out, int* errno_out = nullptr);

/// True when path names a regular file that this process can open for reading; otherwise false
/// with errno_out set (EISDIR for a folder). Reads nothing.
bool CanReadFile(const std::string& path, int* errno_out = nullptr);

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
/// of NewFileMode, and locks it (flock) for as long as it stays open, so that
/// RemoveStaleTemporaries leaves it alone. With unnamed set and where the file system allows it,
/// the file has no name (O_TMPFILE: a crash leaves nothing behind) and *tmpPath is empty until
/// NameTemporary; otherwise *tmpPath is its name as TemporaryNameBeside makes it. Returns the
/// descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, bool unnamed, std::string* tmpPath);

/// Gives the unnamed temporary fd, made by CreateTemporaryBeside for path, a name of the same
/// form and stores it in *tmpPath. Returns 0, or the errno of the failure.
int NameTemporary(int fd, const std::string& path, std::string* tmpPath);

/// Removes from folder the temporary files that a killed run left there: regular files named as
/// TemporaryNameBeside names them that no process holds locked. Nothing else is touched; a
/// folder that cannot be read is left as it is. Returns the number of files removed.
size_t RemoveStaleTemporaries(const std::string& folder);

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
/// interrupted write leaves the old file whole. A symbolic link is followed: its target is
/// replaced and the link stays. Returns false and fills error (the step that failed, the path
/// and the reason) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileError* error = nullptr);
