#include "data/ConfigFile.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// Texts and paths of config.ini are read through a buffer of 260 characters.
constexpr size_t kConfigBufferChars = 260;

enum class ConfigKeyKind {
    Number,  // an integer of the window rectangle
    Path,    // a folder path: its bytes as stored, a blank value is empty
    Text,    // a text read as UTF-8, trimmed and in lower case
    Switch,  // "1" is on, anything else off
    Recent,  // the recent-project slots FILE01 to FILE20 of the section
};

struct ConfigKey {
    const char* section;
    const char* key;
    ConfigGroup group;
    ConfigKeyKind kind;
    int32_t Rect::*number = nullptr;            // Number
    std::string ConfigValues::*text = nullptr;  // Path, Text
    bool ConfigValues::*flag = nullptr;         // Switch
    const char* textDefault = "";               // Text
};

using V = ConfigValues;

// The writer's order: a new file gets its sections and keys exactly like this.
constexpr ConfigKey kConfigKeys[] = {
    {"WINDOW", "TOP", kConfigPlacement, ConfigKeyKind::Number, &Rect::top},
    {"WINDOW", "BOTTOM", kConfigPlacement, ConfigKeyKind::Number, &Rect::bottom},
    {"WINDOW", "LEFT", kConfigPlacement, ConfigKeyKind::Number, &Rect::left},
    {"WINDOW", "RIGHT", kConfigPlacement, ConfigKeyKind::Number, &Rect::right},
    {"CONFIG", "MRUSFOLDER", kConfigFolders, ConfigKeyKind::Path, nullptr, &V::lastSourceFolder},
    {"CONFIG", "MRUOFOLDER", kConfigFolders, ConfigKeyKind::Path, nullptr, &V::lastOutputFolder},
    {"CONFIG", "MRUPFOLDER", kConfigFolders, ConfigKeyKind::Path, nullptr, &V::lastProjectFolder},
    {"MRU", "FILE", kConfigRecent, ConfigKeyKind::Recent},
    {"CONFIG", "LANGFILE", kConfigLanguage, ConfigKeyKind::Text, nullptr, &V::langFile, nullptr,
     "english.lang"},
    {"CONFIG", "AUTOUPDATE", kConfigUpdates, ConfigKeyKind::Switch, nullptr, nullptr,
     &V::autoUpdate},
};

// The key of recent slot n (1 to kRecentSlots): FILE01, FILE02, ...
std::string SlotKey(const ConfigKey& k, int n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02d", n);
    return std::string(k.key) + digits;
}

// A path as stored: its bytes and end blanks kept, a blank value empty.
std::string ReadPath(const IniFile& file, const char* section, const std::string& key) {
    std::optional<std::string> v = file.GetBytes(section, key);
    if (!v || text::Trim(*v).empty()) return {};
    return text::TruncateCodePoints(*v, kConfigBufferChars - 1);
}

void ReadKey(const IniFile& file, const ConfigKey& k, ConfigValues& values) {
    switch (k.kind) {
        case ConfigKeyKind::Number: {
            std::optional<std::string> v = file.Get(k.section, k.key);
            values.window.*k.number = v ? text::ParseLeadingInt(*v) : 0;
            break;
        }
        case ConfigKeyKind::Path:
            values.*k.text = ReadPath(file, k.section, k.key);
            break;
        case ConfigKeyKind::Text: {
            std::optional<std::string> v = file.Get(k.section, k.key);
            values.*k.text = text::ToLowerAscii(text::Trim(
                text::TruncateCodePoints(v ? *v : k.textDefault, kConfigBufferChars - 1)));
            break;
        }
        case ConfigKeyKind::Switch: {
            std::optional<std::string> v = file.Get(k.section, k.key);
            values.*k.flag = (v ? text::ParseLeadingInt(*v) : 1) == 1;
            break;
        }
        case ConfigKeyKind::Recent:
            for (int n = 1; n <= kRecentSlots; ++n) {
                std::string path = ReadPath(file, k.section, SlotKey(k, n));
                if (!path.empty()) values.recentProjects.push_back(std::move(path));
            }
            break;
    }
}

void WriteKey(IniFile& file, const ConfigKey& k, const ConfigValues& values) {
    switch (k.kind) {
        case ConfigKeyKind::Number:
            file.Set(k.section, k.key, std::to_string(values.window.*k.number));
            break;
        case ConfigKeyKind::Path:
        case ConfigKeyKind::Text:
            file.Set(k.section, k.key, values.*k.text);
            break;
        case ConfigKeyKind::Switch:
            file.Set(k.section, k.key, values.*k.flag ? "1" : "0");
            break;
        case ConfigKeyKind::Recent: {
            // An empty slot is written as a blank, so that it replaces an older entry.
            const std::vector<std::string>& recent = values.recentProjects;
            for (int n = 1; n <= kRecentSlots; ++n) {
                const size_t i = static_cast<size_t>(n - 1);
                file.Set(k.section, SlotKey(k, n), i < recent.size() ? recent[i] : " ");
            }
            break;
        }
    }
}

}  // namespace

ConfigValues ReadConfigFile(const std::string& path) {
    ConfigValues values;
    if (path.empty()) return values;
    std::optional<IniFile> file = IniFile::Load(path);
    if (!file) return values;
    for (const ConfigKey& k : kConfigKeys) ReadKey(*file, k, values);
    // TOP is stored only at an ordinary exit with the window shown, so until such an exit has
    // happened every start counts as the first one.
    std::optional<std::string> top = file->Get("WINDOW", "TOP");
    const std::string shownTop =
        top ? text::Trim(text::TruncateCodePoints(*top, kConfigBufferChars - 1)) : "UNK";
    values.firstRun = shownTop.empty() || shownTop == "UNK";
    return values;
}

bool WriteConfigFile(const std::string& path, const ConfigValues& values, unsigned groups) {
    // An empty path would name a temporary in the working folder.
    if (path.empty()) return false;
    int err = 0;
    std::optional<IniFile> file = IniFile::Load(path, &err);
    if (!file) {
        if (err != ENOENT) return false;
        file = IniFile(TextEncoding::Utf8);
    }
    for (const ConfigKey& k : kConfigKeys)
        if (groups & k.group) WriteKey(*file, k, values);
    return file->Save(path);
}
