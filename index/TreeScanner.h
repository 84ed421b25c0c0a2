// The folder scanner: lists the folders of the source tree and takes their subfolders and
// files into the index as the project's rules allow, with workers that list ahead of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/BuildInputs.h"
#include "index/BuildObserver.h"
#include "index/FolderIndex.h"

class FolderHandles;
class ScanPool;
struct PreparedFolder;
struct ScanRules;
struct ScanStart;

/// Fills a FolderIndex from the source folder of its inputs and counts what it meets.
class TreeScanner {
public:
    /// A scanner that inserts into index, reads inputs (both must outlive it), reports its
    /// counters to observer unless the build is silent (observer may be null), and stops once
    /// cancel becomes set.
    TreeScanner(FolderIndex& index, const BuildInputs& inputs, IBuildObserver* observer,
                const std::atomic<bool>& cancel);
    /// Ends the workers, if any run.
    ~TreeScanner();
    TreeScanner(const TreeScanner&) = delete;
    TreeScanner& operator=(const TreeScanner&) = delete;

    uint64_t m_nTotalFolders = 0;    // folders met
    uint64_t m_nTotalFiles = 0;      // files met
    uint64_t m_nIndexedFolders = 0;  // folders taken into the index
    uint64_t m_nIndexedFiles = 0;    // files taken into the index

    /// Inserts the root record for the source folder into the empty index and scans folders
    /// until every folder is scanned or the build is cancelled, with threads threads listing
    /// ahead (one: none); then finishes the folder list. Returns the errno of the source
    /// folder's listing, 0 when it could be listed. The scan starts from the folders that the
    /// build has opened (start); a folder start does not give is reached by its path.
    int ScanTree(unsigned threads, const ScanStart& start);

    /// Lists one folder: inserts its subfolders and files as the project's filters allow,
    /// updates the counters and marks the folder scanned, also when it cannot be listed.
    /// Returns true.
    bool ScanFolder(FolderEntry& folder);

    /// errno of the last ScanFolder whose listing could not be started, 0 when it could.
    int LastListError() const { return m_nLastListError; }

    /// Ends the workers and drops the rules of a scan.
    void Stop();

private:
    // Moves the prepared file records of folder (those before listing position reached, where
    // a cancel stopped the walk) and their name block into the folder.
    void TakeFiles(FolderEntry& folder, PreparedFolder& prepared, size_t reached);
    // The path of the source folder: that of the index's root record.
    std::string_view SourcePath() const;
    // The full path of folder as the user knows it: the source folder's path and the folder's
    // relative path, without a trailing "/".
    std::string FolderPathForUser(const FolderEntry& folder) const;
    // Hands the folders from id firstNew on, just made by the scan of one folder, to the
    // workers.
    void SubmitNewFolders(uint64_t firstNew);

    FolderIndex& m_index;
    const BuildInputs& m_inputs;
    IBuildObserver* m_observer;
    const std::atomic<bool>& m_bCancel;
    int m_nLastListError = 0;
    // The project's rules for entries and the workers that list folders ahead of the scan
    // loop; both live only while ScanTree runs.
    std::unique_ptr<ScanRules> m_pScanRules;
    std::unique_ptr<ScanPool> m_pScanPool;
    std::unique_ptr<FolderHandles> m_pFolderHandles;  // during a scan
};
