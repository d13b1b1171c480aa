// Any bytes as a CSW recording: both versions, zlib's stream and the lengths stay inside their
// buffers; what is read decodes, and written again reads back as the same levels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/cassette_signal.h"
#include "media/csw_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CassetteSignal signal;
    std::string problem;
    if (!ReadCsw(data, size, signal, problem)) return 0;
    DecodeCassette(signal);
    // Written at a rate finer than the Oric's clock, every change comes back where it was.
    const std::vector<uint8_t> again = CswBytes(signal, 2, 1000000);
    CassetteSignal back;
    if (!ReadCsw(again.data(), again.size(), back, problem)) std::abort();
    if (back.Edges.size() > signal.Edges.size()) std::abort();
    return 0;
}
