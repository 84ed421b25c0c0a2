// The title of an HTML-like file, for the custom column.
#pragma once

#include <string>

/// The text between the first title tag ("<title>", else "<Title>", else "<TITLE>") and the
/// next "<" within the first 60000 or so characters of an HTML-like file (.html, .htm, or an
/// extension containing .php, .shtm or .asp), returned as it stands (bytes that are not UTF-8
/// as U+FFFD); empty otherwise, and when the path is not a regular file or cannot be read (a
/// FIFO or device is never opened).
std::string ExtractHtmlTitle(std::string path);
