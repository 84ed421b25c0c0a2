#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace dirlist {

namespace {

// Bytes of directory records read by one call: as much as a directory stream reads at once.
constexpr size_t kRecordBytes = 32768;

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// Who the links of one folder are judged against: the folder's owner and the user who builds,
// both read once per listing.
struct LinkOwners {
    uid_t folder = static_cast<uid_t>(-1);  // none when unknown
    uid_t builder = geteuid();
};

// Fills type, size, time and identity of one entry of the folder dirFd; false when the entry no
// longer exists.
bool Examine(int dirFd, const LinkOwners& owners, DirEntry& entry) {
    // The name block keeps a NUL behind every name.
    const char* name = entry.name.data();
    struct stat st;
    // The entry itself, not what it leads to: for anything but a link this is the only call,
    // and a name swapped for a link since the names were read is still seen as a link.
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        // What the link finally leads to, judged by the link's owner. A link that leads nowhere
        // (missing target, a loop of links) or that is not followed stays a system entry with
        // the link's own time and identity: nothing of its target is shown or opened.
        struct stat target;
        if (fstatat(dirFd, name, &target, 0) == 0 &&
            FollowsLink(st, target, owners.folder, owners.builder)) {
            st = target;
            entry.viaLink = true;
        }
    }
    if (S_ISREG(st.st_mode)) {
        entry.kind = EntryKind::File;
        entry.size = static_cast<uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
        entry.kind = EntryKind::Folder;
    } else {
        entry.kind = EntryKind::System;
    }
    entry.mtime = static_cast<int64_t>(st.st_mtime);
    entry.dev = static_cast<uint64_t>(st.st_dev);
    entry.ino = static_cast<uint64_t>(st.st_ino);
    return true;
}

// Examines the entries from first to end (exclusive), marking those that vanished; ends early
// when stop becomes set, marking the rest as not examined.
void ExamineRange(int dirFd, const LinkOwners& owners, std::vector<DirEntry>& entries,
                  std::vector<uint8_t>& keep, size_t first, size_t end,
                  const std::atomic<bool>* stop) {
    for (size_t i = first; i < end; ++i) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        keep[i] = Examine(dirFd, owners, entries[i]) ? 1 : 0;
    }
}

// A folder with at least this many entries is examined on several threads.
constexpr size_t kEntriesPerThread = 8192;

}  // namespace

bool FollowsLink(const struct stat& link, const struct stat& target, uid_t folderOwner,
                 uid_t builder) {
    // Otherwise a build by root would publish, through another user's link, what only root may
    // read. A link with a second name may have been put there by another than its owner (a hard
    // link to someone else's link, where fs.protected_hardlinks is 0).
    if (link.st_nlink > 1 && link.st_uid != folderOwner) return false;
    return link.st_uid == target.st_uid || link.st_uid == builder;
}

