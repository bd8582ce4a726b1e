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
