#include "data/AppData.h"

#include <initializer_list>
#include <memory>

#include "data/ConfigFile.h"
#include "data/LanguageTexts.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "platform/Text.h"

CAppData g_appData;

void CAppData::ResetProject() {
    CProjectSettings& p = m_project;
    p.m_strName.clear();
    p.m_strPath.clear();
    p.m_bSaved = true;
    p.m_includes.clear();
    p.m_excludes.clear();
    p.m_nMode = 0;
    for (const ProjectKey& k : kProjectKeys) {
        if (k.kind != ProjectKeyKind::String) continue;
        p.*(k.field) = k.textDefault >= 0 ? LanguageTexts[k.textDefault] : k.literalDefault;
    }
}

void CAppData::LoadConfig() {
    FillMimeTable();

    m_strProgramFolder = folders::ProgramFolderOf(folders::ExecutablePath());

    // Without a Documents folder (a user with no home of his own) there are no settings: the
    // defaults hold, and nothing is read or made anywhere else in their place.
    std::string docs = folders::DocumentsFolder();
    m_strDataFolder.clear();
    m_strConfigFile.clear();
    if (!docs.empty()) {
        if (docs.back() != '/') docs += '/';
        m_strDataFolder = docs + kProductName + "/";
        folders::CreateFolder(m_strDataFolder);
        m_strConfigFile = m_strDataFolder + "config.ini";
    }

    // One read of the file serves every key; a missing file reads as all keys missing.
    const ConfigValues config = ReadConfigFile(m_strConfigFile);
    m_bAutoUpdate = config.autoUpdate;
    m_rcWindow = config.window;
    m_strLastSourceFolder = config.lastSourceFolder;
    m_strLastOutputFolder = config.lastOutputFolder;
    m_strLastProjectFolder = config.lastProjectFolder;
    for (std::string* folder :
         {&m_strLastSourceFolder, &m_strLastOutputFolder, &m_strLastProjectFolder}) {
        if (folder->empty()) *folder = m_strDataFolder;
    }
    m_recentProjects.insert(m_recentProjects.end(), config.recentProjects.begin(),
                            config.recentProjects.end());

    m_strLangFile = config.langFile;
    m_nLanguage = text::Contains(m_strLangFile, "deutsch.lang") ? 1 : 0;
    m_strLangName = m_nLanguage == 1 ? "Deutsch (German)" : "English";

    LoadLanguageTable(m_nLanguage);

    if (m_bSilent) return;
    RunInteractiveStartSteps(config.firstRun);
}

void CAppData::RunInteractiveStartSteps(bool firstRun) {
    std::unique_ptr<CurlHttpClient> ownClient;
    IHttpClient* http = m_pHttpClient;
    if (!http) {
        ownClient = std::make_unique<CurlHttpClient>(UpdateUserAgent());
        http = ownClient.get();
    }
    // The check runs whatever the update switch says; only the question depends on it.
    m_updateInfo.CheckForUpdate(kUpdateProductPrefix, *http);
    if (m_bAutoUpdate) PromptForUpdate();
    if (firstRun) SendInstallNotice(kUpdateProductPrefix, *http);
    if (m_pStartHost) m_pStartHost->LoadHeaderBitmap();
}

bool CAppData::PromptForUpdate() {
    if (!m_pStartHost || !m_updateInfo.IsNewerThanProgram()) return false;
    if (m_pStartHost->AskYesNo(LanguageTexts[41], LanguageTexts[40]))
        m_pStartHost->OpenWithDesktop(LanguageTexts[31]);
    return true;
}

void CAppData::AddRecentProject(std::string path) {
    // A blank at an end is part of a Linux name, so the path is taken as it is.
    if (text::Trim(path).empty()) return;
    std::string wanted = text::ToLowerAscii(path);
    for (size_t i = m_recentProjects.size(); i-- > 0;) {
        if (text::ToLowerAscii(m_recentProjects[i]) == wanted) {
            m_recentProjects.erase(m_recentProjects.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    m_recentProjects.insert(m_recentProjects.begin(), path);
}

std::string CAppData::UpdateWindowTitle() {
    if (m_project.m_strName.empty()) m_project.m_strName = LanguageTexts[0];
    std::string title =
        std::string(kProductName) + kProductVersionShort + " - " + m_project.m_strName;
    if (!m_project.m_bSaved) title += " *";
    if (m_pMainDlg) m_pMainDlg->SetTitle(title);
    return title;
}

void CAppData::WriteUiPage(const std::string& page) {
    if (!m_pBrowser) return;
    // A path keeps the bytes of its Linux name, which need not be UTF-8; shown, such a byte is
    // U+FFFD (the web view takes UTF-8 only and would show nothing at all).
    m_pBrowser->WriteDocument(text::SanitizeUtf8(page),
                              m_strProgramFolder + "res/" + kLoaderPageName);
}
