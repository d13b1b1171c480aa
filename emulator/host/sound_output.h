// The host's sound output: an audio device or a headless twin behind one interface, as the
// display is. Each host has its own device (the desktop's SDL2 audio, host/sdl_audio; the
// browser's Web Audio, host/browser), which the program's entry point hands to start-up. The device plays
// unsigned 8-bit mono at 25600 samples a second; the sound chip's frames go there as they are, and a stream
// at another rate (the tape's 4800 levels a second) is resampled to it first.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t SoundOutputRate = 25600;

// One output; Open fills `error` with a one-line reason when it fails.
struct SoundOutputOps {
    bool (*Open)(char* error, size_t errorSize);
    // Takes samples at SoundOutputRate without ever waiting for the device.
    void (*Queue)(const uint8_t* samples, uint32_t count);
    // Drops whatever is queued and not yet played.
    void (*Clear)();
    // Bytes queued and not yet played.
    uint32_t (*QueuedBytes)();
    void (*Close)();
};
extern const SoundOutputOps HeadlessSoundOutput;

// Closes the output open before, then opens this one.
bool SoundOutputOpen(const SoundOutputOps& ops, char* error, size_t errorSize);
void SoundOutputClose();
bool SoundOutputIsOpen();

// Each does nothing (or answers 0) while no output is open.
void SoundOutputQueue(const uint8_t* samples, uint32_t count);
void SoundOutputClear();
uint32_t SoundOutputQueuedBytes();

// Resamples a stream of `rate` samples a second (1 to 25600) to the output's rate, holding
// each sample for its share of the output's samples, and hands every piece to `sink`. The
// phase is carried from call to call, so 96 samples at 4800 a second give exactly 512
// output samples, one emulated frame, call after call. A change of rate starts a new stream.
void ResampleStream(const uint8_t* samples, uint32_t count, uint32_t rate,
                    void (*sink)(const uint8_t* samples, uint32_t count));
// Forgets the phase of the stream resampled so far.
void ResetStreamResampler();

// What the headless output has taken since it was opened, and its last samples, for tests and
// tools that check the sound that would have been heard. A --headless run opens no output at
// all, so that it synthesises no sound unless it records one (--wav).
inline constexpr uint32_t HeadlessSoundKept = 4096;
struct HeadlessSoundRecord {
    uint64_t SamplesTaken;
    uint8_t Last[HeadlessSoundKept]; // the last min(SamplesTaken, HeadlessSoundKept) samples, oldest first
    uint32_t LastCount;
};
extern HeadlessSoundRecord HeadlessSound;
