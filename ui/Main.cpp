#include "ui/Main.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "data/LanguageTexts.h"
#include "data/TextFormat.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "ui/Pages.h"

namespace ui {

// --- window placement ----------------------------------------------------------------------

WindowPlacement ComputeWindowPlacement(const Rect& stored, int screenWidth, int screenHeight,
                                       int virtualWidth, int virtualHeight, int minWidth,
                                       int minHeight) {
    const Rect byDefault{100, 25, std::min(screenWidth - 100, 1350), screenHeight - 50};
    if (stored.left == 1 && stored.top == 1 && stored.right == 1 && stored.bottom == 1)
        return {byDefault, true};
    const bool offScreen = virtualWidth > 0 && virtualHeight > 0 &&
                           (stored.left > virtualWidth || stored.top > virtualHeight);
    if (offScreen || stored.left < 0 || stored.top < 0 || stored.right - stored.left < minWidth ||
        stored.bottom - stored.top < minHeight)
        return {byDefault, false};
    return {stored, false};
}

std::string CommandAddress(const std::string& name) { return kCommandAddressPrefix + name; }

// --- the command table -----------------------------------------------------------------------

namespace {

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

// Treatments of a typed text, applied in this order: quotes, trim, lower, zero.
enum Treatment : unsigned {
    kQuotes = 1,  // every double quote removed
    kTrim = 2,    // white space removed at both ends
    kLower = 4,   // A-Z lower-cased
    kZero = 8,    // a value that begins with the digit 0 becomes empty
};

// What a text edit does with an empty value.
enum class WhenEmpty { StaysEmpty, Text, Literal, Refused };

using Field = std::string CProjectSettings::*;

constexpr const char* kSortOrders[] = {"NA", "ND", "DA", "DD", "SA", "SD", nullptr};
constexpr const char* kAligns[] = {"L", "C", "R", nullptr};
constexpr const char* kColumnOrders[] = {"SFDC", "FSDC", "FDSC", "DFSC",
                                         "CFSD", "CSFD", "CDFS", nullptr};
constexpr const char* kLinkFiles[] = {"Y", "YO", "N", nullptr};
constexpr const char* kLetterCases[] = {"O", "L", "U", nullptr};
constexpr const char* kDateFormats[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", nullptr};
constexpr const char* kSizeUnits[] = {"B", "KB", "A", nullptr};
constexpr const char* kSeparators[] = {"P", "C", "I", nullptr};

}  // namespace

// One command of the UI pages: its name, what it does and the data of that kind.
struct UiCommand {
    const char* name;
    Kind kind;
    Field field = nullptr;  // toggles, cycles, text edits
    int text = -1;          // OpenText: the address; TextEdit: the label
    // Cycles: the sequence (null-terminated), the value for anything outside it (null: it
    // stays) and the value that follows an empty one (null: as for anything outside).
    const char* const* sequence = nullptr;
    const char* other = nullptr;
    const char* afterEmpty = nullptr;
    // Text edits.
    unsigned treatment = 0;
    WhenEmpty whenEmpty = WhenEmpty::StaysEmpty;
    int emptyText = -1;
    const char* emptyLiteral = nullptr;
};

namespace {

constexpr UiCommand Simple(const char* name, Kind kind, int text = -1) {
    return UiCommand{name, kind, nullptr, text};
}

constexpr UiCommand Toggle(const char* name, Field field) {
    return UiCommand{name, Kind::Toggle, field};
}

constexpr UiCommand Cycle(const char* name, Field field, const char* const* sequence,
                          const char* other, const char* afterEmpty = nullptr) {
    return UiCommand{name, Kind::Cycle, field, -1, sequence, other, afterEmpty};
}

constexpr UiCommand Edit(const char* name, Field field, int label, unsigned treatment,
                         WhenEmpty whenEmpty = WhenEmpty::StaysEmpty, int emptyText = -1,
                         const char* emptyLiteral = nullptr) {
    return UiCommand{name,    Kind::TextEdit, field,     label,     nullptr,     nullptr,
                     nullptr, treatment,      whenEmpty, emptyText, emptyLiteral};
}

constexpr UiCommand EditOr(const char* name, Field field, int label, int emptyText) {
    return Edit(name, field, label, kTrim, WhenEmpty::Text, emptyText);
}

using P = CProjectSettings;

// Every command of the UI pages in the order in which an address is tested: the first command
// whose address occurs in the navigated address runs. Longer names that contain a shorter one
// come first ("mrulicense" before "mru"); "newproject0".."3" and "mru0x".."mru19x" are sub-tests
// of their rows.
const UiCommand kCommands[] = {
    Simple("helpme1", Kind::OpenText, 380),
    Simple("helpme2", Kind::OpenText, 381),
    Simple("helpme3", Kind::OpenText, 382),
    Simple("helpme4", Kind::OpenText, 383),
    Simple("helpme5", Kind::OpenText, 384),
    Simple("helpme6", Kind::OpenText, 385),
    Simple("helpme7", Kind::OpenText, 386),
    Simple("website", Kind::OpenText, 30),
    Simple("showmru", Kind::ShowStart),
    Simple("mrulicense", Kind::ShowInfo),
    Simple("clearmru", Kind::ClearRecent),
    Simple("changelang", Kind::ChangeLanguage),
    Simple("changeupdates", Kind::ChangeUpdates),
    Simple("newproject", Kind::NewProject),
    Simple("mru", Kind::Recent),
    Simple("selectfolder", Kind::SelectFolder),
    Toggle("subfolder", &P::m_strSubfolder),
    Simple("includes", Kind::Includes),
    Simple("excludes", Kind::Excludes),
    Toggle("syshid", &P::m_strSystem),
    Toggle("emptyfolder", &P::m_strEmptyFolder),
    Cycle("sortfiles", &P::m_strSortFiles, kSortOrders, nullptr, "ND"),
    Cycle("sortfolders", &P::m_strSortFolders, kSortOrders, nullptr, "ND"),
    Simple("mode", Kind::ModeCycle),
    Edit("wtable", &P::m_strTableWidth, 79, kTrim | kLower, WhenEmpty::Literal, -1, "100%"),
    Cycle("walign", &P::m_strTableAlign, kAligns, "L"),
    Edit("wsize", &P::m_strWSize, 81, kTrim | kLower | kZero),
    Edit("wfile", &P::m_strWFile, 84, kTrim | kLower, WhenEmpty::Refused),
    Edit("wdate", &P::m_strWDate, 86, kTrim | kLower | kZero),
    Edit("wcustom", &P::m_strWCustom, 89, kTrim | kLower | kZero),
    Toggle("ccustomtitle", &P::m_strCustomTitle),
    Toggle("ccustomtype", &P::m_strCustomType),
    Cycle("colorder", &P::m_strColOrder, kColumnOrders, "SFDC"),
    Toggle("summary", &P::m_strSummary),
    Toggle("header", &P::m_strHeader),
    Cycle("linkfiles", &P::m_strLinkFiles, kLinkFiles, "Y"),
    Edit("linkprefix", &P::m_strLinkPrefix, 130, kTrim),
    Toggle("linkhome", &P::m_strLinkHome),
    Edit("linkurl", &P::m_strLinkHomeUrl, 136, kTrim),
    Toggle("linktop", &P::m_strLinkTop),
    Toggle("linkup", &P::m_strLinkUp),
    Toggle("convertspaces", &P::m_strLinkSpaces),
    Cycle("converturi", &P::m_strLinkLinks, kLetterCases, "O"),
    Cycle("convertfn", &P::m_strLinkFileNames, kLetterCases, "O"),
    Cycle("dateformat", &P::m_strDateFormat, kDateFormats, "1"),
    Toggle("foldersize", &P::m_strFolderSize),
    Toggle("createdate", &P::m_strCreateDate),
    Cycle("sizeunit", &P::m_strSizeUnit, kSizeUnits, "B"),
    Cycle("sizets", &P::m_strSizeTs, kSeparators, "P"),
    EditOr("maintitle", &P::m_strTextMainTitle, 188, 300),
    Edit("foldertitle", &P::m_strTextFolderTitle, 190, kTrim, WhenEmpty::Literal, -1, "[NONE]"),
    EditOr("foldersep", &P::m_strTextFolderSep, 511, 513),
    EditOr("hometext", &P::m_strTextHome, 192, 302),
    EditOr("roottext", &P::m_strTextRoot, 289, 329),
    EditOr("uptext", &P::m_strTextUp, 194, 303),
    EditOr("colsize", &P::m_strTextColSize, 196, 304),
    EditOr("colfile", &P::m_strTextColFile, 198, 305),
    EditOr("coldate", &P::m_strTextColDate, 200, 306),
    EditOr("coldesc", &P::m_strTextColDesc, 202, 307),
    EditOr("texttotal", &P::m_strTextTotal, 204, 308),
    EditOr("textin", &P::m_strTextIn, 206, 309),
    EditOr("textfile", &P::m_strTextFile, 208, 310),
    EditOr("fontfam", &P::m_strCssFontFam, 243, 311),
    EditOr("fontsize", &P::m_strCssFontSize, 245, 312),
    EditOr("textcolor", &P::m_strCssTextColor, 420, 320),
    EditOr("backcolor", &P::m_strCssBackColor, 422, 319),
    EditOr("linecolor", &P::m_strCssLineColor, 424, 321),
    EditOr("h1color", &P::m_strCssH1Color, 426, 322),
    EditOr("h2color", &P::m_strCssH2Color, 428, 324),
    EditOr("h3color", &P::m_strCssH3Color, 430, 326),
    EditOr("h1size", &P::m_strCssH1Size, 432, 323),
    EditOr("h2size", &P::m_strCssH2Size, 434, 325),
    EditOr("h3size", &P::m_strCssH3Size, 436, 327),
    Toggle("externcss", &P::m_strCssExtern),
    Edit("gridnth", &P::m_strCssGridNth, 257, kTrim),
    Toggle("lines", &P::m_strCssLines),
    EditOr("linkcolor", &P::m_strCssLinkColor, 264, 313),
    EditOr("hovercolor", &P::m_strCssHoverColor, 266, 314),
    EditOr("flcolor", &P::m_strCssFlColor, 268, 315),
    EditOr("fscolor", &P::m_strCssFsColor, 270, 316),
    Edit("lang", &P::m_strHtmlLang, 471, kQuotes | kTrim | kLower, WhenEmpty::Text, 470),
    Edit("hline1", &P::m_strHL1, 484, kTrim),
    Edit("hline2", &P::m_strHL2, 485, kTrim),
    Edit("hline3", &P::m_strHL3, 486, kTrim),
};

// The number of recent-project links the pages can address.
constexpr int kRecentLinks = 20;

std::string TreatedText(std::string value, unsigned treatment) {
    // A setting is one line of the project file: a pasted line break becomes a blank.
    value = text::LineBreaksToBlanks(value);
    if (treatment & kQuotes) value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    if (treatment & kTrim) value = text::Trim(value);
    if (treatment & kLower) value = text::ToLowerAscii(value);
    if ((treatment & kZero) && !value.empty() && value[0] == '0') value.clear();
    return value;
}

}  // namespace

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const UiCommand& c : kCommands) names.emplace_back(c.name);
    return names;
}

