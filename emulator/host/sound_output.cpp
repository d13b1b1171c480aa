#include "host/sound_output.h"

#include <cstring>

static const SoundOutputOps* ActiveOutput;

bool SoundOutputOpen(const SoundOutputOps& ops, char* error, size_t errorSize) {
    SoundOutputClose();
    if (!ops.Open(error, errorSize)) return false;
    ActiveOutput = &ops;
    ResetStreamResampler();
    return true;
}

void SoundOutputClose() {
    if (!ActiveOutput) return;
    ActiveOutput->Close();
    ActiveOutput = nullptr;
}

bool SoundOutputIsOpen() {
    return ActiveOutput != nullptr;
}

void SoundOutputQueue(const uint8_t* samples, uint32_t count) {
    if (ActiveOutput) ActiveOutput->Queue(samples, count);
}

void SoundOutputClear() {
    if (ActiveOutput) ActiveOutput->Clear();
}

uint32_t SoundOutputQueuedBytes() {
    return ActiveOutput ? ActiveOutput->QueuedBytes() : 0;
}

namespace {
uint32_t StreamRate;
// How far the current input sample has been emitted, in units of 1 / StreamRate output samples.
uint32_t StreamPhase;
} // namespace

void ResetStreamResampler() {
    StreamRate = 0;
    StreamPhase = 0;
}

void ResampleStream(const uint8_t* samples, uint32_t count, uint32_t rate,
                    void (*sink)(const uint8_t* samples, uint32_t count)) {
    if (rate == 0 || rate > SoundOutputRate) return;
    if (rate != StreamRate) {
        StreamRate = rate;
        StreamPhase = 0;
    }
    uint8_t out[1024];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Each input sample stands for SoundOutputRate / rate output samples; the remainder
        // carries over, so the output never drifts from the stream's clock.
        StreamPhase += SoundOutputRate;
        while (StreamPhase >= rate) {
            StreamPhase -= rate;
            out[n++] = samples[i];
            if (n == sizeof out) {
                sink(out, n);
                n = 0;
            }
        }
    }
    if (n > 0) sink(out, n);
}
