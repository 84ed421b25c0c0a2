// The pages of one writer run that are written and closed under temporary names beside their
// final names. Only when the whole run has been written are they moved to their names, the
// style sheet and the folder pages first and the main page last (the way rsync's
// --delay-updates does it); a run that fails or is cancelled removes them instead, and a move
// that fails puts back the pages moved before it. Either way the old index stays whole until
// the new one is: a main page never links a folder page of another build.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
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
/// run writes and kept until every page, the main page too, is in place: when a move fails,
/// the old pages of the pages moved before it take their names back from their keepers. Moving
/// a page over an old one that has no other name would also free the old one's blocks in the
/// move, which takes far longer than the move and holds up the next move in that folder; with
/// the keeper the moves are quick, and the old pages are freed afterwards, when their keepers
/// are removed, on several threads at once.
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
    /// that a link led elsewhere). replaces: an old page was at that name when the page was
    /// closed; keeper (empty: none) is the temporary second name of that old page, whose inode
    /// is kept. Safe to call from several threads at once.
    void Add(uint64_t key, const SharedFolder& folder, const std::string& name,
             const std::string& tmpName, ino_t ino, bool replaces, const std::string& keeper,
             ino_t kept);

    /// Moves every recorded page to its name, each relative to the folder it was written in:
    /// first the pages that can be taken back (an old page with a keeper, or none), then those
    /// whose old page has no keeper, the main page strictly last; then removes the keepers. Mode
    /// 3 page folders are opened again through folders and must still be the folders written
    /// in. Returns "" or "path: reason" of the first failure: then every page moved already is
    /// put back as it was, its old page from its keeper, a page that had none removed, each only
    /// while its name still leads to the page moved there (only a page moved over an old one
    /// without keeper stays new); the temporaries and keepers are removed. The list is empty
    /// afterwards.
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
    // with kHasKeeper, or kUnkept for an old page without keeper, and kMoved once the page is
    // at its name.
    struct Entry {
        ino_t ino;
        uint64_t key;
        uint64_t where;
        uint64_t keeper;
        ino_t kept;
    };
    static constexpr uint64_t kNamed = uint64_t{1} << 63;
    static constexpr uint64_t kHasKeeper = uint64_t{1} << 63;
    static constexpr uint64_t kUnkept = uint64_t{1} << 62;
    static constexpr uint64_t kMoved = uint64_t{1} << 61;
    // What is done to one entry in the open folder of its place.
    using Step = std::function<void(const OpenedFolder&, const Place&, Entry&)>;

    // The place of folder, added when new; for a usual page folder of mode 3 (numbered, k set)
    // only its number is kept. Called with m_mutex held.
    uint32_t PlaceOf(const SharedFolder& folder, std::optional<uint64_t> k);
    // The open folder of place, checked to be the folder written in; null with *error set
    // ("path: reason") when it cannot be opened or is another folder now.
    SharedFolder OpenPlace(PageFolders& folders, const Place& place, std::string* error) const;
    // Calls step on up to threads threads for the entries [begin, end) of m_entries, which are
    // sorted by place there, the places in turns of a bounded number of open folders; the
    // entries of a place that cannot be opened are left out, and the reason goes to unreached.
    void ForEachEntry(PageFolders& folders, size_t begin, size_t end, unsigned threads,
                      const Step& step, const std::function<void(std::string)>& unreached);
    // As ForEachEntry, for the main page when there is one.
    void ForMainPage(PageFolders& folders, const Step& step,
                     const std::function<void(std::string)>& unreached);
    // Leaves the name of entry as it was before the run: a page not moved loses its temporary,
    // a page moved gives way to its old page (from the keeper) or, when there was none, is
    // removed, each only while the names lead to the files of this run; the keeper goes.
    void TakeBack(const OpenedFolder& folder, const Place& place, const Entry& entry) const;
    // Removes the keeper of entry, when it has one, while its name leads to the old page.
    void RemoveKeeper(const OpenedFolder& folder, const Place& place, const Entry& entry) const;
    // Empties the list.
    void Clear();
    // The final name, the temporary name and the keeper's name of entry.
    std::string FinalName(const Entry& entry) const;
    std::string TemporaryName(const Entry& entry) const;
    static std::string KeeperName(const Entry& entry);
    // The identity of the file ino in the folder of place, as RemoveTemporary and RenameIfSame
    // check a name against.
    static struct stat FileAt(const Place& place, ino_t ino);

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
