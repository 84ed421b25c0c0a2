#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool CanReadFile(const std::string& path, int* errno_out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno_out) *errno_out = errno;
        return false;
    }
    struct stat st {};
    int err = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(fd);
    if (err != 0 && errno_out) *errno_out = err;
    return err == 0;
}

bool ReadWholeFile(const std::string& path, std::string* out, int* errno_out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno_out) *errno_out = errno;
        return false;
    }
    out->clear();
    char buf[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno_out) *errno_out = errno;
            close(fd);
            return false;
        }
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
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

std::string TemporaryNameBeside(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".zelk-XXXXXX";
}

namespace {

// The file that a write to path must replace: path itself, or, when path is a symbolic link to
// an existing file, that file (so the link stays a link and its target gets the new content).
std::string ReplacementTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

bool WriteFileAtomically(const std::string& requestedPath, std::string_view bytes,
                         std::string* error) {
    const std::string path = ReplacementTarget(requestedPath);
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + ": " + path + ": " + std::strerror(err);
        return false;
    };
    std::string tmp = TemporaryNameBeside(path);
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot open file for writing", errno);

    // Keep the old file's permissions; a new file gets the usual ones for the user's umask.
    struct stat st {};
    fchmod(fd, stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : NewFileMode());

    if (int err = WriteAll(fd, bytes); err != 0) {
        close(fd);
        unlink(tmp.c_str());
        return fail("cannot write file", err);
    }
    // The data must be on disk before the rename makes it the file, or a crash could leave an
    // empty file in place of the old one.
    if (fsync(fd) != 0) {
        int err = errno;
        close(fd);
        unlink(tmp.c_str());
        return fail("cannot write file", err);
    }
    if (close(fd) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return fail("cannot write file", err);
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        return fail("cannot replace file", err);
    }
    return true;
}
