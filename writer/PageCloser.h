// Finishes closed pages on threads of its own: writes their last bytes, starts sending them to
// the disk, and moves each over its previous version. Replacing a page can take far longer than
// writing it, so the build goes on writing the next pages meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileIo.h"

/// Writes the bytes still held for a page, closes fd, and moves the temporary tmpName over the
/// page name, both in the open folder that holds the page; an empty tmpName means an unnamed
/// temporary (CreateTemporaryIn). An unnamed page that replaces nothing (fresh: nothing was at
/// the name when it was opened) gets its name at once. Otherwise, or when something has come to
/// the name meanwhile, its writeback is started and it is named and moved over the previous
/// page: the data is on its way to the disk before the name changes, so a crash right after the
/// move does not leave an empty page where a good one was. On failure the temporary is removed
/// (the previous page stays) and the result is "path: reason"; empty on success.
std::string FinishPageFile(int fd, std::string_view tail, std::string tmpName,
                           const OpenedFolder& folder, const std::string& name, bool fresh = false);

/// The threads that finish closed pages. The pages of one path finish in the order they were
/// handed over (each name, and so each path, always goes to the same thread); pages of different
/// names finish on several threads at once, since moving a page over its previous version is
/// mostly waiting.
class PageCloser {
public:
    /// Starts the threads.
    PageCloser();
    ~PageCloser();  // finishes every queued page
    PageCloser(const PageCloser&) = delete;
    PageCloser& operator=(const PageCloser&) = delete;

    /// Queues FinishPageFile for a page, taking fd; the page's folder stays open until the page
    /// is finished. Waits while many pages are queued, so that their bytes do not pile up in
    /// memory.
    void Close(int fd, std::string tail, std::string tmpName, SharedFolder folder, std::string name,
               bool fresh = false);

    /// Waits until every queued page is finished.
    void Wait();

    /// "path: reason" of the first page (in the order handed over) that failed since the last
    /// call, or empty; the errors of later failed pages are dropped (the build has failed
    /// already).
    std::string TakeError();

private:
    struct Job {
        uint64_t order;  // position in the order handed over
        int fd;
        std::string tail, tmpName;
        SharedFolder folder;
        std::string name;
        bool fresh;
    };
    struct Lane {
        std::deque<Job> queue;
        bool busy = false;               // its thread is finishing a page it took
        std::condition_variable queued;  // a page was queued, or m_stop was set
    };
    // A thread: finishes the pages queued in its lane until told to stop.
    void Run(Lane& lane);

    std::mutex m_mutex;
    std::condition_variable m_taken;  // a page was finished
    std::vector<std::unique_ptr<Lane>> m_lanes;
    size_t m_queued = 0;  // pages queued in all lanes
    uint64_t m_handedOver = 0;
    bool m_stop = false;
    std::string m_error;
    uint64_t m_errorOrder = 0;           // the order of the page of m_error
    bool m_errorTaken = false;           // an error was handed out: later ones are dropped
    std::vector<std::thread> m_threads;  // last member: started once the others exist
};
