// The two-letter region code of the first-run notice, derived from the user's locale and time
// zone.
#pragma once

#include <string>
#include <string_view>

/// The region code for a locale's language (ISO 639, lower case), its country (ISO 3166, upper
/// case) and the local time zone text ("%Z %z", lower case): the first rule that matches, from
/// zone names naming China or India, through languages and countries, down to "EN".
std::string RegionCodeFor(std::string_view language, std::string_view country,
                          std::string_view zone);

/// RegionCodeFor of the user's locale (LC_ALL, LC_MESSAGES, LANG) and the current local time
/// zone.
std::string GetRegionCode();
