// Placeholder until the tape is built: the relay state, and the mounted tape of signal mode
// as the menu opens, creates, closes and protects it.
#include "media/tape.h"

#include <sys/stat.h>

#include <cstring>

#include "media/tape_traps.h"
#include "panel/menu_keys.h"

bool TapeRelayOn = false;
MountedTapeRecord MountedTape;
bool TapeSignalMode;
bool TapeRecording;
bool TapeSoundPlaying;

// Outside signal mode only the relay state is kept.
void TapeRelayChanged(uint8_t portB) {
    TapeRelayOn = (portB & 0x40) != 0;
}

void TapeOutputSample() {}

bool OpenTape(const char* name) {
    CloseTape();
    MountedTape.ReadOnly = false;
    MountedTape.File = std::fopen(name, "r+b");
    if (!MountedTape.File) {
        MountedTape.File = std::fopen(name, "rb");
        MountedTape.ReadOnly = true;
    }
    if (!MountedTape.File) {
        MountedTape.ReadOnly = false;
        return false;
    }
    std::snprintf(MountedTape.Name, sizeof MountedTape.Name, "%s", name);
    return true;
}

void CloseTape() {
    if (MountedTape.File) std::fclose(MountedTape.File);
    MountedTape.File = nullptr;
    MountedTape.Name[0] = '\0';
}

bool NewTape() {
    CloseTape();
    MountedTape.ReadOnly = false;
    MountedTape.File = std::fopen("________", "w+b");
    if (!MountedTape.File) return false;
    std::snprintf(MountedTape.Name, sizeof MountedTape.Name, "%s", "________");
    return true;
}

static void ReopenWithMode(mode_t mode) {
    if (!MountedTape.File) return;
    char name[TapeNameSize];
    std::snprintf(name, sizeof name, "%s", MountedTape.Name);
    CloseTape();
    chmod(name, mode);
    OpenTape(name);
}

void ProtectTape() {
    ReopenWithMode(0444);
}

void UnprotectTape() {
    ReopenWithMode(0644);
}

void SetSignalMode(bool) {}

// Without the tape's sound output there is nothing to play: the keys are let go of first.
void PlayTapeSound() {
    while (ReadMenuKey() != MenuKey::None) MenuIdleStep();
}
