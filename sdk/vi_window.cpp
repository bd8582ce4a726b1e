// The video interface's window: each frame presented, converted to RGB as a
// saved frame is (VIHostConvertFrame), is drawn one pixel for one into a
// window of the frame's size through SDL2's window surface, and the window's
// events are read; its close box is the power button
// (OSHostPressPowerButton). Built without SDL2, no window opens.
#include "sdk/vi_window.h"

#include "sdk/os.h"
#include "sdk/vi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(ENGINE_HAVE_SDL2)
#include <SDL.h>
#endif

namespace {

struct VIWindow {
#if defined(ENGINE_HAVE_SDL2)
    SDL_Window* pWindow = nullptr;
#endif
    bool bOpen = false;
    bool bFailed = false; // reported once
    uint32_t nShown = 0;
    std::vector<uint8_t> rgb;
};

VIWindow& Window()
{
    static VIWindow window;
    return window;
}

void Fail(VIWindow& window, char const* pWhy)
{
    if (!window.bFailed)
        std::fprintf(stderr, "vi: no window: %s\n", pWhy);
    window.bFailed = true;
}

#if defined(ENGINE_HAVE_SDL2)
bool Open(VIWindow& window, uint32_t nWidth, uint32_t nLines)
{
    // The window's own software surface: no renderer (and no graphics
    // driver with threads of its own) behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Fail(window, SDL_GetError());
        return false;
    }
    window.pWindow =
        SDL_CreateWindow("engine", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(nWidth), int(nLines), 0);
    if (!window.pWindow) {
        Fail(window, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    window.bOpen = true;
    return true;
}

// The close box presses the power button; other events pass.
void PollEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            OSHostPressPowerButton();
    }
}
#endif

} // namespace

bool VIHostShowInWindow(void const* pBuffer, uint32_t nWidth, uint32_t nLines)
{
    VIWindow& window = Window();
    if (!pBuffer || nWidth == 0 || nLines == 0)
        return false;
#if defined(ENGINE_HAVE_SDL2)
    if (!window.bOpen && (window.bFailed || !Open(window, nWidth, nLines)))
        return false;
    int nOldWidth = 0, nOldLines = 0;
    SDL_GetWindowSize(window.pWindow, &nOldWidth, &nOldLines);
    if (uint32_t(nOldWidth) != nWidth || uint32_t(nOldLines) != nLines)
        SDL_SetWindowSize(window.pWindow, int(nWidth), int(nLines));
    SDL_Surface* pSurface = SDL_GetWindowSurface(window.pWindow);
    if (!pSurface) {
        Fail(window, SDL_GetError());
        return false;
    }
    window.rgb.resize(size_t{nWidth} * nLines * 3);
    VIHostConvertFrame(pBuffer, nWidth, nLines, window.rgb.data());
    // The surface may be smaller than asked (a window manager's limits): the
    // frame's top left corner is shown.
    int const w = std::min(int(nWidth), pSurface->w), h = std::min(int(nLines), pSurface->h);
    if (SDL_MUSTLOCK(pSurface))
        SDL_LockSurface(pSurface);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB24, window.rgb.data(), int(nWidth) * 3, pSurface->format->format,
                      pSurface->pixels, pSurface->pitch);
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    SDL_UpdateWindowSurface(window.pWindow);
    ++window.nShown;
    PollEvents();
    return true;
#else
    Fail(window, "this build has no SDL2");
    return false;
#endif
}

void VIHostCloseWindow()
{
    VIWindow& window = Window();
#if defined(ENGINE_HAVE_SDL2)
    if (window.bOpen) {
        SDL_DestroyWindow(window.pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
#endif
    window = VIWindow{};
}

bool VIHostIsWindowOpen() { return Window().bOpen; }
uint32_t VIHostGetWindowFrameCount() { return Window().nShown; }

bool VIHostGetWindowPixel(uint32_t x, uint32_t y, uint8_t* pRgb)
{
#if defined(ENGINE_HAVE_SDL2)
    VIWindow& window = Window();
    if (!window.bOpen)
        return false;
    SDL_Surface* pSurface = SDL_GetWindowSurface(window.pWindow);
    if (!pSurface || x >= uint32_t(pSurface->w) || y >= uint32_t(pSurface->h))
        return false;
    if (SDL_MUSTLOCK(pSurface))
        SDL_LockSurface(pSurface);
    uint8_t const* p = static_cast<uint8_t const*>(pSurface->pixels) + size_t{y} * pSurface->pitch +
        x * pSurface->format->BytesPerPixel;
    uint32_t nPixel = 0;
    std::memcpy(&nPixel, p, pSurface->format->BytesPerPixel);
    SDL_GetRGB(nPixel, pSurface->format, &pRgb[0], &pRgb[1], &pRgb[2]);
    if (SDL_MUSTLOCK(pSurface))
        SDL_UnlockSurface(pSurface);
    return true;
#else
    (void)x, (void)y, (void)pRgb;
    return false;
#endif
}