// --- CMain -------------------------------------------------------------------------------------

CMain::CMain(CAppData& app, IUiHost& host) : m_app(app), m_host(host) {}

void CMain::ShowStartPage() {
    m_bStartPage = true;
    m_app.WriteUiPage(BuildStartPageText(m_app));
}

void CMain::ShowInfoPage() {
    m_bStartPage = true;
    m_app.WriteUiPage(BuildInfoPageText(m_app));
}

void CMain::LeaveStartPage() {
    if (!m_bStartPage) return;
    BuildMainPage();
    m_app.UpdateWindowTitle();
    RefreshPageValues();
    m_bStartPage = false;
}

void CMain::BuildMainPage() {
    m_app.WriteUiPage(BuildSettingsPageText(m_app));
    RefreshPageValues();
}

void CMain::RefreshPageValues() {
    // The values are computed also without a web view: the two fill-ins belong to the refresh.
    std::vector<ElementValue> values = ComputePageValues(m_app);
    if (m_app.m_pBrowser) m_app.m_pBrowser->SetElementValues(values);
}

void CMain::ChangeSteps() {
    m_app.m_project.m_bSaved = false;
    m_app.UpdateWindowTitle();
    RefreshPageValues();
}

bool CMain::OnBeforeNavigate2(const std::string& address) {
    if (text::Contains(address, kLoaderPageName)) return false;
    for (const UiCommand& command : kCommands) {
        if (text::Contains(address, CommandAddress(command.name))) {
            RunCommand(command, address);
            return true;
        }
    }
    m_host.OpenWithDesktop(address);
    return true;
}

