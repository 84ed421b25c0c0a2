#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "PrivateTmpTestUtil.h"
#include "TestUtil.h"
#include "app/Startup.h"
#include "data/Version.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"

namespace {

// Runs the built program with its own Documents and runtime folders; returns the exit code
// and what it wrote on standard error.
RunResult RunZelkgen(const TempDir& env, const std::string& args) {
    return RunProgram(env, env.path(), args);
}

// A complete project that indexes src/ into out/.
std::string WriteProject(const TempDir& dir, const std::string& extra = "") {
    std::filesystem::create_directories(dir / "src/sub");
    std::filesystem::create_directories(dir / "out");
    WriteFile(dir / "src/a.txt", "hello");
    WriteFile(dir / "src/sub/b.txt", "world");
    std::string project = dir / "My Project.zelk";
    WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                           "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n" + extra);
    return project;
}

}  // namespace

TEST(Startup, SilentSwitchAndProjectPath) {
    struct Case {
        const char* line;
        bool silent;
        const char* path;
    } cases[] = {
        {"zelkgen /runsilent=/p/a.zelk", true, "/p/a.zelk"},
        {"zelkgen /RunSilent=\"/My Projects/A.zelk\"", true, "/My Projects/A.zelk"},
        {"zelkgen /RUNSILENT=  /p/b.zelk  ", true, "/p/b.zelk"},
        {"zelkgen /runsilent", true, ""},
        {"zelkgen /runsilent=/a /runsilent=/b", true, "/a /runsilent=/b"},
        {"zelkgen", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSilentCommandLine(c.line), c.silent) << c.line;
        EXPECT_EQ(SilentProjectPath(c.line), c.path) << c.line;
    }
    EXPECT_EQ(JoinCommandLine({"zelkgen", "/runsilent=/My", "Projects/a.zelk"}),
              "zelkgen /runsilent=/My Projects/a.zelk");
}

TEST(Startup, SilentRunReportsWhyNothingWasBuilt) {
    TempDir dir;
    WriteFile(dir / "incomplete.zelk", "[OUTPUT]\nTITLE=index\n");
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"/runsilent", "usage"},
        {"/runsilent=" + ShellQuote(dir / "missing.zelk"), "cannot read the project file"},
        {"/runsilent=", "no project file given after /runsilent="},
        // A name is shown with its control characters escaped: still one line.
        {"/runsilent=" + ShellQuote(dir / "x\nzelkgen: forged.zelk"),
         "cannot read the project file: " + (dir / "x\\nzelkgen: forged.zelk")},
        {"/runsilent=" + ShellQuote(dir / "incomplete.zelk"), "SOURCE/FOLDER"},
        {"", "no display"},
    };
    for (const Case& c : cases) {
        RunResult r = RunZelkgen(dir, c.args);
        EXPECT_EQ(r.code, kExitNothingToBuild) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "docs/Ovantu Tesvora/config.ini"));
}

