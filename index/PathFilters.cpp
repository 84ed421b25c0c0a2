#include "index/PathFilters.h"

#include <algorithm>

#include "data/ProjectSettings.h"
#include "platform/Text.h"

namespace {

// A typed pattern may write the folder separator as a backslash.
std::string PatternForPaths(std::string_view s) {
    return text::ReplaceAll(text::ToLowerAscii(s), "\\", "/");
}

}  // namespace

PathFilters::PathFilters(const CProjectSettings& settings) {
    // An empty pattern is a substring of everything, but the pattern editor never stores one:
    // it comes from a damaged list (a count beyond its entries, an entry that cannot be read)
    // and is left out, so that it neither excludes every entry nor takes every file.
    m_excludes.reserve(settings.m_excludes.size());
    for (const std::string& pattern : settings.m_excludes)
        if (!pattern.empty()) m_excludes.push_back(PatternForPaths(pattern));
    m_includes.reserve(settings.m_includes.size());
    for (const std::string& pattern : settings.m_includes)
        if (!pattern.empty()) m_includes.push_back(text::ToLowerAscii(pattern));
}

bool PathFilters::PassesExcludes(std::string_view path) const {
    if (m_excludes.empty()) return true;
    // The path keeps its backslashes: in a name from the file system they are ordinary
    // characters, not separators.
    return !AnyExcludeIn(text::ToLowerAscii(path));
}

bool PathFilters::AnyExcludeIn(std::string_view lowerPath) const {
    for (const std::string& pattern : m_excludes)
        if (text::Contains(lowerPath, pattern)) return true;
    return false;
}

size_t PathFilters::LongestExclude() const {
    size_t longest = 0;
    for (const std::string& pattern : m_excludes) longest = std::max(longest, pattern.size());
    return longest;
}

bool PathFilters::PassesIncludes(std::string_view name) const {
    if (m_includes.empty()) return true;
    const std::string subject = text::ToLowerAscii(name);
    for (const std::string& pattern : m_includes)
        if (text::Contains(subject, pattern)) return true;
    return false;
}

bool PassesExcludes(const CProjectSettings& settings, std::string path) {
    return PathFilters(settings).PassesExcludes(path);
}

bool PassesIncludes(const CProjectSettings& settings, std::string name) {
    return PathFilters(settings).PassesIncludes(name);
}

std::string PathExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    if (path.find_first_of("/ ", dot + 1) != std::string_view::npos) return {};
    return std::string(path.substr(dot));
}
