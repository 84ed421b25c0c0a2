// The rules of the pattern-list dialog: forbidden characters, trimming and lower case, sorting,
// duplicates, Update, Delete, the reset button and what Ok stores.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "UiFakes.h"
#include "ui/PatternList.h"

namespace {

using Entries = std::vector<std::string>;

// Each test starts from a new project settings object and a fake host that records every message
// shown. SetUp calls LoadLanguageAndReset first, and the expectations read LanguageTexts
// afterwards.
class PatternList : public ::testing::Test {
protected:
    void SetUp() override { LoadLanguageAndReset(); }
    CProjectSettings project;
    FakeHost host;
};

}  // namespace

TEST_F(PatternList, ForbiddenCharactersAreRefusedWithTheirMessage) {
    // The includes field picks the include list (true) or the exclude list (false). For example,
    // "/backup/" is refused in the include list and accepted in the exclude list, because the
    // include list's forbidden set also has the backslash and the slash.
    struct Case {
        bool includes;
        const char* typed;
        bool refused;
    };
    const Case cases[] = {
        {true, "/backup/", true}, {false, "/backup/", false}, {true, "a\\b", true},
        {false, "a\\b", false},   {true, "*.txt", true},      {false, "*.txt", true},
        {true, "a?", true},       {false, "c:", true},        {false, "\"x\"", true},
        {true, "<a>", true},      {false, "a|b", true},       {true, ".html", false},
    };
    for (const Case& c : cases) {
        // The host is renewed for each case, so the message count checked below holds only this
        // case's message.
        host = FakeHost();
        ui::PatternListModel model(project, host, c.includes);
        model.SetEditText(c.typed);
        // Add returns true when the text is taken, so its result must be the opposite of refused.
        EXPECT_EQ(model.Add(), !c.refused) << c.typed;
        if (c.refused) {
            ASSERT_EQ(host.messages.size(), 1u) << c.typed;
            // Every forbidden character of the list, not only the one found.
            std::string expected =
                LanguageTexts[112] + " " + (c.includes ? "\\/?:*\"><|" : "?:*\"><|");
            // In C++ the include string reads backslash, slash, ? : * " > < |. The exclude string
            // is the same without its first two characters.
            EXPECT_EQ(host.messages[0].text, expected);
            EXPECT_EQ(host.messages[0].caption, LanguageTexts[111]);
            EXPECT_EQ(model.EditText(), c.typed);  // kept for correction
            EXPECT_TRUE(model.Entries().empty());
        } else {
            // An accepted text shows no message, empties the field and becomes the only entry.
            EXPECT_TRUE(host.messages.empty()) << c.typed;
            EXPECT_EQ(model.EditText(), "");
            EXPECT_EQ(model.Entries().size(), 1u);
        }
    }
}

// Eight texts give four entries. "  .HTML  " is trimmed and lowered to ".html", so ".Html" and the
// second ".css" are duplicates and are dropped. "   " and "\n" are blank and add nothing, and
// "my\r\nfile\n" becomes "my file". Add still returns true for each of them.
TEST_F(PatternList, EntriesAreTrimmedLowerCasedSortedAndUnique) {
    ui::PatternListModel model(project, host, true);
    for (const char* typed :
         {"  .HTML  ", ".css", "DSC0", ".Html", "   ", ".css", "my\r\nfile\n", "\n"}) {
        model.SetEditText(typed);
        EXPECT_TRUE(model.Add());
        EXPECT_EQ(model.EditText(), "");
    }
    // A pasted line break is a blank, as the project file stores it.
    EXPECT_EQ(model.Entries(), (Entries{".css", ".html", "dsc0", "my file"}));
    EXPECT_TRUE(project.m_includes.empty());  // nothing stored before Ok
    model.Ok();
    EXPECT_EQ(project.m_includes, (Entries{".css", ".html", "dsc0", "my file"}));
}