void CMain::RunCommand(const UiCommand& command, const std::string& address) {
    CProjectSettings& project = m_app.m_project;
    switch (command.kind) {
        case Kind::OpenText:
            m_host.OpenWithDesktop(LanguageTexts[command.text]);
            break;
        case Kind::ShowStart:
            ShowStartPage();
            break;
        case Kind::ShowInfo:
            ShowInfoPage();
            break;
        case Kind::ClearRecent:
            // The list reaches config.ini at the exit.
            m_app.m_recentProjects.clear();
            ShowStartPage();
            break;
        case Kind::ChangeLanguage:
            WriteProfileString("CONFIG", "LANGFILE", LanguageTexts[563], m_app.m_strConfigFile);
            m_host.ShowMessage(LanguageTexts[163], LanguageTexts[164], MessageButtons::Ok,
                               MessageIcon::Information);
            break;
        case Kind::ChangeUpdates:
            m_app.m_bAutoUpdate = !m_app.m_bAutoUpdate;
            WriteProfileString("CONFIG", "AUTOUPDATE", m_app.m_bAutoUpdate ? "1" : "0",
                               m_app.m_strConfigFile);
            m_app.UpdateWindowTitle();
            ShowInfoPage();
            break;
        case Kind::NewProject: {
            int mode = 0;
            for (int m = 1; m <= 3; ++m)
                if (text::Contains(address, CommandAddress("newproject" + std::to_string(m))))
                    mode = m;
            // A template starts a saved project: no question, no unsaved mark.
            m_app.ResetProject();
            project.m_nMode = mode;
            LeaveStartPage();
            break;
        }
        case Kind::Recent:
            OpenRecentProject(address);
            break;
        case Kind::SelectFolder: {
            if (ChooseSourceFolder()) ChangeSteps();
            break;
        }
        case Kind::Includes:
        case Kind::Excludes:
            if (m_host.RunPatternList(command.kind == Kind::Includes)) ChangeSteps();
            break;
        case Kind::Toggle: {
            std::string& value = project.*(command.field);
            value = value == "Y" ? "N" : "Y";
            ChangeSteps();
            break;
        }
        case Kind::Cycle: {
            std::string& value = project.*(command.field);
            const char* next = nullptr;
            if (value.empty() && command.afterEmpty) next = command.afterEmpty;
            for (const char* const* s = command.sequence; !next && *s; ++s)
                if (value == *s) next = s[1] ? s[1] : command.sequence[0];
            if (!next) next = command.other;
            if (next) value = next;  // without a value for the unknown, it stays
            ChangeSteps();
            break;
        }
        case Kind::ModeCycle:
            project.m_nMode = project.m_nMode >= 0 && project.m_nMode < 3 ? project.m_nMode + 1 : 0;
            ChangeSteps();
            break;
        case Kind::TextEdit:
            EditText(command);
            break;
    }
}

