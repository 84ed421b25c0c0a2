#include <iostream>
#include <string>
#include <vector>

#include "app/Startup.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return RunStartup(args, std::cerr);
}
