#include "app/Startup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "data/AppData.h"
#include "data/Version.h"
#include "job/Work.h"
#include "platform/FileIo.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "platform/Text.h"

namespace {

constexpr const char* kSilentSwitch = "/runsilent";

WindowRunner g_windowRunner = nullptr;
constexpr const char* kSilentSwitchWithPath = "/runsilent=";

// A silent build has no window: what would be a message box is one line on standard error.
class SilentObserver : public IBuildObserver {
public:
    explicit SilentObserver(std::ostream& err) : err_(err) {}
    void SetCounter(CounterField, uint64_t) override {}
    void ShowError(const std::string& message, const std::string&,
                   const std::string& reason) override {
        err_ << "zelkgen: " << text::Trim(text::ReplaceAll(message, "\n", " "))
             << (reason.empty() ? "" : ": ") << reason << "\n";
    }
    void BuildEnded() override {}
    void FolderNotListed(const std::string& path, int error) override {
        err_ << "zelkgen: cannot list " << text::EscapeControls(path) << ": "
             << std::strerror(error) << "\n";
    }

private:
    std::ostream& err_;
};

}  // namespace

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += args[i];
    }
    return line;
}

bool IsSilentCommandLine(const std::string& commandLine) {
    return text::Contains(text::ToLowerAscii(commandLine), kSilentSwitch);
}

OptionRead ReadOptions(const std::vector<std::string>& args) {
    struct Known {
        const char* shortName;
        const char* longName;
        OptionRequest request;
    };
    static const Known kKnown[] = {
        {"-h", "--help", OptionRequest::Help},
        {"-V", "--version", OptionRequest::Version},
    };
    for (const std::string& word : args) {
        if (word.empty() || word[0] != '-') continue;
        for (const Known& k : kKnown)
            if (word == k.shortName || word == k.longName) return {k.request, word};
        return {OptionRequest::UnknownOption, word};
    }
    return {};
}

std::string UsageText() {
    // An installed program (PREFIX/lib/zelkgen/bin/zelkgen) names the documents that the same
    // install put in PREFIX/share/doc/zelkgen/; a program run from its build names the source.
    std::string documents =
        "Documentation: README.md and docs/project-file.md in the source of zelkgen;\n"
        "\"cmake --install\" puts them in PREFIX/share/doc/zelkgen/.\n";
    const std::string programFolder = folders::ProgramFolderOf(folders::ExecutablePath());
    constexpr std::string_view kInstalledFolder = "lib/zelkgen/bin/";
    if (programFolder.ends_with(kInstalledFolder)) {
        const std::string docFolder =
            programFolder.substr(0, programFolder.size() - kInstalledFolder.size()) +
            "share/doc/zelkgen/";
        std::error_code error;
        if (std::filesystem::is_regular_file(docFolder + "README.md", error))
            documents =
                "Documentation: README.md and docs/project-file.md in\n  " + docFolder + "\n";
    }
    return "Usage: zelkgen /runsilent=PROJECT\n"
           "       zelkgen\n"
           "       zelkgen -h | --help | -V | --version\n"
           "\n"
           "zelkgen turns a folder tree into static HTML index pages.\n"
           "\n"
           "  /runsilent=PROJECT  build the index that the project file PROJECT describes,\n"
           "                      without a window; the switch may stand anywhere, in any\n"
           "                      letter case, and everything after \"=\" is the path, blanks\n"
           "                      and words that begin with \"-\" included\n"
           "  (no option)         open the settings window (needs a display); words that do\n"
           "                      not begin with \"-\" are ignored\n"
           "  -h, --help          show this help and exit\n"
           "  -V, --version       show the program's name and version and exit\n"
           "\n"
           "Exit codes (all but 0 come with one line on standard error that says why):\n"
           "  0  the index was built\n"
           "  1  the build failed (a page, the source folder or the output folder)\n"
           "  2  nothing to build (command line, project file, lock folder or display);\n"
           "     --help and --version that cannot write to standard output\n"
           "  3  another instance runs, or another build writes the output folder\n"
           "\n" +
           documents;
}

