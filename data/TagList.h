// The tagged form in which a project file stores a pattern list as one value:
// <TAG><NUM>n</NUM><ID0>first</ID0><ID1>second</ID1>...</TAG>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// "<" + tag + ">" + text + "</" + tag + ">".
std::string MakeTag(const std::string& tag, const std::string& text);

/// "<" + tag + ">" + number in decimal + "</" + tag + ">".
std::string MakeIntTag(const std::string& tag, int32_t number);

/// The text between the first "<tag>" and the next "</tag>", trimmed; tags found without regard
/// to A-Z case. Empty when either tag is missing.
std::string GetTagText(const std::string& text, const std::string& tag);

/// The integer between "<tag>" and "</tag>" (tags matched case-sensitively; optional sign and
/// leading digits); 0 when either tag is missing.
int32_t GetTagInt(const std::string& text, const std::string& tag);

/// The tagged form of a list: NUM counts the non-empty entries, written as ID0, ID1, ... in order.
std::string EncodeStringList(const std::string& tag, const std::vector<std::string>& list);

/// Empties list and fills it from a tagged value: ids 0 to NUM - 1, a missing id as an empty
/// entry. NUM is trusted only as far as the value could hold that many ID elements, so a
/// damaged value cannot make a huge list. Returns the number of entries.
int32_t DecodeStringList(std::vector<std::string>& list, const std::string& value,
                         const std::string& tag);
