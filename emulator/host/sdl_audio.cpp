#include "host/sdl_audio.h"

#include <SDL.h>

#include "devices/ay_sound.h"

// 0 while closed.
static SDL_AudioDeviceID AudioDevice;

// 256 samples at 25600 a second: the device asks for more every 10 ms.
static constexpr Uint16 DeviceBufferSamples = 256;

bool SdlAudioOpen() {
    if (AudioDevice != 0) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_U8;
    wanted.channels = 1;
    wanted.samples = DeviceBufferSamples;
    wanted.callback = nullptr; // fed by SDL_QueueAudio
    // No changes allowed: SDL converts to whatever the hardware wants.
    AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (AudioDevice == 0) {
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
