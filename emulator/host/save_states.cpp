#include "host/save_states.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "board/rewind_history.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "devices/floppy_controller.h"
#include "devices/keyboard.h"
#include "host/display.h"
#include "host/event_recording.h"
#include "host/event_script.h"
#include "host/host_keys.h"
#include "host/host_timing.h"
#include "host/message_line.h"
#include "media/settings.h"

namespace {

enum : int {
    CodeDelete = 111,
    CodeHome = 102,
    CodeEnd = 107,
    CodeInsert = 110,
};

// How long a save waits, at most, for a disk write to finish.
constexpr uint32_t SaveWaitFrames = 50;

struct SaveStatesRecord {
    uint32_t NextMoment = 0; // the frame event from which the history's next moment is due
    int ChosenSlot = 1;
    int SaveSlot = 0; // asked for, 0 when not
    // Asked for by a key: a recording gets what it did. What the events file or the menu's keys
    // asked for is made again by the replay of that file or those keys.
    bool SaveByKey = false;
    bool LoadByKey = false;
    uint32_t SaveAskedAt = 0;
    int LoadSlot = 0;
    int RewindSteps = 0; // asked for by the events file
};
SaveStatesRecord States;

// A sector or track being written lives in the track buffer until its last byte, and the
// image gets it only then: a state taken in between would resume with the track as the image
// holds it, the bytes written so far lost. A read resumes from its place in the track.
bool DiskWriting() {
    const FloppyControllerRecord& d = FloppyController;
    return Settings.DiskControllerPresent &&
           ((d.TransferActive && (d.TransferCommand & 0xE0) == 0xA0) || d.WriteTrackActive);
}

bool RewindKeyHeld() {
    return KeyStates[CodeDelete] != 0;
}

void Tell(const std::string& line) {
    ShowMessageLine(line);
}

// A load refused is said on the console too, as a dropped file refused is (a save's failure is
// said there by the snapshot writer).
void TellRefusal(const std::string& line) {
    ShowMessageLine(line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::string SlotStatus(int slot) {
    std::time_t when;
    if (!StateSlotSaved(slot, &when)) return "Slot " + std::to_string(slot) + ": empty";
    char at[32];
    std::strftime(at, sizeof at, "%Y-%m-%d %H:%M", std::localtime(&when));
    return "Slot " + std::to_string(slot) + ": saved " + at;
}

std::string SecondsBack(int steps) {
    char text[64];
    std::snprintf(text, sizeof text, "Rewind: %.1f s back",
                  steps * static_cast<double>(RewindStepFrames) / 50);
    return text;
}

// The key held: a step at once, then one a fifth of a second, the picture of each shown, until
// it is released (or the run is to end).
int RewindWhileHeld() {
    int steps = 0;
    bool oldestTold = false;
    // The window shows each step at a person's pace even in a warp run.
    const bool warp = WarpMode;
    if (!DisplaySettings.Headless) WarpMode = false;
    while (RewindKeyHeld() && !(PendingRequests & ReqQuit)) {
        if (RewindOneMoment()) {
            ++steps;
            Tell(SecondsBack(steps));
        } else if (!oldestTold) {
            oldestTold = true;
            Tell(steps == 0 ? "Rewind: no history yet" : SecondsBack(steps) + " (the oldest kept)");
        }
        for (uint32_t tick = 0; tick < RewindStepFrames && RewindKeyHeld() && !(PendingRequests & ReqQuit);
             ++tick)
            HostIdleTick();
    }
    WarpMode = warp;
    return steps;
}

void Rewind() {
    int steps = 0;
    if (States.RewindSteps > 0) {
        for (; steps < States.RewindSteps && RewindOneMoment(); ++steps) {
        }
        Tell(steps > 0 ? SecondsBack(steps) : "Rewind: no history yet");
        States.RewindSteps = 0;
    }
    if (RewindKeyHeld()) {
        const int held = RewindWhileHeld();
        if (held > 0) RecordAction("rewind " + std::to_string(held));
    }
    // The moment gone back to is the newest; the next one follows a step later.
    States.NextMoment = FrameEventCount + RewindStepFrames;
}

// A save or a moment that waits for a disk write is taken at the next frame after it.
void SaveAsked() {
    if (DiskWriting() && FrameEventCount - States.SaveAskedAt < SaveWaitFrames) return;
    const int slot = States.SaveSlot;
    States.SaveSlot = 0;
    std::string message;
    if (SaveStateSlot(slot, message) && States.SaveByKey) RecordAction("save-state " + std::to_string(slot));
    Tell(message);
}

void LoadAsked() {
    const int slot = States.LoadSlot;
    States.LoadSlot = 0;
    std::string message;
    if (!LoadStateSlot(slot, message)) {
        TellRefusal(message);
        return;
    }
    if (States.LoadByKey) RecordAction("load-state " + std::to_string(slot));
    Tell(message);
}

} // namespace

void ConfigureSaveStates(bool window, bool scriptRewinds) {
    const bool keep = Settings.RewindSeconds > 0 && (window || Settings.RewindNamed || scriptRewinds);
    const int seconds = keep ? Settings.RewindSeconds : 0;
    SetRewindCapacity(static_cast<size_t>(seconds) * 50 / RewindStepFrames);
    States.NextMoment = 0;
}

uint32_t RewindMomentsKept() {
    return static_cast<uint32_t>(RewindCapacity());
}

bool IsSaveStateKey(int code) {
    return code == CodeDelete || code == CodeHome || code == CodeEnd || code == CodeInsert;
}

void SaveStateKey(int code, bool down) {
    // The menu has its own row for the slots.
    if (!down || MenuActive) return;
    switch (code) {
    case CodeDelete: RaiseRequest(ReqLeaveRun); break;
    case CodeInsert:
        RequestStateSave(States.ChosenSlot);
        States.SaveByKey = true;
        break;
    case CodeHome:
        RequestStateLoad(States.ChosenSlot);
        States.LoadByKey = true;
        break;
    case CodeEnd:
        ChooseStateSlot(States.ChosenSlot % StateSlotCount + 1);
        Tell(SlotStatus(States.ChosenSlot));
        break;
    default: break;
    }
}

void RequestStateSave(int slot) {
    States.SaveByKey = false;
    States.SaveSlot = slot;
    States.SaveAskedAt = FrameEventCount;
    RaiseRequest(ReqLeaveRun);
}

void RequestStateLoad(int slot) {
    States.LoadByKey = false;
    States.LoadSlot = slot;
    RaiseRequest(ReqLeaveRun);
}

// Rewinds asked for in one frame add up; past what an int holds they are all the history anyway.
void RequestRewind(int steps) {
    States.RewindSteps = steps > INT_MAX - States.RewindSteps ? INT_MAX : States.RewindSteps + steps;
    RaiseRequest(ReqLeaveRun);
}

int ChosenStateSlot() {
    return States.ChosenSlot;
}

void ChooseStateSlot(int slot) {
    if (slot >= 1 && slot <= StateSlotCount) States.ChosenSlot = slot;
}

void SaveStatesFrame() {
    const bool momentDue = RewindCapacity() > 0 && FrameEventCount >= States.NextMoment;
    if (momentDue || States.SaveSlot || States.LoadSlot || States.RewindSteps || RewindKeyHeld())
        RaiseRequest(ReqLeaveRun);
}

void SaveStatesBetweenRuns() {
    if (States.RewindSteps > 0 || RewindKeyHeld()) Rewind();
    if (States.LoadSlot) LoadAsked();
    if (States.SaveSlot) SaveAsked();
    // A moment in the middle of a disk write is taken once the write is over.
    if (RewindCapacity() > 0 && FrameEventCount >= States.NextMoment) {
        if (DiskWriting()) return;
        TakeRewindMoment();
        States.NextMoment = FrameEventCount + RewindStepFrames;
    }
}
