// The sound output without a device: it plays at once into nothing, keeping a count of what it
// took and its last samples.
#include <cstring>

#include "host/sound_output.h"

HeadlessSoundRecord HeadlessSound;

static bool HeadlessSoundOpen(char*, size_t) {
    HeadlessSound.SamplesTaken = 0;
    HeadlessSound.LastCount = 0;
    return true;
}

static void HeadlessSoundQueue(const uint8_t* samples, uint32_t count) {
    HeadlessSoundRecord& h = HeadlessSound;
    h.SamplesTaken += count;
    if (count >= HeadlessSoundKept) {
        std::memcpy(h.Last, samples + (count - HeadlessSoundKept), HeadlessSoundKept);
        h.LastCount = HeadlessSoundKept;
        return;
    }
    const uint32_t keep = h.LastCount + count <= HeadlessSoundKept ? h.LastCount : HeadlessSoundKept - count;
    std::memmove(h.Last, h.Last + (h.LastCount - keep), keep);
    std::memcpy(h.Last + keep, samples, count);
    h.LastCount = keep + count;
}

static void HeadlessSoundClear() {}
static uint32_t HeadlessSoundQueuedBytes() {
    return 0;
}
static void HeadlessSoundClose() {}

const SoundOutputOps HeadlessSoundOutput = {HeadlessSoundOpen, HeadlessSoundQueue, HeadlessSoundClear,
                                            HeadlessSoundQueuedBytes, HeadlessSoundClose};
