// The editor program: the command line for build scripts, otherwise the window.

#include "command_line.h"
#include "window/form1.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help, --version, the commands and wrong arguments are answered here, before Qt looks for a display.
    CommandLine window;
    if (const std::optional<int> status = RunCommandLine(args, std::cout, std::cerr, &window)) return *status;
    return RunEditorWindow(argc, argv, window.World);
}
