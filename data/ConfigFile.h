// config.ini, the program's own settings in the data folder: the window's placement, the last
// folders of the file dialogs, the recent projects, the language file and the update switch.
// The whole file is read into one value at the start and written back from such a value; each
// key is described once, in the table of ConfigFile.cpp.
#pragma once

#include <string>
#include <vector>

#include "data/AppData.h"

/// How many recent projects config.ini keeps: MRU/FILE01 to MRU/FILE20.
inline constexpr int kRecentSlots = 20;

/// The values of config.ini as the program uses them. A default-constructed value is what a
/// missing file reads as.
struct ConfigValues {
    Rect window;                    // WINDOW/LEFT, TOP, RIGHT, BOTTOM; a missing key reads as 0
    bool firstRun = true;           // WINDOW/TOP missing, blank or "UNK": no ordinary exit yet
    std::string lastSourceFolder;   // CONFIG/MRUSFOLDER; empty when not stored
    std::string lastOutputFolder;   // CONFIG/MRUOFOLDER
    std::string lastProjectFolder;  // CONFIG/MRUPFOLDER
    std::vector<std::string> recentProjects;  // the slots that are not blank, in slot order
    std::string langFile = "english.lang";    // CONFIG/LANGFILE, trimmed, A-Z in lower case
    bool autoUpdate = true;                   // CONFIG/AUTOUPDATE is 1 (a missing key counts as 1)
};

/// The groups of keys that are written together.
enum ConfigGroup : unsigned {
    kConfigPlacement = 1u << 0,  // WINDOW: TOP, BOTTOM, LEFT, RIGHT
    kConfigFolders = 1u << 1,    // CONFIG: MRUSFOLDER, MRUOFOLDER, MRUPFOLDER
    kConfigRecent = 1u << 2,     // MRU: FILE01 to FILE20, a blank for an empty slot
    kConfigLanguage = 1u << 3,   // CONFIG: LANGFILE
    kConfigUpdates = 1u << 4,    // CONFIG: AUTOUPDATE ("1" or "0")
};

/// Reads config.ini at path in one go. A missing or unreadable file, an empty path (no settings
/// folder), and each missing key, give the defaults of ConfigValues. Paths keep their bytes and the
/// blanks at their ends (a blank slot is empty); paths and texts are cut to 259 characters, as the
/// original buffers did.
ConfigValues ReadConfigFile(const std::string& path);

/// Writes the keys of the given groups (ConfigGroup bits) with their values from values into
/// config.ini at path, in one atomic replacement. Every other line, section, key and the file's
/// encoding stay; a missing file is created in UTF-8 without a byte-order mark. A file that
/// exists but cannot be read is not replaced. Returns false when nothing could be written, and
/// at once for an empty path (no settings folder).
bool WriteConfigFile(const std::string& path, const ConfigValues& values, unsigned groups);
