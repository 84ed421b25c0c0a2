#include "writer/PageNames.h"

#include "data/ProjectSettings.h"
#include "data/TextFormat.h"
#include "platform/Text.h"
#include "writer/NameTransforms.h"

namespace {

std::string NumberedPageName(const CProjectSettings& p, uint64_t id, int mode) {
    std::string page = FolderPageName(p, id);
    if (mode == 2) return page;
    return p.m_strOutputTitle + "--/" + std::to_string(id / 1000) + "/" + page;
}

}  // namespace

std::string FolderPageName(const CProjectSettings& p, uint64_t id) {
    return p.m_strOutputTitle + "-" + std::to_string(id) + p.m_strOutputExt;
}

std::string FolderPagePath(const CProjectSettings& p, uint64_t id, int mode) {
    return OutputFolderPath(p) + NumberedPageName(p, id, mode);
}

std::string FolderPageLink(const CProjectSettings& p, uint64_t id, int mode) {
    if (id == 1) return PageAddress(p.m_strOutputTitle + p.m_strOutputExt);
    return PageAddress(NumberedPageName(p, id, mode));
}

std::string PageAddress(std::string_view relative) {
    // The page files keep their names; only the address is encoded. Blanks are encoded here
    // whatever LINK/SPACES says: that setting is for the links of the listed files.
    return HtmlEscape(text::ReplaceAll(EncodeLinkPart(relative), " ", "%20"));
}

std::string LargeVolumeFolder(const CProjectSettings& p) {
    return OutputFolderPath(p) + p.m_strOutputTitle + "--";
}
