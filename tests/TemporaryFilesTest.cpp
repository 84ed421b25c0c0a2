// Temporary files of pages and saves: locked while in use, unnamed where possible, and swept
// away by the next build when a killed run left them behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "WriterTestUtil.h"
#include "platform/FileIo.h"
#include "writer/OutputPage.h"

namespace fs = std::filesystem;

namespace {

// Names in folder that begin like a temporary file.
std::vector<std::string> TemporaryLookingNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".zelk-", 0) == 0) names.push_back(name);
    }
    return names;
}

TEST(TemporaryFiles, SweepRemovesUnlockedTemporariesAndNothingElse) {
    TempDir dir;
    for (const char* stale : {".zelk-AbC123", ".zelk-zz9999"}) WriteFile(dir / stale, "old page");
    const char* others[] = {".zelk-abc",    ".zelk-abcdefg", "zelk-abcdef",
                            ".zelk-ab_def", ".Zelk-abcdef",  "index.html"};
    for (const char* other : others) WriteFile(dir / other, "keep");
    fs::create_directory(dir / ".zelk-Dir123");
    WriteFile(dir / "target", "keep");
    fs::create_symlink(dir / "target", dir / ".zelk-Lnk123");
    ASSERT_EQ(mkfifo((dir / ".zelk-Fifo12").c_str(), 0600), 0);
    // A temporary that a running writer holds.
    std::string inUse;
    const int fd = CreateTemporaryBeside(dir / "page.html", false, &inUse);
    ASSERT_GE(fd, 0);
    ASSERT_FALSE(inUse.empty());

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2u);
    EXPECT_FALSE(fs::exists(dir / ".zelk-AbC123"));
    EXPECT_FALSE(fs::exists(dir / ".zelk-zz9999"));
    for (const char* other : others) EXPECT_EQ(ReadFile(dir / other), "keep") << other;
    EXPECT_TRUE(fs::is_directory(dir / ".zelk-Dir123"));
    EXPECT_TRUE(fs::is_symlink(dir / ".zelk-Lnk123"));
    EXPECT_EQ(ReadFile(dir / "target"), "keep");
    EXPECT_TRUE(fs::is_fifo(dir / ".zelk-Fifo12"));
    EXPECT_TRUE(fs::exists(inUse));

    // Once its writer has gone, it is stale too.
    close(fd);
    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 1u);
    EXPECT_FALSE(fs::exists(inUse));
    EXPECT_EQ(RemoveStaleTemporaries(dir / "missing"), 0u);
}

// A temporary that could not become its file is removed by its name only while the name still
// leads to it: whatever has taken the name over stays.
TEST(TemporaryFiles, AFailedTemporaryIsRemovedOnlyWhileItsNameLeadsToIt) {
    TempDir dir;
    std::string own;
    const int fd = CreateTemporaryBeside(dir / "page.html", false, &own);
    ASSERT_GE(fd, 0);
    RemoveTemporary(fd, own);
    EXPECT_FALSE(fs::exists(own));

    std::string taken;
    const int other = CreateTemporaryBeside(dir / "page.html", false, &taken);
    ASSERT_GE(other, 0);
    WriteFile(dir / "someone", "keep");
    fs::rename(dir / "someone", taken);
    RemoveTemporary(other, taken);
    EXPECT_EQ(ReadFile(taken), "keep");
    close(fd);
    close(other);
}

TEST(TemporaryFiles, UnnamedTemporaryIsNamedAtTheEnd) {
    TempDir dir;
    OutputPage page;
    std::string error;
    ASSERT_TRUE(page.Open(dir / "p.html", &error)) << error;
    page.Write("text");
    // While it is written, a sweep does not take it, whether it has a name or not.
    RemoveStaleTemporaries(dir.path());
    EXPECT_TRUE(page.Close(&error)) << error;
    EXPECT_EQ(ReadFile(dir / "p.html"), "text");
    EXPECT_TRUE(TemporaryLookingNames(dir.path()).empty());
}

// A build killed while it writes a page leaves at most a temporary file, and the next build
// removes what earlier killed builds left in every folder it writes.
TEST(TemporaryFiles, NoTemporaryOutlivesTheNextBuild) {
    TempDir out;
    fs::create_directories(out / "index--/0");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputPage page;
        if (!page.Open(out / "index.html", nullptr)) _exit(1);
        page.Write(std::string(size_t{1} << 20, 'x'));
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // What a killed build left where unnamed files are not to be had.
    WriteFile(out / ".zelk-Old123", "half a page");
    WriteFile(out / "index--/0/.zelk-Old456", "half a page");

    UseCentralEuropeanTime();
    ResetProjectForOutput(out.path(), 3);
    CWork work(BuildInputsOf(g_appData));
    IndexBuilder tree(work);
    tree.File(1, "a.txt", 1);
    tree.Folder(1, "sub");
    tree.File(2, "b.txt", 1);
    tree.Finish();
    EXPECT_TRUE(work.Writer().WriteMultiPageIndex());
    EXPECT_TRUE(fs::exists(out / "index.html"));
    EXPECT_TRUE(fs::exists(out / "index--/0/index-2.html"));
    EXPECT_TRUE(TemporaryLookingNames(out.path()).empty());
    EXPECT_TRUE(TemporaryLookingNames(out / "index--/0").empty());
}

}  // namespace
