// The CSS of the generated pages: the template filled from the project, and the US-ASCII form
// of the external style sheet.
#pragma once

#include <string>
#include <string_view>

struct CProjectSettings;

/// Number of the TEXT resource that holds the CSS template.
inline constexpr int kCssTemplateResource = 223;

/// The CSS template with its placeholders replaced from the project's TABLE and CSS
/// settings, in the fixed order of 23 steps (a value may itself hold a later placeholder).
std::string FillCssTemplate(const CProjectSettings& p, std::string css);

/// text as US-ASCII: every character outside it (and every byte that is not UTF-8) is "?".
std::string ToUsAscii(std::string_view text);
