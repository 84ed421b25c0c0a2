#include "writer/PageCloser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/FileIo.h"

namespace {

// Pages queued at most; the build waits for the thread beyond this.
constexpr size_t kMaxQueued = 32;

}  // namespace

std::string FinishPageFile(int fd, std::string_view tail, std::string tmpPath,
                           const std::string& path) {
    int err = WriteAll(fd, tail);
    // Starting the writeback here, rather than leaving it to the file system's own move over an
    // existing file, keeps that work out of the move, which holds the folder locked.
    if (err == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (tmpPath.empty()) {
        // An unnamed file gets its temporary name only now, while it is open and locked: it
        // keeps the lock until it has its final name.
        if (err == 0) err = NameTemporary(fd, path, &tmpPath);
        if (err == 0 && std::rename(tmpPath.c_str(), path.c_str()) != 0) err = errno;
        if (err != 0 && !tmpPath.empty()) unlink(tmpPath.c_str());
        if (close(fd) != 0 && err == 0) err = errno;
    } else {
        // A named file is closed first: a file system that reports write errors only at the
        // close must not see the page moved into place.
        if (close(fd) != 0 && err == 0) err = errno;
        if (err == 0 && std::rename(tmpPath.c_str(), path.c_str()) != 0) err = errno;
        if (err != 0) unlink(tmpPath.c_str());
    }
    if (err == 0) return {};
    return path + ": " + std::strerror(err);
}

PageCloser::PageCloser() : thread_([this] { Run(); }) {}

PageCloser::~PageCloser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void PageCloser::Close(int fd, std::string tail, std::string tmpPath, std::string path) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        taken_.wait(lock, [this] { return queue_.size() < kMaxQueued; });
        queue_.push_back({fd, std::move(tail), std::move(tmpPath), std::move(path)});
    }
    queued_.notify_one();
}

void PageCloser::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::string PageCloser::TakeError() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) return {};
    errorTaken_ = true;
    return std::exchange(error_, std::string());
}

void PageCloser::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Queued pages are finished also when stopping: they are complete.
        if (queue_.empty()) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string error = FinishPageFile(job.fd, job.tail, std::move(job.tmpPath), job.path);
        lock.lock();
        busy_ = false;
        if (!error.empty() && error_.empty() && !errorTaken_) error_ = std::move(error);
        taken_.notify_all();
    }
}