void CMain::EditText(const UiCommand& command) {
    std::string& setting = m_app.m_project.*(command.field);
    std::string typed = setting;
    if (!m_host.RunTextEdit(LanguageTexts[command.text], typed)) return;
    std::string value = TreatedText(typed, command.treatment);
    if (value.empty() || command.whenEmpty == WhenEmpty::Refused) {
        switch (command.whenEmpty) {
            case WhenEmpty::StaysEmpty:
                break;
            case WhenEmpty::Text:
                value = LanguageTexts[command.emptyText];
                break;
            case WhenEmpty::Literal:
                value = command.emptyLiteral;
                break;
            case WhenEmpty::Refused:
                // The file cell needs a width: an empty one or one that begins with 0 is refused.
                if (value.empty() || value[0] == '0') {
                    m_host.ShowMessage(LanguageTexts[121], LanguageTexts[84], MessageButtons::Ok,
                                       MessageIcon::Information);
                    return;
                }
                break;
        }
    }
    setting = value;
    ChangeSteps();
}

void CMain::OpenRecentProject(const std::string& address) {
    std::string path;
    for (int i = 0; i < kRecentLinks; ++i) {
        if (text::Contains(address, CommandAddress("mru" + std::to_string(i) + "x")) &&
            i < static_cast<int>(m_app.m_recentProjects.size()))
            path = m_app.m_recentProjects[i];
    }
    if (path.empty()) return;
    if (access(path.c_str(), F_OK) == 0) {
        // The recent list opens without the save prompt, as the template links do.
        m_app.AddRecentProject(path);
        m_app.LoadProject(path, GetFileNameOfPath(path));
        RefreshPageValues();
        m_app.UpdateWindowTitle();
        BuildMainPage();
        return;
    }
    // The file is gone: the entry leaves the list (the last one that names it).
    const std::string wanted = text::ToLowerAscii(path);
    std::vector<std::string>& recent = m_app.m_recentProjects;
    for (size_t i = recent.size(); i-- > 0;) {
        if (text::ToLowerAscii(recent[i]) == wanted) {
            recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
            ShowStartPage();
            return;
        }
    }
}

