#include "writer/FileRowsAhead.h"

#include <utility>

#include "index/IndexRecords.h"
#include "writer/FileRows.h"

namespace {

// Rows made and not yet taken stay below this many bytes (plus one folder per thread), and
// the threads have at most this many folders begun and not yet taken by the writer.
constexpr size_t kMaxReadyBytes = size_t{1} << 20;
constexpr size_t kMaxFoldersAhead = 4096;
// Larger folders are left to the writer, which hands their rows to the page in pieces.
constexpr size_t kMaxFilesAhead = 2048;

}  // namespace

int FileRowsAhead::Rows::Compare(const Job& a, const Job& b) const {
    return a.at < b.at ? -1 : a.at > b.at ? 1 : 0;
}

std::optional<std::string> FileRowsAhead::Rows::Run(const Job& job, Scratch& scratch) const {
    if (job.folder->files.size() > kMaxFilesAhead) return std::nullopt;
    std::string rows;
    AppendFileRows(project, *job.folder, scratch, rows);
    return rows;
}

FileRowsAhead::FileRowsAhead(const CProjectSettings& project, std::vector<const FolderEntry*> order,
                             unsigned workers, const std::atomic<bool>& cancel)
    : m_order(std::move(order)),
      m_rows{project},
      m_pool(m_rows, workers,
             LookAheadLimits{.maxBegun = kMaxFoldersAhead, .maxReadyWeight = kMaxReadyBytes},
             cancel) {
    for (size_t i = 0; i < m_order.size(); ++i) {
        const uint64_t id = m_order[i]->id;
        if (id >= m_positionById.size()) m_positionById.resize(id + 1, 0);
        m_positionById[id] = static_cast<uint32_t>(i + 1);
    }
    for (size_t i = 0; i < m_order.size(); ++i) m_pool.Submit(i, Rows::Job{i, m_order[i]});
}

FileRowsAhead::~FileRowsAhead() = default;

bool FileRowsAhead::Take(const FolderEntry& folder, std::string& page) {
    const uint64_t id = folder.id;
    if (id >= m_positionById.size() || m_positionById[id] == 0) return false;
    const size_t at = m_positionById[id] - 1;
    if (m_order[at] != &folder) return false;
    // The writer asks in order: the pool drops the rows of the folders before this one.
    auto taken = m_pool.Take(at);
    if (!taken.result) return false;
    page += *taken.result;
    return true;
}
