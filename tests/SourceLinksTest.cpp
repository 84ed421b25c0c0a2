// Which symbolic links of the source tree a build follows: the builder's own, and another user's
// only where that user also owns what the link leads to. Root indexing a user's tree must not
// publish, through that user's links, what only root may read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "IndexTestUtil.h"
#include "app/Startup.h"
#include "index/FolderIndex.h"
#include "index/HtmlTitle.h"
#include "index/PreparedFolder.h"
#include "platform/DirectoryListing.h"
#include "platform/Text.h"

namespace fs = std::filesystem;
using dirlist::EntryKind;

namespace {

constexpr int64_t kTargetTime = 1300000000;  // every target's last-write time
constexpr int64_t kLinkTime = 1100000000;    // every link's own

// A tree of kOtherUid's beside files and folders of root's, as root finds it when it indexes
// a user's share: dir/src belongs to kOtherUid, and so do the links in it unless a case says
// they are root's.
struct SourceLinks : ::testing::Test {
    TempDir dir;
    std::string src = dir / "src";

    struct LinkCase {
        const char* name;    // in src
        const char* target;  // as the link holds it
        uid_t owner;         // of the link
        bool followed;
    };
    // A root 0700 folder with names in it, a root 0600 page with a title, root's readable page,
    // kOtherUid's page and folder, and root's links to a root and to a kOtherUid page (the
    // middle of a chain).
    static constexpr LinkCase kCases[] = {
        {"vl", "../private", kOtherUid, false},
        {"secret.html", "../secret.html", kOtherUid, false},
        {"public.html", "../public.html", kOtherUid, false},
        {"chain-secret.html", "../hop-secret.html", kOtherUid, false},
        {"theirs.html", "../theirs.html", kOtherUid, true},
        {"theirs-folder", "../theirs", kOtherUid, true},
        {"chain-theirs.html", "../hop-theirs.html", kOtherUid, true},
        {"roots.html", "../public.html", 0, true},
        {"roots-folder", "../private", 0, true},
    };

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "planting another user's links needs root";
        MakeFile(dir / "private/private-name-1.txt", 11, kTargetTime);
        MakeFile(dir / "private/private-name-2.txt", 12, kTargetTime);
        ASSERT_EQ(chmod((dir / "private").c_str(), 0700), 0);
        Page(dir / "secret.html", "RootOnlyTitle", 0, 0600);
        Page(dir / "public.html", "RootsReadableTitle", 0, 0644);
        Page(dir / "theirs.html", "TheirOwnTitle", kOtherUid, 0644);
        MakeFile(dir / "theirs/their-file.txt", 13, kTargetTime);
        ASSERT_EQ(chown((dir / "theirs").c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(chown((dir / "theirs/their-file.txt").c_str(), kOtherUid, kOtherUid), 0);
        for (const char* folder : {"private", "theirs"}) {
            const timespec times[2] = {{kTargetTime, 0}, {kTargetTime, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / folder).c_str(), times, 0), 0);
        }
        ASSERT_EQ(symlink("secret.html", (dir / "hop-secret.html").c_str()), 0);
        ASSERT_EQ(symlink("theirs.html", (dir / "hop-theirs.html").c_str()), 0);
        MakeFile(src + "/a.txt", 1, kTargetTime);
        ASSERT_EQ(chown(src.c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(chown((src + "/a.txt").c_str(), kOtherUid, kOtherUid), 0);
        for (const LinkCase& c : kCases) Link(c.target, src + "/" + c.name, c.owner);
        MakeFolder(dir / "out");
        MakeFolder(dir / "run");
        ASSERT_EQ(chmod((dir / "run").c_str(), 0700), 0);
    }

    // An HTML page with a title, owner and mode as given, written kTargetTime.
    static void Page(const std::string& path, const std::string& title, uid_t owner, mode_t mode) {
        WriteFile(path, "<html><head><title>" + title + "</title></head></html>\n");
        ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const timespec times[2] = {{kTargetTime, 0}, {kTargetTime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    // A link at path to target, owned by owner (as if that user had made it), written kLinkTime.
    static void Link(const std::string& target, const std::string& path, uid_t owner) {
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
        ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
        const timespec times[2] = {{kLinkTime, 0}, {kLinkTime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }

    // Builds src into out as root with the title column on, at most seconds long; system
    // entries shown as asked.
    RunResult Build(bool showSystem, int seconds = 60) {
        const std::string project = dir / "p.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                               "\n[SOURCE]\nFOLDER=" + src +
                               "/\nSYSTEM=" + (showSystem ? "Y" : "N") +
                               "\n[TABLE]\nWCUSTOM=20%\n[CCUSTOM]\nTITLE=Y\nTYPE=Y\n");
        return RunProgram(dir, dir / "run", "/runsilent=" + ShellQuote(project),
                          "timeout -s KILL " + std::to_string(seconds));
    }

    // Inserts into index the records of src, src/mid and src/mid/d (ids 1 to 3), each examined
    // and listed as the folder that its path leads to now; returns the record of d.
    FolderEntry* AddFoldersDownToD(FolderIndex& index) const {
        std::string path = src;
        FolderEntry* folder = nullptr;
        for (const char* name : {"/", "mid", "d"}) {
            auto record = std::make_unique<FolderEntry>();
            record->id = folder ? folder->id + 1 : 1;
            record->parentId = folder ? folder->id : 0;
            record->name = name;
            if (folder) path += "/" + record->name;
            struct stat st {};
            EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
            record->examinedDev = record->listedDev = st.st_dev;
            record->examinedIno = record->listedIno = st.st_ino;
            folder = record.get();
            index.InsertFolder(std::move(record));
        }
        index.FolderById(1)->path = src + "/";
        return folder;
    }

    // Every page of out, one after the other.
    std::string Pages() const {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "out"))
            if (entry.is_regular_file() && entry.path().extension() == ".html")
                all += ReadFile(entry.path());
        return all;
    }
};

// The lines of page that show name as a file or as a folder.
std::vector<std::string> RowsOf(const std::string& page, const std::string& name) {
    std::vector<std::string> rows;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
        if (text::Contains(line, "\">" + name + "</a>")) rows.push_back(line);
    return rows;
}

}  // namespace

// The listing judges each link by its owner: followed links give their target's type, size and
// time, the others are system entries with nothing of their target but the link's own time.
TEST_F(SourceLinks, ListingFollowsOnlyTheBuildersLinksAndLinksToWhatTheirOwnerOwns) {
    const dirlist::DirListing listing = dirlist::ListDirectory(src);
    ASSERT_EQ(listing.error, 0);
    std::map<std::string, dirlist::DirEntry> byName;
    for (const dirlist::DirEntry& e : listing.entries) byName[e.name] = e;
    for (const LinkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(byName.contains(c.name));
        const dirlist::DirEntry& e = byName[c.name];
        const bool folder = text::Contains(c.name, "folder") || std::string(c.name) == "vl";
        EXPECT_EQ(e.kind, !c.followed ? EntryKind::System
                          : folder    ? EntryKind::Folder
                                      : EntryKind::File);
        EXPECT_EQ(e.viaLink, c.followed);
        EXPECT_EQ(e.mtime, c.followed ? kTargetTime : kLinkTime);
        if (!c.followed || folder) {
            EXPECT_EQ(e.size, 0u);
        } else {
            EXPECT_GT(e.size, 0u);
        }
    }
    EXPECT_EQ(byName["a.txt"].kind, EntryKind::File);
    EXPECT_FALSE(byName["a.txt"].viaLink);
}

// A second name for root's own link to the private folder, which the user could make in his
// folder where fs.protected_hardlinks is 0 (root makes it here): in the user's folder it is not
// root's own link, in a folder of root's it is.
TEST_F(SourceLinks, SecondNameOfAnotherOwnersLinkCountsAsTheirsOnlyInTheirFolder) {
    ASSERT_EQ(symlink((dir / "private").c_str(), (dir / "roots-link").c_str()), 0);
    MakeFolder(src + "/roots-sub");  // root's folder inside the user's tree
    ASSERT_EQ(link((dir / "roots-link").c_str(), (src + "/hard").c_str()), 0);
    ASSERT_EQ(link((dir / "roots-link").c_str(), (src + "/roots-sub/hard").c_str()), 0);
    struct Case {
        std::string folder;
        EntryKind kind;
    } cases[] = {{src, EntryKind::System}, {src + "/roots-sub", EntryKind::Folder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const dirlist::DirListing listing = dirlist::ListDirectory(c.folder);
        ASSERT_EQ(listing.error, 0);
        const auto hard = std::find_if(listing.entries.begin(), listing.entries.end(),
                                       [](const dirlist::DirEntry& e) { return e.name == "hard"; });
        ASSERT_NE(hard, listing.entries.end());
        EXPECT_EQ(hard->kind, c.kind);
    }
}

// Root's build of the user's tree: the private folder's names and the root-only title appear on
// no page; the refused links are system entries (rows without size, title or folder), or absent
// when system entries are hidden. The user's links to the user's own page and folder, and
// root's own links, show as before.
TEST_F(SourceLinks, RootsBuildShowsNothingOnlyRootMayReadThroughAnotherUsersLinks) {
    for (const bool showSystem : {true, false}) {
        SCOPED_TRACE(showSystem ? "system entries shown" : "system entries hidden");
        for (const auto& entry : fs::directory_iterator(dir / "out")) fs::remove_all(entry);
        const RunResult r = Build(showSystem);
        ASSERT_EQ(r.code, kExitBuilt) << r.err;
        const std::string pages = Pages();
        ASSERT_FALSE(pages.empty());
        EXPECT_FALSE(text::Contains(pages, "RootOnlyTitle"));
        // Root's readable page shows its title only through root's own link.
        ASSERT_EQ(RowsOf(pages, "roots.html").size(), 1u);
        EXPECT_TRUE(text::Contains(RowsOf(pages, "roots.html")[0], "RootsReadableTitle"));
        // Root's own link to the private folder is entered, so those names are on the page
        // once, below roots-folder, and never below vl.
        EXPECT_EQ(RowsOf(pages, "private-name-1.txt").size(), 1u);
        EXPECT_TRUE(text::Contains(pages, "roots-folder/private-name-1.txt"));
        EXPECT_FALSE(text::Contains(pages, "vl/private-name"));
        EXPECT_TRUE(text::Contains(pages, "theirs-folder/their-file.txt"));
        for (const LinkCase& c : kCases) {
            SCOPED_TRACE(c.name);
            const std::vector<std::string> rows = RowsOf(pages, c.name);
            if (c.followed) {
                EXPECT_FALSE(rows.empty());
                continue;
            }
            if (!showSystem) {
                EXPECT_TRUE(rows.empty()) << rows.front();
                continue;
            }
            ASSERT_EQ(rows.size(), 1u);
            // A system entry's row: a file of no size, without a title.
            EXPECT_TRUE(text::Contains(rows[0], "class=\"file\"")) << rows[0];
            EXPECT_FALSE(text::Contains(rows[0], "Title")) << rows[0];
            EXPECT_FALSE(text::Contains(rows[0], "class=\"fold\"")) << rows[0];
        }
        for (const char* name : {"theirs.html", "chain-theirs.html"}) {
            const std::vector<std::string> rows = RowsOf(pages, name);
            ASSERT_EQ(rows.size(), 1u) << name;
            EXPECT_TRUE(text::Contains(rows[0], "TheirOwnTitle")) << rows[0];
        }
    }
}

// A user's link to /proc (root's) is not entered: the build ends, where walking /proc through
// /proc/self/root and the like never would.
TEST_F(SourceLinks, AnotherUsersLinkToProcIsASystemEntryAndTheBuildEnds) {
    Link("/proc", src + "/proc", kOtherUid);
    const RunResult r = Build(true, 60);
    ASSERT_EQ(r.code, kExitBuilt) << "the build did not end by itself: " << r.err;
    const std::vector<std::string> rows = RowsOf(Pages(), "proc");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(text::Contains(rows[0], "class=\"file\"")) << rows[0];
}

// The user swaps a name for a link to root's private folder after the scan examined the name and
// before it lists the folder there (when the source folder's counters come): a folder that was
// no link, and a link of the user's to the user's own folder. Neither lists a private name.
TEST_F(SourceLinks, FolderSwappedForALinkAfterItWasJudgedListsNothingBehindTheLink) {
    MakeFile(src + "/d/d-file.txt");
    ASSERT_EQ(chown((src + "/d").c_str(), kOtherUid, kOtherUid), 0);
    SetUpSourceProject(src, dir / "out", /*silent=*/false);
    RecordingObserver observer;
    bool swapped = false;
    observer.onCounter = [&](CounterField, const std::string&) {
        if (swapped) return;
        swapped = true;
        ASSERT_EQ(rename((src + "/d").c_str(), (dir / "d-aside").c_str()), 0);
        Link("../private", src + "/d", kOtherUid);
        ASSERT_EQ(unlink((src + "/theirs-folder").c_str()), 0);
        Link("../private", src + "/theirs-folder", kOtherUid);
    };
    CWork job(BuildInputsOf(g_appData), &observer);
    job.BuildInMemoryIndex();
    ASSERT_TRUE(swapped);
    for (const char* relPath : {"/d/", "/theirs-folder/"}) {
        SCOPED_TRACE(relPath);
        const FolderEntry* folder = FindFolder(job, relPath);
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->scanned);
        EXPECT_EQ(FileNames(*folder), std::vector<std::string>{});
    }
    // Root's own link to the private folder is listed as before.
    ASSERT_NE(FindFolder(job, "/roots-folder/"), nullptr);
    EXPECT_EQ(FileNames(*FindFolder(job, "/roots-folder/")),
              (std::vector<std::string>{"private-name-1.txt", "private-name-2.txt"}));
}

// A title is read only from the file the listing examined: the same path leading to another
// file by now gives none.
TEST_F(SourceLinks, TitleIsReadOnlyFromTheFileThatWasExamined) {
    struct stat theirs {
    }, secret{};
    ASSERT_EQ(stat((dir / "theirs.html").c_str(), &theirs), 0);
    ASSERT_EQ(stat((dir / "secret.html").c_str(), &secret), 0);
    const FileIdentity examined{static_cast<uint64_t>(theirs.st_dev),
                                static_cast<uint64_t>(theirs.st_ino)};
    EXPECT_EQ(ExtractHtmlTitle(src + "/theirs.html", &examined), "TheirOwnTitle");
    // The user's link, examined while it led to the user's page, now leads to root's.
    ASSERT_EQ(unlink((src + "/theirs.html").c_str()), 0);
    Link("../secret.html", src + "/theirs.html", kOtherUid);
    EXPECT_EQ(ExtractHtmlTitle(src + "/theirs.html", &examined), "");
    const FileIdentity other{static_cast<uint64_t>(secret.st_dev),
                             static_cast<uint64_t>(secret.st_ino)};
    EXPECT_EQ(ExtractHtmlTitle(src + "/theirs.html", &other), "RootOnlyTitle");
}

// Without its parent's descriptor a folder is opened by its whole path, which must end at the
// folder examined. Where it does not (opening an automount point mounts another folder there),
// the parent, opened again and found to be the folder listed, opens it by name; a name on the
// way swapped for a link leads to nothing.
TEST_F(SourceLinks, FolderOpenedByItsPathIsTheOneExaminedThere) {
    MakeFile(src + "/mid/d/d-file.txt");
    MakeFile(dir / "decoy/d/decoy-file.txt");
    SetUpSourceProject(src, dir / "out");
    const ScanRules rules(BuildInputsOf(g_appData));
    FolderIndex index;
    FolderEntry* d = AddFoldersDownToD(index);
    const uint64_t dIno = d->examinedIno;
    const auto listed = [&] {
        std::unique_ptr<PreparedFolder> prepared =
            PrepareFolder(PlaceOf(*d, src + "/"), rules, nullptr, nullptr);
        std::vector<std::string> names;
        for (const FileEntry& f : prepared->files) names.push_back(f.name);
        return names;
    };
    const std::vector<std::string> own{"d-file.txt"}, none{};
    EXPECT_EQ(listed(), own);
    // Examined before a mount, found another folder when opened: listed through its parent.
    d->examinedIno = dIno + 1000003;
    EXPECT_EQ(listed(), own);
    d->examinedIno = dIno;
    // The folder on the way swapped for a link to a folder with a subfolder of the same name.
    ASSERT_EQ(rename((src + "/mid").c_str(), (src + "/mid-aside").c_str()), 0);
    ASSERT_EQ(symlink((dir / "decoy").c_str(), (src + "/mid").c_str()), 0);
    EXPECT_EQ(listed(), none);
    ASSERT_EQ(unlink((src + "/mid").c_str()), 0);
    ASSERT_EQ(rename((src + "/mid-aside").c_str(), (src + "/mid").c_str()), 0);
    EXPECT_EQ(listed(), own);
    // The folder itself swapped for a link.
    ASSERT_EQ(rename((src + "/mid/d").c_str(), (src + "/mid/d-aside").c_str()), 0);
    ASSERT_EQ(symlink((dir / "decoy/d").c_str(), (src + "/mid/d").c_str()), 0);
    EXPECT_EQ(listed(), none);
}

// With the source folder's descriptor, a folder without its parent's descriptor is opened by
// its path below the source folder reached, and titles are read by name in the folder listed:
// the source folder's own path swapped meanwhile for a link to a tree of the same shape leads
// the scan nowhere else, whoever owns the link.
TEST_F(SourceLinks, FoldersAndTitlesAreReadBelowTheSourceFolderReached) {
    Page(src + "/mid/d/page.html", "OwnTitle", 0, 0644);
    Page(dir / "decoy/mid/d/page.html", "DecoyTitle", 0, 0644);
    MakeFile(dir / "decoy/mid/d/decoy-file.txt");
    SetUpSourceProject(src, dir / "out");
    g_appData.m_project.m_strWCustom = "20%";
    g_appData.m_project.m_strCustomTitle = "Y";
    const dirlist::FolderFd source(open(src.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(source.get(), 0);
    const ScanRules rules(BuildInputsOf(g_appData), ScanStart{.sourceFd = source.get()});
    FolderIndex index;
    FolderEntry* d = AddFoldersDownToD(index);
    // The names and titles listed in d.
    const auto listed = [&] {
        std::unique_ptr<PreparedFolder> prepared =
            PrepareFolder(PlaceOf(*d, src + "/"), rules, nullptr, nullptr);
        std::vector<std::string> rows;
        for (const FileEntry& f : prepared->files)
            rows.push_back(std::string(f.name) + ":" + std::string(f.customText.view()));
        return rows;
    };
    const std::vector<std::string> own{"page.html:OwnTitle"};
    EXPECT_EQ(listed(), own);
    ASSERT_EQ(rename(src.c_str(), (dir / "src-aside").c_str()), 0);
    ASSERT_EQ(symlink((dir / "decoy").c_str(), src.c_str()), 0);
    EXPECT_EQ(listed(), own);
    // Examined before a mount, found another folder when opened: listed through its parent,
    // which is opened below the source folder too.
    d->examinedIno += 1000003;
    EXPECT_EQ(listed(), own);
}
