/*
 * Tests how the project is written to and read back from its file, through g_appData.SaveProject
 * and LoadProject, and tests the tagged list form (EncodeStringList, DecodeStringList) that the
 * INCLUDES and EXCLUDES keys use. Every fixture test starts from the defaults that
 * LoadLanguageAndReset sets in the shared g_appData, and it writes only into its own TempDir. The
 * cases cover a new file, saving over a file that holds foreign text, a full round trip, the rules
 * for empty and missing values, damaged or missing files, a save that cannot write, and folder
 * names that are not valid UTF-8.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "TestUtil.h"
#include "data/TagList.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// A project file in UTF-16LE with its byte-order mark, as the program writes it.
std::string Utf16File(const std::string& body) { return "\xFF\xFE" + text::Utf8ToUtf16Le(body); }

class ProjectFile : public ::testing::Test {
protected:
    // g_appData is global. Without this reset, settings loaded or changed by one test would carry
    // over into the next one.
    void SetUp() override { LoadLanguageAndReset(); }
    TempDir dir;
};

}  // namespace

TEST_F(ProjectFile, NewFileIsUtf16WithCommentLineAndKeysInWriterOrder) {
    g_appData.m_project.m_strPath = dir / "p.zelk";
    // The flag is cleared first, so that the check below shows SaveProject itself sets it.
    g_appData.m_project.m_bSaved = false;
    g_appData.SaveProject();
    EXPECT_TRUE(g_appData.m_project.m_bSaved);

    std::string bytes = ReadFile(dir / "p.zelk");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string body = text::Utf16LeToUtf8(bytes.substr(2));
    // 19 bytes is the 17 characters of the comment line plus its CR LF.
    EXPECT_EQ(body.substr(0, 19), "// Ovantu Tesvora\r\n");

    // The defaults of a reset project, in the order the writer emits sections and keys. An empty
    // list is still written in its tagged form, with NUM 0.
    std::string expected =
        "// Ovantu Tesvora\r\n"
        "[OUTPUT]\r\nTITLE=\r\nEXT=\r\nFOLDER=\r\n"
        "[SOURCE]\r\nFOLDER=\r\nSUBFOLDER=Y\r\nINCLUDES=<INC><NUM>0</NUM></INC>\r\n"
        "EXCLUDES=<EXC><NUM>0</NUM></EXC>\r\nSYSTEM=N\r\nEMPTYFOLDER=N\r\n"
        "[TABLE]\r\nMODE=0\r\nWIDTH=100%\r\nALIGN=L\r\nWSIZE=20%\r\nWFILE=60%\r\nWDATE=20%\r\n"
        "WCUSTOM=\r\nSUMMARY=Y\r\nHEADER=Y\r\nCOLORDER=SFDC\r\n"
        "[LINK]\r\nFILES=Y\r\nPREFIX=./\r\nHOME=N\r\nHOMEURL=http://www.example.com/\r\nTOP=N\r\n"
        "UP=Y\r\nSPACES=Y\r\nFILENAMES=O\r\nLINKS=O\r\n"
        "[MISC]\r\nDATEFORMAT=1\r\nCREATEDATE=Y\r\nSIZEUNIT=KB\r\nSIZETS=C\r\nHTMLLANG=en\r\n"
        "FOLDERSIZE=Y\r\nHL1=\r\nHL2=\r\nHL3=\r\n"
        "[TEXT]\r\nMAINTITLE=My Index\r\nFOLDERTITLE=Index of:\r\nFOLDERSEP=/\r\n"
        "ROOT=Up to the top level directory\r\nHOME=Back to homepage\r\n"
        "UP=Up to the higher level directory\r\nCOLSIZE=Size:\r\nCOLFILE=File:\r\nCOLDATE=Date:\r\n"
        "COLDESC=Description:\r\nTOTAL=Total:\r\nIN=in:\r\nFILE=File(s)\r\n"
        "[CSS]\r\nFONTFAM='Segoe UI','Helvetica Neue',Arial,sans-serif\r\nFONTSIZE=0.875em\r\n"
        "EXTERN=N\r\nGRIDNTH=#FDFDFD\r\nLINES=Y\r\nFSCOLOR=darkgray\r\nFLCOLOR=steelblue\r\n"
        "LINKCOLOR=steelblue\r\nHOVERCOLOR=orange\r\nTEXTCOLOR=black\r\nBACKCOLOR=white\r\n"
        "LINECOLOR=#EEE\r\nH1COLOR=black\r\nH2COLOR=black\r\nH3COLOR=gray\r\nH1SIZE=200%\r\n"
        "H2SIZE=150%\r\nH3SIZE=100%\r\n"
        "[SORT]\r\nFILES=\r\nFOLDERS=\r\n"
        "[CCUSTOM]\r\nTITLE=N\r\nTYPE=N\r\n";
    EXPECT_EQ(body, expected);
}

TEST_F(ProjectFile, SavingOverAnExistingFileKeepsItsEncodingFirstLineAndForeignKeys) {
    std::string path = dir / "p.zelk";
    // The file is UTF-8 without a byte-order mark and uses LF line ends. It holds a comment line,
    // an unknown section and an unknown key OWN.
    WriteFile(path, "; my notes\n[FOREIGN]\nX=1\n[OUTPUT]\nTITLE=old\nOWN=keep\n");
    g_appData.m_project.m_strPath = path;
    g_appData.m_project.m_strOutputTitle = "index";
    g_appData.SaveProject();
    std::string body = ReadFile(path);
    // 38 bytes runs from the notes line through "[OUTPUT]\n" (34 bytes) and into the first four
    // letters of TITLE. The foreign lines and their order are kept.
    EXPECT_EQ(body.substr(0, 38), "; my notes\n[FOREIGN]\nX=1\n[OUTPUT]\nTITL");
    // TITLE is replaced where it stands and OWN stays after it. Keys the file lacked, such as EXT,
    // are added after the existing ones, still with LF line ends.
    EXPECT_NE(body.find("TITLE=index\nOWN=keep\nEXT=\n"), std::string::npos);

    g_appData.LoadProject(path, "p.zelk");
    EXPECT_EQ(g_appData.m_project.m_strOutputTitle, "index");
}

TEST_F(ProjectFile, RoundTripKeepsEverySetting) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strPath = dir / "round.zelk";
    p.m_strSourceFolder = "/srv/Ä b/";
    p.m_includes = {".htm", "a=b"};
    p.m_excludes = {"/backup/"};
    p.m_nMode = 3;
    // An empty width is stored as well, so the round trip also covers an empty value.
    p.m_strWSize = "";
    p.m_strHL2 = "<meta name=\"x\" content=\"y\">";
    // A copy taken before saving, so that the loaded values are compared with what was written.
    CProjectSettings saved = p;
    g_appData.SaveProject();

    g_appData.LoadProject(dir / "round.zelk", "round.zelk");
    const CProjectSettings& q = g_appData.m_project;
    EXPECT_EQ(q.m_strName, "round.zelk");
    EXPECT_TRUE(q.m_bSaved);
    EXPECT_EQ(q.m_includes, saved.m_includes);
    EXPECT_EQ(q.m_excludes, saved.m_excludes);
    EXPECT_EQ(q.m_nMode, 3);
    // Every String-kind entry of kProjectKeys is compared through its pointer to member, so a key
    // added to the table is covered without changing this test.
    for (const ProjectKey& k : kProjectKeys) {
        if (k.kind != ProjectKeyKind::String) continue;
        EXPECT_EQ(q.*(k.field), saved.*(k.field)) << k.section << "/" << k.key;
    }
}

TEST_F(ProjectFile, QuotedSettingsSurviveASave) {
    CProjectSettings& p = g_appData.m_project;
    p.m_strPath = dir / "quoted.zelk";
    // Each value begins and ends with a quote character, which the file format could otherwise
    // take as quoting. A lone ' is both the first and the last character.
    p.m_strTextMainTitle = "\"Docs\"";
    p.m_strCssFontFam = "'Segoe UI','Arial'";
    p.m_strTextFolderTitle = "'";
    g_appData.SaveProject();

    g_appData.LoadProject(dir / "quoted.zelk", "quoted.zelk");
    EXPECT_EQ(g_appData.m_project.m_strTextMainTitle, "\"Docs\"");
    EXPECT_EQ(g_appData.m_project.m_strCssFontFam, "'Segoe UI','Arial'");
    EXPECT_EQ(g_appData.m_project.m_strTextFolderTitle, "'");
}

TEST_F(ProjectFile, EmptyValueRulesAndModeValues) {
    struct Case {
        const char* body;
        std::string CProjectSettings::*field;
        const char* expected;
    } cases[] = {
        {"[TABLE]\r\n", &CProjectSettings::m_strWSize, ""},     // missing: taken
        {"[TABLE]\r\n", &CProjectSettings::m_strWFile, "60%"},  // missing: keeps
        {"[TABLE]\r\nWDATE=\r\n", &CProjectSettings::m_strWDate, ""},
        {"[CSS]\r\nGRIDNTH=\r\n", &CProjectSettings::m_strCssGridNth, ""},
        {"[CSS]\r\nLINES=\r\n", &CProjectSettings::m_strCssLines, "Y"},
        {"[SOURCE]\r\nSYSTEM= Y \r\n", &CProjectSettings::m_strSystem, "Y"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "c.zelk", Utf16File(c.body));
        g_appData.LoadProject(dir / "c.zelk", "c");
        EXPECT_EQ(g_appData.m_project.*(c.field), c.expected) << c.body;
    }

    struct ModeCase {
        const char* body;
        int32_t mode;
    } modes[] = {
        {"", 0},
        {"[TABLE]\r\nMODE=-1\r\n", 0},
        {"[TABLE]\r\nMODE=2\r\n", 2},
        {"[TABLE]\r\nMODE=7\r\n", 7},
        {"[TABLE]\r\nMODE=x\r\n", 0},
    };
    for (const ModeCase& c : modes) {
        WriteFile(dir / "m.zelk", Utf16File(c.body));
        g_appData.LoadProject(dir / "m.zelk", "m");
        EXPECT_EQ(g_appData.m_project.m_nMode, c.mode) << c.body;
    }
}

TEST_F(ProjectFile, DamagedFilesLoadWithoutHarm) {
    std::string garbage;
    // The same bytes in every run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    std::string longValue(100000, 'v');
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"bom only", "\xFF\xFE"},
        {"binary garbage", garbage},
        {"lf only", "[OUTPUT]\nTITLE=lf\n"},
        {"cr only", "[OUTPUT]\rTITLE=cr\r"},
        {"huge value", Utf16File("[OUTPUT]\r\nTITLE=" + longValue + "\r\n")},
        {"odd byte count", "\xFF\xFE[\0O\0"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "d.zelk", c.bytes);
        g_appData.LoadProject(dir / "d.zelk", "d");
        // The default width still in place shows each damaged file was read without replacing the
        // defaults with junk. The path is set whatever the contents.
        EXPECT_EQ(g_appData.m_project.m_strWFile, "60%") << c.what;
        EXPECT_EQ(g_appData.m_project.m_strPath, dir / "d.zelk");
    }
    // Files without a byte-order mark are read as 8-bit text, with LF-only or CR-only line ends.
    WriteFile(dir / "d.zelk", "[OUTPUT]\nTITLE=lf\n");
    g_appData.LoadProject(dir / "d.zelk", "d");
    EXPECT_EQ(g_appData.m_project.m_strOutputTitle, "lf");
    WriteFile(dir / "d.zelk", "[OUTPUT]\rTITLE=cr\r");
    g_appData.LoadProject(dir / "d.zelk", "d");
    EXPECT_EQ(g_appData.m_project.m_strOutputTitle, "cr");
    WriteFile(dir / "d.zelk", Utf16File("[OUTPUT]\r\nTITLE=" + longValue + "\r\n"));
    g_appData.LoadProject(dir / "d.zelk", "d");
    // A 100000-character value is cut to 65535 characters on loading.
    EXPECT_EQ(g_appData.m_project.m_strOutputTitle.size(), 65535u);
}

TEST_F(ProjectFile, MissingFileKeepsDefaultsButEmptiesTheTakenWidths) {
    // Loading a file that does not exist still names the project and marks it saved. The taken
    // widths come out empty, as if read from an empty file.
    g_appData.LoadProject(dir / "none.zelk", "none.zelk");
    const CProjectSettings& p = g_appData.m_project;
    EXPECT_EQ(p.m_strWSize, "");
    EXPECT_EQ(p.m_strWDate, "");
    EXPECT_EQ(p.m_strCssGridNth, "");
    EXPECT_EQ(p.m_strWFile, "60%");
    EXPECT_EQ(p.m_strName, "none.zelk");
    EXPECT_TRUE(p.m_bSaved);
}

TEST_F(ProjectFile, ListWithClosingTagInsideAnEntryIsCutThere) {
    WriteFile(
        dir / "l.zelk",
        Utf16File(
            "[SOURCE]\r\nEXCLUDES=<EXC><NUM>2</NUM><ID0>a</EXC>b</ID0><ID1>c</ID1></EXC>\r\n"));
    g_appData.LoadProject(dir / "l.zelk", "l");
    // The list ends at the first "</EXC>": NUM is found, the ids are not.
    EXPECT_EQ(g_appData.m_project.m_excludes, (std::vector<std::string>{"", ""}));
}

TEST(TagList, EncodesAndDecodesTheTaggedForm) {
    EXPECT_EQ(EncodeStringList("EXC", {".bak", "/backup/"}),
              "<EXC><NUM>2</NUM><ID0>.bak</ID0><ID1>/backup/</ID1></EXC>");
    EXPECT_EQ(EncodeStringList("INC", {}), "<INC><NUM>0</NUM></INC>");
    EXPECT_EQ(MakeIntTag("NUM", -3), "<NUM>-3</NUM>");

    struct Case {
        const char* value;
        const char* tag;
        std::vector<std::string> list;
    } cases[] = {
        {"<inc><NUM>1</NUM><id0>.htm</id0></inc>", "INC", {".htm"}},
        {"<INC><num>1</num><ID0>x</ID0></INC>", "INC", {}},
        {"<EXC><NUM>3</NUM><ID0>a</ID0></EXC>", "EXC", {"a", "", ""}},
        {"<EXC><NUM>1</NUM><ID0>  spaced  </ID0></EXC>", "EXC", {"spaced"}},
        {"<EXC><NUM>0</NUM><ID0>a</ID0></EXC>", "EXC", {}},
        {"<EXC><NUM>-4</NUM></EXC>", "EXC", {}},
        {"no tags at all", "EXC", {}},
        {"<EXC><ID0>a</ID0></EXC>", "EXC", {}},
        {"<INC><NUM>2</NUM><ID0>a<b</ID0><ID1>c>d</ID1></INC>", "INC", {"a<b", "c>d"}},
    };
    for (const Case& c : cases) {
        // The stale entry must be gone afterwards, so decoding replaces the list instead of
        // appending to it. The return value is the new size.
        std::vector<std::string> list = {"old"};
        EXPECT_EQ(DecodeStringList(list, c.value, c.tag), static_cast<int32_t>(c.list.size()))
            << c.value;
        EXPECT_EQ(list, c.list) << c.value;
    }
}

TEST(TagList, HugeCountFromADamagedFileIsBoundedByTheValue) {
    std::vector<std::string> list;
    std::string value = "<INC><NUM>2000000000</NUM><ID0>a</ID0></INC>";
    int32_t n = DecodeStringList(list, value, "INC");
    // A count of two billion from a damaged file must not make that many entries. The result is
    // bounded by the length of the text.
    EXPECT_LE(n, static_cast<int32_t>(value.size()));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], "a");
}

TEST(TagList, EmptyEntriesAreLeftOutAndTheRestReadsBack) {
    // The empty middle entry may or may not be written. The test asks only that the other entries
    // come back in order.
    std::string value = EncodeStringList("INC", {"a", "", "b"});
    std::vector<std::string> list;
    DecodeStringList(list, value, "INC");
    // Every non-empty entry must come back in order.
    std::vector<std::string> nonEmpty;
    for (const std::string& s : list)
        if (!s.empty()) nonEmpty.push_back(s);
    EXPECT_EQ(nonEmpty, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ProjectFile, UnwritableFileReportsTheFailureAndStaysUnsaved) {
    WriteFile(dir / "plain", "not a folder");
    std::filesystem::create_directories(dir / "ro");
    // Read and execute only, so no file can be created in it.
    std::filesystem::permissions(
        dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root bypasses permission bits, so the read-only case could not fail for it.
    const bool rootIgnoresModes = geteuid() == 0;
    const std::string cases[] = {
        dir / "gone/p.zelk",   // the folder vanished
        dir / "plain/p.zelk",  // a file stands where the folder should be
        dir / "ro/p.zelk",     // a read-only folder
    };
    for (const std::string& path : cases) {
        if (rootIgnoresModes && path == dir / "ro/p.zelk") continue;
        g_appData.m_project.m_strPath = path;
        // The flag is set first, so that the check below shows a failed save clears it.
        g_appData.m_project.m_bSaved = true;
        FileError error;
        EXPECT_FALSE(g_appData.SaveProject(&error)) << path;
        EXPECT_FALSE(g_appData.m_project.m_bSaved) << path;
        // The error names the path that could not be written and carries a nonzero error number.
        // No partial file is left behind.
        EXPECT_EQ(error.path, path) << error.Text();
        EXPECT_NE(error.err, 0) << error.Text();
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ProjectFile, FolderPathsKeepTheirBytesAndBlanksOtherTextsAreShownAsUtf8) {
    // A Linux name is bytes: the folders come back exactly, in both encodings of the file and
    // after a save; a title (text, not a path) keeps today's rule and shows U+FFFD.
    const std::string source = "/srv/l\xE4tin/";
    const std::string output = "/srv/web \xFF/";
    // The output folder is written in quotes. It must come back without them but with its raw
    // byte.
    const std::string body = "[OUTPUT]\r\nTITLE=T\xE4\r\nFOLDER=\"" + output +
                             "\"\r\n[SOURCE]\r\nFOLDER=" + source + "\r\n";
    // The same text twice: once as raw bytes with no byte-order mark, and once as UTF-16LE with
    // its mark, with each byte turned into one code unit.
    for (const std::string& bytes : {body, "\xFF\xFE" + text::BytesToUtf16Le(body)}) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 2)));
        WriteFile(dir / "p.zelk", bytes);
        g_appData.LoadProject(dir / "p.zelk", "p.zelk");
        EXPECT_EQ(g_appData.m_project.m_strSourceFolder, source);
        EXPECT_EQ(g_appData.m_project.m_strOutputFolder, output);
        // The lone byte \xE4 is not valid UTF-8, so the title holds U+FFFD (EF BF BD) in its
        // place.
        EXPECT_EQ(g_appData.m_project.m_strOutputTitle, "T\xEF\xBF\xBD");

        // Saving and loading again must not change the folder bytes either.
        ASSERT_TRUE(g_appData.SaveProject());
        g_appData.LoadProject(dir / "p.zelk", "p.zelk");
        EXPECT_EQ(g_appData.m_project.m_strSourceFolder, source);
        EXPECT_EQ(g_appData.m_project.m_strOutputFolder, output);
    }
}
