// Video set-up and frame presentation: the FIFOs, the video mode and frame
// buffers, and the frame protocol (BeginFrame, EndFrame, Flip).
#include "platform/eVideoPlatform.h"

#include "core/cDynamicMemAllocator.h"
#include "core/cMemPool.h"
#include "core/cSaturate.h"
#include "platform/eConfigBase.h"
#include "platform/eHomeButton.h"
#include "platform/eIVideoRegisterInit.h"
#include "platform/eVideo.h"
#include "render/eMaterial.h"
#include "sdk/sc.h"
#include "sdk/vi.h"

#include <climits>
#include <cstring>
#include <utility>

// The FIFO memory and its object are swapped together in Flip, so s_pFifoA stays the memory behind
// s_pFifoObjA, and likewise for B.
constinit void* eVideoPlatform::s_pFifoA = nullptr;
constinit void* eVideoPlatform::s_pFifoB = nullptr;
constinit GXFifoObj* eVideoPlatform::s_pFifoObjA = nullptr;
constinit GXFifoObj* eVideoPlatform::s_pFifoObjB = nullptr;
constinit void* eVideoPlatform::s_pBuffer[2] = {nullptr, nullptr};
constinit int eVideoPlatform::s_nCurBuffer = 0;
constinit void* eVideoPlatform::s_pBufferCopy = nullptr;
constinit void* eVideoPlatform::s_pStencil = nullptr;
GXTexObj eVideoPlatform::s_bufferCopyTexObj{};
GXTexObj eVideoPlatform::s_stencilTexObj{};
constinit GXRenderModeObj* eVideoPlatform::s_pRenderMode = nullptr;
constinit int eVideoPlatform::s_nBufferWidth = 640;
constinit int eVideoPlatform::s_nBufferHeight = 456;
OSSemaphore eVideoPlatform::s_drawDoneSema{};
// True from EndFrame until Flip has waited, so a Flip without a finished frame does not wait on
// the semaphore.
constinit bool eVideoPlatform::s_bFrameDrawn = false;
constinit bool eVideoPlatform::s_bBuildingFrame = false;
constinit int eVideoPlatform::s_nCurStencilState = 0;

// Constant initialisation makes the head null before any constructor runs, so static registrants
// can link themselves in whatever order their files are initialised.
constinit eIVideoRegisterInit* eVideo::s_pRegisterInit = nullptr;
constinit int eVideo::s_nCurFrame = 1;
constinit cTimeValue eVideo::s_engineTime = 0;
constinit int eVideo::s_nRenderedStaticTris = 0;
constinit int eVideo::s_nRenderedDynamicTris = 0;
constinit int eVideo::s_nRenderedLines = 0;
constinit int eVideo::s_nRenderedVerts = 0;
constinit int eVideo::s_nDrawCalls = 0;
constinit int eVideo::s_nDrawInfos = 0;
constinit int eVideo::s_nDrawnLights = 0;
constinit int eVideo::s_nVertexShaderSwitch = 0;

namespace {

constexpr uint32_t kPoolFlags = 5;
constexpr int kEmbeddedLines = 456;
// The time of the last presentation, for the frame-rate cap; unset until the
// first Flip after set-up.
bool s_bPrevTimeSet = false;
OSTime s_nPrevTime = 0;
// A progressive mode was chosen while the screen showed interlaced video:
// the screen stays black over 100 cleared frames once the pipeline runs.
bool s_bBlankedModeChange = false;

// The graphics processor needs its FIFOs, frame buffers and textures aligned to 32 bytes.
void* Alloc(uint32_t nSize) { return eVideoPlatform::GetPool().GetAllocator()->Malloc(nSize, 32, nullptr, 0); }

// Null is skipped and the pointer is nulled afterwards, so releasing twice does no harm.
void Release(void*& p)
{
    if (p)
        eVideoPlatform::GetPool().GetAllocator()->Free(p);
    p = nullptr;
}

template <class T>
void Release(T*& p)
{
    // A typed pointer cannot bind to void*&, so a copy is passed on. The inner call picks the
    // plain overload, not this template again.
    void* pv = p;
    Release(pv);
    p = nullptr;
}

// One cleared frame through the whole protocol.
void ClearedFrame()
{
    eVideo::PreFlip();
    eVideo::BeginFrame();
    eVideo::Clear(true, false, 0, 1.0f, nullptr);
    eVideo::EndFrame();
    eVideo::Flip();
}

// The cleared frames of a blanked mode change, then the picture back on.
void FinishBlankedModeChange()
{
    s_bBlankedModeChange = false;
    // Each Flip waits for at least one retrace, so the screen stays black for at least 100
    // retraces.
    for (int i = 0; i < 100; ++i)
        ClearedFrame();
    VISetBlack(false);
    VIFlush();
}

// The console's progressive setting alone is not enough: the video output must also report a
// connection that can carry it.
bool ProgressiveReachesTheScreen() { return SCGetProgressiveMode() != 0 && VIGetDTVStatus() == 1; }

} // namespace

