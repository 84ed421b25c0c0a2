/*
 * Defines the single table of project-file keys that both the save and the load walk. Each row
 * ties a section and key to a settings field, or to the include list, the exclude list or the
 * mode. Each row also gives a default for a new project and what a load does with an empty value.
 * Row order is the order in which a save writes keys into a new file. The table is checked at
 * compile time against kProjectKeyCount and published read-only as kProjectKeys.
 */
#include <iterator>

#include "data/ProjectSettings.h"

namespace {

using S = CProjectSettings;
// These short names keep each row on one line. Every row except INCLUDES, EXCLUDES and MODE is a
// String row with a field pointer; those three have a null field and are handled by their kind. A
// row whose default is a language text, such as 330 for LINK/TOP, has an empty literal. A row with
// -1 uses its literal instead, such as "100%" for TABLE/WIDTH.
constexpr ProjectKeyKind kStr = ProjectKeyKind::String;
// Keeps: a load that reads an empty or missing value does not assign, so the field keeps what
// ResetProject left in it.
constexpr EmptyValueRule kKeeps = EmptyValueRule::Keeps;
// Taken: an empty value is assigned, and so is a key missing from the file, since the reader
// returns "" for it. Only TABLE/WSIZE, TABLE/WDATE, TABLE/WCUSTOM and CSS/GRIDNTH use this rule,
// so a blank width hides its column and a blank GRIDNTH gives no stripe colour.
constexpr EmptyValueRule kTaken = EmptyValueRule::Taken;
// Only OUTPUT/FOLDER and SOURCE/FOLDER are marked as paths. Their values are read as raw bytes
// with the blanks at their ends kept, while every other string value is trimmed after reading.
constexpr bool kPath = true;

// The writer's order: sections and keys appear in a new file exactly like this.
constexpr ProjectKey kKeys[] = {
    {"OUTPUT", "TITLE", kStr, &S::m_strOutputTitle, "", -1, kKeeps},
    {"OUTPUT", "EXT", kStr, &S::m_strOutputExt, "", -1, kKeeps},
    {"OUTPUT", "FOLDER", kStr, &S::m_strOutputFolder, "", -1, kKeeps, kPath},
    {"SOURCE", "FOLDER", kStr, &S::m_strSourceFolder, "", -1, kKeeps, kPath},
    {"SOURCE", "SUBFOLDER", kStr, &S::m_strSubfolder, "Y", -1, kKeeps},
    {"SOURCE", "INCLUDES", ProjectKeyKind::Includes, nullptr, "", -1, kKeeps},
    {"SOURCE", "EXCLUDES", ProjectKeyKind::Excludes, nullptr, "", -1, kKeeps},
    {"SOURCE", "SYSTEM", kStr, &S::m_strSystem, "N", -1, kKeeps},
    {"SOURCE", "EMPTYFOLDER", kStr, &S::m_strEmptyFolder, "N", -1, kKeeps},
    {"TABLE", "MODE", ProjectKeyKind::Mode, nullptr, "", -1, kKeeps},
    {"TABLE", "WIDTH", kStr, &S::m_strTableWidth, "100%", -1, kKeeps},
    {"TABLE", "ALIGN", kStr, &S::m_strTableAlign, "L", -1, kKeeps},
    {"TABLE", "WSIZE", kStr, &S::m_strWSize, "20%", -1, kTaken},
    {"TABLE", "WFILE", kStr, &S::m_strWFile, "60%", -1, kKeeps},
    {"TABLE", "WDATE", kStr, &S::m_strWDate, "20%", -1, kTaken},
    {"TABLE", "WCUSTOM", kStr, &S::m_strWCustom, "", -1, kTaken},
    {"TABLE", "SUMMARY", kStr, &S::m_strSummary, "Y", -1, kKeeps},
    {"TABLE", "HEADER", kStr, &S::m_strHeader, "Y", -1, kKeeps},
    {"TABLE", "COLORDER", kStr, &S::m_strColOrder, "SFDC", -1, kKeeps},
    {"LINK", "FILES", kStr, &S::m_strLinkFiles, "Y", -1, kKeeps},
    {"LINK", "PREFIX", kStr, &S::m_strLinkPrefix, "./", -1, kKeeps},
    {"LINK", "HOME", kStr, &S::m_strLinkHome, "N", -1, kKeeps},
    {"LINK", "HOMEURL", kStr, &S::m_strLinkHomeUrl, kDefaultHomeUrl, -1, kKeeps},
    {"LINK", "TOP", kStr, &S::m_strLinkTop, "", 330, kKeeps},
    {"LINK", "UP", kStr, &S::m_strLinkUp, "", 331, kKeeps},
    {"LINK", "SPACES", kStr, &S::m_strLinkSpaces, "Y", -1, kKeeps},
    {"LINK", "FILENAMES", kStr, &S::m_strLinkFileNames, "O", -1, kKeeps},
    {"LINK", "LINKS", kStr, &S::m_strLinkLinks, "O", -1, kKeeps},
    {"MISC", "DATEFORMAT", kStr, &S::m_strDateFormat, "", 318, kKeeps},
    {"MISC", "CREATEDATE", kStr, &S::m_strCreateDate, "Y", -1, kKeeps},
    {"MISC", "SIZEUNIT", kStr, &S::m_strSizeUnit, "KB", -1, kKeeps},
    {"MISC", "SIZETS", kStr, &S::m_strSizeTs, "", 328, kKeeps},
    {"MISC", "HTMLLANG", kStr, &S::m_strHtmlLang, "", 470, kKeeps},
    {"MISC", "FOLDERSIZE", kStr, &S::m_strFolderSize, "Y", -1, kKeeps},
    {"TEXT", "MAINTITLE", kStr, &S::m_strTextMainTitle, "", 300, kKeeps},
    {"TEXT", "FOLDERTITLE", kStr, &S::m_strTextFolderTitle, "", 301, kKeeps},
    {"TEXT", "FOLDERSEP", kStr, &S::m_strTextFolderSep, "", 513, kKeeps},
    {"TEXT", "ROOT", kStr, &S::m_strTextRoot, "", 329, kKeeps},
    {"TEXT", "HOME", kStr, &S::m_strTextHome, "", 302, kKeeps},
    {"TEXT", "UP", kStr, &S::m_strTextUp, "", 303, kKeeps},
    {"TEXT", "COLSIZE", kStr, &S::m_strTextColSize, "", 304, kKeeps},
    {"TEXT", "COLFILE", kStr, &S::m_strTextColFile, "", 305, kKeeps},
    {"TEXT", "COLDATE", kStr, &S::m_strTextColDate, "", 306, kKeeps},
    {"TEXT", "COLDESC", kStr, &S::m_strTextColDesc, "", 307, kKeeps},
    {"TEXT", "TOTAL", kStr, &S::m_strTextTotal, "", 308, kKeeps},
    {"TEXT", "IN", kStr, &S::m_strTextIn, "", 309, kKeeps},
    {"TEXT", "FILE", kStr, &S::m_strTextFile, "", 310, kKeeps},
    {"CSS", "FONTFAM", kStr, &S::m_strCssFontFam, "", 311, kKeeps},
    {"CSS", "FONTSIZE", kStr, &S::m_strCssFontSize, "", 312, kKeeps},
    {"CSS", "EXTERN", kStr, &S::m_strCssExtern, "N", -1, kKeeps},
    {"CSS", "GRIDNTH", kStr, &S::m_strCssGridNth, "", 317, kTaken},
    {"CSS", "LINES", kStr, &S::m_strCssLines, "Y", -1, kKeeps},
    {"CSS", "FSCOLOR", kStr, &S::m_strCssFsColor, "", 316, kKeeps},
    {"CSS", "FLCOLOR", kStr, &S::m_strCssFlColor, "", 315, kKeeps},
    {"CSS", "LINKCOLOR", kStr, &S::m_strCssLinkColor, "", 313, kKeeps},
    {"CSS", "HOVERCOLOR", kStr, &S::m_strCssHoverColor, "", 314, kKeeps},
    {"CSS", "TEXTCOLOR", kStr, &S::m_strCssTextColor, "", 320, kKeeps},
    {"CSS", "BACKCOLOR", kStr, &S::m_strCssBackColor, "", 319, kKeeps},
    {"CSS", "LINECOLOR", kStr, &S::m_strCssLineColor, "", 321, kKeeps},
    {"CSS", "H1COLOR", kStr, &S::m_strCssH1Color, "", 322, kKeeps},
    {"CSS", "H2COLOR", kStr, &S::m_strCssH2Color, "", 324, kKeeps},
    {"CSS", "H3COLOR", kStr, &S::m_strCssH3Color, "", 326, kKeeps},
    {"CSS", "H1SIZE", kStr, &S::m_strCssH1Size, "", 323, kKeeps},
    {"CSS", "H2SIZE", kStr, &S::m_strCssH2Size, "", 325, kKeeps},
    {"CSS", "H3SIZE", kStr, &S::m_strCssH3Size, "", 327, kKeeps},
    {"SORT", "FILES", kStr, &S::m_strSortFiles, "", -1, kKeeps},
    {"SORT", "FOLDERS", kStr, &S::m_strSortFolders, "", -1, kKeeps},
    {"CCUSTOM", "TITLE", kStr, &S::m_strCustomTitle, "N", -1, kKeeps},
    {"CCUSTOM", "TYPE", kStr, &S::m_strCustomType, "N", -1, kKeeps},
    {"MISC", "HL1", kStr, &S::m_strHL1, "", -1, kKeeps},
    {"MISC", "HL2", kStr, &S::m_strHL2, "", -1, kKeeps},
    {"MISC", "HL3", kStr, &S::m_strHL3, "", -1, kKeeps},
};
// Adding or removing a row without updating kProjectKeyCount (72) stops compilation here, so the
// count declared in the header always matches the rows a save writes.
static_assert(std::size(kKeys) == kProjectKeyCount, "one row per key of a project file");

}  // namespace

// The span covers the whole array. constinit forces it to be set during constant initialization,
// so code running in other translation units' static initializers sees the full table and never an
// empty span.
constinit const std::span<const ProjectKey> kProjectKeys = kKeys;
