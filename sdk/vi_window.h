#pragma once
// What the video interface (sdk/vi.cpp) hands its window (sdk/vi_window.cpp)
// with each frame presented. Not part of the kit.
#include <cstdint>

// Shows an external frame buffer of nWidth x nLines pixels in the window,
// opening it (or resizing it to the frame) first; false when no window can
// be opened (no SDL2 in the build, no video driver), which is reported once
// on stderr.
bool VIHostShowInWindow(void const* pBuffer, uint32_t nWidth, uint32_t nLines);
// Closes the window when it is open.
void VIHostCloseWindow();
// Shows the text in the window's title bar when the window is open.
void VIHostSetWindowTitle(char const* pText);

// The input the window's events last left (they are read on the main thread
// as each frame is shown): remote buttons (WPAD_BUTTON_...) held on the
// keyboard, the stick its W, A, S and D keys push (each coordinate -1, 0 or
// 1, a diagonal scaled to length 1), and up to four game controllers, by the
// remote each drives, with their buttons as remote buttons and the left
// stick (-1 to 1, up positive).
constexpr int VI_HOST_WINDOW_CONTROLLERS = 4;
struct VIHostWindowInput {
    uint32_t nKeyHold = 0;
    float fKeyStick[2] = {0.0f, 0.0f};
    struct Controller {
        bool bConnected = false;
        uint32_t nHold = 0;
        float fStick[2] = {0.0f, 0.0f};
    } controllers[VI_HOST_WINDOW_CONTROLLERS];
};
// False, with no input, when no window is open.
bool VIHostGetWindowInput(VIHostWindowInput* pInput);