// A list read from the project is not filtered like typed text. The blanks "" and "   " are
// dropped, " A " becomes "a" next to the existing "a" and both are kept, and the list is sorted.
// Ok writes it back unchanged and leaves the include list alone.
TEST_F(PatternList, HandEditedListShowsBlanksDroppedAndDuplicatesKept) {
    project.m_excludes = {" A ", "", "a", "   ", "/Zeta/", "/backup/"};
    ui::PatternListModel model(project, host, false);
    EXPECT_EQ(model.Entries(), (Entries{"/backup/", "/zeta/", "a", "a"}));
    model.Ok();
    EXPECT_EQ(project.m_excludes, (Entries{"/backup/", "/zeta/", "a", "a"}));
    EXPECT_TRUE(project.m_includes.empty());
}

TEST_F(PatternList, SelectUpdateAndDelete) {
    project.m_includes = {".a", ".b", ".c"};
    ui::PatternListModel model(project, host, true);

    // Without a selection Update and Delete do nothing.
    model.SetEditText(".z");
    // With no selection, Update still returns true but changes nothing, and the typed ".z" stays
    // in the field.
    EXPECT_TRUE(model.Update());
    model.Remove();
    EXPECT_EQ(model.Entries(), (Entries{".a", ".b", ".c"}));
    EXPECT_EQ(model.EditText(), ".z");

    // Selecting an entry copies its text into the edit field.
    model.Select(1);
    EXPECT_EQ(model.EditText(), ".b");
    model.SetEditText(" .B ");  // unchanged text: the list stays, the field is cleared
    EXPECT_TRUE(model.Update());
    EXPECT_EQ(model.Entries(), (Entries{".a", ".b", ".c"}));
    EXPECT_EQ(model.EditText(), "");

    model.Select(1);
    model.SetEditText(".C");  // already listed elsewhere: unchanged
    // The result is not checked here; only the unchanged list is.
    model.Update();
    EXPECT_EQ(model.Entries(), (Entries{".a", ".b", ".c"}));

    model.Select(0);
    model.SetEditText(".Zip");
    // Replacing ".a" with ".Zip" stores ".zip", re-sorts the list and clears the selection.
    EXPECT_TRUE(model.Update());
    EXPECT_EQ(model.Entries(), (Entries{".b", ".c", ".zip"}));
    EXPECT_EQ(model.Selection(), -1);

    model.Select(2);
    model.SetEditText("a/b");  // refused: the entry stays
    // A forbidden slash in the include list makes Update fail with one message and keeps the
    // selected entry.
    EXPECT_FALSE(model.Update());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(model.Entries(), (Entries{".b", ".c", ".zip"}));

    model.Select(0);
    // Remove deletes the selected entry, empties the field and clears the selection.
    model.Remove();
    EXPECT_EQ(model.Entries(), (Entries{".c", ".zip"}));
    EXPECT_EQ(model.EditText(), "");
    EXPECT_EQ(model.Selection(), -1);

    // Any index outside the list leaves no selection, shown as -1.
    model.Select(7);  // out of range: no selection
    EXPECT_EQ(model.Selection(), -1);
}

// Reset empties the project's list at once, with no Ok, and drops the unsaved ".b". Only the list
// the model was made for is emptied.
TEST_F(PatternList, ResetEmptiesTheProjectListAtOnce) {
    project.m_includes = {".a"};
    project.m_excludes = {"/x/"};
    ui::PatternListModel model(project, host, true);
    model.SetEditText(".b");
    model.Add();
    model.Reset();
    EXPECT_TRUE(project.m_includes.empty());
    EXPECT_EQ(project.m_excludes, Entries{"/x/"});
}

TEST_F(PatternList, TextsFollowTheList) {
    ui::PatternListModel inc(project, host, true);
    ui::PatternListModel exc(project, host, false);
    EXPECT_EQ(inc.Title(), LanguageTexts[100]);
    EXPECT_EQ(exc.Title(), LanguageTexts[101]);
    // The reset captions are fixed English texts, not taken from LanguageTexts.
    EXPECT_EQ(inc.ResetCaption(), "Index all Files");
    EXPECT_EQ(exc.ResetCaption(), "No Excludes");
    EXPECT_EQ(inc.Note(), LanguageTexts[109]);
    EXPECT_EQ(exc.Note(), LanguageTexts[110]);
    EXPECT_EQ(inc.Caption(), LanguageTexts[114]);
    EXPECT_EQ(inc.AddCaption(), LanguageTexts[104]);
}
