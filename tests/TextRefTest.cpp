// The compact text of the index: views of bytes kept elsewhere, or heap copies of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextRef.h"

TEST(TextRef, AssignedTextIsOwnedAndOutlivesItsSource) {
    TextRef text;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text, "");
    {
        std::string source = "a name longer than any small-string buffer";
        text = source;
        source.assign(source.size(), 'x');
    }
    EXPECT_TRUE(text.owned());
    EXPECT_EQ(text, "a name longer than any small-string buffer");

    // A copy owns a copy of its own; a moved-from text is empty and the target keeps the bytes.
    TextRef copy = text;
    EXPECT_TRUE(copy.owned());
    EXPECT_NE(copy.data(), text.data());
    TextRef moved = std::move(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(moved, copy);
    text = "again";  // a moved-from text can be given a new one
    EXPECT_EQ(text, "again");
    copy = copy;  // self-assignment keeps the bytes
    EXPECT_EQ(copy, moved.view());
}

TEST(TextRef, ViewsShareTheBytesOfTheirBlock) {
    auto block = std::make_unique<std::string>("alpha beta");
    const TextRef view = TextRef::View(std::string_view(*block).substr(6));
    EXPECT_FALSE(view.owned());
    EXPECT_EQ(view, "beta");
    const TextRef copy = view;
    EXPECT_EQ(copy.data(), view.data());  // no heap copy for a view
    (*block)[6] = 'B';
    EXPECT_EQ(copy, "Beta");

    // In a vector that grows, views keep pointing at the block, owned texts move their copy.
    std::vector<TextRef> texts;
    for (int i = 0; i < 100; ++i) {
        texts.push_back(view);
        texts.emplace_back() = std::to_string(i) + " owned text that needs the heap";
    }
    EXPECT_EQ(texts[0], "Beta");
    EXPECT_EQ(texts[199], "99 owned text that needs the heap");
}

TEST(TextRef, WorksWhereAStringIsExpected) {
    TextRef name;
    name = "report.txt";
    const std::string asString = name;
    EXPECT_EQ(asString, "report.txt");
    EXPECT_EQ("dir/" + name, "dir/report.txt");
    EXPECT_EQ(std::string("/src/") + name, "/src/report.txt");
    EXPECT_EQ(name[0], 'r');
    EXPECT_EQ(name.size(), 10u);
    std::vector<std::string> names;
    names.push_back(name);
    EXPECT_EQ(names.back(), "report.txt");
}
