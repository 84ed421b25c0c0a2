// Threads that make the file rows of the folders ahead of the page writer, which then only
// copies them into its page: the rows of a large index are most of the writer's work.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CProjectSettings;
struct FolderEntry;

/// Makes the file rows (AppendFileRows) of folders in the order in which the writer asks for
/// them, at most a bounded number of bytes ahead of it.
class FileRowsAhead {
public:
    /// Starts workers threads for the folders of order (which must stay in place until the
    /// object is gone) that make rows by project (read only, also in place); they stop making
    /// rows once cancel becomes set.
    FileRowsAhead(const CProjectSettings& project, std::vector<const FolderEntry*> order,
                  unsigned workers, const std::atomic<bool>& cancel);
    /// Stops the threads and waits for them.
    ~FileRowsAhead();
    FileRowsAhead(const FileRowsAhead&) = delete;
    FileRowsAhead& operator=(const FileRowsAhead&) = delete;

    /// Appends the rows made for folder to page and returns true, waiting while a thread makes
    /// them; false when no thread has made or begun them (the caller makes them itself).
    bool Take(const FolderEntry& folder, std::string& page);

private:
    enum class State : uint8_t { Open, Making, Made, Gone };
    struct Slot {
        State state = State::Open;
        std::string rows;
    };

    void WorkerLoop();
    // True when a thread may take up the next folder (mutex_ held).
    bool HasWork() const;
    // Drops the rows made for the folders before position end that were never taken.
    void DropBefore(size_t end);

    const CProjectSettings& project_;
    const std::vector<const FolderEntry*> order_;
    std::vector<uint32_t> positionById_;  // position in order_ + 1 by folder id, 0 for none
    const std::atomic<bool>& cancel_;
    std::mutex mutex_;
    std::condition_variable room_;  // the writer took rows, or stop
    std::condition_variable made_;  // rows were made
    std::vector<Slot> slots_;       // by position in order_
    size_t next_ = 0;               // the next position a thread takes up
    size_t taken_ = 0;              // positions before this are behind the writer
    size_t readyBytes_ = 0;         // bytes of rows made and not yet taken
    size_t idle_ = 0;               // threads waiting for work
    size_t awaited_ = SIZE_MAX;     // the position the writer waits for, if any
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
