// Full-screen passes: the orthographic screen set-up, the textured quad, the
// frame restore, the blur sprites and the stencil emulation. Every quad is a
// dynamic vertex chunk (vertex format 2) written into the current display
// list and called at once.
//
// The passes write their chunk before they touch any state: with the
// display list full they return having changed nothing, so the rest of the
// frame keeps its projection and render state.
#include "core/cSaturate.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCameraBins.h"

constinit uint8_t const eVideoPlatform::s_pGaussionKernel3[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};

namespace {

using P = eVideoPlatform;

constexpr int kFrameWidth = 640, kFrameHeight = 456;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr mVec3 kOrigin(0.0f, 0.0f, 0.0f);

// World (x, y, z) to view (x, -z, y), row vectors: world z runs up the
// screen, world y into it.
constexpr mMatrix4 kScreenView = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

// The full-screen quad under SetOrtho(-1, 1, -1, 1): (x, z) and (s, t).
struct QuadCorner {
    float x, z, s, t;
};
constexpr QuadCorner kFullScreenQuad[4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};

void AddFullScreenQuad(eDynamicVertChunk& chunk, uint32_t nRGBA, float fShiftS, float fShiftT)
{
    for (QuadCorner const& c : kFullScreenQuad)
        chunk.AddVertexRGBA(c.x, 0.0f, c.z, nRGBA, c.s + fShiftS, c.t + fShiftT);
}

uint32_t PackRGBA(eColor color)
{
    return uint32_t{color.GetRed()} << 24 | uint32_t{color.GetGreen()} << 16 | uint32_t{color.GetBlue()} << 8 |
        color.GetAlpha();
}

// SaveState, the screen set-up and the state shared by the frame restore
// and the blurs.
void BeginPass()
{
    P::SaveState();
    P::SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    P::SetZMode(false, false, GX_ALWAYS);
    P::SetAlphaRef(false, 0);
    P::EnableLighting(false);
    P::SetMaterialColor(eColor(kWhite));
    P::SetAmbientColorVC(eColor(0u));
    P::EnableColorWrite(true);
    P::EnableAlphaWrite(true);
    P::SetVertexFormat(P::VERTEX_FORMAT_DYNAMIC);
}

void EndPass()
{
    // The passes set their stages behind the shadow, so the restore must apply
    // the saved textures again even when they are the ones it last saw.
    P::ForgetTextures();
    P::RestoreState();
    // The restore skips an unchanged alpha test, which leaves the depth
    // compare where the pass put it.
    GXSetZCompLoc(P::s_rstate.bAlphaTest ? GX_FALSE : GX_TRUE);
}

// Draws the blur chunk: additive, destination alpha 255.
void DrawBlurChunk(eDynamicVertChunk& chunk)
{
    BeginPass();
    P::SetAlphaBlendEnable(true);
    P::SetBlendMode(2);
    GXSetDstAlpha(GX_TRUE, 255);
    chunk.Draw();
    GXSetDstAlpha(GX_FALSE, 255);
    EndPass();
}

// The copy source is the whole frame, the destination a texture of it.
void FrameCopy(GXTexFmt format, void* pDest, bool bClear)
{
    GXSetTexCopySrc(0, 0, kFrameWidth, kFrameHeight);
    GXSetTexCopyDst(kFrameWidth, kFrameHeight, format, GX_FALSE);
    GXCopyTex(pDest, bClear ? GX_TRUE : GX_FALSE);
    GXPixModeSync();
}

} // namespace

void eVideoPlatform::SetOrtho(float fTop, float fBottom, float fLeft, float fRight)
{
    Mtx44 projection;
    C_MTXOrtho(projection, fTop, fBottom, fLeft, fRight, 0.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    GXGetProjectionv(s_rstate.projection);
    s_rstate.viewMatrix = kScreenView;
    SetLocalToWorld(mOCS::Identity(), mVec3(1.0f, 1.0f, 1.0f));
}

void eVideo::DrawQuad(float fX0, float fZ0, float fX1, float fZ1, mVec4 const& uv, unsigned int nRGBA)
{
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(1, 0.0f, kOrigin))
        return;
    chunk.AddVertexRGBA(fX0, 0.0f, fZ0, nRGBA, uv.x, uv.w);
    chunk.AddVertexRGBA(fX1, 0.0f, fZ0, nRGBA, uv.z, uv.w);
    chunk.AddVertexRGBA(fX1, 0.0f, fZ1, nRGBA, uv.z, uv.y);
    chunk.AddVertexRGBA(fX0, 0.0f, fZ1, nRGBA, uv.x, uv.y);
    chunk.End(nullptr);
    chunk.Draw();
}

