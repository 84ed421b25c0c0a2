// Finishes closed pages on threads of its own: writes their last bytes, starts sending them to
// the disk and closes them under temporary names, then either records each in the pending pages
// of its writer run or moves it over its previous version at once. Finishing a page can take
// far longer than writing it, so the build goes on writing the next pages meanwhile.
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

class PendingPages;

/// Writes the bytes still held for a page, starts its writeback and closes fd, leaving the page
/// whole under its temporary name tmpName in the open folder that holds it; the data is on its
/// way to the disk before the page gets its name. With pending pages the page is then recorded
/// there as the page key (see PendingPages::Add), with a keeper (a temporary second name) for
/// the user's own old page at the name (where the folder's sticky bit keeps other users' files,
/// made only for the very file found to be the user's, so that the run can always remove it);
/// without, it is moved over the page name at once. On failure the temporary is removed (the
/// previous page stays) and the result is "path: reason"; empty on success.
std::string FinishPage(int fd, std::string_view tail, const std::string& tmpName,
                       const SharedFolder& folder, const std::string& name, PendingPages* pending,
                       uint64_t key, bool redirected);

/// The threads that finish closed pages. The pages of one path finish in the order they were
/// handed over (each name, and so each path, always goes to the same thread); pages of different
/// names finish on several threads at once, since finishing a page is mostly waiting.
class PageCloser {
public:
    /// Starts the threads.
    PageCloser();
    ~PageCloser();  // finishes every queued page
    PageCloser(const PageCloser&) = delete;
    PageCloser& operator=(const PageCloser&) = delete;

    /// Queues FinishPage for a page, taking fd; the page's folder stays open until the page is
    /// finished (redirected: name is not its usual name in its usual folder). Waits while many
    /// pages are queued, so that their bytes do not pile up in memory.
    void Close(int fd, std::string tail, std::string tmpName, SharedFolder folder, std::string name,
               PendingPages* pending = nullptr, uint64_t key = 0, bool redirected = false);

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
        PendingPages* pending;
        uint64_t key;
        bool redirected;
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
