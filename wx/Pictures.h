// The program's pictures under res/ beside the executable, as bitmaps.
#pragma once

#include <wx/bitmap.h>

#include <string>

class CAppData;

namespace zwx {

/// The picture res/<name>.png of the program folder; an empty bitmap when it is missing or
/// cannot be read, without a log message. Makes sure the PNG reader is registered.
wxBitmap LoadPicture(const CAppData& app, const std::string& name);

}  // namespace zwx
