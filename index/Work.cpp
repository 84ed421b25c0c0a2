// The build driver: one build from the empty index to the freed index, on the calling thread or
// on a worker thread that another thread may cancel.
#include "index/Work.h"

#include <cstring>
#include <exception>
#include <iostream>

#include "data/ProjectSettings.h"
#include "index/FolderHandles.h"
#include "index/PreparedFolder.h"
#include "index/ScanPool.h"
#include "platform/FileIo.h"
#include "writer/FileRows.h"
#include "writer/FileRowsAhead.h"
#include "writer/OutputPage.h"
#include "writer/PageCloser.h"

namespace {

// Folder descriptors kept open during a scan for opening subfolders relative to their parent:
// enough for the folders on the way down and those just listed, far below the usual limit of
// 1,024 open files.
constexpr size_t kKeptFolderHandles = 256;

}  // namespace

CWork::CWork(const BuildInputs& inputs, IBuildObserver* observer)
    : m_inputs(inputs), m_observer(observer) {}

CWork::~CWork() {
    JoinBuildThread();
    StopRowsAhead();
}

void CWork::StopScanThreads() {
    m_pScanPool.reset();
    m_pScanRules.reset();
    m_pFolderHandles.reset();
}

void CWork::SubmitNewFolders(uint64_t firstNew) {
    const uint64_t end = NextFolderId();
    if (firstNew >= end) return;
    // The first of them in scan order is, as a rule, the very next folder the loop scans: the
    // loop lists that one itself rather than wait for a worker that has only just begun it.
    uint64_t next = firstNew;
    for (uint64_t id = firstNew + 1; id < end; ++id)
        if (NaturalCompare(FolderById(id)->relPath, FolderById(next)->relPath) < 0) next = id;
    // They go to the workers only now, after the parent's counter texts: what happens to a
    // folder before its parent's scan has ended is seen as on one thread.
    for (uint64_t id = firstNew; id < end; ++id)
        if (id != next) m_pScanPool->Submit(*FolderById(id));
}

void CWork::JoinBuildThread() {
    if (m_pThread && m_pThread->joinable()) m_pThread->join();
}

std::string BuildMessageText(const BuildInputs& inputs, int number, const char* silentWording) {
    return inputs.silent ? std::string(silentWording) : inputs.texts[number];
}

void CWork::ReportError(const std::string& message, const std::string& caption,
                        const std::string& reason) {
    m_bFailed = true;
    if (m_observer)
        m_observer->ShowError(message, caption, reason);
    else
        std::cerr << message << (reason.empty() ? "" : ": ") << reason << "\n";
    m_bCancel = true;
}

void CWork::BuildInMemoryIndex() {
    FreeIndex();
    const std::string& source = m_inputs.project.m_strSourceFolder;
    auto root = std::make_unique<FolderEntry>();
    root->name = "/";
    root->path = source;
    root->relPath = "/";
    root->id = 1;
    FolderEntry* const rootEntry = root.get();
    InsertFolder(std::move(root));

    // Workers list and judge the folders ahead of this loop; the loop itself takes every
    // folder in, one at a time and in the same order as on one thread.
    m_pScanRules = std::make_unique<ScanRules>(m_inputs);
    const unsigned threads = m_nScanThreads != 0 ? m_nScanThreads : ScanThreadCount();
    m_pScanRules->threads = threads;
    m_pFolderHandles = std::make_unique<FolderHandles>(kKeptFolderHandles);
    if (threads > 1)
        m_pScanPool =
            std::make_unique<ScanPool>(threads, *m_pScanRules, m_pFolderHandles.get(), m_bCancel);

    // A scanned folder's subfolders sort behind it (its relative path is their prefix), and
    // every folder before the first unscanned one is scanned: walking the ordered list once,
    // while the scanner inserts behind the current position, scans the folders in the same
    // order as restarting at the head for the first unscanned folder each time.
    for (auto next = m_folderOrder.begin(); next != m_folderOrder.end() && !m_bCancel; ++next) {
        FolderEntry& folder = **next;
        if (folder.scanned) continue;
        const uint64_t firstNew = NextFolderId();
        ScanFolder(folder);
        // An unreadable source folder would give an empty index that replaces a good one.
        if (&folder == rootEntry && LastListError() != 0)
            ReportError(BuildMessageText(m_inputs, 1804, "cannot list the source folder") + ": " +
                            source + ": " + std::strerror(LastListError()),
                        kBuildErrorCaption);
        if (m_pScanPool && !m_bCancel) SubmitNewFolders(firstNew);
    }
    StopScanThreads();
    FinishFolderList();

    if (!m_bCancel) AddSubtreeTotals(1, rootEntry->totalSize, rootEntry->totalCount);
    ApplySortOrders();
}

void CWork::BuildIndex() {
    // Two builds into one folder would mix their pages: a main page of one linking folder
    // pages of the other. The lock is on the folder itself, so the user's folder gains no file.
    const std::string outputFolder = OutputFolderPath(m_inputs.project);
    FolderLock outputLock(outputFolder);
    if (outputLock.busy()) {
        m_bOutputBusy = true;
        ReportError(m_inputs.texts[1850] + "\n" + outputFolder, kBuildErrorCaption);
    }
    try {
        if (!m_bOutputBusy) BuildInMemoryIndex();
        m_bCssWritten = false;
        const int32_t mode = m_inputs.project.m_nMode;
        if (!m_bCancel) {
            if (mode == 0 || mode == 1)
                WriteSinglePageIndex();
            else if (mode == 2 || mode == 3)
                WriteMultiPageIndex();
        }
    } catch (const std::exception& e) {
        // Nothing may escape a worker thread; the pages already written stay.
        ReportError(BuildMessageText(m_inputs, 1805, "the build stopped") + ": " + e.what(),
                    kBuildErrorCaption);
    }
    // A writer run that stopped early still finishes (or reports) the pages it closed.
    StopRowsAhead();
    ReportCloseError(true);
    FreeIndex();
    if (!m_inputs.silent && m_observer) m_observer->BuildEnded();
}

int BuildThreadProc(CWork* job) {
    job->BuildIndex();
    job->m_bThreadRunning = false;
    return 0;
}

void CWork::StartBuildThread() {
    if (m_pThread) return;
    m_bThreadRunning = true;
    m_pThread = std::make_unique<std::thread>(BuildThreadProc, this);
}
