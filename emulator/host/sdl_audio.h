// The desktop's audio output through SDL2 (SdlSoundOutput, a SoundOutputOps of
// host/sound_output.h): unsigned 8-bit mono at 25600 samples a second, fed one emulated frame
// (512 samples) at a time without ever waiting for the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/sound_output.h"

extern const SoundOutputOps SdlSoundOutput;

// At most this much sound waits in the queue, so the sound lags the picture by well under
// 100 ms (three frames, 60 ms, plus the device's own 10 ms buffer).
inline constexpr uint32_t MaxQueuedAudioBytes = 3 * 512;

// Starts SDL's audio alone (the display owns the rest of SDL). False, with SDL's reason in
// `error`, when the host has no usable audio device.
bool SdlAudioOpen(char* error, size_t errorSize);
// Queues the samples; a frame that would take the queue past MaxQueuedAudioBytes is skipped.
void SdlAudioQueue(const uint8_t* samples, uint32_t count);
// Drops whatever is queued and not yet played.
void SdlAudioClear();
// Bytes queued and not yet played; 0 while closed.
uint32_t SdlAudioQueuedBytes();
void SdlAudioClose();
