// The page files of a build: the two entry points of the writer, the one open page, the
// numbered page folders of mode 3 and the footer that ends a page.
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
#include "writer/FileRows.h"
#include "writer/FileRowsAhead.h"
#include "writer/OutputPage.h"
#include "writer/PageCloser.h"
#include "writer/PageNames.h"
#include "writer/PageWriter.h"
#include "writer/ValueFormat.h"

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// Removes what killed builds left: the temporaries beside the main page and in every numbered
// page folder of this title, also those that this build will not write (a build of a bigger
// tree, or in mode 3 before). Every step goes from the output folder's descriptor by one plain
// name, and no link is followed, so that nothing outside the output folder is reached.
void RemoveStaleTemporariesOfTitle(const CProjectSettings& p) {
    if (!IsPlainPageName(p.m_strOutputTitle, p.m_strOutputExt)) return;
    const std::string folder = OutputFolderPath(p);
    const int outputFd =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (outputFd < 0) return;
    RemoveStaleTemporaries(outputFd);
    constexpr int kSubfolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int pageFoldersFd = openat(outputFd, (p.m_strOutputTitle + "--").c_str(), kSubfolder);
    close(outputFd);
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

// True when folder, a page folder of mode 3, leads only where the pages may go: it is no link
// that another user may have put there, and it belongs to this user or to the output folder's
// owner, so that nobody else can have put links into it. A folder that is missing or no folder
// passes: its pages fail to open.
bool IsPageFolderToWriteInto(const std::string& folder, uid_t outputOwner) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return true;
    if (S_ISLNK(st.st_mode)) {
        if (!MayFollowLink(folder, st)) return false;
        if (stat(folder.c_str(), &st) != 0) return true;
    }
    return !S_ISDIR(st.st_mode) || st.st_uid == geteuid() || st.st_uid == outputOwner;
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

void PageWriter::Finish() {
    StopRowsAhead();
    ReportCloseError(true);
}

bool PageWriter::WriteSinglePageIndex() {
    const CProjectSettings& p = m_inputs.project;
    m_strCss.clear();
    if (!OpenOutputFile(MainPagePath(p))) return false;
    RemoveStaleTemporariesOfTitle(p);
    StartRowsAhead();
    WritePageStart(p.m_strTextMainTitle, "");
    WriteFolderSection(1);
    StopRowsAhead();
    WritePageEnd();
    ClosePage();
    return true;
}

bool PageWriter::WriteMultiPageIndex() {
    const CProjectSettings& p = m_inputs.project;
    m_strCss.clear();
    if (!OpenOutputFile(MainPagePath(p))) return false;
    RemoveStaleTemporariesOfTitle(p);
    // Pages are finished and moved to their names while the next ones are written; all are in
    // place, or reported, before the writer returns.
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
    ReportCloseError(true);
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
    if (m_pOutput) return false;
    auto page = std::make_unique<OutputPage>();
    if (!OpenOrReport(*page, path)) return false;
    page->Write(kByteOrderMark);
    m_pOutput = std::move(page);
    return true;
}

bool PageWriter::OpenOrReport(OutputPage& page, const std::string& path) {
    std::string reason;
    if (page.Open(path, &reason)) return true;
    // The box names the path alone; the reason, after the path that Open puts first, goes to
    // the silent build's line.
    if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
    ReportError("Error: Cannot open file for writing ...\n" + path, "_wfopen_s", reason);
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
    bool written = m_pOutput->Close(&reason, m_pCloser.get());
    m_pOutput.reset();
    // A page that could not be completed keeps its previous version; the build has failed.
    if (!written) ReportPageWriteError(reason);
    ReportCloseError(false);
}

void PageWriter::ReportPageWriteError(const std::string& reason) {
    ReportError(BuildMessageText(m_inputs, 1806, "Error: Cannot write file ...\n") + reason,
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

void PageWriter::CreateLargeVolumeFolders() {
    // Ids count up from 1 without gaps, so the largest is the number of folders.
    const uint64_t largest = m_index.NextFolderId() - 1;
    if (largest <= 1) return;
    const std::string outputFolder = OutputFolderPath(m_inputs.project);
    struct stat output {};
    const uid_t outputOwner = stat(outputFolder.empty() ? "." : outputFolder.c_str(), &output) == 0
                                  ? output.st_uid
                                  : geteuid();
    // Failures to create show up later as pages that cannot be opened. A folder that leads
    // elsewhere is refused like a page that may not be written.
    const std::string pageFolder = LargeVolumeFolder(m_inputs.project);
    for (int64_t k = -1; k <= static_cast<int64_t>(largest / 1000); ++k) {
        const std::string folder = k < 0 ? pageFolder : pageFolder + "/" + std::to_string(k);
        mkdir(folder.c_str(), 0777);
        if (!IsPageFolderToWriteInto(folder, outputOwner)) {
            ReportError("Error: Cannot open file for writing ...\n" + folder, "_wfopen_s",
                        std::strerror(EACCES));
            return;
        }
    }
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
