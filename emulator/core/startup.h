// Start-up in its fixed order, the resets, the resumption of a snapshot, the host requests
// serviced between two instructions, and the one way out.
#pragma once

#include "core/cpu.h"

// The whole program: configuration, host devices, then the processor for good.
[[noreturn]] void RunQuorvane(int argc, char** argv, char** envp);

// Prepare the processor record so that CpuRun starts the machine afresh / where the
// snapshot read at start-up left it.
void ColdReset();
void RestartFromSnapshot();

// The snapshot-and-quit request: the program counter and status pushed, the snapshot area
// filled, the snapshot written, the program ended. Also what the events script's dump does
// with the menu open.
[[noreturn]] void SaveSnapshotAndQuit();

[[noreturn]] void ShutDown();
