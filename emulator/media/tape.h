// The cassette interface in signal mode: the relay, the recorded output, the level played back,
// and the one tape mounted from the menu. Signal mode records level recordings: the signal one
// level a bit, eight levels a byte, first level in the most significant bit, 1 the high level. It
// plays those, and also a .tap as the signal the Atmos ROM's CSAVE writes, and recordings of real
// cassettes (WAV, AIFF, FLAC, CSW): the tape is known by its content. On the Oric the board wires
// the relay to the VIA's PB6, the output to its PB7 (toggled by timer 1) and the played level to
// its CB1 input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/medium_file.h"

inline constexpr int TapeNameSize = 256; // 255 characters and the terminator

// Playback moves on one level every 208 cycles; recording samples the output every 200.
inline constexpr uint32_t TapeLevelCycles = 208;
inline constexpr uint32_t TapeSampleCycles = 200;
// The first level is read this long after the motor starts, and the end of the tape is
// looked at again this often.
inline constexpr uint32_t TapeMotorStartCycles = 50000;
inline constexpr uint32_t TapeEndRetryCycles = 1000000;

enum class TapeKind : uint8_t {
    Levels,    // a level recording, read and recorded onto
    Encoded,   // a .tap, played as the ROM's CSAVE would have written it
    Recording, // a recording of a cassette, played as the tape input hears it
};

struct MountedTapeRecord {
    FILE* File; // null when no tape is mounted
    TapeKind Kind;
    bool ReadOnly;           // always for a .tap and a recording: signal mode records level recordings
    bool LastWasWrite;       // the stream must be repositioned between reading and writing
    char Name[TapeNameSize]; // as given
    MediumPlaceRecord Place;
    bool WriteRefusalSaid; // a refused write of the recording has been reported
};
extern MountedTapeRecord MountedTape;

// Off at start: fast mode, the ROM's routines trapped.
extern bool TapeSignalMode;
// The menu's record switch; it is refused while the mounted tape is read-only.
extern bool TapeRecording;
// The relay as last set by TapeRelayChanged.
extern bool TapeRelayOn;
// On while the mounted tape is played as sound, for the menu to show.
extern bool TapeSoundPlaying;

struct TapeShifterRecord {
    uint8_t Byte;  // being played or assembled
    uint8_t Count; // bits left to play, or bits assembled
    uint8_t PreviousLevel;
    uint8_t Level;
    uint32_t LastOutputEdge; // the cycle the output was last sampled at
};
extern TapeShifterRecord TapeShifter;

// The mounted tape, as the menu uses it. Open tries read-write (unless asked for read-only, or
// the file is a .tap or a recording, which the deck only plays), then read-only (see
// OpenMediumFile); on failure nothing is mounted and TapeOpenProblem says why (a recording that
// cannot be read, say). New creates the first free name of "________", "_______1" ...
// "_______9" in the current folder (an existing file is never reused) and says why when none
// can be made.
bool OpenTape(const char* name, bool readOnly = false);
const std::string& TapeOpenProblem();
void CloseTape();
bool NewTape();
// On the open tape itself, which stays where it stood (see ProtectMediumFile).
void ProtectTape();
void UnprotectTape();
// Where the mounted tape stands, in bytes (0 without a tape), its length, and moving it.
long TapePosition();
long TapeLength();
void MoveTape(long position);
// Switches recording, unless that would record onto a read-only tape; answers the new state.
bool ToggleTapeRecording();

// The programs the mounted tape holds in the ROM's format, as a .tap (a level recording's and
// a recording's decoded, a .tap's own), and whether the tape still holds one after where it
// stands now.
const std::vector<uint8_t>& MountedTapePrograms();
bool MountedTapeHasMoreParts();

// Where the tape stands for a snapshot, exactly: a level recording's byte, the time in cycles
// of a .tap or a recording. Resuming puts it back there, at the machine's cycle the snapshot
// was taken at (the motor pulling it on from then if the relay is closed).
uint32_t TapeSnapshotPosition();
void ResumeTapeAt(uint32_t position, uint32_t cycle);

// Signal mode on takes the traps out of the ROM; off puts them back.
void SetTapeSignalMode(bool on);

// --tape FILE: mounted at start, and what a fast-mode load without a name reads (for a
// recording, the programs it decodes to). Prints a message and answers false when the file
// opens neither way or cannot be played; MountTapeForLoading says nothing.
bool UseTapeOption(const char* name);
bool MountTapeForLoading(const char* name);

// What the cassette interface is wired to, filled by the board when it wires the machine.
// Until then nothing is: the played level and the recorder's stop reach nothing.
struct TapeWiringRecord {
    // The level played from the tape changed: a rising (to high) or falling edge.
    void (*PlayedEdge)(bool rising);
    // The recorder stopped: the output it records from is left high.
    void (*OutputLeftHigh)();
};
extern TapeWiringRecord TapeWiring;

// Called with the new port pins (the relay in bit 6) whenever the relay's line differs from
// TapeRelayOn.
void TapeRelayChanged(uint8_t portB);

// Called before every change of the recorded output with the level it held until then.
void TapeOutputSample(uint8_t level);

// The playback clock, run by the media event while the relay is on; it sets MediaCountdown again.
void TapeBitClock();

// The tape as sound: 12 bytes of the mounted tape from where it stands as 96 unsigned 8-bit
// samples at 4800 a second, 0x40 for a high level and 0xC0 for a low one. Past the end of the
// tape (or without one) the levels are high.
inline constexpr int TapeSoundBlockSamples = 96;
inline constexpr int TapeSoundRate = 4800;
void TapeSoundBlock(uint8_t (&samples)[TapeSoundBlockSamples]);

// What playing the tape as sound needs from the menu and the sound output.
struct TapeSoundHost {
    bool (*Audible)();                                // the sound switch is on and a device open
    bool (*KeyDown)();                                // the menu's key poll (it pumps host input)
    void (*Refresh)();                                // redraws the tape position
    bool (*SetRate)(int samplesPerSecond);            // false when the output cannot take it
    void (*Write)(const uint8_t* samples, int count); // returns when the samples are queued
};
// Plays the mounted tape (signal mode, not recording, sound audible) until a key is pressed;
// first waits for the keys to be released.
void PlayTapeSound(const TapeSoundHost& host);

// Closes the mounted tape and the fast-mode files, completing a save in progress (at quitting).
void CloseTapeFiles();
