// The file rows of a folder's table, and the one table of mode 1 that lists the whole tree.
#include "data/AppData.h"
#include "data/TextFormat.h"
#include "index/Work.h"
#include "writer/NameTransforms.h"
#include "writer/OutputPage.h"
#include "writer/TableRow.h"
#include "writer/ValueFormat.h"

namespace {

// A link part taken from the index (relative path or file name): characters that would change
// the address are percent-encoded first, then the project's link transform, then the escape
// for the attribute value.
std::string IndexLinkPart(std::string_view part) {
    return HtmlEscape(TransformLinkPart(EncodeLinkPart(part)));
}

// The start of a link up to its text: the address of the three parts and the optional target.
void AppendLinkStart(std::string& out, std::string_view prefix, std::string_view relPath,
                     std::string_view name, bool newWindow) {
    out += "<a href=\"";
    out += prefix;
    out += relPath;
    out += name;
    out += newWindow ? "\" target=\"_blank\">" : "\">";
}

}  // namespace

bool CWork::WriteFileRows(const FolderEntry& folder) {
    if (m_bCancel) return false;
    const CProjectSettings& project = g_appData.m_project;
    const bool links = project.m_strLinkFiles != "N";
    const bool newWindow = project.m_strLinkFiles == "YO";
    const bool wholeTree = project.m_nMode == 1;
    // The first two parts of every address are the same for all files of the folder.
    const std::string prefixPart = TransformLinkPart(project.m_strLinkPrefix);
    const std::string relPathPart = links ? IndexLinkPart(folder.relPath) : std::string();

    std::string fileCell;
    std::string customCell;
    for (const FileEntry& file : folder.files) {
        std::string display =
            TransformDisplayName(wholeTree ? folder.relPath + file.name : file.name);
        if (!display.empty() && display.front() == '/') display.erase(0, 1);

        customCell = "&nbsp;";
        const bool hasTitle = !file.customText.empty() && file.customIsTitle;
        if (links) {
            const std::string namePart = IndexLinkPart(file.name);
            fileCell.clear();
            AppendLinkStart(fileCell, prefixPart, relPathPart, namePart, newWindow);
            fileCell += NameToHtml(TransformDisplayName(display));
            fileCell += "</a>";
            if (hasTitle) {
                customCell.clear();
                AppendLinkStart(customCell, prefixPart, relPathPart, namePart, newWindow);
                customCell += file.customText;
                customCell += "</a>";
            }
        } else {
            fileCell = NameToHtml(display);
            if (hasTitle) customCell = file.customText;
        }
        if (customCell == "&nbsp;" && !file.customText.empty()) customCell = file.customText;
        NormaliseFileCell(fileCell);

        m_rowBuffer.clear();
        AppendTableRow(m_rowBuffer, fileCell, FormatCellSize(file.size), FormatFileDate(file.time),
                       customCell, false, false);
        if (m_pOutput) m_pOutput->WriteText(m_rowBuffer);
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
