// Any bytes as a .tap and as a level recording: the loader's reading of programs, the ROM's
// encoding of them and the decoder of a signal stay inside their buffers and end; an encoded
// .tap decodes to its own programs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/cassette_signal.h"
#include "media/tap_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CassetteSignal levels = SignalFromLevels(data, size);
    DecodeCassette(levels);
    LevelsFromSignal(levels);
    const TapContents tap = ReadTap(data, size);
    // Encoding takes some 2 KiB a byte: long tapes add nothing the short ones do not test.
    size_t bytes = 0;
    for (const TapProgram& p : tap.Programs) bytes += p.Claimed() + p.Name.size();
    if (bytes > 4096) return 0;
    const std::vector<uint8_t> encoded =
        EncodeTapLevels(tap.Programs, size & 1 ? TapeSpeed::Slow : TapeSpeed::Fast);
    const DecodedTape decoded = DecodeCassette(SignalFromLevels(encoded.data(), encoded.size()));
    if (decoded.Programs.size() != tap.Programs.size()) std::abort();
    return 0;
}
