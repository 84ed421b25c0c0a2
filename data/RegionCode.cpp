#include "data/RegionCode.h"

#include "platform/Locale.h"
#include "platform/Text.h"

namespace {

// One rule of the region table: every condition given must hold; a missing one (nullptr)
// holds always. Lists are alternatives separated by "|"; languages and countries compare
// exactly, zone texts are looked for as substrings.
struct RegionRule {
    const char* zoneHas;    // the zone text contains one of these
    const char* zoneLacks;  // the zone text contains none of these
    const char* languages;
    const char* countries;
    const char* code;
};

// Checked in order; the first rule that holds gives the code.
constexpr RegionRule kRegionRules[] = {
    {"china", nullptr, nullptr, nullptr, "CN"},
    {"\xE4\xB8\xAD\xE5\x9B\xBD", nullptr, nullptr, nullptr, "CN"},  // U+4E2D U+56FD
    {"india|\xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB0\xE0\xA4\xA4", nullptr, nullptr, nullptr,
     "IN"},  // U+092D U+093E U+0930 U+0924
    {nullptr, nullptr, "de", nullptr, "DE"},
    // A plus sign in the zone text is an offset east of UTC: not in the USA.
    {nullptr, "+", "en", "US", "US"},
    {nullptr, nullptr, "pt", "PT", "PT"},
    {nullptr, nullptr, "pt", nullptr, "BR"},
    {nullptr, nullptr, "es", "ES", "ES"},
    {nullptr, nullptr, "es", nullptr, "SA"},
    {nullptr, nullptr, "it", nullptr, "IT"},
    {nullptr, nullptr, "nl", nullptr, "NL"},
    {nullptr, nullptr, "fr", nullptr, "FR"},
    {nullptr, nullptr, "tr", nullptr, "TR"},
    {nullptr, nullptr, "en", "GB|IE", "GB"},
    {nullptr, nullptr, "en", "AU|NZ", "AU"},
    {nullptr, nullptr, "pl", nullptr, "PL"},
    {nullptr, nullptr, nullptr, "CZ|SI|SK", "CZ"},
    {nullptr, nullptr, "hu", nullptr, "HU"},
    {nullptr, nullptr, "no", nullptr, "NO"},
    {nullptr, nullptr, "se", nullptr, "SE"},
    {nullptr, nullptr, "fi", nullptr, "FI"},
    {nullptr, nullptr, "bg|da|et|hr|lt|lv|ro|is", nullptr, "EW"},
    {nullptr, nullptr, nullptr, "AE|BH|KW|QA|SA", "AR"},
    {nullptr, nullptr, nullptr, "CN", "CN"},
    {nullptr, nullptr, nullptr, "IN", "IN"},
};

constexpr const char* kDefaultRegion = "EN";

// Calls test(item) for every "|"-separated item of list; true when one of them passes.
template <typename Test>
bool AnyOf(std::string_view list, Test test) {
    for (;;) {
        size_t bar = list.find('|');
        if (test(list.substr(0, bar))) return true;
        if (bar == std::string_view::npos) return false;
        list.remove_prefix(bar + 1);
    }
}

bool Holds(const RegionRule& rule, std::string_view language, std::string_view country,
           std::string_view zone) {
    auto inZone = [&](std::string_view part) { return text::Contains(zone, part); };
    if (rule.zoneHas && !AnyOf(rule.zoneHas, inZone)) return false;
    if (rule.zoneLacks && AnyOf(rule.zoneLacks, inZone)) return false;
    if (rule.languages &&
        !AnyOf(rule.languages, [&](std::string_view item) { return item == language; }))
        return false;
    if (rule.countries &&
        !AnyOf(rule.countries, [&](std::string_view item) { return item == country; }))
        return false;
    return true;
}

}  // namespace

std::string RegionCodeFor(std::string_view language, std::string_view country,
                          std::string_view zone) {
    for (const RegionRule& rule : kRegionRules)
        if (Holds(rule, language, country, zone)) return rule.code;
    return kDefaultRegion;
}

std::string GetRegionCode() {
    locale_info::LocaleNames names =
        locale_info::ParseLocaleName(locale_info::MessagesLocaleName());
    return RegionCodeFor(names.language, names.country,
                         text::ToLowerAscii(locale_info::LocalZoneText()));
}
