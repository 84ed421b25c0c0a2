/*
 * Checks the path filters against tables of cases. Exclude patterns match anywhere in a full path
 * and ignore case, with a backslash in a pattern standing for "/". Include patterns match only
 * within a file's name, also ignoring case. A pattern that is empty excludes or includes nothing.
 * Each case goes through both a PathFilters object and the free function, and the two must agree.
 */
#include <gtest/gtest.h>

#include "IndexTestUtil.h"
#include "index/PathFilters.h"

TEST(PathFilters, ExcludePatternsMatchFullPathsAsSubstrings) {
    struct Case {
        std::vector<std::string> patterns;
        std::string path;
        // True when the path is kept, that is, when no pattern matches it.
        bool passes;
    } cases[] = {
        {{}, "/src/anything", true},
        // An empty pattern (only a damaged list holds one) matches nothing.
        {{""}, "/src/anything", true},
        {{"", ".bak", ""}, "/src/report.txt", true},
        {{"", ".bak", ""}, "/src/report.bak", false},
        {{"/backup/"}, "/src/Backup/", false},
        {{"/backup/"}, "/src/a/b/BACKUP/", false},
        {{"\\backup\\"}, "/src/a/backup/", false},
        {{"/backup/"}, "/src/backup.txt", true},
        {{"/backup/"}, "/src/mybackup/", true},
        {{".bak"}, "/src/x.bak/", false},
        {{".bak"}, "/src/report.BAK", false},
        {{".bak"}, "/src/report.txt", true},
        {{"backup"}, "/home/backup/src/file", false},  // the source's own path counts
        {{"x", "y", "tmp"}, "/src/TMP/", false},
        {{"x", "y"}, "/src/abc", true},
        // A backslash of a name is an ordinary character, one of a pattern means "/".
        {{"a\\b"}, "/src/a\\b", true},
        {{"/a/"}, "/src/a\\b", true},
        {{"a\\b"}, "/src/a/b", false},
    };
    for (const Case& c : cases) {
        CProjectSettings settings;
        settings.m_excludes = c.patterns;
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathFilters(settings).PassesExcludes(c.path), c.passes);
        // The free function reads the project settings, so the same patterns go into the global
        // project before it is called.
        g_appData.m_project = settings;
        EXPECT_EQ(PassesExcludes(g_appData.m_project, c.path), c.passes);
    }
}

// A pattern holding "/" or "\" can never match a bare name, so it includes nothing. Empty patterns
// are skipped, so {"", ".htm"} acts like {".htm"}.
TEST(PathFilters, IncludePatternsMatchNamesOnly) {
    struct Case {
        std::vector<std::string> patterns;
        std::string name;
        bool passes;
    } cases[] = {
        {{}, "anything", true},
        {{""}, "anything", true},
        {{"", ".htm"}, "a.txt", false},
        {{"", ".htm"}, "a.htm", true},
        {{".htm"}, "a.htm", true},
        {{".htm"}, "a.HTML", true},
        {{".htm"}, "a.htm.bak", true},
        {{".htm"}, "a.txt", false},
        {{".PDF", ".htm"}, "x.pdf", true},
        {{"/a"}, "a", false},
        {{"\\a"}, "a", false},
        {{"dir/"}, "dir", false},
    };
    for (const Case& c : cases) {
        CProjectSettings settings;
        settings.m_includes = c.patterns;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathFilters(settings).PassesIncludes(c.name), c.passes);
        g_appData.m_project = settings;
        EXPECT_EQ(PassesIncludes(g_appData.m_project, c.name), c.passes);
    }
}

// "/src/a.b c" gives "" because a space follows the last dot, while "/src/a.b\\c" keeps ".b\\c"
// because a backslash is not a slash.
TEST(PathFilters, ExtensionRunsFromTheLastDotUnlessASlashOrSpaceFollows) {
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/src/Report.PDF", ".PDF"},   {"/src/a.tar.gz", ".gz"}, {"/src/README", ""},
        {"/src/x.y/README", ""},       {"/src/a.b c", ""},       {"/src/a.", "."},
        {"/src/.profile", ".profile"}, {"/src/a.b\\c", ".b\\c"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
}
