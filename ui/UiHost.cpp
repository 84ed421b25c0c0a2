#include "ui/UiHost.h"

#include <sys/stat.h>

#include "data/LanguageTexts.h"

namespace ui {

namespace {

// The language texts of the button words; the dialogs' own OK and Cancel buttons read the
// same texts, so every button of the program names an action with one word.
constexpr int kOkText = 102;
constexpr int kCancelText = 103;
constexpr int kYesText = 161;
constexpr int kNoText = 162;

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

std::vector<std::string> MessageButtonCaptions(MessageButtons buttons) {
    std::vector<int> texts;
    switch (buttons) {
        case MessageButtons::Ok:
            texts = {kOkText};
            break;
        case MessageButtons::YesNo:
            texts = {kYesText, kNoText};
            break;
        case MessageButtons::YesNoCancel:
            texts = {kYesText, kNoText, kCancelText};
            break;
    }
    std::vector<std::string> captions;
    for (int text : texts) {
        // Half of the buttons in one language and half in another would be worse than none.
        if (LanguageTexts[text].empty()) return {};
        captions.push_back(LanguageTexts[text]);
    }
    return captions;
}

std::string ToolkitFilter(const std::string& languageFilter) {
    std::string filter = languageFilter;
    while (!filter.empty() && filter.back() == '|') filter.pop_back();
    return filter;
}

}  // namespace ui
