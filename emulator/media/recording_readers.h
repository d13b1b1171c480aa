// The readers of cassette recordings that only the desktop builds: sound files (WAV, AIFF,
// FLAC, Ogg) through libsndfile, and CSW files, whose version 2 compresses through zlib. The
// desktop's entry point hands them to start-up (DesktopRecordingReaders, in the desktop's own
// media library beside qv_media); the browser has neither library, and there a recording put on
// the deck is refused with a line saying how to play it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CassetteSignal;

struct RecordingReadersOps {
    // ReadAudioTape (media/tape_audio.h).
    bool (*ReadSound)(const char* path, CassetteSignal& signal, std::string& problem);
    // ReadCsw (media/csw_file.h).
    bool (*ReadCsw)(const uint8_t* bytes, size_t size, CassetteSignal& signal, std::string& problem);
};

// What the tape reads recordings with; null until start-up sets it (none: refused).
extern const RecordingReadersOps* RecordingReaders;

// libsndfile's and zlib's, on the desktop.
extern const RecordingReadersOps DesktopRecordingReaders;
