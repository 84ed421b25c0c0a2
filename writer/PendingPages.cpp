#include "writer/PendingPages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "data/ProjectSettings.h"
#include "writer/PageFolders.h"
#include "writer/PageNames.h"

namespace {

// An entry keeps a temporary name packed (PackTemporaryName) in its low bits.
constexpr int kSuffixBits = kPackedTemporaryNameBits;
constexpr uint64_t kSuffixMask = (uint64_t{1} << kSuffixBits) - 1;
constexpr uint64_t kNotNumbered = UINT64_MAX;

// Threads that move pages at the end of a run: moves in one folder wait on that folder's lock
// in turn.
constexpr unsigned kMoveThreads = 4;
// Threads that then remove the keepers (or put pages back): the old pages that the removals
// free are let go outside of the folder's lock, and freeing them is most of the work.
constexpr unsigned kFreeThreads = 8;
// Entries one thread takes at a time, and at most this many page folders open at once.
constexpr size_t kChunk = 256;
constexpr size_t kPlacesAtOnce = 64;

}  // namespace

PendingPages::PendingPages(const CProjectSettings& p, size_t expected) : m_project(p) {
    m_entries.reserve(expected);
}

uint32_t PendingPages::PlaceOf(const SharedFolder& folder, std::optional<uint64_t> k) {
    if (folder == m_lastFolder && !m_places.empty()) return m_lastPlace;
    struct stat st {};
    // A folder whose identity cannot be read is kept open: it is never looked for again.
    const bool known = fstat(folder->fd(), &st) == 0;
    if (known) {
        if (auto it = m_placeByIdentity.find({st.st_dev, st.st_ino});
            it != m_placeByIdentity.end()) {
            m_lastFolder = folder;
            return m_lastPlace = it->second;
        }
    }
    const auto place = static_cast<uint32_t>(m_places.size());
    const bool reopen = known && k.has_value();
    m_places.push_back(
        {reopen ? nullptr : folder, reopen ? *k : kNotNumbered, st.st_dev, st.st_ino});
    if (known) m_placeByIdentity.emplace(std::make_pair(st.st_dev, st.st_ino), place);
    m_lastFolder = folder;
    return m_lastPlace = place;
}

void PendingPages::Add(uint64_t key, const SharedFolder& folder, const std::string& name,
                       const std::string& tmpName, ino_t ino, bool replaces,
                       const std::string& keeper, ino_t kept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Mode 3 keeps no descriptor of a page folder: a tree of a million folders has a thousand.
    std::optional<uint64_t> k;
    if (m_project.m_nMode == 3 && key >= 2 && name.empty()) k = key / 1000;
    const uint32_t place = PlaceOf(folder, k);
    const std::optional<uint64_t> suffix = PackTemporaryName(tmpName);
    Entry entry{ino, key, uint64_t{place} << kSuffixBits | suffix.value_or(0),
                replaces ? kUnkept : 0, kept};
    if (!keeper.empty()) {
        if (const std::optional<uint64_t> keeperSuffix = PackTemporaryName(keeper))
            entry.keeper = kHasKeeper | *keeperSuffix;
        else  // never: keepers are named as temporaries; the old page is then freed by the move
            unlinkat(folder->fd(), keeper.c_str(), 0);
    }
    if (!name.empty() || !suffix) {
        // Rare: a page that a link led elsewhere, or a temporary name of another form.
        const std::string finalName = name.empty() ? FinalName(entry) : name;
        entry.key = kNamed | m_named.size();
        m_named.emplace_back(finalName, tmpName);
    }
    if (key == kMainPage)
        m_main = entry;
    else
        m_entries.push_back(entry);
}

std::string PendingPages::FinalName(const Entry& entry) const {
    if (entry.key & kNamed) return m_named[entry.key & ~kNamed].first;
    const CProjectSettings& p = m_project;
    if (entry.key == kStyleSheet) return p.m_strOutputTitle + ".css";
    if (entry.key == kMainPage) return p.m_strOutputTitle + p.m_strOutputExt;
    return FolderPageName(p, entry.key);
}

std::string PendingPages::TemporaryName(const Entry& entry) const {
    if (entry.key & kNamed) return m_named[entry.key & ~kNamed].second;
    return UnpackTemporaryName(entry.where & kSuffixMask);
}

struct stat PendingPages::FileAt(const Place& place, ino_t ino) {
    struct stat file {};
    file.st_dev = place.dev;
    file.st_ino = ino;
    return file;
}

std::string PendingPages::KeeperName(const Entry& entry) {
    return UnpackTemporaryName(entry.keeper & kSuffixMask);
}

SharedFolder PendingPages::OpenPlace(PageFolders& folders, const Place& place,
                                     std::string* error) const {
    if (place.folder) return place.folder;
    int err = 0;
    std::string failedPath;
    SharedFolder folder = folders.Numbered(place.numbered, false, &err, &failedPath);
    struct stat st {};
    if (folder &&
        (fstat(folder->fd(), &st) != 0 || st.st_dev != place.dev || st.st_ino != place.ino)) {
        // Another folder has come to the page folder's name: its pages are not there.
        folder.reset();
        err = ENOENT;
        failedPath = LargeVolumeFolder(m_project) + "/" + std::to_string(place.numbered);
    }
    if (!folder) *error = failedPath + ": " + std::strerror(err);
    return folder;
}

