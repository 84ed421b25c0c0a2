// Fuzz target: project files read from arbitrary bytes through LoadProject.
// Checks that every setting read is valid UTF-8 within the value limit (a folder path keeps the
// bytes of its Linux name instead), that the same text in UTF-8 and in UTF-16LE gives the same
// settings, and that saving the project and loading it again gives the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/AppData.h"
#include "data/LanguageTexts.h"
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// The most characters of a value that a load sees.
constexpr size_t kMaxValueChars = 65535;

std::string ProjectPath() { return fuzz::ScratchFolder() + "project.zelk"; }

CProjectSettings LoadFrom(std::string_view bytes) {
    fuzz::WriteScratchFile(ProjectPath(), bytes);
    g_appData.LoadProject(ProjectPath(), "FUZZ");
    return g_appData.m_project;
}

void CheckRead(const CProjectSettings& p) {
    for (const ProjectKey& k : kProjectKeys) {
        if (k.kind != ProjectKeyKind::String) continue;
        const std::string& value = p.*(k.field);
        fuzz::Require(text::HasLineBreak(value) == false, "a setting holds a line break", value);
        if (k.isPath) continue;  // bytes and blanks of a Linux name
        fuzz::Require(text::IsValidUtf8(value), "a setting is not valid UTF-8", value);
        fuzz::Require(text::Trim(value) == value, "a setting is not trimmed", value);
        fuzz::Require(text::TruncateCodePoints(value, kMaxValueChars) == value,
                      "a setting is longer than the value limit", k.key);
    }
    for (const std::vector<std::string>* list : {&p.m_includes, &p.m_excludes}) {
        // A damaged count must not make a list larger than the value could describe: an entry
        // takes at least 11 bytes, and a value holds at most 4 bytes per character.
        fuzz::Require(list->size() <= 4 * kMaxValueChars / 11 + 1, "a pattern list is too long");
        for (const std::string& entry : *list) {
            fuzz::Require(text::IsValidUtf8(entry), "a pattern is not valid UTF-8", entry);
            fuzz::Require(text::Trim(entry) == entry, "a pattern is not trimmed", entry);
        }
    }
}

void RequireSameList(const std::vector<std::string>& before, const std::vector<std::string>& after,
                     const std::string& tag, const char* what) {
    for (const std::string& entry : before)
        if (fuzz::HoldsListTag(entry, tag)) return;
    // Empty entries (only a hand-edited file has them) are not written.
    fuzz::Require(fuzz::WithoutEmpty(before) == after, what, tag);
}

void RequireSame(const CProjectSettings& a, const CProjectSettings& b, const char* what) {
    for (const ProjectKey& k : kProjectKeys) {
        if (k.kind != ProjectKeyKind::String) continue;
        fuzz::Require(a.*(k.field) == b.*(k.field), what, std::string(k.section) + "/" + k.key);
    }
    fuzz::Require(a.m_nMode == b.m_nMode, what, "TABLE/MODE");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // New projects take some defaults from the language texts.
    LoadLanguageTable(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CProjectSettings loaded = LoadFrom(bytes);
    CheckRead(loaded);

    // The same text in the other encoding gives the same settings: a file without a byte-order
    // mark is read as UTF-8, one with FF FE as UTF-16LE (bytes that are not UTF-8 as lone
    // surrogates, the form in which a path's bytes are written). Bytes the reader refuses as an
    // encoding it does not read (a zero byte without FF FE) have no UTF-8 text to compare.
    if (!bytes.starts_with("\xFF\xFE") && !IniFile::IsUnreadableEncoding(bytes)) {
        std::string_view body = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        const CProjectSettings wide = LoadFrom("\xFF\xFE" + text::BytesToUtf16Le(body));
        RequireSame(loaded, wide, "UTF-16LE text gives other settings than UTF-8");
        fuzz::Require(loaded.m_includes == wide.m_includes, "encodings give other includes");
        fuzz::Require(loaded.m_excludes == wide.m_excludes, "encodings give other excludes");
        LoadFrom(bytes);
    }

    // Save into the loaded file, as Save does, and load it again.
    g_appData.SaveProject();
    g_appData.LoadProject(ProjectPath(), "FUZZ");
    const CProjectSettings& reloaded = g_appData.m_project;
    RequireSame(loaded, reloaded, "a saved project loads with other settings");
    RequireSameList(loaded.m_includes, reloaded.m_includes, "INC",
                    "a saved include list loads with other entries");
    RequireSameList(loaded.m_excludes, reloaded.m_excludes, "EXC",
                    "a saved exclude list loads with other entries");
    return 0;
}
