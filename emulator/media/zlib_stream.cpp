#include "media/zlib_stream.h"

#include <zlib.h>

#include <algorithm>

bool InflateZlib(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out,
                 std::string& problem) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        problem = "cannot be uncompressed";
        return false;
    }
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(std::min<size_t>(size, 0xFFFFFFFF));
    uint8_t buffer[65536];
    int status;
    do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
    } while (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        problem = status == Z_MEM_ERROR ? "uncompresses to more than any cassette holds"
                                        : "has a damaged compressed stream";
        return false;
    }
    return true;
}

bool DeflateZlib(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out) {
    uLongf packed = compressBound(static_cast<uLong>(bytes.size()));
    out.resize(packed);
    if (compress2(out.data(), &packed, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) !=
        Z_OK)
        return false;
    out.resize(packed);
    return true;
}
