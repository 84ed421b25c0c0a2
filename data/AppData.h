// The program's global state: folders, configuration, language, the open project, the recent
// projects and the MIME table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/ProjectSettings.h"

/// The product name and version as the window title and the pages show them.
inline constexpr const char* kProductName = "Ovantu Tesvora";
inline constexpr const char* kProductVersionShort = " 4.1";

/// The main window as the core sees it; the GUI implements it, tests record the calls.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    /// Sets the window's title text.
    virtual void SetTitle(const std::string& title) = 0;
};

/// The embedded browser control as the core sees it; implemented by the GUI.
class IBrowserControl {
public:
    virtual ~IBrowserControl() = default;
};

/// A window or layout rectangle in pixels, as config.ini stores it.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// The newest release as the online version file names it; every field -1 until a check succeeds.
struct CUpdateInfo {
    int32_t m_nMajor = -1;
    int32_t m_nMinor = -1;
    int32_t m_nBuild = -1;
    int32_t m_nMonth = -1;
    int32_t m_nYear = -1;
};

/// The program-wide state: folders, configuration, language, the open project, the recent
/// projects and the MIME table. One instance, g_appData.
class CAppData {
public:
    bool m_bAutoUpdate = false;
    CUpdateInfo m_updateInfo;
    std::string m_strProgramFolder;  // ends in "/"
    std::string m_strDataFolder;     // ends in "/"
    std::string m_strConfigFile;
    std::string m_strLangFile;
    std::string m_strLangName;
    std::string m_strLastSourceFolder;
    std::string m_strLastOutputFolder;
    std::string m_strLastProjectFolder;
    Rect m_rcLayout[9];
    Rect m_rcWindow;
    int32_t m_nMinWidth = 1000;
    int32_t m_nMinHeight = 570;
    int32_t m_nLanguage = 0;                // 0 English, 1 German
    IBrowserControl* m_pBrowser = nullptr;  // not owned
    IMainWindow* m_pMainDlg = nullptr;      // not owned
    bool m_bSilent = false;
    CProjectSettings m_project;
    std::vector<std::string> m_recentProjects;
    std::vector<std::string> m_mimeExtensions;
    std::vector<std::string> m_mimeTypes;
    // Position of the first entry of each extension in m_mimeExtensions, so that a lookup does
    // not walk the table for every file of a large tree.
    std::unordered_map<std::string, size_t> m_mimeIndex;

    /// Start-up: fills the MIME table, finds the program and data folders (creating the data
    /// folder), reads config.ini and loads the language texts of the configured language.
    /// Missing files and keys fall back to their defaults; nothing is reported.
    void LoadConfig();

    /// Gives m_project the settings of a new project (language-text defaults included).
    void ResetProject();

    /// Writes m_project to m_project.m_strPath; sets the saved flag whatever happens. A missing
    /// file is created in UTF-16LE with the comment line; an existing one keeps its encoding,
    /// first line and foreign sections and keys. The whole file is replaced atomically.
    void SaveProject();

    /// Resets m_project, stores path and display name, and reads the project file at path.
    /// A missing or unreadable file leaves the defaults (see the empty-value rules).
    void LoadProject(std::string path, std::string name);

    /// Puts the trimmed path at the front of the recent-project list, removing the last entry
    /// that equals it (A-Z compared without regard to case). A blank path changes nothing.
    void AddRecentProject(std::string path);

    /// Composes "Ovantu Tesvora 4.1 - NAME" (+ " *" while unsaved) and sets it on the main
    /// window; stores text 0 as the display name when it is empty. Returns the title.
    std::string UpdateWindowTitle();

    /// Appends the built-in table of extensions and MIME types.
    void FillMimeTable();

    /// The MIME type of an extension (with or without its dot, any A-Z case); "" for an empty
    /// extension, "application/octet-stream" for one that is not in the table.
    std::string GetMimeType(std::string extension) const;

    /// GetMimeType as a view of the table (or of a constant text), so that a large index can
    /// refer to the type instead of copying it. Valid while the table is not filled again.
    std::string_view MimeTypeView(std::string_view extension) const;

private:
    /// The interactive start's online steps (update check, update prompt, first-run notice) and
    /// the header bitmap; run by LoadConfig unless silent. They are provided by the start-up
    /// layer; until then this does nothing.
    void RunInteractiveStartSteps();
};

/// The one application-data object of the process.
extern CAppData g_appData;
