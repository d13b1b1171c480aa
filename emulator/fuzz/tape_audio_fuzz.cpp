// Any bytes as a sound file of a cassette: libsndfile's reading, the tape input's comparator,
// the choice of channel and the decoder stay inside their buffers and end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "media/cassette_signal.h"
#include "media/tape_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CassetteSignal signal;
    std::string problem;
    if (ReadAudioTapeBytes(data, size, signal, problem)) DecodeCassette(signal);
    return 0;
}
