// Start-up of the program: the single-instance rule and the choice between the silent
// command-line build and the interactive window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

/// Exit codes of a silent run.
enum ExitCode : int {
    kExitBuilt = 0,           // the index was built
    kExitBuildFailed = 1,     // a page could not be written, the source could not be listed
    kExitNothingToBuild = 2,  // bad command line, project missing or incomplete, no usable lock
    kExitOtherInstance = 3,   // another instance holds the lock, or a build writes the output
};

/// The command line as one text: the arguments joined by single spaces.
std::string JoinCommandLine(const std::vector<std::string>& args);

/// The project path of a silent command line: whatever follows the first "/runsilent=" (the
/// switch found in any letter case), double quotes removed, trimmed; the path keeps its case.
/// Empty when there is no "/runsilent=".
std::string SilentProjectPath(const std::string& commandLine);

/// True when the command line asks for a silent run ("/runsilent" in any letter case).
bool IsSilentCommandLine(const std::string& commandLine);

/// What the options of a command line that is not silent ask for.
enum class OptionRequest {
    None,           // no option: the window opens (other words are ignored)
    Help,           // "-h" or "--help"
    Version,        // "-V" or "--version"
    UnknownOption,  // any other word that begins with "-"
};

/// The first option among args (the program's arguments, without its own name) and what it asks
/// for; option is that word. Only for a command line that IsSilentCommandLine does not take:
/// there everything after "/runsilent=" is the path, words that begin with "-" included.
struct OptionRead {
    OptionRequest request = OptionRequest::None;
    std::string option;
};
OptionRead ReadOptions(const std::vector<std::string>& args);

/// The text of "zelkgen --help": both forms of the command line, the options, the exit codes
/// and where the documentation is; lines end in "\n".
std::string UsageText();

/// The text of "zelkgen --version": the program's name and its version, one line.
std::string VersionText();

/// Runs a silent build of the project at path on this thread. Every failure is one line on err.
/// Returns one of the exit codes.
int RunSilentBuild(const std::string& projectPath, std::ostream& err);

class SingleInstance;

/// The interactive program: runs the main window while instance holds the lock; returns the
/// exit code. Registered by the entry point, so that the start-up needs no toolkit.
using WindowRunner = int (*)(SingleInstance& instance, std::ostream& err);

/// Sets the runner of the interactive start (none: an interactive start says the window is
/// not available and exits 2).
void SetWindowRunner(WindowRunner runner);

/// True when a display is named (DISPLAY or WAYLAND_DISPLAY is set and not empty).
bool HasDisplay();

/// The whole start-up for a command line (args[0] is the program): help and version go to out,
/// every failure is one line on err. Returns the process's exit code.
int RunStartup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
