// The words on the buttons of the program's message boxes: the language of the window, not
// the toolkit's stock captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "data/LanguageTexts.h"
#include "ui/UiHost.h"

namespace {

using Captions = std::vector<std::string>;

TEST(MessageButtons, CaptionsAreTheWordsOfTheLanguageInUse) {
    const struct {
        int language;
        ui::MessageButtons buttons;
        Captions captions;
    } cases[] = {
        {0, ui::MessageButtons::Ok, {"OK"}},
        {0, ui::MessageButtons::YesNo, {"Yes", "No"}},
        {0, ui::MessageButtons::YesNoCancel, {"Yes", "No", "Cancel"}},
        {1, ui::MessageButtons::Ok, {"OK"}},
        {1, ui::MessageButtons::YesNo, {"Ja", "Nein"}},
        {1, ui::MessageButtons::YesNoCancel, {"Ja", "Nein", "Abbrechen"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "language " << c.language << ", " << c.captions.size() << " buttons");
        LoadLanguageAndReset(c.language);
        EXPECT_EQ(ui::MessageButtonCaptions(c.buttons), c.captions);
    }
    LoadLanguageAndReset();
}

// The OK and Cancel of the program's own dialogs (the pattern lists, the text editor, the build
// dialog) read as the message boxes' do.
TEST(MessageButtons, DialogButtonsUseTheSameWords) {
    for (int language : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        LoadLanguageAndReset(language);
        const Captions okCancel = ui::MessageButtonCaptions(ui::MessageButtons::YesNoCancel);
        ASSERT_EQ(okCancel.size(), 3u);
        const std::string ok = ui::MessageButtonCaptions(ui::MessageButtons::Ok).at(0);
        for (int text : {102, 116}) EXPECT_EQ(LanguageTexts[text], ok) << text;
        for (int text : {103, 117, 215}) EXPECT_EQ(LanguageTexts[text], okCancel[2]) << text;
    }
    LoadLanguageAndReset();
}

// A language table that lacks a word leaves every button of that box to the toolkit.
TEST(MessageButtons, AMissingWordLeavesTheToolkitsCaptions) {
    LoadLanguageAndReset(1);
    LanguageTexts[162].clear();
    EXPECT_TRUE(ui::MessageButtonCaptions(ui::MessageButtons::YesNo).empty());
    EXPECT_TRUE(ui::MessageButtonCaptions(ui::MessageButtons::YesNoCancel).empty());
    EXPECT_EQ(ui::MessageButtonCaptions(ui::MessageButtons::Ok), Captions{"OK"});
    LoadLanguageAndReset();
}

}  // namespace
