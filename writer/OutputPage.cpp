#include "writer/OutputPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/FileIo.h"
#include "writer/PageRenamer.h"

namespace {

// The page collects this much before it hands it to the file in one call.
constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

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
    tmpPath_ = TemporaryNameBeside(path);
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
    // The page keeps its own buffer and hands it over in large pieces.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.clear();
    buffer_.reserve(kBufferSize + 1024);
    writeFailed_ = false;
    writeError_ = 0;
    return true;
}

void OutputPage::Flush() {
    if (file_ && !buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() && !writeFailed_) {
        writeFailed_ = true;
        writeError_ = errno;
    }
    buffer_.clear();
}

void OutputPage::Write(std::string_view bytes) {
    if (!file_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Flush();
}

void OutputPage::WriteText(std::string_view text) {
    if (!file_) return;
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        buffer_.append(text, start, lf - start);
        buffer_ += "\r\n";
        start = lf + 1;
    }
    buffer_.append(text, start, text.size() - start);
    if (buffer_.size() >= kBufferSize) Flush();
}

bool OutputPage::Close(std::string* error, PageRenamer* renamer) {
    if (!file_) return false;
    Flush();
    int err = writeError_;
    bool ok = !writeFailed_;
    if (std::fflush(file_) != 0) {
        if (ok) err = errno;
        ok = false;
    }
    if (std::fclose(file_) != 0) {
        if (ok) err = errno;
        ok = false;
    }
    file_ = nullptr;
    if (ok && renamer) {
        renamer->Rename(tmpPath_, path_);
        return true;
    }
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
