// The folder scanner: lists one folder of the source tree and takes its subfolders and files
// into the index as the project's rules allow.
#include "index/TreeScanner.h"

#include <exception>
#include <memory>
#include <string_view>

#include "data/ProjectSettings.h"
#include "index/FolderHandles.h"
#include "index/PreparedFolder.h"
#include "index/ScanPool.h"
#include "platform/NaturalCompare.h"

namespace {

// The counter fields are refreshed once per this many folders, and files, of one listing.
constexpr uint64_t kRefreshPace = 33;

// Folder descriptors kept open during a scan for opening subfolders relative to their parent:
// enough for the folders on the way down and those just listed, far below the usual limit of
// 1,024 open files.
constexpr size_t kKeptFolderHandles = 256;

}  // namespace

TreeScanner::TreeScanner(FolderIndex& index, const BuildInputs& inputs, IBuildObserver* observer,
                         const std::atomic<bool>& cancel)
    : m_index(index), m_inputs(inputs), m_observer(observer), m_bCancel(cancel) {}

TreeScanner::~TreeScanner() { Stop(); }

void TreeScanner::Stop() {
    m_pScanPool.reset();
    m_pScanRules.reset();
    m_pFolderHandles.reset();
}

void TreeScanner::SubmitNewFolders(uint64_t firstNew) {
    const uint64_t end = m_index.NextFolderId();
    if (firstNew >= end) return;
    // The first of them in scan order is, as a rule, the very next folder the loop scans: the
    // loop lists that one itself rather than wait for a worker that has only just begun it.
    // They are all children of the folder just scanned, so their names decide.
    uint64_t next = firstNew;
    for (uint64_t id = firstNew + 1; id < end; ++id)
        if (NaturalCompare(m_index.FolderById(id)->name, m_index.FolderById(next)->name) < 0)
            next = id;
    // They go to the workers only now, after the parent's counter texts: what happens to a
    // folder before its parent's scan has ended is seen as on one thread.
    for (uint64_t id = firstNew; id < end; ++id)
        if (id != next) m_pScanPool->Submit(*m_index.FolderById(id), SourcePath());
}

int TreeScanner::ScanTree(unsigned threads, const ScanStart& start) {
    auto root = std::make_unique<FolderEntry>();
    root->name.assign(1, '/');  // GCC 12 warns falsely (-Wrestrict) on "/" here
    root->path = m_inputs.project.m_strSourceFolder;
    root->id = 1;
    FolderEntry* const rootEntry = root.get();
    m_index.InsertFolder(std::move(root));

    // Workers list and judge the folders ahead of this loop; the loop itself takes every
    // folder in, one at a time and in the same order as on one thread.
    m_pScanRules = std::make_unique<ScanRules>(m_inputs, start);
    m_pScanRules->threads = threads;
    m_pFolderHandles = std::make_unique<FolderHandles>(kKeptFolderHandles);
    if (threads > 1)
        m_pScanPool =
            std::make_unique<ScanPool>(threads, *m_pScanRules, m_pFolderHandles.get(), m_bCancel);

    // A scanned folder's subfolders sort behind it (its relative path is their prefix), so
    // taking the first folder not yet taken, again and again while the scan inserts new ones,
    // scans the folders in the natural order of their relative paths, each after its parent.
    int rootError = 0;
    while (!m_bCancel) {
        FolderEntry* const next = m_index.TakeNextInOrder();
        if (!next) break;
        FolderEntry& folder = *next;
        if (folder.scanned) continue;
        const uint64_t firstNew = m_index.NextFolderId();
        ScanFolder(folder);
        // A source folder that cannot be listed ends the scan; the caller reports it.
        if (&folder == rootEntry && LastListError() != 0) {
            rootError = LastListError();
            break;
        }
        if (m_pScanPool && !m_bCancel) SubmitNewFolders(firstNew);
    }
    Stop();
    m_index.FinishFolderList();
    return rootError;
}

