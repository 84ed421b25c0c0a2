// The main window's logic: which page shows, the navigation commands of the UI pages, the
// buttons of the strip, the save prompt and the exit. The toolkit's frame owns one CMain and
// calls it from its handlers; CMain reaches the window only through IUiHost.
#pragma once

#include <string>
#include <vector>

#include "data/AppData.h"
#include "ui/UiHost.h"

namespace ui {

/// What the frame tells the exit about its window.
struct WindowState {
    bool visible = true;
    bool minimized = false;
    bool maximized = false;
    Rect rect;  // the window rectangle in screen coordinates
};

/// Where the window opens: the rectangle to move it to, and whether to maximize it then.
struct WindowPlacement {
    Rect rect;
    bool maximized = false;
};

/// The placement rule of the start: stored is the WINDOW rectangle of config.ini (missing
/// values 0), screen the primary display's size, virtualScreen the size of all displays.
/// Invalid or too small rectangles give the default one; (1,1,1,1) gives the default maximized.
WindowPlacement ComputeWindowPlacement(const Rect& stored, int screenWidth, int screenHeight,
                                       int virtualWidth, int virtualHeight, int minWidth,
                                       int minHeight);

/// The start of every command address of the UI pages; the host never resolves.
inline constexpr const char* kCommandAddressPrefix = "http://zelkgen.invalid/";

/// The address of the page command named name.
std::string CommandAddress(const std::string& name);

/// The names of the page commands in the order in which an address is tested.
std::vector<std::string> CommandNames();

/// One command of the UI pages (ui/SettingsRows.h).
struct UiCommand;

/// The logic of the main window.
class CMain {
public:
    CMain(CAppData& app, IUiHost& host);

    /// Set while the start page or the information page shows.
    bool m_bStartPage = false;

    // --- pages ----------------------------------------------------------------------------
    void ShowStartPage();      // writes the start page; sets m_bStartPage
    void ShowInfoPage();       // writes the information page; sets m_bStartPage
    void LeaveStartPage();     // when m_bStartPage: settings page, title, values; clears it
    void BuildMainPage();      // writes the settings page and refreshes its values
    void RefreshPageValues();  // writes the 74 values into the settings page

    // --- navigation -----------------------------------------------------------------------
    /// Runs the command of a navigation address of the web view. Returns true when the
    /// navigation must be cancelled (every address but the loader page's).
    bool OnBeforeNavigate2(const std::string& address);

    // --- buttons of the strip -------------------------------------------------------------
    void OnNewProject();
    void OnOpenProject();
    void OnSaveProject();
    void OnSaveProjectAs();
    void OnBuildIndex();
    void OnWebsite();
    void OnUserManual();
    void OnIndexFolder();

    /// The save prompt with caption; true when the caller may drop the current project.
    bool QuerySaveChanges(const std::string& caption);

    /// The exit (close box, Esc): the save prompt, then the placement, the last folders and
    /// the recent list written to config.ini. False when the user chose Cancel: the window
    /// stays open and nothing is written. A window smaller than the minimum size (a window
    /// manager that ignored it) is written widened and heightened to it from its top left
    /// corner, so that the next start keeps its place.
    bool OnCancel(const WindowState& window);

private:
    enum class SaveOutcome { Saved, Cancelled, Failed };

    // Clears the saved flag, updates the title and refreshes the page: the end of every
    // command that changes a setting.
    void ChangeSteps();
    void RunCommand(const UiCommand& command, const std::string& address);
    void EditText(const UiCommand& command);
    void OpenRecentProject(const std::string& address);
    // True (after a message box) when path holds a line break, which no setting can store.
    bool RefusedForLineBreak(const std::string& path);
    // The folder picker for the source folder, opening at the project's or the last one; on a
    // choice sets both (with a trailing "/") and returns true.
    bool ChooseSourceFolder();
    // Save: Save As for a project without a path, else the file written.
    SaveOutcome SaveCurrentProject();
    // Save As without leaving the start page: the file dialog, then the file written.
    SaveOutcome SaveProjectAs();
    // Writes the project file; a failure is shown on one message box. True when written.
    bool WriteProjectFile();
    // Writes the config.ini keys of groups (ConfigGroup bits) from the program's state, with
    // langFile as the language file and placement as the window rectangle.
    void StoreConfig(unsigned groups, const std::string& langFile = {}, const Rect& placement = {});

    CAppData& m_app;
    IUiHost& m_host;
};

}  // namespace ui
