// The private /tmp in which tests run the program as cron starts it (RunInPrivateTmp): the
// program is reached there with everything it loads beside itself, wherever its build lies, also
// in the machine's /tmp that the private one covers (a checkout in /tmp is a common one).
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PrivateTmpTestUtil.h"
#include "TestUtil.h"
#include "app/Startup.h"
#include "wx/WindowModule.h"

namespace fs = std::filesystem;

namespace {

// What the program loads from its own folder and the one above it (the web extension's link,
// which the build makes only where the toolkit has the extension).
const std::vector<std::string> kCompanions = {"res/zelkload.html", kWindowModuleName,
                                              "../webkit2_extu-3.2.so"};

// For each companion, whether it lies beside program ("name there" or "name missing").
std::string CompanionsBeside(const fs::path& program) {
    std::string report;
    for (const std::string& name : kCompanions) {
        std::error_code error;
        const bool there = fs::exists(fs::symlink_status(program.parent_path() / name, error));
        report += name + (there ? " there\n" : " missing\n");
    }
    return report;
}

// A copy of the build's program with its companions in a fresh folder of the machine's /tmp
// (a blank in its name), laid out as the build lays them out; the program's path.
std::string CopyBuildInto(const TempDir& standIn) {
    const fs::path program = fs::canonical(ZELKGEN_PATH);
    const fs::path bin = fs::path(standIn.path()) / program.parent_path().filename();
    fs::create_directories(bin);
    fs::copy_file(program, bin / program.filename());
    fs::copy_file(program.parent_path() / kWindowModuleName, bin / kWindowModuleName);
    fs::copy(program.parent_path() / "res", bin / "res", fs::copy_options::recursive);
    const fs::path link = program.parent_path().parent_path() / "webkit2_extu-3.2.so";
    if (fs::is_symlink(link)) fs::copy_symlink(link, fs::path(standIn.path()) / link.filename());
    return bin / program.filename();
}

}  // namespace

// The program started in the private /tmp prints its version, finds its companions beside it,
// and /tmp there is the test's own: for the build where it lies, and for a copy of it in the
// machine's /tmp, which the private one covers.
TEST(PrivateTmp, TheProgramIsReachedWithWhatItLoadsWhereverTheBuildLies) {
    if (geteuid() != 0) GTEST_SKIP() << "a private /tmp needs root";
    const fs::path built = fs::canonical(ZELKGEN_PATH);
    ASSERT_TRUE(fs::exists(built.parent_path() / "res/zelkload.html"));
    ASSERT_TRUE(fs::exists(built.parent_path() / kWindowModuleName));
    struct statvfs tmpFs {};
    ASSERT_EQ(statvfs("/tmp", &tmpFs), 0);
    if (tmpFs.f_flag & ST_NOEXEC) GTEST_SKIP() << "the machine's /tmp runs no program";

    TempDir standIn("/tmp", "zelk build ");
    struct Case {
        const char* name;
        std::string program;
    } cases[] = {
        {"the build where it lies", ZELKGEN_PATH},
        {"a copy in the machine's /tmp", CopyBuildInto(standIn)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "tmp/private", "");
        const PrivateTmpRun run = RunInPrivateTmp(dir, c.program, [&](const std::string& program) {
            const RunResult r =
                RunProgram(dir, "", "--version >" + ShellQuote(dir / "out.txt"), "", program);
            return "code " + std::to_string(r.code) + "\n" + r.err + ReadFile(dir / "out.txt") +
                   CompanionsBeside(program) + (fs::exists("/tmp/private") ? "private" : "shared") +
                   " /tmp, the machine's " + (fs::exists(standIn.path()) ? "seen" : "covered");
        });
        if (!run.ran) GTEST_SKIP() << "no private /tmp: " << run.report;
        EXPECT_EQ(run.report, "code 0\n" + VersionText() + CompanionsBeside(c.program) +
                                  "private /tmp, the machine's covered");
    }
}
