#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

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

mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

namespace {

// Temporary names: this prefix and kTemporarySuffixLength characters of kTemporaryAlphabet, as
// mkstemp fills its "XXXXXX".
constexpr std::string_view kTemporaryPrefix = ".zelk-";
constexpr size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The folder part of path with its "/", or empty for a bare name.
std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporarySuffixLength ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
        return false;
    for (char c : name.substr(kTemporaryPrefix.size()))
        if (kTemporaryAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

// Unnamed files can be given a name later only through /proc (linkat of /proc/self/fd/N).
bool CanNameUnnamedFiles() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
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

}  // namespace

std::string TemporaryNameBeside(const std::string& path) {
    return FolderPartOf(path) + std::string(kTemporaryPrefix) + "XXXXXX";
}

int CreateTemporaryBeside(const std::string& path, bool unnamed, std::string* tmpPath) {
    tmpPath->clear();
    if (unnamed && CanNameUnnamedFiles()) {
        std::string folder = FolderPartOf(path);
        if (folder.empty()) folder = ".";
        // Nothing else can reach an unnamed file: it is locked once it gets a temporary name.
        // Made with NewFileMode, it needs no change of mode: the umask takes nothing more off
        // (a default ACL of the folder decides instead, as for any file made there).
        const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode());
        if (fd >= 0) return fd;
        // The file system has no unnamed files (or the folder is missing): mkstemp says why.
    }
    for (;;) {
        std::string name = TemporaryNameBeside(path);
        const int fd = mkstemp(name.data());
        if (fd < 0) return -1;
        if (!LockNewTemporary(fd)) {
            close(fd);
            continue;
        }
        fchmod(fd, NewFileMode());
        *tmpPath = std::move(name);
        return fd;
    }
}

namespace {

// The name by which linkat reaches the open file fd, also when it has no name of its own.
std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

int NameTemporary(int fd, const std::string& path, std::string* tmpPath) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Locked before it has a name, so that no sweep of a stale temporary ever takes it.
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) break;  // without locks a temporary is merely unprotected
    const std::string source = ProcPathOf(fd);
    std::string name = TemporaryNameBeside(path);
    const size_t suffix = name.size() - kTemporarySuffixLength;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (size_t i = suffix; i < name.size(); ++i)
            name[i] = kTemporaryAlphabet[generator() % kTemporaryAlphabet.size()];
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *tmpPath = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int LinkUnnamedAt(int fd, const std::string& path) {
    return linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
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
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd =
            openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // A file whose lock can be taken belongs to no running writer: its writer was killed.
        // Only the user's own files are taken: in a shared folder a file of that form may be
        // another user's. It is removed only while the name still leads to the file checked.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

void RemoveTemporary(const std::string& tmpPath, const struct stat& made) {
    struct stat named {};
    if (lstat(tmpPath.c_str(), &named) == 0 && named.st_dev == made.st_dev &&
        named.st_ino == made.st_ino)
        unlink(tmpPath.c_str());
}

void RemoveTemporary(int fd, const std::string& tmpPath) {
    struct stat made {};
    if (fstat(fd, &made) == 0) RemoveTemporary(tmpPath, made);
}

bool MayFollowLink(const std::string& path, const struct stat& link) {
    if (link.st_uid == geteuid()) return true;
    const std::string folder = FolderPartOf(path);
    struct stat holder {};
    return stat(folder.empty() ? "." : folder.c_str(), &holder) == 0 &&
           holder.st_uid == link.st_uid;
}

int PrepareReplacement(const std::string& path, ReplacedFile* out) {
    // Links are followed one by one, rather than with realpath, so that a link to a file that
    // is not there yet leads to where that file is to be made, and so that each link is judged.
    std::string target = path;
    struct stat st {};
    for (int depth = 0;; ++depth) {
        if (lstat(target.c_str(), &st) != 0) {
            *out = ReplacedFile{target};
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) break;
        if (depth == 40) return ELOOP;
        // Any other link may have been put there by another user, to have this one write where
        // that one may not; it is refused like a protected page.
        if (!MayFollowLink(target, st)) return EACCES;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        link.resize(static_cast<size_t>(n));
        target = link.starts_with('/') ? link : FolderPartOf(target) + link;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // The old file's own permissions decide, as they would for a write into it: a page the
    // user made read-only stays as it is.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    *out =
        ReplacedFile{target, true, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
    return 0;
}

void KeepOldAttributes(int fd, const ReplacedFile& old) {
    // What another user left at the name hands nothing on: the new file is the user's own with
    // the usual permissions. The set-id and sticky bits are never carried over, so that a page
    // never becomes a program that runs with its owner's rights.
    if (!old.exists || old.uid != geteuid()) return;
    // Most pages are rebuilt with the group and mode that a new file gets anyway: each change
    // is one more update of the file's inode.
    struct stat made {};
    const bool known = fstat(fd, &made) == 0;
    // The group first: a change of group may clear set-id bits, which are not wanted anyway.
    if (!known || made.st_gid != old.gid) (void)!fchown(fd, static_cast<uid_t>(-1), old.gid);
    if (!known || (made.st_mode & 07777) != (old.mode & 0777)) fchmod(fd, old.mode & 0777);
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
    return std::string(what) + ": " + path + ": " + std::strerror(err);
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
    std::string tmp;
    int fd = CreateTemporaryBeside(path, false, &tmp);
    if (fd < 0) return fail(FileError::Step::Open, errno);
    // A new file gets the usual permissions for the user's umask.
    KeepOldAttributes(fd, old);

    if (int err = WriteAll(fd, bytes); err != 0) {
        RemoveTemporary(fd, tmp);
        close(fd);
        return fail(FileError::Step::Write, err);
    }
    // The data must be on disk before the rename makes it the file, or a crash could leave an
    // empty file in place of the old one.
    if (fsync(fd) != 0) {
        int err = errno;
        RemoveTemporary(fd, tmp);
        close(fd);
        return fail(FileError::Step::Write, err);
    }
    // The file stays open, and so locked, until it has its final name.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        RemoveTemporary(fd, tmp);
        close(fd);
        return fail(FileError::Step::Replace, err);
    }
    close(fd);  // the data is on disk already
    return true;
}