std::string VersionText() {
    return std::string("zelkgen (") + kProductName + ") " + ProgramVersionText() + "\n";
}

std::string SilentProjectPath(const std::string& commandLine) {
    size_t at = text::ToLowerAscii(commandLine).find(kSilentSwitchWithPath);
    if (at == std::string::npos) return {};
    std::string path = commandLine.substr(at + std::strlen(kSilentSwitchWithPath));
    return text::Trim(text::ReplaceAll(path, "\"", ""));
}

int RunSilentBuild(const std::string& projectPath, std::ostream& err) {
    g_appData.m_bSilent = true;
    g_appData.LoadConfig();

    // The project loader reads a missing file as defaults; a silent run says so instead.
    // Only a regular file is read: a pipe would wait for ever, a device could give bytes
    // without end.
    int readErr = 0;
    std::string bytes;
    // Every name a line shows has its control characters escaped: one message, one line.
    const std::string shownPath = text::EscapeControls(projectPath);
    if (projectPath.empty() || !ReadRegularFile(projectPath, kMaxIniFileSize, &bytes, &readErr)) {
        err << "zelkgen: ";
        if (projectPath.empty())
            err << "no project file given after /runsilent=";
        else if (readErr == EINVAL)
            err << "the project file is not a regular file: " << shownPath;
        else if (readErr == EFBIG)
            err << "the project file is larger than " << (kMaxIniFileSize >> 20)
                << " MiB: " << shownPath;
        else
            err << "cannot read the project file: " << shownPath << ": " << std::strerror(readErr);
        err << "\n";
        return kExitNothingToBuild;
    }
    // The bytes just read are the project; the file is not read a second time.
    const std::optional<IniFile> file = IniFile::FromBytes(bytes);
    g_appData.LoadProject(projectPath, "RUN", file ? &*file : nullptr);

    const CProjectSettings& p = g_appData.m_project;
    struct Required {
        const std::string& value;
        const char* key;
    } required[] = {
        {p.m_strSourceFolder, "SOURCE/FOLDER"},
        {p.m_strOutputFolder, "OUTPUT/FOLDER"},
        {p.m_strOutputTitle, "OUTPUT/TITLE"},
        {p.m_strOutputExt, "OUTPUT/EXT"},
    };
    for (const Required& r : required) {
        if (r.value.empty()) {
            // The loader reads a file in an encoding it does not know as one without keys.
            int loadErr = 0;
            if (!IniFile::Load(projectPath, &loadErr) && loadErr == EILSEQ) {
                err << "zelkgen: the project file's encoding is not one that zelkgen reads "
                       "(UTF-8, or UTF-16LE with its byte-order mark): "
                    << shownPath << "\n";
            } else {
                err << "zelkgen: the project does not set " << r.key << ": " << shownPath << "\n";
            }
            return kExitNothingToBuild;
        }
    }

    // The page's name must not lead out of the output folder (see IsPlainPageName).
    if (!IsPlainPageName(p.m_strOutputTitle, p.m_strOutputExt)) {
        err << "zelkgen: OUTPUT/TITLE and OUTPUT/EXT must make one plain file name (no \"/\", "
               "no NUL, not \".\" or \"..\"): "
            << shownPath << "\n";
        return kExitNothingToBuild;
    }

    // The build writes pages for the four output modes only; any other mode would scan the
    // tree and end without a page, as if the index had been built.
    if (p.m_nMode < 0 || p.m_nMode > 3) {
        // Named as the file has it: the number read from it may be cut to the range of an int
        // or end before the first character that is no digit. A value of a thousand digits is
        // named by its start.
        constexpr size_t kShownChars = 40;
        const std::optional<std::string> written = file ? file->Get("TABLE", "MODE") : std::nullopt;
        std::string shown = written ? *written : std::to_string(p.m_nMode);
        const std::string cut = text::TruncateCodePoints(shown, kShownChars);
        if (cut.size() < shown.size()) shown = cut + "...";
        err << "zelkgen: the project's output mode TABLE/MODE=" << text::EscapeControls(shown)
            << " is not one of 0 to 3: " << shownPath << "\n";
        return kExitNothingToBuild;
    }

    // A page name that the output folder's file system cannot hold would fail the build only
    // after the whole scan (see PageNamesFit): the names known before the scan are checked
    // here, the longest folder page by the build once the scan has counted the folders.
    const size_t nameMax = folders::MaxNameSize(OutputFolderPath(p));
    if (!PageNamesFit(p, nameMax)) {
        err << "zelkgen: OUTPUT/TITLE and OUTPUT/EXT make page names of up to "
            << LongestPageNameSize(p) << " bytes, longer than the " << nameMax
            << " that the output folder's file system allows: " << shownPath << "\n";
        return kExitNothingToBuild;
    }

    SilentObserver observer(err);
    CWork work(BuildInputsOf(g_appData), &observer);
    work.m_bCancel = false;
    work.BuildIndex();
    if (work.m_bOutputBusy) return kExitOtherInstance;
    if (work.m_bPageNamesRefused) return kExitNothingToBuild;
    return work.m_bFailed ? kExitBuildFailed : kExitBuilt;
}

