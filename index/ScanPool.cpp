#include "index/ScanPool.h"

#include <chrono>
#include <cstdlib>
#include <exception>

#include "platform/NaturalCompare.h"

namespace {

// Workers begin no further folder while the folders they have prepared and the scanner has not
// yet taken hold this many entries: enough to keep every worker busy, small beside the index.
constexpr size_t kMaxReadyEntries = size_t{1} << 15;

// How often a scanner that waits for a worker looks at the cancel flag.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);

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

bool ScanPool::ScanOrder::operator()(const Job* a, const Job* b) const {
    const int order = NaturalCompare(a->relPath, b->relPath);
    return order < 0 || (order == 0 && a->id < b->id);
}

ScanPool::ScanPool(unsigned workers, const ScanRules& rules, FolderHandles* handles,
                   const std::atomic<bool>& cancel)
    : rules_(rules), handles_(handles), cancel_(cancel) {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

ScanPool::~ScanPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void ScanPool::Submit(const FolderEntry& folder) {
    auto job = std::make_unique<Job>();
    job->id = folder.id;
    job->relPath = folder.relPath;
    job->place = PlaceOf(folder);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Job* raw = job.get();
        if (!jobs_.emplace(folder.id, std::move(job)).second) return;
        queue_.insert(raw);
    }
    workAvailable_.notify_one();
}

void ScanPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] {
            return stop_ || (!queue_.empty() && readyEntries_ < kMaxReadyEntries);
        });
        if (stop_) return;
        if (cancel_.load(std::memory_order_relaxed)) {
            // Nothing more will be taken; wait for the end without listing anything.
            queue_.clear();
            continue;
        }
        Job* job = *queue_.begin();
        queue_.erase(queue_.begin());
        job->state = State::Running;
        lock.unlock();
        std::unique_ptr<PreparedFolder> result;
        try {
            result = PrepareFolder(job->place, rules_, &cancel_, handles_);
        } catch (const std::exception&) {
            // Out of memory: the scanner prepares the folder itself and meets the failure there.
        }
        lock.lock();
        if (result) readyEntries_ += result->listing.entries.size();
        job->result = std::move(result);
        job->state = State::Done;
        if (awaited_ == job->id) jobDone_.notify_one();
    }
}

std::unique_ptr<PreparedFolder> ScanPool::Take(uint64_t id) {
    std::unique_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return nullptr;
        Job* raw = it->second.get();
        if (raw->state == State::Queued) queue_.erase(raw);
        while (raw->state == State::Running) {
            if (cancel_.load(std::memory_order_relaxed)) {
                awaited_ = 0;
                return nullptr;
            }
            awaited_ = id;
            jobDone_.wait_for(lock, kCancelPoll);
        }
        awaited_ = 0;
        job = std::move(it->second);
        jobs_.erase(it);
        const size_t before = readyEntries_;
        if (job->result) readyEntries_ -= job->result->listing.entries.size();
        // Workers wait for room only while the ready entries are at the limit.
        if (before >= kMaxReadyEntries && readyEntries_ < kMaxReadyEntries) {
            lock.unlock();
            workAvailable_.notify_all();
        }
    }
    if (job->result) return std::move(job->result);
    // No worker has begun it (or its worker ran out of memory): this thread lists it now.
    return PrepareFolder(job->place, rules_, &cancel_, handles_);
}
