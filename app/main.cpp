#include <dlfcn.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/FileIo.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "wx/WindowModule.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;

// Loads the window module beside the program and runs the main window. The module is loaded
// here, not linked, so that a silent build starts without the toolkit's libraries.
int RunWindow(SingleInstance& instance, std::ostream& err) {
    const std::string path =
        folders::ProgramFolderOf(folders::ExecutablePath()) + kWindowModuleName;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        err << "zelkgen: cannot load the window: " << text::EscapeControls(why ? why : path)
            << "\n";
        return kExitNothingToBuild;
    }
    auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
    if (!entry) {
        err << "zelkgen: cannot load the window: " << text::EscapeControls(path)
            << " has no entry point\n";
        return kExitNothingToBuild;
    }
    // The module stays loaded until the process ends: the toolkit's objects live that long.
    return entry(g_argc, g_argv, &instance, &err);
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    // The umask is read (which sets it for a moment) before any thread could make a file.
    ProcessUmask();
    SetWindowRunner(&RunWindow);
    std::vector<std::string> args(argv, argv + argc);
    return RunStartup(args, std::cout, std::cerr);
}
