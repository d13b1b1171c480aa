// The machine's sound on the host: the sound chip's frames and the tape's stream sent to the
// audio device (host/sound_output) and to the --wav recording, and the F2 switch that mutes the
// device. SoundOn (devices/ay_sound) follows whether the samples go anywhere.
#pragma once

#include <cstdint>

struct SoundOutputOps;

// Where SoundWriteFrame sends a frame that is not silent, and SoundWriteStream its resampled
// stream; SoundOutputQueue (host/sound_output.h) while an audio device is open, else null.
using SoundDeviceWriter = void (*)(const uint8_t* samples, uint32_t count);
extern SoundDeviceWriter SoundDeviceWrite;

// Set by SoundToggle: the audio device gets nothing, while synthesis and a WAV recording go on.
extern bool SoundMuted;

// Whether the sound chip's samples are made: as the host has somewhere to send them, or, for a
// replayed recording, exactly when the recorded run made them, whatever this host's device. The
// generator's state, which snapshots keep, follows the samples made.
enum class SoundMaking : uint8_t { AsTheHostHas, Always, Never };
extern SoundMaking SoundMakingRule;

// Opens the host's audio device, the one the program's entry point named (none for a headless
// run: null). SoundOn is set when the device opened or a WAV recording is running (WavOpen
// comes first), or as SoundMakingRule says.
bool SoundOpen(const SoundOutputOps* audioDevice);
// Closes the audio device and finishes the WAV recording.
void SoundClose();
// Another taker of every frame's samples (a video recording) comes or goes: the frames are
// synthesised while the audio device, the WAV recording or such a taker wants them.
void SoundKeepSynthesising(bool keep);
// The frame the sound chip synthesised last (SampleBuffer), to the recording and the device.
void SoundWriteFrame();
// Another stream for the audio device, of `rate` unsigned 8-bit samples a second (the tape's
// signal played from the menu: 96 samples every 20 ms at 4800 a second), resampled to the
// device's 25600; muted with the chip. It plays while the machine stands, so it takes turns
// with the chip's frames instead of being mixed into them.
void SoundWriteStream(const uint8_t* samples, uint32_t count, uint32_t rate);
// F2 and the menu's sound item: mutes and unmutes the audio device.
void SoundToggle();
// What the menu shows as the sound switch: an audio device is open and not muted.
bool SoundAudible();
// Why there is no audio device, in a few words (SDL's reason, or that the run is headless);
// empty while one is open.
const char* SoundDeviceProblem();
