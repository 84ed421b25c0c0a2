#include "wx/Pictures.h"

#include <wx/image.h>
#include <wx/log.h>

#include "data/AppData.h"
#include "wx/WxText.h"

namespace zwx {

wxBitmap LoadPicture(const CAppData& app, const std::string& name) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet;
    wxImage image;
    wxString path = FromUtf8(app.m_strProgramFolder + "res/" + name + ".png");
    // A missing file fails the load itself; its message goes to wxLogNull.
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG)) return wxBitmap();
    return wxBitmap(image);
}

}  // namespace zwx
