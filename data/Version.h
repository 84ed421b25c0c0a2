// The program's version, in the forms the title, the pages and the update check use.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kVersionMajor = 4;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionBuild = 0;

/// The version as the update check compares it: major*10000 + minor*100 + build.
inline constexpr int64_t kProgramVersionNumber =
    int64_t{kVersionMajor} * 10000 + kVersionMinor * 100 + kVersionBuild;

/// The short version the window title, the page headings and the footer show (with its
/// leading blank).
inline constexpr const char* kProductVersionShort = " 4.1";

/// The full version, "major.minor.build".
inline std::string ProgramVersionText() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionBuild);
}
