// The settings of one index project: one field per key of the project file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Settings of the open project. Every string setting holds a short code or CSS/HTML text that
/// the rest of the program compares exactly; the comment of each field names its SECTION/KEY.
struct CProjectSettings {
    std::string m_strName;  // display name ("RUN" in a silent build)
    std::string m_strPath;  // full path of the project file, empty until opened or saved
    bool m_bSaved = false;  // set while the project has no unsaved change

    std::string m_strOutputTitle;         // OUTPUT/TITLE: file name of the main page, no extension
    std::string m_strOutputExt;           // OUTPUT/EXT: page extension with its dot
    std::string m_strOutputFolder;        // OUTPUT/FOLDER: ends in "/" (see OutputFolderPath)
    std::string m_strSourceFolder;        // SOURCE/FOLDER: ends in "/"
    std::string m_strSubfolder;           // SOURCE/SUBFOLDER: "Y" indexes subfolders
    std::vector<std::string> m_includes;  // SOURCE/INCLUDES: patterns against file names
    std::vector<std::string> m_excludes;  // SOURCE/EXCLUDES: patterns against full paths
    std::string m_strSystem;              // SOURCE/SYSTEM: "N" leaves hidden and system entries out
    std::string m_strEmptyFolder;         // SOURCE/EMPTYFOLDER: "Y" writes folders without files
    int32_t m_nMode = 0;                  // TABLE/MODE: output mode 0 to 3
    std::string m_strTableWidth;          // TABLE/WIDTH
    std::string m_strTableAlign;          // TABLE/ALIGN: "L", "C", "R"
    std::string m_strWSize;               // TABLE/WSIZE: empty or "0" hides the size column
    std::string m_strWFile;               // TABLE/WFILE
    std::string m_strWDate;               // TABLE/WDATE: empty or "0" hides the date column
    std::string m_strWCustom;             // TABLE/WCUSTOM: empty or "0" hides the custom column
    std::string m_strCustomTitle;         // CCUSTOM/TITLE: "Y" shows HTML titles
    std::string m_strCustomType;          // CCUSTOM/TYPE: "Y" shows MIME types
    std::string m_strColOrder;            // TABLE/COLORDER: e.g. "SFDC"
    std::string m_strSummary;             // TABLE/SUMMARY: "Y" ends sections with a summary
    std::string m_strHeader;              // TABLE/HEADER: anything but "N" writes a header row
    std::string m_strLinkFiles;           // LINK/FILES: "Y", "YO", "N"
    std::string m_strLinkPrefix;          // LINK/PREFIX
    std::string m_strLinkHome;            // LINK/HOME: "Y" writes a home link
    std::string m_strLinkHomeUrl;         // LINK/HOMEURL
    std::string m_strLinkTop;             // LINK/TOP: "Y" writes top-folder links
    std::string m_strLinkUp;              // LINK/UP: "Y" writes parent-folder links
    std::string m_strLinkSpaces;          // LINK/SPACES: "Y" writes spaces in links as %20
    std::string m_strLinkFileNames;       // LINK/FILENAMES: "O", "L", "U"
    std::string m_strLinkLinks;           // LINK/LINKS: "O", "L", "U"
    std::string m_strDateFormat;          // MISC/DATEFORMAT: "1" to "10"
    std::string m_strCreateDate;          // MISC/CREATEDATE: "Y" writes the footer
    std::string m_strSizeUnit;            // MISC/SIZEUNIT: "B", "KB", "A"
    std::string m_strSizeTs;              // MISC/SIZETS: "P", "C", "I"
    std::string m_strFolderSize;          // MISC/FOLDERSIZE: "Y" shows subtree sizes
    std::string m_strHtmlLang;            // MISC/HTMLLANG
    std::string m_strTextMainTitle;       // TEXT/MAINTITLE
    std::string m_strTextFolderTitle;     // TEXT/FOLDERTITLE ("[NONE]" means no prefix)
    std::string m_strTextFolderSep;       // TEXT/FOLDERSEP ("[SPACE]" stands for a space)
    std::string m_strTextHome;            // TEXT/HOME
    std::string m_strTextRoot;            // TEXT/ROOT
    std::string m_strTextUp;              // TEXT/UP
    std::string m_strTextColSize;         // TEXT/COLSIZE
    std::string m_strTextColFile;         // TEXT/COLFILE
    std::string m_strTextColDate;         // TEXT/COLDATE
    std::string m_strTextColDesc;         // TEXT/COLDESC
    std::string m_strTextTotal;           // TEXT/TOTAL
    std::string m_strTextIn;              // TEXT/IN
    std::string m_strTextFile;            // TEXT/FILE
    std::string m_strCssExtern;           // CSS/EXTERN: "Y" writes one external style sheet
    std::string m_strCssFontSize;         // CSS/FONTSIZE
    std::string m_strCssFontFam;          // CSS/FONTFAM
    std::string m_strCssGridNth;          // CSS/GRIDNTH: empty means no stripe colour
    std::string m_strCssLines;            // CSS/LINES: "Y" draws row lines
    std::string m_strCssFsColor;          // CSS/FSCOLOR
    std::string m_strCssFlColor;          // CSS/FLCOLOR
    std::string m_strCssLinkColor;        // CSS/LINKCOLOR
    std::string m_strCssHoverColor;       // CSS/HOVERCOLOR
    std::string m_strCssBackColor;        // CSS/BACKCOLOR
    std::string m_strCssTextColor;        // CSS/TEXTCOLOR
    std::string m_strCssLineColor;        // CSS/LINECOLOR
    std::string m_strCssH1Color;          // CSS/H1COLOR
    std::string m_strCssH2Color;          // CSS/H2COLOR
    std::string m_strCssH3Color;          // CSS/H3COLOR
    std::string m_strCssH1Size;           // CSS/H1SIZE
    std::string m_strCssH2Size;           // CSS/H2SIZE
    std::string m_strCssH3Size;           // CSS/H3SIZE
    std::string m_strSortFolders;         // SORT/FOLDERS: "NA", "ND", "DA", "DD", "SA", "SD"
    std::string m_strSortFiles;           // SORT/FILES: same codes
    std::string m_strHL1;                 // MISC/HL1: a head line written unchanged
    std::string m_strHL2;                 // MISC/HL2
    std::string m_strHL3;                 // MISC/HL3
};