void eVideoPlatform::RestoreCopyBuffer(GXTexObj const* pColorTexture, GXTexObj const* pDepthTexture)
{
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(1, 0.0f, kOrigin))
        return;
    AddFullScreenQuad(chunk, kWhite, 0.0f, 0.0f);
    chunk.End(nullptr);

    BeginPass();
    SetAlphaBlendEnable(false);
    SetTextureMatrixType(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    SetTextures(nullptr, nullptr, nullptr, nullptr);
    eRenderState& rs = s_rstate;
    rs.nNumTevStages = rs.nNumTexGens = rs.nNextTevStage = rs.nNextTexMap = rs.nNextTexCoord = 0;
    SetTevStages(0, pColorTexture, true);
    if (pDepthTexture) {
        // Depth from the texture replaces the pixel's: the compare must come
        // after texturing.
        GXSetZCompLoc(GX_FALSE);
        auto const stage = static_cast<GXTevStageID>(rs.nNextTevStage);
        auto const map = static_cast<GXTexMapID>(rs.nNextTexMap);
        GXLoadTexObj(pDepthTexture, map);
        GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
        SetZMode(true, true, GX_ALWAYS);
        GXSetTevOrder(stage, GX_TEXCOORD0, map, GX_COLOR_NULL);
        GXSetTevOp(stage, GX_PASSCLR);
        ++rs.nNextTevStage;
        ++rs.nNextTexMap;
        ++rs.nNumTevStages;
    }
    GXSetNumTevStages(static_cast<uint8_t>(rs.nNumTevStages));
    GXSetNumTexGens(static_cast<uint8_t>(rs.nNumTexGens));
    chunk.Draw();
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
    EndPass();
    // The pass changed state behind the draw queue: it applies its own again.
    eCameraBins::s_nLastSortFlags = 0xFFFF;
}

void eVideoPlatform::DrawBlurSprites(eColor color, float fDx, float fDy, float fScale)
{
    float const fS = fDx * fScale / 2.0f, fT = fDy * fScale / 2.0f;
    float const shifts[4][2] = {{fS, fT}, {-fS, fT}, {fS, -fT}, {-fS, -fT}};
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(4, 0.0f, kOrigin))
        return;
    uint32_t const nRGBA = PackRGBA(color);
    for (auto const& shift : shifts)
        AddFullScreenQuad(chunk, nRGBA, shift[0], shift[1]);
    chunk.End(nullptr);
    DrawBlurChunk(chunk);
}

void eVideoPlatform::DrawGaussianBlurSprites(float fIntensity, float fDx, float fDy, float fScale)
{
    float const fS = fDx * fScale / 2.0f, fT = fDy * fScale / 2.0f;
    eDynamicVertChunk chunk;
    if (!chunk.BeginQuads(9, 0.0f, kOrigin))
        return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float fGrey = static_cast<float>(s_pGaussionKernel3[i][j]) * fIntensity;
            if (fGrey > 255.0f)
                fGrey = 255.0f;
            // Negative and NaN weights add nothing.
            uint32_t const nGrey = cTruncSat<uint8_t>(fGrey);
            uint32_t const nRGBA = nGrey << 24 | nGrey << 16 | nGrey << 8 | 0xFFu;
            AddFullScreenQuad(chunk, nRGBA, static_cast<float>(i - 1) * fS, static_cast<float>(j - 1) * fT);
        }
    chunk.End(nullptr);
    DrawBlurChunk(chunk);
}

void eVideoPlatform::EnableStencil(bool bEnable)
{
    if (!((bEnable && s_nCurStencilState == 0) || s_nCurStencilState == 2))
        return;
    // The clear keeps depth (writes off): the shadow volumes are tested
    // against the frame's depth.
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    SetZMode(false, false, GX_LESS);
    EnableAlphaWrite(true);
    SetCopyFilterNone();
    FrameCopy(GX_TF_RGBA8, s_pBufferCopy, true);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    SetCopyFilterNone();
    s_nCurStencilState = 1;
}

void eVideoPlatform::ApplyStencilTexture(int nSlot)
{
    if (s_nCurStencilState == 0)
        return;
    if (s_nCurStencilState == 1) {
        FrameCopy(GX_TF_RGB565, s_pStencil, false);
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        SetCopyFilterNormal();
        eVideo::SetViewport(nullptr);
        RestoreCopyBuffer(&s_bufferCopyTexObj, nullptr);
        s_nCurStencilState = 2;
    }
    SetTevStages(nSlot, &s_stencilTexObj, true);
}
