// The file rows of a folder's table, and the one table of mode 1 that lists the whole tree.
#include "writer/FileRows.h"

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "index/FolderIndex.h"
#include "platform/Text.h"
#include "writer/FileRowsAhead.h"
#include "writer/NameTransforms.h"
#include "writer/OutputPage.h"
#include "writer/PageWriter.h"
#include "writer/TableRow.h"
#include "writer/ValueFormat.h"

namespace {

// The start of a file's link up to its text: the folder's normalised link head, the name's
// address part and the end of the start tag (with the optional target). The file cell and the
// title's link both begin with it, so that both lead to the same address.
void AppendFileLinkStart(std::string& out, std::string_view linkHead, std::string_view namePart,
                         std::string_view linkEnd) {
    out += linkHead;
    out += namePart;
    out += linkEnd;
}

// Drops the first character of a display name when it is "/" (the root's leading slash).
std::string_view WithoutLeadingSlash(std::string_view display) {
    if (!display.empty() && display.front() == '/') display.remove_prefix(1);
    return display;
}

// A backslash is an ordinary character of a file or folder name, while the file cell's
// normalisation turns every backslash into "/" (for the typed link prefix and folder
// separator). A name's backslashes pass through the display and the normalisation as NUL, a
// byte that no name holds, and are put back afterwards.
constexpr char kNameBackslash = '\0';

// True when text holds a backslash; copy then becomes text with kNameBackslash in its place.
bool ProtectNameBackslashes(std::string_view text, std::string& copy) {
    if (text.find('\\') == std::string_view::npos) return false;
    copy.assign(text);
    for (char& c : copy)
        if (c == '\\') c = kNameBackslash;
    return true;
}

// Rows handed to a sink in pieces of this size at least.
constexpr size_t kSinkBytes = size_t{1} << 16;

// Column numbers of RowLayout.
constexpr int kSizeColumn = 0;
constexpr int kDateColumn = 2;
constexpr int kCustomColumn = 3;

// True when text holds a "/" or a "\\", which the file cell's normalisation changes.
bool HasSlash(std::string_view text) {
    for (char c : text)
        if (c == '/' || c == '\\') return true;
    return false;
}

// True when the display transform of display (a name already shown in the display case, as
// the file cell's link text is made from it) gives display itself: no "/" to replace and no
// white space to trim.
bool DisplayIsFinal(std::string_view display) {
    return display.find('/') == std::string_view::npos &&
           (display.empty() || (!text::IsSpace(display.front()) && !text::IsSpace(display.back())));
}

}  // namespace

