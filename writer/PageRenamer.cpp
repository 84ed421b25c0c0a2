/*
 * Runs one worker thread, started by the constructor, that takes temporary and final path pairs
 * from a deque guarded by one mutex and renames each in turn. The destructor sets stop_ and joins
 * once the thread has drained the queue.
 */
#include "writer/PageRenamer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

PageRenamer::PageRenamer() : thread_([this] { Run(); }) {}

PageRenamer::~PageRenamer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void PageRenamer::Rename(std::string tmpPath, std::string path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(std::move(tmpPath), std::move(path));
    }
    queued_.notify_one();
}

void PageRenamer::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // moving_ keeps Wait from returning while a popped move is still running and the queue already
    // looks empty.
    idle_.wait(lock, [this] { return queue_.empty() && !moving_; });
}

std::string PageRenamer::TakeError() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_.empty()) return {};
    errorTaken_ = true;
    return std::move(error_);
}

void PageRenamer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Queued moves are done also when stopping: the pages are complete.
        if (queue_.empty()) return;
        auto [tmpPath, path] = std::move(queue_.front());
        queue_.pop_front();
        moving_ = true;
        // The rename runs unlocked so that Rename and TakeError do not wait for it.
        lock.unlock();
        int err = 0;
        if (std::rename(tmpPath.c_str(), path.c_str()) != 0) {
            err = errno;
            unlink(tmpPath.c_str());
        }
        lock.lock();
        moving_ = false;
        // errorTaken_ drops later errors even after TakeError has emptied error_.
        if (err != 0 && error_.empty() && !errorTaken_) error_ = path + ": " + std::strerror(err);
        if (queue_.empty()) idle_.notify_all();
    }
}
