// What a build reads from the program's state: the open project's settings, the MIME table,
// the language texts and the silent flag. The build job, the scanner and the page writer take
// them as one value, fixed for the build's duration and only read, also by worker threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/LanguageTexts.h"

struct CProjectSettings;
class CAppData;

/// A read-only view of a MIME table: the types, and the position of each extension's type.
struct MimeTypesView {
    const std::vector<std::string>* types = nullptr;
    const std::unordered_map<std::string, size_t>* index = nullptr;

    /// The MIME type of an extension (with or without its dot, any A-Z case); "" for an empty
    /// extension, "application/octet-stream" for one that is not in the table. The view lies
    /// in the table (or is a constant text).
    std::string_view TypeOf(std::string_view extension) const;
};

/// The inputs of one build. The referred objects must outlive the build and stay unchanged
/// while it runs.
struct BuildInputs {
    const CProjectSettings& project;
    MimeTypesView mime;
    const std::array<std::string, kLanguageTextCount>& texts;
    bool silent = false;   // a silent build: no progress, messages in their fixed wording
    int32_t language = 0;  // the UI language: 0 English, 1 German
};

/// The inputs of a build of app's open project, referring to app and the language texts.
BuildInputs BuildInputsOf(const CAppData& app);

/// Caption of the error boxes the build raises itself.
inline constexpr const char* kBuildErrorCaption = "zelkgen";

/// The wording of a message the build raises itself: language text `number` in the window's
/// box, so that it follows the UI language; a silent build's line on standard error keeps
/// silentWording.
std::string BuildMessageText(const BuildInputs& inputs, int number, const char* silentWording);
