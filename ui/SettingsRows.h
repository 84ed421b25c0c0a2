// The rows of the settings page, each described once: its value element, its language texts,
// the command of its button and how its value is shown. The page text, the value refresh and
// the command dispatch all read this table, so a new setting on the page is one new row here
// (with its field, its project key and its texts).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/ProjectSettings.h"

namespace ui {

/// What a command of the UI pages does.
enum class Kind {
    OpenText,  // open a language text (a web address) with the desktop
    ShowStart,
    ShowInfo,
    ClearRecent,
    ChangeLanguage,
    ChangeUpdates,
    NewProject,
    Recent,
    SelectFolder,
    Includes,
    Excludes,
    Toggle,
    Cycle,
    ModeCycle,
    TextEdit,
};

/// Treatments of a typed text, applied in this order: quotes, trim, lower, zero.
enum Treatment : unsigned {
    kQuotes = 1,  // every double quote removed
    kTrim = 2,    // white space removed at both ends
    kLower = 4,   // A-Z lower-cased
    kZero = 8,    // a value that begins with the digit 0 becomes empty
};

/// What a text edit does with an empty value.
enum class WhenEmpty { StaysEmpty, Text, Literal, Refused };

using Field = std::string CProjectSettings::*;
using ListField = std::vector<std::string> CProjectSettings::*;

/// One command of the UI pages: its name, what it does and the data of that kind.
struct UiCommand {
    const char* name;
    Kind kind;
    Field field = nullptr;  // toggles, cycles, text edits; the source folder of SelectFolder
    int text = -1;          // OpenText: the address; TextEdit: the label
    // Cycles: the codes in cycle order, the value for anything outside them (null: it stays)
    // and the value that follows an empty one (null: as for anything outside).
    std::span<const std::string_view> sequence = {};
    const char* other = nullptr;
    const char* afterEmpty = nullptr;
    // Text edits.
    unsigned treatment = 0;
    WhenEmpty whenEmpty = WhenEmpty::StaysEmpty;
    int emptyText = -1;
    const char* emptyLiteral = nullptr;
};

/// How a row shows its setting (the command's field unless said otherwise). Every text taken
/// from the setting or the language table is escaped, except where said.
enum class Shown {
    Text,      // the setting
    TextOr,    // the setting, or language text `text` when it is empty
    FilledIn,  // the setting; an empty one is first set to `fillIn` (not an unsaved change)
    YesNo,     // "Y": language text `text`; anything else: `otherText`
    Codes,     // the text of the code the setting is (`codeTexts`, one per code of the
               // command's sequence); any other value: `otherText`, or with -1 the word
               // "undefined" in every language
    List,      // the entries of `list`, one per line; an empty list: language text `text` as
               // markup, not escaped
    Mode,      // the text of TABLE/MODE (kModeTexts; any other number shows the first); the
               // image of the mode follows as the element IMG_MODE
};

/// The value rule of a row.
struct RowValue {
    Shown shown = Shown::Text;
    int text = -1;
    int otherText = -1;
    std::span<const int> codeTexts = {};
    const char* fillIn = nullptr;
    ListField list = nullptr;
    bool seagreen = false;  // the value in a seagreen span
};

/// One row of the settings page.
struct SettingsRow {
    const char* id;  // the value element; also the placeholder name unless name is set
    int title;       // language texts: the title ("#NAME1#"), the note under the value
    int note;        // ("#NAME4#", 0: none) and the caption of the button ("#NAME3#")
    int caption;
    UiCommand command;  // the button's command
    RowValue value;
    const char* name = nullptr;  // the placeholder name where it differs from the id

    /// The name of the row's placeholders.
    const char* PlaceholderName() const { return name ? name : id; }
};

/// The rows of the settings page in the order in which the refresh writes their values; their
/// commands follow the other page commands in this order.
std::span<const SettingsRow> SettingsRows();

/// The texts of the output modes 0 to 3 (TABLE/MODE), as the settings row and the start page's
/// templates name them.
inline constexpr int kModeTexts[] = {76, 77, 78, 508};

}  // namespace ui
