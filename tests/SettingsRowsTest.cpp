// The table of the settings page's rows: every row once, on the page and in the dispatch.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "TestUtil.h"
#include "platform/Text.h"
#include "ui/Main.h"
#include "ui/Pages.h"
#include "ui/SettingsRows.h"

namespace {

// How often needle occurs in text.
size_t Occurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(SettingsRows, EveryRowHasItsOwnIdPlaceholderAndCommandOnThePage) {
    LoadLanguageAndReset();
    const std::string page = ui::BuildSettingsPageText(g_appData);
    const std::vector<std::string> names = ui::CommandNames();
    std::set<std::string> ids, placeholders, commands;
    for (const ui::SettingsRow& row : ui::SettingsRows()) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second) << "id twice";
        EXPECT_TRUE(placeholders.insert(row.PlaceholderName()).second) << "placeholder twice";
        EXPECT_TRUE(commands.insert(row.command.name).second) << "command twice";
        EXPECT_EQ(Occurrences(page, " id=\"" + std::string(row.id) + "\""), 1u);
        EXPECT_EQ(Occurrences(page, "href=\"" + ui::CommandAddress(row.command.name) + "\""), 1u);
        // The dispatch finds the row's own command for its address, not an earlier one.
        const std::string address = ui::CommandAddress(row.command.name);
        const auto first = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return text::Contains(address, ui::CommandAddress(n));
        });
        ASSERT_NE(first, names.end());
        EXPECT_EQ(*first, row.command.name);
    }
    // Every value element of the page is a row, but for the project rows and the mode's image.
    const std::set<std::string> others = {"FILE_NAME", "FILE_PATH", "OUTPUT_PATH", "COMMAND",
                                          "IMG_MODE"};
    for (const ElementValue& v : ui::ComputePageValues(g_appData))
        EXPECT_TRUE(ids.contains(v.id) != others.contains(v.id)) << v.id;
}

// Two rows with one label cannot be told apart on the page, nor in the text editor that
// shows the row's label; in either language.
TEST(SettingsRows, EveryRowHasALabelOfItsOwnInEveryLanguage) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(language == 1 ? "German" : "English");
        LoadLanguageAndReset(language);
        std::map<std::string, std::string> rowOfLabel;
        for (const ui::SettingsRow& row : ui::SettingsRows()) {
            const std::string& label = LanguageTexts[row.title];
            EXPECT_FALSE(label.empty()) << row.id;
            const auto [at, fresh] = rowOfLabel.emplace(label, row.id);
            EXPECT_TRUE(fresh) << "\"" << label << "\" labels " << at->second << " and " << row.id;
        }
    }
    LoadLanguageAndReset();
}
