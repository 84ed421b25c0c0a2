#include "writer/OutputPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/FileIo.h"
#include "writer/PageCloser.h"

namespace {

// The page collects this much before it hands it to the file in one call.
constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

OutputPage::~OutputPage() {
    if (fd_ >= 0) {
        if (!tmpPath_.empty()) unlink(tmpPath_.c_str());
        close(fd_);
    }
}

bool OutputPage::Open(const std::string& path, std::string* error) {
    path_ = path;
    // A folder could never be replaced, and a page the user may not write must not be.
    ReplacedFile old;
    if (int err = PrepareReplacement(path, &old); err != 0) {
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    }
    target_ = old.path;
    // Unnamed where possible: a page of a killed build then leaves no file behind.
    int fd = CreateTemporaryBeside(target_, true, &tmpPath_);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    KeepOldAttributes(fd, old);
    fd_ = fd;
    buffer_.clear();
    buffer_.reserve(kBufferSize + 1024);
    writeError_ = 0;
    return true;
}

void OutputPage::Flush() {
    if (fd_ >= 0 && !buffer_.empty() && writeError_ == 0) writeError_ = WriteAll(fd_, buffer_);
    buffer_.clear();
}

void OutputPage::Write(std::string_view bytes) {
    if (fd_ < 0) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Flush();
}

void OutputPage::WriteText(std::string_view text) {
    if (fd_ < 0) return;
    AppendCrLf(buffer_, text);
    if (buffer_.size() >= kBufferSize) Flush();
}

bool OutputPage::Close(std::string* error, PageCloser* closer) {
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (writeError_ != 0) {
        if (!tmpPath_.empty()) unlink(tmpPath_.c_str());
        close(fd);
        if (error) *error = path_ + ": " + std::strerror(writeError_);
        return false;
    }
    if (closer) {
        closer->Close(fd, std::move(buffer_), std::move(tmpPath_), target_);
        buffer_ = std::string();
        return true;
    }
    std::string failure = FinishPageFile(fd, buffer_, tmpPath_, target_);
    buffer_.clear();
    if (failure.empty()) return true;
    if (error) *error = std::move(failure);
    return false;
}

void AppendCrLf(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        out.append(text, start, lf - start);
        out += "\r\n";
        start = lf + 1;
    }
    out.append(text, start, text.size() - start);
}
