// The build job: scans the source folder into the index, sorts it and hands it to the page
// writer. The same job runs behind the progress dialog of an interactive build (on a worker
// thread) and, without any window, in a silent build.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/BuildInputs.h"
#include "index/IndexRecords.h"
#include "platform/NaturalCompare.h"

class FileRowsAhead;
class OutputPage;
struct FileRowScratch;
class PageCloser;
class FolderHandles;
class ScanPool;
struct PreparedFolder;
struct ScanRules;

/// The four counters of a build's scan, in the order in which a view lists them.
enum CounterField : int {
    kTotalFoldersField,    // folders met by the scanner
    kTotalFilesField,      // files met by the scanner
    kIndexedFoldersField,  // folders taken into the index
    kIndexedFilesField,    // files taken into the index
};

/// The number of CounterField values.
inline constexpr int kCounterFieldCount = 4;

/// What a build tells the outside world. The progress dialog implements it; tests record it.
/// A hash of a folder's device and inode (equal identities, equal hashes).
uint64_t IdentityHash(uint64_t dev, uint64_t ino);

class IBuildObserver {
public:
    virtual ~IBuildObserver() = default;
    /// A counter has a new value (interactive builds only); the view formats it.
    virtual void SetCounter(CounterField counter, uint64_t value) = 0;
    /// An error box: a page that cannot be opened, a source folder that cannot be listed.
    /// Shown in silent builds too (where it becomes one line on standard error). reason is the
    /// system's reason when the box's text does not give it (empty otherwise): not part of the
    /// box, but of the silent build's line.
    virtual void ShowError(const std::string& message, const std::string& caption,
                           const std::string& reason) = 0;
    /// The driver has returned (interactive builds only): the dialog's end handling may run.
    virtual void BuildEnded() = 0;
};

/// Caption of the error boxes the build raises itself.
inline constexpr const char* kBuildErrorCaption = "zelkgen";

/// The wording of a message the build raises itself: language text `number` in the window's
/// box, so that it follows the UI language; a silent build's line on standard error keeps
/// silentWording.
std::string BuildMessageText(const BuildInputs& inputs, int number, const char* silentWording);

/// One build: its counters and flags, the in-memory index, and the page writer that turns the
/// index into pages. Runs on the calling thread or on a worker thread of its own.
class CWork {
public:
    /// A job that builds from inputs (referred to, not copied: they must stay unchanged while
    /// the job runs) and reports to observer (may be null: nothing is reported).
    explicit CWork(const BuildInputs& inputs, IBuildObserver* observer = nullptr);
    /// Waits for a worker thread that is still running.
    ~CWork();
    CWork(const CWork&) = delete;
    CWork& operator=(const CWork&) = delete;

    // --- build fields -------------------------------------------------------------------
    std::atomic<bool> m_bCancel{false};      // set by the UI thread or by a failed page open
    std::unique_ptr<std::thread> m_pThread;  // the worker of a running interactive build
    std::atomic<bool> m_bThreadRunning{false};
    uint64_t m_nTotalFolders = 0;           // folders met by the scanner
    uint64_t m_nTotalFiles = 0;             // files met by the scanner
    uint64_t m_nIndexedFolders = 0;         // folders taken into the index
    uint64_t m_nIndexedFiles = 0;           // files taken into the index
    bool m_bOutputBusy = false;             // another build was writing the output folder
    bool m_bFailed = false;                 // an error was reported: the index is incomplete
    unsigned m_nScanThreads = 0;            // threads that list folders; 0: ScanThreadCount()
    std::unique_ptr<OutputPage> m_pOutput;  // the page being written
    std::unique_ptr<PageCloser> m_pCloser;  // finishes the closed pages of a writer run
    bool m_bCssWritten = false;             // the external style sheet was written in this build
    std::string m_strCss;  // the filled style sheet of this build; empty until the first head

    // --- the driver ---------------------------------------------------------------------
    /// Runs one whole build on the calling thread: scan, totals, sorts, pages, freeing; then,
    /// unless silent, tells the observer that the build has ended. A source folder that
    /// cannot be listed is reported through ReportError and nothing is written. The output
    /// folder is locked throughout; when another build holds it, that is reported (language
    /// text 1850 and the folder), m_bOutputBusy is set and nothing is scanned or written.
    void BuildIndex();

    /// The part of the build before the page writer: root record, scan loop (until every
    /// folder is scanned or the build is cancelled), subtree totals unless cancelled, and the
    /// sort orders of the project. The index stays in place for the writer (or a test).
    void BuildInMemoryIndex();

