/*
 * Splits a locale name, such as the one found in LC_ALL, LC_MESSAGES or LANG, into a lower-case
 * language and an upper-case country, and formats the current local time zone.
 */
#include "platform/Locale.h"

#include <cstdlib>
#include <ctime>

#include "platform/Text.h"

namespace locale_info {

LocaleNames ParseLocaleName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    name = name.substr(0, name.find_first_of(".@"));
    // The codeset and modifier are already cut off, so "C.UTF-8" ends here too.
    if (name == "C" || name == "POSIX") return {};
    size_t bar = name.find('_');
    LocaleNames names;
    names.language = text::ToLowerAscii(name.substr(0, bar));
    // For "de_AT.UTF-8@euro" this gives "de" and "AT"; with no "_", bar is npos and country stays
    // empty.
    if (bar != std::string_view::npos) names.country = text::ToUpperAscii(name.substr(bar + 1));
    return names;
}

std::string MessagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty value counts as unset, so the search goes on to the next variable.
        if (value && *value) return value;
    }
    return {};
}

std::string LocalZoneText() {
    tzset();  // localtime_r need not look at a TZ that changed since the last call
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    char buffer[128];
    // strftime returns 0 when the text does not fit, which yields an empty string.
    size_t length = std::strftime(buffer, sizeof buffer, "%Z %z", &local);
    return std::string(buffer, length);
}

}  // namespace locale_info
