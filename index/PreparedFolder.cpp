#include "index/PreparedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "data/ProjectSettings.h"
#include "index/FolderHandles.h"
#include "index/HtmlTitle.h"
#include "platform/FileIo.h"
#include "platform/FolderLock.h"
#include "platform/NaturalCompare.h"
#include "platform/PathWalk.h"
#include "platform/Text.h"

OwnOutput::OwnOutput(const CProjectSettings& p, uint64_t dev, uint64_t ino)
    : m_title(p.m_strOutputTitle),
      m_ext(p.m_strOutputExt),
      m_mainPage(p.m_strOutputTitle + p.m_strOutputExt),
      m_styleSheet(p.m_strOutputTitle + ".css"),
      m_pageFolder(p.m_strOutputTitle + "--") {
    // A build cannot start without all three output settings, so without them there is no
    // output to leave out. The folder is known by what it is, not by its path: a link to it,
    // or a path spelled another way, leads to the same folder.
    m_active = HasOutputSettings(p);
    m_dev = dev;
    m_ino = ino;
}

OwnOutput::OwnOutput(const CProjectSettings& p) : OwnOutput(p, 0, 0) {
    if (!m_active) return;
    const WalkedFolder output = WalkToFolder(OutputFolderPath(p));
    struct stat st;
    m_active = output.fd.get() >= 0 && fstat(output.fd.get(), &st) == 0;
    if (!m_active) return;
    m_dev = static_cast<uint64_t>(st.st_dev);
    m_ino = static_cast<uint64_t>(st.st_ino);
}

bool OwnOutput::IsOwnName(std::string_view name) const {
    if (name == m_mainPage || name == m_styleSheet || name == m_pageFolder ||
        name == kFolderLockName)
        return true;
    // A temporary name is a page in the making, or a second name of an old page, or what a
    // killed build left: the sweep of this build or the next may remove it, so no page links
    // it.
    if (PackTemporaryName(name)) return true;
    // TITLE-N.EXT: the page of a folder of mode 2, whatever folders this build has; a page
    // left by an earlier build is the program's all the same.
    const size_t fixed = m_title.size() + 1 + m_ext.size();
    if (name.size() <= fixed || !name.starts_with(m_title) || name[m_title.size()] != '-' ||
        !name.ends_with(m_ext))
        return false;
    const std::string_view number = name.substr(m_title.size() + 1, name.size() - fixed);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ScanRules::ScanRules(const BuildInputs& in, const ScanStart& start)
    : ScanRules(in.project, in.mime, start) {}

ScanRules::ScanRules(const CProjectSettings& p, MimeTypesView types, const ScanStart& start)
    : ownOutput(start.outputKnown ? OwnOutput(p, start.outputDev, start.outputIno) : OwnOutput(p)),
      filters(p),
      takeHidden(p.m_strSystem != "N"),
      takeSubfolders(p.m_strSubfolder == "Y"),
      wantCustom(!IsHiddenWidth(p.m_strWCustom)),
      customTitle(p.m_strCustomTitle == "Y"),
      customType(p.m_strCustomType == "Y"),
      mime(types),
      sourceFd(start.sourceFd) {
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

// The custom-column text of a new file, for a project that shows the custom column. folderFd is
// the listed folder (-1 when it is not at hand: no title is read).
void SetCustomText(const ScanRules& rules, int folderFd, const dirlist::DirEntry& e,
                   FileEntry& file) {
    // Only regular files are opened: reading a FIFO or a device would block or never end.
    if (rules.customTitle && e.kind == dirlist::EntryKind::File && folderFd >= 0) {
        // Only the very file that was examined and judged: a name swapped since, for a link
        // the build would not follow, gives no title.
        const FileIdentity examined{e.dev, e.ino};
        std::string title = ExtractHtmlTitleAt(folderFd, e.name.view(), &examined);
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
    // parent's descriptor or the source folder's, and for a trail that the parent's scan did not
    // make.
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
    // The listed folder's descriptor: the titles of its files are read by their names in it, and
    // it is kept for its subfolders.
    dirlist::FolderFd own;
    // Below the source folder's descriptor, the folder's path relative to it; else its whole path.
    const bool fromSource = rules.sourceFd >= 0;
    const int top = fromSource ? rules.sourceFd : AT_FDCWD;
    const auto pathFromTop = [&]() -> std::string {
        if (!fromSource) return baseNow();
        std::string rel;
        AppendRelPathTail(rel, folder);
        return rel.empty() ? std::string(".") : rel;
    };
    if (folder.parentId == 0) {
        // The source folder itself: its descriptor is the folder that the build reached.
        prepared->listing =
            dirlist::ListDirectoryAt(top, fromSource ? "." : baseNow(), stop, rules.threads, &own);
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
                                                         rules.threads, &own, byName);
        } else {
            // By its path, any name on the way may have been swapped: the path must end at the
            // folder examined.
            const dirlist::ExpectedFolder byPath{
                .identity = true, .dev = folder.examinedDev, .ino = folder.examinedIno};
            const std::string path = pathFromTop();
            prepared->listing =
                dirlist::ListDirectoryAt(top, path, stop, rules.threads, &own, byPath);
            if (prepared->listing.error == ENOENT && folder.parent) {
                // An automount point is examined before it is mounted, and opening it mounts
                // another folder there. The parent, opened again and found to be the folder it
                // was, then opens it by name as above.
                const FolderEntry& up = *folder.parent;
                std::string upPath = path.substr(0, path.size() - folder.name.size() - 1);
                if (upPath.empty()) upPath.assign(1, '.');
                dirlist::FolderFd upFd = dirlist::OpenFolder(top, upPath);
                struct stat st;
                if (upFd.get() >= 0 && fstat(upFd.get(), &st) == 0 &&
                    static_cast<uint64_t>(st.st_dev) == up.listedDev &&
                    static_cast<uint64_t>(st.st_ino) == up.listedIno)
                    prepared->listing = dirlist::ListDirectoryAt(upFd.get(), folder.name, stop,
                                                                 rules.threads, &own, byName);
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

    // Natural order of names; the listing is in byte order, so equal names keep their order
    // when ties go by listing position (the same list as inserting one by one behind equals).
    std::sort(taken.begin(), taken.end(), [&](uint32_t a, uint32_t b) {
        const int order = NaturalCompare(entries[a].name.view(), entries[b].name.view());
        return order < 0 || (order == 0 && a < b);
    });
    prepared->files.reserve(taken.size());
    for (uint32_t at : taken) {
        const dirlist::DirEntry& e = entries[at];
        FileEntry& file = prepared->files.emplace_back();
        file.name = e.name;
        file.time = e.mtime;
        file.size = e.size;
        if (rules.wantCustom && !(stop && stop->load(std::memory_order_relaxed)))
            SetCustomText(rules, own.get(), e, file);
    }
    if (handles && anySubfolder) handles->Keep(place.folder->id, std::move(own));
    return prepared;
}
