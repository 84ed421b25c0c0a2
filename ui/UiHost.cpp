#include "ui/UiHost.h"

namespace ui {

std::string ToolkitFilter(const std::string& languageFilter) {
    std::string filter = languageFilter;
    while (!filter.empty() && filter.back() == '|') filter.pop_back();
    return filter;
}

}  // namespace ui