cMemPool& eVideoPlatform::GetPool()
{
    // Built on first use. With 456 lines the contents come to 4,432,128 bytes: two FIFOs
    // (1,048,576), two FIFO objects (256), two frame buffers (1,167,360) and the auxiliary block
    // (2,215,936). Larger buffers must still fit s_nPoolSize along with the allocator's own
    // overhead.
    static cDynamicMemPool s_pool("Fifo/FrameBuffers", s_nPoolSize, kPoolFlags);
    return s_pool;
}

void eVideoPlatform::GetFrameBufferWidthHeight(int& nWidth, int& nHeight)
{
    nWidth = 640;
    nHeight = kEmbeddedLines;
}

bool eVideoPlatform::Preinitialize()
{
    s_pFifoA = Alloc(s_nFifoSize);
    s_pFifoB = Alloc(s_nFifoSize);
    GXInit(s_pFifoA, s_nFifoSize);
    VIInit();
    VIEnableDimming(true);
    GXDrawDone();
    SetVideoMode();
    // Drains the commands SetVideoMode issued, so the graphics processor is idle when the FIFOs
    // are attached anew below.
    GXDrawDone();

    s_pFifoObjA = static_cast<GXFifoObj*>(Alloc(s_nFifoObjSize));
    s_pFifoObjB = static_cast<GXFifoObj*>(Alloc(s_nFifoObjSize));
    GXInitFifoBase(s_pFifoObjA, s_pFifoA, s_nFifoSize);
    GXInitFifoBase(s_pFifoObjB, s_pFifoB, s_nFifoSize);
    // From here the CPU writes one FIFO while the graphics processor reads the other, so a frame's
    // commands run only after Flip swaps them.
    GXSetCPUFifo(s_pFifoObjA);
    GXSetGPFifo(s_pFifoObjB);

    // The count starts at 1 so that the first Flip does not block: its frame has not been handed
    // to the graphics processor yet. After that each wait takes the signal of the frame before,
    // which keeps the CPU one frame ahead.
    OSInitSemaphore(&s_drawDoneSema, 1);
    GXSetDrawDoneCallback(DrawDoneCallback);
    s_bFrameDrawn = false;
    s_bPrevTimeSet = false;

    // The frames of a blanked mode change need the FIFOs and the draw-done
    // semaphore: they run here, once both exist.
    if (s_bBlankedModeChange)
        FinishBlankedModeChange();

    // The cleared frames replace the contents of both frame buffers before the picture is switched
    // on.
    for (int i = 0; i < 4; ++i)
        ClearedFrame();

    VISetBlack(false);
    VIFlush();
    ConfigureVertexFormats();
    // The set-up above called the kit directly, so the state shadow is brought back in step last.
    ResetState();
    return true;
}

