#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/FolderAccess.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"

bool ReadRegularFile(const std::string& path, size_t maxSize, std::string* out, int* errno_out) {
    // Opened without waiting, so that a pipe with no writer does not hold the reader up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno_out) *errno_out = errno;
        return false;
    }
    struct stat st {};
    int err = fstat(fd, &st) != 0                           ? errno
              : S_ISDIR(st.st_mode)                         ? EISDIR
              : !S_ISREG(st.st_mode)                        ? EINVAL
              : static_cast<uint64_t>(st.st_size) > maxSize ? EFBIG
                                                            : 0;
    out->clear();
    if (err == 0) {
        out->reserve(static_cast<size_t>(st.st_size));
        char buf[1 << 16];
        // A file that grows while it is read stops at one byte past the limit.
        while (err == 0 && out->size() <= maxSize) {
            const ssize_t n = read(fd, buf, std::min(sizeof buf, maxSize + 1 - out->size()));
            if (n == 0) break;
            if (n < 0) {
                if (errno != EINTR) err = errno;
                continue;
            }
            out->append(buf, static_cast<size_t>(n));
        }
        if (err == 0 && out->size() > maxSize) err = EFBIG;
    }
    close(fd);
    if (err != 0) {
        out->clear();
        if (errno_out) *errno_out = err;
        return false;
    }
    return true;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

