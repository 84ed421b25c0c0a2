// Time of the page writer for a large hand-built index (default 1,000,000 files in 1,000
// folders), per output mode and for a few setting variants. Usage: zelk_writer_bench [files]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "data/AppData.h"
#include "data/LanguageTexts.h"
#include "index/Work.h"

namespace {

constexpr uint64_t kFolders = 1000;

// Folders two levels deep (ten top folders), files spread evenly, names with a space.
void BuildIndex(CWork& work, uint64_t files) {
    auto root = std::make_unique<FolderEntry>();
    root->name = "/";
    root->path = "/src/";
    root->relPath = "/";
    root->id = 1;
    std::vector<FolderEntry*> folders{root.get()};
    work.InsertFolder(std::move(root));
    for (uint64_t id = 2; id <= kFolders; ++id) {
        const uint64_t parent = id <= 11 ? 1 : 2 + (id % 10);
        auto folder = std::make_unique<FolderEntry>();
        folder->name = "Folder " + std::to_string(id);
        folder->relPath = folders[parent - 1]->relPath + folder->name + "/";
        folder->path = "/src" + folder->relPath;
        folder->id = id;
        folder->parentId = parent;
        folder->time = 1686830709 + static_cast<int64_t>(id);
        folder->scanned = true;
        folders.push_back(folder.get());
        work.InsertFolder(std::move(folder));
    }
    for (uint64_t i = 0; i < files; ++i) {
        FolderEntry& folder = *folders[i % kFolders];
        FileEntry file;
        file.name = "Report " + std::to_string(i) + ".txt";
        file.size = 1000 + i * 37;
        file.time = 1686830709 + static_cast<int64_t>(i);
        folder.files.push_back(std::move(file));
        folder.ownSize += 1000 + i * 37;
        folder.ownCount += 1;
    }
    for (FolderEntry* folder : folders) {
        folder->totalSize = folder->ownSize;
        folder->totalCount = folder->ownCount;
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if ((*it)->parentId == 0) continue;
        folders[(*it)->parentId - 1]->totalSize += (*it)->totalSize;
        folders[(*it)->parentId - 1]->totalCount += (*it)->totalCount;
    }
    work.FinishFolderList();
}

void Run(const char* label, int mode, uint64_t files, void (*adjust)(CProjectSettings&)) {
    g_appData = CAppData();
    LoadLanguageTable(0);
    g_appData.ResetProject();
    const std::string out =
        (std::filesystem::temp_directory_path() / ("zelkbench-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(out);
    CProjectSettings& p = g_appData.m_project;
    p.m_strOutputFolder = out + "/";
    p.m_strOutputTitle = "index";
    p.m_strOutputExt = ".html";
    p.m_nMode = mode;
    if (adjust) adjust(p);
    CWork work;
    BuildIndex(work, files);
    const auto start = std::chrono::steady_clock::now();
    if (mode <= 1)
        work.WriteSinglePageIndex();
    else
        work.WriteMultiPageIndex();
    const auto end = std::chrono::steady_clock::now();
    std::printf("%-28s %8.0f ms\n", label,
                std::chrono::duration<double, std::milli>(end - start).count());
    std::filesystem::remove_all(out);
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t files = argc > 1 ? std::stoull(argv[1]) : 1000000;
    std::printf("%llu files in %llu folders\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(kFolders));
    Run("mode 0, defaults", 0, files, nullptr);
    Run("mode 1, defaults", 1, files, nullptr);
    Run("mode 2, defaults", 2, files, nullptr);
    Run("mode 3, defaults", 3, files, nullptr);
    Run("mode 1, separator, upper", 1, files, [](CProjectSettings& p) {
        p.m_strTextFolderSep = "[SPACE]>[SPACE]";
        p.m_strLinkFileNames = "U";
        p.m_strLinkLinks = "L";
    });
    Run("mode 0, UTC dates, auto size", 0, files, [](CProjectSettings& p) {
        p.m_strDateFormat = "10";
        p.m_strSizeUnit = "A";
    });
    Run("mode 0, no links", 0, files, [](CProjectSettings& p) { p.m_strLinkFiles = "N"; });
    return 0;
}
