#include "data/AppData.h"

#include <memory>

#include "data/LanguageTexts.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

CAppData g_appData;

namespace {

// Configuration values are read through a buffer of 260 characters.
constexpr size_t kConfigBufferChars = 260;

}  // namespace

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

    std::string docs = folders::DocumentsFolder();
    if (docs.empty() || docs.back() != '/') docs += '/';
    m_strDataFolder = docs + kProductName + "/";
    folders::CreateFolder(m_strDataFolder);
    m_strConfigFile = m_strDataFolder + "config.ini";

    // One read of the file serves every key; a missing file reads as all keys missing.
    std::optional<IniFile> config = IniFile::Load(m_strConfigFile);
    auto get = [&](const char* section, const char* key, const char* def) {
        std::optional<std::string> v = config ? config->Get(section, key) : std::nullopt;
        return text::TruncateCodePoints(v ? *v : std::string(def), kConfigBufferChars - 1);
    };
    // Paths keep their bytes (a Linux name need not be UTF-8) and the blanks at their ends
    // (part of a Linux name; a blank-only value is an empty slot).
    auto getPath = [&](const char* section, const char* key) -> std::string {
        std::optional<std::string> v = config ? config->GetBytes(section, key) : std::nullopt;
        if (!v || text::Trim(*v).empty()) return {};
        return text::TruncateCodePoints(*v, kConfigBufferChars - 1);
    };

    std::optional<std::string> autoUpdate =
        config ? config->Get("CONFIG", "AUTOUPDATE") : std::nullopt;
    m_bAutoUpdate = (autoUpdate ? text::ParseLeadingInt(*autoUpdate) : 1) == 1;

    std::string* lastFolders[] = {&m_strLastSourceFolder, &m_strLastOutputFolder,
                                  &m_strLastProjectFolder};
    const char* lastKeys[] = {"MRUSFOLDER", "MRUOFOLDER", "MRUPFOLDER"};
    for (int i = 0; i < 3; ++i) {
        *lastFolders[i] = getPath("CONFIG", lastKeys[i]);
        if (lastFolders[i]->empty()) *lastFolders[i] = m_strDataFolder;
    }

    for (int n = 1; n <= 20; ++n) {
        char key[8];
        std::snprintf(key, sizeof key, "FILE%02d", n);
        std::string path = getPath("MRU", key);
        if (!path.empty()) m_recentProjects.push_back(path);
    }

    m_strLangFile = text::ToLowerAscii(text::Trim(get("CONFIG", "LANGFILE", "english.lang")));
    m_nLanguage = text::Contains(m_strLangFile, "deutsch.lang") ? 1 : 0;
    m_strLangName = m_nLanguage == 1 ? "Deutsch (German)" : "English";

    LoadLanguageTable(m_nLanguage);

    if (m_bSilent) return;
    // TOP is stored only at an ordinary exit with the window shown, so until such an exit has
    // happened every start counts as the first one.
    std::string top = text::Trim(get("WINDOW", "TOP", "UNK"));
    RunInteractiveStartSteps(top.empty() || top == "UNK");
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
