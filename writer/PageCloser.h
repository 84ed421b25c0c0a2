// Finishes closed pages on a thread of its own: writes their last bytes, starts sending them to
// the disk, and moves each over its previous version. Replacing a page can take far longer than
// writing it, so the build goes on writing the next pages meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

/// Writes the bytes still held for a page, starts its writeback, closes fd, and moves tmpPath
/// over path; an empty tmpPath means an unnamed temporary (CreateTemporaryBeside), which is
/// named first. The data is on its way to the disk before the name changes, so a crash right
/// after the move does not leave an empty page where a good one was. On failure the temporary
/// is removed (the previous page stays) and the result is "path: reason"; empty on success.
std::string FinishPageFile(int fd, std::string_view tail, std::string tmpPath,
                           const std::string& path);

/// The thread that finishes closed pages in the order they were handed over.
class PageCloser {
public:
    /// Starts the thread.
    PageCloser();
    ~PageCloser();  // finishes every queued page
    PageCloser(const PageCloser&) = delete;
    PageCloser& operator=(const PageCloser&) = delete;

    /// Queues FinishPageFile for a page, taking fd; pages finish in queue order. Waits while
    /// many pages are queued, so that their bytes do not pile up in memory.
    void Close(int fd, std::string tail, std::string tmpPath, std::string path);

    /// Waits until every queued page is finished.
    void Wait();

    /// "path: reason" of the first page that failed since the last call, or empty; the errors
    /// of later failed pages are dropped (the build has failed already).
    std::string TakeError();

private:
    struct Job {
        int fd;
        std::string tail, tmpPath, path;
    };
    // The thread: finishes queued pages until told to stop.
    void Run();

    std::mutex mutex_;
    std::condition_variable queued_;  // a page was queued, or stop_ was set
    std::condition_variable taken_;   // a page was finished
    std::deque<Job> queue_;
    bool busy_ = false;  // the thread is finishing a page it took
    bool stop_ = false;
    std::string error_;
    bool errorTaken_ = false;  // an error was handed out: later ones are dropped
    std::thread thread_;       // last member: started once the others exist
};
