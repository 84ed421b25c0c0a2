#include <iostream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "wx/WindowApp.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;

int RunWindow(SingleInstance& instance, std::ostream& err) {
    return zwx::RunMainWindow(g_argc, g_argv, instance, err);
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    SetWindowRunner(&RunWindow);
    std::vector<std::string> args(argv, argv + argc);
    return RunStartup(args, std::cerr);
}
