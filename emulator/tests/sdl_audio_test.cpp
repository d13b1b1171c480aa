// The SDL2 audio output, through SDL's dummy driver (which plays in real time into nothing) and
// through a driver name that does not exist, which stands for a host without sound.
#include "host/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/machine_wiring.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/ay_sound.h"
#include "host/machine_sound.h"
#include "media_test_support.h"

namespace {

bool DummyDriverBuiltIn() {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        if (std::string(SDL_GetAudioDriver(i)) == "dummy") return true;
    }
    return false;
}

class SdlAudio : public ::testing::Test {
  protected:
    void TearDown() override {
        SoundClose();
        SoundMuted = false;
        unsetenv("SDL_AUDIODRIVER");
    }
    static void UseDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

    // A frame with a tone in it, so that it is not left out as silence.
    static void FillToneFrame() {
        for (int k = 0; k < SamplesPerFrame; ++k) SampleBuffer[k] = (k / 52) % 2 ? 63 : 0;
    }
};

TEST_F(SdlAudio, AHostWithoutSoundRunsSilently) {
    UseDriver("no-such-audio-driver");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SoundOpen(&SdlSoundOutput));
    // The message names SDL's reason, which names the driver asked for.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Can't open the sound device: ", 0), 0u) << out;
    EXPECT_NE(out.find("no-such-audio-driver"), std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // Register writes other than to the I/O port are dropped.
    AyBusOperation(0xEE, 8);
    AyBusOperation(0xEC, 15);
    EXPECT_EQ(AyWriteCount, 0);
}

// On a host without a sound card ALSA writes a screenful of its own diagnostics to standard
// error; the user sees only our one line.
TEST_F(SdlAudio, TheAudioLibrarysChatterStaysOffTheTerminal) {
    bool alsa = false;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        alsa = alsa || std::string(SDL_GetAudioDriver(i)) == "alsa";
    if (!alsa) GTEST_SKIP() << "this SDL has no ALSA driver";
    const auto r = media_test::RunInChild([] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1); // no device, whatever the host has
        std::printf(SoundOpen(&SdlSoundOutput) ? "opened\n" : "");
    });
    if (r.output == "opened\n") GTEST_SKIP() << "ALSA opened a device here";
    // Our line, unless an earlier test of this program has said it already.
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
    EXPECT_LE(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST_F(SdlAudio, TheHeadlessHostOpensNoDevice) {
    UseDriver("dummy");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SoundOpen(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudio, FramesAreQueuedWithoutLettingTheLatencyGrow) {
    if (!DummyDriverBuiltIn()) GTEST_SKIP() << "this SDL has no dummy audio driver";
    UseDriver("dummy");
    ASSERT_TRUE(SoundOpen(&SdlSoundOutput));
    EXPECT_TRUE(SoundOn);
    EXPECT_TRUE(SoundAudible());
    FillToneFrame();
    SoundWriteFrame();
    EXPECT_GT(SdlAudioQueuedBytes(), 0u);
    // Much faster than the device plays: whole frames are skipped beyond three queued frames.
    for (int i = 0; i < 20; ++i) SoundWriteFrame();
    EXPECT_LE(SdlAudioQueuedBytes(), MaxQueuedAudioBytes);
    EXPECT_LT(SdlAudioQueuedBytes() * 1000 / SampleRate, 100u);

    SoundToggle();
    EXPECT_EQ(SdlAudioQueuedBytes(), 0u); // muting drops what is waiting
    SoundWriteFrame();
    EXPECT_EQ(SdlAudioQueuedBytes(), 0u);
    SoundToggle();
    SoundWriteFrame();
    EXPECT_GT(SdlAudioQueuedBytes(), 0u);

    SoundClose();
    EXPECT_FALSE(SoundOn);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(SdlAudioQueuedBytes(), 0u);
}

} // namespace
