// The folders that one writer run writes its pages into: the output folder and, in mode 3, the
// folder of page folders (TITLE--) and one page folder per thousand ids (TITLE--/K). Each is
// opened once, every page folder relative to its parent, and the pages are then made, replaced
// and removed relative to these descriptors: a name swapped for a link during the build leads
// no page elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/FileIo.h"

struct CProjectSettings;

/// The open folders of the pages of one writer run.
class PageFolders {
public:
    /// The folders of the pages of project p (which must outlive it), in the output folder
    /// given, or else in the one opened at the first use; none other is opened yet.
    explicit PageFolders(const CProjectSettings& p, SharedFolder output = nullptr);

    /// The output folder: the one given, or opened at the first call (following links: the
    /// folder the user named). Null with *err set when it cannot be opened.
    SharedFolder Output(int* err);

    /// Mode 3: makes where missing and opens the folder of page folders and the page folders 0
    /// to lastK, each relative to its parent, never through a link and only when it is the
    /// user's own (OpenedFolder::OpenOwnSubfolder). Returns 0, or the errno of the first that
    /// fails (EACCES for a link or another user's folder) with its path in *failed.
    int MakeNumbered(uint64_t lastK, std::string* failed);

    /// Mode 3: page folder k (the pages of the ids from k * 1000 to k * 1000 + 999), kept open
    /// since MakeNumbered or opened again as it opens them, but never made. Null with *err set
    /// when it cannot be opened or is refused.
    SharedFolder Numbered(uint64_t k, int* err);

private:
    // The folder of page folders, opened (and, with make, made) when it is not open yet.
    SharedFolder NumberedRoot(bool make, int* err);

    const CProjectSettings& m_project;
    SharedFolder m_output;
    SharedFolder m_numberedRoot;
    // The page folders opened last, at k modulo their count: each page folder of a tree of up
    // to that many thousand folders is opened once; a larger tree opens a page folder again
    // when its pages come after those of another with the same place, with a bounded number of
    // descriptors open.
    static constexpr size_t kKeptNumbered = 64;
    std::array<std::pair<uint64_t, SharedFolder>, kKeptNumbered> m_numbered;
};
