// Whole-file reads, and atomic whole-file writes made relative to open folders.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

/// Reads the whole file at path into out when it is a regular file of at most maxSize bytes.
/// Returns false with errno_out set otherwise: EINVAL for anything but a regular file (a pipe,
/// a device, a folder: EISDIR), EFBIG for a larger file, or the reason it cannot be read.
bool ReadRegularFile(const std::string& path, size_t maxSize, std::string* out,
                     int* errno_out = nullptr);

/// Writes all of bytes to fd, retrying after interruptions. Returns 0, or the errno of the
/// failed write.
int WriteAll(int fd, std::string_view bytes);

/// The process's umask, read once on the first call (reading it means setting it, for every
/// thread of the process); a later change of the umask is not seen.
mode_t ProcessUmask();

/// The permission bits a new file gets: read and write for all, less ProcessUmask.
mode_t NewFileMode();

/// An open folder that files are made, replaced and removed in relative to its descriptor, so
/// that no name on the way to it can be swapped for a link while they are written. Shared: the
/// pages of a folder and the threads that finish them keep it open as long as any needs it.
class OpenedFolder {
public:
    /// Opens the folder at path (empty: the working folder), following links: a folder that the
    /// user named. A relative path starts at base when one is given. Returns null with errno set
    /// when it cannot be opened.
    static std::shared_ptr<const OpenedFolder> Open(const std::string& path,
                                                    const OpenedFolder* base = nullptr);

    /// Opens the folder that holds the file at path, as Open does, and stores the file's name
    /// in it (what follows the last "/") in *name. Returns null with errno set when the folder
    /// cannot be opened.
    static std::shared_ptr<const OpenedFolder> OpenHolder(const std::string& path,
                                                          std::string* name);

    /// Opens the folder name (one plain name) in parent, never through a link, and only when it
    /// is the user's own: anyone else's folder, or any link, at that name may lead where the
    /// user's pages must not go. With make set, the folder is made first where it is missing,
    /// and *made (when given) tells whether this call made it. Returns null with errno set:
    /// EACCES for a link or another user's folder, ENOTDIR for anything else that is no folder,
    /// or why it cannot be made or opened.
    static std::shared_ptr<const OpenedFolder> OpenOwnSubfolder(const OpenedFolder& parent,
                                                                const std::string& name, bool make,
                                                                bool* made = nullptr);

    OpenedFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~OpenedFolder();
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    int fd() const { return m_fd; }
    /// The path it was opened by, ending in "/" (empty for the working folder): the start of
    /// the paths of its files in messages.
    const std::string& path() const { return m_path; }
    /// True when anyone but this user may write the folder, by its mode bits or access ACL
    /// (OthersMayWriteFolderAt); also when that cannot be told. Judged once, on the first call,
    /// from any thread.
    bool OthersMayWrite() const;
    /// True when the folder's sticky bit keeps other users' files there from this process: the
    /// folder has the bit, is not this user's, and the process may not override it (no
    /// CAP_FOWNER). The kernel then lets it rename over or remove only the user's own files
    /// there, however it may write them. False when the folder's status cannot be read. Judged
    /// once, on the first call, from any thread.
    bool KeepsOthersFiles() const;

private:
    const int m_fd;
    const std::string m_path;
    mutable std::once_flag m_judged;
    mutable bool m_othersMayWrite = true;
    mutable std::once_flag m_stickyJudged;
    mutable bool m_keepsOthersFiles = false;
};
using SharedFolder = std::shared_ptr<const OpenedFolder>;

/// Creates a temporary file in the open folder folderFd, with the permissions of NewFileMode.
/// *tmpName is its hidden name in that folder, short enough that a final name close to the file
/// system's length limit still works, and the file is locked (flock) for as long as it stays
/// open, so that RemoveStaleTemporaries leaves it alone. Returns the descriptor, or -1 with
/// errno set.
int CreateTemporaryIn(int folderFd, std::string* tmpName);

/// Creates a named temporary file in the open folder folderFd as CreateTemporaryIn does, but
/// for its maker alone (0600, whatever the umask or a default ACL of the folder would give),
/// locked (flock) from the start. Returns the descriptor, or -1 with errno set.
int CreatePrivateTemporaryIn(int folderFd, std::string* tmpName);

/// Gives the file at name in folderFd (no link followed) a second name there, a temporary name
/// as CreateTemporaryIn makes them, stored in *tmpName. Returns 0, or the errno of the failure
/// (ENOENT when nothing is at name).
int LinkUnderTemporaryName(int folderFd, const std::string& name, std::string* tmpName);

