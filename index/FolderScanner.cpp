// The folder scanner: lists one folder of the source tree and takes its subfolders and files
// into the index as the project's rules allow.
#include <exception>
#include <string_view>

#include "data/AppData.h"
#include "data/TextFormat.h"
#include "index/HtmlTitle.h"
#include "index/PathFilters.h"
#include "index/Work.h"
#include "platform/DirectoryListing.h"
#include "platform/Text.h"

namespace {

// The counter fields are refreshed once per this many folders, and files, of one listing.
constexpr uint64_t kRefreshPace = 33;

// The program's own output inside the source tree: the main page, the per-folder pages beside
// it and the folder of numbered page folders. Compared in lower case, by substring.
class OwnOutput {
public:
    explicit OwnOutput(const CProjectSettings& p)
        // A build cannot start without all three output settings, so without them there is no
        // output to leave out.
        : active_(!p.m_strOutputFolder.empty() && !p.m_strOutputTitle.empty() &&
                  !p.m_strOutputExt.empty()),
          mainPage_(
              text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle + p.m_strOutputExt)),
          pagePrefix_(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle + "-")),
          pageExt_(text::ToLowerAscii(p.m_strOutputExt)),
          pageFolder_(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle + "--")),
          stem_(text::ToLowerAscii(OutputFolderPath(p) + p.m_strOutputTitle)) {}

    /// Prepares the checks of the entries of one folder; lowerBase: its path in lower case,
    /// ending in "/".
    void EnterFolder(const std::string& lowerBase) {
        baseSize_ = lowerBase.size();
        baseHasStem_ = text::Contains(lowerBase, stem_);
    }

    // lowerPath: an entry's full path in lower case, without a trailing "/", beginning with the
    // folder path given to EnterFolder.
    bool Contains(const std::string& lowerPath) const {
        if (!active_) return false;
        // Every pattern begins with the stem. When the folder path does not hold it, only a
        // stem that reaches into the entry's name can match, so only the end is searched.
        if (!baseHasStem_) {
            const size_t from = baseSize_ >= stem_.size() ? baseSize_ - stem_.size() + 1 : 0;
            if (std::string_view(lowerPath).find(stem_, from) == std::string_view::npos)
                return false;
        }
        return text::Contains(lowerPath, mainPage_) ||
               (text::Contains(lowerPath, pagePrefix_) && text::Contains(lowerPath, pageExt_)) ||
               text::Contains(lowerPath, pageFolder_);
    }

private:
    bool active_;
    std::string mainPage_, pagePrefix_, pageExt_, pageFolder_;
    std::string stem_;  // output folder and title: the start of every pattern
    size_t baseSize_ = 0;
    bool baseHasStem_ = true;
};

// The custom-column text of a new file, for a project that shows the custom column.
void SetCustomText(const CProjectSettings& p, const std::string& path, bool regularFile,
                   FileEntry& file) {
    // Only regular files are opened: reading a FIFO or a device would block or never end.
    if (p.m_strCustomTitle == "Y" && regularFile) {
        file.customText = ExtractHtmlTitle(path);
        file.customIsTitle = !file.customText.empty();
    }
    if (p.m_strCustomType == "Y" && file.customText.empty())
        file.customText = g_appData.GetMimeType(PathExtension(path));
}

}  // namespace

