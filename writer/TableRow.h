// One row of an index table: its cells, the hidden columns and the project's column order.
#pragma once

#include <array>
#include <string>
#include <string_view>

struct CProjectSettings;

/// The row "<tr>" + cells + "</tr>\n": each content goes unchanged into a cell whose class
/// marks a file, folder (folder set) or header (header set, wins) row. Size, date and custom
/// cells vanish while TABLE/WSIZE, TABLE/WDATE or TABLE/WCUSTOM is "0" or empty; the cells
/// stand in TABLE/COLORDER's order (one of seven codes, else "SFDC").
std::string BuildTableRow(const CProjectSettings& p, std::string file, std::string size,
                          std::string date, std::string custom, bool header, bool folder);

/// The visible columns of a row in the project's order (0 size, 1 file, 2 date,
/// 3 custom), read once for the many rows of a folder.
struct RowLayout {
    std::array<int, 4> columns{};
    int count = 0;

    /// True when the column (0 size, 1 file, 2 date, 3 custom) is visible.
    bool Shows(int column) const {
        for (int i = 0; i < count; ++i)
            if (columns[i] == column) return true;
        return false;
    }
};

/// The layout that TABLE/COLORDER, TABLE/WSIZE, TABLE/WDATE and TABLE/WCUSTOM of p give.
RowLayout RowLayoutOf(const CProjectSettings& p);

/// BuildTableRow appended to out, with a layout read before, for callers that reuse one buffer
/// per row.
void AppendTableRow(std::string& out, const RowLayout& layout, std::string_view file,
                    std::string_view size, std::string_view date, std::string_view custom,
                    bool header, bool folder);

/// The normalisation of a file cell: "\" becomes "/", every run of slashes becomes one "/",
/// and a leading http, https, ftp or ftps link gets its "//" back (cased by LINK/LINKS).
void NormaliseFileCell(const CProjectSettings& p, std::string& cell);

/// The first step of NormaliseFileCell on cell from position from on: "\" becomes "/" and
/// every run of slashes one "/". Of a cell whose rest does not begin with "/" or "\", the
/// normalised start followed by the rest with this step is the normalised cell.
void CollapseCellSlashes(std::string& cell, size_t from = 0);
