#pragma once
// The console half of video: the video mode, the command FIFOs, the frame
// buffers and the frame-copy and stencil textures (all from the pool
// "Fifo/FrameBuffers"), and the graphics state cache.
//
// Every change of pipeline state in the engine goes through the static
// setters below. They keep a shadow of the state (s_rstate) and most of them
// skip the kit call when the requested value equals the shadowed one, so
// that materials can set state freely per draw. Code that drives the kit
// directly calls ResetState afterwards; temporary passes bracket themselves
// with SaveState and RestoreState.
#include "math/mMatrix4.h"
#include "platform/eColor.h"
#include "sdk/gx.h"
#include "sdk/os.h"

#include <cstdint>

class cMemPool;
class eCamera;
class eTexture;
class eWorld;
struct mOCS;
struct mVec3;

class eVideoPlatform {
public:
    // Vertex layouts (ConfigureVertexFormats defines kit formats 0 to 5).
    enum eVertexFormat : int32_t {
        VERTEX_FORMAT_SKINNED = 0, // position, normal, texture 0 by 16-bit index
        VERTEX_FORMAT_STATIC = 1,  // position, normal, colour 0, texture 0 by index
        VERTEX_FORMAT_DYNAMIC = 2, // position, colour 0, texture 0 direct, floats and RGBA8
        VERTEX_FORMAT_INDEXED = 3, // as 2, by 16-bit index
        VERTEX_FORMAT_FONT = 4,    // position and texture 0 direct, 16-bit
        VERTEX_FORMAT_MOVIE = 5,   // position 16-bit and texture 0 float, direct
        VERTEX_FORMAT_NUM = 6,
    };
    // How a slot-1 texture combines with slot 0 (see SetTevStages).
    enum eSecondPassBlendMode : int32_t {
        SECOND_PASS_ADD = 0,
        SECOND_PASS_DECAL = 1,
        SECOND_PASS_SUBTRACT = 2,
        SECOND_PASS_MODULATE = 3,
    };

    // The render state, current (s_rstate) and saved (s_prevState).
    struct eRenderState {
        // The kit's projection vector after the last projection change.
        float projection[7];
        // World to view of the current camera, row vectors (p * M).
        mMatrix4 viewMatrix;
        mMatrix4 texMatrix[2];
        uint32_t texMatrixId[2];
        mMatrix4 texProjectionMatrix;
        mMatrix4 texClipMatrix;
        eCamera const* pFogCamera;
        // Stages, coordinate generators, next stage, next map, next coordinate.
        int32_t nNumTevStages;
        int32_t nNumTexGens;
        int32_t nNextTevStage;
        int32_t nNextTexMap;
        int32_t nNextTexCoord;
        // The blend mode last requested (a material blend mode).
        int32_t nBlendMode;
        int32_t bAlphaBlend;
        eVertexFormat vertexFormat;
        int32_t bDepthWrite;
        int32_t bDepthTest;
        GXCompare depthCompare;
        eColor materialColor;
        eColor materialColor2;
        eColor ambientColor;
        eColor light0Color;
        eTexture const* pTextures[2];
        uint32_t texGenType[2];
        uint32_t texGenMatrix[2];
        uint32_t texGenSource[2];
        int32_t bAlphaTest;
        int32_t nAlphaRef;
        int32_t bLighting;
        int32_t bColorWrite;
        int32_t bAlphaWrite;
        GXCullMode cullMode;
        eSecondPassBlendMode secondPassBlendMode;
    };

    // -----------------------------------------------------------------------
    // Video memory and set-up

    static constexpr uint32_t s_nPoolSize = 5490688;
    static constexpr uint32_t s_nFifoSize = 524288;
    static constexpr uint32_t s_nFifoObjSize = 128;
    static constexpr uint32_t s_nBufferCopySize = 1167360;
    static constexpr uint32_t s_nStencilSize = 1048576;
    static constexpr uint32_t s_nAuxiliarySize = 2215936;

    // The dynamic pool "Fifo/FrameBuffers" every video buffer comes from.
    static cMemPool& GetPool();

    static void* s_pFifoA;
    static void* s_pFifoB;
    // A: the CPU's write FIFO; B: the graphics processor's read FIFO.
    static GXFifoObj* s_pFifoObjA;
    static GXFifoObj* s_pFifoObjB;
    static void* s_pBuffer[2];
    // The frame buffer that the frame being built is copied into.
    static int s_nCurBuffer;
    static void* s_pBufferCopy;
    static void* s_pStencil;
    static GXTexObj s_bufferCopyTexObj;
    static GXTexObj s_stencilTexObj;
    static GXRenderModeObj* s_pRenderMode;
    static int s_nBufferWidth;
    static int s_nBufferHeight;
    static OSSemaphore s_drawDoneSema;
    static bool s_bFrameDrawn;
    static bool s_bBuildingFrame;
    // The last viewport and scissor set, in full-screen space.
    static eViewport s_viewport;
    static eViewport s_scissor;
    // Render targets selected; while above 0 viewports are not scaled.
    static int s_nRenderTargetActive;
    // 0 no stencil pass this frame, 1 open, 2 image taken.
    static int s_nCurStencilState;

    // First stage: FIFOs, the video mode, four cleared frames. True.
    static bool Preinitialize();
    // Chooses and applies the video mode and allocates the frame buffers.
    static void SetVideoMode();
    // Second stage, after the engine configuration: the registrants'
    // Initialize; false at the first that fails.
    static bool Initialize();
    static void Uninitialize();
    // The kit's draw-done callback: signals s_drawDoneSema.
    static void DrawDoneCallback();
    // 640 and 456.
    static void GetFrameBufferWidthHeight(int& nWidth, int& nHeight);
    static uint32_t GetAuxiliaryMemorySize() { return s_nAuxiliarySize; }

