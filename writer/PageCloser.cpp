#include "writer/PageCloser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Pages queued at most; the build waits for the threads beyond this.
constexpr size_t kMaxQueued = 32;
// Threads that finish pages.
constexpr size_t kThreads = 4;

}  // namespace

std::string FinishPageFile(int fd, std::string_view tail, std::string tmpName,
                           const OpenedFolder& folder, const std::string& name, bool fresh) {
    const int folderFd = folder.fd();
    int err = WriteAll(fd, tail);
    if (tmpName.empty() && fresh && err == 0) {
        // A page where none was gets its name at once: one change of the folder instead of
        // two, no temporary name, and no previous page that a crash could empty.
        err = LinkUnnamedAt(fd, folderFd, name);
        if (err == 0)
            return close(fd) == 0 ? std::string()
                                  : folder.path() + name + ": " + std::strerror(errno);
        if (err == EEXIST) err = 0;  // made meanwhile: it is replaced like an old page
    }
    // Starting the writeback here, rather than leaving it to the file system's own move over an
    // existing file, keeps that work out of the move, which holds the folder locked. The data
    // is then on its way to the disk before the previous page is replaced.
    if (err == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (tmpName.empty()) {
        // An unnamed file gets its temporary name only now, while it is open and locked: it
        // keeps the lock until it has its final name.
        if (err == 0) err = NameTemporary(fd, folderFd, &tmpName);
        if (err == 0 && renameat(folderFd, tmpName.c_str(), folderFd, name.c_str()) != 0)
            err = errno;
        if (err != 0 && !tmpName.empty()) RemoveTemporary(fd, folderFd, tmpName);
        if (close(fd) != 0 && err == 0) err = errno;
    } else {
        // A named file is closed first: a file system that reports write errors only at the
        // close must not see the page moved into place.
        struct stat made {};
        if (fstat(fd, &made) != 0 && err == 0) err = errno;
        if (close(fd) != 0 && err == 0) err = errno;
        if (err == 0 && renameat(folderFd, tmpName.c_str(), folderFd, name.c_str()) != 0)
            err = errno;
        if (err != 0) RemoveTemporary(folderFd, tmpName, made);
    }
    if (err == 0) return {};
    return folder.path() + name + ": " + std::strerror(err);
}

PageCloser::PageCloser() {
    for (size_t i = 0; i < kThreads; ++i) m_lanes.push_back(std::make_unique<Lane>());
    for (auto& lane : m_lanes) m_threads.emplace_back([this, &lane = *lane] { Run(lane); });
}

PageCloser::~PageCloser() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    for (auto& lane : m_lanes) lane->queued.notify_one();
    for (std::thread& thread : m_threads) thread.join();
}

void PageCloser::Close(int fd, std::string tail, std::string tmpName, SharedFolder folder,
                       std::string name, bool fresh) {
    // By the name alone: the pages of one path, which all have its name, share a thread, and no
    // path is put together for each page.
    Lane& lane = *m_lanes[std::hash<std::string>()(name) % m_lanes.size()];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_taken.wait(lock, [this] { return m_queued < kMaxQueued; });
        lane.queue.push_back({m_handedOver++, fd, std::move(tail), std::move(tmpName),
                              std::move(folder), std::move(name), fresh});
        ++m_queued;
    }
    lane.queued.notify_one();
}

void PageCloser::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_taken.wait(lock, [this] {
        if (m_queued != 0) return false;
        for (const auto& lane : m_lanes)
            if (lane->busy) return false;
        return true;
    });
}

std::string PageCloser::TakeError() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_error.empty()) return {};
    m_errorTaken = true;
    return std::exchange(m_error, std::string());
}

void PageCloser::Run(Lane& lane) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        lane.queued.wait(lock, [&] { return m_stop || !lane.queue.empty(); });
        // Queued pages are finished also when stopping: they are complete.
        if (lane.queue.empty()) return;
        Job job = std::move(lane.queue.front());
        lane.queue.pop_front();
        --m_queued;
        lane.busy = true;
        lock.unlock();
        std::string error = FinishPageFile(job.fd, job.tail, std::move(job.tmpName), *job.folder,
                                           job.name, job.fresh);
        // The folder is let go here, off the lock: it may be its last holder.
        job.folder.reset();
        lock.lock();
        lane.busy = false;
        if (!error.empty() && !m_errorTaken && (m_error.empty() || job.order < m_errorOrder)) {
            m_error = std::move(error);
            m_errorOrder = job.order;
        }
        m_taken.notify_all();
    }
}
