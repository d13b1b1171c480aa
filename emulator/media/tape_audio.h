// Cassettes recorded as sound (WAV, AIFF, FLAC and what else libsndfile reads): each channel
// goes through the tape input (tape_input.h) into the signal the Oric sees. A signal is written
// back as a WAV to play into a real Oric. The browser's quorvane has no libsndfile: there these
// refuse with a line saying how to make a tape of the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/cassette_signal.h"

// The signatures of the sound files quorvane takes for cassette recordings: WAV (RIFF and RF64),
// AIFF, FLAC and Ogg.
inline bool LooksLikeSoundFile(const uint8_t* head, size_t size) {
    const auto at = [&](size_t offset, const char* text) {
        return size >= offset + 4 && std::memcmp(head + offset, text, 4) == 0;
    };
    return (at(0, "RIFF") && at(8, "WAVE")) || at(0, "RF64") ||
           (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "fLaC") || at(0, "OggS");
}

inline constexpr int AudioTapeMinRate = 8000;
inline constexpr int AudioTapeMaxRate = 192000;

// Reads a recording file. The channel whose signal gives the more of the ROM's programs is
// taken (the louder one when neither holds any). False with the reason in problem ("not a
// sound file libsndfile reads", "has a sample rate of 4000 Hz; ...") when it cannot be used.
bool ReadAudioTape(const char* path, CassetteSignal& signal, std::string& problem);

// The same from the bytes of such a file in memory.
bool ReadAudioTapeBytes(const uint8_t* bytes, size_t size, CassetteSignal& signal, std::string& problem);

// A mono 16-bit WAV of the signal: a square wave, the high level positive, at 44100 samples a
// second unless another rate is asked for. Written beside the name first, then renamed.
inline constexpr int AudioTapeWriteRate = 44100;
bool WriteAudioTape(const char* path, const CassetteSignal& signal, std::string& problem,
                    int rate = AudioTapeWriteRate);