void AppendFileRows(const CProjectSettings& project, const FolderEntry& folder, FileRowScratch& b,
                    std::string& page, OutputPage* sink) {
    if (folder.files.empty()) return;
    const bool links = project.m_strLinkFiles != "N";
    const bool newWindow = project.m_strLinkFiles == "YO";
    const bool wholeTree = project.m_nMode == 1;
    // Settings, the column layout and everything that comes from the folder alone are the
    // same for all its files: read and built once here, not once per row.
    const NameTransformer names(project);
    const RowLayout layout = RowLayoutOf(project);
    const bool showSize = layout.Shows(kSizeColumn);
    const bool showDate = layout.Shows(kDateColumn);
    const bool showCustom = layout.Shows(kCustomColumn);
    const std::string prefixPart = TransformLinkPart(project, project.m_strLinkPrefix);
    // The folder's relative path is made from its chain of parents, once per folder and only
    // when a row shows it.
    const std::string relPath = links || wholeTree ? RelPath(folder) : std::string();
    std::string relPathPart;
    if (links) names.AppendAddressPart(relPathPart, relPath);
    // The start of every file link of the folder, normalised as the start of a file cell. The
    // rest of a cell begins with the address form of a name, which holds neither "/" nor "\",
    // so the normalised cell is this start followed by the rest with its slashes collapsed.
    std::string linkHead;
    if (links) {
        linkHead.append("<a href=\"").append(prefixPart).append(relPathPart);
        NormaliseFileCell(project, linkHead);
    }
    std::string_view linkEnd = newWindow ? "\" target=\"_blank\">" : "\">";
    // Mode 1 shows the relative path before each name: its display form, not yet trimmed
    // (the trim belongs to the whole of path and name).
    std::string relPathDisplay, relPathCopy;
    bool relPathBackslash = false;
    if (wholeTree) {
        relPathBackslash = ProtectNameBackslashes(relPath, relPathCopy);
        names.AppendDisplayUntrimmed(relPathDisplay, relPathBackslash ? relPathCopy : relPath);
    }
    if (showDate) b.dates.Refresh(project);
    std::string& nameCopy = b.nameCopy;
    for (const FileEntry& file : folder.files) {
        // The display name: TransformDisplayName of the name (mode 1: relative path + name),
        // then without a leading "/".
        const bool nameBackslash = ProtectNameBackslashes(file.name, nameCopy);
        b.display = relPathDisplay;
        names.AppendDisplayUntrimmed(b.display,
                                     nameBackslash ? std::string_view(nameCopy) : file.name.view());
        text::TrimInPlace(b.display);
        const std::string_view display = WithoutLeadingSlash(b.display);

        const bool hasTitle = !file.customText.empty() && file.customIsTitle;
        if (links) {
            b.namePart.clear();
            names.AppendAddressPart(b.namePart, file.name);
            b.fileCell.clear();
            AppendFileLinkStart(b.fileCell, linkHead, b.namePart, linkEnd);
            const size_t textAt = b.fileCell.size();
            std::string_view linkText = display;
            if (!DisplayIsFinal(display)) {
                names.Display(display, b.linkText);
                linkText = b.linkText;
            }
            AppendNameAsHtml(b.fileCell, linkText);
            if (HasSlash(std::string_view(b.fileCell).substr(textAt)))
                CollapseCellSlashes(b.fileCell, textAt);
            b.fileCell += "</a>";
        } else {
            b.fileCell.clear();
            AppendNameAsHtml(b.fileCell, display);
            NormaliseFileCell(project, b.fileCell);
        }
        if (nameBackslash || relPathBackslash)
            for (char& c : b.fileCell)
                if (c == kNameBackslash) c = '\\';

        std::string_view custom;
        if (showCustom) {
            if (hasTitle && links) {
                b.customCell.clear();
                AppendFileLinkStart(b.customCell, linkHead, b.namePart, linkEnd);
                b.customCell += file.customText;
                b.customCell += "</a>";
                custom = b.customCell;
            } else if (!file.customText.empty()) {
                custom = file.customText;
            } else {
                custom = "&nbsp;";
            }
        }
        b.size.clear();
        if (showSize) b.size = FormatCellSize(project, file.size);
        const std::string_view date =
            showDate ? b.dates.Text(project, file.time) : std::string_view();

        b.row.clear();
        AppendTableRow(b.row, layout, b.fileCell, b.size, date, custom, false, false);
        AppendCrLf(page, b.row);
        if (sink && page.size() >= kSinkBytes) {
            sink->Write(page);
            page.clear();
        }
    }
}

bool PageWriter::WriteFileRows(const FolderEntry& folder) {
    if (m_bCancel) return false;
    if (!m_pOutput) return true;
    m_rowText.clear();
    if (!m_pRowsAhead || !m_pRowsAhead->Take(folder, m_rowText)) {
        if (!m_pRowScratch) m_pRowScratch = std::make_unique<FileRowScratch>();
        AppendFileRows(m_inputs.project, folder, *m_pRowScratch, m_rowText, m_pOutput.get());
    }
    m_pOutput->Write(m_rowText);
    return true;
}

bool PageWriter::WriteFileRowsRecursive(uint64_t id) {
    if (m_bCancel) return false;
    const FolderEntry* folder = m_index.FolderById(id);
    if (!folder) return false;
    // Depth first in list order, with a stack of its own rather than a recursion, which a
    // deep enough chain of folders would run out of stack with.
    std::vector<const FolderEntry*> stack{folder};
    while (!stack.empty() && !m_bCancel) {
        const FolderEntry* next = stack.back();
        stack.pop_back();
        WriteFileRows(*next);
        const std::vector<FolderEntry*>& children = m_index.Children(next->id);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return true;
}
