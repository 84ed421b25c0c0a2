// The text of the settings page, its value table, the start page and the information page.

#include "ui/Pages.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/LanguageTexts.h"
#include "data/TextFormat.h"
#include "ui/Main.h"

namespace ui {

namespace {

// TEXT resource numbers of the page templates and the agreement texts.
constexpr int kSettingsPageResource = 217;
constexpr int kStartPageResource = 230;
constexpr int kGermanAgreementResource = 231;
constexpr int kEnglishAgreementResource = 232;
constexpr int kInfoPageResource = 233;

// Shown for a thousands-separator code the program does not know, in every UI language.
constexpr const char* kUndefinedSeparator = "undefined";

// The program's file name in the shown command line, beside the program folder.
constexpr const char* kProgramFileName = "zelkgen";

const std::string& Text(int number) { return LanguageTexts[number]; }

std::string EscapedText(int number) { return HtmlEscape(LanguageTexts[number]); }

using Replacements = std::unordered_map<std::string, std::string>;

bool IsPlaceholderChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces every "#NAME#" of page that replacements names by its text, in one pass over the
// template: a replacement text is never searched again, so a language text or a path that
// happens to hold "#...#" reaches the page as it is. Names the table lacks stay.
std::string FillPlaceholders(std::string_view page, const Replacements& replacements) {
    std::string out;
    out.reserve(page.size() + page.size() / 2);
    size_t i = 0;
    while (i < page.size()) {
        const size_t open = page.find('#', i);
        if (open == std::string_view::npos) break;
        out.append(page, i, open - i);
        size_t end = open + 1;
        while (end < page.size() && IsPlaceholderChar(page[end])) ++end;
        if (end < page.size() && page[end] == '#' && end > open + 1) {
            const auto hit = replacements.find(std::string(page.substr(open + 1, end - open - 1)));
            if (hit != replacements.end()) {
                out += hit->second;
                i = end + 1;
                continue;
            }
        }
        out += '#';
        i = open + 1;
    }
    if (i < page.size()) out.append(page, i, std::string_view::npos);
    return out;
}

// A file-system path as the path of an address in a page: every byte outside the unreserved
// characters and "/" is percent-encoded, so that a blank, "#", "?", "%" or a quote in the
// program folder neither cuts the address short nor ends the attribute.
std::string PathAsAddress(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// One row of the settings page: its name in the placeholders, and the language texts of its
// title, note (0: none) and button caption.
struct SettingsRow {
    const char* name;
    int title;
    int note;
    int caption;
};

constexpr SettingsRow kSettingsRows[] = {
    {"FOLDER", 58, 0, 59},        {"SUBFOLDER", 61, 0, 64},      {"MODE", 74, 0, 75},
    {"INCL", 65, 0, 67},          {"EXCL", 68, 0, 70},           {"SYSHID", 228, 0, 229},
    {"EMPTYFOLDER", 520, 0, 521}, {"SORTFOLDERS", 360, 0, 361},  {"SORTFILES", 340, 0, 341},
    {"WTABLE", 79, 113, 80},      {"WALIGN", 275, 0, 276},       {"COLORDER", 230, 232, 231},
    {"WSIZE", 81, 118, 83},       {"WFILE", 84, 122, 85},        {"WDATE", 86, 119, 88},
    {"WCUSTOM", 89, 120, 91},     {"CCUSTOMTITLE", 530, 0, 531}, {"CCUSTOMTYPE", 540, 0, 541},
    {"HEADER", 96, 0, 97},        {"SUMMARY", 92, 0, 93},        {"LINKTOP", 500, 0, 501},
    {"LINKUP", 504, 0, 505},      {"LINKFILES", 128, 0, 129},    {"LINKPREFIX", 130, 0, 131},
    {"CONVSPACES", 140, 0, 141},  {"CONVURI", 145, 0, 146},      {"CONVFN", 150, 0, 151},
    {"LINKHOME", 134, 0, 135},    {"LINKURL", 136, 0, 137},      {"SIZEUNIT", 183, 0, 184},
    {"SIZETS", 284, 0, 285},      {"FOLDERSIZE", 250, 0, 251},   {"DATEFORMAT", 172, 0, 173},
    {"LANG", 471, 473, 472},      {"CREATEDATE", 176, 0, 177},   {"HEADER1LINE", 480, 0, 483},
    {"HEADER2LINE", 481, 0, 483}, {"HEADER3LINE", 482, 0, 483},  {"MAINTITLE", 188, 0, 189},
    {"FOLDERTITLE", 190, 0, 191}, {"FOLDERSEP", 511, 514, 512},  {"HOMETEXT", 192, 0, 193},
    {"ROOTTEXT", 289, 0, 290},    {"UPTEXT", 194, 0, 195},       {"COLSIZE", 196, 0, 197},
    {"COLFILE", 198, 0, 199},     {"COLDATE", 200, 0, 201},      {"COLDESC", 202, 0, 203},
    {"TEXTTOTAL", 204, 0, 205},   {"TEXTFILE", 208, 0, 209},     {"TEXTIN", 206, 0, 207},
    {"EXTERNCSS", 254, 247, 255}, {"FONTFAM", 243, 0, 244},      {"FONTSIZE", 245, 0, 246},
    {"BACKCOLOR", 422, 0, 423},   {"TEXTCOLOR", 420, 0, 421},    {"LINKCOLOR", 264, 0, 265},
    {"FLCOLOR", 268, 0, 269},     {"HOVERCOLOR", 266, 0, 267},   {"FSCOLOR", 270, 0, 271},
    {"LINECOLOR", 424, 0, 425},   {"CSSLINES", 262, 0, 263},     {"GRIDNTH", 257, 259, 258},
    {"H1COLOR", 426, 0, 427},     {"H1SIZE", 432, 0, 433},       {"H2COLOR", 428, 0, 429},
    {"H2SIZE", 434, 0, 435},      {"H3COLOR", 430, 0, 431},      {"H3SIZE", 436, 0, 437},
};

// The other language texts of the settings page: section headings, the project rows and the
// command-line section.
constexpr std::pair<const char*, int> kSettingsTexts[] = {
    {"PROJECT1", 53},      {"PROJECT2", 54},   {"PROJECT3", 55},   {"PROJECT4", 56},
    {"PROJECT5", 57},      {"PROJECT6", 71},   {"PROJECT7", 72},   {"PROJECT8", 73},
    {"PROJECT9", 123},     {"PROJECT10", 124}, {"PROJECT11", 125}, {"PROJECT12", 165},
    {"PROJECT13", 166},    {"PROJECT14", 167}, {"PROJECT15", 185}, {"PROJECT16", 186},
    {"PROJECT17", 187},    {"PROJECT18", 240}, {"PROJECT19", 241}, {"PROJECT20", 242},
    {"OUTPUT_PATH", 51},   {"COMMAND", 400},   {"COMMAND2", 404},  {"COMMANDLINE1", 405},
    {"COMMANDLINE2", 406},
};

// The text of the code that value matches exactly (letter case counts), escaped; the text
// fallback when it matches none.
std::string CodeText(const std::string& value,
                     std::initializer_list<std::pair<const char*, int>> codes, int fallback) {
    for (const auto& [code, text] : codes) {
        if (value == code) return EscapedText(text);
    }
    return EscapedText(fallback);
}

// The output folder, main page name and extension as one path; the folder gets its "/" when
// it lacks one, like the source folder. Text 52 when all three are empty.
std::string OutputPathText(const CProjectSettings& project) {
    if (project.m_strOutputFolder.empty() && project.m_strOutputTitle.empty() &&
        project.m_strOutputExt.empty()) {
        return Text(52);
    }
    return MainPagePath(project);
}

// True when a POSIX shell would split or interpret text: anything but letters, digits, bytes
// of non-ASCII characters and a few plain punctuation marks.
bool NeedsShellQuotes(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c >= 0x80 ||
                           std::string_view("/._-+,:@%=").find(ch) != std::string_view::npos;
        if (!plain) return true;
    }
    return false;
}

// text in single quotes, each quote in it written as '\'' (end quote, escaped quote, new
// quote), so that the shell keeps every character as it is.
std::string QuoteForShell(std::string_view text) {
    std::string out = "'";
    for (const char ch : text) {
        if (ch == '\'') {
            out += "'\\''";
        } else {
            out += ch;
        }
    }
    out += '\'';
    return out;
}

// The command line that builds the saved project without a window, in the form a POSIX shell
// takes: the program path quoted, then the switch with the project path, quoted when needed.
std::string SilentCommandLine(const CAppData& app) {
    std::string line = QuoteForShell(app.m_strProgramFolder + kProgramFileName);
    line += " /runsilent=";
    const std::string& path = app.m_project.m_strPath;
    line += NeedsShellQuotes(path) ? QuoteForShell(path) : path;
    return line;
}

// The shown command line, or the text that names what it lacks. A missing output setting is
// named before a missing source folder, and that before a missing project file.
std::string SilentCommandText(const CAppData& app) {
    const CProjectSettings& project = app.m_project;
    if (!HasOutputSettings(project)) return Text(403);
    if (project.m_strSourceFolder.empty()) return Text(402);
    if (project.m_strPath.empty()) return Text(401);
    return SilentCommandLine(app);
}

}  // namespace

std::string BuildSettingsPageText(const CAppData& app) {
    Replacements replacements;
    replacements["APPDIR"] = PathAsAddress(app.m_strProgramFolder);
    replacements["FILE_PATH"] = EscapedText(50);
    for (const SettingsRow& row : kSettingsRows) {
        const std::string name = row.name;
        replacements[name + "1"] = Text(row.title);
        replacements[name + "3"] = Text(row.caption);
        if (row.note != 0) replacements[name + "4"] = Text(row.note);
    }
    for (const auto& [name, number] : kSettingsTexts) replacements[name] = Text(number);
    return FillPlaceholders(LoadTextResource(kSettingsPageResource), replacements);
}

std::vector<ElementValue> ComputePageValues(CAppData& app) {
    CProjectSettings& project = app.m_project;
    std::vector<ElementValue> values;
    values.reserve(74);
    const auto add = [&values](const char* id, std::string html) {
        values.push_back({id, std::move(html)});
    };
    // A setting shown as it stands (escaped); an empty one becomes "&nbsp;" below.
    const auto plain = [&add](const char* id, const std::string& setting) {
        add(id, HtmlEscape(setting));
    };
    const auto seagreen = [](const std::string& escaped) {
        return "<span style=\"color:seagreen;\">" + escaped + "</span>";
    };
    const auto list = [](const std::vector<std::string>& entries, int emptyText) {
        // The text of an empty list is markup of the language table, written as it is.
        if (entries.empty()) return Text(emptyText);
        std::string html;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) html += "<br>";
            AppendHtmlEscaped(html, entries[i]);
        }
        return html;
    };

    add("FILE_NAME", HtmlEscape(project.m_strName));
    add("FILE_PATH", HtmlEscape(project.m_strPath.empty() ? Text(52) : project.m_strPath));
    add("OUTPUT_PATH", HtmlEscape(OutputPathText(project)));
    add("COMMAND", HtmlEscape(SilentCommandText(app)));
    add("FOLDER", seagreen(HtmlEscape(
                      project.m_strSourceFolder.empty() ? Text(52) : project.m_strSourceFolder)));
    add("SUBFOLDER", seagreen(EscapedText(project.m_strSubfolder == "Y" ? 63 : 62)));
    add("INCL", list(project.m_includes, 66));
    add("EXCL", list(project.m_excludes, 69));
    add("SYSHID", EscapedText(project.m_strSystem == "Y" ? 227 : 226));
    add("EMPTYFOLDER", EscapedText(project.m_strEmptyFolder == "Y" ? 522 : 523));
    add("SORTFILES",
        CodeText(project.m_strSortFiles,
                 {{"NA", 342}, {"ND", 343}, {"DA", 344}, {"DD", 345}, {"SA", 346}, {"SD", 347}},
                 342));
    add("SORTFOLDERS",
        CodeText(project.m_strSortFolders,
                 {{"NA", 362}, {"ND", 363}, {"DA", 364}, {"DD", 365}, {"SA", 366}, {"SD", 367}},
                 362));
    const int modeText = project.m_nMode == 1   ? 77
                         : project.m_nMode == 2 ? 78
                         : project.m_nMode == 3 ? 508
                                                : 76;
    add("MODE", seagreen(EscapedText(modeText)));
    add("IMG_MODE", "<img src=\"" + PathAsAddress(app.m_strProgramFolder) + "res/new" +
                        std::to_string(project.m_nMode) + ".png\">&nbsp;");
    // The two fill-ins complete the project quietly: they do not make it unsaved.
    if (project.m_strTableWidth.empty()) project.m_strTableWidth = "100%";
    plain("TABLE", project.m_strTableWidth);
    add("WALIGN", CodeText(project.m_strTableAlign, {{"C", 273}, {"R", 274}}, 272));
    plain("WSIZE", project.m_strWSize.empty() ? Text(82) : project.m_strWSize);
    if (project.m_strWFile.empty()) project.m_strWFile = "auto";
    plain("WFILE", project.m_strWFile);
    plain("WDATE", project.m_strWDate.empty() ? Text(87) : project.m_strWDate);
    plain("WCUSTOM", project.m_strWCustom.empty() ? Text(90) : project.m_strWCustom);
    add("COLORDER", CodeText(project.m_strColOrder,
                             {{"FSDC", 234},
                              {"FDSC", 235},
                              {"DFSC", 236},
                              {"CFSD", 237},
                              {"CSFD", 238},
                              {"CDFS", 239}},
                             233));
    add("SUMMARY", EscapedText(project.m_strSummary == "Y" ? 94 : 95));
    add("HEADER", EscapedText(project.m_strHeader == "Y" ? 98 : 99));
    add("LINKFILES", CodeText(project.m_strLinkFiles, {{"Y", 126}, {"YO", 277}}, 127));
    plain("LINKPREFIX", project.m_strLinkPrefix);
    add("LINKHOME", EscapedText(project.m_strLinkHome == "Y" ? 132 : 133));
    plain("LINKURL", project.m_strLinkHomeUrl);
    add("LINKTOP", EscapedText(project.m_strLinkTop == "Y" ? 502 : 503));
    add("LINKUP", EscapedText(project.m_strLinkUp == "Y" ? 506 : 507));
    add("CONVSPACES", EscapedText(project.m_strLinkSpaces == "Y" ? 139 : 138));
    add("CONVURI", CodeText(project.m_strLinkLinks, {{"L", 143}, {"U", 144}}, 142));
    add("CONVFN", CodeText(project.m_strLinkFileNames, {{"L", 148}, {"U", 149}}, 147));
    add("DATEFORMAT", CodeText(project.m_strDateFormat,
                               {{"2", 169},
                                {"3", 170},
                                {"4", 171},
                                {"5", 278},
                                {"6", 279},
                                {"7", 280},
                                {"8", 281},
                                {"9", 282},
                                {"10", 283}},
                               168));
    add("CREATEDATE", EscapedText(project.m_strCreateDate == "Y" ? 174 : 175));
    add("SIZEUNIT", CodeText(project.m_strSizeUnit, {{"B", 178}, {"A", 182}}, 179));
    const std::string& sizeTs = project.m_strSizeTs;
    add("SIZETS", sizeTs == "P"   ? EscapedText(286)
                  : sizeTs == "C" ? EscapedText(287)
                  : sizeTs == "I" ? EscapedText(288)
                                  : std::string(kUndefinedSeparator));
    add("FOLDERSIZE", EscapedText(project.m_strFolderSize == "Y" ? 248 : 249));
    plain("MAINTITLE", project.m_strTextMainTitle);
    plain("FOLDERTITLE", project.m_strTextFolderTitle);
    plain("FOLDERSEP", project.m_strTextFolderSep);
    plain("ROOTTEXT", project.m_strTextRoot);
    plain("HOMETEXT", project.m_strTextHome);
    plain("UPTEXT", project.m_strTextUp);
    plain("COLSIZE", project.m_strTextColSize);
    plain("COLFILE", project.m_strTextColFile);
    plain("COLDATE", project.m_strTextColDate);
    plain("COLDESC", project.m_strTextColDesc);
    plain("TEXTTOTAL", project.m_strTextTotal);
    plain("TEXTIN", project.m_strTextIn);
    plain("TEXTFILE", project.m_strTextFile);
    plain("FONTFAM", project.m_strCssFontFam);
    plain("FONTSIZE", project.m_strCssFontSize);
    add("EXTERNCSS", EscapedText(project.m_strCssExtern == "Y" ? 253 : 252));
    plain("GRIDNTH", project.m_strCssGridNth);
    add("CSSLINES", EscapedText(project.m_strCssLines == "Y" ? 260 : 261));
    plain("LINKCOLOR", project.m_strCssLinkColor);
    plain("HOVERCOLOR", project.m_strCssHoverColor);
    plain("FLCOLOR", project.m_strCssFlColor);
    plain("FSCOLOR", project.m_strCssFsColor);
    plain("TEXTCOLOR", project.m_strCssTextColor);
    plain("BACKCOLOR", project.m_strCssBackColor);
    plain("LINECOLOR", project.m_strCssLineColor);
    plain("H1COLOR", project.m_strCssH1Color);
    plain("H2COLOR", project.m_strCssH2Color);
    plain("H3COLOR", project.m_strCssH3Color);
    plain("H1SIZE", project.m_strCssH1Size);
    plain("H2SIZE", project.m_strCssH2Size);
    plain("H3SIZE", project.m_strCssH3Size);
    add("CCUSTOMTITLE", EscapedText(project.m_strCustomTitle == "Y" ? 532 : 533));
    add("CCUSTOMTYPE", EscapedText(project.m_strCustomType == "Y" ? 542 : 543));
    plain("LANG", project.m_strHtmlLang);
    plain("HEADER1LINE", project.m_strHL1);
    plain("HEADER2LINE", project.m_strHL2);
    plain("HEADER3LINE", project.m_strHL3);

    for (ElementValue& value : values) {
        if (value.html.empty()) value.html = "&nbsp;";
    }
    return values;
}

