// The cassette interface: the relay (VIA port B bit 6), the recorded output (port B bit 7,
// toggled by timer 1) and the input edges on CB1.
#pragma once

#include <cstdint>
#include <cstdio>

// Mirrors bit 6 of the VIA's port B as last seen by TapeRelayChanged.
extern bool TapeRelayOn;

// Called with the new port B pins whenever a port B write leaves bit 6 different from TapeRelayOn.
void TapeRelayChanged(uint8_t portB);

// Called on every timer-1 expiry that toggles PB7, before the toggle.
void TapeOutputSample();

// Signal mode and the one mounted tape, switched and changed from the menu.
inline constexpr int TapeNameSize = 256; // 255 characters and the terminator
struct MountedTapeRecord {
    FILE* File;
    bool ReadOnly;
    char Name[TapeNameSize];
};
extern MountedTapeRecord MountedTape;
extern bool TapeSignalMode;
extern bool TapeRecording;
extern bool TapeSoundPlaying;

// Open: read-write, else read-only; false with nothing mounted when neither works.
bool OpenTape(const char* name);
void CloseTape();
// Creates (or empties) "________" in the current folder and mounts it.
bool NewTape();
void ProtectTape();
void UnprotectTape();
// On: the ROM's tape routines are left as they are; off: the fast-mode traps go back in.
void SetSignalMode(bool on);
// Plays the mounted tape through the sound device until a key is pressed.
void PlayTapeSound();
