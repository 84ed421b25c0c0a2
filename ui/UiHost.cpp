#include "ui/UiHost.h"

#include <sys/stat.h>

namespace ui {

namespace {

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string ExistingOpenChoice(const std::string& path, const std::string& defaultExt) {
    if (IsFile(path)) return path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot starts a hidden name, not an extension.
    const bool hasExt = name.find('.', 1) != std::string::npos;
    if (name.empty() || hasExt || defaultExt.empty()) return {};
    const std::string withExt = path + "." + defaultExt;
    return IsFile(withExt) ? withExt : std::string();
}

std::string ToolkitFilter(const std::string& languageFilter) {
    std::string filter = languageFilter;
    while (!filter.empty() && filter.back() == '|') filter.pop_back();
    return filter;
}

}  // namespace ui
