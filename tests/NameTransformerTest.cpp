// The name transforms with their settings read once per folder give exactly what the
// transforms that read the settings at every call give, for every combination of settings.
#include <gtest/gtest.h>

#include <ostream>

#include "WriterTestUtil.h"
#include "data/TextFormat.h"
#include "writer/NameTransforms.h"

namespace {

// Names that touch every branch: separators, case, spaces, characters that are encoded,
// "&", valid and broken UTF-8, white space at the ends, backslashes.
const std::string kNames[] = {
    "",
    "/",
    "/docs/2023/",
    "Read Me.TXT",
    " /padded/ \t",
    "Tom & Jerry.txt",
    "100%#?\"<>'`.txt",
    "tab\there\x01\x7F",
    "Stra\xC3\x9F"
    "e \xC3\x84pfel",
    "bad\xFF\xC3.txt",
    "\xE2\x82",
    "a\\b/c",
    "[SPACE]/x",
    "MiXeD/CaSe/",
};

struct Settings {
    const char* separator;
    const char* displayCase;
    const char* linkCase;
    const char* spaces;
};

const Settings kSettings[] = {
    {"/", "O", "O", "Y"},  {"[SPACE]/[SPACE]", "U", "L", "N"},
    {"", "L", "U", "Y"},   {"[SPACE]>[SPACE]", "u", "l", "y"},
    {"\\", "O", "L", "Y"}, {" ", "U", "U", "N"},
};

// Shown in the test's name, so that a failure says which settings it ran with.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "sep \"" << s.separator << "\" names " << s.displayCase << " links " << s.linkCase
        << " spaces " << s.spaces;
}

class NameTransformerTest : public ::testing::TestWithParam<Settings> {
protected:
    void SetUp() override {
        LoadLanguageAndReset();
        CProjectSettings& p = g_appData.m_project;
        p.m_strTextFolderSep = GetParam().separator;
        p.m_strLinkFileNames = GetParam().displayCase;
        p.m_strLinkLinks = GetParam().linkCase;
        p.m_strLinkSpaces = GetParam().spaces;
    }
};

TEST_P(NameTransformerTest, DisplayEqualsTransformDisplayName) {
    const NameTransformer names(g_appData.m_project);
    std::string out = "left over";
    for (const std::string& name : kNames) {
        names.Display(name, out);
        EXPECT_EQ(out, TransformDisplayName(g_appData.m_project, name)) << name;
    }
}

TEST_P(NameTransformerTest, PiecesTrimmedTogetherEqualTheWholeTransformed) {
    const NameTransformer names(g_appData.m_project);
    for (const std::string& path : kNames) {
        for (const std::string& name : kNames) {
            std::string out;
            names.AppendDisplayUntrimmed(out, path);
            names.AppendDisplayUntrimmed(out, name);
            text::TrimInPlace(out);
            EXPECT_EQ(out, TransformDisplayName(g_appData.m_project, path + name))
                << path << " + " << name;
        }
    }
}

TEST_P(NameTransformerTest, AddressPartEqualsEncodeThenTransformThenEscape) {
    const NameTransformer names(g_appData.m_project);
    for (const std::string& name : kNames) {
        std::string out = "<a href=\"";
        names.AppendAddressPart(out, name);
        EXPECT_EQ(out, "<a href=\"" +
                           HtmlEscape(TransformLinkPart(g_appData.m_project, EncodeLinkPart(name))))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(SettingCombinations, NameTransformerTest, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Settings>& info) {
                             return "Settings" + std::to_string(info.index);
                         });

TEST(NameTransforms, AppendNameAsHtmlKeepsWhatIsThere) {
    std::string out = "<b>";
    AppendNameAsHtml(out, "a&b\xFF");
    EXPECT_EQ(out, "<b>a&amp;b\xEF\xBF\xBD");
}

}  // namespace
