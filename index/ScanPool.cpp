#include "index/ScanPool.h"

#include <cstdlib>
#include <thread>
#include <utility>

namespace {

// Workers begin no further folder while the folders they have prepared and the scanner has not
// yet taken hold this many entries: enough to keep every worker busy, small beside the index.
constexpr size_t kMaxReadyEntries = size_t{1} << 15;

constexpr unsigned kMaxThreadsByDefault = 16;
constexpr unsigned kMaxThreads = 64;

}  // namespace

unsigned ScanThreadCount() {
    if (const char* value = std::getenv("ZELK_SCAN_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && n >= 1 && n <= static_cast<long>(kMaxThreads))
            return static_cast<unsigned>(n);
    }
    const unsigned cpus = std::thread::hardware_concurrency();
    if (cpus == 0) return 1;
    return cpus < kMaxThreadsByDefault ? cpus : kMaxThreadsByDefault;
}

int ScanPool::Listing::Compare(const Job& a, const Job& b) const {
    return CompareRelPaths(*a.place.folder, *b.place.folder);
}

std::optional<ScanPool::Listing::Result> ScanPool::Listing::Run(const Job& job, Scratch&) const {
    Result result = PrepareFolder(job.place, rules, &cancel, handles);
    // Without a result the scanner prepares the folder itself.
    if (!result) return std::nullopt;
    return result;
}

size_t ScanPool::Listing::Weight(const Result& result) const {
    return result->listing.entries.size();
}

ScanPool::ScanPool(unsigned workers, const ScanRules& rules, FolderHandles* handles,
                   const std::atomic<bool>& cancel)
    : m_listing{rules, handles, cancel},
      m_pool(m_listing, workers, LookAheadLimits{.maxReadyWeight = kMaxReadyEntries}, cancel) {}

ScanPool::~ScanPool() = default;

void ScanPool::Submit(const FolderEntry& folder, std::string_view sourcePath) {
    m_pool.Submit(folder.id, Listing::Job{PlaceOf(folder, sourcePath)});
}

std::unique_ptr<PreparedFolder> ScanPool::Take(uint64_t id) {
    auto taken = m_pool.Take(id);
    if (taken.result) return std::move(*taken.result);
    if (!taken.job) return nullptr;
    // No worker has begun it (or its worker ran out of memory): this thread lists it now.
    return PrepareFolder(taken.job->place, m_listing.rules, &m_listing.cancel, m_listing.handles);
}
