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

/// A wxString as UTF-8.
inline std::string ToUtf8(const wxString& s) {
    wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

}  // namespace zwx