    // Copy filter of the render mode, the vertical filter on unless
    // progressive output reaches the screen; and the same with it off.
    static void SetCopyFilterNormal();
    static void SetCopyFilterNone();

    // -----------------------------------------------------------------------
    // Full-screen passes

    // Orthographic projection of the box top..bottom, left..right, near 0
    // and far 1, with the fixed screen view that maps a world point
    // (x, y, z) to view (x, -z, y) and the identity object frame: world z
    // runs up the screen, y into it. With top -1 and bottom 1, z = 1 is the
    // top edge.
    static void SetOrtho(float fTop, float fBottom, float fLeft, float fRight);

    // The weights of the Gaussian blur, rows 16 32 16 / 32 64 32 / 16 32 16.
    static uint8_t const s_pGaussionKernel3[3][3];

    // Draws the colour texture over the current viewport (the full-screen
    // quad, white, no blending) and, when a depth texture is given, writes
    // its 24-bit values into the depth buffer under it. The render state is
    // saved and restored around the pass, and the draw queue applies its
    // state again afterwards. With the display list full nothing changes.
    static void RestoreCopyBuffer(GXTexObj const* pColorTexture, GXTexObj const* pDepthTexture);
    // Adds four copies of the texture the caller has applied, in colour,
    // their coordinates shifted by (+-dx, +-dy) x scale / 2: additive
    // blending, destination alpha 255. With the display list full nothing
    // changes.
    static void DrawBlurSprites(eColor color, float fDx, float fDy, float fScale);
    // Adds nine copies as DrawBlurSprites does, weighted by the 3 x 3 kernel
    // times the intensity (grey, at most 255), the copy (i, j) shifted by
    // ((i - 1) dx, (j - 1) dy) x scale / 2: the kernel is centred on the
    // unshifted image, so the blur does not move it.
    static void DrawGaussianBlurSprites(float fIntensity, float fDx, float fDy, float fScale);

    // The stencil emulation. With the flag set and no pass this frame, or
    // after the stencil image was taken whatever the flag: the frame's
    // colour is saved into s_pBufferCopy and the frame buffer cleared
    // (depth kept) for counting in RGB8 without destination alpha; state 1.
    static void EnableStencil(bool bEnable);
    // In state 1 the counts are copied into s_pStencil (RGB565), the pixel
    // format and copy filter go back to normal and the saved frame is drawn
    // back over the whole screen; state 2. In states 1 and 2 one stage with
    // the stencil image for the slot; in state 0 nothing.
    static void ApplyStencilTexture(int nSlot);

    // -----------------------------------------------------------------------
    // The graphics state cache

    static eRenderState s_rstate;
    static eRenderState s_prevState;
    // Depth of nested texture application.
    static int s_nInsideApplyTex;
    // Front and back culling swapped.
    static bool s_bFlipBFCMode;

    // Setters that skip an unchanged value.
    static void SetAlphaBlendEnable(bool bEnable);
    // The blend mode is a material blend mode (0, 1 alpha, 2 additive, 3
    // subtractive, other none).
    static void SetBlendMode(int32_t nBlendMode);
    static void SetSecondPassBlendMode(eSecondPassBlendMode mode);
    // Write first; the kit takes (test, compare, write).
    static void SetZMode(bool bDepthWrite, bool bDepthTest, GXCompare compare);
    static void SetAlphaRef(bool bEnable, uint8_t nRef);
    static void EnableColorWrite(bool bEnable);
    static void EnableAlphaWrite(bool bEnable);
    static void EnableLighting(bool bEnable);
    static void EnableLights(bool bEnable);
    static void SetMaterialColor(eColor color);
    static void SetMaterialColor2(eColor color);
    static void SetAmbientColorDL(eColor color);
    static void SetAmbientColorVC(eColor color);
    static void SetVertexFormat(eVertexFormat format);
    static void SetTextureMatrixType(int nSlot, GXTexGenType type, GXTexGenSrc source, uint32_t nMatrixId);
    static void SetTextures(eTexture const* pTexture0, eTexture const* pTexture1, eCamera const* pCamera,
                            eWorld const* pWorld);
    static void SetCullMode(GXCullMode mode, bool bForce);
    // Marks the applied textures unknown to the shadow, for code that has set
    // the texture stages behind it (and at each frame's end): the next
    // SetTextures applies whatever it is given, no textures included.
    static void ForgetTextures();

    // Setters that always act.
    static void SetDirectionalLight(mVec3 const& direction, eColor color);
    static void SetPointLight(mVec3 const& position, float fRadius, eColor color);
    static void SetupLights();
    static void SetLocalToWorld(mOCS const& frame, mVec3 const& scale);
    static void SetTextureMatrix(int nSlot, mMatrix4 const& matrix, uint32_t nMatrixId, GXTexMtxType type);
    static void SetTextureProjectionMatrix(mMatrix4 const& matrix);
    static void SetTextureClipMatrix(mMatrix4 const& matrix);
    static mMatrix4 const& GetTextureProjectionMatrix();
    static mMatrix4 const& GetTextureClipMatrix();
    // Adds a texture's stages: a colour texture and an optional alpha
    // texture, or one texture with or without alpha.
    static void SetTevStages(int nSlot, GXTexObj const* pColorTexture, GXTexObj const* pAlphaTexture);
    static void SetTevStages(int nSlot, GXTexObj const* pTexture, bool bHasAlpha);

    static void ConfigureVertexFormats();
    static void ResetState();
    static void SaveState();
    static void RestoreState();

private:
    static void ApplyCullMode(GXCullMode mode);
};
