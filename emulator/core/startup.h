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

// The snapshot-and-quit request: the snapshot captured and written and the program ended; when
// the snapshot cannot be written the machine goes on as it was. Also what the events script's
// dump does with the menu open.
void SaveSnapshotAndQuit();

// How long the snapshot key waits, at most, for a disk command to finish.
inline constexpr uint32_t SnapshotWaitFrames = 50;

// The snapshot area filled as the snapshot key fills it: the status and the program counter
// pushed on the emulated stack (S moves down by 3), the registers, the VIA, the video mode and
// the scheduler recorded. Writing the file is the caller's.
void CaptureSnapshot();

// The exit status of a run in which a snapshot asked for (F9) could not be written; the
// machine went on running after it.
inline constexpr int SnapshotNotWrittenStatus = 2;

// Exits with status 0, or SnapshotNotWrittenStatus.
[[noreturn]] void ShutDown();
