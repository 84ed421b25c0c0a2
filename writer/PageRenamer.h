// Moves finished pages to their final names on a thread of its own. Replacing a page can take
// far longer than writing it (the file system frees the previous page and sends the new one to
// the disk before the move returns), so the build goes on writing while pages are moved.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class PageRenamer {
public:
    PageRenamer();
    ~PageRenamer();  // waits for every queued move
    PageRenamer(const PageRenamer&) = delete;
    PageRenamer& operator=(const PageRenamer&) = delete;

    /// Queues the move of the finished file tmpPath over path. Moves happen in queue order; a
    /// move that fails removes tmpPath, so the previous page stays.
    void Rename(std::string tmpPath, std::string path);

    /// Waits until every queued move is done.
    void Wait();

    /// "path: reason" of the first move that failed since the last call, or empty; the errors
    /// of later failed moves are dropped (the build has failed already).
    std::string TakeError();

private:
    // The thread: moves the queued pages until told to stop.
    void Run();

    std::mutex mutex_;
    std::condition_variable queued_;  // a move was queued, or stop_ was set
    std::condition_variable idle_;    // the queue ran empty
    std::deque<std::pair<std::string, std::string>> queue_;  // temporary and final path
    bool moving_ = false;                                    // the thread holds a taken move
    bool stop_ = false;
    std::string error_;
    bool errorTaken_ = false;  // an error was handed out: later ones are dropped
    std::thread thread_;       // last member: started once the others exist
};
