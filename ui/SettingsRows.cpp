// The table of the settings page's rows.

#include "ui/SettingsRows.h"

#include "data/SettingCodes.h"

namespace ui {

namespace {

using P = CProjectSettings;

// --- commands ----------------------------------------------------------------------------------

constexpr UiCommand Command(const char* name, Kind kind, Field field = nullptr) {
    // Builds the commands that need no cycle or edit data: the row buttons of SelectFolder,
    // Includes, Excludes and ModeCycle. Only FOLDER passes a field, the source folder its command
    // changes.
    return UiCommand{name, kind, field};
}

// A toggle carries only its field; the YesNo rule of its row shows "Y" as the yes text and every
// other value as the no text.
constexpr UiCommand Toggle(const char* name, Field field) {
    return UiCommand{name, Kind::Toggle, field};
}

// The cycle codes go in cycle order. other is the value for a setting outside them (null leaves it
// as it is), and afterEmpty is what an empty setting becomes. For example, sortfiles passes null
// and "ND", so an empty setting goes to "ND" and an unknown one stays.
constexpr UiCommand Cycle(const char* name, Field field, std::span<const std::string_view> codes,
                          const char* other, const char* afterEmpty = nullptr) {
    // text stays -1 because a cycle has no label.
    return UiCommand{name, Kind::Cycle, field, -1, codes, other, afterEmpty};
}

// Edits carry no cycle data, so sequence, other and afterEmpty stay empty.
constexpr UiCommand Edit(const char* name, Field field, int label, unsigned treatment,
                         WhenEmpty whenEmpty = WhenEmpty::StaysEmpty, int emptyText = -1,
                         const char* emptyLiteral = nullptr) {
    // The braces are filled by position, so this order must match the member order of UiCommand:
    // name, kind, field, text (the label), sequence, other, afterEmpty, treatment, whenEmpty,
    // emptyText, emptyLiteral.
    return UiCommand{name,    Kind::TextEdit, field,     label,     {},          nullptr,
                     nullptr, treatment,      whenEmpty, emptyText, emptyLiteral};
}

// A trimmed text that falls back to a language text when it is empty.
constexpr UiCommand EditOr(const char* name, Field field, int label, int emptyText) {
    // Only trims and does not lower-case. For example, an empty maintitle takes language text 300.
    return Edit(name, field, label, kTrim, WhenEmpty::Text, emptyText);
}

// --- values ------------------------------------------------------------------------------------

constexpr RowValue Plain() { return RowValue{}; }

// The fallback goes into text; otherText keeps -1.
constexpr RowValue TextOr(int emptyText) { return RowValue{Shown::TextOr, emptyText}; }

constexpr RowValue FilledIn(const char* fillIn) {
    // text and otherText are skipped with -1 and codeTexts is empty so that fillIn lands in its
    // own member.
    return RowValue{Shown::FilledIn, -1, -1, {}, fillIn};
}

// For example, YesNo(63, 62) on SUBFOLDER shows text 63 for "Y" and text 62 for anything else.
constexpr RowValue YesNo(int yes, int no) { return RowValue{Shown::YesNo, yes, no}; }

constexpr RowValue Codes(std::span<const int> codeTexts, int otherText) {
    // otherText shows for a value outside the cycle's codes. With -1, as on SIZETS, such a value
    // shows the word "undefined".
    return RowValue{Shown::Codes, -1, otherText, codeTexts};
}

constexpr RowValue List(ListField list, int emptyText) {
    // The empty-list text goes into text and is written as markup, not escaped, so it may hold
    // tags.
    return RowValue{Shown::List, emptyText, -1, {}, nullptr, list};
}

// No texts are needed: the mode's number picks from kModeTexts, and the IMG_MODE element follows.
constexpr RowValue ModeText() { return RowValue{Shown::Mode}; }

// Takes the rule by value and returns a marked copy, so it can wrap any of the builders above
// inside the constant table.
constexpr RowValue Seagreen(RowValue value) {
    value.seagreen = true;
    return value;
}

// --- the codes of the cycles that only the page knows, and the texts of every code ---------------

constexpr std::string_view kAligns[] = {"L", "C", "R"};
// Each array is a cycle's sequence in the order the button steps through it. Position i here
// matches position i of the text array the row pairs it with.
constexpr std::string_view kLinkFiles[] = {"Y", "YO", "N"};
constexpr std::string_view kLetterCases[] = {"O", "L", "U"};
constexpr std::string_view kDateFormats[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
constexpr std::string_view kSizeUnits[] = {"B", "KB", "A"};
constexpr std::string_view kSeparators[] = {"P", "C", "I"};

// One text per code, in the order of the codes. For example, align "C" is index 1 of kAligns and
// shows text 273, and link-file "YO" shows 277.
constexpr int kSortFileTexts[] = {342, 343, 344, 345, 346, 347};
// Six texts, so the static_assert below only passes while kSortOrderCodes holds six codes. The
// same holds for the seven column-order texts and kColumnOrderCodes.
constexpr int kSortFolderTexts[] = {362, 363, 364, 365, 366, 367};
constexpr int kAlignTexts[] = {272, 273, 274};
constexpr int kColumnOrderTexts[] = {233, 234, 235, 236, 237, 238, 239};
constexpr int kLinkFileTexts[] = {126, 277, 127};
constexpr int kLinkCaseTexts[] = {142, 143, 144};
constexpr int kFileNameCaseTexts[] = {147, 148, 149};
// Ten texts for the ten codes "1" to "10". The numbers are not consecutive, so they must stay in
// this exact order.
constexpr int kDateFormatTexts[] = {168, 169, 170, 171, 278, 279, 280, 281, 282, 283};
constexpr int kSizeUnitTexts[] = {178, 179, 182};
constexpr int kSeparatorTexts[] = {286, 287, 288};

// Every row: id, title, note, caption, the button's command, the value rule (and the
// placeholder name where it is not the id), in the order of the value refresh.
constexpr SettingsRow kRows[] = {
    {"FOLDER", 58, 0, 59, Command("selectfolder", Kind::SelectFolder, &P::m_strSourceFolder),
     Seagreen(TextOr(52))},
    {"SUBFOLDER", 61, 0, 64, Toggle("subfolder", &P::m_strSubfolder), Seagreen(YesNo(63, 62))},
    {"INCL", 65, 0, 67, Command("includes", Kind::Includes), List(&P::m_includes, 66)},
    {"EXCL", 68, 0, 70, Command("excludes", Kind::Excludes), List(&P::m_excludes, 69)},
    {"SYSHID", 228, 0, 229, Toggle("syshid", &P::m_strSystem), YesNo(227, 226)},
    {"EMPTYFOLDER", 520, 0, 521, Toggle("emptyfolder", &P::m_strEmptyFolder), YesNo(522, 523)},
    {"SORTFILES", 340, 0, 341,
     Cycle("sortfiles", &P::m_strSortFiles, kSortOrderCodes, nullptr, "ND"),
     Codes(kSortFileTexts, 342)},
    {"SORTFOLDERS", 360, 0, 361,
     Cycle("sortfolders", &P::m_strSortFolders, kSortOrderCodes, nullptr, "ND"),
     Codes(kSortFolderTexts, 362)},
    {"MODE", 74, 0, 75, Command("mode", Kind::ModeCycle), Seagreen(ModeText())},
    {"TABLE", 79, 113, 80,
     Edit("wtable", &P::m_strTableWidth, 79, kTrim | kLower, WhenEmpty::Literal, -1, "100%"),
     FilledIn("100%"), "WTABLE"},
    {"WALIGN", 275, 0, 276, Cycle("walign", &P::m_strTableAlign, kAligns, "L"),
     Codes(kAlignTexts, 272)},
    {"WSIZE", 81, 118, 83, Edit("wsize", &P::m_strWSize, 81, kTrim | kLower | kZero), TextOr(82)},
    {"WFILE", 84, 122, 85, Edit("wfile", &P::m_strWFile, 84, kTrim | kLower, WhenEmpty::Refused),
     FilledIn("auto")},
    {"WDATE", 86, 119, 88, Edit("wdate", &P::m_strWDate, 86, kTrim | kLower | kZero), TextOr(87)},
    {"WCUSTOM", 89, 120, 91, Edit("wcustom", &P::m_strWCustom, 89, kTrim | kLower | kZero),
     TextOr(90)},
    {"COLORDER", 230, 232, 231, Cycle("colorder", &P::m_strColOrder, kColumnOrderCodes, "SFDC"),
     Codes(kColumnOrderTexts, 233)},
    {"SUMMARY", 92, 0, 93, Toggle("summary", &P::m_strSummary), YesNo(94, 95)},
    {"HEADER", 96, 0, 97, Toggle("header", &P::m_strHeader), YesNo(98, 99)},
    {"LINKFILES", 128, 0, 129, Cycle("linkfiles", &P::m_strLinkFiles, kLinkFiles, "Y"),
     Codes(kLinkFileTexts, 127)},
    {"LINKPREFIX", 130, 0, 131, Edit("linkprefix", &P::m_strLinkPrefix, 130, kTrim), Plain()},
    {"LINKHOME", 134, 0, 135, Toggle("linkhome", &P::m_strLinkHome), YesNo(132, 133)},
    {"LINKURL", 136, 0, 137, Edit("linkurl", &P::m_strLinkHomeUrl, 136, kTrim), Plain()},
    {"LINKTOP", 500, 0, 501, Toggle("linktop", &P::m_strLinkTop), YesNo(502, 503)},
    {"LINKUP", 504, 0, 505, Toggle("linkup", &P::m_strLinkUp), YesNo(506, 507)},
    {"CONVSPACES", 140, 0, 141, Toggle("convertspaces", &P::m_strLinkSpaces), YesNo(139, 138)},
    {"CONVURI", 145, 0, 146, Cycle("converturi", &P::m_strLinkLinks, kLetterCases, "O"),
     Codes(kLinkCaseTexts, 142)},
    {"CONVFN", 150, 0, 151, Cycle("convertfn", &P::m_strLinkFileNames, kLetterCases, "O"),
     Codes(kFileNameCaseTexts, 147)},
    {"DATEFORMAT", 172, 0, 173, Cycle("dateformat", &P::m_strDateFormat, kDateFormats, "1"),
     Codes(kDateFormatTexts, 168)},
    {"CREATEDATE", 176, 0, 177, Toggle("createdate", &P::m_strCreateDate), YesNo(174, 175)},
    {"SIZEUNIT", 183, 0, 184, Cycle("sizeunit", &P::m_strSizeUnit, kSizeUnits, "B"),
     Codes(kSizeUnitTexts, 179)},
    {"SIZETS", 284, 0, 285, Cycle("sizets", &P::m_strSizeTs, kSeparators, "P"),
     Codes(kSeparatorTexts, -1)},
    {"FOLDERSIZE", 250, 0, 251, Toggle("foldersize", &P::m_strFolderSize), YesNo(248, 249)},
    {"MAINTITLE", 188, 0, 189, EditOr("maintitle", &P::m_strTextMainTitle, 188, 300), Plain()},
    {"FOLDERTITLE", 190, 0, 191,
     Edit("foldertitle", &P::m_strTextFolderTitle, 190, kTrim, WhenEmpty::Literal, -1, "[NONE]"),
     Plain()},
    {"FOLDERSEP", 511, 514, 512, EditOr("foldersep", &P::m_strTextFolderSep, 511, 513), Plain()},
    {"ROOTTEXT", 289, 0, 290, EditOr("roottext", &P::m_strTextRoot, 289, 329), Plain()},
    {"HOMETEXT", 192, 0, 193, EditOr("hometext", &P::m_strTextHome, 192, 302), Plain()},
    {"UPTEXT", 194, 0, 195, EditOr("uptext", &P::m_strTextUp, 194, 303), Plain()},
    {"COLSIZE", 196, 0, 197, EditOr("colsize", &P::m_strTextColSize, 196, 304), Plain()},
    {"COLFILE", 198, 0, 199, EditOr("colfile", &P::m_strTextColFile, 198, 305), Plain()},
    {"COLDATE", 200, 0, 201, EditOr("coldate", &P::m_strTextColDate, 200, 306), Plain()},
    {"COLDESC", 202, 0, 203, EditOr("coldesc", &P::m_strTextColDesc, 202, 307), Plain()},
    {"TEXTTOTAL", 204, 0, 205, EditOr("texttotal", &P::m_strTextTotal, 204, 308), Plain()},
    {"TEXTIN", 206, 0, 207, EditOr("textin", &P::m_strTextIn, 206, 309), Plain()},
    {"TEXTFILE", 208, 0, 209, EditOr("textfile", &P::m_strTextFile, 208, 310), Plain()},
    {"FONTFAM", 243, 0, 244, EditOr("fontfam", &P::m_strCssFontFam, 243, 311), Plain()},
    {"FONTSIZE", 245, 0, 246, EditOr("fontsize", &P::m_strCssFontSize, 245, 312), Plain()},
    {"EXTERNCSS", 254, 247, 255, Toggle("externcss", &P::m_strCssExtern), YesNo(253, 252)},
    {"GRIDNTH", 257, 259, 258, Edit("gridnth", &P::m_strCssGridNth, 257, kTrim), Plain()},
    {"CSSLINES", 262, 0, 263, Toggle("lines", &P::m_strCssLines), YesNo(260, 261)},
    {"LINKCOLOR", 264, 0, 265, EditOr("linkcolor", &P::m_strCssLinkColor, 264, 313), Plain()},
    {"HOVERCOLOR", 266, 0, 267, EditOr("hovercolor", &P::m_strCssHoverColor, 266, 314), Plain()},
    {"FLCOLOR", 268, 0, 269, EditOr("flcolor", &P::m_strCssFlColor, 268, 315), Plain()},
    {"FSCOLOR", 270, 0, 271, EditOr("fscolor", &P::m_strCssFsColor, 270, 316), Plain()},
    {"TEXTCOLOR", 420, 0, 421, EditOr("textcolor", &P::m_strCssTextColor, 420, 320), Plain()},
    {"BACKCOLOR", 422, 0, 423, EditOr("backcolor", &P::m_strCssBackColor, 422, 319), Plain()},
    {"LINECOLOR", 424, 0, 425, EditOr("linecolor", &P::m_strCssLineColor, 424, 321), Plain()},
    {"H1COLOR", 426, 0, 427, EditOr("h1color", &P::m_strCssH1Color, 426, 322), Plain()},
    {"H2COLOR", 428, 0, 429, EditOr("h2color", &P::m_strCssH2Color, 428, 324), Plain()},
    {"H3COLOR", 430, 0, 431, EditOr("h3color", &P::m_strCssH3Color, 430, 326), Plain()},
    {"H1SIZE", 432, 0, 433, EditOr("h1size", &P::m_strCssH1Size, 432, 323), Plain()},
    {"H2SIZE", 434, 0, 435, EditOr("h2size", &P::m_strCssH2Size, 434, 325), Plain()},
    {"H3SIZE", 436, 0, 437, EditOr("h3size", &P::m_strCssH3Size, 436, 327), Plain()},
    {"CCUSTOMTITLE", 530, 0, 531, Toggle("ccustomtitle", &P::m_strCustomTitle), YesNo(532, 533)},
    {"CCUSTOMTYPE", 540, 0, 541, Toggle("ccustomtype", &P::m_strCustomType), YesNo(542, 543)},
    {"LANG", 471, 473, 472,
     Edit("lang", &P::m_strHtmlLang, 471, kQuotes | kTrim | kLower, WhenEmpty::Text, 470), Plain()},
    {"HEADER1LINE", 480, 0, 483, Edit("hline1", &P::m_strHL1, 484, kTrim), Plain()},
    {"HEADER2LINE", 481, 0, 483, Edit("hline2", &P::m_strHL2, 485, kTrim), Plain()},
    {"HEADER3LINE", 482, 0, 483, Edit("hline3", &P::m_strHL3, 486, kTrim), Plain()},
};

// A row that shows a setting needs the field its command changes, and a code row one text
// per code of its cycle: a short list would show a wrong text, not fail.
consteval bool RowsAreComplete() {
    // Runs at compile time over every row. Each rule below is a case that would otherwise show a
    // wrong value at run time instead of failing.
    for (const SettingsRow& row : kRows) {
        const Shown shown = row.value.shown;
        // List rows read value.list, and the Mode row reads TABLE/MODE, so their commands
        // (Includes, Excludes, ModeCycle) need no field.
        const bool needsField = shown != Shown::List && shown != Shown::Mode;
        if (needsField && row.command.field == nullptr) return false;
        // A List row without its list would have nothing to show.
        if (shown == Shown::List && row.value.list == nullptr) return false;
        // Codes index codeTexts by the position of the setting in the command's sequence. A length
        // mismatch would pair codes with the wrong texts or leave codes without one.
        if (shown == Shown::Codes && row.value.codeTexts.size() != row.command.sequence.size())
            return false;
    }
    return true;
}
// A new row that breaks any of these rules stops the build with this message.
static_assert(RowsAreComplete(), "a settings row lacks its field or the text of a code");

}  // namespace

// A view of the static table, valid for the whole run. Its order is the value-refresh order and
// the order in which the rows' commands follow the other page commands.
std::span<const SettingsRow> SettingsRows() { return kRows; }

}  // namespace ui
