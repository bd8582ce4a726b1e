#pragma once
// The kit's video interface on this host: the video mode, the frame buffer
// shown, the black screen and the retrace.
//
// The retrace comes at the console's rate (59.94 a second) from the host's
// steady clock: VIWaitForRetrace sleeps until the next one. The test face
// replaces the clock with a virtual one, on which each wait returns at once
// and counts one retrace; it records what is shown and the frames presented
// (a flush that changes the buffer shown).
//
// Saving frames: on request (--vi-save-frames, below) each frame presented
// in a range is written as a PNG file: the buffer shown, the video mode's
// frame-buffer width x external-frame-buffer lines of YUV 4:2:2 (as the
// display copy writes them, sdk/gx/DisplayCopy.h), converted to 8-bit RGB by
// the arithmetic documented there; a black screen saves black.
#include <cstdint>

struct GXRenderModeObj;

// Cable types (VIGetDTVStatus): 1 when the cable can carry progressive video.
// Scan modes (VIGetScanMode): 0 interlaced, 1 non-interlaced, 2 progressive.
constexpr uint32_t VI_INTERLACE = 0;
constexpr uint32_t VI_NON_INTERLACE = 1;
constexpr uint32_t VI_PROGRESSIVE = 2;
// Fields (VIGetNextField).
constexpr uint32_t VI_FIELD_ABOVE = 1;
constexpr uint32_t VI_FIELD_BELOW = 0;

void VIInit();
// Applies a render mode (its scan mode and sizes) at the next flush.
void VIConfigure(GXRenderModeObj const* pMode);
// Makes the pending settings (mode, next frame buffer, black) take effect.
void VIFlush();
void VIWaitForRetrace();
void VISetNextFrameBuffer(void* pBuffer);
void VISetBlack(bool bBlack);
void VIEnableDimming(bool bEnable);
uint32_t VIGetDTVStatus();
uint32_t VIGetScanMode();
uint32_t VIGetNextField();
uint32_t VIGetRetraceCount();

// ---------------------------------------------------------------------------
// Test face

// With the virtual retrace, waits return at once; each counts one retrace.
void VIHostSetVirtualRetrace(bool bVirtual);
// Called on the waiting thread after each virtual retrace is counted (null:
// none); returns the previous hook. The deterministic mode's clock moves
// through it (sdk/virtual_time.h).
using VIHostRetraceHook = void (*)();
VIHostRetraceHook VIHostSetRetraceHook(VIHostRetraceHook pHook);
// The cable's progressive capability (default 0: none).
void VIHostSetDTVStatus(uint32_t nStatus);
// The frame buffer shown since the last flush (null before any).
void* VIHostGetShownBuffer();
bool VIHostIsBlack();
bool VIHostIsDimmingEnabled();
// Flushes that changed the buffer shown.
uint32_t VIHostGetFrameCount();
GXRenderModeObj const* VIHostGetMode();
// Back to the state before VIInit, no frames saved; the virtual retrace and
// its hook stay as set.
void VIHostReset();

// ---------------------------------------------------------------------------
// Saved frames

// Reads the option --vi-save-frames=FIRST-LAST:FOLDER (frames FIRST to LAST),
// =FIRST-:FOLDER (FIRST and every later one) or =N:FOLDER (frame N alone),
// frames counted from 1 as VIHostGetFrameCount counts them; the folder is
// made when missing and frame N is FOLDER/frame-NNNNNN.png (six digits).
// And the option --vi-window, which turns the window on (below), and
// --vi-frames=N, the frame limit (below). argv[0] and other arguments are
// skipped; the last such option holds. False, changing nothing, when an
// option is malformed (no folder, a range that does not start at 1 or later,
// or that ends before it starts; a frame limit that is not a number of 1 or
// more).
bool VIHostLoad(int argc, char const* const* argv);
// The same directly; a null or empty folder turns saving off.
void VIHostSetSaveFrames(uint32_t nFirst, uint32_t nLast, char const* pFolder);
// The frame limit: right after the N-th frame presented (as
// VIHostGetFrameCount counts them, saved and shown first) the power button is
// pressed once (OSHostPressPowerButton, sdk/os.h), so the game shuts down as
// on a host quit: status 0, the WAV file finished. 0 (the default) sets no
// limit; VIHostReset clears it.
void VIHostSetFrameLimit(uint32_t nFrames);
// Frames written since the last reset (a frame that could not be written is
// reported on stderr and not counted).
uint32_t VIHostGetSavedFrameCount();
// Converts an external frame buffer of nWidth x nLines pixels (lines of
// nWidth rounded up to 16, 2 bytes a pixel) into nWidth x nLines x 3 bytes of
// R, G, B, rows from the top; an odd last pixel takes its pair's first half.
void VIHostConvertFrame(void const* pBuffer, uint32_t nWidth, uint32_t nLines, uint8_t* pRgb);
// Converts an external frame buffer and writes it as an 8-bit RGB PNG file;
// false when the file cannot be written.
bool VIHostSaveFrame(void const* pBuffer, uint32_t nWidth, uint32_t nLines, char const* pHostPath);

// ---------------------------------------------------------------------------
// The window

// With the window on, each frame presented is also shown in a window: the
// picture a saved frame holds (the buffer shown converted to RGB, black for
// a black screen), one pixel for one, in a window of the video mode's
// frame-buffer width x external-frame-buffer lines. It opens at the first
// frame presented. Builds with SDL2 have it (ENGINE_HAVE_SDL2); tests run
// SDL2's offscreen driver (SDL_VIDEODRIVER=offscreen). When no window can be
// opened (no SDL2, no display) that is said once on stderr and the run goes
// on without it. The window's close box presses the power button
// (OSHostPressPowerButton, sdk/os.h). VIHostReset closes it and turns it
// off.
void VIHostSetWindow(bool bShow);
bool VIHostIsWindowOpen();
// Frames shown in the window since it opened.
uint32_t VIHostGetWindowFrameCount();
// The window's pixel (x, y) as 3 bytes R, G, B; false outside it or with no
// window open.
bool VIHostGetWindowPixel(uint32_t x, uint32_t y, uint8_t* pRgb);
