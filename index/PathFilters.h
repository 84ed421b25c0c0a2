// Which entries of the source tree take part: the project's exclude and include patterns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CProjectSettings;

/// The pattern lists of one project, prepared once for many tests. A pattern matches by
/// substring with A-Z compared without regard to case; an empty pattern matches nothing, and a
/// list without a non-empty pattern passes everything.
class PathFilters {
public:
    explicit PathFilters(const CProjectSettings& settings);

    /// False when an exclude pattern occurs in the full path (a folder's path ends in "/");
    /// a backslash of a pattern counts as "/", one of the path is an ordinary character.
    bool PassesExcludes(std::string_view path) const;

    /// True when there is at least one exclude pattern (else every path passes).
    bool HasExcludes() const { return !m_excludes.empty(); }

    /// True when an exclude pattern occurs in lowerPath, a path or the end of one with A-Z
    /// already in lower case.
    bool AnyExcludeIn(std::string_view lowerPath) const;

    /// The length of the longest exclude pattern (0 without any).
    size_t LongestExclude() const;

    /// True when the include list is empty or a pattern occurs in the file name (taken as it
    /// is: no separator conversion). Never applied to folders.
    bool PassesIncludes(std::string_view name) const;

private:
    std::vector<std::string> m_excludes;
    std::vector<std::string> m_includes;
};

/// PathFilters::PassesExcludes with the patterns of settings.
bool PassesExcludes(const CProjectSettings& settings, std::string path);

/// PathFilters::PassesIncludes with the patterns of settings.
bool PassesIncludes(const CProjectSettings& settings, std::string name);

/// The extension of a path: from its last "." to the end, dot and letter case kept; empty when
/// there is no dot or a "/" or a space follows it (a backslash is part of a name).
std::string PathExtension(std::string_view path);
