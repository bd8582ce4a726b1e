#pragma once
// The video front end that the rest of the engine calls: the frame protocol
// (PreFlip, BeginFrame, drawing, EndFrame, Flip), the frame number and the
// engine clock, screen sizes, viewport and scissor, the clear colour, the
// camera's projection and view, and fog.
//
// Frames are pipelined: while the graphics processor executes frame N the
// CPU builds frame N+1, and frame N is shown at the flip that ends frame
// N+1. Memory written per frame for the graphics processor is
// double-buffered and switches at each flip.
//
// Screen spaces: the frame buffer is 640 x 456 pixels; viewports and
// scissors are given in full-screen space, 854 x 480 on a 16:9 console and
// 640 x 480 otherwise, and scaled onto the frame buffer (not while a render
// target is selected: render targets draw in frame-buffer pixels).
#include "core/cTimeValue.h"
#include "platform/eColor.h"

class eCamera;
class eVertexShader;
struct mVec4;
class eIVideoRegisterInit;

class eVideo {
public:
    enum eVideoMode { VIDEO_MODE_DEFAULT = 0, VIDEO_MODE_1, VIDEO_MODE_2 };

    // Head of the registrants' circular list (null when empty).
    static eIVideoRegisterInit* s_pRegisterInit;
    // The frame number: from 1, never 0 or negative (after the largest int
    // it goes back to 1).
    static int s_nCurFrame;
    // Advanced at every flip by the frame time, in ticks of 1/600 s.
    static cTimeValue s_engineTime;
    // Statistics, added to by drawing code and reset at every flip.
    static int s_nRenderedStaticTris;
    static int s_nRenderedDynamicTris;
    static int s_nRenderedLines;
    static int s_nRenderedVerts;
    static int s_nDrawCalls;
    static int s_nDrawInfos;
    static int s_nDrawnLights;
    static int s_nVertexShaderSwitch;
    // Stored for others (the map stores it each draw; camera effects read it).
    static eViewport s_fullscreenViewport;
    static eVideoMode s_videoMode;

    // The frame protocol. PreFlip does nothing on this console; callers still
    // call it before drawing.
    static void PreFlip();
    static void BeginFrame();
    static void EndFrame();
    // Waits for the previous frame's draw-done, caps the frame rate, shows
    // the buffer the previous frame was copied into, swaps the FIFOs and
    // runs FlipRegistered with the frame time.
    static void Flip();
    // The registrants' Flip in list order; the statistics to 0; the engine
    // time advanced by the frame time; the next frame number.
    static void FlipRegistered(cTimeValue frameTime);
    // Presents two cleared frames.
    static void Flush();

    // 854 x 480 on a 16:9 console, else 640 x 480.
    static void GetMaxWidthHeight(int& nWidth, int& nHeight);
    // Whether the console is set to 16:9.
    static bool IsWidescreen();
    // The virtual screen size of the engine configuration, or the maximum
    // size when it is not in use.
    static void GetVirtualWidthHeight(int& nWidth, int& nHeight);
    // (nW, nH) fitted to the aspect that nWidth x nHeight give on entry.
    static void GetAspectWidthHeight(int nW, int nH, int& nWidth, int& nHeight);

    // Null means the whole full-screen space. SetViewport also sets the
    // scissor; a repeated rectangle makes no kit call.
    static void SetViewport(eViewport const* pViewport);
    static void GetViewport(eViewport* pViewport);
    static void SetScissor(eViewport const* pScissor);
    static void GetScissor(eViewport* pScissor);
    static void SetFullscreenViewport(eViewport const& viewport);
    static eViewport& GetFullscreenViewport();

    // Sets the colour (0xAARRGGBB) that the next clearing copy clears to, and
    // the far depth; the flags, the depth value and the viewport have no
    // effect on this console.
    static void Clear(bool bColor, bool bDepth, unsigned int nColor, float fDepth, eViewport const* pViewport);
    // Loads the camera's projection and view into the pipeline and the
    // render state.
    static void SetCamera(eCamera const& camera);
    static void InvalidateTextureCache();
    // One quad in the plane y = 0 from (x0, z0) to (x1, z1), texture
    // coordinates uv = (left, top, right, bottom) with (x0, z0) at
    // (left, bottom), in the colour nRGBA packed 0xRRGGBBAA (not an eColor).
    // It sets no render state; with the display list full nothing is drawn.
    static void DrawQuad(float fX0, float fZ0, float fX1, float fZ1, mVec4 const& uv, unsigned int nRGBA);

    static bool CanDisplayVideoMode(eVideoMode mode);
    static void SetDefaultVideoMode();
    static void SetVideoMode(eVideoMode mode);
    // Nothing on this console.
    static void ApplyVertexShader(eCamera const* pCamera, eVertexShader const* pShader);
    static void BeginStencil(int nMode);
    static void EndStencil();

    // The camera's fog, or none; a repeated camera makes no kit call.
    static void SetFogInfo(eCamera const* pCamera);
    static void SetAlphaBlendEnable(bool bEnable);
    static void SetAlphaWriteEnable(bool bEnable);
    // Front and back culling swapped (mirrored rendering); re-applies the
    // stored cull mode.
    static void SetFlippedBFCMode(bool bFlipped);
};
