// One generated page on disk, written through one buffered stream. The page is written as a
// temporary file beside its final path (unnamed where the file system allows it) and moved to
// that path at Close, so an interrupted build never leaves a half page where a good one was.
#pragma once

#include <string>
#include <string_view>

class PageCloser;

/// A page being written: opened under a temporary name, moved to its path at Close.
class OutputPage {
public:
    OutputPage() = default;
    ~OutputPage();  // an unclosed page is discarded
    OutputPage(const OutputPage&) = delete;
    OutputPage& operator=(const OutputPage&) = delete;

    /// Opens a temporary file beside path (beside the file it names, when path is a link), with
    /// the old page's permissions and group (KeepOldAttributes). Returns false and fills error
    /// (path and reason) when it cannot be created, or when PrepareReplacement refuses path (a
    /// folder, or an old page that this user may not write).
    bool Open(const std::string& path, std::string* error);

    /// Appends bytes to the page unchanged.
    void Write(std::string_view bytes);

    /// Appends text to the page with every line feed written as CR LF.
    void WriteText(std::string_view text);

    /// Writes the rest, starts the writeback when it replaces a page and moves the page to its
    /// final path. Returns false when writing failed. With a closer, the page is handed to it after
    /// the writes done so far succeeded, and the closer reports whether the rest succeeded.
    bool Close(std::string* error = nullptr, PageCloser* closer = nullptr);

    /// The final path given to Open.
    const std::string& path() const { return m_path; }

private:
    // Hands the collected bytes to the file.
    void Flush();

    int m_fd = -1;
    std::string m_buffer;  // bytes not yet handed to the file
    std::string m_path;
    std::string m_target;   // the file that replaces: m_path, or what a link at m_path names
    std::string m_tmpPath;  // empty while the temporary file has no name
    bool m_fresh = false;   // no file was at m_target when the page was opened
    int m_writeError = 0;   // errno of the first failed write
};

/// Appends text to out with every line feed written as CR LF, the line end of the pages.
void AppendCrLf(std::string& out, std::string_view text);
