// Text between the program (UTF-8 in std::string) and wxWidgets (wxString).
#pragma once

#include <wx/string.h>

#include <string>

namespace zwx {

/// A UTF-8 text as a wxString.
inline wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

/// A wxString as UTF-8.
inline std::string ToUtf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

}  // namespace zwx
