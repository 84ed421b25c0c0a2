// The build driver: one build from the empty index to the freed index, on the calling thread or
// on a worker thread that another thread may cancel.
#include "job/Work.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

#include "data/ProjectSettings.h"
#include "index/PreparedFolder.h"
#include "index/ScanPool.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/Folders.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"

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

void CWork::ReportRefusedLink(const WalkedFolder& walk, int number, const char* silentWording) {
    // One line in a silent build: the link as the walk spelled it, and who owns it.
    const std::string owner = LinkOwnerText(walk.linkOwner);
    ReportError(m_inputs.silent ? std::string(silentWording) + ": " +
                                      text::EscapeControls(walk.linkPath) + ", owned by " + owner
                                : m_inputs.texts[number] + "\n" +
                                      text::EscapeControls(walk.linkPath) + "\n" + owner,
                m_inputs.silent ? kBuildErrorCaption : m_inputs.texts[kRefusedLinkCaption]);
}

void CWork::ReportPageNameRefusal(int refusal, uint64_t largestFolderId, size_t nameMax) {
    const CProjectSettings& p = m_inputs.project;
    m_bPageNamesRefused = true;
    if (refusal != kPageNameTooLongText) {
        ReportError(
            BuildMessageText(m_inputs, refusal, "the page name is not one plain file name") + "\n" +
                text::EscapeControls(p.m_strOutputTitle + p.m_strOutputExt),
            kBuildErrorCaption);
        return;
    }
    const std::string silent = "OUTPUT/TITLE and OUTPUT/EXT make page names of up to " +
                               std::to_string(LongestPageNameSize(p, largestFolderId)) +
                               " bytes, longer than the " + std::to_string(nameMax) +
                               " that the output folder's file system allows: " +
                               text::EscapeControls(OutputFolderPath(p));
    ReportError(m_inputs.silent ? silent
                                : m_inputs.texts[refusal] + "\n" +
                                      text::EscapeControls(p.m_strOutputTitle + p.m_strOutputExt),
                m_inputs.silent ? kBuildErrorCaption : m_inputs.texts[refusal + 1]);
}

void CWork::BuildInMemoryIndex() {
    FreeIndex();
    const unsigned threads = m_nScanThreads != 0 ? m_nScanThreads : ScanThreadCount();
    // The source folder is reached once, one name at a time, and the whole scan starts from the
    // folder reached: a link that another user puts on its path later leads nowhere.
    const std::string& sourcePath = m_inputs.project.m_strSourceFolder;
    WalkedFolder source;
    if (sourcePath.empty())
        source.error = ENOENT;
    else
        source = WalkToFolder(sourcePath);
    int error = source.error;
    if (source.linkRefused) {
        ReportRefusedLink(source, kRefusedSourceLinkText,
                          "the path of the source folder leads through another user's link, "
                          "which the build does not follow");
        return;
    }
    if (error == 0) {
        ScanStart start = m_outputStart;
        start.sourceFd = source.fd.get();
        // An unreadable source folder would give an empty index that replaces a good one.
        error = m_scanner.ScanTree(threads, start);
    }
    if (error)
        ReportError(BuildMessageText(m_inputs, 1804, "cannot list the source folder") + ": " +
                        text::EscapeControls(sourcePath) + ": " + std::strerror(error),
                    kBuildErrorCaption);
    FolderEntry* const root = m_index.FolderById(1);
    if (!m_bCancel && root) m_index.AddSubtreeTotals(1, root->totalSize, root->totalCount);
    m_index.ApplySortOrders(m_inputs.project);
}

void CWork::BuildIndex() {
    // Two builds into one folder would mix their pages: a main page of one linking folder
    // pages of the other. A folder that cannot be locked is not written at all; a missing one
    // is found here, before a scan that could take minutes. The folder is reached once, one
    // name at a time (WalkToFolder): the lock, the pages and the scan's own-output rule all use
    // the folder reached, never its path again.
    const CProjectSettings& p = m_inputs.project;
    const std::string outputFolder = OutputFolderPath(p);
    // Names in messages have their control characters escaped: one message, one line.
    const std::string shownOutput = text::EscapeControls(outputFolder);
    WalkedFolder output = WalkToFolder(outputFolder);
    errno = output.error;
    FolderLock outputLock(output.fd.Release(), outputFolder);
    m_outputStart = ScanStart{};
    struct stat reached;
    if (outputLock.folderFd() >= 0 && fstat(outputLock.folderFd(), &reached) == 0) {
        m_outputStart.outputKnown = true;
        m_outputStart.outputDev = static_cast<uint64_t>(reached.st_dev);
        m_outputStart.outputIno = static_cast<uint64_t>(reached.st_ino);
    }
    // A title or extension that is no plain name would write and remove outside the folder; a
    // name too long for the folder's file system, found here, stops the build before the scan
    // instead of after it. What is known before the scan is checked now, the longest folder
    // page once the scan has counted the folders.
    const size_t nameMax =
        outputLock.folderFd() >= 0 ? folders::MaxNameSize(outputLock.folderFd()) : SIZE_MAX;
    if (output.linkRefused) {
        ReportRefusedLink(output, kRefusedOutputLinkText,
                          "the path of the output folder leads through another user's link, "
                          "which the build does not follow");
    } else if (const int refusal = PageNameRefusal(p, nameMax)) {
        ReportPageNameRefusal(refusal, 2, nameMax);
    } else if (outputLock.busy()) {
        m_bOutputBusy = true;
        // The silent line names who holds it, where the system shows that.
        ReportError(
            BuildMessageText(m_inputs, 1850, "another build is writing into this output folder") +
                (m_inputs.silent ? ": " : "\n") + shownOutput,
            kBuildErrorCaption,
            outputLock.holder().empty() ? "" : "held by " + outputLock.holder());
    } else if (const int err = outputLock.folderError()) {
        ReportError(BuildMessageText(m_inputs, 1808, "cannot open the output folder") + ": " +
                        shownOutput + ": " + std::strerror(err),
                    kBuildErrorCaption);
    } else if (outputLock.lockError() != 0) {
        ReportError(BuildMessageText(m_inputs, 1809, "cannot lock the output folder") + ": " +
                        shownOutput + kFolderLockName + ": " + outputLock.lockErrorText(),
                    kBuildErrorCaption);
    }
    const int32_t mode = m_inputs.project.m_nMode;
    try {
        if (outputLock.held() && !m_bFailed) {
            // The pages go into the very folder that is locked, whatever its path leads to by
            // the time they are written. Without a descriptor of its own the writer would open the
            // folder's path again: the build stops instead.
            const int fd = fcntl(outputLock.folderFd(), F_DUPFD_CLOEXEC, 0);
            const int dupError = errno;
            if (fd >= 0)
                m_writer.m_outputFolder = std::make_shared<const OpenedFolder>(fd, outputFolder);
            else
                ReportError(BuildMessageText(m_inputs, 1808, "cannot open the output folder") +
                                ": " + shownOutput + ": " + std::strerror(dupError),
                            kBuildErrorCaption);
            if (!m_bFailed) BuildInMemoryIndex();
            // The folder pages (modes 2 and 3) are numbered by folder: the longest name is known
            // now, and is checked before a single page is written.
            const uint64_t largest = m_index.NextFolderId() - 1;
            if (!m_bCancel && !PageNamesFit(p, nameMax, largest))
                ReportPageNameRefusal(kPageNameTooLongText, largest, nameMax);
        }
        m_writer.m_bCssWritten = false;
        m_writer.m_nThreads = m_nScanThreads;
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
    m_outputStart = ScanStart{};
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
