// The window tests' entry point: the toolkit started once for all tests, an event loop kept
// active around them, log messages to standard error instead of message boxes, failed
// toolkit assertions as test failures, the desktop's "open" replaced by a recorder, and the
// update check kept off the network.
#include <gtest/gtest.h>
#include <signal.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestUtil.h"
#include "WindowTestUtil.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// path as one argument of a desktop entry's Exec key: in double quotes, with the characters
// that stay special inside them escaped, then the backslashes doubled as the key's string
// value requires; a percent sign is written twice, so that it is no field code.
std::string DesktopExecWord(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

// A fake xdg-open first in PATH, also named by BROWSER, and registered as the desktop's only
// handler of web addresses and pages, all appending their arguments to one record file; a
// launch through the desktop entry also appends them to a second record. The
// desktop sees no other application (own XDG data and configuration folders, the system's
// shared data without its applications), so that no test can start a real browser: a fake that
// cannot run leaves the record empty and fails the test.
void InstallFakeDesktop(const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    fs::path bin = scratch / "fakebin";
    fs::create_directories(bin);
    fs::path record = scratch / "opened.txt";
    fs::path entryRecord = scratch / "opened-by-entry.txt";
    fs::path script = bin / "xdg-open";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nif [ \"$1\" = --desktop-entry ]; then\n    shift\n"
            << "    for a in \"$@\"; do printf '%s\\n' \"$a\" >> "
            << ShellQuote(entryRecord.string()) << " || exit 1; done\nfi\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " << ShellQuote(record.string())
            << " || exit 1; done\n";
    }
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const char* oldPath = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str(), 1);
    setenv("BROWSER", script.c_str(), 1);

    fs::path data = scratch / "xdg-data";
    fs::path config = scratch / "xdg-config";
    fs::path systemData = scratch / "xdg-system-data";
    fs::path systemConfig = scratch / "xdg-system-config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    fs::create_directories(systemData);
    fs::create_directories(systemConfig);
    // The system's shared data (file types, settings schemas, icons, themes) without its
    // applications.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/share", ec)) {
        if (entry.path().filename() == "applications") continue;
        fs::create_directory_symlink(entry.path(), systemData / entry.path().filename(), ec);
    }
    {
        std::ofstream out(data / "applications/zelkfake.desktop");
        out << "[Desktop Entry]\nType=Application\nName=Recorder\nExec="
            << DesktopExecWord(script.string())
            << " --desktop-entry "
               "%u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n";
    }
    {
        std::ofstream out(config / "mimeapps.list");
        out << "[Default Applications]\nx-scheme-handler/http=zelkfake.desktop\n"
               "x-scheme-handler/https=zelkfake.desktop\ntext/html=zelkfake.desktop\n";
    }
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", systemData.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", systemConfig.c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "xdg-cache").c_str(), 1);
    // The single-instance lock and socket of this run, shared with the programs it starts.
    fs::path run = scratch / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

// The scratch folders of earlier runs (named by process id) whose process has ended; a
// folder is kept while its run lasts, as WebKit's helper processes still write into it.
void RemoveScratchOfEndedRuns(const std::filesystem::path& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (kill(static_cast<pid_t>(std::stol(name)), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::filesystem::path scratch = wintest::ScratchDir();
    RemoveScratchOfEndedRuns(scratch.parent_path());
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    InstallFakeDesktop(scratch);
    // Every start checks for an update; here it goes to a closed port on this machine and fails
    // at once, instead of reaching out to the network. Tests of the check set their own server.
    setenv("ZELK_UPDATE_BASE", "https://127.0.0.1:9", 1);

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "window tests: the toolkit cannot start (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond.utf8_str().data() << " " << msg.utf8_str().data()
                      << " in " << func.utf8_str().data() << " at " << file.utf8_str().data() << ":"
                      << line;
    });
    wxInitAllImageHandlers();
    int result = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
