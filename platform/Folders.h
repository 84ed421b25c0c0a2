// Where the program and the user's documents live, and the creation of a folder.
#pragma once

#include <cstddef>
#include <string>

namespace folders {

/// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

/// The folder part of the executable's path, with its trailing "/"; empty for an empty path.
/// Quotes and apostrophes are kept: on Linux they are ordinary characters of a folder name.
std::string ProgramFolderOf(const std::string& executablePath);

/// The user's Documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
/// $XDG_CONFIG_HOME/user-dirs.dirs (default <home>/.config/user-dirs.dirs) with $HOME expanded
/// to the home, else <home>/Documents. The home is HomeFolderOf($HOME, getuid()), and only when
/// it is a folder that nobody but this user may write (never /tmp); else there is none. A
/// relative path (in a variable, or in the line once expanded) is ignored as if unset, and so
/// is a line that names $HOME when there is no home. Created (with any missing parents) when
/// missing; returned without a trailing "/". Empty when none of these gives a path: then
/// nothing is made.
std::string DocumentsFolder();

/// Creates one folder; true when it exists afterwards.
bool CreateFolder(const std::string& path);

/// The most bytes a name may have in the open folder fd (an O_PATH descriptor will do), by its
/// file system; 255 (NAME_MAX) when the system does not say.
size_t MaxNameSize(int folderFd);

/// The same for the folder at path (the current folder when empty); 255 when it cannot be
/// asked, for instance because the folder is missing.
size_t MaxNameSize(const std::string& path);

}  // namespace folders
