/*
 * Holds the folder descriptors of one writer run and records which folders the run created. Output
 * opens the output folder on first use. NumberedRoot opens or creates TITLE-- inside it. Numbered
 * opens or creates page folder k inside TITLE-- and caches it in slot k modulo 64. Each created
 * folder is recorded by name, device and inode, so RemoveEmptyMadeFolders removes only those very
 * folders, the page folders before their parent.
 */
#include "writer/PageFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "data/ProjectSettings.h"
#include "writer/PageNames.h"

PageFolders::PageFolders(const CProjectSettings& p, SharedFolder output)
    : m_project(p), m_output(std::move(output)) {}

SharedFolder PageFolders::Output(int* err) {
    // A failed open leaves m_output null, so the next call tries again; *err is written only on
    // failure.
    if (!m_output) {
        m_output = OpenedFolder::Open(OutputFolderPath(m_project));
        if (!m_output) *err = errno;
    }
    return m_output;
}

std::optional<PageFolders::MadeFolder> PageFolders::Made(const std::string& name,
                                                         const OpenedFolder& folder) {
    struct stat st {};
    // A folder whose identity is unknown is never removed.
    if (fstat(folder.fd(), &st) != 0) return std::nullopt;
    return MadeFolder{name, st.st_dev, st.st_ino};
}

SharedFolder PageFolders::NumberedRoot(bool make, int* err) {
    // A cached root is returned without touching *err; m_madeRoot is set only by the call that
    // created TITLE--.
    if (m_numberedRoot) return m_numberedRoot;
    const SharedFolder output = Output(err);
    if (!output) return nullptr;
    const std::string name = m_project.m_strOutputTitle + "--";
    bool made = false;
    m_numberedRoot = OpenedFolder::OpenOwnSubfolder(*output, name, make, &made);
    if (!m_numberedRoot) {
        *err = errno;
        return nullptr;
    }
    if (made) m_madeRoot = Made(name, *m_numberedRoot);
    return m_numberedRoot;
}

SharedFolder PageFolders::Numbered(uint64_t k, bool make, int* err, std::string* failed) {
    // Page folders 5 and 69 share slot 5 (69 % 64 = 5): opening 69 replaces 5 there, so a later
    // call for 5 opens it again.
    auto& [keptK, kept] = m_numbered[k % kKeptNumbered];
    if (kept && keptK == k) return kept;
    const SharedFolder root = NumberedRoot(make, err);
    // *err holds the failure of the output folder or of TITLE--, while *failed names TITLE-- in
    // both cases.
    if (!root) {
        *failed = LargeVolumeFolder(m_project);
        return nullptr;
    }
    const std::string name = std::to_string(k);
    bool made = false;
    SharedFolder folder = OpenedFolder::OpenOwnSubfolder(*root, name, make, &made);
    if (!folder) {
        *err = errno;
        *failed = root->path() + name;
        return nullptr;
    }
    if (made)
        if (std::optional<MadeFolder> identity = Made(name, *folder)) m_made.push_back(*identity);
    keptK = k;
    kept = folder;
    return folder;
}

void PageFolders::RemoveEmptyMadeFolders() {
    // Only the very folder made is removed: rmdir takes nothing but an empty folder, and the
    // name is checked to lead to it still.
    auto removeIfMade = [](int parentFd, const MadeFolder& made) {
        struct stat st {};
        if (fstatat(parentFd, made.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode) && st.st_dev == made.dev && st.st_ino == made.ino)
            unlinkat(parentFd, made.name.c_str(), AT_REMOVEDIR);
    };
    for (auto& [k, folder] : m_numbered) folder.reset();
    // Page folders are removed before TITLE--, since rmdir takes TITLE-- only once it is empty; a
    // folder that still holds pages stays.
    if (m_numberedRoot)
        for (const MadeFolder& made : m_made) removeIfMade(m_numberedRoot->fd(), made);
    m_made.clear();
    if (m_madeRoot && m_output) removeIfMade(m_output->fd(), *m_madeRoot);
    m_madeRoot.reset();
}