// The line that refuses a page name too long for the output folder's file system names the
// project file with its control characters escaped, as every other line does: still one line.
TEST(Startup, APageNameTooLongIsReportedOnOneLine) {
    TempDir dir;
    WriteProject(dir);
    const long nameMax = pathconf((dir / "out").c_str(), _PC_NAME_MAX);
    if (nameMax < 0 || nameMax >= 300) GTEST_SKIP() << "the folder's names hold " << nameMax;
    const std::string project = dir / "x\nzelkgen: forged.zelk";
    WriteFile(project, "[OUTPUT]\nTITLE=" + std::string(300, 't') + "\nEXT=.html\nFOLDER=" +
                           (dir / "out/") + "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\n");
    RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(r.code, kExitNothingToBuild) << r.err;
    EXPECT_NE(r.err.find("page names of up to"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir / "x\\nzelkgen: forged.zelk"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

namespace {

// Starts of the program at program (with the runtime folder runtimeFolder, none when empty)
// beside an instance of this process that holds the lock in the place of a window, and one start
// after it ended: what each gave, and whether the lock file was made at lock.
std::string StartsBesideARunningInstance(const TempDir& dir, const std::string& project,
                                         const std::string& runtimeFolder, const std::string& lock,
                                         const std::string& program = ZELKGEN_PATH) {
    const std::string silent = "/runsilent=" + ShellQuote(project);
    std::string report;
    {
        SingleInstance running;
        if (!running.Acquire()) return "the running instance got no lock";
        RunResult r = RunProgram(dir, runtimeFolder, silent, "", program);
        report += "silent: " + std::to_string(r.code) +
                  (text::Contains(r.err, "another instance") ? " another instance" : "") +
                  (std::filesystem::exists(dir / "out/index.html") ? ", index" : ", no index");
        // An interactive second start signals the running instance and ends quietly.
        std::atomic<int> shown{0};
        if (!running.Listen([&] { ++shown; })) return report + "\nthe running one cannot listen";
        r = RunProgram(dir, runtimeFolder, "", "", program);
        for (int i = 0; i < 500 && shown == 0; ++i) usleep(10000);
        report +=
            "\ninteractive: " + std::to_string(r.code) + ", shown " + std::to_string(shown.load());
    }
    report +=
        "\nafter: " + std::to_string(RunProgram(dir, runtimeFolder, silent, "", program).code);
    return report + (std::filesystem::exists(lock) ? "\nlock there" : "\nno lock there");
}

}  // namespace

// The window and a silent build meet at one lock: with a runtime folder, and without one, as
// cron starts a build (in the user's home then, whatever the machine's /run/user holds).
TEST(Startup, SecondInstanceDuringASilentBuildIsRefused) {
    TempDir dir;
    const std::string project = WriteProject(dir);
    const std::string lock = std::string(kInstanceName) + "-" + std::to_string(getuid()) + ".lock";
    const std::string expected =
        "silent: 3 another instance, no index\ninteractive: 0, shown 1\nafter: 0\nlock there";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(StartsBesideARunningInstance(dir, project, dir.path(), dir / lock), expected);
    unsetenv("XDG_RUNTIME_DIR");

    if (geteuid() != 0) GTEST_SKIP() << "a private /tmp and /run/user need root";
    std::filesystem::remove(dir / "out/index.html");
    const std::string home = dir / "home";
    std::filesystem::create_directories(home);
    ASSERT_EQ(chmod(home.c_str(), 0700), 0);
    const PrivateTmpRun run = RunInPrivateTmp(dir, ZELKGEN_PATH, [&](const std::string& program) {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_STATE_HOME");
        setenv("HOME", home.c_str(), 1);
        return StartsBesideARunningInstance(dir, project, "",
                                            home + "/.local/state/zelkgen/" + lock, program);
    });
    if (!run.ran) GTEST_SKIP() << "no private /tmp: " << run.report;
    EXPECT_EQ(run.report, expected);
}

TEST(Startup, LockThatCannotBeMadeIsRefusedWithItsReason) {
    TempDir dir;
    std::string project = WriteProject(dir);
    std::string errFile = dir / "stderr.txt";
    // The runtime folder is fine, but a folder sits where the lock file goes.
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const std::string lock =
        dir / ("run/" + std::string(kInstanceName) + "-" + std::to_string(getuid()) + ".lock");
    std::filesystem::create_directories(lock);
    // Nothing else runs: a silent build and an interactive start (which would otherwise end
    // without a window and without a word) both say why, neither as "another instance".
    for (const std::string& args : {"/runsilent=" + ShellQuote(project), std::string()}) {
        std::string cmd = "env XDG_DOCUMENTS_DIR=" + ShellQuote(dir / "docs") +
                          " XDG_RUNTIME_DIR=" + ShellQuote(dir / "run") + " " +
                          ShellQuote(ZELKGEN_PATH) + " " + args + " 2>" + ShellQuote(errFile) +
                          " </dev/null";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kExitNothingToBuild) << args;
        std::string err = ReadFile(errFile);
        EXPECT_TRUE(text::Contains(err, "cannot open the lock file: " + lock))
            << args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out/index.html"));
}

TEST(Startup, SilentBuildWritesTheIndexOrSaysWhyItFailed) {
    TempDir dir;
    std::string project = WriteProject(dir);
    RunResult ok = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(ok.code, kExitBuilt) << ok.err;
    EXPECT_EQ(ok.err, "");
    std::string page = ReadFile(dir / "out/index.html");
    EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(text::Contains(page, "a.txt"));
    EXPECT_TRUE(text::Contains(page, "b.txt"));

    // A source folder that is gone must not replace the good index with an empty one.
    std::filesystem::rename(dir / "src", dir / "gone");
    RunResult noSource = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(noSource.code, kExitBuildFailed);
    EXPECT_TRUE(text::Contains(noSource.err, "cannot list the source folder")) << noSource.err;
    EXPECT_EQ(ReadFile(dir / "out/index.html"), page);
    std::filesystem::rename(dir / "gone", dir / "src");

    // A missing output folder is named as such, and is not made.
    std::filesystem::remove_all(dir / "out");
    RunResult noOutput = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(noOutput.code, kExitBuildFailed);
    EXPECT_EQ(noOutput.err, "zelkgen: cannot open the output folder: " + (dir / "out/") +
                                ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(Startup, SilentBuildOfATreeWithNothingShownWritesACompleteMainPage) {
    // An empty source folder, and a tree whose only file is excluded with empty folders left out.
    const char* excludes[] = {"", "<EXC><NUM>1</NUM><ID0>.txt</ID0></EXC>"};
    for (const char* exclude : excludes) {
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(exclude) + " mode " + std::to_string(mode));
            TempDir dir;
            std::filesystem::create_directories(dir / "src/sub");
            std::filesystem::create_directories(dir / "out");
            if (*exclude) WriteFile(dir / "src/sub/a.txt", "a");
            std::string project = dir / "p.zelk";
            WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "out/") +
                                   "\n[SOURCE]\nFOLDER=" + (dir / "src/") + "\nEXCLUDES=" +
                                   exclude + "\n[TABLE]\nMODE=" + std::to_string(mode) + "\n");
            RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
            EXPECT_EQ(r.code, kExitBuilt) << r.err;
            std::string page = ReadFile(dir / "out/index.html");
            EXPECT_TRUE(text::Contains(page, "<p>Created with")) << page;
            EXPECT_TRUE(page.ends_with("</div>\r\n</body>\r\n</html>\r\n")) << page;
        }
    }
}

TEST(Startup, OutputModeOutsideZeroToThreeBuildsNothingAndSaysWhy) {
    // The line names the value as the file has it (blanks and one pair of quotes around it
    // gone, as the reader takes them), not the number read from it.
    const std::string longValue(200, '9');
    struct Case {
        std::string line;
        std::string shown;
    } cases[] = {
        {"MODE=7", "7"},
        {"MODE=4", "4"},
        {"MODE=-2", "-2"},
        {"MODE=99999999999", "99999999999"},
        {"MODE=-99999999999", "-99999999999"},
        {"MODE =  12abc  ", "12abc"},
        {"MODE=\"5\"", "5"},
        {"MODE=+4.5", "+4.5"},
        {"MODE=" + longValue, longValue.substr(0, 40) + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        std::string project = WriteProject(dir, "[TABLE]\n" + c.line + "\n");
        RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
        EXPECT_EQ(r.code, kExitNothingToBuild);
        EXPECT_EQ(r.err, "zelkgen: the project's output mode TABLE/MODE=" + c.shown +
                             " is not one of 0 to 3: " + project + "\n");
        EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    }
    TempDir dir;
    RunResult r =
        RunZelkgen(dir, "/runsilent=" + ShellQuote(WriteProject(dir, "[TABLE]\nMODE=3\n")));
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "out/index.html"));
}

