#include "writer/FileRowsAhead.h"

#include <exception>
#include <utility>

#include "index/IndexRecords.h"
#include "writer/FileRows.h"

namespace {

// Rows made and not yet taken stay below this many bytes (plus one folder per thread), and
// the threads run at most this many folders ahead of the writer.
constexpr size_t kMaxReadyBytes = size_t{1} << 20;
constexpr size_t kMaxFoldersAhead = 4096;
// Larger folders are left to the writer, which hands their rows to the page in pieces.
constexpr size_t kMaxFilesAhead = 2048;

}  // namespace

FileRowsAhead::FileRowsAhead(const CProjectSettings& project, std::vector<const FolderEntry*> order,
                             unsigned workers, const std::atomic<bool>& cancel)
    : project_(project), order_(std::move(order)), cancel_(cancel), slots_(order_.size()) {
    for (size_t i = 0; i < order_.size(); ++i) {
        const uint64_t id = order_[i]->id;
        if (id >= positionById_.size()) positionById_.resize(id + 1, 0);
        positionById_[id] = static_cast<uint32_t>(i + 1);
    }
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

FileRowsAhead::~FileRowsAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

bool FileRowsAhead::HasWork() const {
    return next_ < order_.size() && next_ < taken_ + kMaxFoldersAhead &&
           readyBytes_ < kMaxReadyBytes;
}

void FileRowsAhead::WorkerLoop() {
    FileRowScratch scratch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        room_.wait(lock, [this] { return stop_ || HasWork(); });
        --idle_;
        if (stop_ || cancel_.load(std::memory_order_relaxed)) return;
        const size_t at = next_++;
        // Waking one thread at a time, each waking the next while work is left, spares the
        // writer from waking them all for every folder it takes.
        if (idle_ > 0 && HasWork()) room_.notify_one();
        Slot& slot = slots_[at];
        const FolderEntry& folder = *order_[at];
        if (slot.state != State::Open || folder.files.size() > kMaxFilesAhead) continue;
        slot.state = State::Making;
        lock.unlock();
        std::string rows;
        bool made = true;
        try {
            AppendFileRows(project_, folder, scratch, rows);
        } catch (const std::exception&) {
            made = false;  // out of memory: the writer makes the rows itself
        }
        lock.lock();
        if (made && at >= taken_) {
            readyBytes_ += rows.size();
            slot.rows = std::move(rows);
            slot.state = State::Made;
        } else {
            slot.state = State::Gone;
        }
        if (awaited_ == at) made_.notify_one();
    }
}

void FileRowsAhead::DropBefore(size_t end) {
    for (size_t at = taken_; at < end; ++at) {
        Slot& slot = slots_[at];
        if (slot.state == State::Made) {
            readyBytes_ -= slot.rows.size();
            std::string().swap(slot.rows);
        }
        if (slot.state != State::Making) slot.state = State::Gone;
    }
}

bool FileRowsAhead::Take(const FolderEntry& folder, std::string& page) {
    const uint64_t id = folder.id;
    if (id >= positionById_.size() || positionById_[id] == 0) return false;
    const size_t at = positionById_[id] - 1;
    if (order_[at] != &folder) return false;
    bool took = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = slots_[at];
        awaited_ = at;
        made_.wait(lock, [&] { return slot.state != State::Making; });
        awaited_ = SIZE_MAX;
        if (slot.state == State::Made) {
            readyBytes_ -= slot.rows.size();
            page += slot.rows;
            std::string().swap(slot.rows);
            took = true;
        }
        slot.state = State::Gone;
        // The writer asks in order: the folders before this one are never asked for again.
        if (at >= taken_) {
            DropBefore(at);
            taken_ = at + 1;
        }
        if (idle_ > 0 && HasWork()) room_.notify_one();
    }
    return took;
}
