// The program's global state: folders, configuration, language, the open project, the recent
// projects and the MIME table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FileError;
class IniFile;

#include "data/ProjectSettings.h"
#include "data/UpdateCheck.h"

/// The product name as the window title and the pages show it.
inline constexpr const char* kProductName = "Ovantu Tesvora";

/// The loader page of the web view, in res/ beside the program.
inline constexpr const char* kLoaderPageName = "zelkload.html";

/// The main window as the core sees it; the GUI implements it, tests record the calls.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    /// Sets the window's title text.
    virtual void SetTitle(const std::string& title) = 0;
};

/// One element of a UI page and the inner HTML it is to show.
struct ElementValue {
    std::string id;
    std::string html;
};

/// The embedded browser control as the core sees it; implemented by the GUI, recorded by tests.
class IBrowserControl {
public:
    virtual ~IBrowserControl() = default;
    /// Replaces the whole document with html. Relative addresses in it (such as "res/new0.png")
    /// resolve against loaderPath, the file-system path of the loader page beside the program
    /// (the control turns it into a file address). Nothing is reported.
    virtual void WriteDocument(const std::string& html, const std::string& loaderPath) = 0;
    /// For each value in order: when the shown document holds an element with that id and the
    /// element's text differs from the value, sets its inner HTML to the value. Ids the
    /// document lacks are skipped. One call to the control for the whole list.
    virtual void SetElementValues(const std::vector<ElementValue>& values) = 0;
};

/// What an interactive start needs from the desktop before the main window shows: a question
/// box, the desktop's default handler and the header bitmap. The GUI implements it; tests
/// record the calls.
class IStartHost {
public:
    virtual ~IStartHost() = default;
    /// Shows text with caption in a modal box without an owner window, with the buttons Yes and
    /// No and the question icon. True when the answer is Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    /// Opens a web address with the desktop's default handler; a failure is not reported.
    virtual void OpenWithDesktop(const std::string& url) = 0;
    /// Loads the tile of the button strip's background; the last step of an interactive start.
    virtual void LoadHeaderBitmap() = 0;
};

/// A window or layout rectangle in pixels, as config.ini stores it.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// The program-wide state: folders, configuration, language, the open project, the recent
/// projects and the MIME table. One instance, g_appData.
class CAppData {
public:
    bool m_bAutoUpdate = false;
    CUpdateInfo m_updateInfo;
    std::string m_strProgramFolder;  // ends in "/"
    std::string m_strDataFolder;     // ends in "/"; empty when the user has no settings folder
    std::string m_strConfigFile;     // empty when the user has no settings folder
    std::string m_strLangFile;
    std::string m_strLangName;
    std::string m_strLastSourceFolder;
    std::string m_strLastOutputFolder;
    std::string m_strLastProjectFolder;
    Rect m_rcLayout[9];
    Rect m_rcWindow;  // the WINDOW rectangle of config.ini, as LoadConfig read it
    int32_t m_nMinWidth = 1000;
    int32_t m_nMinHeight = 570;
    int32_t m_nLanguage = 0;                // 0 English, 1 German
    IBrowserControl* m_pBrowser = nullptr;  // not owned
    IMainWindow* m_pMainDlg = nullptr;      // not owned
    bool m_bSilent = false;
    // Set by the GUI before LoadConfig of an interactive start; without it no question is
    // asked and no bitmap is loaded. Not owned.
    IStartHost* m_pStartHost = nullptr;
    // The HTTP client of the online steps; null uses the program's libcurl client. Not owned.
    IHttpClient* m_pHttpClient = nullptr;
    CProjectSettings m_project;
    std::vector<std::string> m_recentProjects;
    std::vector<std::string> m_mimeExtensions;
    std::vector<std::string> m_mimeTypes;
    // Position of the first entry of each extension in m_mimeExtensions, so that a lookup does
    // not walk the table for every file of a large tree.
    std::unordered_map<std::string, size_t> m_mimeIndex;

    /// Start-up: fills the MIME table, finds the program and data folders (creating the data
    /// folder), reads config.ini and loads the language texts of the configured language.
    /// Missing files and keys fall back to their defaults; nothing is reported. Unless silent,
    /// it then checks for an update, offers it (update switch on), sends the first-run notice
    /// (WINDOW/TOP missing, empty or "UNK") and has the start host load the header bitmap.
    void LoadConfig();

    /// When m_updateInfo names a version newer than the program's, asks through m_pStartHost
    /// whether to download it and on Yes opens the download page. True when the question was
    /// asked; false when the version is not newer, unknown, or there is no start host.
    bool PromptForUpdate();

    /// Gives m_project the settings of a new project (language-text defaults included).
    void ResetProject();

    /// Writes m_project to m_project.m_strPath and sets the saved flag. A missing file is
    /// created in UTF-16LE with the comment line; an existing one keeps its encoding, first
    /// line and foreign sections and keys. The whole file is replaced atomically. When the file
    /// cannot be read or written, returns false with error (step, path and reason) filled, and
    /// the saved flag is clear.
    bool SaveProject(FileError* error = nullptr);

    /// Resets m_project, stores path and display name, and reads the project file at path.
    /// A missing or unreadable file leaves the defaults (see the empty-value rules).
    void LoadProject(std::string path, std::string name);

    /// LoadProject with the project file already read: file is its content, or null for a
    /// file that is missing or unreadable.
    void LoadProject(std::string path, std::string name, const IniFile* file);

    /// Puts the path, blanks and all, at the front of the recent-project list, removing the last
    /// entry that equals it (A-Z compared without regard to case). A blank path changes nothing.
    void AddRecentProject(std::string path);

    /// Writes a whole UI page (settings, start or information page) into m_pBrowser, with the
    /// loader page res/zelkload.html beside the program as its base. No browser: nothing.
    void WriteUiPage(const std::string& page);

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
    /// The interactive start's steps after the configuration: update check, update prompt,
    /// first-run notice (when firstRun) and the header bitmap; run by LoadConfig unless silent.
    /// Each failure is silent; each request is bounded in time.
    void RunInteractiveStartSteps(bool firstRun);
};

/// The one application-data object of the process.
extern CAppData g_appData;
