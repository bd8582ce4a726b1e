// The sound device: SDL2's audio output, fed by the mixer through SDL's own
// queue (SDL_QueueAudio), so no callback of ours runs on SDL's audio thread.
// Built without SDL2, no device opens.
#include "sdk/ax_device.h"

#include "sdk/ax.h"
#include "sdk/os.h"

#include <cstdio>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

#if defined(ENGINE_HAVE_SDL2)
SDL_AudioDeviceID s_device = 0;
#endif
bool s_bFailed = false; // reported once

// The most the queue may hold: a quarter of a second of stereo pairs.
constexpr uint32_t kMaxQueuedBytes = AX_SAMPLE_RATE / 4 * 4;

void Fail(char const* pWhy)
{
    if (!s_bFailed)
        OSHostReport("no sound device (%s): the run goes on silent; --ax-wav=PATH keeps its sound", pWhy);
    s_bFailed = true;
}

} // namespace

bool AXHostOpenDevice()
{
#if defined(ENGINE_HAVE_SDL2)
    if (s_device != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Fail(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = AX_SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    // SDL converts to what the device takes.
    s_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (s_device == 0) {
        Fail(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(s_device, 0);
    return true;
#else
    Fail("this build has no SDL2");
    return false;
#endif
}

void AXHostCloseDevice()
{
#if defined(ENGINE_HAVE_SDL2)
    if (s_device != 0) {
        SDL_CloseAudioDevice(s_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_device = 0;
    }
#endif
}

bool AXHostPlayOnDevice(int16_t const* pStereo, uint32_t nSamples)
{
#if defined(ENGINE_HAVE_SDL2)
    uint32_t const nBytes = nSamples * 4;
    if (s_device == 0 || SDL_GetQueuedAudioSize(s_device) + nBytes > kMaxQueuedBytes)
        return false;
    return SDL_QueueAudio(s_device, pStereo, nBytes) == 0;
#else
    (void)pStereo, (void)nSamples;
    return false;
#endif
}