/// OUTPUT/FOLDER as the start of the paths of the pages: with a "/" added when a hand-edited
/// value lacks it, so that the page name is not glued to the folder's name; empty stays empty.
inline std::string OutputFolderPath(const CProjectSettings& p) {
    const std::string& folder = p.m_strOutputFolder;
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

/// The full path of the main page: OutputFolderPath, OUTPUT/TITLE and OUTPUT/EXT. Every place
/// that writes, opens, shows or skips the main page composes it here.
inline std::string MainPagePath(const CProjectSettings& p) {
    return OutputFolderPath(p) + p.m_strOutputTitle + p.m_strOutputExt;
}

/// True when OUTPUT/FOLDER, OUTPUT/TITLE and OUTPUT/EXT are all set: a build knows its main page.
inline bool HasOutputSettings(const CProjectSettings& p) {
    return !p.m_strOutputFolder.empty() && !p.m_strOutputTitle.empty() && !p.m_strOutputExt.empty();
}

/// True when a page title (OUTPUT/TITLE) and extension (OUTPUT/EXT) make one plain file name:
/// neither holds a "/" or a NUL, and together they are not "." or "..". The names of the
/// folder pages, the style sheet and the page folder (title + "--") are then plain names too.
inline bool IsPlainPageName(std::string_view title, std::string_view ext) {
    for (std::string_view part : {title, ext})
        if (part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) return false;
    const size_t size = title.size() + ext.size();
    const bool onlyDots = title.find_first_not_of('.') == std::string_view::npos &&
                          ext.find_first_not_of('.') == std::string_view::npos;
    return !(onlyDots && (size == 1 || size == 2));
}

/// The decimal digits of a folder id.
inline size_t FolderIdDigits(uint64_t id) {
    size_t digits = 1;
    for (; id >= 10; id /= 10) ++digits;
    return digits;
}

/// The size of the longest name that a build of p makes in its output folder or below it, when
/// the tree's largest folder id is largestFolderId: the main page T + X; the style sheet T + ".css"
/// when it is written apart (CSS/EXTERN "Y"); in modes 2 and 3 the folder pages T + "-" + id + X,
/// counted for the larger of largestFolderId and 2 (the first folder page); in mode 3 also the
/// page folder T + "--". T is OUTPUT/TITLE and X OUTPUT/EXT. Before the scan, with the default,
/// it counts what is known then.
inline size_t LongestPageNameSize(const CProjectSettings& p, uint64_t largestFolderId = 2) {
    const size_t title = p.m_strOutputTitle.size();
    const size_t ext = p.m_strOutputExt.size();
    size_t longest = title + ext;
    if (p.m_strCssExtern == "Y") longest = std::max(longest, title + 4);
    if (p.m_nMode == 2 || p.m_nMode == 3)
        longest = std::max(
            longest, title + 1 + FolderIdDigits(std::max<uint64_t>(largestFolderId, 2)) + ext);
    if (p.m_nMode == 3) longest = std::max(longest, title + 2);
    return longest;
}

/// True when every name that a build of p makes (LongestPageNameSize for largestFolderId) fits a
/// file system whose names hold at most nameMax bytes: a name that does not would fail the build
/// only after some of its pages are written.
inline bool PageNamesFit(const CProjectSettings& p, size_t nameMax, uint64_t largestFolderId = 2) {
    return LongestPageNameSize(p, largestFolderId) <= nameMax;
}

/// The language texts that refuse a page name; the caption of each is the text after it.
inline constexpr int kPageNameNotPlainText = 1872;
inline constexpr int kPageNameTooLongText = 1874;

/// Why a build of p may not write its pages into a folder whose names hold at most nameMax bytes,
/// as the number of the language text that says so: kPageNameNotPlainText when OUTPUT/TITLE and
/// OUTPUT/EXT make no plain name (IsPlainPageName), kPageNameTooLongText when a name made from
/// them would not fit (PageNamesFit for largestFolderId); 0 when it may.
inline int PageNameRefusal(const CProjectSettings& p, size_t nameMax,
                           uint64_t largestFolderId = 2) {
    if (!IsPlainPageName(p.m_strOutputTitle, p.m_strOutputExt)) return kPageNameNotPlainText;
    return PageNamesFit(p, nameMax, largestFolderId) ? 0 : kPageNameTooLongText;
}

/// True when a column width (TABLE/WSIZE, TABLE/WDATE, TABLE/WCUSTOM) hides its column: an
/// empty width or "0".
inline bool IsHiddenWidth(const std::string& width) { return width.empty() || width == "0"; }

/// How a project-file key maps onto the record.
enum class ProjectKeyKind { String, Includes, Excludes, Mode };

/// What a load does with an empty or missing value: keep the default, or take the empty value.
enum class EmptyValueRule { Keeps, Taken };

/// One key of the project file: where it lives, which field holds it, its default for a new
/// project and what a load does with an empty value.
struct ProjectKey {
    const char* section;
    const char* key;
    ProjectKeyKind kind;
    std::string CProjectSettings::*field;  // null unless kind is String
    const char* literalDefault;            // default when textDefault is negative
    int textDefault;                       // language text number of the default, or -1
    EmptyValueRule emptyRule;
    // A folder path: read with its bytes as the file system gave them (a Linux name need not
    // be UTF-8) and with blanks at its ends, which are part of a Linux name.
    bool isPath = false;
};

/// The number of keys of a project file.
inline constexpr size_t kProjectKeyCount = 72;

/// The kProjectKeyCount keys of a project file, in the order in which a save writes them.
extern const std::span<const ProjectKey> kProjectKeys;

/// Default address of the home link of a new project: a placeholder the user replaces.
inline constexpr const char* kDefaultHomeUrl = "http://www.example.com/";
