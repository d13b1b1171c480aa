#pragma once
// The editor's main window, "ORVEL Map Editor".

// Creates the application and the main window and runs its event loop; returns the exit status.
int RunEditorWindow(int argc, char** argv);
