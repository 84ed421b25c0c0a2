// The build job: scans the source folder into the index, sorts it and hands it to the page
// writer. The same job runs behind the progress dialog of an interactive build (on a worker
// thread) and, without any window, in a silent build.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "data/BuildInputs.h"
#include "index/BuildObserver.h"
#include "index/FolderIndex.h"
#include "index/PreparedFolder.h"
#include "index/TreeScanner.h"
#include "writer/PageWriter.h"

struct WalkedFolder;

/// The language texts that refuse a link on the path of the output folder and of the source
/// folder, and the caption of both.
inline constexpr int kRefusedOutputLinkText = 1876;
inline constexpr int kRefusedSourceLinkText = 1877;
inline constexpr int kRefusedLinkCaption = 1878;

/// One build: the thread it runs on, its cancel flag and the order of its steps. It owns the
/// index, the scanner that fills it and the page writer that turns it into pages.
class CWork : private IWriterReports {
public:
    /// A job that builds from inputs (referred to, not copied: they must stay unchanged while
    /// the job runs) and reports to observer (may be null: nothing is reported).
    explicit CWork(const BuildInputs& inputs, IBuildObserver* observer = nullptr);
    /// Waits for a worker thread that is still running.
    ~CWork() override;
    CWork(const CWork&) = delete;
    CWork& operator=(const CWork&) = delete;

    // --- build fields -------------------------------------------------------------------
    std::atomic<bool> m_bCancel{false};      // set by the UI thread or by a failed page open
    std::unique_ptr<std::thread> m_pThread;  // the worker of a running interactive build
    std::atomic<bool> m_bThreadRunning{false};
    bool m_bOutputBusy = false;        // another build was writing the output folder
    bool m_bFailed = false;            // an error was reported: the index is incomplete
    bool m_bPageNamesRefused = false;  // a page name was refused: nothing was written
    unsigned m_nScanThreads = 0;  // threads that list folders and make rows; 0: ScanThreadCount()

    // --- the driver ---------------------------------------------------------------------
    /// Runs one whole build on the calling thread: scan, totals, sorts, pages, freeing; then,
    /// unless silent, tells the observer that the build has ended. A source folder that
    /// cannot be listed is reported through ReportError and nothing is written. The output
    /// folder is locked throughout (FolderLock); when another build holds it, that is reported
    /// (language text 1850 and the folder), m_bOutputBusy is set and nothing is scanned or
    /// written. An output folder that cannot be opened (text 1808) or locked (text 1809) is
    /// reported with the reason before anything is scanned, and nothing is written. Both folders
    /// are reached one name at a time (WalkToFolder); a link on either path that the build does
    /// not follow is reported (texts 1876 and 1877, with the link and its owner) before the scan,
    /// and nothing is written. A page name that cannot be made in the output folder (before the
    /// scan: the names known then; after it: the longest folder page) is reported before
    /// anything is written, and sets m_bPageNamesRefused.
    void BuildIndex();

    /// The part of the build before the page writer: the source folder reached one name at a
    /// time (a link that is not followed is reported, and nothing is scanned), root record, scan
    /// loop (until every folder is scanned or the build is cancelled), subtree totals unless
    /// cancelled, and the sort orders of the project. The index stays in place for the writer (or a
    /// test).
    void BuildInMemoryIndex();

    /// Starts BuildIndex on a worker thread (interactive builds); m_bThreadRunning is set until
    /// the worker has finished with the job. A job runs one build: a second call does nothing.
    void StartBuildThread();

    /// Waits for the worker thread, if one was started.
    void JoinBuildThread();

    /// Reports an error through the observer (or standard error when there is none), marks the
    /// build failed and sets the cancel flag. reason: see IBuildObserver::ShowError.
    void ReportError(const std::string& message, const std::string& caption,
                     const std::string& reason = "") override;

    /// The index of this build (filled by BuildInMemoryIndex, freed at the end of BuildIndex).
    FolderIndex& Index() { return m_index; }
    const FolderIndex& Index() const { return m_index; }
    /// The scanner that fills the index, with its counters.
    TreeScanner& Scanner() { return m_scanner; }
    const TreeScanner& Scanner() const { return m_scanner; }
    /// The page writer of this build.
    PageWriter& Writer() { return m_writer; }

private:
    bool Failed() const override { return m_bFailed; }
    // Reports the link of walk that is not followed: language text number in the window, else
    // silentWording, each with the link's path and owner.
    void ReportRefusedLink(const WalkedFolder& walk, int number, const char* silentWording);
    // Reports a page name that cannot be made (refusal: see PageNameRefusal) in a folder whose
    // names hold nameMax bytes, for a tree whose largest folder id is largestFolderId, and sets
    // m_bPageNamesRefused.
    void ReportPageNameRefusal(int refusal, uint64_t largestFolderId, size_t nameMax);
    // Frees the index and ends the scan's workers.
    void FreeIndex();

    const BuildInputs m_inputs;
    IBuildObserver* m_observer;
    FolderIndex m_index;
    TreeScanner m_scanner;
    PageWriter m_writer;
    ScanStart m_outputStart;  // the output folder as BuildIndex reached it, for the scan
};

/// The worker-thread procedure of an interactive build: runs the job's BuildIndex, then
/// clears its m_bThreadRunning. Returns 0.
int BuildThreadProc(CWork* job);