    /// Starts BuildIndex on a worker thread (interactive builds); m_bThreadRunning is set until
    /// the worker has finished with the job. A job runs one build: a second call does nothing.
    void StartBuildThread();

    /// Waits for the worker thread, if one was started.
    void JoinBuildThread();

    // --- the index ------------------------------------------------------------------------
    /// Inserts a folder in natural order of its relative path, behind every entry that
    /// compares equal. Its id must be NextFolderId(). Takes ownership; returns true.
    bool InsertFolder(std::unique_ptr<FolderEntry> folder);

    /// The largest folder id in the list plus one.
    uint64_t NextFolderId() const { return m_folderById.size() + 1; }

    /// Adds the totals of every folder below id to size and count, completing each such
    /// folder's own totals over its subtree first. Returns true.
    bool AddSubtreeTotals(uint64_t id, uint64_t& size, uint64_t& count);

    /// Lists one folder: inserts its subfolders and files as the project's filters allow,
    /// updates the counters and marks the folder scanned, also when it cannot be listed.
    /// Returns true.
    bool ScanFolder(FolderEntry& folder);

    /// errno of the last ScanFolder whose listing could not be started, 0 when it could.
    int LastListError() const { return m_nLastListError; }

    // The sort orders; folder sorts work on Folders() and rebuild the child lists, file sorts
    // on the file list of every folder. Entries equal in both keys keep their order.
    void SortFoldersByNameDesc();  // relative path descending
    void SortFoldersByDateAsc();   // oldest first, ties by relative path ascending
    void SortFoldersByDateDesc();  // newest first, ties by relative path ascending
    void SortFoldersBySizeAsc();   // smallest subtree first, ties by relative path ascending
    void SortFoldersBySizeDesc();  // largest subtree first, ties by relative path ascending
    void SortFilesByNameDesc();    // name descending
    void SortFilesByDateAsc();     // oldest first, ties by name ascending
    void SortFilesByDateDesc();    // newest first, ties by name ascending
    void SortFilesBySizeAsc();     // smallest first, ties by name ascending
    void SortFilesBySizeDesc();    // largest first, ties by name ascending

    /// Runs the folder sort chosen by SORT/FOLDERS, then the file sort chosen by SORT/FILES
    /// ("ND", "DA", "DD", "SA", "SD", exact case); any other code keeps the natural order.
    void ApplySortOrders();

    /// The folder list in list order (valid once the scan loop has ended).
    const std::vector<FolderEntry*>& Folders() const { return m_folderList; }
    /// The folder with that id, or null.
    FolderEntry* FolderById(uint64_t id) const {
        return id >= 1 && id <= m_folderById.size() ? m_folderById[id - 1].get() : nullptr;
    }
    /// The children of a folder in list order (valid once the scan loop has ended).
    const std::vector<FolderEntry*>& Children(uint64_t id) const;

    // --- the page writer ------------------------------------------------------------------
    /// Output modes 0 and 1: the main page. False when the main page cannot be opened.
    bool WriteSinglePageIndex();
    /// Output modes 2 and 3: one page per folder. False when the main page cannot be opened.
    bool WriteMultiPageIndex();

    /// Reports an error through the observer (or standard error when there is none), marks the
    /// build failed and sets the cancel flag. reason: see IBuildObserver::ShowError.
    void ReportError(const std::string& message, const std::string& caption,
                     const std::string& reason = "");

    /// Ends the growth of the folder list: records its order into Folders() and the child
    /// lists. Run by the driver after the scan loop; tests that build an index by hand call it.
    void FinishFolderList();

    /// Rebuilds the child lists from the current order of Folders() (after a folder sort).
    void RebuildChildLists();

    /// Frees every record.
    void FreeIndex();

    // --- page writer: pages, head, sections, rows (writer/) ---------------------------------
    /// Opens the page at path as the one open page (UTF-8 with byte-order mark). False when a
    /// page is open already (silently) or the file cannot be opened (error box, cancel set).
    bool OpenOutputFile(const std::string& path);
    /// Writes text to the open page, each line feed as CR LF. False when no page is open.
    bool WriteOutput(std::string_view text);
    /// The document head from the document type to "</head>\n" for the plain-text title and
    /// the base address (empty: none); writes the external style sheet once per build.
    std::string BuildHtmlHead(const std::string& title, const std::string& base);
    /// Writes the section of folder id and, except in mode 1, those of its shown subfolders,
    /// depth-first. False when cancelled, unknown, not shown or its page cannot be opened.
    bool WriteFolderSection(uint64_t id);
    /// Writes the top, up and subfolder rows of folder's table. False when cancelled.
    bool WriteFolderRows(const FolderEntry& folder, bool multiPage);
    /// Writes one row per file of folder into the open page. False when cancelled.
    bool WriteFileRows(const FolderEntry& folder);
    /// Mode 1: the file rows of folder id and of every folder below it. False when cancelled.
    bool WriteFileRowsRecursive(uint64_t id);
    /// Writes the creation line that ends a page, when the project asks for it.
    void WriteFooter();
    /// Writes the head for title and base (see BuildHtmlHead) and the start of the body.
    void WritePageStart(const std::string& title, const std::string& base);
    /// Writes the footer and the end of the body and the document.
    void WritePageEnd();