std::string TreeScanner::FolderPathForUser(const FolderEntry& folder) const {
    std::string path = PlaceOf(folder, SourcePath()).Path();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string_view TreeScanner::SourcePath() const {
    const FolderEntry* root = m_index.FolderById(1);
    return root ? std::string_view(root->path)
                : std::string_view(m_inputs.project.m_strSourceFolder);
}

bool TreeScanner::ScanFolder(FolderEntry& folder) {
    IBuildObserver* const report = m_inputs.silent ? nullptr : m_observer;
    std::unique_ptr<PreparedFolder> prepared;
    try {
        if (m_pScanPool) prepared = m_pScanPool->Take(folder.id);
        if (!prepared) {
            std::unique_ptr<ScanRules> ownRules;
            if (!m_pScanRules) ownRules = std::make_unique<ScanRules>(m_inputs);
            const ScanRules& rules = m_pScanRules ? *m_pScanRules : *ownRules;
            prepared = PrepareFolder(PlaceOf(folder, SourcePath()), rules, &m_bCancel,
                                     m_pFolderHandles.get());
        }
    } catch (const std::exception&) {
        // Out of memory before the listing was judged: the folder stays empty.
    }
    // The folder is listed: its trail has served.
    folder.trail = PathTrail{};

    uint64_t foldersMet = 0;
    uint64_t filesMet = 0;
    m_nLastListError = prepared ? prepared->listing.error : 0;
    if (prepared && prepared->listing.error == 0)
        m_index.SetListedIdentity(folder, prepared->listing.dev, prepared->listing.ino);
    // The source folder's own failure ends the build, and the driver reports it; a folder
    // below it stays empty, and whoever runs the build learns that the index lacks it.
    if (m_nLastListError != 0 && folder.parentId != 0 && m_observer && !m_bCancel)
        m_observer->FolderNotListed(FolderPathForUser(folder), m_nLastListError);

    try {
        std::vector<dirlist::DirEntry> empty;
        std::vector<dirlist::DirEntry>& entries = prepared ? prepared->listing.entries : empty;
        // The listing position at which a cancel stopped the walk.
        size_t reached = entries.size();
        size_t foldersEntered = 0;  // entries judged Folder so far
        for (size_t i = 0; i < entries.size(); ++i) {
            if (m_bCancel) {
                reached = i;
                break;
            }
            const EntryVerdict verdict = prepared->verdicts[i];
            if (verdict == EntryVerdict::Skip) continue;
            dirlist::DirEntry& e = entries[i];
            if (verdict == EntryVerdict::Folder || verdict == EntryVerdict::ExcludedFolder) {
                // The trail of this folder, made with the verdict.
                const size_t trailAt = verdict == EntryVerdict::Folder ? foldersEntered++ : 0;
                ++m_nTotalFolders;
                ++foldersMet;
                // A folder that is already on the way down here (reached again through a
                // link) is met but not entered: the walk would never end.
                if (verdict == EntryVerdict::Folder &&
                    !m_index.IsOnFolderChain(folder, e.dev, e.ino)) {
                    auto sub = std::make_unique<FolderEntry>();
                    sub->name = std::string(e.name.view());
                    if (trailAt < prepared->subfolderTrails.size())
                        sub->trail = std::move(prepared->subfolderTrails[trailAt]);
                    sub->id = m_index.NextFolderId();
                    sub->parentId = folder.id;
                    sub->time = e.mtime;
                    sub->viaLink = e.viaLink;
                    sub->examinedDev = e.dev;
                    sub->examinedIno = e.ino;
                    if (m_index.InsertFolder(std::move(sub))) ++m_nIndexedFolders;
                }
                if (report && foldersMet % kRefreshPace == 0) {
                    report->SetCounter(kTotalFoldersField, m_nTotalFolders);
                    report->SetCounter(kIndexedFoldersField, m_nIndexedFolders);
                }
                continue;
            }

            ++m_nTotalFiles;
            ++filesMet;
            if (verdict == EntryVerdict::File) {
                ++m_nIndexedFiles;
                folder.ownSize += e.size;
                folder.totalSize += e.size;
                ++folder.ownCount;
                ++folder.totalCount;
            }
            if (report && filesMet % kRefreshPace == 0) {
                report->SetCounter(kTotalFilesField, m_nTotalFiles);
                report->SetCounter(kIndexedFilesField, m_nIndexedFiles);
            }
        }
        if (prepared) TakeFiles(folder, *prepared, reached);
    } catch (const std::exception&) {
        // Out of memory or the like: the rest of this folder is given up; what was taken in
        // so far stays.
    }
    folder.scanned = true;

    if (report) {
        report->SetCounter(kTotalFoldersField, m_nTotalFolders);
        report->SetCounter(kTotalFilesField, m_nTotalFiles);
        report->SetCounter(kIndexedFoldersField, m_nIndexedFolders);
        report->SetCounter(kIndexedFilesField, m_nIndexedFiles);
    }
    return true;
}

void TreeScanner::TakeFiles(FolderEntry& folder, PreparedFolder& prepared, size_t reached) {
    std::vector<FileEntry>& files = prepared.files;
    if (reached < prepared.listing.entries.size()) {
        // A cancel stopped the walk: only the files before that point were taken in.
        size_t kept = 0;
        for (size_t k = 0; k < files.size(); ++k)
            if (prepared.fileAt[k] < reached) files[kept++] = std::move(files[k]);
        files.resize(kept);
    }
    // The names of the records refer to the name block, which moves along unchanged; a listing
    // without files taken in leaves its names behind.
    if (!files.empty()) folder.nameBlocks.push_back(std::move(prepared.listing.names));
    if (folder.files.empty()) {
        folder.files = std::move(files);
    } else {
        // Records the folder had before keep their place before equal names.
        folder.files.reserve(folder.files.size() + files.size());
        for (FileEntry& f : files) folder.files.push_back(std::move(f));
        SortFilesNaturally(folder.files);
    }
    folder.files.shrink_to_fit();
}
