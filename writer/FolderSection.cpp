// Folder sections (heading, table, summary; in modes 2 and 3 a page each) and the rows that
// lead up the tree and down into subfolders.
#include <utility>
#include <vector>

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "index/FolderIndex.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"
#include "writer/OutputPage.h"
#include "writer/PageNames.h"
#include "writer/PageWriter.h"
#include "writer/TableRow.h"
#include "writer/ValueFormat.h"

namespace {

// The text before a folder's path in its heading and page title.
std::string FolderPrefix(const CProjectSettings& p) {
    // A folder-title text that holds "[NONE]" anywhere gives no prefix; any other text gets one
    // space after it, so "Folder" gives "Folder ".
    const std::string& title = p.m_strTextFolderTitle;
    return text::Contains(title, "[NONE]") ? std::string() : title + " ";
}

// The root's heading writes "F1F" itself, which is HeadingAnchor(1), so single-page links to
// folder 1 land on the main title.
std::string HeadingAnchor(uint64_t id) { return "F" + std::to_string(id) + "F"; }

// A link of a folder row: to an anchor of the single page, or to another page.
std::string FolderLink(const CProjectSettings& p, uint64_t id, bool multiPage, const char* cssClass,
                       const std::string& html) {
    // A null cssClass writes no class attribute. html goes in as given, so callers pass it already
    // escaped.
    std::string link = "<a ";
    if (cssClass) link += std::string("class=\"") + cssClass + "\" ";
    link += "href=\"";
    link += multiPage ? FolderPageLink(p, id, p.m_nMode) : "#" + HeadingAnchor(id);
    link += "\">" + html + "</a>";
    return link;
}

}  // namespace

// Only a subtree with no bytes and no files is hidden, and then only when empty folders are not
// set to "Y".
bool PageWriter::IsShown(const CProjectSettings& p, const FolderEntry& folder) {
    return folder.totalSize != 0 || folder.totalCount != 0 || p.m_strEmptyFolder == "Y";
}

// False only when the first folder's own section fails. Mode 1 writes just this one section,
// because its single table already lists the whole tree.
bool PageWriter::WriteFolderSection(uint64_t id) {
    if (!WriteOneSection(id)) return false;
    const int mode = m_inputs.project.m_nMode;
    if (mode != 0 && mode != 2 && mode != 3) return true;
    // The sections of the shown subfolders, depth first in list order; a section whose page
    // cannot be opened is left out with everything below it. The walk keeps its own stack of
    // child lists, each with the position reached: a recursion would run out of stack on a
    // chain of folders a few ten thousand deep.
    const CProjectSettings& p = m_inputs.project;
    std::vector<std::pair<const std::vector<FolderEntry*>*, size_t>> below{
        {&m_index.Children(id), 0}};
    while (!below.empty()) {
        // next is advanced before any emplace_back, because the push may move the entries these
        // references point into.
        auto& [children, next] = below.back();
        if (next == children->size()) {
            below.pop_back();
            continue;
        }
        const FolderEntry& child = *(*children)[next++];
        // A hidden child, or one whose section fails, is skipped together with its subtree,
        // because its child list is never pushed.
        if (IsShown(p, child) && WriteOneSection(child.id))
            below.emplace_back(&m_index.Children(child.id), 0);
    }
    return true;
}