    /// The clock of the footer's creation date, in seconds since 1970; the system clock when
    /// empty (tests set a fixed time).
    std::function<int64_t()> m_clock;

private:
    // Page writer helpers (writer/).
    // Starts the threads that make file rows ahead of the writer, when the build has more
    // than one thread; StopRowsAhead ends them.
    void StartRowsAhead();
    void StopRowsAhead();
    void ClosePage();
    // Reports the first page that the closer failed to finish, after waiting for every queued
    // page when wait is set; with wait, the closer of the writer run ends.
    void ReportCloseError(bool wait);
    // Mode 3: creates the folder of numbered page folders and one folder per thousand ids.
    void CreateLargeVolumeFolders();
    // Writes the external style sheet beside the main page, in US-ASCII. A sheet that cannot be
    // opened is reported like a page (the build fails); later write failures are ignored.
    void WriteStyleSheet(const std::string& css);
    // Moves the prepared file records of folder (those before listing position reached, where
    // a cancel stopped the walk) and their name block into the folder.
    void TakeFiles(FolderEntry& folder, PreparedFolder& prepared, size_t reached);
    // Hands the folders from id firstNew on, just made by a scan, to the scan threads.
    void SubmitNewFolders(uint64_t firstNew);
    // Ends the scan threads of the build, if any run.
    void StopScanThreads();
    // True when a folder with that device and inode is folder or one of its ancestors, so
    // entering it again would walk in a circle.
    bool IsOnFolderChain(const FolderEntry& folder, uint64_t dev, uint64_t ino) const;

    const BuildInputs m_inputs;
    IBuildObserver* m_observer;
    // The buffers of the file rows this thread makes, reused so that rows allocate nothing;
    // the threads that make the rows of later folders meanwhile; one folder's rows as bytes.
    std::unique_ptr<FileRowScratch> m_pRowScratch;
    std::unique_ptr<FileRowsAhead> m_pRowsAhead;
    std::string m_rowText;
    // Every folder record, owned, at index id - 1.
    std::vector<std::unique_ptr<FolderEntry>> m_folderById;
    // Device and inode of every folder that was listed, at index id - 1 (0, 0 until then).
    std::vector<std::pair<uint64_t, uint64_t>> m_folderIdentity;
    // A hash of every identity in m_folderIdentity: a folder whose identity was never listed
    // cannot lead back up its chain, so the walk to the root is needed only on a hit.
    std::unordered_set<uint64_t> m_listedIdentities;
    // The folder list while it grows: natural order of relPath, equal keys in insertion order.
    struct RelPathLess {
        bool operator()(const FolderEntry* a, const FolderEntry* b) const {
            return NaturalCompare(a->relPath, b->relPath) < 0;
        }
    };
    std::multiset<FolderEntry*, RelPathLess> m_folderOrder;
    std::vector<FolderEntry*> m_folderList;
    std::vector<std::vector<FolderEntry*>> m_children;  // at index id - 1
    int m_nLastListError = 0;
    // The project's rules for entries and the workers that list folders ahead of the scan
    // loop; both live only while BuildInMemoryIndex runs.
    std::unique_ptr<ScanRules> m_pScanRules;
    std::unique_ptr<ScanPool> m_pScanPool;
    std::unique_ptr<FolderHandles> m_pFolderHandles;  // during a scan
};

/// The worker-thread procedure of an interactive build: runs the job's BuildIndex, then
/// clears its m_bThreadRunning. Returns 0.
int BuildThreadProc(CWork* job);

/// Inserts a file into its folder's list in natural order of names, behind equal names.
/// Returns true.
bool InsertFile(FileEntry file, FolderEntry& folder);

/// Puts a folder's file list into natural order of names; equal names keep their order.
void SortFilesNaturally(std::vector<FileEntry>& files);