void eVideoPlatform::SetVideoMode()
{
    // This points at the kit's own mode object, which is edited in place below; s_pRenderMode
    // refers to that same object and owns nothing.
    GXRenderModeObj* pMode = &GXNtsc480IntDf;
    bool bBlank = false;
    if (ProgressiveReachesTheScreen()) {
        pMode = &GXNtsc480ProgSoft;
        if (VIGetScanMode() != VI_PROGRESSIVE) {
            VISetBlack(true);
            VIFlush();
            bBlank = true;
        }
    }
    s_pRenderMode = pMode;
    pMode->fbWidth = 640;
    pMode->viWidth = eVideo::IsWidescreen() ? 710 : 640;
    pMode->efbHeight = pMode->xfbHeight = pMode->viHeight = kEmbeddedLines;
    // Centres the picture in the 720-pixel line: 710 wide starts at 5, 640 wide at 40.
    pMode->viXOrigin = static_cast<uint16_t>((720 - pMode->viWidth) / 2);
    pMode->viYOrigin = 12;
    s_nBufferWidth = pMode->fbWidth;
    s_nBufferHeight = pMode->efbHeight;

    VIConfigure(pMode);
    VIFlush();
    // Flushed video settings take hold at a retrace, so the new mode is given time to arrive
    // before the set-up goes on.
    VIWaitForRetrace();
    VIWaitForRetrace();
    SetCopyFilterNormal();

    float const fYScale = GXGetYScaleFactor(pMode->efbHeight, pMode->xfbHeight);
    GXSetDispCopyYScale(fYScale);
    uint16_t const nLines = GXGetNumXfbLines(pMode->efbHeight, fYScale);
    GXSetScissor(0, 0, pMode->fbWidth, pMode->efbHeight);
    GXSetDispCopySrc(0, 0, pMode->fbWidth, pMode->efbHeight);
    GXSetDispCopyDst(pMode->fbWidth, nLines);
    GXSetDispCopyGamma(GX_GM_1_0);

    if (pMode->aa)
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetFieldMode(pMode->field_rendering, pMode->xfbHeight < pMode->viHeight);

    // Two bytes per pixel, the width rounded up to a multiple of 16: 640 x 456 x 2 = 583,680
    // bytes.
    uint32_t const nBufferSize = ((uint32_t{pMode->fbWidth} + 15) & ~15u) * nLines * 2;
    for (void*& pBuffer : s_pBuffer) {
        pBuffer = Alloc(nBufferSize);
        std::memset(pBuffer, 0, nBufferSize);
    }
    VISetNextFrameBuffer(s_pBuffer[s_nCurBuffer]);
    s_pBufferCopy = Alloc(s_nAuxiliarySize);
    // The stencil image is the tail of the same allocation and must not be freed by itself. The
    // first part is 640 x 456 x 4 = 1,167,360 bytes, the size of the RGBA8 frame copy.
    s_pStencil = static_cast<uint8_t*>(s_pBufferCopy) + s_nBufferCopySize;
    std::memset(s_pBufferCopy, 0, s_nBufferCopySize);
    std::memset(s_pStencil, 0, s_nStencilSize);
    GXInitTexObj(&s_bufferCopyTexObj, s_pBufferCopy, 640, kEmbeddedLines, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&s_bufferCopyTexObj, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXInitTexObj(&s_stencilTexObj, s_pStencil, 640, kEmbeddedLines, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&s_stencilTexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);

    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    // The cleared frames of a blanked change run through the frame protocol,
    // which needs the FIFOs and the draw-done semaphore: before Preinitialize
    // has made them they are left to it.
    s_bBlankedModeChange = bBlank;
    if (bBlank && s_pFifoObjA && s_pFifoObjB)
        FinishBlankedModeChange();
}

bool eVideoPlatform::Initialize()
{
    eIVideoRegisterInit* pHead = eVideo::s_pRegisterInit;
    if (!pHead)
        return true;
    eIVideoRegisterInit* p = pHead;
    do {
        // Stops at the first failure without undoing the registrants already initialised.
        // Uninitialize visits them all, so a registrant must cope with being uninitialised when
        // its Initialize failed or never ran.
        if (!p->Initialize())
            return false;
        p = p->m_pNext;
    } while (p != pHead);
    return true;
}

void eVideoPlatform::Uninitialize()
{
    if (eIVideoRegisterInit* pHead = eVideo::s_pRegisterInit) {
        eIVideoRegisterInit* p = pHead;
        do {
            p->Uninitialize();
            p = p->m_pNext;
        } while (p != pHead);
    }
    Release(s_pFifoA);
    Release(s_pFifoB);
    Release(s_pFifoObjA);
    Release(s_pFifoObjB);
    Release(s_pBuffer[0]);
    Release(s_pBuffer[1]);
    Release(s_pBufferCopy);
    s_pStencil = nullptr;
}

// The kit calls this from its interrupt handler, so it must not block; signalling is all it does.
void eVideoPlatform::DrawDoneCallback() { OSSignalSemaphore(&s_drawDoneSema); }

void eVideoPlatform::SetCopyFilterNormal()
{
    GXRenderModeObj const* pMode = s_pRenderMode ? s_pRenderMode : &GXNtsc480IntDf;
    // The vertical filter softens flicker between interlaced lines and would only blur a
    // progressive picture.
    GXSetCopyFilter(pMode->aa, pMode->sample_pattern, ProgressiveReachesTheScreen() ? GX_FALSE : GX_TRUE,
                    pMode->vfilter);
}

void eVideoPlatform::SetCopyFilterNone()
{
    GXRenderModeObj const* pMode = s_pRenderMode ? s_pRenderMode : &GXNtsc480IntDf;
    GXSetCopyFilter(pMode->aa, pMode->sample_pattern, GX_FALSE, pMode->vfilter);
}

// ---------------------------------------------------------------------------
// The frame protocol

void eVideo::PreFlip() {}

void eVideo::BeginFrame()
{
    if (eHomeButton::s_state != eHomeButton::STATE_HIDDEN)
        eHomeButton::Update();
    eMaterial::s_pLastMaterial = nullptr;
    eMaterial::s_pLastVirtualTextureCamera = nullptr;
    eVideoPlatform::s_nCurStencilState = 0;
    eVideoPlatform::s_bBuildingFrame = true;
}

void eVideo::EndFrame()
{
    // Drawn last, so the menu lies over the finished frame and is part of the copy below.
    if (eHomeButton::s_state != eHomeButton::STATE_HIDDEN)
        eHomeButton::Draw();
    // The clear that goes with the copy obeys the write masks: with depth or alpha writes off,
    // that part would keep the old frame's values.
    eVideoPlatform::SetZMode(true, true, GX_LEQUAL);
    eVideoPlatform::EnableAlphaWrite(true);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXCopyDisp(eVideoPlatform::s_pBuffer[eVideoPlatform::s_nCurBuffer], GX_TRUE);
    // Queued behind the copy and returning at once: the draw-done signal therefore means that the
    // frame buffer is complete.
    GXSetDrawDone();
    GXFlush();
    eVideoPlatform::s_bFrameDrawn = true;
    eVideoPlatform::s_bBuildingFrame = false;
    // The first SetTextures of the next frame always applies.
    eVideoPlatform::ForgetTextures();
}

void eVideo::Flip()
{
    using P = eVideoPlatform;
    if (P::s_bFrameDrawn) {
        OSWaitSemaphore(&P::s_drawDoneSema);
        GXBool bOverHi, bUnderLow, bReadIdle = GX_FALSE, bCmdIdle = GX_FALSE, bBreakpoint;
        // The graphics processor must have stopped reading before its FIFO is exchanged below.
        // Both flags start false, so the status is read at least once.
        while (!bReadIdle || !bCmdIdle)
            GXGetGPStatus(&bOverHi, &bUnderLow, &bReadIdle, &bCmdIdle, &bBreakpoint);
        P::s_bFrameDrawn = false;
    }
    if (!s_bPrevTimeSet) {
        s_nPrevTime = OSGetTime();
        s_bPrevTimeSet = true;
    }
    eConfigBase const* pConfig = eConfigBase::s_pInstance;
    if (!pConfig || pConfig->m_nFrameRateMode == 0) {
        double const fTimerRate = static_cast<double>(OSGetBusClock() / 4);
        double const fSeconds = static_cast<double>(OSGetTime() - s_nPrevTime) / fTimerRate;
        // A frame that is ready early waits one retrace more than the one below. If the limit were
        // 1/30 s, the threshold would be 1/60 s: a frame ready after 10 ms waits here, one after
        // 20 ms does not.
        if (fSeconds < eConfigBase::s_fMaxFrameTime * 0.5)
            VIWaitForRetrace();
    }
    // The other buffer holds the previous frame, whose copy the wait above saw finished. If frame
    // 1 goes to buffer 0, its own Flip shows buffer 1 and makes that current for frame 2; frame
    // 2's Flip then shows buffer 0.
    VISetNextFrameBuffer(P::s_pBuffer[1 - P::s_nCurBuffer]);
    P::s_nCurBuffer = 1 - P::s_nCurBuffer;
    VIFlush();
    VIWaitForRetrace();
    s_nPrevTime = OSGetTime();

    PPCSync();
    if (P::s_pFifoObjA && P::s_pFifoObjB) {
        // Stores the live read and write positions in the objects before the swap; without them
        // the graphics processor would not know how much the CPU has written.
        GXGetCPUFifo(P::s_pFifoObjA);
        GXGetGPFifo(P::s_pFifoObjB);
        std::swap(P::s_pFifoObjA, P::s_pFifoObjB);
        std::swap(P::s_pFifoA, P::s_pFifoB);
        GXSetGPFifo(P::s_pFifoObjB);
        // The CPU's next FIFO is rewound to empty only after the graphics processor has been moved
        // off it.
        GXInitFifoPtrs(P::s_pFifoObjA, P::s_pFifoA, P::s_pFifoA);
        GXSetCPUFifo(P::s_pFifoObjA);
    }
    // The engine clock advances by the configured frame time, not the measured one, so a slow
    // frame slows the game. A limit of 1/30 s would be 20 ticks.
    FlipRegistered(cTruncSat<int>(eConfigBase::s_fMaxFrameTime * cTimeValue::TICKS_PER_SECOND));
}

void eVideo::FlipRegistered(cTimeValue frameTime)
{
    if (eIVideoRegisterInit* pHead = s_pRegisterInit) {
        eIVideoRegisterInit* p = pHead;
        do {
            // Registrants still see the old frame number, time and statistics here. The link is
            // read after the call, so a registrant must not destroy itself in Flip.
            p->Flip();
            p = p->m_pNext;
        } while (p != pHead);
    }
    s_nRenderedStaticTris = s_nRenderedDynamicTris = s_nRenderedLines = s_nRenderedVerts = 0;
    s_nDrawCalls = s_nDrawInfos = s_nDrawnLights = s_nVertexShaderSwitch = 0;
    s_engineTime += frameTime;
    // Adding 1 to the largest int would overflow, so the number restarts at 1.
    s_nCurFrame = s_nCurFrame <= 0 || s_nCurFrame == INT_MAX ? 1 : s_nCurFrame + 1;
}

void eVideo::Flush()
{
    // Two are needed because a frame is shown one flip late: the second Flip puts the first
    // cleared frame on the screen.
    ClearedFrame();
    ClearedFrame();
}

// ---------------------------------------------------------------------------
// Registrants

eIVideoRegisterInit::eIVideoRegisterInit()
{
    eIVideoRegisterInit*& pHead = eVideo::s_pRegisterInit;
    if (!pHead) {
        pHead = m_pNext = m_pPrev = this;
        return;
    }
    // Inserting before the head of a circular list means adding at its end, so registrants run in
    // the order they were built. Adding C to A, B links B to C and C to A. The old tail is reached
    // through pHead->m_pPrev, which is therefore overwritten last.
    m_pNext = pHead;
    m_pPrev = pHead->m_pPrev;
    pHead->m_pPrev->m_pNext = this;
    pHead->m_pPrev = this;
}

eIVideoRegisterInit::~eIVideoRegisterInit()
{
    eIVideoRegisterInit*& pHead = eVideo::s_pRegisterInit;
    // A node that is its own neighbour is alone in the list, so removing it leaves the list empty.
    if (m_pNext == this) {
        if (pHead == this)
            pHead = nullptr;
        return;
    }
    m_pPrev->m_pNext = m_pNext;
    m_pNext->m_pPrev = m_pPrev;
    // The head must not point at a destroyed node; the next one takes over and the order of the
    // rest is kept.
    if (pHead == this)
        pHead = m_pNext;
}
