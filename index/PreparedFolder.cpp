#include "index/PreparedFolder.h"

#include <fcntl.h>

#include <algorithm>

#include "data/ProjectSettings.h"
#include "index/FolderHandles.h"
#include "index/HtmlTitle.h"
#include "platform/FolderLock.h"
#include "platform/NaturalCompare.h"
#include "platform/Text.h"

OwnOutput::OwnOutput(const CProjectSettings& p)
    // A build cannot start without all three output settings, so without them there is no
    // output to leave out.
    : m_active(HasOutputSettings(p)),
      m_mainPage(text::ToLowerAscii(MainPagePath(p))),
      m_pagePrefix(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle + "-")),
      m_pageExt(text::ToLowerAscii(p.m_strOutputExt)),
      m_pageFolder(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle + "--")),
      m_stem(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle)) {}

bool OwnOutput::HasStem(std::string_view lowerBase) const {
    return text::Contains(lowerBase, m_stem);
}

bool OwnOutput::Contains(std::string_view lowerPath, size_t baseSize, bool baseHasStem) const {
    if (!m_active) return false;
    // Every pattern begins with the stem. When the folder path does not hold it, only a stem
    // that reaches into the entry's name can match, so only the end is searched.
    if (!baseHasStem) {
        const size_t from = baseSize >= m_stem.size() ? baseSize - m_stem.size() + 1 : 0;
        if (lowerPath.find(m_stem, from) == std::string_view::npos) return false;
    }
    return text::Contains(lowerPath, m_mainPage) ||
           (text::Contains(lowerPath, m_pagePrefix) && text::Contains(lowerPath, m_pageExt)) ||
           text::Contains(lowerPath, m_pageFolder);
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
      mime(types) {}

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
        std::string title = ExtractHtmlTitle(path);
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

FolderPlace PlaceOf(const FolderEntry& folder) {
    return {folder.id, folder.parentId, folder.name, ListingBase(folder.path)};
}

std::unique_ptr<PreparedFolder> PrepareFolder(const FolderPlace& place, const ScanRules& rules,
                                              const std::atomic<bool>* stop,
                                              FolderHandles* handles) {
    const std::string& base = place.base;
    auto prepared = std::make_unique<PreparedFolder>();
    // A subfolder is opened by its name in its parent when the parent's descriptor is at hand:
    // the cost of an open then does not grow with the depth, and no depth is too deep.
    std::shared_ptr<const dirlist::FolderFd> parent =
        handles && place.parentId != 0 ? handles->Find(place.parentId) : nullptr;
    dirlist::FolderFd own;
    dirlist::FolderFd* const keep = handles && rules.takeSubfolders ? &own : nullptr;
    prepared->listing =
        parent ? dirlist::ListDirectoryAt(parent->get(), place.name, stop, rules.threads, keep)
               : dirlist::ListDirectoryAt(AT_FDCWD, base, stop, rules.threads, keep);
    parent.reset();
    std::vector<dirlist::DirEntry>& entries = prepared->listing.entries;

    const std::string lowerBase = text::ToLowerAscii(base);
    const bool baseHasStem = rules.ownOutput.HasStem(lowerBase);
    std::string lowerPath = lowerBase;  // the entry's path in lower case, reused
    std::string path;                   // the entry's path, reused
    const bool anyExcludes = rules.filters.HasExcludes();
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
        // The lock file of an output folder inside the tree is the build's, not the user's.
        if (name == kFolderLockName && e.kind != dirlist::EntryKind::Folder) continue;
        const bool hiddenOrSystem = name[0] == '.' || e.kind == dirlist::EntryKind::System;
        lowerPath.resize(lowerBase.size());
        lowerPath += name;
        for (size_t k = lowerBase.size(); k < lowerPath.size(); ++k)
            if (lowerPath[k] >= 'A' && lowerPath[k] <= 'Z') lowerPath[k] += 'a' - 'A';
        if (rules.ownOutput.Contains(lowerPath, lowerBase.size(), baseHasStem)) continue;
        if (hiddenOrSystem && !rules.takeHidden) continue;

        EntryVerdict& verdict = prepared->verdicts[i];
        if (e.kind == dirlist::EntryKind::Folder) {
            if (!rules.takeSubfolders) continue;
            bool passes = true;
            if (anyExcludes) {
                path.assign(base).append(name) += '/';
                passes = rules.filters.PassesExcludes(path);
            }
            verdict = passes ? EntryVerdict::Folder : EntryVerdict::ExcludedFolder;
            anySubfolder = anySubfolder || passes;
            continue;
        }
        bool passes = rules.filters.PassesIncludes(name);
        if (passes && anyExcludes) {
            path.assign(base).append(name);
            passes = rules.filters.PassesExcludes(path);
        }
        verdict = passes ? EntryVerdict::File : EntryVerdict::ExcludedFile;
        if (passes) taken.push_back(static_cast<uint32_t>(i));
    }

    if (keep && anySubfolder) handles->Keep(place.id, std::move(own));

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
            SetCustomText(rules, base, e, path, file);
    }
    return prepared;
}
