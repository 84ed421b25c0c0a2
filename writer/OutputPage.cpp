#include "writer/OutputPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

OutputPage::~OutputPage() {
    if (file_) {
        std::fclose(file_);
        unlink(tmpPath_.c_str());
    }
}

bool OutputPage::Open(const std::string& path, std::string* error) {
    path_ = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (error) *error = path + ": " + std::strerror(EISDIR);
        return false;
    }
    tmpPath_ = path + ".tmp-XXXXXX";
    int fd = mkstemp(tmpPath_.data());
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        int err = errno;
        close(fd);
        unlink(tmpPath_.c_str());
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    }
    static constexpr size_t kBufferSize = 1 << 16;
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
    writeFailed_ = false;
    return true;
}

void OutputPage::Write(std::string_view bytes) {
    if (file_ && !bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        writeFailed_ = true;
}

void OutputPage::WriteText(std::string_view text) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        Write(text.substr(start, lf - start));
        Write("\r\n");
        start = lf + 1;
    }
    Write(text.substr(start));
}

bool OutputPage::Close(std::string* error) {
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !writeFailed_;
    int err = errno;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok && std::rename(tmpPath_.c_str(), path_.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmpPath_.c_str());
        if (error) *error = path_ + ": " + std::strerror(err ? err : EIO);
    }
    return ok;
}
