// Worker threads that list and judge folders ahead of the scanner. The scanner still takes
// every folder into the index itself, one at a time and in its own order, so ids, counters and
// every later result are those of a scan on one thread; only the waiting for the file system
// is spread over the workers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "index/PreparedFolder.h"
#include "platform/LookAheadPool.h"

/// The number of threads of a build that list folders (and later make file rows): the
/// environment variable ZELK_SCAN_THREADS when it holds a whole number from 1 to 64, else the
/// number of CPUs, at most 16. One means that the building thread does all of it itself.
unsigned ScanThreadCount();

/// A pool of workers that prepare submitted folders (PrepareFolder) in the order in which the
/// scanner will ask for them: natural order of relative paths, equal paths by id. Workers run
/// ahead of the scanner only by a bounded number of listed entries.
class ScanPool {
public:
    /// Starts workers threads that judge entries by rules and open folders through handles
    /// (both must outlive the pool; handles may be null) and stop listing once cancel becomes
    /// set.
    ScanPool(unsigned workers, const ScanRules& rules, FolderHandles* handles,
             const std::atomic<bool>& cancel);
    /// Stops the workers and waits for them; work not taken is dropped.
    ~ScanPool();
    ScanPool(const ScanPool&) = delete;
    ScanPool& operator=(const ScanPool&) = delete;

    /// Queues folder of the tree whose source folder has path sourcePath for preparation; the
    /// folder and the path must stay in place until it is taken.
    void Submit(const FolderEntry& folder, std::string_view sourcePath);

    /// The prepared folder with that id, taken out of the pool: waits while a worker prepares
    /// it, and prepares it on the calling thread when no worker has begun. Null when the id was
    /// never submitted (or was taken before, or a folder after it in order was taken), or when
    /// the build is cancelled meanwhile.
    std::unique_ptr<PreparedFolder> Take(uint64_t id);

private:
    // What the pool's workers do: list one folder and judge its entries.
    struct Listing {
        struct Job {
            FolderPlace place;  // the folder to list; its relative path is the order key
        };
        using Result = std::unique_ptr<PreparedFolder>;
        struct Scratch {};

        int Compare(const Job& a, const Job& b) const;
        std::optional<Result> Run(const Job& job, Scratch&) const;
        size_t Weight(const Result& result) const;

        const ScanRules& rules;
        FolderHandles* handles;
        const std::atomic<bool>& cancel;
    };

    const Listing m_listing;
    LookAheadPool<Listing> m_pool;
};