TEST(Startup, OutputFolderWithoutTrailingSlashHoldsThePages) {
    TempDir dir;
    std::filesystem::create_directories(dir / "src/sub");
    std::filesystem::create_directories(dir / "src/web");
    WriteFile(dir / "src/sub/a.txt", "a");
    std::string project = dir / "p.zelk";
    // The output lies in the source tree, so its own pages must be known for what they are.
    WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "src/web") +
                           "\n[SOURCE]\nFOLDER=" + (dir / "src/") +
                           "\n[TABLE]\nMODE=2\n[CSS]\nEXTERN=Y\n");
    for (int run = 0; run < 2; ++run) {
        RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "src/webindex.html"));
    EXPECT_TRUE(std::filesystem::exists(dir / "src/web/index.css"));
    std::string main = ReadFile(dir / "src/web/index.html");
    std::string sub = ReadFile(dir / "src/web/index-2.html");
    EXPECT_TRUE(text::Contains(sub, ">a.txt</a>")) << sub;
    // The second run left the pages and the style sheet of the first out of the index.
    const std::string pages = main + sub + ReadFile(dir / "src/web/index-3.html");
    EXPECT_FALSE(text::Contains(pages, ">index.html<")) << pages;
    EXPECT_FALSE(text::Contains(pages, ">index-2.html<")) << pages;
    EXPECT_FALSE(text::Contains(pages, ">index.css<")) << pages;
}

