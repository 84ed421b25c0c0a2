// The file rows of a folder's table, and the one table of mode 1 that lists the whole tree.
#include "data/AppData.h"
#include "data/TextFormat.h"
#include "index/Work.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"
#include "writer/OutputPage.h"
#include "writer/TableRow.h"
#include "writer/ValueFormat.h"

namespace {

// The start of a link up to its text: the address of the three parts and the optional target.
void AppendLinkStart(std::string& out, std::string_view prefix, std::string_view relPath,
                     std::string_view name, bool newWindow) {
    out += "<a href=\"";
    out += prefix;
    out += relPath;
    out += name;
    out += newWindow ? "\" target=\"_blank\">" : "\">";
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

}  // namespace

bool CWork::WriteFileRows(const FolderEntry& folder) {
    if (m_bCancel) return false;
    const CProjectSettings& project = g_appData.m_project;
    const bool links = project.m_strLinkFiles != "N";
    const bool newWindow = project.m_strLinkFiles == "YO";
    const bool wholeTree = project.m_nMode == 1;
    // Settings, the column layout and everything that comes from the folder alone are the
    // same for all its files: read and built once here, not once per row.
    const NameTransformer names;
    const RowLayout layout = CurrentRowLayout();
    const std::string prefixPart = TransformLinkPart(project.m_strLinkPrefix);
    std::string relPathPart;
    if (links) names.AppendAddressPart(relPathPart, folder.relPath);
    // Mode 1 shows the relative path before each name: its display form, not yet trimmed
    // (the trim belongs to the whole of path and name).
    std::string relPathDisplay, relPathCopy;
    bool relPathBackslash = false;
    if (wholeTree) {
        relPathBackslash = ProtectNameBackslashes(folder.relPath, relPathCopy);
        names.AppendDisplayUntrimmed(relPathDisplay,
                                     relPathBackslash ? relPathCopy : folder.relPath);
    }

    FileRowBuffers& b = m_rowBuffers;
    std::string nameCopy;
    for (const FileEntry& file : folder.files) {
        // The display name: TransformDisplayName of the name (mode 1: relative path + name),
        // then without a leading "/".
        const bool nameBackslash = ProtectNameBackslashes(file.name, nameCopy);
        b.display = relPathDisplay;
        names.AppendDisplayUntrimmed(b.display, nameBackslash ? nameCopy : file.name);
        text::TrimInPlace(b.display);
        const std::string_view display = WithoutLeadingSlash(b.display);

        b.customCell = "&nbsp;";
        const bool hasTitle = !file.customText.empty() && file.customIsTitle;
        b.fileCell.clear();
        if (links) {
            b.namePart.clear();
            names.AppendAddressPart(b.namePart, file.name);
            AppendLinkStart(b.fileCell, prefixPart, relPathPart, b.namePart, newWindow);
            names.Display(display, b.linkText);
            AppendNameAsHtml(b.fileCell, b.linkText);
            b.fileCell += "</a>";
            if (hasTitle) {
                b.customCell.clear();
                AppendLinkStart(b.customCell, prefixPart, relPathPart, b.namePart, newWindow);
                b.customCell += file.customText;
                b.customCell += "</a>";
            }
        } else {
            AppendNameAsHtml(b.fileCell, display);
            if (hasTitle) b.customCell = file.customText;
        }
        if (b.customCell == "&nbsp;" && !file.customText.empty()) b.customCell = file.customText;
        NormaliseFileCell(b.fileCell);
        if (nameBackslash || relPathBackslash)
            for (char& c : b.fileCell)
                if (c == kNameBackslash) c = '\\';

        b.row.clear();
        AppendTableRow(b.row, layout, b.fileCell, FormatCellSize(file.size),
                       FormatFileDate(file.time), b.customCell, false, false);
        if (m_pOutput) m_pOutput->WriteText(b.row);
    }
    return true;
}

bool CWork::WriteFileRowsRecursive(uint64_t id) {
    if (m_bCancel) return false;
    const FolderEntry* folder = FolderById(id);
    if (!folder) return false;
    WriteFileRows(*folder);
    for (const FolderEntry* child : Children(id)) WriteFileRowsRecursive(child->id);
    return true;
}
