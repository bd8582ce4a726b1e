#pragma once
// The kit's video interface on this host: the video mode, the frame buffer
// shown, the black screen and the retrace.
//
// The retrace comes at the console's rate (59.94 a second) from the host's
// steady clock: VIWaitForRetrace sleeps until the next one. The test face
// replaces the clock with a virtual one, on which each wait returns at once
// and counts one retrace; it records what is shown and the frames presented
// (a flush that changes the buffer shown).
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
// The cable's progressive capability (default 0: none).
void VIHostSetDTVStatus(uint32_t nStatus);
// The frame buffer shown since the last flush (null before any).
void* VIHostGetShownBuffer();
bool VIHostIsBlack();
bool VIHostIsDimmingEnabled();
// Flushes that changed the buffer shown.
uint32_t VIHostGetFrameCount();
GXRenderModeObj const* VIHostGetMode();
// Back to the state before VIInit; the virtual retrace stays as set.
void VIHostReset();
