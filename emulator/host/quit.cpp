#include "host/quit.h"

#include <cstdio>
#include <cstdlib>

#include "board/machine_state.h"
#include "board/snapshot.h"
#include "core/cpu.h"
#include "host/display.h"
#include "host/event_recording.h"
#include "host/host_timing.h"
#include "host/machine_sound.h"
#include "host/video_recording.h"
#include "media/disk_image.h"
#include "media/tape.h"

// Set when a snapshot the user asked for could not be written: the run then ends with
// SnapshotNotWrittenStatus, whichever way it ends.
static bool SnapshotNotWritten;

void SaveSnapshotAndQuit() {
    CaptureSnapshot();
    if (SaveSnapshot()) ShutDown();
    // The machine's state would be lost with the process: it goes on instead, as if the key
    // had not been pressed (SaveSnapshot has said why on the console).
    Cpu.S = static_cast<uint8_t>(Cpu.S + 3);
    SnapshotNotWritten = true;
}

void ShutDown() {
    // Every track a disk operating system changed is in its image before the program ends.
    FlushDiskImages();
    StopVideoRecording();
    // The window (or the headless display) closes when the program leaves.
    DisplayClose();
    TimingStop();
    SoundClose();
    CloseTapeFiles();
    FinishEventRecording();
    std::fflush(stdout);
    std::exit(SnapshotNotWritten ? SnapshotNotWrittenStatus : 0);
}
