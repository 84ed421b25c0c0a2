#include "ui/Main.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "data/ConfigFile.h"
#include "data/LanguageTexts.h"
#include "data/SettingCodes.h"
#include "data/TextFormat.h"
#include "platform/FileIo.h"
#include "platform/Text.h"
#include "ui/Pages.h"
#include "ui/SettingsRows.h"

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

constexpr UiCommand Simple(const char* name, Kind kind, int text = -1) {
    return UiCommand{name, kind, nullptr, text};
}

// The commands of the UI pages that are no button of a settings row, in the order in which an
// address is tested: the first command whose address occurs in the navigated address runs.
// Longer names that contain a shorter one come first ("mrulicense" before "mru");
// "newproject0".."3" and "mru0x".."mru19x" are sub-tests of their rows. The buttons of the
// settings rows follow them (DispatchOrder).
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
};

// Every command of the UI pages in the order in which an address is tested.
const std::vector<const UiCommand*>& DispatchOrder() {
    static const std::vector<const UiCommand*> order = [] {
        std::vector<const UiCommand*> all;
        for (const UiCommand& command : kCommands) all.push_back(&command);
        for (const SettingsRow& row : SettingsRows()) all.push_back(&row.command);
        return all;
    }();
    return order;
}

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
    for (const UiCommand* c : DispatchOrder()) names.emplace_back(c->name);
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
    for (const UiCommand* command : DispatchOrder()) {
        if (text::Contains(address, CommandAddress(command->name))) {
            RunCommand(*command, address);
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
            StoreConfig(kConfigLanguage, LanguageTexts[563]);
            m_host.ShowMessage(LanguageTexts[163], LanguageTexts[164], MessageButtons::Ok,
                               MessageIcon::Information);
            break;
        case Kind::ChangeUpdates:
            m_app.m_bAutoUpdate = !m_app.m_bAutoUpdate;
            StoreConfig(kConfigUpdates);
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
            const std::span<const std::string_view> codes = command.sequence;
            const int at = IndexOfCode(codes, value);
            if (value.empty() && command.afterEmpty) {
                value = command.afterEmpty;
            } else if (at >= 0) {
                value = codes[(static_cast<size_t>(at) + 1) % codes.size()];
            } else if (command.other) {
                value = command.other;  // without a value for the unknown, it stays
            }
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
    // The pages address one link per recent slot of config.ini.
    for (int i = 0; i < kRecentSlots; ++i) {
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

namespace {

// The message of a project file that could not be saved: the failed step in the UI language,
// the file, and the system's reason as the system words it.
std::string SaveFailureText(const FileError& error) {
    int text = 0;
    switch (error.step) {
        case FileError::Step::None:
            return {};
        case FileError::Step::Read:
            text = 1800;
            break;
        case FileError::Step::Open:
            text = 1801;
            break;
        case FileError::Step::Write:
            text = 1802;
            break;
        case FileError::Step::Replace:
            text = 1803;
            break;
    }
    return LanguageTexts[text] + ": " + ::text::EscapeControls(error.path) + ": " +
           std::strerror(error.err);
}

}  // namespace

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
    request.title = LanguageTexts[11];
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
    request.title = LanguageTexts[13];
    request.filter = ToolkitFilter(LanguageTexts[210]);
    request.defaultExt = "zelk";
    request.initialFolder = m_app.m_strLastProjectFolder;
    request.initialName = project.m_strName;
    FileDialogResult chosen = m_host.RunFileDialog(request);
    if (!chosen.ok || RefusedForLineBreak(chosen.path)) return SaveOutcome::Cancelled;

    const std::string oldName = project.m_strName;
    const std::string oldPath = project.m_strPath;
    const bool wasSaved = project.m_bSaved;
    project.m_strName = chosen.name;
    project.m_strPath = chosen.path;
    const bool written = WriteProjectFile();
    if (!written) {
        // The project still lives where it lived before, and its file there holds it as well
        // or as badly as before: its name, its file and its changed state stay. The failed file
        // and its folder are not remembered.
        project.m_strName = oldName;
        project.m_strPath = oldPath;
        project.m_bSaved = wasSaved;
    }
    m_app.UpdateWindowTitle();
    RefreshPageValues();
    if (!written) return SaveOutcome::Failed;
    m_app.m_strLastProjectFolder = GetFolderOfPath(chosen.path);
    m_app.AddRecentProject(chosen.path);
    return SaveOutcome::Saved;
}

bool CMain::WriteProjectFile() {
    FileError error;
    if (m_app.SaveProject(&error)) return true;
    m_host.ShowMessage(SaveFailureText(error), LanguageTexts[12], MessageButtons::Ok,
                       MessageIcon::Error);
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

    // One read and one atomic write of config.ini for every key of the exit; a hidden or
    // minimized window keeps the placement of an earlier exit.
    unsigned groups = kConfigFolders | kConfigRecent;
    Rect placement;
    if (window.visible && !window.minimized) {
        groups |= kConfigPlacement;
        placement = window.maximized ? Rect{1, 1, 1, 1} : window.rect;
        // The next start throws a rectangle below the minimum size away.
        if (!window.maximized) {
            placement.right = std::max(placement.right, placement.left + m_app.m_nMinWidth);
            placement.bottom = std::max(placement.bottom, placement.top + m_app.m_nMinHeight);
        }
    }
    StoreConfig(groups, {}, placement);
    return true;
}

void CMain::StoreConfig(unsigned groups, const std::string& langFile, const Rect& placement) {
    ConfigValues config;
    config.window = placement;
    config.lastSourceFolder = m_app.m_strLastSourceFolder;
    config.lastOutputFolder = m_app.m_strLastOutputFolder;
    config.lastProjectFolder = m_app.m_strLastProjectFolder;
    config.recentProjects = m_app.m_recentProjects;
    config.langFile = langFile;
    config.autoUpdate = m_app.m_bAutoUpdate;
    // A file that cannot be read or written keeps what it holds; nothing is said.
    WriteConfigFile(m_app.m_strConfigFile, config, groups);
}

}  // namespace ui
