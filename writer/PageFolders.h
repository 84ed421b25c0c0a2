// The folders that one writer run writes its pages into: the output folder and, in mode 3, the
// folder of page folders (TITLE--) and one page folder per thousand ids (TITLE--/K). Each is
// opened once, every page folder relative to its parent and made only when the first page goes
// into it, and the pages are then made, replaced and removed relative to these descriptors: a
// name swapped for a link during the build leads no page elsewhere.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

    /// Mode 3: page folder k (the pages of the ids from k * 1000 to k * 1000 + 999), kept open
    /// or opened again, and with make set made first where it (or the folder of page folders)
    /// is missing. Each is opened relative to its parent, never through a link and only when it
    /// is the user's own (OpenedFolder::OpenOwnSubfolder). Null with *err set (EACCES for a
    /// link or another user's folder) and the path of the folder that failed in *failed.
    SharedFolder Numbered(uint64_t k, bool make, int* err, std::string* failed);

    /// Removes again, each relative to its parent, the page folders that this run made and that
    /// are still empty and still the folders made, then the folder of page folders likewise: a
    /// run that failed leaves no folder of its own behind.
    void RemoveEmptyMadeFolders();

private:
    // The folder of page folders, opened (and, with make, made) when it is not open yet.
    SharedFolder NumberedRoot(bool make, int* err);

    // A folder made by this run: its name in its parent and its identity.
    struct MadeFolder {
        std::string name;
        dev_t dev;
        ino_t ino;
    };
    // The identity of folder, just made as name; nothing when it cannot be read.
    static std::optional<MadeFolder> Made(const std::string& name, const OpenedFolder& folder);

    const CProjectSettings& m_project;
    SharedFolder m_output;
    SharedFolder m_numberedRoot;
    std::vector<MadeFolder> m_made;        // page folders made by this run, in TITLE--
    std::optional<MadeFolder> m_madeRoot;  // TITLE-- when this run made it
    // The page folders opened last, at k modulo their count: each page folder of a tree of up
    // to that many thousand folders is opened once; a larger tree opens a page folder again
    // when its pages come after those of another with the same place, with a bounded number of
    // descriptors open.
    static constexpr size_t kKeptNumbered = 64;
    std::array<std::pair<uint64_t, SharedFolder>, kKeptNumbered> m_numbered;
};
