// The title of an HTML-like file, for the custom column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The device and inode of one file.
struct FileIdentity {
    uint64_t dev = 0;
    uint64_t ino = 0;
};

/// The text between the first title tag ("<title>", else "<Title>", else "<TITLE>") and the
/// next "<" within the first 60000 or so characters of an HTML-like file (.html, .htm, or an
/// extension containing .php, .shtm or .asp), returned as it stands (bytes that are not UTF-8
/// as U+FFFD); empty otherwise, and when the path is not a regular file or cannot be read (a
/// FIFO or device is never opened). With identity, only when path still leads to the file with
/// that identity (the one a listing examined): a name swapped meanwhile, for a link or another
/// file, gives no title.
std::string ExtractHtmlTitle(std::string path, const FileIdentity* identity = nullptr);

/// ExtractHtmlTitle for the file name (one name, no "/") in the open folder folderFd, opened by
/// that name and never by a whole path.
std::string ExtractHtmlTitleAt(int folderFd, std::string_view name,
                               const FileIdentity* identity = nullptr);
