#include "board/zstd_packing.h"

#include <zstd.h>

namespace {

constexpr int CompressionLevel = 1;

// One context each way for the whole run: the history packs a moment every few frames.
ZSTD_CCtx* Compressor;
ZSTD_DCtx* Decompressor;

size_t Bound(size_t size) {
    return ZSTD_compressBound(size);
}

size_t Pack(uint8_t* out, size_t capacity, const uint8_t* in, size_t size) {
    if (!Compressor) Compressor = ZSTD_createCCtx();
    if (!Compressor) return 0;
    const size_t packed = ZSTD_compressCCtx(Compressor, out, capacity, in, size, CompressionLevel);
    return ZSTD_isError(packed) ? 0 : packed;
}

bool Unpack(uint8_t* out, size_t size, const uint8_t* in, size_t packed) {
    if (!Decompressor) Decompressor = ZSTD_createDCtx();
    if (!Decompressor) return false;
    const size_t made = ZSTD_decompressDCtx(Decompressor, out, size, in, packed);
    return !ZSTD_isError(made) && made == size;
}

} // namespace

const MomentPackingOps ZstdMomentPacking = {Bound, Pack, Unpack};
