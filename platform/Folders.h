// Where the program and the user's documents live, and the creation of a folder.
#pragma once

#include <string>

namespace folders {

/// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

/// The folder part of the executable's path, with its trailing "/"; empty for an empty path.
/// Quotes and apostrophes are kept: on Linux they are ordinary characters of a folder name.
std::string ProgramFolderOf(const std::string& executablePath);

/// The user's Documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
/// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs) with $HOME expanded,
/// else $HOME/Documents. Created (with any missing parents) when missing; returned without a
/// trailing "/".
std::string DocumentsFolder();

/// Creates one folder; true when it exists afterwards.
bool CreateFolder(const std::string& path);

}  // namespace folders
