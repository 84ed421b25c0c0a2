#include "writer/PageNames.h"

#include "data/AppData.h"
#include "data/TextFormat.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"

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
    if (id == 1) return PageAddress(p.m_strOutputTitle + p.m_strOutputExt);
    return PageAddress(NumberedPageName(id, mode));
}

std::string PageAddress(std::string_view relative) {
    // The page files keep their names; only the address is encoded. Blanks are encoded here
    // whatever LINK/SPACES says: that setting is for the links of the listed files.
    return HtmlEscape(text::ReplaceAll(EncodeLinkPart(relative), " ", "%20"));
}

std::string LargeVolumeFolder() {
    const CProjectSettings& p = g_appData.m_project;
    return OutputFolderPath(p) + p.m_strOutputTitle + "--";
}
