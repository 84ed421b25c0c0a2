// Helpers for the page-writer tests and the writer benchmark: a hand-built index, the project
// set-up for an output folder, a fixed zone, the folder pages are made in, and pages as they lie
// on disk.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "job/Work.h"
#include "platform/FileIo.h"
#include "platform/Text.h"
#include "writer/OutputPage.h"

/// Central European time with its summer rule, independent of the machine's zone files.
inline void UseCentralEuropeanTime() {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
}

/// Builds an index by hand the way the scanner leaves it: folders in id order, files in list
/// order, then the subtree totals and the folder list.
class IndexBuilder {
public:
    explicit IndexBuilder(CWork& work) : work_(work) {
        auto root = std::make_unique<FolderEntry>();
        root->name = "/";
        root->path = "/src/";
        root->id = 1;
        folders_.push_back(root.get());
        work_.Index().InsertFolder(std::move(root));
    }

    /// Adds the next folder (ids count up from 2) below parent; returns it.
    FolderEntry& Folder(uint64_t parent, const std::string& name, int64_t time = 0) {
        auto folder = std::make_unique<FolderEntry>();
        FolderEntry& parentEntry = *folders_[parent - 1];
        folder->name = name;
        folder->path = parentEntry.path + name + "/";
        folder->id = folders_.size() + 1;
        folder->parentId = parent;
        folder->time = time;
        folder->scanned = true;
        folders_.push_back(folder.get());
        work_.Index().InsertFolder(std::move(folder));
        return *folders_.back();
    }

    /// Appends a file to folder id's list.
    void File(uint64_t folder, const std::string& name, uint64_t size, int64_t time = 0,
              const std::string& custom = "", bool isTitle = false) {
        FileEntry file;
        file.name = name;
        file.size = size;
        file.time = time;
        file.customText = custom;
        file.customIsTitle = isTitle;
        FolderEntry& entry = *folders_[folder - 1];
        entry.files.push_back(file);
        entry.ownSize += size;
        entry.ownCount += 1;
    }

    /// Completes the totals (children have larger ids than their parents) and the list.
    void Finish() {
        for (FolderEntry* folder : folders_) {
            folder->totalSize = folder->ownSize;
            folder->totalCount = folder->ownCount;
        }
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
            if ((*it)->parentId == 0) continue;
            folders_[(*it)->parentId - 1]->totalSize += (*it)->totalSize;
            folders_[(*it)->parentId - 1]->totalCount += (*it)->totalCount;
        }
        work_.Index().FinishFolderList();
    }

private:
    CWork& work_;
    std::vector<FolderEntry*> folders_;
};

/// The English defaults, an output folder in dir with title "index" and extension ".html".
inline void ResetProjectForOutput(const std::string& dir, int mode, int language = 0) {
    LoadLanguageAndReset(language);
    CProjectSettings& p = g_appData.m_project;
    p.m_strOutputFolder = dir + "/";
    p.m_strOutputTitle = "index";
    p.m_strOutputExt = ".html";
    p.m_strSourceFolder = "/src/";
    p.m_nMode = mode;
}

/// Runs the writer entry point of the project's output mode: the single page for modes 0 and 1,
/// one page per folder otherwise. Returns its result.
inline bool WriteIndexForMode(CWork& work) {
    return g_appData.m_project.m_nMode <= 1 ? work.Writer().WriteSinglePageIndex()
                                            : work.Writer().WriteMultiPageIndex();
}

/// A page as written to disk: byte-order mark and CR LF line ends around text with LF ends.
inline std::string AsPageBytes(const std::string& text) {
    std::string out = "\xEF\xBB\xBF";
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

/// The text of a page on disk with its byte-order mark removed and CR LF turned into LF.
inline std::string PageText(const std::string& path) {
    std::string bytes = ReadFile(path);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
    return out;
}

/// The folder at path, opened for pages to be made in it (OpenedFolder::Open). Throws, which
/// fails the test, when it cannot be opened.
inline SharedFolder FolderAt(const std::string& path) {
    SharedFolder folder = OpenedFolder::Open(path);
    if (!folder) throw std::runtime_error(path + ": " + std::strerror(errno));
    return folder;
}

/// The permission bits of what is at path itself (no link followed); 0 when nothing is there.
inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
