// The page writer: turns a finished index into the pages of the output folder (one page, or
// a main page and one page per folder), with the style sheet and the footer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/BuildInputs.h"
#include "platform/FileIo.h"

class FileRowsAhead;
class FolderIndex;
class OutputPage;
class PageCloser;
class PageFolders;
class PendingPages;
struct FileRowScratch;
struct FolderEntry;

/// The language texts that refuse another user's page that the sticky bit of the output folder
/// keeps from the user, and their caption (kOthersPageText + 1).
inline constexpr int kOthersPageText = 1879;

/// Where the page writer reports what fails; the build job implements it.
class IWriterReports {
public:
    virtual ~IWriterReports() = default;
    /// Reports an error and stops the build. reason: the system's reason when the message
    /// does not give it (empty otherwise).
    virtual void ReportError(const std::string& message, const std::string& caption,
                             const std::string& reason) = 0;
    /// True once an error was reported in this build.
    virtual bool Failed() const = 0;
};

/// Writes the pages of one index. Reads the index and the inputs only; holds the output
/// state of a writer run: the open page, the closer of finished pages, the pages waiting to be
/// put in place, the style sheet and the threads that make file rows ahead. A writer run puts
/// its pages in place only when all are written, the main page last; a run that fails or is
/// cancelled leaves the previous pages as they were.
class PageWriter {
public:
    /// A writer of index by inputs (both must outlive it and stay unchanged while it writes)
    /// that stops once cancel becomes set and reports failures to reports.
    PageWriter(const FolderIndex& index, const BuildInputs& inputs, const std::atomic<bool>& cancel,
               IWriterReports& reports);
    /// Stops the threads of rows ahead.
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    unsigned m_nThreads = 0;                // threads that make rows; 0: ScanThreadCount()
    std::unique_ptr<OutputPage> m_pOutput;  // the page being written
    std::unique_ptr<PageCloser> m_pCloser;  // finishes the closed pages of a writer run
    bool m_bCssWritten = false;             // the external style sheet was written in this build
    std::string m_strCss;  // the filled style sheet of this build; empty until the first head
    /// The output folder that the build locked: when set, the pages go into that very folder,
    /// not into whatever the folder's path leads to by the time they are written.
    SharedFolder m_outputFolder;
    /// The clock of the footer's creation date, in seconds since 1970; the system clock when
    /// empty (tests set a fixed time).
    std::function<int64_t()> m_clock;

    /// Output modes 0 and 1: the main page, put in place (with the style sheet) once written
    /// whole. False when the main page cannot be opened.
    bool WriteSinglePageIndex();
    /// Output modes 2 and 3: one page per folder, all put in place once every page is written,
    /// the main page last. False when the main page cannot be opened.
    bool WriteMultiPageIndex();
    /// Ends a writer run, also one that stopped early: stops the rows ahead and finishes (or
    /// reports) the pages it closed. When nothing failed and the build was not cancelled, the
    /// run's pages are moved to their names, the main page last; otherwise they are removed with
    /// the page folders the run made. Does nothing more when the run has ended already.
    void Finish();

    /// Opens the page at path, its folder opened by path, as the one open page (UTF-8 with
    /// byte-order mark). False when a page is open already (silently) or the file cannot be
    /// opened (error box, cancel set).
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

private:
    // True when a folder takes part (section, page, row in its parent, recursion): its tree
    // holds a file, or empty folders are asked for.
    static bool IsShown(const CProjectSettings& p, const FolderEntry& folder);
    // Starts a writer run: its folders are opened afresh and its pages wait in a new list.
    void StartRun();
    // Where the sticky bit of the output folder keeps other users' files from this user
    // (OpenedFolder::KeepsOthersFiles), looks at each name there that the run replaces: the
    // main page, the style sheet and, in mode 2, the page of every shown folder. Reports the
    // first that is another user's (the page, its owner and the sticky bit; language texts
    // kOthersPageText and the caption after it) and returns false, before any page is
    // written. True when there is none, and at once in any other folder, where no name is
    // looked at.
    bool OthersPagesAllowTheRun();
    // Starts the threads that make file rows ahead of the writer, when the build has more
    // than one thread; StopRowsAhead ends them.
    void StartRowsAhead();
    void StopRowsAhead();
    void ClosePage();
    // Writes the section of folder id alone. False as WriteFolderSection.
    bool WriteOneSection(uint64_t id);
    // The open folders of this writer run's pages, made at the first use in a run.
    PageFolders& Folders();
    // OpenOutputFile for the page name in folder, whose path is path, as the run's page key
    // (see PendingPages::Add); a null folder could not be opened for the reason folderError.
    bool OpenOutputFile(const SharedFolder& folder, int folderError, const std::string& name,
                        const std::string& path, uint64_t key);
    // Removes the temporaries that killed runs left in the folders of this project's pages, then
    // opens its main page (TITLE + EXT in the output folder) as OpenOutputFile. False when the
    // page cannot be opened.
    bool OpenMainPage();
    // Opens the page of folder id in modes 2 and 3, as OpenOutputFile.
    bool OpenFolderPage(uint64_t id);
    // Opens page for the name in folder (see OpenOutputFile); when it cannot be opened, reports
    // path (error box, cancel set) and returns false.
    bool OpenOrReport(OutputPage& page, const SharedFolder& folder, int folderError,
                      const std::string& name, const std::string& path);
    // Reports the first page that the closer failed to finish, after waiting for every queued
    // page when wait is set; with wait, the closer of the writer run ends.
    void ReportCloseError(bool wait);
    // Reports a page that could not be written completely, for the system's reason.
    void ReportPageWriteError(const std::string& reason);
    // Writes the external style sheet beside the main page, in US-ASCII. A sheet that cannot be
    // opened is reported like a page (the build fails); later write failures are ignored.
    void WriteStyleSheet(const std::string& css);
    // Reports through m_reports (see IWriterReports::ReportError).
    void ReportError(const std::string& message, const std::string& caption,
                     const std::string& reason = "");

    const FolderIndex& m_index;
    const BuildInputs& m_inputs;
    const std::atomic<bool>& m_bCancel;
    IWriterReports& m_reports;
    // The buffers of the file rows this thread makes, reused so that rows allocate nothing;
    // the threads that make the rows of later folders meanwhile; one folder's rows as bytes.
    std::unique_ptr<FileRowScratch> m_pRowScratch;
    std::unique_ptr<FileRowsAhead> m_pRowsAhead;
    std::string m_rowText;
    // The folders of the pages of a writer run: each opened once, then written relative to.
    std::unique_ptr<PageFolders> m_pFolders;
    // The pages of the writer run that are closed under temporary names, and the key of the
    // open page among them.
    std::unique_ptr<PendingPages> m_pPending;
    uint64_t m_openKey = 0;
};
