// The store of open folder descriptors that lets the scanner open a subfolder by its name in
// its parent.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "index/FolderHandles.h"

TEST(FolderHandles, KeepsTheMostRecentlyUsedAndHandsOutOpenDescriptors) {
    TempDir dir;
    auto opened = [&] { return dirlist::OpenFolder(AT_FDCWD, dir.path()); };
    FolderHandles handles(2);
    handles.Keep(1, opened());
    handles.Keep(2, opened());
    handles.Keep(3, dirlist::FolderFd());  // nothing open: nothing kept
    EXPECT_EQ(handles.Find(3), nullptr);
    ASSERT_NE(handles.Find(1), nullptr);  // 1 is now the most recently used
    handles.Keep(4, opened());            // so 2 goes
    EXPECT_EQ(handles.Find(2), nullptr);
    std::shared_ptr<const dirlist::FolderFd> one = handles.Find(1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(handles.Find(4), nullptr);
    handles.Keep(5, opened());  // 1 goes from the store, but its holder keeps it open
    EXPECT_EQ(handles.Find(1), nullptr);
    EXPECT_EQ(dirlist::ListDirectoryAt(one->get(), ".", nullptr, 1, nullptr).error, 0);
}
