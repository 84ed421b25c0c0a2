// The pages of one writer run that are written and closed under temporary names beside their
// final names. Only when the whole run has been written are they moved to their names, the
// style sheet and the folder pages first and the main page last (the way rsync's
// --delay-updates does it); a run that fails or is cancelled removes them instead. Either way
// the old index stays whole until the new one is: a main page never links a folder page of
// another build.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"

struct CProjectSettings;
class PageFolders;

/// The closed temporaries of one writer run, waiting to be moved to their pages' names. Kept
/// compact for a million folder pages: a page is its key, its folder's place in a small table,
/// the suffixes of its temporary name and of its keeper's, and their inodes; only a page
/// written through a link keeps names.
///
/// A keeper is a second, temporary name of the page that a new page replaces, made while the
/// run writes. Moving a page over an old one that has no other name frees the old one's blocks
/// in the move, which takes far longer than the move and holds up the next move in that
/// folder; with the keeper the moves are quick, and the old pages are freed afterwards, when
/// their keepers are removed, on several threads at once.
class PendingPages {
public:
    /// Keys of the pages that are not folder pages (those are keyed by their folder id, >= 2).
    static constexpr uint64_t kStyleSheet = 0;  // TITLE.css beside the main page
    static constexpr uint64_t kMainPage = 1;    // TITLE + EXT

    /// An empty list for the pages of project p (which must outlive it), with room for expected
    /// pages made at once.
    PendingPages(const CProjectSettings& p, size_t expected);
    PendingPages(const PendingPages&) = delete;
    PendingPages& operator=(const PendingPages&) = delete;

    /// Records the closed temporary tmpName (inode ino) in folder that is to become page key: with
    /// name empty, its usual name (mode 3: in its usual page folder), else name in folder (a page
    /// that a link led elsewhere). keeper (empty: none) is the temporary second name of the old
    /// page there, whose inode is kept. Safe to call from several threads at once.
    void Add(uint64_t key, const SharedFolder& folder, const std::string& name,
             const std::string& tmpName, ino_t ino, const std::string& keeper, ino_t kept);

    /// Moves every recorded page to its name, each relative to the folder it was written in, the
    /// main page strictly last, and removes the keepers; mode 3 page folders are opened again
    /// through folders and must still be the folders written in. Returns "" or "path: reason" of
    /// the first failure: then the main page and every page not moved yet keep their previous
    /// version, and their temporaries are removed. The list is empty afterwards.
    std::string Commit(PageFolders& folders);

    /// Removes every recorded temporary and keeper, each by its name only while that name still
    /// leads to the file made or kept (RemoveTemporary). The list is empty afterwards.
    void Discard(PageFolders& folders);

private:
    // A folder that temporaries lie in: kept open, or (a mode 3 page folder) opened again by its
    // number when the pages are moved, with its identity to check.
    struct Place {
        SharedFolder folder;  // null for a page folder opened again
        uint64_t numbered;    // the page folder's number, when folder is null
        dev_t dev;
        ino_t ino;
    };
    // One page: key is the folder id, or kNamed plus an index into m_named; where holds the
    // place's index above the bits of the temporary name's suffix; keeper the keeper's suffix
    // with kHasKeeper, or 0.
    struct Entry {
        ino_t ino;
        uint64_t key;
        uint64_t where;
        uint64_t keeper;
        ino_t kept;
    };
    static constexpr uint64_t kNamed = uint64_t{1} << 63;
    static constexpr uint64_t kHasKeeper = uint64_t{1} << 63;

    // The place of folder, added when new; for a usual page folder of mode 3 (numbered, k set)
    // only its number is kept. Called with m_mutex held.
    uint32_t PlaceOf(const SharedFolder& folder, std::optional<uint64_t> k);
    // Moves (commit) or removes the temporaries of every entry; see Commit.
    std::string Finish(PageFolders& folders, bool commit);
    // The final name and the temporary name of entry.
    std::string FinalName(const Entry& entry) const;
    std::string TemporaryName(const Entry& entry) const;

    const CProjectSettings& m_project;
    std::mutex m_mutex;
    std::vector<Place> m_places;
    std::map<std::pair<dev_t, ino_t>, uint32_t> m_placeByIdentity;
    SharedFolder m_lastFolder;  // the folder of the last page added, and its place
    uint32_t m_lastPlace = 0;
    std::vector<Entry> m_entries;
    std::optional<Entry> m_main;
    std::vector<std::pair<std::string, std::string>> m_named;  // final and temporary names
};
