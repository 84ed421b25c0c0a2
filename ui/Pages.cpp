// The text of the settings page, its value table, the start page and the information page.

#include "ui/Pages.h"

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/LanguageTexts.h"
#include "data/SettingCodes.h"
#include "data/TextFormat.h"
#include "ui/Main.h"
#include "ui/SettingsRows.h"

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

// An escaped value in the colour of the rows that choose what is indexed.
std::string Seagreen(const std::string& escaped) {
    return "<span style=\"color:seagreen;\">" + escaped + "</span>";
}

// A pattern list, one escaped entry per line; the text of an empty list is markup of the
// language table, written as it is.
std::string ListHtml(const std::vector<std::string>& entries, int emptyText) {
    if (entries.empty()) return Text(emptyText);
    std::string html;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) html += "<br>";
        AppendHtmlEscaped(html, entries[i]);
    }
    return html;
}

// The value of a settings row by its rule, before an empty one becomes "&nbsp;". Makes the
// fill-in of a FilledIn row in project.
std::string RowValueHtml(const SettingsRow& row, CProjectSettings& project) {
    const RowValue& rule = row.value;
    std::string html;
    switch (rule.shown) {
        case Shown::Text:
            html = HtmlEscape(project.*(row.command.field));
            break;
        case Shown::TextOr: {
            const std::string& setting = project.*(row.command.field);
            html = HtmlEscape(setting.empty() ? Text(rule.text) : setting);
            break;
        }
        case Shown::FilledIn: {
            std::string& setting = project.*(row.command.field);
            if (setting.empty()) setting = rule.fillIn;
            html = HtmlEscape(setting);
            break;
        }
        case Shown::YesNo:
            html = EscapedText(project.*(row.command.field) == "Y" ? rule.text : rule.otherText);
            break;
        case Shown::Codes: {
            const int at = IndexOfCode(row.command.sequence, project.*(row.command.field));
            const int text = at >= 0 ? rule.codeTexts[static_cast<size_t>(at)] : rule.otherText;
            html = text >= 0 ? EscapedText(text) : std::string(kUndefinedSeparator);
            break;
        }
        case Shown::List:
            html = ListHtml(project.*(rule.list), rule.text);
            break;
        case Shown::Mode: {
            const int mode = project.m_nMode;
            const bool known = mode >= 0 && mode < static_cast<int>(std::size(kModeTexts));
            html = EscapedText(kModeTexts[known ? mode : 0]);
            break;
        }
    }
    return rule.seagreen ? Seagreen(html) : html;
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
    for (const SettingsRow& row : SettingsRows()) {
        const std::string name = row.PlaceholderName();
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
    // The project rows, the settings rows and the mode's image.
    values.reserve(SettingsRows().size() + 5);
    const auto add = [&values](const char* id, std::string html) {
        values.push_back({id, std::move(html)});
    };

    add("FILE_NAME", HtmlEscape(project.m_strName));
    add("FILE_PATH", HtmlEscape(project.m_strPath.empty() ? Text(52) : project.m_strPath));
    add("OUTPUT_PATH", HtmlEscape(OutputPathText(project)));
    add("COMMAND", HtmlEscape(SilentCommandText(app)));
    for (const SettingsRow& row : SettingsRows()) {
        add(row.id, RowValueHtml(row, project));
        if (row.value.shown == Shown::Mode) {
            add("IMG_MODE", "<img src=\"" + PathAsAddress(app.m_strProgramFolder) + "res/new" +
                                std::to_string(project.m_nMode) + ".png\">&nbsp;");
        }
    }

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
    constexpr int kHeadings[] = {452, 453, 454, 455};
    static_assert(std::size(kHeadings) == std::size(kModeTexts), "one heading per mode");
    for (size_t k = 0; k < std::size(kModeTexts); ++k) {
        const std::string name = "NEW" + std::to_string(k);
        replacements[name + "1"] = Text(451) + " " + Text(kHeadings[k]);
        replacements[name + "2"] = Text(456) + " " + Text(kModeTexts[k]);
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
