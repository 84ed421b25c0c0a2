// Fuzz target: the tagged list form of the pattern lists and the tag functions under it.
// The input holds a tag, a tagged value to decode and a list to encode. Checks that a decoded
// list stays within what its value can describe, that entries come out trimmed, that a list
// encoded and decoded again keeps every non-empty entry in order, and that a tag made with
// MakeTag or MakeIntTag reads back with GetTagText or GetTagInt.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/TagList.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Text.h"

namespace {

// A tag that the functions can find again: no angle brackets and no white space in it.
bool IsPlainTag(const std::string& tag) {
    if (tag.empty()) return false;
    for (char c : tag)
        if (c == '<' || c == '>' || text::IsSpace(c)) return false;
    return true;
}

void CheckDecode(const std::string& value, const std::string& tag, bool listTag) {
    std::vector<std::string> list = {"left over"};
    int32_t count = DecodeStringList(list, value, tag);
    fuzz::Require(count == static_cast<int32_t>(list.size()), "the count is not the list size");
    // Every entry needs at least 11 bytes of the value.
    fuzz::Require(list.size() <= value.size() / 11 + 1, "a short value made a long list", value);
    for (const std::string& entry : list) {
        fuzz::Require(text::Trim(entry) == entry, "a decoded entry is not trimmed", entry);
        fuzz::Require(value.find(entry) != std::string::npos,
                      "a decoded entry is not part of the value", entry);
    }
    // Decoding what was encoded gives the non-empty entries again.
    bool plain = listTag;
    for (const std::string& entry : list) plain = plain && !fuzz::HoldsListTag(entry, tag);
    if (plain) {
        std::vector<std::string> again;
        DecodeStringList(again, EncodeStringList(tag, list), tag);
        fuzz::Require(again == fuzz::WithoutEmpty(list), "a decoded list does not survive a save",
                      value);
    }
}

void CheckEncode(const std::vector<std::string>& list, const std::string& tag) {
    std::string value = EncodeStringList(tag, list);
    std::vector<std::string> decoded;
    DecodeStringList(decoded, value, tag);
    fuzz::Require(decoded == fuzz::WithoutEmpty(list), "an encoded list does not decode to itself",
                  value);
}

void CheckTags(const std::string& tag, const std::string& content, int32_t number) {
    fuzz::Require(GetTagInt(MakeIntTag(tag, number), tag) == number,
                  "a number tag does not read back", tag);
    std::string lowered = text::ToLowerAscii(content);
    if (text::Contains(lowered, "</" + text::ToLowerAscii(tag) + ">")) return;
    fuzz::Require(GetTagText(MakeTag(tag, content), tag) == text::Trim(content),
                  "a text tag does not read back", content);
    // The opening tag is found in any A-Z case.
    fuzz::Require(GetTagText(MakeTag(text::ToUpperAscii(tag), content), text::ToLowerAscii(tag)) ==
                      text::Trim(content),
                  "a tag in other letter case is not found", tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The list tags of the project file in any letter case, or any other tag for the tag
    // functions alone.
    static const char* const kListTags[] = {"INC", "EXC", "inc", "Exc"};
    const uint8_t choice = input.ConsumeIntegral<uint8_t>();
    const bool listTag = choice < 4;
    const std::string tag = listTag ? kListTags[choice] : input.ConsumeRandomLengthString(8);
    const int32_t number = input.ConsumeIntegral<int32_t>();

    // The list to encode: trimmed entries, since entries are trimmed when they are read.
    std::vector<std::string> list;
    const size_t entries = input.ConsumeIntegralInRange<size_t>(0, 6);
    for (size_t i = 0; i < entries; ++i)
        list.push_back(text::Trim(input.ConsumeRandomLengthString(40)));
    const std::string value = input.ConsumeRemainingBytesAsString();

    CheckDecode(value, tag, listTag);
    if (listTag) {
        bool plain = true;
        for (const std::string& entry : list) plain = plain && !fuzz::HoldsListTag(entry, tag);
        if (plain) CheckEncode(list, tag);
    }
    if (IsPlainTag(tag)) CheckTags(tag, value, number);
    return 0;
}
