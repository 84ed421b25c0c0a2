// The user's locale and the local time zone, as the first-run notice's region code needs them.
#pragma once

#include <string>
#include <string_view>

namespace locale_info {

/// Language and country of a locale.
struct LocaleNames {
    std::string language;  // ISO 639 name, lower case; empty when the locale names none
    std::string country;   // ISO 3166 name, upper case; empty when the locale names none
};

/// The language and country of a locale name such as "de_AT.UTF-8@euro". "C", "POSIX" and
/// their variants ("C.UTF-8") name neither; a name without "_" names only a language.
LocaleNames ParseLocaleName(std::string_view name);

/// The locale name the C library uses for messages: the first of LC_ALL, LC_MESSAGES and LANG
/// that is set and not empty; "" when none is.
std::string MessagesLocaleName();

/// The current local time formatted "%Z %z": the zone's name, a blank and the offset from UTC
/// ("CET +0100"). Empty when the time cannot be formatted.
std::string LocalZoneText();

}  // namespace locale_info