mode_t ProcessUmask() {
    // Read once: umask() can only be read by setting it, for every thread of the process, so
    // two threads that read it at once could leave it 0.
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

mode_t NewFileMode() { return static_cast<mode_t>(0666 & ~ProcessUmask()); }

namespace {

// Temporary names: this prefix and kTemporarySuffixLength characters of kTemporaryAlphabet, as
// mkstemp fills its "XXXXXX".
constexpr std::string_view kTemporaryPrefix = ".zelk-";
constexpr size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Tries at names before a folder full of them is given up.
constexpr int kTemporaryNameTries = 100;

// The folder part of path with its "/", or empty for a bare name.
std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A fresh temporary name, random as mkstemp makes them.
std::string RandomTemporaryName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string name(kTemporaryPrefix);
    for (size_t i = 0; i < kTemporarySuffixLength; ++i)
        name += kTemporaryAlphabet[generator() % kTemporaryAlphabet.size()];
    return name;
}

// Locks a new temporary fd. A stale-temporary sweep of another process may have taken the
// named file between its creation and the lock; then it has no link left and false is
// returned, so that the caller makes another.
bool LockNewTemporary(int fd) {
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return true;  // without locks a temporary is merely unprotected
    struct stat st {};
    return fstat(fd, &st) != 0 || st.st_nlink > 0;
}

// True when a link, whose own status (lstat) is link, may be followed to the file that is to be
// replaced: only when it belongs to this user. Whoever else put it there, the owner of the
// folder included, would have this user write with this user's rights where he chose.
bool MayFollowLink(const struct stat& link) { return link.st_uid == geteuid(); }

// A folder is opened only to be a starting point (O_PATH): that needs no right to list it, so
// that a folder the user may write but not read (0733) is written as by paths.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

SharedFolder OpenedFolder::Open(const std::string& path, const OpenedFolder* base) {
    const bool relative = !path.starts_with('/');
    const int fd = openat(base && relative ? base->fd() : AT_FDCWD,
                          path.empty() ? "." : path.c_str(), kFolderFlags);
    if (fd < 0) return nullptr;
    std::string shown = base && relative ? base->path() + path : path;
    if (!shown.empty() && !shown.ends_with('/')) shown += '/';
    return std::make_shared<const OpenedFolder>(fd, std::move(shown));
}

SharedFolder OpenedFolder::OpenHolder(const std::string& path, std::string* name) {
    const std::string folderPart = FolderPartOf(path);
    *name = path.substr(folderPart.size());
    return Open(folderPart);
}

SharedFolder OpenedFolder::OpenOwnSubfolder(const OpenedFolder& parent, const std::string& name,
                                            bool make, bool* made) {
    // Made with every permission the umask leaves, as a folder the user makes; whatever is at
    // the name already, or comes there before it is opened, is judged by what is opened.
    const bool madeHere = make && mkdirat(parent.fd(), name.c_str(), 0777) == 0;
    if (made) *made = madeHere;
    const int fd = openat(parent.fd(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        // With O_DIRECTORY a link is "no folder": told apart, since it is refused for another
        // reason than a file at the name.
        const int err = errno;
        struct stat st {};
        errno = (err == ELOOP || err == ENOTDIR) &&
                        fstatat(parent.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(st.st_mode)
                    ? EACCES
                    : err;
        return nullptr;
    }
    // Only a folder of the user's own: anyone else who may write into it could put links there.
    struct stat st {};
    const int err = fstat(fd, &st) != 0 ? errno : st.st_uid != geteuid() ? EACCES : 0;
    if (err != 0) {
        close(fd);
        errno = err;
        return nullptr;
    }
    return std::make_shared<const OpenedFolder>(fd, parent.path() + name + "/");
}

OpenedFolder::~OpenedFolder() { close(m_fd); }

bool OpenedFolder::OthersMayWrite() const {
    // Once per folder: a folder of mode 2 gets thousands of pages, finished on several threads.
    std::call_once(m_judged, [this] { m_othersMayWrite = OthersMayWriteFolderAt(m_fd, m_path); });
    return m_othersMayWrite;
}

bool OpenedFolder::KeepsOthersFiles() const {
    // Once per folder, and only its own status in most folders: the capability is asked for
    // only where the sticky bit of another user's folder could keep a file.
    std::call_once(m_stickyJudged, [this] {
        struct stat st {};
        m_keepsOthersFiles = fstat(m_fd, &st) == 0 && (st.st_mode & S_ISVTX) != 0 &&
                             st.st_uid != geteuid() && !HasEffectiveCapability(CAP_FOWNER);
    });
    return m_keepsOthersFiles;
}

int CreateTemporaryIn(int folderFd, std::string* tmpName) {
    const int fd = CreatePrivateTemporaryIn(folderFd, tmpName);
    if (fd >= 0) fchmod(fd, NewFileMode());
    return fd;
}

int CreatePrivateTemporaryIn(int folderFd, std::string* tmpName) {
    tmpName->clear();
    for (int attempt = 0; attempt < kTemporaryNameTries;) {
        std::string name = RandomTemporaryName();
        // As mkstemp makes it: for this user alone until it is locked.
        const int fd = openat(folderFd, name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) return -1;
            ++attempt;
            continue;
        }
        if (!LockNewTemporary(fd)) {
            close(fd);
            continue;
        }
        *tmpName = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace {

// Gives what from in fromFd names (linkat's flags decide whether a link is followed) a second
// name in folderFd, a free temporary name put in *tmpName. Returns 0 or the errno of the failure.
int LinkAtTemporaryName(int fromFd, const char* from, int flags, int folderFd,
                        std::string* tmpName) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string tmp = RandomTemporaryName();
        if (linkat(fromFd, from, folderFd, tmp.c_str(), flags) == 0) {
            *tmpName = std::move(tmp);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

}  // namespace

int LinkUnderTemporaryName(int folderFd, const std::string& name, std::string* tmpName) {
    return LinkAtTemporaryName(folderFd, name.c_str(), 0, folderFd, tmpName);
}

int LinkOwnFileUnderTemporaryName(int folderFd, const std::string& name, std::string* tmpName,
                                  struct stat* file) {
    const int fd = openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = fstat(fd, file) != 0                                   ? errno
              : !S_ISREG(file->st_mode) || file->st_uid != geteuid() ? EPERM
                                                                     : 0;
    if (err == 0) {
        // The file opened is linked, not the name: the name may lead to another file by now.
        const std::string opened = "/proc/self/fd/" + std::to_string(fd);
        err = LinkAtTemporaryName(AT_FDCWD, opened.c_str(), AT_SYMLINK_FOLLOW, folderFd, tmpName);
        // Not "nothing at the name": the file was there, but cannot be reached through /proc.
        if (err == ENOENT) err = ESTALE;
    }
    close(fd);
    return err;
}

std::optional<uint64_t> PackTemporaryName(std::string_view name) {
    static_assert(kTemporaryAlphabet.size() <= 64 &&
                  6 * kTemporarySuffixLength == kPackedTemporaryNameBits);
    if (name.size() != kTemporaryPrefix.size() + kTemporarySuffixLength ||
        !name.starts_with(kTemporaryPrefix))
        return std::nullopt;
    uint64_t packed = 0;
    for (char c : name.substr(kTemporaryPrefix.size())) {
        const size_t value = kTemporaryAlphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        packed = packed << 6 | value;
    }
    return packed;
}

std::string UnpackTemporaryName(uint64_t packed) {
    std::string name(kTemporaryPrefix.size() + kTemporarySuffixLength, '\0');
    kTemporaryPrefix.copy(name.data(), kTemporaryPrefix.size());
    for (size_t i = name.size(); i-- > kTemporaryPrefix.size(); packed >>= 6)
        name[i] = kTemporaryAlphabet[packed & 63];
    return name;
}

size_t RemoveStaleTemporaries(int folderFd) {
    // A descriptor of its own for the listing: the caller keeps folderFd.
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    const int dirFd = dirfd(dir);
    const uid_t user = geteuid();
    size_t removed = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!PackTemporaryName(entry->d_name)) continue;
        const int fd =
            openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        // A file whose lock can be taken belongs to no running writer: its writer was killed.
        // Only the user's own files are taken: in a shared folder a file of that form may be
        // another user's. It is removed only while the name still leads to the file checked.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(dirFd, entry->d_name, opened) &&
            unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NamesFile(int folderFd, const char* name, const struct stat& file) {
    struct stat named {};
    return fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, file);
}

void RemoveTemporary(int folderFd, const std::string& tmpName, const struct stat& made) {
    if (NamesFile(folderFd, tmpName.c_str(), made)) unlinkat(folderFd, tmpName.c_str(), 0);
}

bool RenameIfSame(int folderFd, const std::string& from, const struct stat& fromFile,
                  const std::string& to, const struct stat& toFile) {
    return NamesFile(folderFd, to.c_str(), toFile) && NamesFile(folderFd, from.c_str(), fromFile) &&
           renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0;
}

void RemoveTemporary(int fd, int folderFd, const std::string& tmpName) {
    struct stat made {};
    if (fstat(fd, &made) == 0) RemoveTemporary(folderFd, tmpName, made);
}

int PrepareReplacementAt(const SharedFolder& start, const std::string& startName,
                         ReplacedFile* out) {
    // Links are followed one by one, rather than with realpath, so that a link to a file that
    // is not there yet leads to where that file is to be made, and so that each link is judged.
    SharedFolder folder = start;
    std::string name = startName;
    struct stat st {};
    for (int depth = 0;; ++depth) {
        if (fstatat(folder->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *out = ReplacedFile{folder, name, folder->path() + name};
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (depth == 40) return ELOOP;
        // Any other link may have been put there by another user, to have this one write where
        // that one may not; it is refused like a protected page.
        if (!MayFollowLink(st)) return EACCES;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlinkat(folder->fd(), name.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        link.resize(static_cast<size_t>(n));
        const std::string linkFolder = FolderPartOf(link);
        name = link.substr(linkFolder.size());
        // A link that ends in a folder's name is never a file to replace.
        if (name.empty() || name == "." || name == "..") return EISDIR;
        if (linkFolder.empty()) continue;  // a name in the same folder
        // The user's own link chose the folder: it is opened as the user would open it.
        folder = OpenedFolder::Open(linkFolder, folder.get());
        if (!folder) return errno;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    std::string path = folder->path() + name;
    ReplacedFile old{std::move(folder),
                     std::move(name),
                     std::move(path),
                     true,
                     static_cast<mode_t>(st.st_mode & 07777),
                     st.st_uid,
                     st.st_gid,
                     st.st_nlink};
    const int folderFd = old.folder->fd();
    // Another user's file in a folder whose sticky bit keeps it from this user: a new version
    // could be written, but never put at its name. Told first, for the words of its message;
    // the folder's judgement is kept with the folder, so that most pages cost nothing more.
    old.keptBySticky = old.folder->KeepsOthersFiles() && old.uid != geteuid();
    // The old file's own permissions decide, as they would for a write into it: a page the
    // user made read-only stays as it is.
    if (!old.keptBySticky &&
        faccessat(folderFd, old.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    const int err = old.keptBySticky ? EPERM : 0;
    *out = std::move(old);
    return err;
}

int PrepareReplacement(const std::string& path, ReplacedFile* out) {
    std::string name;
    const SharedFolder folder = OpenedFolder::OpenHolder(path, &name);
    if (!folder) return errno;
    return PrepareReplacementAt(folder, name, out);
}

std::string StickyBitKeepsText(uid_t owner) {
    return "it belongs to " + LinkOwnerText(owner) +
           ", and the sticky bit of its folder lets only that user, the folder's owner or root "
           "replace it";
}

void KeepOldAttributes(int fd, const ReplacedFile& old) {
    // What another user left at the name hands nothing on: the new file is the user's own with
    // the usual permissions. Neither does a file with a second name: anyone may have made that
    // name for a file of this user's that he may write, to have the next page open to him. The
    // set-id and sticky bits are never carried over, so that a page never becomes a program
    // that runs with its owner's rights. In a folder that anyone else may write, a file of the
    // user's own with one name may still have been put there by another: a second name made
    // for the user's file elsewhere, the first then removed.
    if (!old.exists || old.uid != geteuid() || old.links != 1) return;
    if (!old.folder || old.folder->OthersMayWrite()) return;
    // The kept mode passes the umask, as if the page were made with it: a mode that a former
    // writer of the folder gave the file (0666) opens the page no wider than a new one would.
    const mode_t mode = old.mode & 0777 & ~ProcessUmask();
    // Most pages are rebuilt with the group and mode that a new file gets anyway: each change
    // is one more update of the file's inode.
    struct stat made {};
    const bool known = fstat(fd, &made) == 0;
    // The group first: a change of group may clear set-id bits, which are not wanted anyway.
    if (!known || made.st_gid != old.gid) (void)!fchown(fd, static_cast<uid_t>(-1), old.gid);
    if (!known || (made.st_mode & 07777) != mode) fchmod(fd, mode);
}

std::string FileError::Text() const {
    const char* what = nullptr;
    switch (step) {
        case Step::None:
            return {};
        case Step::Read:
            what = "cannot read file";
            break;
        case Step::Open:
            what = "cannot open file for writing";
            break;
        case Step::Write:
            what = "cannot write file";
            break;
        case Step::Replace:
            what = "cannot replace file";
            break;
    }
    return std::string(what) + ": " + text::EscapeControls(path) + ": " + std::strerror(err);
}

bool WriteFileAtomically(const std::string& requestedPath, std::string_view bytes,
                         FileError* error) {
    ReplacedFile old;
    std::string path = requestedPath;
    auto fail = [&](FileError::Step step, int err) {
        if (error) *error = FileError{step, path, err};
        return false;
    };
    if (int err = PrepareReplacement(requestedPath, &old); err != 0)
        return fail(FileError::Step::Open, err);
    path = old.path;
    const int folderFd = old.folder->fd();
    std::string tmp;
    int fd = CreateTemporaryIn(folderFd, &tmp);
    if (fd < 0) return fail(FileError::Step::Open, errno);
    // A new file gets the usual permissions for the user's umask.
    KeepOldAttributes(fd, old);

    if (int err = WriteAll(fd, bytes); err != 0) {
        RemoveTemporary(fd, folderFd, tmp);
        close(fd);
        return fail(FileError::Step::Write, err);
    }
    // The data must be on disk before the rename makes it the file, or a crash could leave an
    // empty file in place of the old one.
    if (fsync(fd) != 0) {
        int err = errno;
        RemoveTemporary(fd, folderFd, tmp);
        close(fd);
        return fail(FileError::Step::Write, err);
    }
    // The file stays open, and so locked, until it has its final name.
    if (renameat(folderFd, tmp.c_str(), folderFd, old.name.c_str()) != 0) {
        int err = errno;
        RemoveTemporary(fd, folderFd, tmp);
        close(fd);
        return fail(FileError::Step::Replace, err);
    }
    close(fd);  // the data is on disk already
    return true;
}
