// Small text services shared by the index writer and the user interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Replaces & < > and " by their entities, in that order ("&" first, so entities already in the
/// text are escaped again). Every other character stays.
std::string HtmlEscape(std::string_view text);

/// HtmlEscape(text) appended to out.
void AppendHtmlEscaped(std::string& out, std::string_view text);

/// The number in decimal, digits grouped by three from the right, separated as a thousands
/// separator code asks: "C" a comma, "I" a space, anything else a point.
std::string FormatGroupedNumber(uint64_t number, std::string_view sizeTs);

/// The folder part of a path with a trailing "/", or "" for a bare name. A path that ends in "/"
/// loses only that "/" before its last element is taken off; the root keeps its "/".
std::string GetFolderOfPath(const std::string& path);

/// What follows the last "/" of a path (the whole path when it has none); a path that ends in
/// "/" keeps its last element with that "/".
std::string GetFileNameOfPath(const std::string& path);
