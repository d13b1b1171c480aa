// The editor program: the command line for build scripts, otherwise the window.

#include "command_line.h"
#include "window/form1.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help, --version, the commands and wrong arguments are answered here, before Qt looks for a display.
    CommandLine window;
    if (const std::optional<int> status = RunCommandLine(args, std::cout, std::cerr, &window)) return *status;
    // Without a display Qt would abort with a core dump; say what is missing instead.
    const auto set = [](const char* name) { return std::getenv(name) && *std::getenv(name); };
    if (!window.PlatformGiven && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) {
        std::cerr << "editor: the window needs a display (DISPLAY is not set); --export-map and "
                     "--tile-usage do not (editor --help)\n";
        return 1;
    }
    return RunEditorWindow(argc, argv, window.World);
}