TEST(Startup, DamagedPatternListsLeaveTheirEmptyEntriesOut) {
    // A count beyond the entries present, and an entry without its closing tag: both read as
    // empty patterns.
    TempDir dir;
    std::string project =
        WriteProject(dir,
                     "EXCLUDES=<EXC><NUM>3</NUM><ID0>.bak</ID0><ID1>broken</EXC>\n"
                     "INCLUDES=<INC><NUM>2</NUM><ID0>.txt</ID0></INC>\n");
    WriteFile(dir / "src/old.bak.txt", "b");
    WriteFile(dir / "src/c.doc", "c");
    RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    std::string page = ReadFile(dir / "out/index.html");
    EXPECT_TRUE(text::Contains(page, ">a.txt</a>")) << page;
    EXPECT_TRUE(text::Contains(page, ">b.txt</a>")) << page;
    EXPECT_FALSE(text::Contains(page, "old.bak.txt")) << page;
    EXPECT_FALSE(text::Contains(page, "c.doc")) << page;
}

// ASCII text in UTF-16 or UTF-32, either byte order, with or without a byte-order mark.
std::string WideAscii(const std::string& text, size_t width, bool bigEndian, bool mark) {
    std::string out;
    auto put = [&](char32_t c) {
        for (size_t i = 0; i < width; ++i) {
            const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
            out += static_cast<char>((c >> shift) & 0xFF);
        }
    };
    if (mark) put(0xFEFF);
    for (char c : text) put(static_cast<unsigned char>(c));
    return out;
}

