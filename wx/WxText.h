// Text between the program (UTF-8 in std::string) and wxWidgets (wxString).
#pragma once

#include <wx/string.h>

#include <string>

#include "platform/Text.h"

namespace zwx {

/// A UTF-8 text as a wxString. A byte that is not UTF-8 (a path keeps the bytes of its Linux
/// name) is shown as U+FFFD; wxWidgets would turn the whole text into an empty one.
inline wxString FromUtf8(const std::string& s) {
    if (text::IsValidUtf8(s)) return wxString::FromUTF8(s.data(), s.size());
    const std::string shown = text::SanitizeUtf8(s);
    return wxString::FromUTF8(shown.data(), shown.size());
}

/// A file-system path as a wxString, through wxWidgets' own file-name conversion: a Linux name
/// is bytes, and that conversion gives a byte that is not UTF-8 back unchanged (ToPath).
inline wxString FromPath(const std::string& path) {
    wxString s(path.c_str(), *wxConvFileName);
    return s.empty() && !path.empty() ? FromUtf8(path) : s;
}

/// A path from a file dialog as the bytes of its Linux name (see FromPath).
inline std::string ToPath(const wxString& s) {
    wxCharBuffer b = s.fn_str();
    if (!b.data() || (b.length() == 0 && !s.empty())) {
        wxScopedCharBuffer u = s.utf8_str();
        return std::string(u.data(), u.length());
    }
    return std::string(b.data(), b.length());
}

/// A wxString as UTF-8.
inline std::string ToUtf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

}  // namespace zwx
