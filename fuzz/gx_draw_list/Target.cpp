// Display lists drawn through the host kit's whole pipeline
// (GXCallDisplayList with rasterising on): the decoder, transform, lighting,
// clipping, the rasteriser, texturing, TEV, fog, alpha compare, depth and
// blending into the frame buffer, under a pipeline state the input picks.
//
// Input: a 16-byte state (below), then a display-list input as the
// display-list targets take it (fuzz/support/FuzzDisplayList.h: a format
// byte, the layout of formats 6 and 7, the list). The state:
//   0  bit 0 a perspective projection (else screen space, y up from row
//      300, x from column 100); bits 1-7 the position matrix's scale,
//      1 + n/4
//   1  cull mode (bits 0-1); bit 2 a scissor on the middle of the buffer;
//      bit 3 a viewport on its top-left quarter
//   2  depth: bit 0 compare, bits 1-3 function, bit 4 update, bit 5 before
//      texturing
//   3  blend mode (bits 0-1), source (2-4) and destination factor (5-7)
//   4  logic operation (bits 0-2), pixel format (bits 3-5)
//   5  alpha compare: function 0 (bits 0-2), function 1 (3-5), operation
//      (6-7); bytes 6 and 7 their references
//   8  TEV: stage 0's mode (bits 0-2, modulo 5), stage 1's (3-5), bit 6 two
//      stages
//   9  channels (bits 0-1, modulo 3), bit 2 lit, diffuse (3-4) and
//      attenuation function (5-6, both modulo 3)
//  10  texture: format (bits 0-2, of eight), bit 3 on, wrap s (4-5) and t
//      (6-7, modulo 3)
//  11  texture coordinate: bit 0 a 3x4 matrix, source (bits 1-3, of six),
//      filter (4-6, modulo 6)
//  12  fog (modulo 3: none, perspective, orthographic)
//  13  the position matrix's z offset (signed: x 8 in perspective, / 256
//      about the middle of the depth range on screen)
//  14, 15  the material and ambient colour's grey levels
// Indexed attributes read from arrays that hold every 16-bit index. Checks:
// nothing is read outside the list, the arrays or the texture (the
// sanitizers), and the same list drawn twice from a cleared buffer gives the
// same pixels.
#include "fuzz/support/FuzzDisplayList.h"
#include "fuzz/support/FuzzSupport.h"

#include "sdk/gx.h"
#include "tests/fixtures/GXScreenSpace.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kStateBytes = 16;
constexpr uint32_t kWidth = 640, kHeight = 456;
// The array stride: room for every attribute's largest element (nine
// 32-bit components).
constexpr uint32_t kStride = 36;

// Arrays for every attribute: big-endian floats from -100 to 700 (screen
// positions and more), the same for every input.
uint8_t const* Arrays()
{
    static std::vector<uint8_t> const s_arrays = [] {
        std::vector<uint8_t> bytes(size_t{65536} * kStride);
        uint32_t nSeed = 12345;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            nSeed = nSeed * 1664525u + 1013904223u;
            float const f = -100.0f + static_cast<float>(nSeed >> 8) * (800.0f / 16777216.0f);
            uint32_t n;
            std::memcpy(&n, &f, sizeof n);
            for (int k = 0; k < 4; ++k)
                bytes[i + k] = static_cast<uint8_t>(n >> (24 - 8 * k));
        }
        return bytes;
    }();
    return s_arrays.data();
}

