// How the rewind history packs the difference between two moments: zstd on the desktop
// (board/zstd_packing, a library of its own that the desktop's entry point hands to start-up).
// A host without one keeps no history.
#pragma once

#include <cstddef>
#include <cstdint>

struct MomentPackingOps {
    // The most bytes Pack may need for size bytes.
    size_t (*Bound)(size_t size);
    // Packs size bytes into out; returns the packed size, 0 when it could not.
    size_t (*Pack)(uint8_t* out, size_t capacity, const uint8_t* in, size_t size);
    // Unpacks exactly size bytes into out; false when the packed bytes do not make them.
    bool (*Unpack)(uint8_t* out, size_t size, const uint8_t* in, size_t packed);
};
