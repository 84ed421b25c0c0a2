// The reference of the project file (docs/project-file.md) stays in step with the key table:
// every key is described once, with the default a new project gets and what a missing key
// does; its list examples and its minimal project read as it says.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "TestUtil.h"
#include "data/TagList.h"
#include "platform/Text.h"

namespace {

// The path is built from the test source folder and read when the test runs.
const std::string kReferencePath = std::string(ZELK_TEST_SOURCE_DIR) + "/../docs/project-file.md";

// The cells of a table row "| a | b | c |", trimmed.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    // Starting at 1 skips the leading bar, and each next bar closes a cell. Text after the last
    // bar is dropped, so "| `A/B` | x | y | z |" gives the four cells "`A/B`", "x", "y" and "z".
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos;
         start = bar + 1, bar = line.find('|', start))
        cells.push_back(text::Trim(line.substr(start, bar - start)));
    return cells;
}

struct Reference {
    // Every row naming a key is kept under that key, so a key described twice shows up as two
    // rows.
    std::map<std::string, std::vector<std::vector<std::string>>> keyRows;  // by SECTION/KEY
    std::vector<std::string> listExamples;                                 // INCLUDES=..., ...
    std::string minimalProject;                                            // the ini block
};

Reference ReadReference() {
    Reference ref;
    std::istringstream in(ReadFile(kReferencePath));
    std::string line;
    bool inIniBlock = false;
    while (std::getline(in, line)) {
        if (inIniBlock) {
            // Any line starting with three backticks closes the block. Every ```ini block is
            // appended to the same text.
            if (line.rfind("```", 0) == 0)
                inIniBlock = false;
            else
                ref.minimalProject += line + "\n";
        } else if (line == "```ini") {
            inIniBlock = true;
        } else if (line.rfind("| `", 0) == 0) {
            std::vector<std::string> cells = Cells(line);
            const std::string& name = cells[0];
            // Only quoted names that contain a slash count as keys. substr drops the two
            // backticks, so "`A/B`" is stored as "A/B".
            if (name.size() > 2 && name.find('/') != std::string::npos)
                ref.keyRows[name.substr(1, name.size() - 2)].push_back(cells);
        } else {
            std::string trimmed = text::Trim(line);
            // Examples are matched after trimming, so indented lines count as well.
            if (trimmed.rfind("INCLUDES=<", 0) == 0 || trimmed.rfind("EXCLUDES=<", 0) == 0)
                ref.listExamples.push_back(trimmed);
        }
    }
    return ref;
}

std::string KeyName(const ProjectKey& k) { return std::string(k.section) + "/" + k.key; }

// The default as the reference writes it: `"text"`, `0` for the mode, or the word empty.
std::string DocumentedDefault(const ProjectKey& k) {
    // The defaults are read from the current project, so they follow the last LoadLanguageAndReset
    // call.
    const CProjectSettings& p = g_appData.m_project;
    switch (k.kind) {
        case ProjectKeyKind::String:
            // The field is reached through the member pointer. The value x is written as `"x"`
            // with the backticks, and an empty value as the word empty.
            return (p.*(k.field)).empty() ? "empty" : "`\"" + p.*(k.field) + "\"`";
        case ProjectKeyKind::Includes:
            // List defaults are only described as empty or "a list", never by their entries.
            return p.m_includes.empty() ? "empty" : "a list";
        case ProjectKeyKind::Excludes:
            return p.m_excludes.empty() ? "empty" : "a list";
        case ProjectKeyKind::Mode:
            // For example, mode 0 is written as `0` with the backticks.
            return "`" + std::to_string(p.m_nMode) + "`";
    }
    return {};
}

}  // namespace

TEST(ProjectFileReference, DescribesEveryKeyOnceWithItsDefaultAndMissingRule) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.keyRows.empty()) << "no key table in " << kReferencePath;

    LoadLanguageAndReset(0);
    std::map<std::string, std::string> english;
    for (const ProjectKey& k : kProjectKeys) {
        const std::string name = KeyName(k);
        auto it = ref.keyRows.find(name);
        ASSERT_NE(it, ref.keyRows.end()) << name << " is not described in " << kReferencePath;
        ASSERT_EQ(it->second.size(), 1u) << name << " is described more than once";
        const std::vector<std::string>& row = it->second.front();
        // The four cells are name, default, rule for a missing key, and meaning.
        ASSERT_EQ(row.size(), 4u) << name;
        english[name] = DocumentedDefault(k);
        // Only a prefix is compared, so the default cell may go on after the default, for instance
        // with the German one.
        EXPECT_EQ(row[1].substr(0, english[name].size()), english[name]) << name;
        // A key whose empty value is taken must be documented as **empty**; every other key falls
        // back to its default.
        EXPECT_EQ(row[2], k.emptyRule == EmptyValueRule::Taken ? "**empty**" : "default") << name;
        EXPECT_FALSE(row[3].empty()) << name << " has no meaning";
    }

    // Where the German default differs, the row names it too.
    LoadLanguageAndReset(1);
    for (const ProjectKey& k : kProjectKeys) {
        const std::string german = DocumentedDefault(k);
        if (german == english[KeyName(k)]) continue;
        const std::vector<std::string>& row = ref.keyRows.at(KeyName(k)).front();
        // The note may be in the default cell or in the meaning cell.
        EXPECT_NE((row[1] + row[3]).find("German " + german), std::string::npos) << KeyName(k);
    }

    // Every key described is one the program reads.
    for (const auto& [name, rows] : ref.keyRows) {
        bool known = false;
        for (const ProjectKey& k : kProjectKeys) known = known || KeyName(k) == name;
        EXPECT_TRUE(known) << name << " is described but the program has no such key";
    }
}

TEST(ProjectFileReference, ListExamplesAreWhatTheProgramWrites) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.listExamples.empty());
    for (const std::string& example : ref.listExamples) {
        const bool inc = example.rfind("INCLUDES=", 0) == 0;
        const std::string value = example.substr(example.find('=') + 1);
        std::vector<std::string> list;
        DecodeStringList(list, value, inc ? "INC" : "EXC");
        // Decoding and re-encoding must give back the documented value exactly. The value is
        // everything after the first '='.
        EXPECT_EQ(EncodeStringList(inc ? "INC" : "EXC", list), value) << example;
    }
}

TEST(ProjectFileReference, MinimalProjectLoadsWithItsColumnsAndFolders) {
    const Reference ref = ReadReference();
    ASSERT_FALSE(ref.minimalProject.empty()) << "no ```ini block in " << kReferencePath;
    TempDir dir;
    WriteFile(dir / "minimal.zelk", ref.minimalProject);
    LoadLanguageAndReset(0);
    // The ini block is loaded as a project file written to a temporary folder.
    g_appData.LoadProject(dir / "minimal.zelk", "RUN");
    const CProjectSettings& p = g_appData.m_project;
    EXPECT_TRUE(HasOutputSettings(p));
    EXPECT_FALSE(p.m_strSourceFolder.empty());
    EXPECT_EQ(p.m_strOutputExt.substr(0, 1), ".");
    EXPECT_FALSE(IsHiddenWidth(p.m_strWSize));
    EXPECT_FALSE(IsHiddenWidth(p.m_strWDate));
    EXPECT_EQ(p.m_strSizeUnit, "A");
    // The mode must lie between 0 and 3 inclusive.
    EXPECT_GE(p.m_nMode, 0);
    EXPECT_LE(p.m_nMode, 3);
}
