// The part of a folder's scan that needs nothing but the folder's path and the project's rules:
// the listing, the verdict on every entry and the folder's sorted file records. It can run on
// any thread, ahead of the scanner, which then only counts and takes the folder in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/BuildInputs.h"
#include "index/IndexRecords.h"
#include "index/PathFilters.h"
#include "platform/DirectoryListing.h"

struct CProjectSettings;

/// The program's own output inside the source tree: what a build writes in its output folder,
/// and nothing else. Only entries of the output folder itself count, known by the folder's
/// device and inode wherever the scan meets it; their names are compared byte for byte, as the
/// file system tells them apart.
class OwnOutput {
public:
    /// The output of project p in the output folder with device dev and inode ino, as the build
    /// opened it; none when p has no complete output settings.
    OwnOutput(const CProjectSettings& p, uint64_t dev, uint64_t ino);
    /// The same for the folder that p's output path leads to now (WalkToFolder); none when it
    /// cannot be reached (a build then stops before its scan anyway).
    explicit OwnOutput(const CProjectSettings& p);

    /// True when the folder with device dev and inode ino is the output folder.
    bool IsOutputFolder(uint64_t dev, uint64_t ino) const {
        return m_active && dev == m_dev && ino == m_ino;
    }

    /// True when name, an entry of the output folder, is one that a build writes there: the
    /// main page TITLE + EXT, a numbered page TITLE + "-" + digits + EXT, the style sheet
    /// TITLE + ".css", the page folder TITLE + "--", the lock file or a temporary name
    /// (PackTemporaryName), which the build's sweep may remove.
    bool IsOwnName(std::string_view name) const;

private:
    bool m_active = false;
    uint64_t m_dev = 0, m_ino = 0;
    std::string m_title, m_ext, m_mainPage, m_styleSheet, m_pageFolder;
};

/// The folders a build has opened before its scan: the scan starts from these descriptors, so
/// that neither configured path is followed a second time.
struct ScanStart {
    int sourceFd = -1;  // the source folder (borrowed, open while the scan runs); -1: by its path
    bool outputKnown = false;  // the output folder's identity below is known
    uint64_t outputDev = 0;
    uint64_t outputIno = 0;
};

/// The project's rules for the entries of the source tree, read once per build. Read-only
/// afterwards, so that any number of threads may use it at once.
struct ScanRules {
    /// The rules of in's project; start gives the folders already open (by default none).
    explicit ScanRules(const BuildInputs& in, const ScanStart& start = {});
    ScanRules(const CProjectSettings& p, MimeTypesView types, const ScanStart& start = {});

    OwnOutput ownOutput;
    PathFilters filters;
    bool takeHidden;       // SOURCE/SYSTEM is not "N"
    bool takeSubfolders;   // SOURCE/SUBFOLDER is "Y"
    bool wantCustom;       // the custom column is shown
    bool customTitle;      // CCUSTOM/TITLE is "Y"
    bool customType;       // CCUSTOM/TYPE is "Y"
    MimeTypesView mime;    // the types of the custom column
    unsigned threads = 1;  // threads that examine the entries of a very large folder
    // The source folder's descriptor: every folder is opened below it, by its relative path when
    // its parent's descriptor is not kept; -1: by the folder's whole path.
    int sourceFd = -1;

    // How many bytes of a folder's path its trail keeps: one less than the longest exclude
    // pattern, so that every occurrence that reaches past the folder's path starts inside the
    // trail.
    size_t trailSize = 0;

    /// The trail of a folder from its whole path (ending in "/").
    PathTrail TrailOf(std::string_view path) const;
    /// The trail of the subfolder name of a folder with trail parent.
    PathTrail SubfolderTrail(const PathTrail& parent, std::string_view name) const;
};

/// What the scanner does with one entry of a listing.
enum class EntryVerdict : uint8_t {
    Skip,            // own output, or hidden/system or a folder that does not take part: uncounted
    Folder,          // a folder that passes the excludes (it may still lead back up the chain)
    ExcludedFolder,  // a folder that is counted but not entered
    File,            // a file taken into the index
    ExcludedFile,    // a file that is counted but not indexed
};

/// A folder listed and judged, ready to be taken into the index.
struct PreparedFolder {
    dirlist::DirListing listing;
    std::vector<EntryVerdict> verdicts;  // one per entry of the listing
    // The records of the files taken in, in natural order of names (equal names in listing
    // order); their names refer to listing.names.
    std::vector<FileEntry> files;
    std::vector<uint32_t> fileAt;  // listing position of each record of files
    // The trail of each entry judged Folder, in listing order.
    std::vector<PathTrail> subfolderTrails;
};

class FolderHandles;

/// Where a folder of the index lies. It refers to the folder's record (id, parent id, name and
/// chain of parents), which must stay in place while the place is in use.
struct FolderPlace {
    const FolderEntry* folder = nullptr;
    std::string_view sourcePath;  // the source folder's path (the root record's path)
    // The trail of its path when the parent's scan made it; a copy, since the scanner drops the
    // record's own once the folder is listed.
    PathTrail trail;

    /// The folder's full path, ending in "/" (empty for an empty source path and the root).
    std::string Path() const;
};

/// The place of folder in a tree whose source folder has path sourcePath.
FolderPlace PlaceOf(const FolderEntry& folder, std::string_view sourcePath);

/// Lists the folder at place and judges its entries by rules, making the file records with their
/// custom texts (titles read by name in the listed folder). With handles, the folder is opened
/// relative to its parent's descriptor when that is kept there (else by its relative path below
/// rules.sourceFd, or its full path without one), and its own descriptor is kept there when it
/// has subfolders to enter. The listing stops early when stop becomes set. Throws only what memory
/// exhaustion throws.
std::unique_ptr<PreparedFolder> PrepareFolder(const FolderPlace& place, const ScanRules& rules,
                                              const std::atomic<bool>* stop,
                                              FolderHandles* handles);

/// A folder path as the scanner lists it: with a trailing "/" added when it lacks one. An empty
/// path stays empty (and cannot be listed) rather than becoming the file-system root.
std::string ListingBase(const std::string& path);