int RunStartup(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string commandLine = JoinCommandLine(args);
    bool silent = IsSilentCommandLine(commandLine);

    // Help, version and a mistyped option are answered before any lock or window: they need
    // neither, and an option that is not known must not open a window as if it were.
    if (!silent) {
        const std::vector<std::string> words(args.empty() ? args.end() : args.begin() + 1,
                                             args.end());
        const OptionRead option = ReadOptions(words);
        const auto print = [&](const std::string& text) -> int {
            out << text << std::flush;
            if (out) return 0;
            err << "zelkgen: cannot write to standard output\n";
            return kExitNothingToBuild;
        };
        switch (option.request) {
            case OptionRequest::Help:
                return print(UsageText());
            case OptionRequest::Version:
                return print(VersionText());
            case OptionRequest::UnknownOption:
                err << "zelkgen: unknown option: " << text::EscapeControls(option.option)
                    << " (see zelkgen --help)\n";
                return kExitNothingToBuild;
            case OptionRequest::None:
                break;
        }
    }

    // A lock held by another instance: an interactive start asks the running window to come
    // to the front and ends, a silent one is refused. A lock that cannot be taken for any other
    // reason (the lock file cannot be opened or locked) means nothing else runs: the start
    // says why and builds nothing.
    SingleInstance instance;
    std::string whyNot;
    // A folder that another user made or may change is not used at all: not even to tell a
    // window there to come forward.
    if (instance.FolderUnusable()) {
        instance.Acquire(&whyNot);
        err << "zelkgen: " << text::EscapeControls(whyNot) << "\n";
        return kExitNothingToBuild;
    }
    if (!instance.Acquire(&whyNot)) {
        if (!instance.HeldByAnother()) {
            err << "zelkgen: " << text::EscapeControls(whyNot) << "\n";
            return kExitNothingToBuild;
        }
        instance.SignalRunningInstance();
        if (!silent) return 0;
        err << "zelkgen: " << text::EscapeControls(whyNot) << "\n";
        return kExitOtherInstance;
    }

    if (silent) {
        if (!text::Contains(text::ToLowerAscii(commandLine), kSilentSwitchWithPath)) {
            err << "zelkgen: usage: zelkgen /runsilent=PROJECT\n";
            return kExitNothingToBuild;
        }
        return RunSilentBuild(SilentProjectPath(commandLine), err);
    }

    if (!g_windowRunner) {
        err << "zelkgen: the settings window is not available in this build; use "
               "/runsilent=PROJECT\n";
        return kExitNothingToBuild;
    }
    if (!HasDisplay()) {
        err << "zelkgen: no display for the window (DISPLAY and WAYLAND_DISPLAY are not set); "
               "use /runsilent=PROJECT to build without one\n";
        return kExitNothingToBuild;
    }
    return g_windowRunner(instance, err);
}

void SetWindowRunner(WindowRunner runner) { g_windowRunner = runner; }

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}