bool CWork::ScanFolder(FolderEntry& folder) {
    const CProjectSettings& p = g_appData.m_project;
    IBuildObserver* const report = g_appData.m_bSilent ? nullptr : m_observer;
    OwnOutput ownOutput(p);
    const PathFilters filters(p);
    const bool takeHidden = p.m_strSystem != "N";
    const bool takeSubfolders = p.m_strSubfolder == "Y";
    const bool wantCustom = !IsHiddenWidth(p.m_strWCustom);

    // A hand-edited source folder may lack its trailing "/"; list it as if it had one. An
    // empty path stays empty (and cannot be listed) rather than becoming the file-system root.
    std::string base = folder.path;
    if (!base.empty() && base.back() != '/') base += '/';
    const std::string lowerBase = text::ToLowerAscii(base);
    ownOutput.EnterFolder(lowerBase);
    std::string lowerPath = lowerBase;  // the entry's path in lower case, reused

    uint64_t foldersMet = 0;
    uint64_t filesMet = 0;
    dirlist::DirListing listing = dirlist::ListDirectory(base, &m_bCancel);
    m_nLastListError = listing.error;
    if (listing.error == 0 && folder.id >= 1 && folder.id <= m_folderIdentity.size())
        m_folderIdentity[folder.id - 1] = {listing.dev, listing.ino};

    try {
        size_t fileCandidates = 0;
        for (const dirlist::DirEntry& e : listing.entries)
            fileCandidates += e.kind != dirlist::EntryKind::Folder;
        folder.files.reserve(folder.files.size() + fileCandidates);

        for (dirlist::DirEntry& e : listing.entries) {
            if (m_bCancel) break;
            const bool hiddenOrSystem = e.name[0] == '.' || e.kind == dirlist::EntryKind::System;
            lowerPath.resize(lowerBase.size());
            lowerPath += e.name;
            for (size_t i = lowerBase.size(); i < lowerPath.size(); ++i)
                if (lowerPath[i] >= 'A' && lowerPath[i] <= 'Z') lowerPath[i] += 'a' - 'A';
            if (ownOutput.Contains(lowerPath)) continue;
            if (hiddenOrSystem && !takeHidden) continue;

            if (e.kind == dirlist::EntryKind::Folder) {
                if (!takeSubfolders) continue;
                ++m_nTotalFolders;
                ++foldersMet;
                std::string path = base + e.name + "/";
                // A folder that is already on the way down here (reached again through a
                // link) is met but not entered: the walk would never end.
                if (filters.PassesExcludes(path) && !IsOnFolderChain(folder, e.dev, e.ino)) {
                    auto sub = std::make_unique<FolderEntry>();
                    sub->relPath = folder.relPath + e.name + "/";
                    sub->name = std::move(e.name);
                    sub->path = std::move(path);
                    sub->id = NextFolderId();
                    sub->parentId = folder.id;
                    sub->time = e.mtime;
                    if (InsertFolder(std::move(sub))) ++m_nIndexedFolders;
                }
                if (report && foldersMet % kRefreshPace == 0) {
                    report->SetCounterText(kTotalFoldersField,
                                           FormatGroupedNumber(m_nTotalFolders));
                    report->SetCounterText(kIndexedFoldersField,
                                           FormatGroupedNumber(m_nIndexedFolders));
                }
                continue;
            }

            ++m_nTotalFiles;
            ++filesMet;
            std::string path = base + e.name;
            if (filters.PassesExcludes(path) && filters.PassesIncludes(e.name)) {
                FileEntry file;
                file.time = e.mtime;
                file.size = e.size;
                if (wantCustom) SetCustomText(p, path, e.kind == dirlist::EntryKind::File, file);
                file.name = std::move(e.name);
                const uint64_t size = file.size;
                // Collected in listing order and put into natural order once at the end:
                // the same list as inserting one by one behind equal names.
                folder.files.push_back(std::move(file));
                ++m_nIndexedFiles;
                folder.ownSize += size;
                folder.totalSize += size;
                ++folder.ownCount;
                ++folder.totalCount;
            }
            if (report && filesMet % kRefreshPace == 0) {
                report->SetCounterText(kTotalFilesField, FormatGroupedNumber(m_nTotalFiles));
                report->SetCounterText(kIndexedFilesField, FormatGroupedNumber(m_nIndexedFiles));
            }
        }
    } catch (const std::exception&) {
        // Out of memory or the like: the rest of this folder is given up; what was taken in
        // so far stays.
    }
    SortFilesNaturally(folder.files);
    folder.files.shrink_to_fit();
    folder.scanned = true;

    if (report) {
        report->SetCounterText(kTotalFoldersField, FormatGroupedNumber(m_nTotalFolders));
        report->SetCounterText(kTotalFilesField, FormatGroupedNumber(m_nTotalFiles));
        report->SetCounterText(kIndexedFoldersField, FormatGroupedNumber(m_nIndexedFolders));
        report->SetCounterText(kIndexedFilesField, FormatGroupedNumber(m_nIndexedFiles));
    }
    return true;
}
