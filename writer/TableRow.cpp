#include "writer/TableRow.h"

#include <array>
#include <iterator>

#include "data/ProjectSettings.h"
#include "data/SettingCodes.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"

namespace {

enum Column { kSize, kFile, kDate, kCustom };

// The cells of each column order, in the order of kColumnOrderCodes.
constexpr std::array<Column, 4> kColumnOrderCells[] = {
    {kSize, kFile, kDate, kCustom},  // SFDC
    {kFile, kSize, kDate, kCustom},  // FSDC
    {kFile, kDate, kSize, kCustom},  // FDSC
    {kDate, kFile, kSize, kCustom},  // DFSC
    {kCustom, kFile, kSize, kDate},  // CFSD
    {kCustom, kSize, kFile, kDate},  // CSFD
    {kCustom, kDate, kFile, kSize},  // CDFS
};
static_assert(std::size(kColumnOrderCells) == std::size(kColumnOrderCodes),
              "one cell order per column-order code");

// Start tags by column: file row, folder row, header row.
constexpr std::string_view kStartTags[4][3] = {
    {"<td class=\"size\">", "<td class=\"fols\">", "<td class=\"col-size\">"},
    {"<td class=\"file\">", "<td class=\"fold\">", "<td class=\"col-file\">"},
    {"<td class=\"date\">", "<td class=\"date\">", "<td class=\"col-date\">"},
    {"<td class=\"cust\">", "<td class=\"cust\">", "<td class=\"col-cust\">"},
};

struct SchemeFix {
    std::array<std::string_view, 3> beginnings;
    const char* putBack;
};

constexpr SchemeFix kSchemeFixes[] = {
    {{"<a href=\"http:/", "<a href=\"HTTP:/", "<a href=\"Http:/"}, "http://"},
    {{"<a href=\"https:/", "<a href=\"HTTPS:/", "<a href=\"Https:/"}, "https://"},
    {{"<a href=\"ftp:/", "<a href=\"FTP:/", "<a href=\"Ftp:/"}, "ftp://"},
    {{"<a href=\"ftps:/", "<a href=\"FTPS:/", "<a href=\"Ftps:/"}, "ftps://"},
};

}  // namespace

RowLayout RowLayoutOf(const CProjectSettings& project) {
    // An unknown code takes the first order.
    const int known = IndexOfCode(kColumnOrderCodes, project.m_strColOrder);
    const std::array<Column, 4>& order = kColumnOrderCells[known < 0 ? 0 : known];
    const bool hidden[4] = {IsHiddenWidth(project.m_strWSize), false,
                            IsHiddenWidth(project.m_strWDate), IsHiddenWidth(project.m_strWCustom)};
    RowLayout layout;
    for (Column column : order)
        if (!hidden[column]) layout.columns[layout.count++] = column;
    return layout;
}

void AppendTableRow(std::string& out, const RowLayout& layout, std::string_view file,
                    std::string_view size, std::string_view date, std::string_view custom,
                    bool header, bool folder) {
    const std::string_view contents[4] = {size, file, date, custom};
    const int kind = header ? 2 : folder ? 1 : 0;
    out += "<tr>";
    for (int i = 0; i < layout.count; ++i) {
        const int column = layout.columns[i];
        out += kStartTags[column][kind];
        out += contents[column];
        out += "</td>";
    }
    out += "</tr>\n";
}

std::string BuildTableRow(const CProjectSettings& p, std::string file, std::string size,
                          std::string date, std::string custom, bool header, bool folder) {
    std::string row;
    AppendTableRow(row, RowLayoutOf(p), file, size, date, custom, header, folder);
    return row;
}

void CollapseCellSlashes(std::string& cell, size_t from) {
    // Both replacements in one pass over the cell, in place: every "\\" read as "/", and every
    // run of slashes kept as its first one. A run of three is one slash as well: a prefix
    // "file:///srv/" gives "file:/srv/", a local file, where keeping two would name the host
    // "srv".
    size_t out = from;
    for (size_t in = from; in < cell.size(); ++in) {
        const char c = cell[in] == '\\' ? '/' : cell[in];
        if (c == '/' && out > from && cell[out - 1] == '/') continue;
        cell[out++] = c;
    }
    cell.resize(out);
}

void NormaliseFileCell(const CProjectSettings& p, std::string& cell) {
    CollapseCellSlashes(cell);
    // Every scheme beginning is "<a href=\"" and then h, H, f or F: most cells stop here.
    constexpr size_t kSchemeAt = 9;
    if (cell.size() <= kSchemeAt || cell.compare(0, kSchemeAt, "<a href=\"") != 0) return;
    const char first = cell[kSchemeAt];
    if (first != 'h' && first != 'H' && first != 'f' && first != 'F') return;
    for (const SchemeFix& fix : kSchemeFixes) {
        for (std::string_view beginning : fix.beginnings) {
            if (cell.compare(0, beginning.size(), beginning) == 0) {
                cell = "<a href=\"" + TransformLinkPart(p, fix.putBack) +
                       cell.substr(beginning.size());
                break;
            }
        }
    }
}
