// Placeholder until the window is built.
#include "window/form1.h"

#include <cstdio>

int RunEditorWindow(int, char**) {
    std::fputs("editor: the window is not built yet; use --export-map or --tile-usage (see --help)\n",
               stderr);
    return 1;
}
