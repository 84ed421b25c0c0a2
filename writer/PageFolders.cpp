#include "writer/PageFolders.h"

#include <cerrno>
#include <utility>

#include "data/ProjectSettings.h"
#include "writer/PageNames.h"

PageFolders::PageFolders(const CProjectSettings& p, SharedFolder output)
    : m_project(p), m_output(std::move(output)) {}

SharedFolder PageFolders::Output(int* err) {
    if (!m_output) {
        m_output = OpenedFolder::Open(OutputFolderPath(m_project));
        if (!m_output) *err = errno;
    }
    return m_output;
}

SharedFolder PageFolders::NumberedRoot(bool make, int* err) {
    if (m_numberedRoot) return m_numberedRoot;
    const SharedFolder output = Output(err);
    if (!output) return nullptr;
    m_numberedRoot =
        OpenedFolder::OpenOwnSubfolder(*output, m_project.m_strOutputTitle + "--", make);
    if (!m_numberedRoot) *err = errno;
    return m_numberedRoot;
}

int PageFolders::MakeNumbered(uint64_t lastK, std::string* failed) {
    int err = 0;
    const SharedFolder root = NumberedRoot(true, &err);
    if (!root) {
        *failed = LargeVolumeFolder(m_project);
        return err;
    }
    for (uint64_t k = 0; k <= lastK; ++k) {
        const std::string name = std::to_string(k);
        SharedFolder folder = OpenedFolder::OpenOwnSubfolder(*root, name, true);
        if (!folder) {
            *failed = root->path() + name;
            return errno;
        }
        m_numbered[k % kKeptNumbered] = {k, std::move(folder)};
    }
    return 0;
}

SharedFolder PageFolders::Numbered(uint64_t k, int* err) {
    auto& [keptK, kept] = m_numbered[k % kKeptNumbered];
    if (kept && keptK == k) return kept;
    const SharedFolder root = NumberedRoot(false, err);
    if (!root) return nullptr;
    SharedFolder folder = OpenedFolder::OpenOwnSubfolder(*root, std::to_string(k), false);
    if (!folder) {
        *err = errno;
        return nullptr;
    }
    keptK = k;
    kept = folder;
    return folder;
}
