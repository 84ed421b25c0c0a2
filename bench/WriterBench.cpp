// Time of the page writer for a large hand-built index (default 1,000,000 files in 1,000
// folders), per output mode and for a few setting variants. Usage: zelk_writer_bench [files]
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/WriterTestUtil.h"

namespace {

constexpr uint64_t kFolders = 1000;

// Folders two levels deep (ten top folders), files spread evenly, names with a space.
void BuildIndex(CWork& work, uint64_t files) {
    IndexBuilder tree(work);
    // Ids 2 to 11 hang under folder 1 and are the ten top folders; every later id goes under 2 +
    // id % 10, so id 12 lands in folder 4 and id 20 in folder 2.
    for (uint64_t id = 2; id <= kFolders; ++id)
        tree.Folder(id <= 11 ? 1 : 2 + (id % 10), "Folder " + std::to_string(id),
                    1686830709 + static_cast<int64_t>(id));
    // File i goes to folder i % 1000 + 1, so each of the 1000 folders, folder 1 included, gets an
    // even share; sizes grow by 37 bytes per file.
    for (uint64_t i = 0; i < files; ++i)
        tree.File(i % kFolders + 1, "Report " + std::to_string(i) + ".txt", 1000 + i * 37,
                  1686830709 + static_cast<int64_t>(i));
    tree.Finish();
}

void Run(const char* label, int mode, uint64_t files, void (*adjust)(CProjectSettings&)) {
    TempDir out;
    // The settings are reset and adjusted before BuildInputsOf reads g_appData, so each variant
    // reaches the work it builds.
    ResetProjectForOutput(out.path(), mode);
    if (adjust) adjust(g_appData.m_project);
    CWork work(BuildInputsOf(g_appData));
    BuildIndex(work, files);
    // Only the page writing is timed; building the index in memory before it is not counted.
    const auto start = std::chrono::steady_clock::now();
    WriteIndexForMode(work);
    const auto end = std::chrono::steady_clock::now();
    std::printf("%-28s %8.0f ms\n", label,
                std::chrono::duration<double, std::milli>(end - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument a million files are written.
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
