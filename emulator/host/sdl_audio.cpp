#include "host/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "host/sound_output.h"

// 0 while closed.
static SDL_AudioDeviceID AudioDevice;

// 256 samples at 25600 a second: the device asks for more every 10 ms.
static constexpr Uint16 DeviceBufferSamples = 256;

// ALSA, which SDL loads for its ALSA driver, writes its own diagnostics straight to standard
// error ("ALSA lib confmisc.c: cannot find card '0'" on a host without a sound card). It takes
// a handler for them; ours keeps them off the user's terminal, since the failure that matters
// is reported once, with SDL's reason. The library stays loaded so that SDL finds the handler
// in place.
static void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

static void QuietenAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(QuietAlsaMessage);
}

bool SdlAudioOpen(char* error, size_t errorSize) {
    if (AudioDevice != 0) return true;
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SoundOutputRate;
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = DeviceBufferSamples;
    wanted.callback = nullptr; // fed by SDL_QueueAudio
    // No changes allowed: SDL converts to whatever the hardware wants.
    AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (AudioDevice == 0) {
        std::snprintf(error, errorSize, "%s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(AudioDevice, 0);
    return true;
}

void SdlAudioQueue(const uint8_t* samples, uint32_t count) {
    if (AudioDevice == 0) return;
    // When the emulation runs ahead of the sound card (warp, clock drift) whole frames are
    // skipped rather than letting the sound fall behind the picture.
    if (SDL_GetQueuedAudioSize(AudioDevice) + count > MaxQueuedAudioBytes) return;
    // A frame that could not be queued is lost sound, not a reason to stop.
    SDL_QueueAudio(AudioDevice, samples, count);
}

void SdlAudioClear() {
    if (AudioDevice != 0) SDL_ClearQueuedAudio(AudioDevice);
}

uint32_t SdlAudioQueuedBytes() {
    return AudioDevice != 0 ? SDL_GetQueuedAudioSize(AudioDevice) : 0;
}

void SdlAudioClose() {
    if (AudioDevice == 0) return;
    SDL_CloseAudioDevice(AudioDevice);
    AudioDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SoundOutputOps SdlSoundOutput = {SdlAudioOpen, SdlAudioQueue, SdlAudioClear, SdlAudioQueuedBytes,
                                       SdlAudioClose};
