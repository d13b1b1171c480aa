// The cassette signal: the levels a tape plays into the Oric's tape input, as the times they
// change. Every tape the machine plays in signal mode becomes one: a level recording, a .tap
// encoded as the ROM's CSAVE writes it, a WAV or CSW recording of a real cassette. The decoder
// turns one back into the programs the ROM would load from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/tap_format.h"

// Times are processor cycles of the 1 MHz Oric. A signal holds at most this many: an hour and
// eleven minutes, more than a side of the longest cassettes.
inline constexpr uint32_t CassetteCyclesPerSecond = 1000000;
inline constexpr uint32_t CassetteMaxCycles = 0xFFFFFFF0;

struct CassetteSignal {
    uint8_t FirstLevel = 1;      // before the first change
    std::vector<uint32_t> Edges; // the cycles the level changes at, from the tape's start, rising
    uint32_t End = 0;            // where the tape ends, at or after the last change

    // The level at a time of the tape.
    uint8_t LevelAt(uint32_t cycle) const;
    // The first change after a time (Edges.size() when none).
    size_t NextEdge(uint32_t cycle) const;
};

// ---- level recordings: one level a bit, eight a byte, the first level in the top bit, each
// lasting 208 cycles; what signal mode records.
inline constexpr uint32_t LevelCycles = 208;

CassetteSignal SignalFromLevels(const uint8_t* bytes, size_t size);
// The level of each 208 cycles, taken in its middle; the last byte completed with high levels.
std::vector<uint8_t> LevelsFromSignal(const CassetteSignal& signal);

// ---- the ROM's encoding
enum class TapeSpeed : uint8_t {
    Fast, // 2400 baud: a 1 is two short half-periods (208 us), a 0 a short and a long one (416 us)
    Slow, // 300 baud: a 1 is 16 short half-periods, a 0 eight long ones
};

// The level recording that signal mode makes of the Atmos ROM's CSAVE saving each program of
// the tape in turn: the motor starting, 259 sync bytes, 0x24, the header and name, the ROM's
// pause, the data, the motor stopping. Data a program's header claims and the file lacks is
// sent as 0xFF, which is what fast mode gives the ROM past the end of a file.
std::vector<uint8_t> EncodeTapLevels(const std::vector<TapProgram>& programs, TapeSpeed speed);

// ---- decoding
struct DecodedProgram {
    uint32_t StartCycle; // the first of its sync bytes
    uint32_t EndCycle;   // after its last byte
    TapeSpeed Speed;
    std::vector<uint8_t> Bytes; // from the 0x24 on: header, name, data
    uint32_t BadBytes;          // bytes whose parity failed, kept as read
    bool Complete;              // every byte its header claims was read

    // The same program as a .tap holds it: three sync bytes, then Bytes.
    std::vector<uint8_t> TapBytes() const;
};

struct DecodedTape {
    std::vector<DecodedProgram> Programs;
    // Signal outside those programs: tone or data that is no ROM-format program (a leader that
    // leads nowhere, a custom loader's data), in cycles.
    uint32_t UnexplainedCycles = 0;

    // Every program read whole and without a parity error, nothing else on the tape but
    // silence and noise: the fast-mode loader gets what the signal would give the ROM.
    bool Standard() const;
    // The .tap of all the programs found, in the order of the tape.
    std::vector<uint8_t> Tap() const;
};

// Reads the programs as the ROM's loader would, whichever the polarity of the signal, at
// either speed, following a tape that runs a little fast or slow.
DecodedTape DecodeCassette(const CassetteSignal& signal);

// "0:12.5" for a time of the tape, for listings.
std::string CassetteTime(uint32_t cycle);
