#include "writer/OutputPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "writer/PageCloser.h"

namespace {

// The page collects this much before it hands it to the file in one call.
constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

OutputPage::~OutputPage() {
    if (m_fd >= 0) {
        RemoveTemporary(m_fd, m_target.folder->fd(), m_tmpName);
        close(m_fd);
    }
}

bool OutputPage::Open(const SharedFolder& folder, const std::string& name, std::string* error) {
    m_path = folder->path() + name;
    // A folder could never be replaced, and a page the user may not write must not be.
    if (int err = PrepareReplacementAt(folder, name, &m_target); err != 0) {
        if (!error) return false;
        *error = m_path + ": ";
        // The reason in words where the sticky bit keeps the page, which could be written; the
        // page named too, when the user's own link led to it.
        if (m_target.keptBySticky)
            *error += (m_target.path != m_path ? m_target.path + ": " : std::string()) +
                      StickyBitKeepsText(m_target.uid);
        else
            *error += std::strerror(err);
        return false;
    }
    // A page whose name led through the user's own link is written where the link leads.
    m_redirected = m_target.folder != folder || m_target.name != name;
    // Named at once, and locked while it is open: every page of a run needs a name until the
    // run ends anyway, and a file made unnamed and named later costs the file system more.
    int fd = CreateTemporaryIn(m_target.folder->fd(), &m_tmpName);
    if (fd < 0) {
        if (error) *error = m_path + ": " + std::strerror(errno);
        return false;
    }
    KeepOldAttributes(fd, m_target);
    m_fd = fd;
    m_buffer.clear();
    m_buffer.reserve(kBufferSize + 1024);
    m_writeError = 0;
    return true;
}

void OutputPage::Flush() {
    if (m_fd >= 0 && !m_buffer.empty() && m_writeError == 0)
        m_writeError = WriteAll(m_fd, m_buffer);
    m_buffer.clear();
}

void OutputPage::Write(std::string_view bytes) {
    if (m_fd < 0) return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferSize) Flush();
}

void OutputPage::WriteText(std::string_view text) {
    if (m_fd < 0) return;
    AppendCrLf(m_buffer, text);
    if (m_buffer.size() >= kBufferSize) Flush();
}

bool OutputPage::Close(std::string* error, PageCloser* closer, PendingPages* pending,
                       uint64_t key) {
    if (m_fd < 0) return false;
    const int fd = m_fd;
    m_fd = -1;
    if (m_writeError != 0) {
        RemoveTemporary(fd, m_target.folder->fd(), m_tmpName);
        close(fd);
        if (error) *error = m_path + ": " + std::strerror(m_writeError);
        return false;
    }
    if (closer) {
        closer->Close(fd, std::move(m_buffer), std::move(m_tmpName), m_target.folder, m_target.name,
                      pending, key, m_redirected);
        m_buffer = std::string();
        return true;
    }
    std::string failure = FinishPage(fd, m_buffer, m_tmpName, m_target.folder, m_target.name,
                                     pending, key, m_redirected);
    m_buffer.clear();
    if (failure.empty()) return true;
    if (error) *error = std::move(failure);
    return false;
}

void AppendCrLf(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        out.append(text, start, lf - start);
        out += "\r\n";
        start = lf + 1;
    }
    out.append(text, start, text.size() - start);
}
