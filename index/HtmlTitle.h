// The title of an HTML-like file, for the custom column.
#pragma once

#include <string>

/// The text between the first title tag ("<title>", else "<Title>", else "<TITLE>") and the
/// next "<" within the first 60000 or so characters of an HTML-like file (.html, .htm, or an
/// extension containing .php, .shtm or .asp); empty otherwise or when it cannot be read.
std::string ExtractHtmlTitle(std::string path);
