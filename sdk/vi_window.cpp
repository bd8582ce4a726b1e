// The video interface's window: each frame presented, converted to RGB as a
// saved frame is (VIHostConvertFrame), is drawn one pixel for one into a
// window of the frame's size through SDL2's window surface, and the window's
// events are read; its close box is the power button
// (OSHostPressPowerButton). The keyboard and SDL's game controllers are read
// from the same events, on the same (main) thread, for the remotes
// (VIHostGetWindowInput, sdk/wpad.cpp). Built without SDL2, no window opens.
#include "sdk/vi_window.h"

#include "sdk/os.h"
#include "sdk/vi.h"
#include "sdk/wpad.h"

#include <algorithm>
#include <cmath>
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
    // Game controllers by the remote they drive, in the order they came.
    SDL_GameController* pControllers[VI_HOST_WINDOW_CONTROLLERS] = {};
#endif
    // Remote buttons held on the keyboard, and its stick keys held (KeyStick
    // bits).
    uint32_t nKeyHold = 0;
    uint32_t nKeyStick = 0;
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
        OSHostReport("no window (%s): the run goes on headless; a window needs SDL2 and a display", pWhy);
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
    // Without controllers the window still shows the frames and reads the
    // keyboard. Controllers are read whether the window has the focus or not
    // (a window of the offscreen driver never has it).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        OSHostReport("no game controllers (%s): the keyboard alone drives remote 0", SDL_GetError());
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

// The keyboard's remote buttons (docs/input.md, "Input in the window").
uint32_t KeyButton(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LEFT: return WPAD_BUTTON_LEFT;
    case SDLK_RIGHT: return WPAD_BUTTON_RIGHT;
    case SDLK_UP: return WPAD_BUTTON_UP;
    case SDLK_DOWN: return WPAD_BUTTON_DOWN;
    case SDLK_x: return WPAD_BUTTON_A;
    case SDLK_z: return WPAD_BUTTON_B;
    case SDLK_1: return WPAD_BUTTON_1;
    case SDLK_2: return WPAD_BUTTON_2;
    case SDLK_RETURN: return WPAD_BUTTON_PLUS;
    case SDLK_BACKSPACE: return WPAD_BUTTON_MINUS;
    case SDLK_HOME: return WPAD_BUTTON_HOME;
    default: return 0;
    }
}

// The keyboard's stick keys, each a bit of VIWindow::nKeyStick.
constexpr uint32_t kStickUp = 1, kStickDown = 2, kStickLeft = 4, kStickRight = 8;
uint32_t KeyStick(SDL_Keycode key)
{
    switch (key) {
    case SDLK_w: return kStickUp;
    case SDLK_s: return kStickDown;
    case SDLK_a: return kStickLeft;
    case SDLK_d: return kStickRight;
    default: return 0;
    }
}

// A game controller's buttons as remote buttons.
constexpr struct {
    SDL_GameControllerButton button;
    uint32_t nRemote;
} kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1},
    {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2},
    {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS},
    {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS},
    {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN},
};

// A stick axis (-32,768 to 32,767) as -1 to 1.
float StickAxis(SDL_GameController* pController, SDL_GameControllerAxis axis)
{
    return std::clamp(float(SDL_GameControllerGetAxis(pController, axis)) / 32767.0f, -1.0f, 1.0f);
}

// A controller that comes takes the first remote no controller drives (none
// past the fourth); one that goes frees its remote.
void AddController(VIWindow& window, int nDeviceIndex)
{
    for (SDL_GameController*& pSlot : window.pControllers) {
        if (!pSlot) {
            pSlot = SDL_GameControllerOpen(nDeviceIndex);
            return;
        }
    }
}

void RemoveController(VIWindow& window, SDL_JoystickID nInstance)
{
    for (SDL_GameController*& pSlot : window.pControllers) {
        if (pSlot && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pSlot)) == nInstance) {
            SDL_GameControllerClose(pSlot);
            pSlot = nullptr;
        }
    }
}

// The close box presses the power button; keys and controllers change the
// input; other events pass.
void PollEvents(VIWindow& window)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: OSHostPressPowerButton(); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                OSHostPressPowerButton();
            // Keys let go while the window had no focus are never reported.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                window.nKeyHold = window.nKeyStick = 0;
            break;
        case SDL_KEYDOWN:
            window.nKeyHold |= KeyButton(event.key.keysym.sym);
            window.nKeyStick |= KeyStick(event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            window.nKeyHold &= ~KeyButton(event.key.keysym.sym);
            window.nKeyStick &= ~KeyStick(event.key.keysym.sym);
            break;
        case SDL_CONTROLLERDEVICEADDED: AddController(window, event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: RemoveController(window, event.cdevice.which); break;
        default: break;
        }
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
    PollEvents(window);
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
        for (SDL_GameController* pController : window.pControllers)
            if (pController)
                SDL_GameControllerClose(pController);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_DestroyWindow(window.pWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
#endif
    window = VIWindow{};
}

void VIHostSetWindowTitle(char const* pText)
{
#if defined(ENGINE_HAVE_SDL2)
    VIWindow const& window = Window();
    if (window.bOpen)
        SDL_SetWindowTitle(window.pWindow, pText ? pText : "");
#else
    (void)pText;
#endif
}

bool VIHostIsWindowOpen() { return Window().bOpen; }

bool VIHostGetWindowInput(VIHostWindowInput* pInput)
{
    VIWindow const& window = Window();
    *pInput = VIHostWindowInput{};
    if (!window.bOpen)
        return false;
    pInput->nKeyHold = window.nKeyHold;
#if defined(ENGINE_HAVE_SDL2)
    // Opposite keys cancel; a diagonal pushes the stick as far as a straight
    // push does.
    auto const axis = [&](uint32_t nPlus, uint32_t nMinus) {
        return float((window.nKeyStick & nPlus) != 0) - float((window.nKeyStick & nMinus) != 0);
    };
    float const x = axis(kStickRight, kStickLeft);
    float const y = axis(kStickUp, kStickDown);
    float const fScale = x != 0.0f && y != 0.0f ? 1.0f / std::sqrt(2.0f) : 1.0f;
    pInput->fKeyStick[0] = x * fScale;
    pInput->fKeyStick[1] = y * fScale;
    for (int i = 0; i < VI_HOST_WINDOW_CONTROLLERS; ++i) {
        SDL_GameController* pController = window.pControllers[i];
        VIHostWindowInput::Controller& out = pInput->controllers[i];
        if (!pController)
            continue;
        out.bConnected = true;
        for (auto const& map : kControllerButtons)
            if (SDL_GameControllerGetButton(pController, map.button))
                out.nHold |= map.nRemote;
        // The remote's stick reads up as positive, SDL's down.
        out.fStick[0] = StickAxis(pController, SDL_CONTROLLER_AXIS_LEFTX);
        out.fStick[1] = -StickAxis(pController, SDL_CONTROLLER_AXIS_LEFTY);
    }
#endif
    return true;
}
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
