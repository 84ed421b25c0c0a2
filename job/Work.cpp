// The build driver: one build from the empty index to the freed index, on the calling thread or
// on a worker thread that another thread may cancel.
#include "job/Work.h"

#include <fcntl.h>

#include <cstring>
#include <exception>
#include <iostream>

#include "data/ProjectSettings.h"
#include "index/ScanPool.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/Folders.h"

CWork::CWork(const BuildInputs& inputs, IBuildObserver* observer)
    : m_inputs(inputs),
      m_observer(observer),
      m_scanner(m_index, m_inputs, observer, m_bCancel),
      m_writer(m_index, m_inputs, m_bCancel, *this) {}

CWork::~CWork() { JoinBuildThread(); }

void CWork::JoinBuildThread() {
    if (m_pThread && m_pThread->joinable()) m_pThread->join();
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

void CWork::FreeIndex() {
    m_scanner.Stop();
    m_index.Free();
}

void CWork::BuildInMemoryIndex() {
    FreeIndex();
    const unsigned threads = m_nScanThreads != 0 ? m_nScanThreads : ScanThreadCount();
    // An unreadable source folder would give an empty index that replaces a good one.
    if (const int error = m_scanner.ScanTree(threads))
        ReportError(BuildMessageText(m_inputs, 1804, "cannot list the source folder") + ": " +
                        m_inputs.project.m_strSourceFolder + ": " + std::strerror(error),
                    kBuildErrorCaption);
    FolderEntry* const root = m_index.FolderById(1);
    if (!m_bCancel && root) m_index.AddSubtreeTotals(1, root->totalSize, root->totalCount);
    m_index.ApplySortOrders(m_inputs.project);
}

void CWork::BuildIndex() {
    // Two builds into one folder would mix their pages: a main page of one linking folder
    // pages of the other. A folder that cannot be locked is not written at all; a missing one
    // is found here, before a scan that could take minutes.
    const CProjectSettings& p = m_inputs.project;
    const std::string outputFolder = OutputFolderPath(p);
    FolderLock outputLock(outputFolder);
    // A title or extension that is no plain name would write and remove outside the folder; a
    // name too long for the folder's file system, found here, stops the build before the scan
    // instead of after it.
    const size_t nameMax =
        outputLock.folderFd() >= 0 ? folders::MaxNameSize(outputLock.folderFd()) : SIZE_MAX;
    if (const int refusal = PageNameRefusal(p, nameMax)) {
        ReportError(BuildMessageText(m_inputs, refusal,
                                     refusal == kPageNameNotPlainText
                                         ? "the page name is not one plain file name"
                                         : "the page name is too long for the output folder's "
                                           "file system") +
                        "\n" + p.m_strOutputTitle + p.m_strOutputExt,
                    kBuildErrorCaption);
    } else if (outputLock.busy()) {
        m_bOutputBusy = true;
        // The silent line names who holds it, where the system shows that.
        ReportError(m_inputs.texts[1850] + "\n" + outputFolder, kBuildErrorCaption,
                    outputLock.holder().empty() ? "" : "held by " + outputLock.holder());
    } else if (const int err = outputLock.folderError()) {
        ReportError(BuildMessageText(m_inputs, 1808, "cannot open the output folder") + ": " +
                        outputFolder + ": " + std::strerror(err),
                    kBuildErrorCaption);
    } else if (const int err = outputLock.lockError()) {
        ReportError(BuildMessageText(m_inputs, 1809, "cannot lock the output folder") + ": " +
                        outputFolder + kFolderLockName + ": " + std::strerror(err),
                    kBuildErrorCaption);
    }
    try {
        if (outputLock.held() && !m_bFailed) {
            // The pages go into the very folder that is locked, whatever its path leads to by
            // the time they are written.
            const int fd = fcntl(outputLock.folderFd(), F_DUPFD_CLOEXEC, 0);
            if (fd >= 0)
                m_writer.m_outputFolder = std::make_shared<const OpenedFolder>(fd, outputFolder);
            BuildInMemoryIndex();
        }
        m_writer.m_bCssWritten = false;
        m_writer.m_nThreads = m_nScanThreads;
        const int32_t mode = m_inputs.project.m_nMode;
        if (!m_bCancel) {
            if (mode == 0 || mode == 1)
                m_writer.WriteSinglePageIndex();
            else if (mode == 2 || mode == 3)
                m_writer.WriteMultiPageIndex();
        }
    } catch (const std::exception& e) {
        // Nothing may escape a worker thread; the pages already written stay.
        ReportError(BuildMessageText(m_inputs, 1805, "the build stopped") + ": " + e.what(),
                    kBuildErrorCaption);
    }
    // A writer run that stopped early still finishes (or reports) the pages it closed.
    m_writer.Finish();
    m_writer.m_outputFolder.reset();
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
