// The codes of the settings that more than one layer reads: the settings page shows and cycles
// them, the index sorts by SORT/FOLDERS and SORT/FILES, the writer orders its cells by
// TABLE/COLORDER. Each list is written here once; the tables that act on a code follow its order.
#pragma once

#include <span>
#include <string_view>

/// SORT/FOLDERS and SORT/FILES, in the order in which the settings page cycles them: by name,
/// date or size, ascending (A) or descending (D). "NA" is the natural order of the scan.
inline constexpr std::string_view kSortOrderCodes[] = {"NA", "ND", "DA", "DD", "SA", "SD"};

/// TABLE/COLORDER, in the order in which the settings page cycles them: the order of the size
/// (S), file (F), date (D) and custom (C) cells. The first one stands for an unknown code.
inline constexpr std::string_view kColumnOrderCodes[] = {"SFDC", "FSDC", "FDSC", "DFSC",
                                                         "CFSD", "CSFD", "CDFS"};

/// The position of value in codes, compared exactly (letter case counts); -1 when value is
/// none of them.
constexpr int IndexOfCode(std::span<const std::string_view> codes, std::string_view value) {
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == value) return static_cast<int>(i);
    return -1;
}