FolderFd OpenFolder(int dirFd, const std::string& path, bool lastNoFollow) {
    const int lastFlags = kFolderOpenFlags | (lastNoFollow ? O_NOFOLLOW : 0);
    const int fd = openat(dirFd, path.c_str(), lastFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return FolderFd(fd);
    // Too long for one call: open it in pieces that each end at a "/" and fit into one call;
    // each piece relative to the folder the one before it opened.
    FolderFd current;
    int at = dirFd;
    size_t begin = 0;
    while (begin < path.size()) {
        size_t end = path.size();
        if (end - begin >= PATH_MAX) {
            end = path.rfind('/', begin + PATH_MAX - 1);
            if (end == std::string::npos || end <= begin) {
                errno = ENAMETOOLONG;  // one name longer than PATH_MAX
                return FolderFd();
            }
        }
        const std::string piece = path.substr(begin, end - begin);
        const bool last = end == path.size();
        FolderFd next(
            openat(at, piece.empty() ? "." : piece.c_str(), last ? lastFlags : kFolderOpenFlags));
        if (next.get() < 0) return FolderFd();
        current = std::move(next);
        at = current.get();
        begin = end;
        while (begin < path.size() && path[begin] == '/') ++begin;
    }
    return current;
}

DirListing ListDirectory(const std::string& path, const std::atomic<bool>* stop, unsigned threads) {
    return ListDirectoryAt(AT_FDCWD, path, stop, threads, nullptr);
}

DirListing ListDirectoryAt(int dirFd, const std::string& path, const std::atomic<bool>* stop,
                           unsigned threads, FolderFd* keepFolder, const ExpectedFolder& expected) {
    DirListing listing;
    FolderFd opened = OpenFolder(dirFd, path, expected.noLink);
    if (opened.get() < 0) {
        listing.error = errno;
        return listing;
    }
    const int fd = opened.get();
    struct stat self;
    LinkOwners owners;
    if (fstat(fd, &self) == 0) {
        listing.dev = static_cast<uint64_t>(self.st_dev);
        listing.ino = static_cast<uint64_t>(self.st_ino);
        owners.folder = self.st_uid;
    } else if (expected.identity) {
        listing.error = errno;
        return listing;
    }
    // Another folder than the one expected (a name on the way swapped meanwhile): as if the
    // expected one had gone.
    if (expected.identity && (listing.dev != expected.dev || listing.ino != expected.ino)) {
        listing = DirListing();
        listing.error = ENOENT;
        return listing;
    }

    // Names first, into one block (no heap block per name), so that the order does not depend
    // on the file system's own order. Offsets, because the block moves while it grows.
    // The records are read straight from the open folder (no directory stream, whose buffer
    // and descriptor bookkeeping cost more than a small folder's whole listing); a read that
    // fails ends the names, as the end of the folder does.
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset and length of each name
    alignas(struct dirent64) char records[kRecordBytes];
    bool stopped = false;
    for (ssize_t got; !stopped && (got = getdents64(fd, records, sizeof records)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(records + at);
            at += d->d_reclen;
            // A folder of millions of names on a slow disk takes a while even to read.
            if (stop && spans.size() % 4096 == 4095 && stop->load(std::memory_order_relaxed)) {
                stopped = true;
                break;
            }
            const char* n = d->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            const size_t length = std::strlen(n);
            spans.emplace_back(static_cast<uint32_t>(listing.names.size()),
                               static_cast<uint32_t>(length));
            listing.names.insert(listing.names.end(), n, n + length + 1);
        }
    }
    listing.names.shrink_to_fit();
    listing.entries.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        listing.entries[i].name =
            TextRef::View(std::string_view(listing.names.data() + spans[i].first, spans[i].second));
    std::vector<std::pair<uint32_t, uint32_t>>().swap(spans);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name.view() < b.name.view(); });

    // keep: 1 examined, 0 vanished, 2 not examined (a stop came first).
    std::vector<uint8_t> keep(listing.entries.size(), 2);
    const size_t n = listing.entries.size();
    const size_t parts = std::min<size_t>(std::max(threads, 1u), n / kEntriesPerThread + 1);
    if (parts <= 1) {
        ExamineRange(fd, owners, listing.entries, keep, 0, n, stop);
    } else {
        std::vector<std::thread> helpers;
        const size_t step = (n + parts - 1) / parts;
        try {
            for (size_t first = step; first < n; first += step)
                helpers.emplace_back(ExamineRange, fd, std::cref(owners), std::ref(listing.entries),
                                     std::ref(keep), first, std::min(n, first + step), stop);
        } catch (const std::system_error&) {
            // No thread to be had: the ranges not handed out are examined here.
            const size_t handedOut = step * (helpers.size() + 1);
            ExamineRange(fd, owners, listing.entries, keep, handedOut, n, stop);
        }
        ExamineRange(fd, owners, listing.entries, keep, 0, std::min(n, step), stop);
        for (std::thread& helper : helpers) helper.join();
    }

    // The entries up to the first one not examined, without those that vanished.
    size_t kept = 0;
    for (size_t i = 0; i < n && keep[i] != 2; ++i) {
        if (keep[i] == 0) continue;
        if (kept != i) listing.entries[kept] = std::move(listing.entries[i]);
        ++kept;
    }
    listing.entries.resize(kept);
    // The descriptor that listed the folder opens its subfolders.
    if (keepFolder) *keepFolder = std::move(opened);
    return listing;
}

}  // namespace dirlist
