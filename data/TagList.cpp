#include "data/TagList.h"

#include "platform/Text.h"

std::string MakeTag(const std::string& tag, const std::string& text) {
    return "<" + tag + ">" + text + "</" + tag + ">";
}

std::string MakeIntTag(const std::string& tag, int32_t number) {
    return MakeTag(tag, std::to_string(number));
}

namespace {

// Start and end of the part between "<tag>" and the next "</tag>" in haystack, or false.
bool FindTagged(const std::string& haystack, const std::string& tag, size_t* begin, size_t* end) {
    std::string open = "<" + tag + ">";
    size_t o = haystack.find(open);
    if (o == std::string::npos) return false;
    size_t c = haystack.find("</" + tag + ">", o);
    if (c == std::string::npos) return false;
    *begin = o + open.size();
    *end = c < *begin ? *begin : c;
    return true;
}

// GetTagText over a text whose lower-cased copy the caller already holds.
std::string GetTagTextLowered(const std::string& textValue, const std::string& lowered,
                              const std::string& tag) {
    size_t begin, end;
    if (!FindTagged(lowered, text::ToLowerAscii(tag), &begin, &end)) return {};
    return text::Trim(std::string_view(textValue).substr(begin, end - begin));
}

}  // namespace

std::string GetTagText(const std::string& textValue, const std::string& tag) {
    return GetTagTextLowered(textValue, text::ToLowerAscii(textValue), tag);
}

int32_t GetTagInt(const std::string& textValue, const std::string& tag) {
    size_t begin, end;
    if (!FindTagged(textValue, tag, &begin, &end)) return 0;
    return text::ParseLeadingInt(
        text::Trim(std::string_view(textValue).substr(begin, end - begin)));
}

std::string EncodeStringList(const std::string& tag, const std::vector<std::string>& list) {
    int32_t n = 0;
    for (const std::string& entry : list)
        if (!entry.empty()) ++n;
    std::string body = MakeIntTag("NUM", n);
    // Written entries are numbered consecutively, so that a list holding an empty entry (only
    // possible from a hand-edited file) reads back with all its other entries.
    int32_t id = 0;
    for (const std::string& entry : list)
        if (!entry.empty()) body += MakeTag("ID" + std::to_string(id++), entry);
    return MakeTag(tag, body);
}

int32_t DecodeStringList(std::vector<std::string>& list, const std::string& value,
                         const std::string& tag) {
    list.clear();
    std::string inner = GetTagText(value, tag);
    int32_t n = GetTagInt(inner, "NUM");
    // Every real entry needs at least "<IDk></IDk>" (11 characters) in the value; a NUM beyond
    // what the value could hold comes from a damaged file and is cut to that bound.
    int64_t bound = static_cast<int64_t>(inner.size()) / 11 + 1;
    if (n > bound) n = static_cast<int32_t>(bound);
    std::string lowered = text::ToLowerAscii(inner);
    for (int32_t i = 0; i < n; ++i)
        list.push_back(GetTagTextLowered(inner, lowered, "ID" + std::to_string(i)));
    return static_cast<int32_t>(list.size());
}
