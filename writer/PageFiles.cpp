// The page files of a build: the two entry points of the writer, the start and end of a writer
// run, the one open page and the footer that ends a page.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "data/Version.h"
#include "index/FolderIndex.h"
#include "index/ScanPool.h"
#include "platform/FileIo.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"
#include "writer/FileRows.h"
#include "writer/FileRowsAhead.h"
#include "writer/OutputPage.h"
#include "writer/PageCloser.h"
#include "writer/PageFolders.h"
#include "writer/PageNames.h"
#include "writer/PageWriter.h"
#include "writer/PendingPages.h"
#include "writer/ValueFormat.h"

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Removes what killed builds left: the temporaries beside the main page (the style sheet's
// among them) and in every numbered page folder of this title, also those that this build will
// not write (a build of a bigger tree, or in mode 3 before). A killed build leaves its closed
// pages there under temporary names, unlocked; those of a running build are safe, since it
// holds the output folder's lock, which this build holds now. Every step goes from the output
// folder's descriptor by one plain name, and no link is followed, so that nothing outside the
// output folder is reached.
void RemoveStaleTemporariesOfTitle(const CProjectSettings& p, const OpenedFolder& output) {
    if (!IsPlainPageName(p.m_strOutputTitle, p.m_strOutputExt)) return;
    RemoveStaleTemporaries(output.fd());
    constexpr int kSubfolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int pageFoldersFd = openat(output.fd(), (p.m_strOutputTitle + "--").c_str(), kSubfolder);
    if (pageFoldersFd < 0) return;
    DIR* dir = fdopendir(pageFoldersFd);
    if (!dir) {
        close(pageFoldersFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const int pageFolderFd = openat(dirfd(dir), entry->d_name, kSubfolder);
        if (pageFolderFd < 0) continue;
        RemoveStaleTemporaries(pageFolderFd);
        close(pageFolderFd);
    }
    closedir(dir);
}

}  // namespace

PageWriter::PageWriter(const FolderIndex& index, const BuildInputs& inputs,
                       const std::atomic<bool>& cancel, IWriterReports& reports)
    : m_index(index), m_inputs(inputs), m_bCancel(cancel), m_reports(reports) {}

PageWriter::~PageWriter() { StopRowsAhead(); }

void PageWriter::ReportError(const std::string& message, const std::string& caption,
                             const std::string& reason) {
    m_reports.ReportError(message, caption, reason);
}

void PageWriter::StartRun() {
    // A run opens its folders afresh: the output folder may have been replaced since the last.
    m_pFolders.reset();
    const int mode = m_inputs.project.m_nMode;
    // One page per folder in modes 2 and 3 (ids count up from 1 without gaps), and the sheet.
    const size_t expected =
        mode == 2 || mode == 3 ? static_cast<size_t>(m_index.NextFolderId()) + 1 : 2;
    m_pPending = std::make_unique<PendingPages>(m_inputs.project, expected);
}

void PageWriter::Finish() {
    StopRowsAhead();
    if (m_pPending) m_pOutput.reset();  // a page of a run that stopped early is dropped
    ReportCloseError(true);
    if (m_pPending) {
        const std::unique_ptr<PendingPages> pending = std::move(m_pPending);
        // The closed temporaries of this run are safe from the sweep of other builds until
        // they are moved or removed here: a build sweeps only the folder it holds locked (the
        // output folder and its page folders), and this build holds that lock while it
        // writes. Only a page that the user's own link led into another folder lies where
        // the build of another output folder might sweep it; its move then fails the build.
        bool whole = !m_reports.Failed() && !m_bCancel;
        if (whole) {
            const std::string error = pending->Commit(Folders());
            if (!error.empty()) {
                ReportPageWriteError(error);
                whole = false;
            }
        } else {
            pending->Discard(Folders());
        }
        if (!whole) Folders().RemoveEmptyMadeFolders();
    }
    // The closer is done: the folders of this run are let go.
    m_pFolders.reset();
}

bool PageWriter::OthersPagesAllowTheRun() {
    const CProjectSettings& p = m_inputs.project;
    int err = 0;
    // An output folder that cannot be opened is reported with the main page.
    const SharedFolder output = Folders().Output(&err);
    if (!output || !output->KeepsOthersFiles()) return true;
    // One look at each name, and only in such a folder: found here, another user's page stops
    // the run before a page is written, not at its move once all are written.
    auto refuse = [&](const std::string& name) {
        struct stat st {};
        if (fstatat(output->fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_uid == geteuid())
            return false;
        const std::string path = text::EscapeControls(output->path() + name);
        if (m_inputs.silent)
            ReportError("another user's page cannot be replaced: " + path + ": " +
                            StickyBitKeepsText(st.st_uid) + "; nothing was written",
                        kBuildErrorCaption);
        else
            ReportError(
                m_inputs.texts[kOthersPageText] + "\n" + path + "\n" + LinkOwnerText(st.st_uid),
                m_inputs.texts[kOthersPageText + 1]);
        return true;
    };
    if (refuse(p.m_strOutputTitle + p.m_strOutputExt)) return false;
    if (p.m_strCssExtern == "Y" && refuse(p.m_strOutputTitle + ".css")) return false;
    if (p.m_nMode != 2) return true;  // mode 3's page folders are the user's own
    for (uint64_t id = 2; id < m_index.NextFolderId() && !m_bCancel; ++id) {
        const FolderEntry* folder = m_index.FolderById(id);
        if (folder && IsShown(p, *folder) && refuse(FolderPageName(p, id))) return false;
    }
    return true;
}

PageFolders& PageWriter::Folders() {
    if (!m_pFolders) m_pFolders = std::make_unique<PageFolders>(m_inputs.project, m_outputFolder);
    return *m_pFolders;
}

bool PageWriter::WriteSinglePageIndex() {
    const CProjectSettings& p = m_inputs.project;
    m_strCss.clear();
    StartRun();
    if (!OthersPagesAllowTheRun() || !OpenMainPage()) {
        Finish();
        return false;
    }
    StartRowsAhead();
    WritePageStart(p.m_strTextMainTitle, "");
    WriteFolderSection(1);
    StopRowsAhead();
    WritePageEnd();
    ClosePage();
    Finish();
    return true;
}

bool PageWriter::WriteMultiPageIndex() {
    const CProjectSettings& p = m_inputs.project;
    m_strCss.clear();
    StartRun();
    if (!OthersPagesAllowTheRun() || !OpenMainPage()) {
        Finish();
        return false;
    }
    // Pages are finished under temporary names while the next ones are written; all are in
    // place, or reported and removed, before the writer returns.
    m_pCloser = std::make_unique<PageCloser>();
    StartRowsAhead();
    WritePageStart(p.m_strTextMainTitle, "");
    // The root's section ends and closes the main page itself, then writes the folder pages.
    WriteFolderSection(1);
    StopRowsAhead();
    // A root that is not shown (nothing in its tree, empty folders left out) or a build
    // cancelled before its section writes no section: the main page still gets its end.
    if (m_pOutput) {
        WritePageEnd();
        ClosePage();
    }
    Finish();
    return true;
}

void PageWriter::StartRowsAhead() {
    const unsigned threads = m_nThreads != 0 ? m_nThreads : ScanThreadCount();
    if (threads <= 1 || m_bCancel) return;
    // The writer's order: the sections depth-first from the root, children in list order.
    std::vector<const FolderEntry*> order;
    std::vector<const FolderEntry*> stack;
    if (const FolderEntry* root = m_index.FolderById(1)) stack.push_back(root);
    while (!stack.empty()) {
        const FolderEntry* folder = stack.back();
        stack.pop_back();
        order.push_back(folder);
        const std::vector<FolderEntry*>& children = m_index.Children(folder->id);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    m_pRowsAhead =
        std::make_unique<FileRowsAhead>(m_inputs.project, std::move(order), threads, m_bCancel);
}

void PageWriter::StopRowsAhead() { m_pRowsAhead.reset(); }

bool PageWriter::OpenOutputFile(const std::string& path) {
    std::string name;
    const SharedFolder folder = OpenedFolder::OpenHolder(path, &name);
    return OpenOutputFile(folder, folder ? 0 : errno, name, path, PendingPages::kMainPage);
}

bool PageWriter::OpenOutputFile(const SharedFolder& folder, int folderError,
                                const std::string& name, const std::string& path, uint64_t key) {
    if (m_pOutput) return false;
    auto page = std::make_unique<OutputPage>();
    if (!OpenOrReport(*page, folder, folderError, name, path)) return false;
    page->Write(kByteOrderMark);
    m_pOutput = std::move(page);
    m_openKey = key;
    return true;
}

bool PageWriter::OpenMainPage() {
    const CProjectSettings& p = m_inputs.project;
    int err = 0;
    const SharedFolder folder = Folders().Output(&err);
    // Swept first: a killed run's keeper is a second name of the old main page, which would
    // keep the page from handing on its mode.
    if (folder) RemoveStaleTemporariesOfTitle(p, *folder);
    return OpenOutputFile(folder, err, p.m_strOutputTitle + p.m_strOutputExt, MainPagePath(p),
                          PendingPages::kMainPage);
}

bool PageWriter::OpenFolderPage(uint64_t id) {
    const CProjectSettings& p = m_inputs.project;
    int err = 0;
    if (p.m_nMode != 3)
        return OpenOutputFile(Folders().Output(&err), err, FolderPageName(p, id),
                              FolderPagePath(p, id, p.m_nMode), id);
    // A page folder is made when its first page comes. One that leads elsewhere, or that
    // another user may have put links into, is refused like a page that may not be written,
    // and named in the message.
    std::string failed;
    const SharedFolder folder = Folders().Numbered(id / 1000, true, &err, &failed);
    return OpenOutputFile(folder, err, FolderPageName(p, id),
                          folder ? FolderPagePath(p, id, p.m_nMode) : failed, id);
}

bool PageWriter::OpenOrReport(OutputPage& page, const SharedFolder& folder, int folderError,
                              const std::string& name, const std::string& path) {
    std::string reason;
    if (!folder) {
        reason = std::strerror(folderError);
    } else if (page.Open(folder, name, &reason)) {
        return true;
    } else if (reason.starts_with(page.path() + ": ")) {
        // The box names the path alone; the reason, after the path that Open puts first, goes
        // to the silent build's line.
        reason.erase(0, page.path().size() + 2);
    }
    // The reason may name the page a link led to, a name of anyone's choosing.
    ReportError("Error: Cannot open file for writing ...\n" + text::EscapeControls(path),
                "_wfopen_s", text::EscapeControls(reason));
    return false;
}

void PageWriter::WritePageStart(const std::string& title, const std::string& base) {
    WriteOutput(BuildHtmlHead(title, base));
    WriteOutput("<body>\n<div class=\"zelk\">\n");
}

void PageWriter::WritePageEnd() {
    WriteFooter();
    WriteOutput("</div>\n</body>\n</html>\n");
}

bool PageWriter::WriteOutput(std::string_view text) {
    if (!m_pOutput) return false;
    m_pOutput->WriteText(text);
    return true;
}

void PageWriter::ClosePage() {
    if (!m_pOutput) return;
    // A cancelled build stopped somewhere inside this page: the page is dropped, so that the
    // previous version stays in place instead of a cut-off one.
    if (m_bCancel) {
        m_pOutput.reset();
        ReportCloseError(false);
        return;
    }
    std::string reason;
    bool written = m_pOutput->Close(&reason, m_pCloser.get(), m_pPending.get(), m_openKey);
    m_pOutput.reset();
    // A page that could not be completed keeps its previous version; the build has failed.
    if (!written) ReportPageWriteError(reason);
    ReportCloseError(false);
}

void PageWriter::ReportPageWriteError(const std::string& reason) {
    // The reason starts with the page's path, a name of anyone's choosing.
    ReportError(
        BuildMessageText(m_inputs, 1806, "cannot write file: ") + text::EscapeControls(reason),
        "fclose");
}

void PageWriter::ReportCloseError(bool wait) {
    if (!m_pCloser) return;
    if (wait) m_pCloser->Wait();
    const std::string reason = m_pCloser->TakeError();
    // One failed page stops the build; the pages queued before it was seen are still finished.
    if (!reason.empty() && !m_reports.Failed()) ReportPageWriteError(reason);
    if (wait) m_pCloser.reset();
}

void PageWriter::WriteFooter() {
    const CProjectSettings& p = m_inputs.project;
    if (p.m_strCreateDate != "Y" || !m_pOutput) return;
    const int64_t now = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
    const bool german = m_inputs.language == 1;
    std::string line = "<p>&nbsp;</p>";
    line += german ? "<p>Erstellt mit <a href=\"" : "<p>Created with <a href=\"";
    line += m_inputs.texts[30];
    line += "\" target=\"_blank\" style=\"color:inherit;text-decoration:none;\">";
    line += "Ovantu&reg; Tesvora";
    line += "</a>";
    line += kProductVersionShort;
    line += german ? " am " : " on ";
    line += FormatFileDate(p, now);
    line += "</p>\n";
    WriteOutput(line);
}
