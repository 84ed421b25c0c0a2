/*
 * Tests for the config file: reading and writing each key group, the exact bytes of a new file,
 * and what happens to existing content. Values go through WriteConfigFile with a mask of group
 * bits and come back through ReadConfigFile. These tests check four things: each group writes only
 * its own keys, lines the code does not own keep their place and encoding, a file that cannot be
 * parsed is left untouched, and odd values are read in a forgiving way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "data/ConfigFile.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// Every group of keys at once.
constexpr unsigned kAllGroups =
    kConfigPlacement | kConfigFolders | kConfigRecent | kConfigLanguage | kConfigUpdates;

// A value in which every key differs from its default.
ConfigValues EveryKeySet() {
    // Each field differs from its default, so a key that was dropped or reset on write or read
    // shows up as a mismatch. The blanks at the ends and the non-UTF-8 byte check that values come
    // back byte for byte.
    ConfigValues v;
    v.window = {-5, 30, 1250, 760};
    v.firstRun = false;
    v.lastSourceFolder = " /src \xFF/";  // end blanks and a byte that is not UTF-8
    v.lastOutputFolder = "/out/";
    v.lastProjectFolder = "/prj/";
    v.recentProjects = {"/p/a.zelk", " /p/b.zelk "};
    v.langFile = "deutsch.lang";
    v.autoUpdate = false;
    return v;
}

// Compares field by field, so a failure names the exact field that differs.
void ExpectSameValues(const ConfigValues& a, const ConfigValues& b) {
    EXPECT_EQ(a.window.left, b.window.left);
    EXPECT_EQ(a.window.top, b.window.top);
    EXPECT_EQ(a.window.right, b.window.right);
    EXPECT_EQ(a.window.bottom, b.window.bottom);
    EXPECT_EQ(a.firstRun, b.firstRun);
    EXPECT_EQ(a.lastSourceFolder, b.lastSourceFolder);
    EXPECT_EQ(a.lastOutputFolder, b.lastOutputFolder);
    EXPECT_EQ(a.lastProjectFolder, b.lastProjectFolder);
    EXPECT_EQ(a.recentProjects, b.recentProjects);
    EXPECT_EQ(a.langFile, b.langFile);
    EXPECT_EQ(a.autoUpdate, b.autoUpdate);
}

// OR-ing the four coordinates gives 0 only when each of them is 0, so this one check proves the
// default window is all zeros.
TEST(ConfigFile, MissingFileReadsAsTheDefaults) {
    TempDir dir;
    ExpectSameValues(ReadConfigFile(dir / "config.ini"), ConfigValues());
    const ConfigValues defaults;
    EXPECT_TRUE(defaults.firstRun);
    EXPECT_TRUE(defaults.autoUpdate);
    EXPECT_EQ(defaults.langFile, "english.lang");
    EXPECT_EQ(
        defaults.window.left | defaults.window.top | defaults.window.right | defaults.window.bottom,
        0);
}

TEST(ConfigFile, EveryKeyRoundTripsThroughANewFileWithItsBytesInTableOrder) {
    TempDir dir;
    const std::string path = dir / "config.ini";
    const ConfigValues written = EveryKeySet();
    ASSERT_TRUE(WriteConfigFile(path, written, kAllGroups));

    // The keys are written in table order: TOP, BOTTOM, LEFT, RIGHT, not the order of the fields.
    // Lines end in CRLF, and values with blanks at either end are quoted so the blanks survive.
    std::string expected =
        "[WINDOW]\r\nTOP=30\r\nBOTTOM=760\r\nLEFT=-5\r\nRIGHT=1250\r\n"
        "[CONFIG]\r\nMRUSFOLDER=\" /src \xFF/\"\r\nMRUOFOLDER=/out/\r\nMRUPFOLDER=/prj/\r\n"
        "LANGFILE=deutsch.lang\r\nAUTOUPDATE=0\r\n"
        "[MRU]\r\nFILE01=/p/a.zelk\r\nFILE02=\" /p/b.zelk \"\r\n";
    // Unused recent slots are still written, with a single blank as the value. The number is
    // padded to two digits: n=3 gives "FILE03" and n=12 gives "FILE12".
    for (int n = 3; n <= kRecentSlots; ++n)
        expected += "FILE" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "= \r\n";
    EXPECT_EQ(ReadFile(path), expected);

    ExpectSameValues(ReadConfigFile(path), written);
}

// Each group bit is written alone into a fresh file. The keys found must equal that case's list
// exactly, in allKeys order.
TEST(ConfigFile, EachGroupWritesOnlyItsKeys) {
    // Every key of config.ini as SECTION/KEY, the recent slots by their first and last.
    const std::vector<std::string> allKeys = {
        "WINDOW/TOP",        "WINDOW/BOTTOM",     "WINDOW/LEFT",       "WINDOW/RIGHT",
        "CONFIG/MRUSFOLDER", "CONFIG/MRUOFOLDER", "CONFIG/MRUPFOLDER", "MRU/FILE01",
        "MRU/FILE20",        "CONFIG/LANGFILE",   "CONFIG/AUTOUPDATE"};
    struct Case {
        unsigned group;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {kConfigPlacement, {"WINDOW/TOP", "WINDOW/BOTTOM", "WINDOW/LEFT", "WINDOW/RIGHT"}},
        {kConfigFolders, {"CONFIG/MRUSFOLDER", "CONFIG/MRUOFOLDER", "CONFIG/MRUPFOLDER"}},
        {kConfigRecent, {"MRU/FILE01", "MRU/FILE20"}},
        {kConfigLanguage, {"CONFIG/LANGFILE"}},
        {kConfigUpdates, {"CONFIG/AUTOUPDATE"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir / "config.ini";
        ASSERT_TRUE(WriteConfigFile(path, EveryKeySet(), c.group)) << c.group;
        std::optional<IniFile> file = IniFile::Load(path);
        ASSERT_TRUE(file) << c.group;
        std::vector<std::string> present;
        for (const std::string& key : allKeys) {
            // "CONFIG/LANGFILE" splits into section "CONFIG" and key "LANGFILE".
            const size_t slash = key.find('/');
            if (file->Get(key.substr(0, slash), key.substr(slash + 1))) present.push_back(key);
        }
        EXPECT_EQ(present, c.keys) << c.group;
    }
}

// The existing lower-case "[config]" and "langfile" have their value replaced in place rather than
// gaining an upper-case duplicate. The comment, the other keys, the blank line, the foreign
// section, CRLF line ends and the UTF-16 LE bytes all stay as they were.
TEST(ConfigFile, ForeignLinesKeysAndTheEncodingStay) {
    TempDir dir;
    const std::string path = dir / "config.ini";
    const std::string before =
        std::string("\xFF\xFE") + text::BytesToUtf16Le(
                                      "; kept\r\n[config]\r\nOTHER=x\r\nlangfile=english.lang\r\n"
                                      "\r\n[FOREIGN]\r\nK=v\r\n");
    WriteFile(path, before);
    ConfigValues v;
    v.langFile = "deutsch.lang";
    ASSERT_TRUE(WriteConfigFile(path, v, kConfigLanguage));
    EXPECT_EQ(ReadFile(path),
              std::string("\xFF\xFE") +
                  text::BytesToUtf16Le("; kept\r\n[config]\r\nOTHER=x\r\nlangfile=deutsch.lang\r\n"
                                       "\r\n[FOREIGN]\r\nK=v\r\n"));
    EXPECT_EQ(ReadConfigFile(path).langFile, "deutsch.lang");
}

// When the existing file cannot be parsed, the write reports failure and leaves its bytes alone.
// Reading the same file gives the defaults.
TEST(ConfigFile, AFileThatCannotBeReadIsNotReplaced) {
    TempDir dir;
    const std::string path = dir / "config.ini";
    const std::string utf32 = std::string("\xFF\xFE\x00\x00[\x00\x00\x00", 8);
    WriteFile(path, utf32);
    EXPECT_FALSE(WriteConfigFile(path, EveryKeySet(), kAllGroups));
    EXPECT_EQ(ReadFile(path), utf32);
    ExpectSameValues(ReadConfigFile(path), ConfigValues());
}

// Of 25 entries, only the first kRecentSlots are written, so no FILE21 key appears.
TEST(ConfigFile, RecentListKeepsTwentySlots) {
    TempDir dir;
    const std::string path = dir / "config.ini";
    ConfigValues v;
    for (int i = 0; i < 25; ++i) v.recentProjects.push_back("/p/" + std::to_string(i) + ".zelk");
    ASSERT_TRUE(WriteConfigFile(path, v, kConfigRecent));
    const std::vector<std::string> first20(v.recentProjects.begin(),
                                           v.recentProjects.begin() + kRecentSlots);
    EXPECT_EQ(ReadConfigFile(path).recentProjects, first20);
    EXPECT_FALSE(text::Contains(ReadFile(path), "FILE21"));

    // Slots beyond the twentieth are not read; blank slots are skipped, the order stays; a
    // slot's key is matched without regard to case, and a line break adds no line.
    WriteFile(path,
              "[mru]\nfile01=/a.zelk\nFILE02=  \nFILE03=/c.zelk\nFILE20=/t.zelk\nFILE21=/u.zelk\n");
    EXPECT_EQ(ReadConfigFile(path).recentProjects,
              (std::vector<std::string>{"/a.zelk", "/c.zelk", "/t.zelk"}));
    // A line break inside a path is written as a blank: "/one\ntwo.zelk" comes back as "/one
    // two.zelk". The key keeps the lower-case spelling and the "\n" line ends of the file written
    // just above.
    v.recentProjects = {"/one\ntwo.zelk"};
    ASSERT_TRUE(WriteConfigFile(path, v, kConfigRecent));
    EXPECT_EQ(ReadConfigFile(path).recentProjects, (std::vector<std::string>{"/one two.zelk"}));
    EXPECT_TRUE(text::Contains(ReadFile(path), "file01=/one two.zelk\n"));
    EXPECT_FALSE(text::Contains(ReadFile(path), "\ntwo"));
}

TEST(ConfigFile, ReadingRules) {
    struct Case {
        const char* file;
        bool firstRun;
        const char* langFile;
        bool autoUpdate;
        int top;
    };
    // firstRun turns false only when TOP yields a number: the leading "-7" of "-7px" counts, but a
    // blank, "UNK" or a missing TOP leaves firstRun true. AUTOUPDATE reads "2" and an empty value
    // as off and "1x" as on. LANGFILE is trimmed and lower-cased, and an empty LANGFILE stays
    // empty.
    const Case cases[] = {
        {"[WINDOW]\nLEFT=1\n", true, "english.lang", true, 0},  // no TOP: no exit yet
        {"[WINDOW]\nTOP=  \n", true, "english.lang", true, 0},
        {"[WINDOW]\nTOP=UNK\n", true, "english.lang", true, 0},
        {"[WINDOW]\nTOP=-7px\n[CONFIG]\nAUTOUPDATE=2\n", false, "english.lang", false, -7},
        {"[CONFIG]\nLANGFILE= Deutsch.LANG \nAUTOUPDATE=1x\n", true, "deutsch.lang", true, 0},
        {"[CONFIG]\nLANGFILE=\nAUTOUPDATE=\n", true, "", false, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "config.ini", c.file);
        const ConfigValues v = ReadConfigFile(dir / "config.ini");
        EXPECT_EQ(v.firstRun, c.firstRun) << c.file;
        EXPECT_EQ(v.langFile, c.langFile) << c.file;
        EXPECT_EQ(v.autoUpdate, c.autoUpdate) << c.file;
        EXPECT_EQ(v.window.top, c.top) << c.file;
    }
}

}  // namespace
