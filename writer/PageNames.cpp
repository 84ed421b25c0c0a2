#include "writer/PageNames.h"

#include "data/AppData.h"

namespace {

std::string NumberedPageName(uint64_t id, int mode) {
    const CProjectSettings& p = g_appData.m_project;
    std::string page = p.m_strOutputTitle + "-" + std::to_string(id) + p.m_strOutputExt;
    if (mode == 2) return page;
    return p.m_strOutputTitle + "--/" + std::to_string(id / 1000) + "/" + page;
}

}  // namespace

std::string MainPagePath() { return MainPagePath(g_appData.m_project); }

std::string FolderPagePath(uint64_t id, int mode) {
    return OutputFolderPath(g_appData.m_project) + NumberedPageName(id, mode);
}

std::string FolderPageLink(uint64_t id, int mode) {
    const CProjectSettings& p = g_appData.m_project;
    if (id == 1) return p.m_strOutputTitle + p.m_strOutputExt;
    return NumberedPageName(id, mode);
}

std::string LargeVolumeFolder() {
    const CProjectSettings& p = g_appData.m_project;
    return OutputFolderPath(p) + p.m_strOutputTitle + "--";
}
