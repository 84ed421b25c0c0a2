#include "index/PreparedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "data/ProjectSettings.h"
#include "index/FolderHandles.h"
#include "index/HtmlTitle.h"
#include "platform/FolderLock.h"
#include "platform/NaturalCompare.h"
#include "platform/Text.h"

OwnOutput::OwnOutput(const CProjectSettings& p)
    : m_title(p.m_strOutputTitle),
      m_ext(p.m_strOutputExt),
      m_mainPage(p.m_strOutputTitle + p.m_strOutputExt),
      m_styleSheet(p.m_strOutputTitle + ".css"),
      m_pageFolder(p.m_strOutputTitle + "--") {
    // A build cannot start without all three output settings, so without them there is no
    // output to leave out. The folder is known by what it is, not by its path: a link to it,
    // or a path spelled another way, leads to the same folder.
    struct stat st;
    if (HasOutputSettings(p) && stat(OutputFolderPath(p).c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        m_active = true;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
    }
}

bool OwnOutput::IsOwnName(std::string_view name) const {
    if (name == m_mainPage || name == m_styleSheet || name == m_pageFolder ||
        name == kFolderLockName)
        return true;
    // TITLE-N.EXT: the page of a folder of mode 2, whatever folders this build has; a page
    // left by an earlier build is the program's all the same.
    const size_t fixed = m_title.size() + 1 + m_ext.size();
    if (name.size() <= fixed || !name.starts_with(m_title) || name[m_title.size()] != '-' ||
        !name.ends_with(m_ext))
        return false;
    const std::string_view number = name.substr(m_title.size() + 1, name.size() - fixed);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ScanRules::ScanRules(const BuildInputs& in) : ScanRules(in.project, in.mime) {}

ScanRules::ScanRules(const CProjectSettings& p, MimeTypesView types)
    : ownOutput(p),
      filters(p),
      takeHidden(p.m_strSystem != "N"),
      takeSubfolders(p.m_strSubfolder == "Y"),
      wantCustom(!IsHiddenWidth(p.m_strWCustom)),
      customTitle(p.m_strCustomTitle == "Y"),
      customType(p.m_strCustomType == "Y"),
      mime(types) {
    const size_t longest = filters.LongestExclude();
    trailSize = longest > 0 ? longest - 1 : 0;
}

PathTrail ScanRules::TrailOf(std::string_view path) const {
    PathTrail trail;
    trail.known = true;
    const std::string lower = text::ToLowerAscii(path);
    trail.excluded = filters.AnyExcludeIn(lower);
    trail.lowerEnd = lower.substr(lower.size() > trailSize ? lower.size() - trailSize : 0);
    return trail;
}

PathTrail ScanRules::SubfolderTrail(const PathTrail& parent, std::string_view name) const {
    PathTrail trail;
    trail.known = true;
    // Without exclude patterns a trail holds nothing: no path is lowered for it.
    if (!filters.HasExcludes()) return trail;
    // The patterns that occur in the subfolder's path either occur in the parent's path or
    // reach into "name/", and so start inside the parent's trail.
    std::string lower;
    lower.reserve(parent.lowerEnd.size() + name.size() + 1);
    lower.append(parent.lowerEnd);
    text::AppendLowerAscii(lower, name);
    lower += '/';
    trail.excluded = parent.excluded || filters.AnyExcludeIn(lower);
    if (lower.size() > trailSize) lower.erase(0, lower.size() - trailSize);
    trail.lowerEnd = std::move(lower);
    return trail;
}

std::string ListingBase(const std::string& path) {
    std::string base = path;
    if (!base.empty() && base.back() != '/') base += '/';
    return base;
}

namespace {

// The custom-column text of a new file, for a project that shows the custom column.
void SetCustomText(const ScanRules& rules, const std::string& base, const dirlist::DirEntry& e,
                   std::string& path, FileEntry& file) {
    // Only regular files are opened: reading a FIFO or a device would block or never end.
    if (rules.customTitle && e.kind == dirlist::EntryKind::File) {
        path.assign(base).append(e.name.view());
        // Only the very file that was examined and judged: a name swapped since, for a link
        // the build would not follow, gives no title.
        const FileIdentity examined{e.dev, e.ino};
        std::string title = ExtractHtmlTitle(path, &examined);
        if (!title.empty()) {
            file.customText = title;
            file.customIsTitle = true;
            return;
        }
    }
    // The extension of the name is that of the full path: a dot in the folder path is always
    // followed by a "/".
    if (rules.customType)
        file.customText = TextRef::View(rules.mime.TypeOf(PathExtension(e.name.view())));
}

}  // namespace

FolderPlace PlaceOf(const FolderEntry& folder, std::string_view sourcePath) {
    return {&folder, sourcePath, folder.trail};
}

std::string FolderPlace::Path() const {
    std::string path = ListingBase(std::string(sourcePath));
    if (folder->parentId != 0) AppendRelPathTail(path, *folder);
    return path;
}

std::unique_ptr<PreparedFolder> PrepareFolder(const FolderPlace& place, const ScanRules& rules,
                                              const std::atomic<bool>* stop,
                                              FolderHandles* handles) {
    // The folder's whole path is made only where it is needed: to open the folder without its
    // parent's descriptor, to read titles, and for a trail that the parent's scan did not make.
    std::string base;
    const auto baseNow = [&]() -> const std::string& {
        if (base.empty()) base = place.Path();
        return base;
    };
    auto prepared = std::make_unique<PreparedFolder>();
    // A subfolder is opened by its name in its parent when the parent's descriptor is at hand:
    // the cost of an open then does not grow with the depth, and no depth is too deep.
    const FolderEntry& folder = *place.folder;
    std::shared_ptr<const dirlist::FolderFd> parent =
        handles && folder.parentId != 0 ? handles->Find(folder.parentId) : nullptr;
    dirlist::FolderFd own;
    dirlist::FolderFd* const keep = handles && rules.takeSubfolders ? &own : nullptr;
    if (folder.parentId == 0) {
        prepared->listing =
            dirlist::ListDirectoryAt(AT_FDCWD, baseNow(), stop, rules.threads, keep);
    } else {
        // Only the folder that the parent's listing examined and judged is listed: a name swapped
        // since for a link, or for a link to somewhere else, must not lead the scan to what the
        // build would not have followed. By name in the parent, a folder that was not a link
        // must still not be one; a link that was followed must lead to the same folder.
        const dirlist::ExpectedFolder byName{.noLink = !folder.viaLink,
                                             .identity = folder.viaLink,
                                             .dev = folder.examinedDev,
                                             .ino = folder.examinedIno};
        if (parent) {
            prepared->listing = dirlist::ListDirectoryAt(parent->get(), folder.name, stop,
                                                         rules.threads, keep, byName);
        } else {
            // By its whole path, any name on the way may have been swapped: the path must end
            // at the folder examined.
            const dirlist::ExpectedFolder byPath{
                .identity = true, .dev = folder.examinedDev, .ino = folder.examinedIno};
            prepared->listing =
                dirlist::ListDirectoryAt(AT_FDCWD, baseNow(), stop, rules.threads, keep, byPath);
            if (prepared->listing.error == ENOENT && folder.parent) {
                // An automount point is examined before it is mounted, and opening it mounts
                // another folder there. The parent, opened again and found to be the folder it
                // was, then opens it by name as above.
                const FolderEntry& up = *folder.parent;
                const std::string upPath = base.substr(0, base.size() - folder.name.size() - 1);
                dirlist::FolderFd upFd = dirlist::OpenFolder(AT_FDCWD, upPath);
                struct stat st;
                if (upFd.get() >= 0 && fstat(upFd.get(), &st) == 0 &&
                    static_cast<uint64_t>(st.st_dev) == up.listedDev &&
                    static_cast<uint64_t>(st.st_ino) == up.listedIno)
                    prepared->listing = dirlist::ListDirectoryAt(upFd.get(), folder.name, stop,
                                                                 rules.threads, keep, byName);
            }
        }
    }
    parent.reset();
    std::vector<dirlist::DirEntry>& entries = prepared->listing.entries;

    const PathTrail trail = place.trail.known ? place.trail : rules.TrailOf(baseNow());
    const std::string& lowerBase = trail.lowerEnd;
    std::string lowerPath;  // the end of the entry's path in lower case, reused
    const bool anyExcludes = rules.filters.HasExcludes();
    // The program's own files lie in the output folder only; no other folder has any.
    const bool outputFolder =
        prepared->listing.error == 0 &&
        rules.ownOutput.IsOutputFolder(prepared->listing.dev, prepared->listing.ino);
    const bool baseExcluded = trail.excluded;
    std::vector<uint32_t>& taken = prepared->fileAt;  // listing positions of the files taken in
    bool anySubfolder = false;                        // a folder to enter was met

    prepared->verdicts.resize(entries.size(), EntryVerdict::Skip);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            // The scanner stops at the same flag before it reaches these entries.
            entries.resize(i);
            prepared->verdicts.resize(i);
            break;
        }
        const dirlist::DirEntry& e = entries[i];
        const std::string_view name = e.name.view();
        if (outputFolder && rules.ownOutput.IsOwnName(name)) continue;
        const bool hiddenOrSystem = name[0] == '.' || e.kind == dirlist::EntryKind::System;
        if (hiddenOrSystem && !rules.takeHidden) continue;
        if (anyExcludes) {
            lowerPath.assign(lowerBase);
            text::AppendLowerAscii(lowerPath, name);
        }

        EntryVerdict& verdict = prepared->verdicts[i];
        if (e.kind == dirlist::EntryKind::Folder) {
            if (!rules.takeSubfolders) continue;
            bool passes = true;
            if (anyExcludes) {
                lowerPath += '/';
                passes = !baseExcluded && !rules.filters.AnyExcludeIn(lowerPath);
            }
            verdict = passes ? EntryVerdict::Folder : EntryVerdict::ExcludedFolder;
            if (passes) prepared->subfolderTrails.push_back(rules.SubfolderTrail(trail, name));
            anySubfolder = anySubfolder || passes;
            continue;
        }
        bool passes = rules.filters.PassesIncludes(name);
        if (passes && anyExcludes) passes = !baseExcluded && !rules.filters.AnyExcludeIn(lowerPath);
        verdict = passes ? EntryVerdict::File : EntryVerdict::ExcludedFile;
        if (passes) taken.push_back(static_cast<uint32_t>(i));
    }

    if (keep && anySubfolder) handles->Keep(place.folder->id, std::move(own));

    // Natural order of names; the listing is in byte order, so equal names keep their order
    // when ties go by listing position (the same list as inserting one by one behind equals).
    std::sort(taken.begin(), taken.end(), [&](uint32_t a, uint32_t b) {
        const int order = NaturalCompare(entries[a].name.view(), entries[b].name.view());
        return order < 0 || (order == 0 && a < b);
    });
    prepared->files.reserve(taken.size());
    std::string path;  // a file's path, reused
    for (uint32_t at : taken) {
        const dirlist::DirEntry& e = entries[at];
        FileEntry& file = prepared->files.emplace_back();
        file.name = e.name;
        file.time = e.mtime;
        file.size = e.size;
        if (rules.wantCustom && !(stop && stop->load(std::memory_order_relaxed)))
            SetCustomText(rules, rules.customTitle ? baseNow() : base, e, path, file);
    }
    return prepared;
}
