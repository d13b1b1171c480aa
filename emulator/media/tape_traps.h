// The patches of the loaded BASIC ROM that hand its tape routines to the emulator.
#pragma once

void InstallTapeTraps();
