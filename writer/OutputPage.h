// One generated page on disk, written through one buffered stream. The page is written as a
// temporary file in the folder of its final name and closed under its temporary name at Close:
// recorded with the pending pages of its writer run, which moves all to their names together, or
// moved to its name at once. An interrupted build never leaves a half page where a good one was.
// Every step is relative to the descriptor of that folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileIo.h"

class PageCloser;
class PendingPages;

/// A page being written: opened under a temporary name, finished at Close.
class OutputPage {
public:
    OutputPage() = default;
    ~OutputPage();  // an unclosed page is discarded
    OutputPage(const OutputPage&) = delete;
    OutputPage& operator=(const OutputPage&) = delete;

    /// Opens a temporary file for the page name in the open folder (in the folder of the file a
    /// link there names, when it is the user's own link), with the old page's permissions and
    /// group (KeepOldAttributes). Returns false and fills error ("path: reason") when it cannot
    /// be created, or when PrepareReplacementAt refuses the name (a folder, another user's link,
    /// an old page that this user may not write, another user's page that the sticky bit of
    /// its folder keeps: then in words, StickyBitKeepsText).
    bool Open(const SharedFolder& folder, const std::string& name, std::string* error);

    /// Appends bytes to the page unchanged.
    void Write(std::string_view bytes);

    /// Appends text to the page with every line feed written as CR LF.
    void WriteText(std::string_view text);

    /// Writes the rest, starts the writeback and closes the page under a temporary name, then
    /// records it in pending as the page key (see PendingPages::Add), or, without pending
    /// pages, moves it to its final path. Returns false when writing failed (the temporary is
    /// removed). With a closer, the page is handed to it after the writes done so far
    /// succeeded, and the closer reports whether the rest succeeded.
    bool Close(std::string* error = nullptr, PageCloser* closer = nullptr,
               PendingPages* pending = nullptr, uint64_t key = 0);

    /// The page's path: the folder's path and the name given to Open.
    const std::string& path() const { return m_path; }

private:
    // Hands the collected bytes to the file.
    void Flush();

    int m_fd = -1;
    std::string m_buffer;  // bytes not yet handed to the file
    std::string m_path;
    ReplacedFile m_target;      // the file that replaces: m_path's, or the one a link there names
    bool m_redirected = false;  // m_target is not the folder and name given to Open
    std::string m_tmpName;      // the temporary file's name in m_target's folder
    int m_writeError = 0;       // errno of the first failed write
};

/// Appends text to out with every line feed written as CR LF, the line end of the pages.
void AppendCrLf(std::string& out, std::string_view text);