// The pipeline state the input's first bytes pick.
void SetState(uint8_t const* s, std::vector<uint8_t>& texture)
{
    GXScreenSpaceSetUpVertexColours(true);
    bool const bPerspective = (s[0] & 1) != 0;
    if (bPerspective) {
        Mtx44 proj;
        C_MTXFrustum(proj, 0.5f, -0.5f, -0.7f, 0.7f, 1.0f, 2000.0f);
        GXSetProjection(proj, GX_PERSPECTIVE);
    }
    // Model x and y scaled about a point left of the middle, y up; z scaled
    // and moved in front of the camera in perspective, kept near the middle
    // of the depth range on screen.
    float const fScale = 1.0f + static_cast<float>(s[0] >> 1) / 4.0f;
    float const fOffset = static_cast<float>(static_cast<int8_t>(s[13]));
    float const fZScale = bPerspective ? fScale : -1.0f / 1024.0f;
    float const fZ = bPerspective ? fOffset * 8.0f : -0.5f + fOffset / 256.0f;
    float const fX = bPerspective ? 0.0f : 100.0f, fY = bPerspective ? 0.0f : 300.0f;
    Mtx pos = {{fScale, 0, 0, fX}, {0, bPerspective ? fScale : -fScale, 0, fY}, {0, 0, fZScale, fZ}};
    GXLoadPosMtxImm(pos, GX_PNMTX0);
    GXSetCullMode(static_cast<GXCullMode>(s[1] & 3));
    if (s[1] & 4)
        GXSetScissor(160, 114, 320, 228);
    if (s[1] & 8)
        GXSetViewport(0, 0, kWidth / 2.0f, kHeight / 2.0f, 0, 1);
    GXSetZMode((s[2] & 1) != 0, static_cast<GXCompare>((s[2] >> 1) & 7), (s[2] & 16) != 0);
    GXSetZCompLoc((s[2] & 32) != 0);
    GXSetBlendMode(static_cast<GXBlendMode>(s[3] & 3), static_cast<GXBlendFactor>((s[3] >> 2) & 7),
                   static_cast<GXBlendFactor>(s[3] >> 5), static_cast<GXLogicOp>(s[4] & 7));
    GXSetPixelFmt(static_cast<GXPixelFmt>((s[4] >> 3) & 7), GX_ZC_LINEAR);
    GXSetAlphaCompare(static_cast<GXCompare>(s[5] & 7), s[6], static_cast<GXAlphaOp>(s[5] >> 6),
                      static_cast<GXCompare>((s[5] >> 3) & 7), s[7]);

    GXSetNumChans(static_cast<uint8_t>((s[9] & 3) % 3));
    GXSetChanCtrl(GX_COLOR0A0, (s[9] & 4) != 0, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0,
                  static_cast<GXDiffuseFn>(((s[9] >> 3) & 3) % 3), static_cast<GXAttnFn>(((s[9] >> 5) & 3) % 3));
    GXSetChanMatColor(GX_COLOR0A0, GXColor{s[14], s[14], s[14], 255});
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{s[15], s[15], s[15], 255});
    GXLightObj light;
    GXInitLightColor(&light, GXColor{255, 240, 200, 255});
    GXInitLightPos(&light, 320.0f, 200.0f, 300.0f);
    GXInitLightDir(&light, 0.0f, 0.0f, -1.0f);
    GXInitLightAttn(&light, 1.0f, 0.0f, 0.0f, 1.0f, 0.001f, 0.0f);
    GXInitLightSpot(&light, 30.0f, GX_SP_COS);
    GXLoadLightObjImm(&light, GX_LIGHT0);

    bool const bTexture = (s[10] & 8) != 0;
    if (bTexture) {
        static constexpr GXTexFmt kFormats[] = {GX_TF_I4,     GX_TF_I8,     GX_TF_IA4,   GX_TF_IA8,
                                                GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8, GX_TF_CMPR};
        GXTexFmt const format = kFormats[s[10] & 7];
        texture.resize(GXGetTexBufferSize(16, 16, format, GX_FALSE, 0));
        for (size_t i = 0; i < texture.size(); ++i)
            texture[i] = static_cast<uint8_t>(i * 37 + 11);
        GXTexObj obj;
        GXInitTexObj(&obj, texture.data(), 16, 16, format, static_cast<GXTexWrapMode>(((s[10] >> 4) & 3) % 3),
                     static_cast<GXTexWrapMode>((s[10] >> 6) % 3), GX_FALSE);
        auto const filter = static_cast<GXTexFilter>(((s[11] >> 4) & 7) % 6);
        GXInitTexObjFilter(&obj, filter, filter < GX_NEAR_MIP_NEAR ? filter : GX_LINEAR);
        GXLoadTexObj(&obj, GX_TEXMAP0);
        static constexpr GXTexGenSrc kSources[] = {GX_TG_TEX0, GX_TG_POS,    GX_TG_NRM,
                                                   GX_TG_TEX1, GX_TG_COLOR0, GX_TG_BINRM};
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, (s[11] & 1) ? GX_TG_MTX3x4 : GX_TG_MTX2x4, kSources[((s[11] >> 1) & 7) % 6],
                         GX_IDENTITY);
    }
    bool const bTwoStages = (s[8] & 64) != 0;
    GXSetNumTevStages(bTwoStages ? 2 : 1);
    for (int nStage = 0; nStage < (bTwoStages ? 2 : 1); ++nStage) {
        auto const stage = static_cast<GXTevStageID>(nStage);
        GXSetTevOrder(stage, bTexture ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, bTexture ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                      GX_COLOR0A0);
        GXSetTevOp(stage, static_cast<GXTevMode>(((s[8] >> (3 * nStage)) & 7) % 5));
    }
    static constexpr GXFogType kFogs[] = {GX_FOG_NONE, GX_FOG_PERSP_LIN, GX_FOG_ORTHO_LIN};
    GXSetFog(kFogs[s[12] % 3], 10.0f, 900.0f, 1.0f, 2000.0f, GXColor{90, 100, 110, 255});

    for (int attr = GX_VA_POS; attr < GX_VA_MAX_ATTR; ++attr)
        GXSetArray(static_cast<GXAttr>(attr), Arrays(), kStride);
}

// Draws the display-list input from a fresh pipeline (GXHostReset clears
// the buffer) in the state and returns a hash of the pixels and depths of
// every fourth row and column; false when the input names no format.
bool Draw(uint8_t const* pState, std::vector<uint8_t> const& input, uint64_t& nHash)
{
    GXHostReset();
    std::vector<uint8_t> texture;
    SetState(pState, texture);
    uint8_t const* pList = input.data();
    size_t nSize = input.size();
    if (FuzzSetVertexFormat(pList, nSize) < 0)
        return false;
    // A copy of exactly the list's bytes, so that a read past it is caught.
    std::vector<uint8_t> const list(pList, pList + nSize);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    nHash = 1469598103934665603ull;
    for (uint32_t y = 0; y < kHeight; y += 4)
        for (uint32_t x = 0; x < kWidth; x += 4) {
            GXColor const c = GXHostGetFrameBufferPixel(x, y);
            uint32_t const n = static_cast<uint32_t>(c.r | c.g << 8 | c.b << 16) ^ (uint32_t{c.a} << 24);
            nHash = (nHash ^ n ^ uint64_t{GXHostGetFrameBufferDepth(x, y)} << 32) * 1099511628211ull;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < kStateBytes)
        return 0;
    std::vector<uint8_t> const input(pData + kStateBytes, pData + nSize);
    uint64_t nFirst = 0, nSecond = 0;
    if (Draw(pData, input, nFirst)) {
        FuzzCheck(Draw(pData, input, nSecond) && nSecond == nFirst, "the same list drew other pixels");
    }
    GXHostReset();
    return 0;
}