/// LinkUnderTemporaryName for a regular file of this user's own only, with its status in
/// *file: the file at name is opened first (no link followed) and that very file gets the
/// second name, through /proc/self/fd, so that nothing that comes to the name meanwhile gets
/// one. For a folder whose sticky bit keeps other users' files (OpenedFolder::KeepsOthersFiles),
/// where a second name of another user's file could never be removed again. Returns 0, ENOENT
/// when nothing is at name, EPERM when what is there is not a regular file of the user's (no
/// name made), ESTALE when the file cannot be reached through /proc (none mounted, or the file
/// lost its last name), or the errno of the failure.
int LinkOwnFileUnderTemporaryName(int folderFd, const std::string& name, std::string* tmpName,
                                  struct stat* file);

/// The bits a temporary name takes when packed (PackTemporaryName).
inline constexpr int kPackedTemporaryNameBits = 36;

/// A temporary name as CreateTemporaryIn and LinkUnderTemporaryName make them, packed into a
/// number below 2^kPackedTemporaryNameBits; nothing for any other name.
std::optional<uint64_t> PackTemporaryName(std::string_view name);

/// The temporary name that PackTemporaryName packed into packed.
std::string UnpackTemporaryName(uint64_t packed);

/// True when a and b are one file (same device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

/// True when name in the open folder folderFd leads to the file whose status is file itself
/// (no link followed); false also when name cannot be read.
bool NamesFile(int folderFd, const char* name, const struct stat& file);

/// Removes from the open folder folderFd the temporary files that a killed run left there:
/// regular files of this user named as CreateTemporaryIn names them that no process holds
/// locked. Every removal is relative to folderFd; nothing else is touched, and a folder that
/// cannot be read is left as it is. Returns the number of files removed.
size_t RemoveStaleTemporaries(int folderFd);

/// Removes a temporary file that could not become its page, by its name tmpName in folderFd,
/// but only while that name still leads to the file made (the one open as fd, or whose status
/// is made): a name taken over by anything else is left alone.
void RemoveTemporary(int fd, int folderFd, const std::string& tmpName);
void RemoveTemporary(int folderFd, const std::string& tmpName, const struct stat& made);

/// Renames from over to in folderFd, but only while from still leads to the file whose status
/// is fromFile and to to the file of toFile (no link followed): a second name gives its file
/// the name back that a file of the caller's took. Returns true when renamed.
bool RenameIfSame(int folderFd, const std::string& from, const struct stat& fromFile,
                  const std::string& to, const struct stat& toFile);

/// The file that a new version replaces, and what the old one had.
struct ReplacedFile {
    SharedFolder folder;  // the open folder that holds it
    std::string name;     // its name there
    std::string path;     // the folder's path and the name: the file in messages
    bool exists = false;  // an old file is there; the fields below are its own
    mode_t mode = 0;      // permission bits
    uid_t uid = 0;
    gid_t gid = 0;
    nlink_t links = 0;  // names it has
    // Refused: another user's file that the folder's sticky bit keeps from this user
    // (OpenedFolder::KeepsOthersFiles); uid is its owner.
    bool keptBySticky = false;
};

/// Why a file of owner in a folder whose sticky bit keeps it (OpenedFolder::KeepsOthersFiles)
/// is not replaced, in words for a message: "it belongs to uid N (name), and the sticky bit of
/// its folder ...".
std::string StickyBitKeepsText(uid_t owner);

/// The one rule for replacing a file with a new version (pages, style sheets, INI files):
/// fills *out for the file name in folder, following links, so that a link stays and the file
/// it names gets the new version. Only this user's own links are followed, each of a chain: a
/// link of anyone else, the folder's owner included, would have this user write where he chose.
/// The folder of the file a link names is opened by the link's path. Returns 0, or the errno
/// why it must not be replaced: EISDIR for a folder, EACCES (or EROFS) for an old file this
/// user may not write or a link of another user, EPERM for another user's file that the sticky
/// bit of its folder keeps from this user (*out then names it, with keptBySticky set), ELOOP
/// for a circle of links, or why the folder a link leads to cannot be opened.
int PrepareReplacementAt(const SharedFolder& folder, const std::string& name, ReplacedFile* out);

/// PrepareReplacementAt for path: its folder is opened by path (following links), then the file
/// is judged there. Returns as PrepareReplacementAt, or why the folder cannot be opened.
int PrepareReplacement(const std::string& path, ReplacedFile* out);

/// Gives the new file fd the permission bits (without set-id and sticky bits, less ProcessUmask,
/// as if it were made with them) and the group (where the system allows) of the old one, when
/// the old one belongs to this user, has no other name and lies in a folder that nobody else may
/// write; only what differs is changed.
/// Does nothing when there was no old file, or it was another user's, or a second name of a
/// file that may be anyone's, or it lies where anyone else could have put it: the file stays
/// this user's with the usual permissions.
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

/// Writes bytes to path through a temporary file in the same folder and a rename, both relative
/// to that folder's descriptor, so that an interrupted write leaves the old file whole. The old
/// file is replaced as PrepareReplacement and KeepOldAttributes say (a link stays and its target is
/// replaced). Returns false and fills error (what failed, the path and the reason) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileError* error = nullptr);
