// The sound chip's samples on their way out of the machine.
#include "host/machine_sound.h"

#include <cstdio>

#include "devices/ay_sound.h"
#include "host/sound_output.h"
#include "media/visible_text.h"
#include "media/wav_recorder.h"

SoundDeviceWriter SoundDeviceWrite;
bool SoundMuted;
SoundMaking SoundMakingRule = SoundMaking::AsTheHostHas;
// A video recording takes every frame's samples.
static bool KeptSynthesising;

static_assert(SampleRate == SoundOutputRate && SampleRate == WavSampleRate,
              "the chip's samples reach the device and the recording at their own rate");

static bool FrameIsSteady() {
    for (int k = 1; k < SamplesPerFrame; ++k) {
        if (SampleBuffer[k] != SampleBuffer[0]) return false;
    }
    return true;
}

void SoundWriteFrame() {
    // The recording keeps the emulated machine's time line: every frame goes in, silent or not.
    if (WavRecording()) WavWriteFrame(SampleBuffer, SamplesPerFrame);
    if (SoundDeviceWrite == nullptr || SoundMuted || FrameIsSteady()) return;
    SoundDeviceWrite(SampleBuffer, SamplesPerFrame);
}

// Set whenever SoundOpen leaves the machine without an audio device.
static char DeviceProblem[256] = "no sound device was opened";

bool SoundOpen(const SoundOutputOps* audioDevice) {
    if (!audioDevice && SoundDeviceWrite == nullptr)
        std::snprintf(DeviceProblem, sizeof DeviceProblem, "a headless run opens none");
    if (audioDevice) {
        char error[256];
        if (SoundOutputOpen(*audioDevice, error, sizeof error)) {
            SoundDeviceWrite = SoundOutputQueue;
        } else {
            std::snprintf(DeviceProblem, sizeof DeviceProblem, "%s", error);
            // The emulation runs on silently; said once, whatever asks for the device again.
            // Flushed now: standard output is redirected later.
            static bool told = false;
            if (!told) std::printf("Can't open the sound device: %s\n", Visible(error).Text);
            told = true;
            std::fflush(stdout);
        }
    }
    const bool device = SoundMakingRule == SoundMaking::AsTheHostHas ? SoundDeviceWrite != nullptr
                                                                     : SoundMakingRule == SoundMaking::Always;
    SoundOn = device || WavRecording() || KeptSynthesising;
    return SoundOn;
}

void SoundKeepSynthesising(bool keep) {
    KeptSynthesising = keep;
    const bool was = SoundOn;
    SoundOn = SoundDeviceWrite != nullptr || WavRecording() || KeptSynthesising;
    if (!was && SoundOn) AyStartSynthesis();
}

void SoundClose() {
    SoundOutputClose();
    SoundDeviceWrite = nullptr;
    WavClose();
    SoundOn = KeptSynthesising;
}

void SoundWriteStream(const uint8_t* samples, uint32_t count, uint32_t rate) {
    if (SoundDeviceWrite == nullptr || SoundMuted) return;
    ResampleStream(samples, count, rate, SoundDeviceWrite);
}

void SoundToggle() {
    // Without an audio device there is nothing to mute.
    if (SoundDeviceWrite == nullptr) return;
    SoundMuted = !SoundMuted;
    // Muting silences at once: what is already queued is dropped.
    if (SoundMuted) SoundOutputClear();
}

bool SoundAudible() {
    return SoundDeviceWrite != nullptr && !SoundMuted;
}

const char* SoundDeviceProblem() {
    return SoundDeviceWrite != nullptr ? "" : DeviceProblem;
}