TEST(Startup, ProjectFileInAnEncodingThatIsNotReadIsReportedAsSuch) {
    TempDir dir;
    const std::string project = dir / "p.zelk";
    const std::string text = ReadFile(WriteProject(dir));
    struct Case {
        const char* name;
        size_t width;
        bool bigEndian, mark;
    } cases[] = {
        {"UTF-16LE without mark", 2, false, false},
        {"UTF-16BE", 2, true, true},
        {"UTF-16BE without mark", 2, true, false},
        {"UTF-32LE", 4, false, true},
        {"UTF-32BE", 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(project, WideAscii(text, c.width, c.bigEndian, c.mark));
        RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
        EXPECT_EQ(r.code, kExitNothingToBuild);
        EXPECT_TRUE(text::Contains(r.err, "encoding")) << r.err;
        EXPECT_FALSE(text::Contains(r.err, "does not set")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    WriteFile(project, WideAscii(text, 2, false, true));
    RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
}

TEST(Startup, OptionsOfAnInteractiveCommandLine) {
    struct Case {
        std::vector<std::string> args;
        OptionRequest request;
        const char* option;
    } cases[] = {
        {{}, OptionRequest::None, ""},
        {{"notes.txt", "more"}, OptionRequest::None, ""},
        {{"--help"}, OptionRequest::Help, "--help"},
        {{"-h"}, OptionRequest::Help, "-h"},
        {{"word", "--version"}, OptionRequest::Version, "--version"},
        {{"-V"}, OptionRequest::Version, "-V"},
        {{"-v"}, OptionRequest::UnknownOption, "-v"},
        {{"--HELP"}, OptionRequest::UnknownOption, "--HELP"},
        {{"--help=all"}, OptionRequest::UnknownOption, "--help=all"},
        {{"-"}, OptionRequest::UnknownOption, "-"},
        {{"--"}, OptionRequest::UnknownOption, "--"},
        {{"--bogus", "--help"}, OptionRequest::UnknownOption, "--bogus"},
        {{"--help", "--bogus"}, OptionRequest::Help, "--help"},
        {{""}, OptionRequest::None, ""},
    };
    for (const Case& c : cases) {
        const OptionRead read = ReadOptions(c.args);
        const std::string line = JoinCommandLine(c.args);
        EXPECT_EQ(read.request, c.request) << line;
        EXPECT_EQ(read.option, c.option) << line;
    }
}

TEST(Startup, HelpVersionAndUnknownOptionsAnswerWithoutAWindow) {
    TempDir dir;
    // A display that is named but cannot be reached: a start that tried to open the window
    // would fail on it instead of answering.
    const std::string display = "WAYLAND_DISPLAY=" + ShellQuote(dir / "no-such-display");
    const std::string outFile = dir / "stdout.txt";
    struct Case {
        const char* args;
        int code;
        std::string out;
        std::string err;
    } cases[] = {
        {"--help", 0, UsageText(), ""},
        {"-h", 0, UsageText(), ""},
        {"some words --help", 0, UsageText(), ""},
        {"--version", 0, VersionText(), ""},
        {"-V", 0, VersionText(), ""},
        {"--bogus", kExitNothingToBuild, "",
         "zelkgen: unknown option: --bogus (see zelkgen --help)\n"},
        {"-x --help", kExitNothingToBuild, "",
         "zelkgen: unknown option: -x (see zelkgen --help)\n"},
    };
    for (const std::string& prefix : {std::string(), display}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(prefix + " " + c.args);
            WriteFile(outFile, "");
            RunResult r = RunProgram(dir, dir.path(),
                                     std::string(c.args) + " >" + ShellQuote(outFile), prefix);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(ReadFile(outFile), c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }
    EXPECT_EQ(VersionText(), "zelkgen (Ovantu Tesvora) " + ProgramVersionText() + "\n");
    // What a first reader of the help needs: both forms, every exit code, the documents.
    const std::string usage = UsageText();
    for (const char* part :
         {"Usage: zelkgen /runsilent=PROJECT\n", "\n       zelkgen\n",
          "\n  0  the index was built\n", "\n  1  the build failed", "\n  2  nothing to build",
          "\n  3  another instance", "README.md", "docs/project-file.md",
          "\n     --help and --version that cannot write to standard output\n"})
        EXPECT_TRUE(text::Contains(usage, part)) << part;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

    // Help that cannot be written is an error like any other.
    RunResult full = RunProgram(dir, dir.path(), "--help >/dev/full");
    EXPECT_EQ(full.code, kExitNothingToBuild);
    EXPECT_EQ(full.err, "zelkgen: cannot write to standard output\n");
}

TEST(Startup, SilentSwitchWinsOverWordsThatLookLikeOptions) {
    TempDir dir;
    // The path after "/runsilent=" is everything up to the end, words with "-" included.
    const std::string project = dir / "--help -V.zelk";
    std::filesystem::rename(WriteProject(dir), project);
    const std::string outFile = dir / "stdout.txt";
    for (const std::string& args :
         {"/runsilent=" + ShellQuote(project), "--bogus /RunSilent=" + ShellQuote(project),
          "/runsilent=" + dir.path() + "/--help -V.zelk"}) {
        SCOPED_TRACE(args);
        std::filesystem::remove(dir / "out/index.html");
        RunResult r = RunZelkgen(dir, args + " >" + ShellQuote(outFile));
        EXPECT_EQ(r.code, kExitBuilt) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadFile(outFile), "");
        EXPECT_TRUE(std::filesystem::exists(dir / "out/index.html"));
    }
}

TEST(Startup, FoldersThatCannotBeListedAreNamedAndTheBuildGoesOn) {
    // Root may list any folder: the build runs as a user whom the folder's mode binds.
    const std::optional<std::string> prefix = RunnerPrefix();
    if (!prefix) GTEST_SKIP() << "root needs setpriv to build as a user whom permissions bind";
    TempDir dir;
    const std::string project = WriteProject(dir, "EMPTYFOLDER=Y\n");
    WriteFile(dir / "src/locked/secret.txt", "s");
    // A name of the folder's choosing cannot add a line of its own to the messages.
    const std::string shut = "src/sub/shut\nzelkgen: forged";
    WriteFile(dir / (shut + "/hidden-away.txt"), "h");
    if (geteuid() == 0) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(lchown(e.path().c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(chown(dir.path().c_str(), kOtherUid, kOtherUid), 0);
    }
    for (const std::string& folder : {std::string("src/locked"), shut})
        ASSERT_EQ(chmod((dir / folder).c_str(), 0), 0);
    RunResult r = RunProgram(dir, dir.path(), "/runsilent=" + ShellQuote(project), *prefix);
    EXPECT_EQ(r.code, kExitBuilt) << r.err;
    EXPECT_EQ(r.err, "zelkgen: cannot list " + (dir / "src/locked") +
                         ": Permission denied\nzelkgen: cannot list " +
                         (dir / "src/sub/shut\\nzelkgen: forged") + ": Permission denied\n");
    const std::string page = ReadFile(dir / "out/index.html");
    for (const char* shown : {">a.txt</a>", ">b.txt</a>", "locked", "shut"})
        EXPECT_TRUE(text::Contains(page, shown)) << shown;
    for (const char* hidden : {"secret.txt", "hidden-away.txt"})
        EXPECT_FALSE(text::Contains(page, hidden)) << hidden;
}

// The output folder is the source folder, hidden files taken: every user's file is listed,
// however much it looks like one of the program's (a temporary's name one character short or
// long, or with a character that no temporary has), while the pages, the style sheet, the lock
// and a file of the builder's at a temporary's name (as a killed build leaves one) are not; the
// build's sweep removes the latter, so no page links a file that the build removed.
TEST(Startup, UserFilesBesideThePagesAreListedInEveryMode) {
    // The output folder is the source folder: the index of a share published in the share.
    const char* const users[] = {"index-archive/kept.txt", "index.html.bak", "index--notes.txt",
                                 "INDEX-Old.HTML.txt",     "INDEX.HTML",     ".zelk-AbCdE",
                                 ".zelk-AbCdEfg",          ".zelk-AbC.Ef"};
    const std::string temporary = ".zelk-AbCdEf";
    for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TempDir dir;
        for (const char* name : users) WriteFile(dir / ("src/" + std::string(name)), "u");
        WriteFile(dir / "src/sub/b.txt", "b");
        const std::string project = dir / "p.zelk";
        WriteFile(project, "[OUTPUT]\nTITLE=index\nEXT=.html\nFOLDER=" + (dir / "src/") +
                               "\n[SOURCE]\nFOLDER=" + (dir / "src/") +
                               "\nSYSTEM=Y\n[TABLE]\nMODE=" + std::to_string(mode) +
                               "\n[CSS]\nEXTERN=Y\n");
        // The second build finds the pages, the style sheet and the lock of the first.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            WriteFile(dir / ("src/" + temporary), "left by a killed build");
            RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
            ASSERT_EQ(r.code, kExitBuilt) << r.err;
            EXPECT_FALSE(std::filesystem::exists(dir / ("src/" + temporary)));
            std::string pages;
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "src"))
                if (e.path().extension() == ".html") pages += ReadFile(e.path());
            for (const char* name : users) {
                const std::string file = std::filesystem::path(name).filename();
                EXPECT_TRUE(text::Contains(pages, file + "</a>")) << name;
                EXPECT_TRUE(std::filesystem::exists(dir / ("src/" + std::string(name)))) << name;
            }
            // A file's link text is its name, or in mode 1 its path.
            for (const std::string own :
                 {"index.html", "index-2.html", "index.css", ".zelk-lock", temporary.c_str()}) {
                EXPECT_FALSE(text::Contains(pages, ">" + own + "</a>")) << own;
                EXPECT_FALSE(text::Contains(pages, "/" + own + "</a>")) << own;
            }
            // Every file that a page links is there (the names here need no escaping).
            const std::string fileLink = "href=\"./";
            size_t linked = 0;
            for (size_t at = pages.find(fileLink); at != std::string::npos;
                 at = pages.find(fileLink, at + 1), ++linked) {
                const size_t from = at + fileLink.size();
                const std::string name = pages.substr(from, pages.find('"', from) - from);
                EXPECT_TRUE(std::filesystem::exists(dir / ("src/" + name))) << name;
            }
            EXPECT_GE(linked, std::size(users));
        }
    }
}

TEST(Startup, ControlCharactersOfAFolderNameAreEscapedInTheBuildsLine) {
    // A terminal would obey an escape sequence in a name; cron mails every line as it stands.
    TempDir dir;
    const std::string odd = "x\tname\x1b[2J";
    const struct {
        const char* key;
        std::string wanted;
    } cases[] = {
        {"SOURCE", "cannot list the source folder: " + (dir / "x\\tname\\033[2J/")},
        {"OUTPUT", "cannot open the output folder: " + (dir / "x\\tname\\033[2J/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::string project = WriteProject(dir);
        std::string text = ReadFile(project);
        const size_t at = text.find("FOLDER=", text.find(std::string("[") + c.key + "]")) + 7;
        text.replace(at, text.find('\n', at) - at, dir / (odd + "/"));
        WriteFile(project, text);
        RunResult r = RunZelkgen(dir, "/runsilent=" + ShellQuote(project));
        EXPECT_EQ(r.code, kExitBuildFailed);
        EXPECT_NE(r.err.find(c.wanted), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
