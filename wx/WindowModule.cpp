// The entry point of the window module. The program loads the module only for an interactive
// start, so that a silent build never loads the toolkit and its libraries.
#include "wx/WindowModule.h"

#include "wx/WindowApp.h"

extern "C" __attribute__((visibility("default"))) int ZelkRunMainWindow(int argc, char** argv,
                                                                        SingleInstance* instance,
                                                                        std::ostream* err) {
    return zwx::RunMainWindow(argc, argv, *instance, *err);
}
