// Helpers for the index tests: project set-up for a source tree, files with chosen sizes and
// times, and readable views of the index.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "job/Work.h"

/// A fresh project (English defaults, MIME table filled) whose source folder is source + "/"
/// and whose output lies in a separate folder; silent unless told otherwise.
inline void SetUpSourceProject(const std::string& source, const std::string& outputFolder,
                               bool silent = true) {
    LoadLanguageAndReset();
    g_appData.FillMimeTable();
    g_appData.m_bSilent = silent;
    CProjectSettings& p = g_appData.m_project;
    p.m_strSourceFolder = source + "/";
    p.m_strOutputFolder = outputFolder + "/";
    p.m_strOutputTitle = "index";
    p.m_strOutputExt = ".html";
}

/// Creates a folder and every folder above it.
inline void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

/// Writes a file of size bytes with the last-write time mtime (seconds since 1970).
inline void MakeFile(const std::string& path, size_t size = 0, int64_t mtime = -1) {
    WriteFile(path, std::string(size, 'x'));
    if (mtime >= 0) {
        struct utimbuf times {
            static_cast<time_t>(mtime), static_cast<time_t>(mtime)
        };
        utime(path.c_str(), &times);
    }
}

/// Relative paths of the folder list in list order.
inline std::vector<std::string> RelPaths(const CWork& job) {
    std::vector<std::string> out;
    for (const FolderEntry* f : job.Index().Folders()) out.push_back(RelPath(*f));
    return out;
}

/// File names of a folder in list order.
inline std::vector<std::string> FileNames(const FolderEntry& folder) {
    std::vector<std::string> out;
    for (const FileEntry& f : folder.files) out.push_back(f.name);
    return out;
}

/// The folder with that relative path, or null.
inline const FolderEntry* FindFolder(const CWork& job, const std::string& relPath) {
    for (const FolderEntry* f : job.Index().Folders())
        if (RelPath(*f) == relPath) return f;
    return nullptr;
}

/// Puts the root record (id 1, the project's source folder) into job's index and scans that
/// folder alone: its subfolders enter the index unscanned. Returns the root record.
inline FolderEntry& ScanRootOnly(CWork& job) {
    auto root = std::make_unique<FolderEntry>();
    root->path = g_appData.m_project.m_strSourceFolder;
    root->id = 1;
    FolderEntry& rootRef = *root;
    job.Index().InsertFolder(std::move(root));
    job.Scanner().ScanFolder(rootRef);
    return rootRef;
}

/// True when permissions are not enforced for this process (running as root).
inline bool PermissionsIgnored() { return geteuid() == 0; }

// A source tree and an output folder beside it, with the project pointing at them.
struct ScanFixture : ::testing::Test {
    TempDir tmp;
    std::string src = tmp / "src";
    std::string out = tmp / "out";
    void SetUp() override {
        MakeFolder(src);
        MakeFolder(out);
        SetUpSourceProject(src, out);
    }
    CProjectSettings& project() { return g_appData.m_project; }
};