bool PageWriter::WriteOneSection(uint64_t id) {
    if (m_bCancel) return false;
    const FolderEntry* folder = m_index.FolderById(id);
    const CProjectSettings& p = m_inputs.project;
    if (!folder || !IsShown(p, *folder)) return false;
    const int mode = p.m_nMode;
    const bool multiPage = mode == 2 || mode == 3;
    const std::string prefix = FolderPrefix(p);

    const std::string relPath = RelPath(*folder);
    // The root writes into the page that is already open. Any other folder in modes 2 and 3 opens
    // a page of its own, and failing to open it makes the caller skip the folder's subtree.
    if (multiPage && id != 1) {
        if (!OpenFolderPage(id)) return false;
        const std::string title = text::SanitizeUtf8(prefix + TransformDisplayName(p, relPath));
        // In mode 3 the page's base reference goes two folders up to the main output page's
        // address; mode 2 passes an empty base.
        const std::string base =
            mode == 3 ? "../../" + PageAddress(p.m_strOutputTitle + p.m_strOutputExt) : "";
        WritePageStart(title, base);
    }

    if (id == 1) {
        WriteOutput("<h1 id=\"F1F\">" + HtmlEscape(p.m_strTextMainTitle) + "</h1>\n");
        // The home link's address and text are written unescaped, unlike the main title above.
        if (p.m_strLinkHome == "Y") {
            WriteOutput("<p><a class=\"lnkho\" href=\"" + p.m_strLinkHomeUrl + "\">" +
                        p.m_strTextHome + "</a></p>\n");
        }
    } else {
        // Both edge slashes go, so "/a/b/" is shown as "a/b".
        std::string_view path = relPath;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        if (!path.empty() && path.back() == '/') path.remove_suffix(1);
        // A folder heads its own page with h1; on the single page it sits below the root's h1 as
        // h2.
        const char* level = multiPage ? "h1" : "h2";
        WriteOutput(std::string("<") + level + " id=\"" + HeadingAnchor(id) + "\">" +
                    HtmlEscape(prefix) + NameToHtml(TransformDisplayName(p, std::string(path))) +
                    "</" + level + ">\n");
    }

    WriteOutput("<table>\n");
    if (p.m_strHeader != "N") {
        WriteOutput("<thead>\n" +
                    BuildTableRow(p, p.m_strTextColFile, p.m_strTextColSize, p.m_strTextColDate,
                                  p.m_strTextColDesc, true, false) +
                    "</thead>\n");
    }
    // Mode 1 lists the files of the whole tree from the root. A mode other than 0 to 3 gets an
    // empty table.
    if (mode == 1) {
        WriteFileRowsRecursive(1);
    } else if (mode == 0 || multiPage) {
        WriteFolderRows(*folder, multiPage);
        WriteFileRows(*folder);
    }
    WriteOutput("</table>\n");

    if (p.m_strSummary == "Y") {
        // With folder sizes "Y" the totals cover the subtree; otherwise they cover only the
        // folder's own files.
        const bool subtree = p.m_strFolderSize == "Y";
        WriteOutput(
            "<h3>" + HtmlEscape(p.m_strTextTotal) + " " +
            FormatSummarySize(p, subtree ? folder->totalSize : folder->ownSize) + " " +
            HtmlEscape(p.m_strTextIn) + " " +
            FormatGroupedNumber(subtree ? folder->totalCount : folder->ownCount, p.m_strSizeTs) +
            " " + HtmlEscape(p.m_strTextFile) + "</h3>");
    }

    // In modes 2 and 3 every section, the root's included, ends and closes the current page.
    if (multiPage) {
        WritePageEnd();
        ClosePage();
    }
    return true;
}

bool PageWriter::WriteFolderRows(const FolderEntry& folder, bool multiPage) {
    if (m_bCancel) return false;
    const CProjectSettings& p = m_inputs.project;
    if (folder.id > 1) {
        // The root row is left out when the parent is the root itself, where the up row already
        // leads.
        if (folder.parentId != 1 && p.m_strLinkTop == "Y") {
            WriteOutput(
                BuildTableRow(p, FolderLink(p, 1, multiPage, "lnkup", HtmlEscape(p.m_strTextRoot)),
                              "<span class=\"folsup\">/</span>", "&nbsp;", "&nbsp;", false, true));
        }
        if (p.m_strLinkUp == "Y") {
            WriteOutput(BuildTableRow(
                p, FolderLink(p, folder.parentId, multiPage, "lnkup", HtmlEscape(p.m_strTextUp)),
                "<span class=\"folsup\">..</span>", "&nbsp;", "&nbsp;", false, true));
        }
    }
    // Hidden children get no row, in line with the sections that are skipped.
    for (const FolderEntry* child : m_index.Children(folder.id)) {
        if (!IsShown(p, *child)) continue;
        const std::string size =
            p.m_strFolderSize == "Y" ? FormatCellSize(p, child->totalSize) : "&lt;DIR&gt;";
        WriteOutput(BuildTableRow(p,
                                  FolderLink(p, child->id, multiPage, nullptr,
                                             NameToHtml(TransformDisplayName(p, child->name))),
                                  size, FormatFileDate(p, child->time), "&nbsp;", false, true));
    }
    return true;
}
