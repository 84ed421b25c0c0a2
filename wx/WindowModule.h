// The window module as the program's entry point loads it: a shared object beside the program
// with one C entry point. Holds no toolkit header, so the entry point needs none.
#pragma once

#include <iosfwd>

class SingleInstance;

/// File name of the window module, beside the program.
inline constexpr const char* kWindowModuleName = "zelkwindow.so";

/// Name of the module's entry point.
inline constexpr const char* kWindowEntryName = "ZelkRunMainWindow";

/// The module's entry point: runs the main window (see zwx::RunMainWindow) and returns the
/// program's exit code.
using WindowEntry = int (*)(int argc, char** argv, SingleInstance* instance, std::ostream* err);

extern "C" int ZelkRunMainWindow(int argc, char** argv, SingleInstance* instance,
                                 std::ostream* err);
