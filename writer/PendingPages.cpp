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

#include "data/ProjectSettings.h"
#include "writer/PageFolders.h"
#include "writer/PageNames.h"

namespace {

// An entry keeps a temporary name packed (PackTemporaryName) in its low bits.
constexpr int kSuffixBits = kPackedTemporaryNameBits;
constexpr uint64_t kSuffixMask = (uint64_t{1} << kSuffixBits) - 1;
constexpr uint64_t kNotNumbered = UINT64_MAX;

// Threads that move pages at the end of a run: moves over old pages in one folder wait on that
// folder's lock in turn, but the old pages they replace are let go outside of it.
constexpr unsigned kThreads = 4;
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
                       const std::string& tmpName, ino_t ino, const std::string& keeper,
                       ino_t kept) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Mode 3 keeps no descriptor of a page folder: a tree of a million folders has a thousand.
    std::optional<uint64_t> k;
    if (m_project.m_nMode == 3 && key >= 2 && name.empty()) k = key / 1000;
    const uint32_t place = PlaceOf(folder, k);
    const std::optional<uint64_t> suffix = PackTemporaryName(tmpName);
    Entry entry{ino, key, uint64_t{place} << kSuffixBits | suffix.value_or(0), 0, kept};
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

std::string PendingPages::Commit(PageFolders& folders) { return Finish(folders, true); }

void PendingPages::Discard(PageFolders& folders) { Finish(folders, false); }

std::string PendingPages::Finish(PageFolders& folders, bool commit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto placeOf = [](const Entry& entry) { return entry.where >> kSuffixBits; };
    auto byPlace = [&](const Entry& a, const Entry& b) { return placeOf(a) < placeOf(b); };
    std::sort(m_entries.begin(), m_entries.end(), byPlace);

    std::atomic<bool> failed{!commit};
    std::mutex errorMutex;
    std::string error;
    auto fail = [&](std::string reason) {
        std::lock_guard<std::mutex> errorLock(errorMutex);
        if (error.empty()) error = std::move(reason);
        failed = true;
    };
    // The open folder of a place, checked to be the folder written in; null when it is not.
    auto open = [&](const Place& place) -> SharedFolder {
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
        if (!folder) fail(failedPath + ": " + std::strerror(err));
        return folder;
    };
    // Moves one page to its name, or, once anything failed, removes its temporary; then
    // removes its keeper, which frees the old page when the move replaced it.
    auto finishOne = [&](const OpenedFolder& folder, const Place& place, const Entry& entry) {
        const std::string tmpName = TemporaryName(entry);
        struct stat made {};
        made.st_dev = place.dev;
        made.st_ino = entry.ino;
        bool moved = false;
        if (!failed) {
            const std::string name = FinalName(entry);
            moved = renameat(folder.fd(), tmpName.c_str(), folder.fd(), name.c_str()) == 0;
            if (!moved) fail(folder.path() + name + ": " + std::strerror(errno));
        }
        if (!moved) RemoveTemporary(folder.fd(), tmpName, made);
        if (entry.keeper & kHasKeeper) {
            made.st_ino = entry.kept;
            RemoveTemporary(folder.fd(), UnpackTemporaryName(entry.keeper & kSuffixMask), made);
        }
    };

    // The places in turns of a bounded number of open folders; each turn's pages go in chunks
    // to a few threads.
    size_t begin = 0;
    while (begin < m_entries.size()) {
        struct Task {
            SharedFolder folder;
            const Place* place;
            size_t from, to;
        };
        std::vector<Task> tasks;
        size_t places = 0;
        size_t end = begin;
        while (end < m_entries.size() && places < kPlacesAtOnce) {
            const uint64_t index = placeOf(m_entries[end]);
            size_t last = end;
            while (last < m_entries.size() && placeOf(m_entries[last]) == index) ++last;
            const Place& place = m_places[index];
            if (SharedFolder folder = open(place))
                for (size_t from = end; from < last; from += kChunk)
                    tasks.push_back({folder, &place, from, std::min(last, from + kChunk)});
            end = last;
            ++places;
        }
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t t = next++; t < tasks.size(); t = next++)
                for (size_t i = tasks[t].from; i < tasks[t].to; ++i)
                    finishOne(*tasks[t].folder, *tasks[t].place, m_entries[i]);
        };
        const size_t threads = std::min<size_t>(kThreads, tasks.size());
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
        work();
        for (std::thread& helper : helpers) helper.join();
        begin = end;
    }
    // The main page strictly last, when everything before it is in place.
    if (m_main) {
        const Place& place = m_places[placeOf(*m_main)];
        if (SharedFolder folder = open(place)) finishOne(*folder, place, *m_main);
    }
    m_entries.clear();
    m_main.reset();
    m_named.clear();
    return commit ? error : std::string();
}