// --- buttons -----------------------------------------------------------------------------------

bool CMain::QuerySaveChanges(const std::string& caption) {
    if (m_app.m_project.m_bSaved) return true;
    MessageAnswer answer = m_host.ShowMessage(LanguageTexts[211], caption,
                                              MessageButtons::YesNoCancel, MessageIcon::Question);
    if (answer == MessageAnswer::No) return true;
    if (answer == MessageAnswer::Cancel) return false;
    // A file that could not be written keeps the project: dropping it would lose the work the
    // user just asked to keep. A cancelled Save As goes on, as the user chose.
    LeaveStartPage();  // as the Save button does
    return SaveCurrentProject() != SaveOutcome::Failed;
}

void CMain::OnNewProject() {
    if (!QuerySaveChanges(LanguageTexts[10])) return;
    m_app.ResetProject();
    m_app.UpdateWindowTitle();
    BuildMainPage();
    ShowStartPage();
}

void CMain::OnOpenProject() {
    LeaveStartPage();
    if (!QuerySaveChanges(LanguageTexts[11])) return;
    FileDialogRequest request;
    request.filter = ToolkitFilter(LanguageTexts[210]);
    request.defaultExt = "zelk";
    request.initialFolder = m_app.m_strLastProjectFolder;
    FileDialogResult chosen = m_host.RunFileDialog(request);
    if (!chosen.ok || RefusedForLineBreak(chosen.path)) return;
    m_app.m_strLastProjectFolder = GetFolderOfPath(chosen.path);
    m_app.LoadProject(chosen.path, chosen.name);
    m_app.UpdateWindowTitle();
    BuildMainPage();
    m_app.AddRecentProject(chosen.path);
}

void CMain::OnSaveProject() {
    LeaveStartPage();
    SaveCurrentProject();
}

