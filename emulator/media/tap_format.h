// The .tap file: the bytes the ROM's tape routines write, one program after another. Each
// program is three or more sync bytes 0x16, the 0x24 that ends them, nine header bytes, the
// name and its terminating zero, then the data from the start address to the end address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint8_t TapSync = 0x16;
inline constexpr uint8_t TapSyncEnd = 0x24;
inline constexpr int TapHeaderSize = 9;
// The ROM keeps at most 16 characters of a name; a longer run without a zero is no name.
inline constexpr size_t TapNameLimit = 255;

// The header as the ROM writes it: two bytes it does not use, the type, the auto-run flag,
// the end and start addresses (high byte first) and one more unused byte.
enum TapHeaderField : int {
    TapHeaderType = 2,
    TapHeaderAutoRun = 3,
    TapHeaderEndHigh = 4,
    TapHeaderEndLow = 5,
    TapHeaderStartHigh = 6,
    TapHeaderStartLow = 7,
};

struct TapProgram {
    size_t Offset;     // of its first sync byte in the file
    size_t DataOffset; // of its first data byte
    uint8_t Header[TapHeaderSize];
    std::string Name;
    std::vector<uint8_t> Data; // what the file holds of it, fewer than Claimed() when it ends early

    uint16_t Start() const {
        return static_cast<uint16_t>(Header[TapHeaderStartHigh] << 8 | Header[TapHeaderStartLow]);
    }
    uint16_t End() const {
        return static_cast<uint16_t>(Header[TapHeaderEndHigh] << 8 | Header[TapHeaderEndLow]);
    }
    // The bytes the ROM reads after the name: end - start + 1, none when the end lies before the
    // start (the ROM still stores one byte then: it compares after storing).
    size_t Claimed() const { return End() >= Start() ? size_t{End()} - Start() + 1 : 0; }
    bool AutoRun() const { return Header[TapHeaderAutoRun] != 0; }
};

// Whether the start of a file is such a stream: three or more sync bytes and the 0x24 that
// ends them, within its first 256 bytes (a little leading noise is common).
bool LooksLikeTapStream(const uint8_t* head, size_t size);

// "BASIC", "code", "array" or "type 0xNN", for listings.
std::string TapTypeName(uint8_t type);

struct TapContents {
    std::vector<TapProgram> Programs;
    // Empty when the file is whole; otherwise what is wrong, e.g. "program 2 (GAME) ends 1 byte
    // early" or "no program: no sync bytes followed by 0x24".
    std::string Problem;
    bool Damaged; // a header or name cut short, or no program at all: nothing past it can be read
};

// Reads the programs as the ROM's loader does: past each program's data it looks for the next
// sync run. A program whose data the file cuts short is kept with what there is.
TapContents ReadTap(const uint8_t* bytes, size_t size);

// The .tap bytes of one program: three sync bytes, 0x24, the header, the name and the data.
// The header's addresses are made to fit the data.
std::vector<uint8_t> TapProgramBytes(const std::string& name, uint8_t type, bool autoRun, uint16_t start,
                                     const uint8_t* data, size_t size);