void PendingPages::ForEachEntry(PageFolders& folders, size_t begin, size_t end, unsigned threads,
                                const Step& step,
                                const std::function<void(std::string)>& unreached) {
    auto placeOf = [this](size_t i) { return m_entries[i].where >> kSuffixBits; };
    // The places in turns of a bounded number of open folders; each turn's pages go in chunks
    // to a few threads.
    while (begin < end) {
        struct Task {
            SharedFolder folder;
            const Place* place;
            size_t from, to;
        };
        std::vector<Task> tasks;
        size_t places = 0;
        size_t turnEnd = begin;
        while (turnEnd < end && places < kPlacesAtOnce) {
            const uint64_t index = placeOf(turnEnd);
            size_t last = turnEnd;
            while (last < end && placeOf(last) == index) ++last;
            const Place& place = m_places[index];
            std::string error;
            if (SharedFolder folder = OpenPlace(folders, place, &error)) {
                for (size_t from = turnEnd; from < last; from += kChunk)
                    tasks.push_back({folder, &place, from, std::min(last, from + kChunk)});
            } else {
                unreached(std::move(error));
            }
            turnEnd = last;
            ++places;
        }
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t t = next++; t < tasks.size(); t = next++)
                for (size_t i = tasks[t].from; i < tasks[t].to; ++i)
                    step(*tasks[t].folder, *tasks[t].place, m_entries[i]);
        };
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < std::min<size_t>(threads, tasks.size()); ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers) helper.join();
        begin = turnEnd;
    }
}

void PendingPages::ForMainPage(PageFolders& folders, const Step& step,
                               const std::function<void(std::string)>& unreached) {
    if (!m_main) return;
    const Place& place = m_places[m_main->where >> kSuffixBits];
    std::string error;
    if (SharedFolder folder = OpenPlace(folders, place, &error))
        step(*folder, place, *m_main);
    else
        unreached(std::move(error));
}

void PendingPages::TakeBack(const OpenedFolder& folder, const Place& place,
                            const Entry& entry) const {
    const int fd = folder.fd();
    const struct stat made = FileAt(place, entry.ino);
    if (!(entry.keeper & kMoved)) {
        RemoveTemporary(fd, TemporaryName(entry), made);
    } else if (entry.keeper & kHasKeeper) {
        // The old page takes its name back, which frees the new one; the keeper's name is gone.
        if (RenameIfSame(fd, KeeperName(entry), FileAt(place, entry.kept), FinalName(entry), made))
            return;
    } else if (!(entry.keeper & kUnkept)) {
        // Nothing was at the name before: the new page goes again.
        RemoveTemporary(fd, FinalName(entry), made);
    }
    // A page moved over an old one without keeper stays: that old page is gone.
    RemoveKeeper(folder, place, entry);
}

void PendingPages::RemoveKeeper(const OpenedFolder& folder, const Place& place,
                                const Entry& entry) const {
    if (entry.keeper & kHasKeeper)
        RemoveTemporary(folder.fd(), KeeperName(entry), FileAt(place, entry.kept));
}

std::string PendingPages::Commit(PageFolders& folders) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The pages whose moves can be taken back first, then those over an old page without a
    // keeper, which a later failure leaves new; each group by place.
    auto order = [](const Entry& entry) {
        return std::make_pair((entry.keeper & kUnkept) != 0, entry.where >> kSuffixBits);
    };
    std::sort(m_entries.begin(), m_entries.end(),
              [&](const Entry& a, const Entry& b) { return order(a) < order(b); });
    const size_t unkept = static_cast<size_t>(
        std::partition_point(m_entries.begin(), m_entries.end(),
                             [](const Entry& entry) { return !(entry.keeper & kUnkept); }) -
        m_entries.begin());

    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string error;
    auto fail = [&](std::string reason) {
        std::lock_guard<std::mutex> errorLock(errorMutex);
        if (error.empty()) error = std::move(reason);
        failed = true;
    };
    // Once anything failed, no page is moved any more.
    const Step move = [&](const OpenedFolder& folder, const Place&, Entry& entry) {
        if (failed) return;
        const std::string name = FinalName(entry);
        if (renameat(folder.fd(), TemporaryName(entry).c_str(), folder.fd(), name.c_str()) == 0) {
            entry.keeper |= kMoved;
        } else {
            const int err = errno;
            fail(folder.path() + name + ": " + std::strerror(err));
        }
    };
    ForEachEntry(folders, 0, unkept, kMoveThreads, move, fail);
    if (!failed) ForEachEntry(folders, unkept, m_entries.size(), kMoveThreads, move, fail);
    // The main page strictly last, when everything before it is in place.
    if (!failed) ForMainPage(folders, move, fail);

    // Then either every keeper goes, which frees the old pages, or the previous index is put
    // back; a folder that cannot be reached now is left as it is.
    const Step finish = [&](const OpenedFolder& folder, const Place& place, Entry& entry) {
        if (failed)
            TakeBack(folder, place, entry);
        else
            RemoveKeeper(folder, place, entry);
    };
    auto ignore = [](std::string) {};
    ForEachEntry(folders, 0, m_entries.size(), kFreeThreads, finish, ignore);
    ForMainPage(folders, finish, ignore);
    Clear();
    return error;
}

void PendingPages::Discard(PageFolders& folders) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.where >> kSuffixBits < b.where >> kSuffixBits;
    });
    const Step takeBack = [this](const OpenedFolder& folder, const Place& place, Entry& entry) {
        TakeBack(folder, place, entry);
    };
    auto ignore = [](std::string) {};
    ForEachEntry(folders, 0, m_entries.size(), kFreeThreads, takeBack, ignore);
    ForMainPage(folders, takeBack, ignore);
    Clear();
}

void PendingPages::Clear() {
    m_entries.clear();
    m_main.reset();
    m_named.clear();
}
