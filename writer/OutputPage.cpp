#include "writer/OutputPage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/FileIo.h"
#include "writer/PageCloser.h"

namespace {

// The page collects this much before it hands it to the file in one call.
constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

OutputPage::~OutputPage() {
    if (m_fd >= 0) {
        if (!m_tmpPath.empty()) RemoveTemporary(m_fd, m_tmpPath);
        close(m_fd);
    }
}

bool OutputPage::Open(const std::string& path, std::string* error) {
    m_path = path;
    // A folder could never be replaced, and a page the user may not write must not be.
    ReplacedFile old;
    if (int err = PrepareReplacement(path, &old); err != 0) {
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    }
    m_target = old.path;
    m_fresh = !old.exists;
    // Unnamed where possible: a page of a killed build then leaves no file behind.
    int fd = CreateTemporaryBeside(m_target, true, &m_tmpPath);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    KeepOldAttributes(fd, old);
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

bool OutputPage::Close(std::string* error, PageCloser* closer) {
    if (m_fd < 0) return false;
    const int fd = m_fd;
    m_fd = -1;
    if (m_writeError != 0) {
        if (!m_tmpPath.empty()) RemoveTemporary(fd, m_tmpPath);
        close(fd);
        if (error) *error = m_path + ": " + std::strerror(m_writeError);
        return false;
    }
    if (closer) {
        closer->Close(fd, std::move(m_buffer), std::move(m_tmpPath), m_target, m_fresh);
        m_buffer = std::string();
        return true;
    }
    std::string failure = FinishPageFile(fd, m_buffer, m_tmpPath, m_target, m_fresh);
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
