// Threads that make the file rows of the folders ahead of the page writer, which then only
// copies them into its page: the rows of a large index are most of the writer's work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/LookAheadPool.h"
#include "writer/FileRows.h"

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
    // What the threads do: make the rows of one folder.
    struct Rows {
        struct Job {
            size_t at;  // position in the writer's order
            const FolderEntry* folder;
        };
        using Result = std::string;
        using Scratch = FileRowScratch;

        const CProjectSettings& project;  // read by every thread, fixed for the build

        int Compare(const Job& a, const Job& b) const;
        std::optional<Result> Run(const Job& job, Scratch& scratch) const;
        size_t Weight(const Result& rows) const { return rows.size(); }
    };

    const std::vector<const FolderEntry*> m_order;
    std::vector<uint32_t> m_positionById;  // position in m_order + 1 by folder id, 0 for none
    const Rows m_rows;
    LookAheadPool<Rows> m_pool;  // jobs by position in m_order
};
