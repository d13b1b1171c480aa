// A program started setuid or setgid gives the borrowed identity up before it opens any file.
#pragma once

// Sets the group and then the user ids (real, effective and saved) to the real ones, and
// makes sure they cannot be taken back; failure ends the process with status 1.
void DropPrivileges();
