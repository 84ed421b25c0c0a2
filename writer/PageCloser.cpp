#include "writer/PageCloser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "writer/PendingPages.h"

namespace {

// Pages queued at most; the build waits for the threads beyond this.
constexpr size_t kMaxQueued = 32;
// Threads that finish pages.
constexpr size_t kThreads = 4;

// Writes the bytes still held for a page, starts its writeback and closes fd, leaving the page
// whole under its temporary name tmpName in the open folder that holds it; the file's status
// goes to *made. The data is on its way to the disk before the page is moved to its name, so a
// crash right after the move does not leave an empty page where a good one was. On failure the
// temporary is removed and the result is "path: reason" for the page name in folder; empty on
// success.
std::string FinishTemporary(int fd, std::string_view tail, const std::string& tmpName,
                            const OpenedFolder& folder, const std::string& name,
                            struct stat* made) {
    const int folderFd = folder.fd();
    int err = WriteAll(fd, tail);
    // Starting the writeback here, rather than leaving it to the file system's own move over an
    // existing file, keeps that work out of the move, which holds the folder locked. The data
    // is then on its way to the disk before the previous page is replaced.
    if (err == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (fstat(fd, made) != 0 && err == 0) err = errno;
    // Closed before it is moved to its name: a file system that reports write errors only at
    // the close must not see the page put in place.
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return {};
    RemoveTemporary(folderFd, tmpName, *made);
    return folder.path() + name + ": " + std::strerror(err);
}

}  // namespace

std::string FinishPage(int fd, std::string_view tail, const std::string& tmpName,
                       const SharedFolder& folder, const std::string& name, PendingPages* pending,
                       uint64_t key, bool redirected) {
    struct stat made {};
    std::string error = FinishTemporary(fd, tail, tmpName, *folder, name, &made);
    if (!error.empty()) return error;
    if (!pending) {
        // Outside a writer run the page replaces its previous version at once.
        if (renameat(folder->fd(), tmpName.c_str(), folder->fd(), name.c_str()) == 0) return {};
        const int err = errno;
        RemoveTemporary(folder->fd(), tmpName, made);
        return folder->path() + name + ": " + std::strerror(err);
    }
    // The old page gets a keeper, which puts it back when a later move fails and spares the
    // move over it the freeing of it (see PendingPages). Without one the move still replaces
    // it, only slower, and for good.
    std::string keeper;
    struct stat kept {};
    int linked = 0;
    if (folder->KeepsOthersFiles()) {
        // There a second name of another user's file could not be removed again, not even when
        // the run fails: the file is judged before it gets one, and only the file judged does.
        linked = LinkOwnFileUnderTemporaryName(folder->fd(), name, &keeper, &kept);
    } else {
        linked = LinkUnderTemporaryName(folder->fd(), name, &keeper);
        if (linked == 0 &&
            (fstatat(folder->fd(), keeper.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 ||
             !S_ISREG(kept.st_mode) || kept.st_uid != geteuid())) {
            // Whatever else is at the name gets no keeper, nor does a file of another user's: a
            // killed run's keeper must be one that the next run's sweep removes.
            unlinkat(folder->fd(), keeper.c_str(), 0);
            keeper.clear();
        }
    }
    pending->Add(key, folder, redirected ? name : std::string(), tmpName, made.st_ino,
                 linked != ENOENT, keeper, kept.st_ino);
    return error;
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
                       std::string name, PendingPages* pending, uint64_t key, bool redirected) {
    // By the name alone: the pages of one path, which all have its name, share a thread, and no
    // path is put together for each page.
    Lane& lane = *m_lanes[std::hash<std::string>()(name) % m_lanes.size()];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_taken.wait(lock, [this] { return m_queued < kMaxQueued; });
        lane.queue.push_back({m_handedOver++, fd, std::move(tail), std::move(tmpName),
                              std::move(folder), std::move(name), pending, key, redirected});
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
        std::string error = FinishPage(job.fd, job.tail, job.tmpName, job.folder, job.name,
                                       job.pending, job.key, job.redirected);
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
