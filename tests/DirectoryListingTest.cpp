/*
 * Checks dirlist::ListDirectory against real folders made in a TempDir: the order and filtering of
 * names, how each entry's kind, size, time and identity follow links, the errno for a folder that
 * cannot be opened, an early end through a stop flag, equal results on one or several threads, and
 * paths longer than PATH_MAX. Each test builds its own tree with MakeFile, MakeFolder or raw
 * system calls, lists it and compares the entries field by field. listing.error is zero on success
 * and an errno otherwise.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>

#include "IndexTestUtil.h"
#include "platform/DirectoryListing.h"

using dirlist::EntryKind;
using dirlist::ListDirectory;

// Byte order puts uppercase (0x41 and up) before '_' (0x5f) before lowercase, and "a10" before
// "a9" because '1' sorts before '9'. The UTF-8 name comes last because its first byte, 0xc3, is
// above every ASCII byte.
TEST(DirectoryListing, EntriesComeInAscendingByteOrderWithoutDotEntries) {
    TempDir dir;
    for (const char* name : {"b", "B", "a10", "a9", "_x", "\xc3\xa9t\xc3\xa9", "Z"})
        MakeFile(dir / name);
    auto listing = ListDirectory(dir.path());
    ASSERT_EQ(listing.error, 0);
    std::vector<std::string> names;
    for (const auto& e : listing.entries) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"B", "Z", "_x", "a10", "a9", "b", "\xc3\xa9t\xc3\xa9"}));
}

TEST(DirectoryListing, KindsFollowLinksAndEverythingElseIsSystem) {
    TempDir dir;
    MakeFile(dir / "file", 7, 1000000000);
    MakeFolder(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("file", (dir / "link-file").c_str()), 0);
    ASSERT_EQ(symlink("folder", (dir / "link-folder").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "link-broken").c_str()), 0);
    ASSERT_EQ(symlink("loop-b", (dir / "loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir / "loop-b").c_str()), 0);

    // With the trailing slash, the path must still list the same folder.
    auto listing = ListDirectory(dir.path() + "/");
    ASSERT_EQ(listing.error, 0);
    std::map<std::string, dirlist::DirEntry> byName;
    for (const auto& e : listing.entries) byName[e.name] = e;
    // Exactly eight names: the dot entries are left out, and each link appears once under its own
    // name.
    ASSERT_EQ(byName.size(), 8u);

    struct Case {
        const char* name;
        EntryKind kind;
        uint64_t size;
    } cases[] = {
        {"file", EntryKind::File, 7},          {"folder", EntryKind::Folder, 0},
        {"fifo", EntryKind::System, 0},        {"link-file", EntryKind::File, 7},
        {"link-folder", EntryKind::Folder, 0}, {"link-broken", EntryKind::System, 0},
        {"loop-a", EntryKind::System, 0},      {"loop-b", EntryKind::System, 0},
    };
    // A link to a file or folder takes its target's kind and size. A broken link, a link loop and
    // a fifo are all System with size 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(byName[c.name].kind, c.kind);
        EXPECT_EQ(byName[c.name].size, c.size);
    }
    EXPECT_EQ(byName["file"].mtime, 1000000000);
    EXPECT_EQ(byName["link-file"].mtime, 1000000000);  // the target's time
    // A link leads to the identity of its target, which is also the listed folder's own.
    auto inner = ListDirectory(dir / "folder");
    EXPECT_EQ(byName["link-folder"].ino, inner.ino);
    EXPECT_EQ(byName["link-folder"].dev, inner.dev);
    EXPECT_EQ(byName["folder"].ino, inner.ino);
}

TEST(DirectoryListing, FolderThatCannotBeOpenedGivesItsErrno) {
    TempDir dir;
    MakeFile(dir / "plain");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {dir / "missing", ENOENT},
        {dir / "plain", ENOTDIR},
        {"", ENOENT},
    };
    // An empty path reports ENOENT, like a missing one. Every failure leaves the entries empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto listing = ListDirectory(c.path);
        EXPECT_EQ(listing.error, c.error);
        EXPECT_TRUE(listing.entries.empty());
    }
}

TEST(DirectoryListing, SetStopFlagEndsTheListingEarly) {
    TempDir dir;
    MakeFile(dir / "a");
    MakeFile(dir / "b");
    // A flag already set before the call yields no entries, yet error stays 0, so an early stop is
    // not reported as a failure.
    std::atomic<bool> stop{true};
    auto listing = ListDirectory(dir.path(), &stop);
    EXPECT_EQ(listing.error, 0);
    EXPECT_TRUE(listing.entries.empty());
    stop = false;
    EXPECT_EQ(ListDirectory(dir.path(), &stop).entries.size(), 2u);
}

TEST(DirectoryListing, LargeFolderExaminedOnSeveralThreadsGivesTheSameListing) {
    TempDir dir;
    // Enough entries for three threads, with sizes, a subfolder and a broken link among them.
    for (int i = 0; i < 17000; ++i) MakeFile(dir / ("f" + std::to_string(i)), i % 7);
    MakeFolder(dir / "f8500-folder");
    ASSERT_EQ(symlink("missing", (dir / "f12000-link").c_str()), 0);
    // The third argument is the thread count. The 17000 files plus the folder and the broken link
    // give 17002 entries, compared position by position, so both runs must produce the same order.
    const auto one = ListDirectory(dir.path(), nullptr, 1);
    const auto many = ListDirectory(dir.path(), nullptr, 3);
    ASSERT_EQ(one.entries.size(), 17002u);
    ASSERT_EQ(many.entries.size(), one.entries.size());
    for (size_t i = 0; i < one.entries.size(); ++i) {
        const auto& a = one.entries[i];
        const auto& b = many.entries[i];
        ASSERT_EQ(a.name, b.name.view()) << i;
        EXPECT_EQ(a.kind, b.kind) << a.name;
        EXPECT_EQ(a.size, b.size) << a.name;
        EXPECT_EQ(a.ino, b.ino) << a.name;
    }
    // A stop that is set before the examination leaves no entry, on any number of threads.
    std::atomic<bool> stop{true};
    EXPECT_TRUE(ListDirectory(dir.path(), &stop, 3).entries.empty());
}

TEST(DirectoryListing, PathLongerThanPathMaxIsOpenedPartByPart) {
    TempDir dir;
    // Each level adds 251 bytes ("/" and a 250-byte name), so 30 levels add 7530 bytes, past
    // PATH_MAX. The tree is built with mkdirat and openat relative to the last folder's
    // descriptor, since a full path this long cannot be handed to mkdir.
    const std::string name(250, 'n');
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = dir.path();
    for (int level = 0; level < 30; ++level) {  // about 7,500 bytes
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    const int file = openat(fd, "leaf.txt", O_WRONLY | O_CREAT, 0644);
    close(file);
    close(fd);
    ASSERT_GT(path.size(), size_t{PATH_MAX});
    // With or without a trailing slash, the deep path must open and list only leaf.txt as a File.
    for (const std::string& p : {path, path + "/"}) {
        const auto listing = ListDirectory(p);
        EXPECT_EQ(listing.error, 0);
        ASSERT_EQ(listing.entries.size(), 1u);
        EXPECT_EQ(listing.entries[0].name.view(), "leaf.txt");
        EXPECT_EQ(listing.entries[0].kind, EntryKind::File);
    }
    // A name longer than any the file system takes still fails, with its reason.
    EXPECT_EQ(ListDirectory(path + "/" + std::string(300, 'x')).error, ENAMETOOLONG);
}