std::string BuildStartPageText(const CAppData& app) {
    Replacements replacements;
    replacements["VERSION"] = kProductVersionShort;
    replacements["CLEARMRU"] = Text(457);
    replacements["TAB0"] = Text(5);
    replacements["TAB1"] = Text(6);
    // Entry k offers a new project in output mode k: its heading and its mode line.
    constexpr int kHeadings[4] = {452, 453, 454, 455};
    constexpr int kModes[4] = {76, 77, 78, 508};
    for (int k = 0; k < 4; ++k) {
        const std::string name = "NEW" + std::to_string(k);
        replacements[name + "1"] = Text(451) + " " + Text(kHeadings[k]);
        replacements[name + "2"] = Text(456) + " " + Text(kModes[k]);
    }
    const std::string appDir = PathAsAddress(app.m_strProgramFolder);
    std::string recent;
    for (size_t i = 0; i < app.m_recentProjects.size(); ++i) {
        const std::string& path = app.m_recentProjects[i];
        // A path is a file name, not markup: it is escaped like every name in a page.
        const std::string url = CommandAddress("mru" + std::to_string(i) + "x");
        recent += "<div class=\"it-o\"><div class=\"it-l\"><a href=\"" + url + "\"><img src=\"" +
                  appDir + "res/open.png\"></a></div><div class=\"it-r\"><h4><a href=\"" + url +
                  "\">" + HtmlEscape(GetFileNameOfPath(path)) + "</a></h4><h5><a href=\"" + url +
                  "\">" + Text(450) + " " + HtmlEscape(path) + "</a></h5></div></div>";
    }
    replacements["MRU"] = std::move(recent);
    replacements["APPDIR"] = appDir;
    return FillPlaceholders(LoadTextResource(kStartPageResource), replacements);
}

std::string BuildInfoPageText(const CAppData& app) {
    Replacements replacements;
    replacements["VERSION"] = kProductVersionShort;
    replacements["APPDIR"] = PathAsAddress(app.m_strProgramFolder);
    replacements["TAB0"] = Text(5);
    replacements["TAB1"] = Text(6);
    replacements["LIC1"] = Text(550);
    replacements["LIC2"] = Text(551);
    replacements["LIC3"] = Text(552);
    replacements["VERSION1"] = Text(553);
    replacements["VERSION2"] = "Ovantu\u00AE Tesvora " + ProgramVersionText();
    replacements["VERSION3"] = EscapedText(559);
    replacements["UPD1"] = Text(564);
    replacements["UPD2"] = Text(app.m_bAutoUpdate ? 565 : 566);
    replacements["UPD3"] = EscapedText(567);
    replacements["LANG1"] = Text(560);
    replacements["LANG2"] = Text(561);
    replacements["LANG3"] = EscapedText(562);
    replacements["LICENSE"] = LoadTextResource(app.m_nLanguage == 1 ? kGermanAgreementResource
                                                                    : kEnglishAgreementResource);
    return FillPlaceholders(LoadTextResource(kInfoPageResource), replacements);
}

}  // namespace ui