CMain::SaveOutcome CMain::SaveCurrentProject() {
    if (m_app.m_project.m_strPath.empty()) {
        m_app.m_project.m_bSaved = false;
        m_app.UpdateWindowTitle();
        // Save As writes the file itself; it is not written a second time.
        return SaveProjectAs();
    }
    bool written = WriteProjectFile();
    m_app.UpdateWindowTitle();
    return written ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void CMain::OnSaveProjectAs() {
    LeaveStartPage();
    SaveProjectAs();
}

CMain::SaveOutcome CMain::SaveProjectAs() {
    CProjectSettings& project = m_app.m_project;
    FileDialogRequest request;
    request.save = true;
    request.confirmOverwrite = true;
    request.filter = ToolkitFilter(LanguageTexts[210]);
    request.defaultExt = "zelk";
    request.initialFolder = m_app.m_strLastProjectFolder;
    request.initialName = project.m_strName;
    FileDialogResult chosen = m_host.RunFileDialog(request);
    if (!chosen.ok || RefusedForLineBreak(chosen.path)) return SaveOutcome::Cancelled;

    const std::string oldName = project.m_strName;
    const std::string oldPath = project.m_strPath;
    project.m_strName = chosen.name;
    project.m_strPath = chosen.path;
    m_app.m_strLastProjectFolder = GetFolderOfPath(chosen.path);
    const bool written = WriteProjectFile();
    if (!written) {
        // The project still lives where it lived before; the failed file is not remembered.
        project.m_strName = oldName;
        project.m_strPath = oldPath;
    }
    m_app.UpdateWindowTitle();
    RefreshPageValues();
    if (!written) return SaveOutcome::Failed;
    m_app.AddRecentProject(chosen.path);
    return SaveOutcome::Saved;
}

bool CMain::WriteProjectFile() {
    std::string error;
    if (m_app.SaveProject(&error)) return true;
    m_host.ShowMessage(error, LanguageTexts[12], MessageButtons::Ok, MessageIcon::Error);
    return false;
}

void CMain::OnBuildIndex() {
    LeaveStartPage();
    if (m_app.m_project.m_strSourceFolder.empty()) {
        m_host.ShowMessage(LanguageTexts[212], LanguageTexts[213], MessageButtons::Ok,
                           MessageIcon::Information);
        return;
    }
    m_host.RunBuildDialog();
    // The dialog may have chosen a new output file.
    m_app.UpdateWindowTitle();
    RefreshPageValues();
}

void CMain::OnWebsite() { m_host.OpenWithDesktop(LanguageTexts[30]); }

void CMain::OnUserManual() { m_host.OpenWithDesktop(LanguageTexts[34]); }

bool CMain::RefusedForLineBreak(const std::string& path) {
    // Paths are stored one per line in the project file and in config.ini, and a changed path
    // would name another folder: a name with a line break (legal on Linux) is not taken.
    if (!text::HasLineBreak(path)) return false;
    m_host.ShowMessage(LanguageTexts[1870], LanguageTexts[1871], MessageButtons::Ok,
                       MessageIcon::Warning);
    return true;
}

bool CMain::ChooseSourceFolder() {
    CProjectSettings& project = m_app.m_project;
    std::string start =
        project.m_strSourceFolder.empty() ? m_app.m_strLastSourceFolder : project.m_strSourceFolder;
    std::string folder = m_host.BrowseForFolder(LanguageTexts[60], start);
    if (folder.empty() || RefusedForLineBreak(folder)) return false;
    if (folder.back() != '/') folder += '/';
    project.m_strSourceFolder = folder;
    m_app.m_strLastSourceFolder = folder;
    return true;
}

void CMain::OnIndexFolder() {
    LeaveStartPage();
    if (!ChooseSourceFolder()) return;
    m_app.m_project.m_bSaved = false;
    m_app.UpdateWindowTitle();
    BuildMainPage();
}

// --- the exit ------------------------------------------------------------------------------

bool CMain::OnCancel(const WindowState& window) {
    if (!QuerySaveChanges(LanguageTexts[17])) return false;

    // One read and one atomic write of config.ini for every key of the exit.
    int err = 0;
    std::optional<IniFile> config = IniFile::Load(m_app.m_strConfigFile, &err);
    if (!config) {
        if (err != ENOENT) return true;  // an unreadable file is not replaced; nothing is said
        config = IniFile(TextEncoding::Utf8);
    }
    // A hidden or minimized window keeps the placement of an earlier exit.
    if (window.visible && !window.minimized) {
        const Rect r = window.maximized ? Rect{1, 1, 1, 1} : window.rect;
        config->Set(kWindowSection, "TOP", std::to_string(r.top));
        config->Set(kWindowSection, "BOTTOM", std::to_string(r.bottom));
        config->Set(kWindowSection, "LEFT", std::to_string(r.left));
        config->Set(kWindowSection, "RIGHT", std::to_string(r.right));
    }
    config->Set("CONFIG", "MRUSFOLDER", m_app.m_strLastSourceFolder);
    config->Set("CONFIG", "MRUOFOLDER", m_app.m_strLastOutputFolder);
    config->Set("CONFIG", "MRUPFOLDER", m_app.m_strLastProjectFolder);
    for (int n = 1; n <= kRecentLinks; ++n) {
        char key[8];
        std::snprintf(key, sizeof key, "FILE%02d", n);
        const auto& recent = m_app.m_recentProjects;
        config->Set("MRU", key, static_cast<size_t>(n - 1) < recent.size() ? recent[n - 1] : " ");
    }
    config->Save(m_app.m_strConfigFile);
    return true;
}

}  // namespace ui
