// Clipping, rasterisation and the pixel pipeline (TEV, alpha compare, depth,
// fog, blending) of the host's graphics pipeline.
//
// Arithmetic, fixed because golden images depend on it:
// - Positions snap to 1/16 pixel; a pixel is drawn when its centre
//   (x + 0.5, y + 0.5) lies inside the triangle, with the top-left rule on
//   its edges, so triangles sharing an edge cover each pixel once.
// - Front faces are the ones wound clockwise on the screen (y down).
// - Clipping is against the near plane (inclusive, with a tolerance of
//   1e-5 of w, so geometry lying exactly at view z = 0 of an orthographic
//   projection with near 0 draws), the far plane likewise, and a guard band
//   of four times the clip volume in x and y; the scissor box bounds the
//   rest. Depth is screen-linear, clamped to 0..1 and stored as
//   floor(z x 0xFFFFFF + 0.5).
// - Colours and texture coordinates are interpolated perspective-correct in
//   float; a rasterised colour rounds to the nearest whole 0..255.
// - TEV: inputs a, b and c take the register's value clamped to 0..255, d
//   its full signed value; c widens to c' = c + (c >> 7) (0..256, so 255
//   selects b exactly) and the blend is (a x (256 - c') + b x c' + 128) >> 8.
//   Then d +/- that, plus the bias (+/-128), times the scale (2, 4, or an
//   arithmetic shift right by one for a half), clamped to 0..255 with clamp
//   set or else to the signed registers' -1024..1023. Registers start each
//   pixel with the values GXSetTevColor/GXSetTevColorS10 programmed. A stage
//   with no texture reads texture colour and alpha as 0; a stage with no
//   channel reads rasterised colour and alpha as 0.
// - Depth: with the compare before texturing (GXSetZCompLoc(GX_TRUE)) the
//   compare and the depth write come first, so a pixel the alpha compare
//   rejects has still written depth; after texturing they follow the alpha
//   compare, and z-texturing (GXSetZTexture with GX_TF_Z24X8; another
//   format leaves it off) takes the last stage's texel as a 24-bit value
//   (red bits 23-16, green 15-8, blue 7-0; 0 when that stage reads no
//   texture): replace gives texel + bias, add the pixel's depth + texel +
//   bias, either at most 0xFFFFFF. Z-texturing needs the compare after
//   texturing, as on the console: before it, the rasterised depth stands.
// - Fog: the eye depth of the pixel from its screen depth and the fog's near
//   and far (perspective: n f / (f - z (f - n)); orthographic:
//   n + z (f - n)), factor (eye - start) / (end - start) clamped to 0..1,
//   taken as F = floor(factor x 256 + 0.5); colour (c x (256 - F) + fog x F
//   + 128) >> 8.
// - Blending: factors as 0..256 (x + (x >> 7) for a colour or alpha x, 256
//   minus that for the inverse, 256 for one), result
//   min(255, (src x sf + dst x df + 128) >> 8); subtract is
//   max(0, dst - src) per channel. Alpha blends with the same factors.
// - The pixel written narrows to the pixel format, dithered when dither is
//   on (sdk/gx/FrameBuffer.h).
#include "sdk/gx/DrawState.h"
#include "sdk/gx/FrameBuffer.h"
#include "sdk/gx/Pipeline.h"
#include "sdk/gx/RowPass.h"
#include "sdk/gx/Texture.h"
#include "sdk/gx/TilePool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// The span loops' large bodies (a pixel's shading, a group of lanes, a span
// of groups) are forced inline into each fixed state's loop, so that the
// state's constants fold through them. A sanitizer build leaves the choice
// to the compiler and builds this file at -O2 instead (sdk/CMakeLists.txt):
// forced into all 64 loops and checked, they made this one file take over
// ten minutes to compile, and the program drew no faster for it. Inlined or
// called, the operations are the same, and so are the pixels.
#if ENGINE_SANITIZE
#define GX_SPAN_INLINE
#else
#define GX_SPAN_INLINE __attribute__((always_inline))
#endif

namespace gx {

namespace {

constexpr int kSubBits = 4;
constexpr int kSub = 1 << kSubBits;
constexpr float kGuardBand = 4.0f;
constexpr float kPlaneTolerance = 1e-5f;
constexpr int kMaxClipVerts = 16;

struct ScreenVertex {
    float x, y, z, q; // screen position, depth 0..1, 1/w
    float attr[kMaxAttrs];
};

// Signed distance of a clip-space vertex inside plane nPlane (>= 0 inside).
float PlaneDistance(TransformedVertex const& v, int nPlane)
{
    float const x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
    float const fSlack = kPlaneTolerance * std::fabs(w);
    switch (nPlane) {
    case 0: return z + w + fSlack; // near: z / w >= -1
    case 1: return -z + fSlack;    // far: z / w <= 0
    case 2: return kGuardBand * w - x;
    case 3: return kGuardBand * w + x;
    case 4: return kGuardBand * w - y;
    case 5: return kGuardBand * w + y;
    default: return w - 1e-6f; // in front of the eye
    }
}
constexpr int kPlanes = 7;

void Lerp(TransformedVertex const& a, TransformedVertex const& b, float t, int nAttrs, uint8_t const* pAttrs,
          TransformedVertex& out)
{
    for (int i = 0; i < 4; ++i)
        out.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
    for (int n = 0; n < nAttrs; ++n) {
        int const i = pAttrs[n];
        out.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
    }
}

// Clips polygon in[0..nIn) by every plane; returns the vertex count left.
int ClipPolygon(TransformedVertex* pIn, TransformedVertex* pTmp, int nIn, int nAttrs, uint8_t const* pAttrs,
                TransformedVertex** ppOut)
{
    TransformedVertex* pSrc = pIn;
    TransformedVertex* pDst = pTmp;
    for (int nPlane = 0; nPlane < kPlanes && nIn >= 3; ++nPlane) {
        int nOut = 0;
        for (int i = 0; i < nIn; ++i) {
            TransformedVertex const& a = pSrc[i];
            TransformedVertex const& b = pSrc[(i + 1) % nIn];
            float const da = PlaneDistance(a, nPlane), db = PlaneDistance(b, nPlane);
            if (da >= 0.0f && nOut < kMaxClipVerts)
                pDst[nOut++] = a;
            // The crossing is measured from the inside vertex, so that a far
            // outside vertex costs no precision at the plane.
            if ((da >= 0.0f) != (db >= 0.0f) && nOut < kMaxClipVerts) {
                if (da >= 0.0f)
                    Lerp(a, b, da / (da - db), nAttrs, pAttrs, pDst[nOut++]);
                else
                    Lerp(b, a, db / (db - da), nAttrs, pAttrs, pDst[nOut++]);
            }
        }
        std::swap(pSrc, pDst);
        nIn = nOut;
    }
    *ppOut = pSrc;
    return nIn;
}

void ToScreen(DrawState const& d, TransformedVertex const& v, int nAttrs, uint8_t const* pAttrs, ScreenVertex& out)
{
    float const q = 1.0f / v.clip[3];
    float const* vp = d.viewport;
    out.x = vp[0] + 0.5f * vp[2] * (1.0f + v.clip[0] * q);
    out.y = vp[1] + 0.5f * vp[3] * (1.0f - v.clip[1] * q);
    out.z = vp[4] + (vp[5] - vp[4]) * (v.clip[2] * q + 1.0f);
    out.q = q;
    for (int n = 0; n < nAttrs; ++n)
        out.attr[pAttrs[n]] = v.attr[pAttrs[n]];
}

// An attribute's plane over the screen: value at (x, y) is
// base + dx x + dy y.
struct Plane {
    float base, dx, dy;
    float At(float x, float y) const { return base + dx * x + dy * y; }
};

// What an input of the vector loop's stage is: the texel times the
// rasterised channel, the texel, or the rasterised channel.
enum VectorInput : uint8_t { kInputProduct, kInputTexel, kInputRaster };

// What the vector loop of a one-stage state reads of it (see
// VectorStageState), found when the triangle is set up.
struct VectorStage {
    uint8_t nColorInput, nAlphaInput; // VectorInput
    bool bTexture;                    // an input reads the texel
    GXHostTexSampler::AnyLodLevel tex;
    int nCoord;          // the attribute of s (t and q follow)
    bool b3x4;           // q is interpolated too
    int nColor;          // the attribute of the rasterised channel's red, or -1 (zero)
    uint32_t nWriteMask; // the bytes of a pixel written (colour, alpha)
    bool bDstAlpha;
    int32_t nDstAlpha;
    bool bDepthWrite; // a pixel that passes writes its depth
};

struct TriangleSetup {
    Plane z, q;
    Plane attr[kMaxAttrs]; // of attr x q when perspective, else of attr
    bool bPerspective;
    // Without perspective and with 2x4 coordinates the level of detail is
    // the same over the triangle: one a stage, taken at set-up.
    bool bConstantLod;
    float stageLod[GX_MAX_TEVSTAGE];
    // The vector path its span loop runs on (scalar for none), and what
    // that reads.
    GXHostRasterVector nVector;
    VectorStage vector;
};

// The planes' values at the start of a row (x = 0), so that a pixel adds
// only its x term.
struct RowStart {
    float z, q;
    float attr[kMaxAttrs];
};

Plane MakePlane(float f0, float f1, float f2, ScreenVertex const& v0, float ex1, float ey1, float ex2, float ey2,
                float fInvArea)
{
    Plane p;
    p.dx = ((f1 - f0) * ey2 - (f2 - f0) * ey1) * fInvArea;
    p.dy = ((f2 - f0) * ex1 - (f1 - f0) * ex2) * fInvArea;
    p.base = f0 - p.dx * v0.x - p.dy * v0.y;
    return p;
}

// ---------------------------------------------------------------------------
// Pixel arithmetic

inline int Clamp8(int n) { return n < 0 ? 0 : n > 255 ? 255 : n; }

// bInRange: a, b and c are known to lie in 0..255. The reduced forms give
// the full formula's result exactly.
inline int Combine(int a, int b, int c, int d, TevOpState const& op, bool bInRange)
{
    if (!bInRange) {
        a = Clamp8(a);
        b = Clamp8(b);
        c = Clamp8(c);
    }
    if (op.nForm == kFormProduct) {
        int const nProduct = (b * (c + (c >> 7)) + 128) >> 8;
        return std::clamp<int>(op.bSubtract ? d - nProduct : d + nProduct, op.nMin, op.nMax);
    }
    if (op.nForm == kFormPass)
        return std::clamp<int>(d, op.nMin, op.nMax);
    int const c1 = c + (c >> 7);
    int const nLerp = (a * (256 - c1) + b * c1 + 128) >> 8;
    int r = (op.bSubtract ? d - nLerp : d + nLerp) + op.nBias;
    r = (r * (1 << op.nShiftLeft)) >> op.nShiftRight;
    return std::clamp<int>(r, op.nMin, op.nMax);
}

// Whether a nFunc b holds: of two values (M bool), or of the vector loops'
// lanes (M their mask, set where it holds).
template <class M = bool, class V>
[[gnu::always_inline]] inline M Compare(uint8_t nFunc, V a, std::type_identity_t<V> b)
{
    switch (nFunc) {
    case GX_NEVER: return M{} != M{};
    case GX_LESS: return a < b;
    case GX_EQUAL: return a == b;
    case GX_LEQUAL: return a <= b;
    case GX_GREATER: return a > b;
    case GX_NEQUAL: return a != b;
    case GX_GEQUAL: return a >= b;
    default: return M{} == M{};
    }
}

inline bool AlphaPasses(DrawState const& d, int nAlpha)
{
    if (d.bAlwaysPassAlpha)
        return true;
    uint32_t const a = static_cast<uint32_t>(nAlpha);
    bool const b0 = Compare(d.alphaComp[0], a, d.alphaRef[0]);
    bool const b1 = Compare(d.alphaComp[1], a, d.alphaRef[1]);
    switch (d.nAlphaOp) {
    case GX_AOP_AND: return b0 && b1;
    case GX_AOP_OR: return b0 || b1;
    case GX_AOP_XOR: return b0 != b1;
    default: return b0 == b1;
    }
}

// x + (x >> 7), of an int or of vector lanes (a byte widens to an int).
[[gnu::always_inline]] inline auto Widen(auto x) { return x + (x >> 7); }

// A blend factor as 0..256 for each channel; bSource: the factor of the
// source colour, whose slot 2/3 means the destination colour (and the other
// way round). Of ints, or of the vector loops' lanes.
template <class V, class Src, class Dst>
[[gnu::always_inline]] inline void BlendFactors(uint8_t nFactor, bool bSource, Src const* src, Dst const* dst,
                                                V (&out)[4])
{
    V n;
    switch (nFactor) {
    case GX_BL_ZERO: n = V{} + 0; break;
    case GX_BL_ONE: n = V{} + 256; break;
    case GX_BL_SRCCLR:
    case GX_BL_INVSRCCLR:
        for (int i = 0; i < 4; ++i) {
            V const w = Widen(bSource ? dst[i] : src[i]);
            out[i] = nFactor == GX_BL_SRCCLR ? w : 256 - w;
        }
        return;
    case GX_BL_SRCALPHA: n = Widen(src[3]); break;
    case GX_BL_INVSRCALPHA: n = 256 - Widen(src[3]); break;
    case GX_BL_DSTALPHA: n = Widen(dst[3]); break;
    default: n = 256 - Widen(dst[3]); break;
    }
    out[0] = out[1] = out[2] = out[3] = n;
}

inline uint8_t Logic(uint8_t nOp, int s, int d)
{
    switch (nOp & 15) {
    case 0: return 0;
    case 1: return static_cast<uint8_t>(s & d);
    case 2: return static_cast<uint8_t>(s & ~d);
    case 3: return static_cast<uint8_t>(s);
    case 4: return static_cast<uint8_t>(~s & d);
    case 5: return static_cast<uint8_t>(d);
    case 6: return static_cast<uint8_t>(s ^ d);
    case 7: return static_cast<uint8_t>(s | d);
    case 8: return static_cast<uint8_t>(~(s | d));
    case 9: return static_cast<uint8_t>(~(s ^ d));
    case 10: return static_cast<uint8_t>(~d);
    case 11: return static_cast<uint8_t>(s | ~d);
    case 12: return static_cast<uint8_t>(~s);
    case 13: return static_cast<uint8_t>(~s | d);
    case 14: return static_cast<uint8_t>(~(s & d));
    default: return 255;
    }
}

// The level of detail of one texture coordinate at a pixel, from the
// coordinate planes' screen derivatives (exact per pixel, perspective and
// projected coordinates included).
float PixelLod(TriangleSetup const& t, int nCoord, GXTexObj const& obj, float w, float const* pCoord)
{
    Plane const* p = &t.attr[kAttrTex + 3 * nCoord];
    float ds[2][3]; // d/dx, d/dy of s, t, q
    for (int c = 0; c < 3; ++c) {
        if (t.bPerspective) {
            ds[0][c] = (p[c].dx - pCoord[c] * t.q.dx) * w;
            ds[1][c] = (p[c].dy - pCoord[c] * t.q.dy) * w;
        } else {
            ds[0][c] = p[c].dx;
            ds[1][c] = p[c].dy;
        }
    }
    float const qt = pCoord[2] != 0.0f ? pCoord[2] : 1.0f;
    float const s = pCoord[0] / qt, tt = pCoord[1] / qt;
    float d[2][2];
    for (int a = 0; a < 2; ++a) {
        d[a][0] = (ds[a][0] - s * ds[a][2]) / qt;
        d[a][1] = (ds[a][1] - tt * ds[a][2]) / qt;
    }
    return GXHostTextureLod(obj, d[0][0], d[0][1], d[1][0], d[1][1]);
}

// Shades and writes the pixel (x, y) of the triangle.
// The last of the pixel pipeline: the colour blending left (R, G, B, A)
// takes the destination alpha, narrows to the pixel format and is written
// to pixel (x, y)'s colour pDst through the update masks.
// kind is the state's pixel kind (a constant where the caller's loop has
// fixed it). d is the draw's state, or a PixelWrites copied from it.
template <class State>
[[gnu::always_inline]] inline void WritePixel(State const& d, PixelKind kind, uint8_t (&result)[4], int x, int y,
                                              uint8_t* __restrict pDst)
{
    if (d.bDstAlpha)
        result[3] = d.nDstAlpha;
    if (kind != kPixelRGBA8)
        Narrow(kind, result, d.bDither ? kDither[y & 3][x & 3] : 0);
    if (d.bColorUpdate) {
        pDst[0] = result[0];
        pDst[1] = result[1];
        pDst[2] = result[2];
    }
    if (d.bAlphaUpdate)
        pDst[3] = result[3];
}

// What WritePixel reads of the state, held in a loop's locals: the loop's
// byte stores could alias the state, which it would then read anew at
// every pixel.
struct PixelWrites {
    bool bDstAlpha;
    uint8_t nDstAlpha;
    bool bDither, bColorUpdate, bAlphaUpdate;

    explicit PixelWrites(DrawState const& d)
        : bDstAlpha(d.bDstAlpha), nDstAlpha(d.nDstAlpha), bDither(d.bDither), bColorUpdate(d.bColorUpdate),
          bAlphaUpdate(d.bAlphaUpdate)
    {
    }
};

// What a pixel loop fixes of the state for the pixels it shades, so that
// the compiler drops the stages and branches the state leaves out: the
// general loop reads each from the state (Any), a span loop of a common
// state has them as constants (Fixed). The arithmetic is the same source
// either way, so the two give the same pixels.
struct AnyState {
    static constexpr bool kModulate = false;
    static constexpr bool kVectorStage = false;
    static bool Perspective(TriangleSetup const& t) { return t.bPerspective; }
    static int Stages(DrawState const& d) { return d.nStages; }
    static uint8_t BlendMode(DrawState const& d) { return d.nBlendMode; }
    static uint8_t FogType(DrawState const& d) { return d.nFogType; }
    static PixelKind Kind(DrawState const& d) { return static_cast<PixelKind>(d.nPixelKind); }
    static bool TexLod(GXHostTexSampler const& sampler) { return sampler.LodSelects(); }
};

// kModulateStage: the one stage modulates (ModulatingStage).
template <bool kPerspective, int kStages, uint8_t kBlendMode, bool kFog, PixelKind kKind, bool kModulateStage>
struct FixedState {
    static constexpr bool kModulate = kModulateStage;
    // The states the vector loop shades where their stage is simple enough
    // (VectorStageState): one stage, blended or not (but not subtracted),
    // fogged or not, into RGBA8 or RGBA6.
    static constexpr bool kVectorStage =
        kStages == 1 && kBlendMode != GX_BM_SUBTRACT && (kKind == kPixelRGBA8 || kKind == kPixelRGBA6);
    static constexpr bool kPerspectiveFixed = kPerspective;
    static constexpr bool kFogFixed = kFog;
    static constexpr bool kBlendFixed = kBlendMode == GX_BM_BLEND;
    static constexpr PixelKind kKindFixed = kKind;
    static constexpr bool Perspective(TriangleSetup const&) { return kPerspective; }
    static constexpr int Stages(DrawState const&) { return kStages; }
    static constexpr uint8_t BlendMode(DrawState const&) { return kBlendMode; }
    // Fog on: the state's own type (perspective or orthographic); off: none.
    static uint8_t FogType(DrawState const& d) { return kFog ? d.nFogType : uint8_t{GX_FOG_NONE}; }
    static constexpr PixelKind Kind(DrawState const&) { return kKind; }
    // The span loops run only where no stage's lod selects a level.
    static constexpr bool TexLod(GXHostTexSampler const&) { return false; }
};

// The source colour src over the pixel's colour pDst (R, G, B, A) by the
// blend mode: blended, subtracted, a logic op, or written as it is.
[[gnu::always_inline]] inline void BlendPixel(DrawState const& d, uint8_t nBlendMode, int const (&src)[4],
                                              uint8_t const* pDst, uint8_t (&result)[4])
{
    switch (nBlendMode) {
    case GX_BM_BLEND: {
        int sf[4], df[4];
        BlendFactors(d.nSrcFactor, true, src, pDst, sf);
        BlendFactors(d.nDstFactor, false, src, pDst, df);
        for (int i = 0; i < 4; ++i)
            result[i] = static_cast<uint8_t>(std::min(255, (src[i] * sf[i] + pDst[i] * df[i] + 128) >> 8));
        break;
    }
    case GX_BM_SUBTRACT:
        for (int i = 0; i < 4; ++i)
            result[i] = static_cast<uint8_t>(std::max(0, pDst[i] - src[i]));
        break;
    case GX_BM_LOGIC:
        for (int i = 0; i < 4; ++i)
            result[i] = Logic(d.nLogicOp, src[i], pDst[i]);
        break;
    default:
        for (int i = 0; i < 4; ++i)
            result[i] = static_cast<uint8_t>(src[i]);
        break;
    }
}

// Shades the pixel (x, y) of the triangle: pDst is its colour (R, G, B, A)
// and nStored its depth. State says what the caller's loop fixes.
template <class State = AnyState>
GX_SPAN_INLINE inline void ShadePixel(DrawState const& d, TriangleSetup const& t, RowStart const& row, int x, int y,
                                      uint8_t* __restrict pDst, uint32_t& __restrict nStored)
{
    float const fx = static_cast<float>(x) + 0.5f;
    float const fZ = row.z + t.z.dx * fx;
    float const fz = fZ > 0.0f ? std::min(fZ, 1.0f) : 0.0f; // NaN as 0
    uint32_t nDepth = d.bZCompare ? static_cast<uint32_t>(static_cast<double>(fz) * kEfbMaxDepth + 0.5) : 0;
    // The compare before texturing settles depth here: a pixel the alpha
    // compare rejects later has written it all the same.
    if (d.bZBeforeTex && d.bZCompare) {
        if (!Compare(d.nZFunc, nDepth, nStored))
            return;
        if (d.bZUpdate)
            nStored = nDepth;
    } else if (d.bZCompare && d.nZTexOp == 0 && !Compare(d.nZFunc, nDepth, nStored)) {
        // Compared after texturing, a pixel that fails writes nothing
        // whatever its alpha; without z-texturing its depth is known now,
        // so it is rejected before it is shaded.
        return;
    }

    // Attribute values straight from the row start and the x slope: each
    // read once where it is used (no per-pixel array of them).
    float const w = State::Perspective(t) ? 1.0f / (row.q + t.q.dx * fx) : 1.0f;
    auto value = [&](int i) { return (row.attr[i] + t.attr[i].dx * fx) * w; };
    int ras[2][4] = {};
    for (int c = 0; c < 2; ++c)
        if (d.bColor[c])
            for (int i = 0; i < 4; ++i)
                ras[c][i] = RasterColor(value((c == 0 ? kAttrColor0 : kAttrColor1) + i));

    // Stage n's texel (its map read through its coordinate, or at 0, 0
    // without one).
    auto const stageTexel = [&](int n, TevStageState const& st) {
        GXTexObj const& obj = *d.pTexMap[st.nTexMap];
        GXHostTexSampler const& sampler = *d.pSampler[st.nTexMap];
        float coord[3];
        float const* pCoord = nullptr;
        if (st.nTexCoord >= 0) {
            int const nFirst = kAttrTex + 3 * st.nTexCoord;
            coord[0] = value(nFirst);
            coord[1] = value(nFirst + 1);
            coord[2] = d.texGen[st.nTexCoord].b3x4 ? value(nFirst + 2) : 1.0f;
            pCoord = coord;
        }
        float s = 0.0f, tt = 0.0f, fLod = 0.0f;
        bool const bLod = State::TexLod(sampler);
        if (pCoord) {
            float const qt = pCoord[2] != 0.0f ? pCoord[2] : 1.0f;
            s = pCoord[0] / qt;
            tt = pCoord[1] / qt;
            if (bLod)
                fLod = t.bConstantLod ? t.stageLod[n] : PixelLod(t, st.nTexCoord, obj, w, pCoord);
        }
        return bLod ? sampler.Sample(s, tt, fLod) : sampler.SampleAnyLod(s, tt);
    };

    int src[4];
    // The last stage's texel as a 24-bit depth, for z-texturing.
    uint32_t nZTexel = 0;
    int const nStages = State::Stages(d);
    if constexpr (State::kModulate) {
        // One stage, its colour and alpha each the texel times the
        // rasterised channel (the product form with d zero): the stage's
        // formula with its inputs known.
        TevStageState const& st = d.stage[0];
        GXColor const c = stageTexel(0, st);
        nZTexel = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        int const texel[4] = {c.r, c.g, c.b, c.a};
        int const* pRas = ras[st.nChannel];
        for (int i = 0; i < 4; ++i)
            src[i] = (texel[i] * Widen(pRas[i]) + 128) >> 8;
        if (st.alphaOp.nForm == kFormPass)
            src[3] = st.alphaSlot[3] == kSlotRas ? pRas[3] : texel[3];
    } else {
        int reg[kSlotCount][4];
        std::memcpy(reg, d.slotStart, sizeof reg);
        int const* pReg = &reg[0][0];
        for (int n = 0; n < nStages; ++n) {
            TevStageState const& st = d.stage[n];
            if (st.nTexMap >= 0) {
                GXColor const c = stageTexel(n, st);
                int const texel[4] = {c.r, c.g, c.b, c.a};
                for (int i = 0; i < 4; ++i)
                    reg[kSlotTex][i] = texel[st.texSwap[i]];
                nZTexel = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
            } else {
                for (int i = 0; i < 4; ++i)
                    reg[kSlotTex][i] = 0;
                nZTexel = 0;
            }
            for (int i = 0; i < 4; ++i) {
                reg[kSlotRas][i] = st.nChannel >= 0 ? ras[st.nChannel][st.rasSwap[i]] : 0;
                reg[kSlotKonst][i] = st.konst[i];
            }
            int out[4];
            for (int i = 0; i < 3; ++i) {
                uint8_t const* pIn = st.colorIndex[i];
                out[i] =
                    Combine(pReg[pIn[0]], pReg[pIn[1]], pReg[pIn[2]], pReg[pIn[3]], st.colorOp, d.bRegistersInRange);
            }
            uint8_t const* pIn = st.alphaIndex;
            out[3] = Combine(pReg[pIn[0]], pReg[pIn[1]], pReg[pIn[2]], pReg[pIn[3]], st.alphaOp, d.bRegistersInRange);
            for (int i = 0; i < 3; ++i)
                reg[st.colorOp.nOut][i] = out[i];
            reg[st.alphaOp.nOut][3] = out[3];
        }
        TevStageState const& last = d.stage[nStages - 1];
        for (int i = 0; i < 3; ++i)
            src[i] = Clamp8(reg[last.colorOp.nOut][i]);
        src[3] = Clamp8(reg[last.alphaOp.nOut][3]);
    }

    if (!AlphaPasses(d, src[3]))
        return;
    if (!d.bZBeforeTex) {
        if (d.nZTexOp != 0) {
            uint64_t const nSum = uint64_t{nZTexel} + d.nZTexBias + (d.nZTexOp == GX_ZT_ADD ? nDepth : 0);
            nDepth = static_cast<uint32_t>(std::min<uint64_t>(nSum, kEfbMaxDepth));
        }
        if (d.bZCompare && !Compare(d.nZFunc, nDepth, nStored))
            return;
        if (d.bZUpdate)
            nStored = nDepth;
    }

    uint8_t const nFogType = State::FogType(d);
    if (nFogType == GX_FOG_PERSP_LIN || nFogType == GX_FOG_ORTHO_LIN) {
        float const fNear = d.fog[2], fFar = d.fog[3];
        float fEye;
        if (nFogType == GX_FOG_PERSP_LIN) {
            float const fDen = fFar - fz * (fFar - fNear);
            fEye = fDen != 0.0f ? fNear * fFar / fDen : fFar;
        } else {
            fEye = fNear + fz * (fFar - fNear);
        }
        float const fRange = d.fog[1] - d.fog[0];
        float const fFactor =
            fRange != 0.0f ? std::clamp((fEye - d.fog[0]) / fRange, 0.0f, 1.0f) : (fEye >= d.fog[1] ? 1.0f : 0.0f);
        // A factor that is not a number (fog settings that are not numbers)
        // fogs nothing: converted to an integer it would be undefined.
        int const F = fFactor >= 0.0f ? static_cast<int>(fFactor * 256.0f + 0.5f) : 0;
        for (int i = 0; i < 3; ++i)
            src[i] = (src[i] * (256 - F) + d.fogColor[i] * F + 128) >> 8;
    }

    uint8_t result[4];
    BlendPixel(d, State::BlendMode(d), src, pDst, result);
    WritePixel(d, State::Kind(d), result, x, y, pDst);
}

// ---------------------------------------------------------------------------
// Vector span loops
//
// A span of one simple stage (the sample's floors and walls: a texel times
// the vertex colour; its full-screen passes and fades: a texel or a colour
// passed on), with any alpha compare, fogged or not, blended or not, shaded
// kLanes pixels at a time: the same operations as ShadePixel in the same
// order, each on a vector of lanes (IEEE float and double lanes round as
// the scalar operations do, and the build contracts no multiply and add),
// the integer arithmetic exact either way. A group whose texture position
// lies beyond 32-bit fixed point in some lane (or is NaN), or whose fog
// factor is not a number, is shaded by the scalar loop instead.

// Every function and lambda taking or giving a vector here is inlined into
// the span loop of its instruction set (always_inline fails the build
// otherwise), so no vector crosses a call (sdk/CMakeLists.txt turns the
// note on the AVX calling convention off for this file).
template <int kLanes>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * kLanes)));
    typedef double D __attribute__((vector_size(8 * kLanes)));
    typedef int32_t I __attribute__((vector_size(4 * kLanes)));
    typedef uint32_t U __attribute__((vector_size(4 * kLanes)));
};

// Lanes of a where mask (all ones or zero per lane) is set, else of b.
template <class V, class I>
[[gnu::always_inline]] inline V SelectLanes(I mask, V a, V b)
{
    return (V)((mask & (I)a) | (~mask & (I)b));
}

// Whether any lane of a mask is set.
template <class I>
[[gnu::always_inline]] inline bool AnyLane(I mask)
{
    int32_t nAny = 0;
    for (size_t k = 0; k < sizeof mask / sizeof nAny; ++k)
        nAny |= mask[k];
    return nAny != 0;
}

// TexFixed8 of every lane, for lanes whose f x 256 lies in -2^31 .. 2^31;
// bOutside gets the lanes beyond it (NaN among them).
template <int kLanes>
[[gnu::always_inline]] inline typename Lanes<kLanes>::I TexFixed8Lanes(typename Lanes<kLanes>::F f,
                                                                       typename Lanes<kLanes>::I& bOutside)
{
    using F = typename Lanes<kLanes>::F;
    using I = typename Lanes<kLanes>::I;
    F const g = f * 256.0f;
    I const bInside = (g < 2147483648.0f) & (g >= -2147483648.0f);
    bOutside |= ~bInside;
    F const gInside = SelectLanes(bInside, g, F{} + 0.0f);
    I const n = __builtin_convertvector(gInside, I);
    // Truncation rounded a negative value up: one down (a true compare is -1).
    return n + (I)(__builtin_convertvector(n, F) > gInside);
}

// TexWrap of every lane: repeat and mirror of a power of two by the low
// bits, anything else clamped (the caller keeps other sizes scalar).
template <int kLanes>
[[gnu::always_inline]] inline typename Lanes<kLanes>::I TexWrapLanes(typename Lanes<kLanes>::I i, int32_t n,
                                                                     uint8_t nMode)
{
    using I = typename Lanes<kLanes>::I;
    switch (nMode) {
    case GX_REPEAT: return i & (n - 1);
    case GX_MIRROR: {
        I const m = i & (2 * n - 1);
        return SelectLanes(m < n, m, (2 * n - 1) - m);
    }
    default: {
        I const low = SelectLanes(i < 0, I{} + 0, i);
        return SelectLanes(low > n - 1, I{} + (n - 1), low);
    }
    }
}

// RasterColor of every lane.
template <int kLanes>
[[gnu::always_inline]] inline typename Lanes<kLanes>::I RasterColorLanes(typename Lanes<kLanes>::F f)
{
    using F = typename Lanes<kLanes>::F;
    using I = typename Lanes<kLanes>::I;
    F g = f + 0.5f;
    g = SelectLanes(g > 0.0f, g, F{} + 0.0f); // NaN as 0
    g = SelectLanes(g < 255.0f, g, F{} + 255.0f);
    return __builtin_convertvector(g, I);
}

// The input a result of the one stage (colour or alpha) takes whole: the
// product form b x c of the texel and the rasterised channel with a and d
// zero, or d alone, either of them, into the previous register. False for
// any other.
bool StageInput(TevOpState const& op, uint8_t const (&slots)[4], uint8_t& nInput)
{
    if (op.nOut != kSlotPrev)
        return false;
    if (op.nForm == kFormProduct && !op.bSubtract && slots[0] == kSlotZero && slots[1] == kSlotTex &&
        slots[2] == kSlotRas && slots[3] == kSlotZero) {
        nInput = kInputProduct;
        return true;
    }
    if (op.nForm == kFormPass && (slots[3] == kSlotTex || slots[3] == kSlotRas)) {
        nInput = slots[3] == kSlotTex ? kInputTexel : kInputRaster;
        return true;
    }
    return false;
}

// Whether the vector loop shades the state's spans, and with what: one
// stage whose colour and alpha each take the texel times the rasterised
// channel, or either alone (unswapped; a result within 0..255 as it
// stands), any alpha compare, no z-texturing, and a texture, where
// one is read, through a coordinate, valid, with wraps that fold by bits or
// clamp.
bool VectorStageState(DrawState const& d, VectorStage& m)
{
    TevStageState const& st = d.stage[0];
    if (d.nStages != 1 || d.nZTexOp != 0 || d.slotStart[kSlotZero][0] != 0 || d.slotStart[kSlotZero][3] != 0)
        return false;
    for (int i = 0; i < 4; ++i)
        if (st.texSwap[i] != i || st.rasSwap[i] != i || st.colorAlpha[i])
            return false;
    if (!StageInput(st.colorOp, st.colorSlot, m.nColorInput) || !StageInput(st.alphaOp, st.alphaSlot, m.nAlphaInput))
        return false;
    m.bTexture = m.nColorInput != kInputRaster || m.nAlphaInput != kInputRaster;
    if (m.bTexture) {
        if (st.nTexMap < 0 || st.nTexCoord < 0 || !d.pSampler[st.nTexMap]->IsValid())
            return false;
        m.tex = d.pSampler[st.nTexMap]->GetAnyLodLevel();
        auto const bitsOrClamp = [](uint32_t n, uint8_t nMode) {
            return (nMode != GX_REPEAT && nMode != GX_MIRROR) || (n & (n - 1)) == 0;
        };
        if (!bitsOrClamp(m.tex.nWidth, m.tex.nWrapS) || !bitsOrClamp(m.tex.nHeight, m.tex.nWrapT))
            return false;
        m.nCoord = kAttrTex + 3 * st.nTexCoord;
        m.b3x4 = d.texGen[st.nTexCoord].b3x4;
    }
    m.nColor = st.nChannel >= 0 && d.bColor[st.nChannel] ? (st.nChannel == 0 ? kAttrColor0 : kAttrColor1) : -1;
    m.nWriteMask = (d.bColorUpdate ? 0x00FFFFFFu : 0u) | (d.bAlphaUpdate ? 0xFF000000u : 0u);
    m.bDstAlpha = d.bDstAlpha;
    m.nDstAlpha = d.nDstAlpha;
    // ShadePixel: depth is written by a pixel that passes, compared or not,
    // except when the compare before texturing is off.
    m.bDepthWrite = d.bZUpdate && (d.bZCompare || !d.bZBeforeTex);
    return true;
}

// The texel of every lane (its channels), sampled as SampleAnyLod does at
// the stage's coordinate (value gives an attribute's lanes); false when a
// lane's position lies beyond the vector arithmetic.
template <int kLanes, class Value>
[[gnu::always_inline]] inline bool TexelLanes(VectorStage const& m, Value const& value, typename Lanes<kLanes>::I& texR,
                                              typename Lanes<kLanes>::I& texG, typename Lanes<kLanes>::I& texB,
                                              typename Lanes<kLanes>::I& texA)
{
    using F = typename Lanes<kLanes>::F;
    using I = typename Lanes<kLanes>::I;
    using U = typename Lanes<kLanes>::U;
    GXHostTexSampler::AnyLodLevel const& tex = m.tex;
    F s = value(m.nCoord), tt = value(m.nCoord + 1);
    if (m.b3x4) {
        F const q = value(m.nCoord + 2);
        F const qt = SelectLanes(q != 0.0f, q, F{} + 1.0f);
        s = s / qt;
        tt = tt / qt;
    }
    I bOutside = I{} + 0;
    int32_t const nWidth = static_cast<int32_t>(tex.nWidth), nHeight = static_cast<int32_t>(tex.nHeight);
    auto const texel = [&](I ix, I iy) __attribute__((always_inline))
    {
        I const n = iy * nWidth + ix;
        U c;
        for (int k = 0; k < kLanes; ++k) {
            uint32_t nTexel;
            std::memcpy(&nTexel, &tex.pTexels[n[k]], 4);
            c[k] = nTexel;
        }
        return c;
    };
    if (tex.bLinear) {
        I const u = TexFixed8Lanes<kLanes>(s * tex.fWidth - 0.5f, bOutside);
        I const v = TexFixed8Lanes<kLanes>(tt * tex.fHeight - 0.5f, bOutside);
        if (AnyLane(bOutside))
            return false;
        I const ix = u >> 8, iy = v >> 8;
        I const fu = u & 255, fv = v & 255;
        I const x0 = TexWrapLanes<kLanes>(ix, nWidth, tex.nWrapS),
                x1 = TexWrapLanes<kLanes>(ix + 1, nWidth, tex.nWrapS);
        I const y0 = TexWrapLanes<kLanes>(iy, nHeight, tex.nWrapT),
                y1 = TexWrapLanes<kLanes>(iy + 1, nHeight, tex.nWrapT);
        U const c0 = texel(x0, y0), c1 = texel(x1, y0), c2 = texel(x0, y1), c3 = texel(x1, y1);
        I const w0 = (256 - fu) * (256 - fv), w1 = fu * (256 - fv), w2 = (256 - fu) * fv, w3 = fu * fv;
        auto const channel = [&](int nShift) __attribute__((always_inline))
        {
            I const a = (I)((c0 >> nShift) & 255u), b = (I)((c1 >> nShift) & 255u);
            I const c = (I)((c2 >> nShift) & 255u), e = (I)((c3 >> nShift) & 255u);
            return (I)((U)(a * w0 + b * w1 + c * w2 + e * w3 + (1 << 15)) >> 16u);
        };
        texR = channel(0);
        texG = channel(8);
        texB = channel(16);
        texA = channel(24);
    } else {
        I const u = TexFixed8Lanes<kLanes>(s * tex.fWidth, bOutside);
        I const v = TexFixed8Lanes<kLanes>(tt * tex.fHeight, bOutside);
        if (AnyLane(bOutside))
            return false;
        U const c =
            texel(TexWrapLanes<kLanes>(u >> 8, nWidth, tex.nWrapS), TexWrapLanes<kLanes>(v >> 8, nHeight, tex.nWrapT));
        texR = (I)(c & 255u);
        texG = (I)((c >> 8u) & 255u);
        texB = (I)((c >> 16u) & 255u);
        texA = (I)(c >> 24u);
    }

    return true;
}

// Shades the nCount (1 to kLanes) pixels from x of row y (pColor, pDepth
// the first's); false, writing nothing, when a lane's texture position is
// beyond the vector arithmetic. It reads and writes back nMoved pixels
// (nCount, or kLanes where the row holds them: the lanes past nCount are
// written back as they were read, which only the thread that shades the row
// may do). pDither holds each lane's dither >> 2.
template <int kLanes, bool kPerspective, bool kBlend, bool kFog, PixelKind kKind>
GX_SPAN_INLINE inline bool ShadeStageLanes(DrawState const& d, TriangleSetup const& t, RowStart const& row,
                                           VectorStage const& m, int32_t const* pDither, int x, int nCount, int nMoved,
                                           uint8_t* __restrict pColor, uint32_t* __restrict pDepth)
{
    using F = typename Lanes<kLanes>::F;
    using D = typename Lanes<kLanes>::D;
    using I = typename Lanes<kLanes>::I;
    using U = typename Lanes<kLanes>::U;
    I lane;
    for (int k = 0; k < kLanes; ++k)
        lane[k] = k;
    F const fx = __builtin_convertvector(x + lane, F) + 0.5f;
    F w = F{} + 1.0f;
    if constexpr (kPerspective)
        w = 1.0f / (row.q + t.q.dx * fx);
    auto const value = [&](int i) __attribute__((always_inline)) { return (row.attr[i] + t.attr[i].dx * fx) * w; };

    // The texel: positions first, so that a group beyond them writes nothing.
    I texR = I{} + 0, texG = I{} + 0, texB = I{} + 0, texA = I{} + 0;
    if (m.bTexture && !TexelLanes<kLanes>(m, value, texR, texG, texB, texA))
        return false;

    // Depth, as ShadePixel finds and compares it.
    F const fZ = row.z + t.z.dx * fx;
    F const fz = SelectLanes(fZ > 0.0f, SelectLanes(fZ > 1.0f, F{} + 1.0f, fZ), F{} + 0.0f);

    // The fog's weight F, as ShadePixel finds it from the eye depth; a
    // factor that is not a number (a fog range of infinities) is left to
    // the scalar loop with the rest of the group.
    I nFog = I{} + 0;
    if constexpr (kFog) {
        float const fNear = d.fog[2], fFar = d.fog[3];
        F fEye;
        if (d.nFogType == GX_FOG_PERSP_LIN) {
            F const fDen = fFar - fz * (fFar - fNear);
            fEye = SelectLanes(fDen != 0.0f, (fNear * fFar) / fDen, F{} + fFar);
        } else {
            fEye = fNear + fz * (fFar - fNear);
        }
        float const fRange = d.fog[1] - d.fog[0];
        F fFactor;
        if (fRange != 0.0f) {
            F const f = (fEye - d.fog[0]) / fRange;
            fFactor = SelectLanes(f < 0.0f, F{} + 0.0f, SelectLanes(f > 1.0f, F{} + 1.0f, f));
            if (AnyLane(fFactor != fFactor))
                return false;
        } else {
            fFactor = SelectLanes(fEye >= d.fog[1], F{} + 1.0f, F{} + 0.0f);
        }
        nFog = __builtin_convertvector(fFactor * 256.0f + 0.5f, I);
    }

    U nDepth = U{} + 0u;
    size_t const nBytes = static_cast<size_t>(nMoved) * 4;
    U stored = U{} + 0u;
    I bPass = lane < nCount;
    if (d.bZCompare) {
        std::memcpy(&stored, pDepth, nBytes);
        D const dz = __builtin_convertvector(fz, D) * static_cast<double>(kEfbMaxDepth) + 0.5;
        nDepth = (U) __builtin_convertvector(dz, I);
        bPass &= Compare<I>(d.nZFunc, nDepth, stored);
    }
    if (!AnyLane(bPass))
        return true;
    // The lanes of bWrite take their depth: before texturing every lane
    // that passes the compare, after it those that pass the alpha compare
    // too.
    auto const writeDepth = [&](I bWrite) __attribute__((always_inline))
    {
        if (!m.bDepthWrite)
            return;
        // Without the compare the stored depth is read only to be kept.
        if (!d.bZCompare)
            std::memcpy(&stored, pDepth, nBytes);
        U const written = SelectLanes(bWrite, nDepth, stored);
        std::memcpy(pDepth, &written, nBytes);
    };
    if (d.bZBeforeTex)
        writeDepth(bPass);

    // The rasterised channel, and the stage's inputs.
    // (Each lane set apart: an array zeroed whole costs a string store.)
    I ras[4];
    bool const bRas = m.nColor >= 0 && (m.nColorInput != kInputTexel || m.nAlphaInput != kInputTexel);
    for (int i = 0; i < 4; ++i)
        ras[i] = bRas ? RasterColorLanes<kLanes>(value(m.nColor + i)) : I{} + 0;
    auto const input = [&](uint8_t nInput, I c, I r) __attribute__((always_inline))
    {
        switch (nInput) {
        case kInputProduct: return (c * (r + (r >> 7)) + 128) >> 8;
        case kInputTexel: return c;
        default: return r;
        }
    };
    I r = input(m.nColorInput, texR, ras[0]), g = input(m.nColorInput, texG, ras[1]);
    I b = input(m.nColorInput, texB, ras[2]), a = input(m.nAlphaInput, texA, ras[3]);

    // AlphaPasses, of lanes.
    if (!d.bAlwaysPassAlpha) {
        I const b0 = Compare<I>(d.alphaComp[0], a, I{} + d.alphaRef[0]);
        I const b1 = Compare<I>(d.alphaComp[1], a, I{} + d.alphaRef[1]);
        switch (d.nAlphaOp) {
        case GX_AOP_AND: bPass &= b0 & b1; break;
        case GX_AOP_OR: bPass &= b0 | b1; break;
        case GX_AOP_XOR: bPass &= b0 ^ b1; break;
        default: bPass &= ~(b0 ^ b1); break;
        }
    }
    if (!d.bZBeforeTex)
        writeDepth(bPass);
    if (!AnyLane(bPass))
        return true;

    if constexpr (kFog) {
        auto const fogged = [&](I c, int i) __attribute__((always_inline))
        {
            return (c * (256 - nFog) + d.fogColor[i] * nFog + 128) >> 8;
        };
        r = fogged(r, 0);
        g = fogged(g, 1);
        b = fogged(b, 2);
    }

    U old = U{} + 0u;
    std::memcpy(&old, pColor, nBytes);
    if constexpr (kBlend) {
        I const src[4] = {r, g, b, a};
        I const dst[4] = {(I)(old & 255u), (I)((old >> 8u) & 255u), (I)((old >> 16u) & 255u), (I)(old >> 24u)};
        I sf[4], df[4], out[4];
        BlendFactors(d.nSrcFactor, true, src, dst, sf);
        BlendFactors(d.nDstFactor, false, src, dst, df);
        for (int i = 0; i < 4; ++i) {
            I const sum = (src[i] * sf[i] + dst[i] * df[i] + 128) >> 8;
            out[i] = SelectLanes(sum > 255, I{} + 255, sum);
        }
        r = out[0];
        g = out[1];
        b = out[2];
        a = out[3];
    }

    // WritePixel.
    if (m.bDstAlpha)
        a = I{} + m.nDstAlpha;
    if constexpr (kKind == kPixelRGBA6) {
        I nDither;
        std::memcpy(&nDither, pDither, sizeof nDither);
        auto const keep6 = [](I c) __attribute__((always_inline)) { return (c & 0xFC) | (c >> 6); };
        auto const dithered = [&](I c) __attribute__((always_inline))
        {
            I const sum = c + nDither;
            return keep6(SelectLanes(sum > 255, I{} + 255, sum));
        };
        r = dithered(r);
        g = dithered(g);
        b = dithered(b);
        a = keep6(a);
    }
    U const packed = (U)r | (U)g << 8u | (U)b << 16u | (U)a << 24u;
    U const mask = (U)bPass & m.nWriteMask;
    U const written = (old & ~mask) | (packed & mask);
    std::memcpy(pColor, &written, nBytes);
    return true;
}

// A span of a VectorStageState shaded kLanes pixels at a time, the rest (and any group
// the vector arithmetic cannot hold) by ShadePixel.
template <int kLanes, class State>
GX_SPAN_INLINE inline void VectorSpanLanes(DrawState const& d, TriangleSetup const& t, RowStart const& row,
                                           VectorStage const& m, int xFirst, int xLast, int y, FrameBuffer& fb)
{
    static_assert(kLanes % 4 == 0, "a group starts at the same dither column as the span");
    int32_t nDither[kLanes];
    for (int k = 0; k < kLanes; ++k)
        nDither[k] = d.bDither ? kDither[y & 3][(xFirst + k) & 3] >> 2 : 0;
    size_t const nRow = static_cast<size_t>(y) * kEfbWidth;
    auto const group = [&](int x, int nCount, int nMoved) GX_SPAN_INLINE {
        if (!ShadeStageLanes<kLanes, State::kPerspectiveFixed, State::kBlendFixed, State::kFogFixed, State::kKindFixed>(
                d, t, row, m, nDither, x, nCount, nMoved, &fb.color[(nRow + x) * 4], &fb.depth[nRow + x]))
            for (int k = x; k < x + nCount; ++k)
                ShadePixel<State>(d, t, row, k, y, &fb.color[(nRow + k) * 4], fb.depth[nRow + k]);
    };
    // Whole groups with their count a constant (their loads and stores
    // whole vectors), then the rest.
    int x = xFirst;
    for (; x + kLanes - 1 <= xLast; x += kLanes)
        group(x, kLanes, kLanes);
    if (x <= xLast) {
        // The rest moves whole vectors too where the row holds them: a
        // small triangle's spans are mostly such rests.
        if (x + kLanes <= static_cast<int>(kEfbWidth))
            group(x, xLast - x + 1, kLanes);
        else
            group(x, xLast - x + 1, xLast - x + 1);
    }
}

template <class State>
void VectorSpanSse2(DrawState const& d, TriangleSetup const& t, RowStart const& row, VectorStage const& m, int xFirst,
                    int xLast, int y, FrameBuffer& fb)
{
    VectorSpanLanes<4, State>(d, t, row, m, xFirst, xLast, y, fb);
}

template <class State>
[[gnu::target("avx2")]] void VectorSpanAvx2(DrawState const& d, TriangleSetup const& t, RowStart const& row,
                                            VectorStage const& m, int xFirst, int xLast, int y, FrameBuffer& fb)
{
    VectorSpanLanes<8, State>(d, t, row, m, xFirst, xLast, y, fb);
}

// The best vector path of this CPU.
GXHostRasterVector BestVector() { return __builtin_cpu_supports("avx2") ? GX_HOST_VECTOR_AVX2 : GX_HOST_VECTOR_SSE2; }

struct FastPaths {
    bool bEnabled = true;
    GXHostRasterVector nVector = BestVector();
    GXHostRasterCounts counts{};
};

FastPaths& Paths()
{
    static FastPaths s_paths;
    return s_paths;
}

// Shades the pixels xFirst .. xLast of row y of the triangle, State fixed
// for the whole span: on a vector path where the state has one.
template <class State>
void ShadeSpan(DrawState const& d, TriangleSetup const& t, RowStart const& row, int xFirst, int xLast, int y,
               FrameBuffer& fb)
{
    if constexpr (State::kVectorStage) {
        if (t.nVector == GX_HOST_VECTOR_AVX2)
            return VectorSpanAvx2<State>(d, t, row, t.vector, xFirst, xLast, y, fb);
        if (t.nVector == GX_HOST_VECTOR_SSE2)
            return VectorSpanSse2<State>(d, t, row, t.vector, xFirst, xLast, y, fb);
    }
    size_t const nRow = static_cast<size_t>(y) * kEfbWidth;
    for (int x = xFirst; x <= xLast; ++x)
        ShadePixel<State>(d, t, row, x, y, &fb.color[(nRow + x) * 4], fb.depth[nRow + x]);
}
using SpanFn = void (*)(DrawState const& d, TriangleSetup const& t, RowStart const& row, int xFirst, int xLast, int y,
                        FrameBuffer& fb);

// The fixed states' span loops, by index: the blend mode (none, blend,
// subtract: 24 loops each), the stages (one, two, or one that modulates,
// ModulatingStage: 8 each), perspective (4), fog (2), RGBA6 (1).
constexpr int kFixedSpanCount = 72;
constexpr uint8_t kFixedBlendModes[3] = {GX_BM_NONE, GX_BM_BLEND, GX_BM_SUBTRACT};
template <int kIndex>
using FixedStateOf = FixedState<(kIndex & 4) != 0, kIndex / 8 % 3 == 1 ? 2 : 1, kFixedBlendModes[kIndex / 24],
                                (kIndex & 2) != 0, (kIndex & 1) ? kPixelRGBA6 : kPixelRGBA8, kIndex / 8 % 3 == 2>;
template <int... kIndex>
constexpr std::array<SpanFn, sizeof...(kIndex)> FixedSpanTable(std::integer_sequence<int, kIndex...>)
{
    return {ShadeSpan<FixedStateOf<kIndex>>...};
}
constexpr std::array<SpanFn, kFixedSpanCount> kFixedSpans =
    FixedSpanTable(std::make_integer_sequence<int, kFixedSpanCount>{});

// Which of them have a vector path, by the same index.
template <int... kIndex>
constexpr std::array<bool, sizeof...(kIndex)> FixedSpanVectorTable(std::integer_sequence<int, kIndex...>)
{
    return {FixedStateOf<kIndex>::kVectorStage...};
}
constexpr std::array<bool, kFixedSpanCount> kFixedSpanVectors =
    FixedSpanVectorTable(std::make_integer_sequence<int, kFixedSpanCount>{});

// Whether the state's one stage takes colour and alpha each as its texel
// (unswapped) times the rasterised channel (unswapped), with nothing added,
// into the previous register: the product form b x c with a and d zero;
// its alpha may pass the rasterised or the texel's alpha on instead.
bool ModulatingStage(DrawState const& d)
{
    if (d.nStages != 1)
        return false;
    TevStageState const& st = d.stage[0];
    auto const isProduct = [](TevOpState const& op, uint8_t const(&slots)[4]) {
        return op.nForm == kFormProduct && !op.bSubtract && op.nOut == kSlotPrev && slots[0] == kSlotZero &&
            slots[1] == kSlotTex && slots[2] == kSlotRas && slots[3] == kSlotZero;
    };
    for (int i = 0; i < 4; ++i)
        if (st.texSwap[i] != i || st.rasSwap[i] != i || st.colorAlpha[i])
            return false;
    // Alpha may instead pass the rasterised alpha or the texel's on (d alone).
    bool const bAlphaPassed = st.alphaOp.nForm == kFormPass && st.alphaOp.nOut == kSlotPrev &&
        (st.alphaSlot[3] == kSlotRas || st.alphaSlot[3] == kSlotTex);
    return st.nTexMap >= 0 && st.nChannel >= 0 && isProduct(st.colorOp, st.colorSlot) &&
        (bAlphaPassed || isProduct(st.alphaOp, st.alphaSlot)) && d.slotStart[kSlotZero][0] == 0 &&
        d.slotStart[kSlotZero][3] == 0;
}

// The index in kFixedSpans of the span loop of a state with its stage
// count, blend mode, fog and pixel kind fixed, for the common states: one or
// two stages whose textures' level of detail selects nothing, no blend, a
// blend or a subtraction, fog or none, and the RGBA6 or RGBA8 pixel kinds.
// -1 for any other state (the general loop shades it).
int FixedSpanIndex(DrawState const& d, TriangleSetup const& t)
{
    for (int n = 0; n < d.nStages; ++n)
        if (d.stage[n].nTexMap >= 0 && d.pSampler[d.stage[n].nTexMap]->LodSelects())
            return -1;
    bool const bFog = d.nFogType == GX_FOG_PERSP_LIN || d.nFogType == GX_FOG_ORTHO_LIN;
    auto const pBlend = std::find(std::begin(kFixedBlendModes), std::end(kFixedBlendModes), d.nBlendMode);
    if ((d.nStages != 1 && d.nStages != 2) || pBlend == std::end(kFixedBlendModes) ||
        (d.nPixelKind != kPixelRGBA6 && d.nPixelKind != kPixelRGBA8))
        return -1;
    int const nBlend = static_cast<int>(pBlend - std::begin(kFixedBlendModes));
    int const nStageKind = d.nStages == 2 ? 1 : ModulatingStage(d) ? 2 : 0;
    return nBlend * 24 + nStageKind * 8 + (t.bPerspective ? 4 : 0) + (bFog ? 2 : 0) +
        (d.nPixelKind == kPixelRGBA6 ? 1 : 0);
}

// One triangle set up for the pixel loop: its planes, its edge functions
// at the first pixel of its box (x0, y0) with their steps a pixel right
// (minus edgeDy) and a row down (edgeDx), and the box (inclusive).
// Where a triangle's pixels take their texel whole (see MapTexels): the
// texture's level and its texel index for each column of the box, then each
// row, in the batch's maps from nMap on.
struct TexelSource {
    GXColor const* pTexels; // the sampler's decoded level, row by row
    uint32_t nWidth;
    size_t nMap;
};

// How a triangle's pixels are shaded: the general per-pixel path, a copy of
// texels, one value for every pixel, or its stages a row at a time
// (sdk/gx/RowPass.h). Each gives the general path's result exactly on the
// states it is chosen for.
enum RasterPath : uint8_t { kPathShade, kPathCopy, kPathFill, kPathRows };

struct RasterJob {
    TriangleSetup t;
    // Shade: the span loop, the general one or a fixed state's.
    SpanFn pShade;
    int64_t edgeRow[3], edgeDx[3], edgeDy[3];
    int x0, x1, y0, y1;
    uint8_t nPath;
    // Copy: the colour's texels, and with bCopyDepth the depth's (the
    // z-texture's replace).
    bool bCopyDepth;
    TexelSource color, depth;
    // Fill: the channels written (R, G, B, A) and their values.
    bool fillMask[4];
    uint8_t fill[4];
    // Rows: the row pass's box, colours and look-ups.
    RowPassJob rows;
};

// One draw set up and waiting for the pixel loop: its state as it was when
// it was submitted (its texture objects copied in, and their samplers,
// which hold the texels as they were then), its triangles, and what every
// pixel of it reads. Later state changes and writes to texture memory
// change nothing of it.
struct Batch {
    DrawState state;
    GXTexObj texObjs[GX_MAX_TEXMAP];
    std::optional<GXHostTexSampler> samplers[GX_MAX_TEXMAP];
    FrameBuffer* pFrameBuffer = nullptr;
    int nAttrs = 0;
    uint8_t attrs[kMaxAttrs] = {};
    std::vector<RasterJob> jobs;
    size_t nJobs = 0;
    std::vector<uint16_t> texelMaps; // of the copies' TexelSource
    int64_t nPixels = 0;             // of the boxes

    // The slot of the next triangle; Commit keeps it.
    RasterJob& Next()
    {
        if (jobs.size() <= nJobs)
            jobs.resize(std::max<size_t>(16, jobs.size() * 2));
        return jobs[nJobs];
    }
    void Commit();
};

// Rows a tile of the threaded pixel loop covers: a band of the buffer's
// full width, so that a tile's pixels are its own.
constexpr int kTileRows = 8;
constexpr uint32_t kTiles = (kEfbHeight + kTileRows - 1) / kTileRows;

// The draws waiting for the pixel loop, in submission order. They are
// shaded together, band by band, when something needs the pixels: any
// access to the frame buffer from outside the rasteriser (copies, clears,
// the pixel-format conversion, the test face's reads, all through
// GetFrameBuffer), the draw-done calls, or a queue grown to its bound.
struct DrawQueue {
    // Bounds of what waits: triangles (the memory of their set-up) and
    // draws (the memory of their states and samplers).
    static constexpr size_t kMaxJobs = 4096, kMaxDraws = 256;
    // With one thread nothing is gained by waiting: the triangles are
    // shaded while their set-up is still in the cache (a few hundred
    // kilobytes of it).
    static constexpr size_t kMaxJobsOneThread = 256;

    std::vector<std::unique_ptr<Batch>> batches;
    size_t nBatches = 0;
    bool bOpen = false; // the last batch is the draw being set up
    size_t nJobs = 0;
    int64_t nPixels = 0;
    // With several threads, each tile's triangles in submission order (the
    // batch in the high 16 bits, the job in the low), so that a tile walks
    // its own and not every triangle of the queue.
    std::array<std::vector<uint32_t>, kTiles> bins;
    size_t nBinned = 0; // of the jobs (all or none, unless the count changed)

    // The batch of a new draw, at the end of the queue.
    Batch& Open()
    {
        if (batches.size() <= nBatches)
            batches.push_back(std::make_unique<Batch>());
        bOpen = true;
        return *batches[nBatches++];
    }
    // The open draw is set up: a draw without triangles leaves the queue.
    void Close()
    {
        bOpen = false;
        if (batches[nBatches - 1]->nJobs == 0)
            Release(*batches[--nBatches]);
        if (nBatches >= kMaxDraws)
            Flush();
    }
    void Flush();

private:
    // A slot keeps room for the triangles of a small draw; a large draw's
    // room goes back, so that the slots together stay small.
    static constexpr size_t kKeptJobs = 64;

    static void Release(Batch& batch)
    {
        if (batch.jobs.size() > kKeptJobs)
            std::vector<RasterJob>().swap(batch.jobs);
        batch.nJobs = 0;
        batch.nPixels = 0;
        batch.texelMaps.clear();
        for (std::optional<GXHostTexSampler>& sampler : batch.samplers)
            sampler.reset();
    }
};

DrawQueue& Queue()
{
    static DrawQueue s_queue;
    return s_queue;
}

void Batch::Commit()
{
    RasterJob const& job = jobs[nJobs];
    int64_t const nBox = int64_t{job.x1 - job.x0 + 1} * (job.y1 - job.y0 + 1);
    nPixels += nBox;
    ++nJobs;
    DrawQueue& queue = Queue();
    queue.nPixels += nBox;
    if (GXHostGetRasterThreads() > 1) {
        uint32_t const nJob = static_cast<uint32_t>(queue.nBatches - 1) << 16 | static_cast<uint32_t>(nJobs - 1);
        for (int nTile = job.y0 / kTileRows; nTile <= job.y1 / kTileRows; ++nTile)
            queue.bins[static_cast<size_t>(nTile)].push_back(nJob);
        ++queue.nBinned;
    }
    if (++queue.nJobs >= (GXHostGetRasterThreads() > 1 ? DrawQueue::kMaxJobs : DrawQueue::kMaxJobsOneThread))
        queue.Flush();
}

// ---------------------------------------------------------------------------
// Fast paths

// Two probe images of a texture size in RGBA8, drawn through the sampler in
// place of a texture to learn which texel a coordinate reads and whether the
// filter blends: "parity" holds red 255 on even columns, green 255 on even
// rows, blue and alpha the column's and row's low 8 bits; "high" holds red
// and green their high bits, blue 255 on column 0 and alpha 255 on row 0.
// Any two texels a filter can blend (neighbours, or the two sides of a
// repeat's seam) differ between 0 and 255 in a channel of one probe, so a
// blend reads between.
struct ProbeImages {
    uint16_t nWidth, nHeight;
    std::vector<uint8_t> parity, high;
    // The probes' samplers as the texture object `sampled` reads them, kept
    // for the next triangle of it: the images never change, so building
    // them again (comparing each image with its decode) would give the same.
    GXTexObj sampled{};
    std::optional<GXHostTexSampler> parityRead, highRead;
};

// Whether two texture objects sample alike (all but the user's data).
bool SampleAlike(GXTexObj const& a, GXTexObj const& b)
{
    return a.pImage == b.pImage && a.nWidth == b.nWidth && a.nHeight == b.nHeight && a.nFormat == b.nFormat &&
        a.nWrapS == b.nWrapS && a.nWrapT == b.nWrapT && a.bMipmap == b.bMipmap && a.nMinFilter == b.nMinFilter &&
        a.nMagFilter == b.nMagFilter && std::memcmp(&a.fMinLod, &b.fMinLod, sizeof a.fMinLod) == 0 &&
        std::memcmp(&a.fMaxLod, &b.fMaxLod, sizeof a.fMaxLod) == 0 &&
        std::memcmp(&a.fLodBias, &b.fLodBias, sizeof a.fLodBias) == 0 && a.bBiasClamp == b.bBiasClamp &&
        a.bEdgeLod == b.bEdgeLod && a.nMaxAniso == b.nMaxAniso;
}

ProbeImages& Probe(uint16_t nWidth, uint16_t nHeight)
{
    // The last few sizes, latest first: a frame's passes use one or two.
    constexpr size_t kMaxProbes = 4;
    static std::vector<ProbeImages> s_probes;
    for (size_t i = 0; i < s_probes.size(); ++i)
        if (s_probes[i].nWidth == nWidth && s_probes[i].nHeight == nHeight) {
            std::rotate(s_probes.begin(), s_probes.begin() + static_cast<std::ptrdiff_t>(i),
                        s_probes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return s_probes.front();
        }
    ProbeImages probe{nWidth, nHeight, {}, {}, {}, {}, {}};
    uint32_t const nBytes = GXHostGetTexLevelSize(nWidth, nHeight, GX_TF_RGBA8);
    probe.parity.resize(nBytes);
    probe.high.resize(nBytes);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x) {
            auto const bit = [](bool b) { return static_cast<uint8_t>(b ? 255 : 0); };
            GXHostEncodeTexel(probe.parity.data(), nWidth, GX_TF_RGBA8, x, y,
                              GXColor{bit(x % 2 == 0), bit(y % 2 == 0), uint8_t(x), uint8_t(y)});
            GXHostEncodeTexel(probe.high.data(), nWidth, GX_TF_RGBA8, x, y,
                              GXColor{uint8_t(x >> 8), uint8_t(y >> 8), bit(x == 0), bit(y == 0)});
        }
    s_probes.insert(s_probes.begin(), std::move(probe));
    if (s_probes.size() > kMaxProbes)
        s_probes.pop_back();
    return s_probes.front();
}

// A texture coordinate at a pixel centre as ShadePixel takes it without
// perspective and with a q of 1: row start, x term, times w = 1, over q = 1.
float CoordAt(Plane const& p, float fx, float fy) { return ((p.base + p.dy * fy) + p.dx * fx) * 1.0f / 1.0f; }

// The texel index one probe read tells, or -1 when the read blended or
// lies outside nSize: nParity and nLow from "parity", nHigh and nFirst from
// "high", for one axis.
int ProbedTexel(uint8_t nParity, uint8_t nLow, uint8_t nHigh, uint8_t nFirst, uint32_t nSize)
{
    if ((nParity != 0 && nParity != 255) || (nFirst != 0 && nFirst != 255))
        return -1;
    uint32_t const n = uint32_t{nHigh} << 8 | nLow;
    if (n >= nSize || (n % 2 == 0) != (nParity == 255) || (n == 0) != (nFirst == 255))
        return -1;
    return static_cast<int>(n);
}

// Fills `source` with the texel every column and row of the job's box
// reads from stage nStage's texture, when each pixel reads one texel whole:
// no perspective, coordinates from a 2x4 matrix with s stepping in x alone
// and t in y alone, the triangle's one level of detail and a texture
// without mipmaps. The probes, sampled at the same coordinates and level
// with the texture's own size, wrap and filters, give the texel and show a
// blend; false when any column or row blends or the state is another.
bool MapTexels(DrawState const& d, RasterJob const& job, int nStage, std::vector<uint16_t>& maps, TexelSource& source)
{
    TriangleSetup const& t = job.t;
    TevStageState const& st = d.stage[nStage];
    if (t.bPerspective || !t.bConstantLod || st.nTexMap < 0 || st.nTexCoord < 0 || d.texGen[st.nTexCoord].b3x4)
        return false;
    GXTexObj const& obj = *d.pTexMap[st.nTexMap];
    if (obj.bMipmap || !d.pSampler[st.nTexMap]->IsValid())
        return false;
    Plane const& ps = t.attr[kAttrTex + 3 * st.nTexCoord];
    Plane const& pt = t.attr[kAttrTex + 3 * st.nTexCoord + 1];
    if (ps.dy != 0.0f || pt.dx != 0.0f)
        return false;
    ProbeImages& probe = Probe(obj.nWidth, obj.nHeight);
    GXTexObj probeObj = obj;
    probeObj.nFormat = GX_TF_RGBA8;
    probeObj.pImage = const_cast<uint8_t*>(probe.parity.data());
    if (!probe.parityRead || !SampleAlike(probe.sampled, probeObj)) {
        probe.sampled = probeObj;
        probe.parityRead.emplace(probeObj);
        probeObj.pImage = const_cast<uint8_t*>(probe.high.data());
        probe.highRead.emplace(probeObj);
    }
    GXHostTexSampler const &parity = *probe.parityRead, &high = *probe.highRead;
    float const fLod = t.stageLod[nStage];
    float const fx0 = static_cast<float>(job.x0) + 0.5f, fy0 = static_cast<float>(job.y0) + 0.5f;
    size_t const nStart = maps.size();
    // Each column's texel from the probes' x channels, then each row's from
    // their y channels.
    for (int n = job.x0; n <= job.x1 + 1 + job.y1 - job.y0; ++n) {
        bool const bColumn = n <= job.x1;
        float const fx = bColumn ? static_cast<float>(n) + 0.5f : fx0;
        float const fy = bColumn ? fy0 : static_cast<float>(n - job.x1 - 1 + job.y0) + 0.5f;
        float const s = CoordAt(ps, fx, fy), tt = CoordAt(pt, fx, fy);
        GXColor const a = parity.Sample(s, tt, fLod), b = high.Sample(s, tt, fLod);
        int const nTexel =
            bColumn ? ProbedTexel(a.r, a.b, b.r, b.b, obj.nWidth) : ProbedTexel(a.g, a.a, b.g, b.a, obj.nHeight);
        if (nTexel < 0) {
            maps.resize(nStart);
            return false;
        }
        maps.push_back(static_cast<uint16_t>(nTexel));
    }
    source = TexelSource{d.pSampler[st.nTexMap]->GetBaseTexels(), obj.nWidth, nStart};
    return true;
}

// What every pixel of a triangle reads alike from a stage input: the
// texel of stage nTexStage (its colour or its alpha as the input takes
// them, unswapped), one constant 0..255 (nConst), or neither (both -1).
struct PassValue {
    int nTexStage = -1;
    int nConst = -1;
};

PassValue Constant(int n) { return PassValue{-1, n >= 0 && n <= 255 ? n : -1}; }

// Three colour channels alike, or neither.
PassValue Constant(int r, int g, int b) { return r == g && g == b ? Constant(r) : PassValue{}; }

// The stage whose texel the stages hand on to the pixel whole (colour and
// alpha, unswapped), or -1: each stage passes one input on (d alone), or
// takes the product of a texel and a 255 with nothing added (the product
// form's b x 256 / 256 is b exactly). ras holds the rasterised channels'
// values when the triangle's colours are flat (-1 where not).
int PassedTexelStage(DrawState const& d, int const (&ras)[2][4])
{
    // The registers (kSlotPrev .. kSlotReg2), colour and alpha apart.
    PassValue color[4], alpha[4];
    for (int n = 0; n < d.nStages; ++n) {
        TevStageState const& st = d.stage[n];
        bool const bUnswapped = st.texSwap[0] == 0 && st.texSwap[1] == 1 && st.texSwap[2] == 2 && st.texSwap[3] == 3;
        int const* pRas = st.nChannel >= 0 ? ras[st.nChannel] : nullptr;
        // bAlpha: the input is read as alpha (an alpha input, or a colour
        // input broadcasting alpha); bColor: by an alpha-free colour input.
        auto const input = [&](uint8_t nSlot, bool bAlpha) -> PassValue {
            switch (nSlot) {
            case kSlotTex: return st.nTexMap >= 0 && bUnswapped ? PassValue{n, -1} : PassValue{};
            case kSlotRas:
                if (!pRas)
                    return Constant(0);
                return bAlpha ? Constant(pRas[st.rasSwap[3]])
                              : Constant(pRas[st.rasSwap[0]], pRas[st.rasSwap[1]], pRas[st.rasSwap[2]]);
            case kSlotKonst: return bAlpha ? Constant(st.konst[3]) : Constant(st.konst[0], st.konst[1], st.konst[2]);
            case kSlotOne:
            case kSlotHalf:
            case kSlotZero: return Constant(d.slotStart[nSlot][bAlpha ? 3 : 0]);
            default: return bAlpha ? alpha[nSlot] : color[nSlot];
            }
        };
        auto const result = [&](TevOpState const& op, PassValue const(&in)[4]) -> PassValue {
            if (op.nForm == kFormPass)
                return in[3];
            bool const bTexTimesOne = in[1].nTexStage >= 0 && in[2].nConst == 255;
            if (op.nForm == kFormProduct && !op.bSubtract && in[3].nConst == 0 && bTexTimesOne)
                return in[1];
            return PassValue{};
        };
        PassValue colorIn[4], alphaIn[4];
        for (int k = 0; k < 4; ++k) {
            colorIn[k] = input(st.colorSlot[k], st.colorAlpha[k]);
            // A colour input that broadcasts a texel's alpha is not its
            // colour.
            if (st.colorAlpha[k] && colorIn[k].nTexStage >= 0)
                colorIn[k] = PassValue{};
            alphaIn[k] = input(st.alphaSlot[k], true);
        }
        PassValue const nColor = result(st.colorOp, colorIn), nAlpha = result(st.alphaOp, alphaIn);
        color[st.colorOp.nOut] = nColor;
        alpha[st.alphaOp.nOut] = nAlpha;
    }
    TevStageState const& last = d.stage[d.nStages - 1];
    int const nColor = color[last.colorOp.nOut].nTexStage;
    return nColor == alpha[last.alphaOp.nOut].nTexStage ? nColor : -1;
}

// The rasterised channels' values where a triangle's colours are flat
// (ShadePixel's value at any pixel, without perspective), -1 where not; 0
// for a channel not interpolated (the pixel loop reads zero there).
void FlatColors(DrawState const& d, TriangleSetup const& t, int (&ras)[2][4])
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i) {
            Plane const& p = t.attr[(c == 0 ? kAttrColor0 : kAttrColor1) + i];
            if (!d.bColor[c])
                ras[c][i] = 0;
            else if (t.bPerspective || p.dx != 0.0f || p.dy != 0.0f)
                ras[c][i] = -1;
            else
                ras[c][i] = RasterColor((p.base + p.dy * 0.5f + p.dx * 0.5f) * 1.0f);
        }
}

// What the pixel pipeline does past the stages on the fast paths' states:
// no fog and the source colour written as it is (no blend, subtract or
// logic op).
bool WritesSourceAsIs(DrawState const& d)
{
    return d.nFogType != GX_FOG_PERSP_LIN && d.nFogType != GX_FOG_ORTHO_LIN && d.nBlendMode != GX_BM_BLEND &&
        d.nBlendMode != GX_BM_SUBTRACT && d.nBlendMode != GX_BM_LOGIC;
}

// A copy: the stages pass a texel on whole, every alpha passes, nothing
// past the stages changes it, and depth is left alone or replaced by the
// z-texture's texel under an always-passing compare after texturing.
bool ChooseCopy(Batch& batch, RasterJob& job)
{
    DrawState const& d = batch.state;
    if (!d.bAlwaysPassAlpha || !WritesSourceAsIs(d))
        return false;
    job.bCopyDepth = d.bZCompare;
    if (job.bCopyDepth && (d.bZBeforeTex || d.nZTexOp != GX_ZT_REPLACE || d.nZFunc != GX_ALWAYS))
        return false;
    int ras[2][4];
    FlatColors(d, job.t, ras);
    int const nStage = PassedTexelStage(d, ras);
    size_t const nStart = batch.texelMaps.size();
    if (nStage < 0 || !MapTexels(d, job, nStage, batch.texelMaps, job.color))
        return false;
    if (job.bCopyDepth && !MapTexels(d, job, d.nStages - 1, batch.texelMaps, job.depth)) {
        batch.texelMaps.resize(nStart);
        return false;
    }
    return true;
}

// A fill: no stage reads a texture, the rasterised colours are flat, depth
// is neither compared nor written and nothing past the stages depends on
// the pixel (no dither): every pixel takes the value the first one would.
bool ChooseFill(Batch const& batch, RasterJob& job)
{
    DrawState const& d = batch.state;
    TriangleSetup const& t = job.t;
    if (t.bPerspective || d.bZCompare || d.bDither || !WritesSourceAsIs(d))
        return false;
    for (int n = 0; n < d.nStages; ++n)
        if (d.stage[n].nTexMap >= 0)
            return false;
    for (int n = 0; n < batch.nAttrs; ++n) {
        Plane const& p = t.attr[batch.attrs[n]];
        if (batch.attrs[n] < kAttrTex && (p.dx != 0.0f || p.dy != 0.0f))
            return false;
    }
    // The first pixel shaded over two different destinations: the channels
    // it writes come out the same from both.
    RowStart row;
    float const fy = static_cast<float>(job.y0) + 0.5f;
    row.z = t.z.base + t.z.dy * fy;
    row.q = t.q.base + t.q.dy * fy;
    for (int n = 0; n < batch.nAttrs; ++n)
        row.attr[batch.attrs[n]] = t.attr[batch.attrs[n]].base + t.attr[batch.attrs[n]].dy * fy;
    uint8_t low[4] = {0, 0, 0, 0}, high[4] = {255, 255, 255, 255};
    uint32_t nDepth = 0;
    ShadePixel(d, t, row, job.x0, job.y0, low, nDepth);
    ShadePixel(d, t, row, job.x0, job.y0, high, nDepth);
    for (int i = 0; i < 4; ++i) {
        job.fillMask[i] = low[i] == high[i];
        job.fill[i] = low[i];
    }
    return true;
}

// A row pass (sdk/gx/RowPass.h) with nothing past the stages that needs
// the pixel's depth: no depth compare (so no depth written) and no fog.
bool ChooseRowPass(Batch& batch, RasterJob& job)
{
    DrawState const& d = batch.state;
    if (d.bZCompare || d.nFogType == GX_FOG_PERSP_LIN || d.nFogType == GX_FOG_ORTHO_LIN)
        return false;
    RowPassCoord coords[GX_MAX_TEXCOORD] = {};
    for (int n = 0; n < GX_MAX_TEXCOORD; ++n)
        if (d.bTexCoord[n]) {
            Plane const &s = job.t.attr[kAttrTex + 3 * n], &t = job.t.attr[kAttrTex + 3 * n + 1];
            coords[n] = RowPassCoord{{s.base, s.dx, s.dy}, {t.base, t.dx, t.dy}};
        }
    job.rows = RowPassJob{job.x0, job.x1, job.y0, job.y1, {}, 0};
    FlatColors(d, job.t, job.rows.ras);
    return SetUpRowPass(d, coords, job.t.bPerspective, batch.texelMaps, job.rows);
}

void ChoosePath(Batch& batch, RasterJob& job)
{
    FastPaths& paths = Paths();
    job.t.nVector = GX_HOST_VECTOR_SCALAR;
    if (paths.bEnabled && ChooseCopy(batch, job)) {
        job.nPath = kPathCopy;
        ++paths.counts.nCopied;
    } else if (paths.bEnabled && ChooseFill(batch, job)) {
        job.nPath = kPathFill;
        ++paths.counts.nFilled;
    } else if (int const nSpan = paths.bEnabled ? FixedSpanIndex(batch.state, job.t) : -1; nSpan >= 0) {
        job.nPath = kPathShade;
        job.pShade = kFixedSpans[static_cast<size_t>(nSpan)];
        ++paths.counts.nSpanned;
        if (kFixedSpanVectors[static_cast<size_t>(nSpan)] && paths.nVector != GX_HOST_VECTOR_SCALAR &&
            VectorStageState(batch.state, job.t.vector)) {
            job.t.nVector = paths.nVector;
            ++paths.counts.nVectored;
        }
    } else if (paths.bEnabled && ChooseRowPass(batch, job)) {
        job.nPath = kPathRows;
        ++paths.counts.nRowPassed;
    } else {
        job.nPath = kPathShade;
        job.pShade = ShadeSpan<AnyState>;
        ++paths.counts.nShaded;
    }
}

// The row pass's pixels xFirst..xLast of row y: the stages a block at a
// time, then ShadePixel's arithmetic past them for the states it is chosen
// for (alpha compare, blend, the write).
void RowPassSpan(Batch const& batch, RasterJob const& job, int xFirst, int xLast, int y)
{
    DrawState const& d = batch.state;
    uint8_t* const pRow = &batch.pFrameBuffer->color[static_cast<size_t>(y) * kEfbWidth * 4];
    PixelWrites const writes(d);
    // A blend of one and zero writes the source as it stands: (s x 256 + d x 0
    // + 128) >> 8 is s.
    bool const bBlendOneZero = d.nBlendMode == GX_BM_BLEND && d.nSrcFactor == GX_BL_ONE && d.nDstFactor == GX_BL_ZERO;
    uint8_t const nBlendMode = bBlendOneZero ? uint8_t{GX_BM_NONE} : d.nBlendMode;
    for (int xBlock = xFirst; xBlock <= xLast; xBlock += kRowPassBlock) {
        int const xEnd = std::min(xLast, xBlock + kRowPassBlock - 1);
        int32_t src[4][kRowPassBlock];
        ShadeRowPassStages(d, job.rows, batch.texelMaps.data(), xBlock, xEnd, y, src);
        WithPixelKind(static_cast<PixelKind>(d.nPixelKind), [&](auto kindConstant) {
            for (int x = xBlock; x <= xEnd; ++x) {
                int const i = x - xBlock;
                int const pixel[4] = {src[0][i], src[1][i], src[2][i], src[3][i]};
                if (!AlphaPasses(d, pixel[3]))
                    continue;
                uint8_t* const pDst = pRow + static_cast<size_t>(x) * 4;
                uint8_t result[4];
                BlendPixel(d, nBlendMode, pixel, pDst, result);
                WritePixel(writes, decltype(kindConstant)::value, result, x, y, pDst);
            }
        });
    }
}

// The copy's pixels xFirst..xLast of row y, with ShadePixel's arithmetic
// past the stages for the copy's states: each texel read from the decoded
// row its row map names, at the column its column map names.
void CopySpan(Batch const& batch, RasterJob const& job, int xFirst, int xLast, int y)
{
    DrawState const& d = batch.state;
    FrameBuffer& fb = *batch.pFrameBuffer;
    size_t const nColumns = static_cast<size_t>(job.x1 - job.x0) + 1;
    size_t const nFrom = static_cast<size_t>(xFirst - job.x0), nCount = static_cast<size_t>(xLast - xFirst) + 1;
    auto row = [&](TexelSource const& src) {
        uint16_t const* pMap = &batch.texelMaps[src.nMap];
        return std::pair{src.pTexels + size_t{pMap[nColumns + static_cast<size_t>(y - job.y0)]} * src.nWidth,
                         pMap + nFrom};
    };
    size_t const nFirst = static_cast<size_t>(y) * kEfbWidth + static_cast<size_t>(xFirst);
    if (job.bCopyDepth && d.bZUpdate) {
        auto const [pTexels, pColumns] = row(job.depth);
        uint32_t* const pDepth = &fb.depth[nFirst];
        for (size_t i = 0; i < nCount; ++i) {
            GXColor const z = pTexels[pColumns[i]];
            uint64_t const nSum = (uint64_t{z.r} << 16 | uint64_t{z.g} << 8 | z.b) + d.nZTexBias;
            pDepth[i] = static_cast<uint32_t>(std::min<uint64_t>(nSum, kEfbMaxDepth));
        }
    }
    // Named variables, not a structured binding: the lambda below captures
    // them, which C++20 compilers before clang 16 refuse for bindings.
    auto const colorRow = row(job.color);
    auto const pTexels = colorRow.first;
    auto const pColumns = colorRow.second;
    uint8_t* const pColor = &fb.color[nFirst * 4];
    bool const bWhole = d.bColorUpdate && d.bAlphaUpdate && !d.bDstAlpha;
    if (bWhole && (d.nPixelKind == kPixelRGBA8 || (d.nPixelKind == kPixelRGBA6 && !d.bDither))) {
        // The texel as it stands: its four bytes are the pixel's, in RGBA6
        // each keeping its top 6 bits (Narrow without dither), byte by byte.
        for (size_t i = 0; i < nCount; ++i)
            std::memcpy(pColor + i * 4, &pTexels[pColumns[i]], 4);
        if (d.nPixelKind == kPixelRGBA6)
            Keep6Bytes(pColor, nCount * 4);
        return;
    }
    PixelWrites const writes(d);
    auto const copyAs = [&](auto kindConstant) {
        for (size_t i = 0; i < nCount; ++i) {
            GXColor const c = pTexels[pColumns[i]];
            uint8_t result[4] = {c.r, c.g, c.b, c.a};
            WritePixel(writes, decltype(kindConstant)::value, result, xFirst + static_cast<int>(i), y, pColor + i * 4);
        }
    };
    WithPixelKind(static_cast<PixelKind>(d.nPixelKind), copyAs);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// bCull: the triangle is a face (lines and points have no face to cull).
void RasterTriangle(DrawState const& d, ScreenVertex const* v0, ScreenVertex const* v1, ScreenVertex const* v2,
                    int nAttrs, uint8_t const* pAttrs, Batch& batch, bool bCull = true)
{
    // Screen positions are bounded (clip guard band, but a viewport may be
    // anything): clamped to a million pixels either way, edge products stay
    // well inside 64 bits.
    auto snap = [](float f) {
        constexpr double kLimit = double(int64_t{1} << 24);
        return static_cast<int64_t>(std::clamp(std::floor(double(f) * kSub + 0.5), -kLimit, kLimit));
    };
    // A vertex without a finite screen position or 1/w cannot be placed: a
    // clipped vertex can land on the eye plane (w rounds to 0, as it does
    // when no projection is set and every clip position but w is 0).
    for (ScreenVertex const* v : {v0, v1, v2})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->q))
            return;
    int64_t X[3] = {snap(v0->x), snap(v1->x), snap(v2->x)};
    int64_t Y[3] = {snap(v0->y), snap(v1->y), snap(v2->y)};
    int64_t nArea = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (nArea == 0)
        return;
    bool const bFront = nArea > 0;
    if (bCull &&
        (d.nCullMode == GX_CULL_ALL || (d.nCullMode == GX_CULL_BACK && !bFront) ||
         (d.nCullMode == GX_CULL_FRONT && bFront)))
        return;
    if (!bFront) {
        std::swap(v1, v2);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        nArea = -nArea;
    }

    int64_t const nMinX = std::min({X[0], X[1], X[2]}), nMaxX = std::max({X[0], X[1], X[2]});
    int64_t const nMinY = std::min({Y[0], Y[1], Y[2]}), nMaxY = std::max({Y[0], Y[1], Y[2]});
    int64_t const nHalf = kSub / 2;
    int const x0 = static_cast<int>(std::max<int64_t>(d.scissor[0], FloorDiv(nMinX - nHalf + kSub - 1, kSub)));
    int const x1 = static_cast<int>(std::min<int64_t>(d.scissor[2] - 1, FloorDiv(nMaxX - nHalf, kSub)));
    int const y0 = static_cast<int>(std::max<int64_t>(d.scissor[1], FloorDiv(nMinY - nHalf + kSub - 1, kSub)));
    int const y1 = static_cast<int>(std::min<int64_t>(d.scissor[3] - 1, FloorDiv(nMaxY - nHalf, kSub)));
    if (x0 > x1 || y0 > y1)
        return;

    // Edge i runs from vertex i to vertex i + 1; inside is >= 0, with the
    // top-left rule: an edge that is neither top nor left excludes its own
    // pixels (bias -1).
    int64_t edgeDx[3], edgeDy[3], edgeRow[3];
    int64_t const cx = int64_t{x0} * kSub + nHalf, cy = int64_t{y0} * kSub + nHalf;
    for (int i = 0; i < 3; ++i) {
        int const j = (i + 1) % 3;
        edgeDx[i] = X[j] - X[i];
        edgeDy[i] = Y[j] - Y[i];
        bool const bTopLeft = edgeDy[i] < 0 || (edgeDy[i] == 0 && edgeDx[i] > 0);
        edgeRow[i] = edgeDx[i] * (cy - Y[i]) - edgeDy[i] * (cx - X[i]) + (bTopLeft ? 0 : -1);
    }

    // Planes from the snapped positions.
    ScreenVertex const* pv[3] = {v0, v1, v2};
    float const fx0 = static_cast<float>(X[0]) / kSub, fy0 = static_cast<float>(Y[0]) / kSub;
    float const ex1 = static_cast<float>(X[1] - X[0]) / kSub, ey1 = static_cast<float>(Y[1] - Y[0]) / kSub;
    float const ex2 = static_cast<float>(X[2] - X[0]) / kSub, ey2 = static_cast<float>(Y[2] - Y[0]) / kSub;
    float const fInvArea = 1.0f / (ex1 * ey2 - ex2 * ey1);
    ScreenVertex origin{};
    origin.x = fx0;
    origin.y = fy0;
    RasterJob& job = batch.Next();
    TriangleSetup& t = job.t;
    t.bPerspective = !d.bOrtho && !(v0->q == v1->q && v1->q == v2->q);
    t.z = MakePlane(v0->z, v1->z, v2->z, origin, ex1, ey1, ex2, ey2, fInvArea);
    t.q = MakePlane(v0->q, v1->q, v2->q, origin, ex1, ey1, ex2, ey2, fInvArea);
    for (int n = 0; n < nAttrs; ++n) {
        int const i = pAttrs[n];
        float f[3];
        for (int k = 0; k < 3; ++k)
            f[k] = t.bPerspective ? pv[k]->attr[i] * pv[k]->q : pv[k]->attr[i];
        t.attr[i] = MakePlane(f[0], f[1], f[2], origin, ex1, ey1, ex2, ey2, fInvArea);
    }

    t.bConstantLod = !t.bPerspective;
    for (int i = 0; i < d.nTexGens; ++i)
        if (d.bTexCoord[i] && d.texGen[i].b3x4)
            t.bConstantLod = false;
    if (t.bConstantLod) {
        float const unit[3] = {0.0f, 0.0f, 1.0f};
        for (int n = 0; n < d.nStages; ++n) {
            TevStageState const& st = d.stage[n];
            // A sampler whose level of detail selects nothing gives the
            // same texel at any: it needs none found.
            if (st.nTexMap >= 0 && st.nTexCoord >= 0)
                t.stageLod[n] = d.pSampler[st.nTexMap]->LodSelects()
                    ? PixelLod(t, st.nTexCoord, *d.pTexMap[st.nTexMap], 1.0f, unit)
                    : 0.0f;
        }
    }

    for (int i = 0; i < 3; ++i) {
        job.edgeRow[i] = edgeRow[i];
        job.edgeDx[i] = edgeDx[i] * kSub;
        job.edgeDy[i] = edgeDy[i] * kSub;
    }
    job.x0 = x0;
    job.x1 = x1;
    job.y0 = y0;
    job.y1 = y1;
    ChoosePath(batch, job);
    batch.Commit();
}

// The first and last steps k of 0..nLast at which e + k x nStep >= 0 holds
// (last below first when none): the pixels of a row inside one edge.
void InsideSteps(int64_t e, int64_t nStep, int64_t nLast, int64_t& nFirst, int64_t& nEnd)
{
    if (nStep == 0) {
        if (e < 0)
            nEnd = -1;
        return;
    }
    if (nStep < 0) {
        if (e < 0)
            nEnd = -1;
        else
            nEnd = std::min(nEnd, e / -nStep);
    } else if (e < 0) {
        nFirst = std::max(nFirst, (-e + nStep - 1) / nStep);
    }
    nEnd = std::min(nEnd, nLast);
}

// Asks the cache for row y of the job's box (its colour, and its depth
// where the state reads or writes depth) ahead of the shading: small
// triangles spread over the screen find their pixels in memory, not in the
// cache.
void PrefetchRow(Batch const& batch, RasterJob const& job, int y)
{
    if (y < job.y0 || y > job.y1)
        return;
    DrawState const& d = batch.state;
    FrameBuffer const& fb = *batch.pFrameBuffer;
    size_t const nRow = static_cast<size_t>(y) * kEfbWidth;
    constexpr int kLine = 64;
    for (int x = job.x0; x <= job.x1 + kLine / 4 - 1; x += kLine / 4) {
        size_t const n = nRow + static_cast<size_t>(std::min(x, job.x1));
        __builtin_prefetch(&fb.color[n * 4], 1);
        if (d.bZCompare || d.bZUpdate)
            __builtin_prefetch(&fb.depth[n], 1);
    }
}

// Rows ahead of the one shaded that PrefetchRow asks for.
constexpr int kPrefetchRows = 2;

// Shades the job's rows yFrom..yTo (inclusive, clipped to its box).
void RasterRows(Batch const& batch, RasterJob const& job, int yFrom, int yTo)
{
    DrawState const& d = batch.state;
    TriangleSetup const& t = job.t;
    int const nAttrs = batch.nAttrs;
    uint8_t const* pAttrs = batch.attrs;
    int const y0 = std::max(job.y0, yFrom), y1 = std::min(job.y1, yTo);
    int64_t const nLast = job.x1 - job.x0;
    RowStart row;
    for (int y = y0; y <= y1; ++y) {
        if (y + kPrefetchRows <= y1)
            PrefetchRow(batch, job, y + kPrefetchRows);
        int64_t nFirst = 0, nEnd = nLast;
        for (int i = 0; i < 3; ++i)
            InsideSteps(job.edgeRow[i] + job.edgeDx[i] * (y - job.y0), -job.edgeDy[i], nLast, nFirst, nEnd);
        if (nFirst > nEnd)
            continue;
        float const fy = static_cast<float>(y) + 0.5f;
        row.z = t.z.base + t.z.dy * fy;
        row.q = t.q.base + t.q.dy * fy;
        for (int n = 0; n < nAttrs; ++n)
            row.attr[pAttrs[n]] = t.attr[pAttrs[n]].base + t.attr[pAttrs[n]].dy * fy;
        int const xEnd = job.x0 + static_cast<int>(nEnd);
        size_t const nRow = static_cast<size_t>(y) * kEfbWidth;
        FrameBuffer& fb = *batch.pFrameBuffer;
        int const xFirst = job.x0 + static_cast<int>(nFirst);
        if (job.nPath == kPathCopy) {
            CopySpan(batch, job, xFirst, xEnd, y);
        } else if (job.nPath == kPathRows) {
            RowPassSpan(batch, job, xFirst, xEnd, y);
        } else if (job.nPath == kPathFill) {
            for (int x = xFirst; x <= xEnd; ++x) {
                uint8_t* const p = &fb.color[(nRow + x) * 4];
                for (int i = 0; i < 4; ++i)
                    if (job.fillMask[i])
                        p[i] = job.fill[i];
            }
        } else {
            job.pShade(d, t, row, xFirst, xEnd, y, fb);
        }
    }
}

// Below this many pixels of triangle boxes a batch shades on the calling
// thread: waking the workers would cost more.
constexpr int64_t kMinThreadedPixels = 4096;
// A thread more for every this many: a small batch wakes few, which a
// loaded host answers sooner.
constexpr int64_t kPixelsPerThread = 2048;

void RasterTile(void* pContext, uint32_t nTile)
{
    DrawQueue const& queue = *static_cast<DrawQueue const*>(pContext);
    int const yFrom = static_cast<int>(nTile) * kTileRows, yTo = yFrom + kTileRows - 1;
    std::vector<uint32_t> const& bin = queue.bins[nTile];
    auto const batchOf = [&](uint32_t nJob) -> Batch const& { return *queue.batches[nJob >> 16]; };
    auto const jobOf = [&](uint32_t nJob) -> RasterJob const& { return batchOf(nJob).jobs[nJob & 0xFFFF]; };
    for (size_t i = 0; i < bin.size(); ++i) {
        if (i + 1 < bin.size())
            for (int y = 0; y < kPrefetchRows; ++y)
                PrefetchRow(batchOf(bin[i + 1]), jobOf(bin[i + 1]), std::max(yFrom, jobOf(bin[i + 1]).y0) + y);
        RasterRows(batchOf(bin[i]), jobOf(bin[i]), yFrom, yTo);
    }
}

// Shades the queued triangles in submission order: on the tile pool when
// they are large enough, each tile a band of rows that runs every draw's
// triangles in order. A pixel's arithmetic is the same on any thread, so
// the result does not depend on the thread count. The draw being set up
// stays open with its state and samplers; the others leave the queue.
void DrawQueue::Flush()
{
    if (nJobs > 0) {
        // One thread shades on the calling thread, past no pool.
        if (GXHostGetRasterThreads() > 1 && nPixels >= kMinThreadedPixels && nBinned == nJobs) {
            GetTilePool().Run(kTiles, RasterTile, this,
                              static_cast<uint32_t>(std::min<int64_t>(nPixels / kPixelsPerThread + 1, kTiles)));
        } else {
            for (size_t n = 0; n < nBatches; ++n) {
                Batch const& batch = *batches[n];
                for (size_t i = 0; i < batch.nJobs; ++i) {
                    if (i + 1 < batch.nJobs)
                        for (int y = 0; y < kPrefetchRows; ++y)
                            PrefetchRow(batch, batch.jobs[i + 1], batch.jobs[i + 1].y0 + y);
                    RasterRows(batch, batch.jobs[i], 0, static_cast<int>(kEfbHeight) - 1);
                }
            }
        }
    }
    // Only a threaded queue fills the bins; the test face flushes an empty
    // queue at every pixel it reads.
    if (nBinned > 0)
        for (std::vector<uint32_t>& bin : bins)
            bin.clear();
    nBinned = 0;
    size_t const nKeep = bOpen ? 1 : 0;
    for (size_t n = 0; n + nKeep < nBatches; ++n)
        Release(*batches[n]);
    if (bOpen) {
        Batch& open = *batches[nBatches - 1];
        open.nJobs = 0;
        open.nPixels = 0;
        open.texelMaps.clear();
        std::swap(batches[0], batches[nBatches - 1]);
    }
    nBatches = nKeep;
    nJobs = 0;
    nPixels = 0;
}

bool IsFinite(TransformedVertex const& v)
{
    for (float f : v.clip)
        if (!std::isfinite(f))
            return false;
    return true;
}

struct DrawScratch {
    std::vector<TransformedVertex> vertices;
};

DrawScratch& Scratch()
{
    static DrawScratch s_scratch;
    return s_scratch;
}

void DrawTriangle(DrawState const& d, TransformedVertex const& a, TransformedVertex const& b,
                  TransformedVertex const& c, int nAttrs, uint8_t const* pAttrs, Batch& batch)
{
    TransformedVertex const* tri[3] = {&a, &b, &c};
    // A vertex the transform left without a finite position draws nothing.
    if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return;
    bool bInside = true;
    for (int nPlane = 0; nPlane < kPlanes && bInside; ++nPlane)
        for (TransformedVertex const* v : tri)
            if (PlaneDistance(*v, nPlane) < 0.0f)
                bInside = false;
    ScreenVertex screen[kMaxClipVerts];
    int nVerts = 3;
    if (bInside) {
        for (int i = 0; i < 3; ++i)
            ToScreen(d, *tri[i], nAttrs, pAttrs, screen[i]);
    } else {
        TransformedVertex poly[kMaxClipVerts], tmp[kMaxClipVerts];
        poly[0] = a;
        poly[1] = b;
        poly[2] = c;
        TransformedVertex* pOut = nullptr;
        nVerts = ClipPolygon(poly, tmp, 3, nAttrs, pAttrs, &pOut);
        for (int i = 0; i < nVerts; ++i)
            ToScreen(d, pOut[i], nAttrs, pAttrs, screen[i]);
    }
    for (int i = 1; i + 1 < nVerts; ++i)
        RasterTriangle(d, &screen[0], &screen[i], &screen[i + 1], nAttrs, pAttrs, batch);
}

// A rectangle of screen vertices: corner i is `from` (i < 2) or `to`,
// moved by +/- the half width across; two triangles, never culled.
void RasterBand(DrawState const& d, ScreenVertex const& from, ScreenVertex const& to, float fAcrossX, float fAcrossY,
                int nAttrs, uint8_t const* pAttrs, Batch& batch)
{
    ScreenVertex corner[4] = {from, from, to, to};
    float const sign[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    for (int i = 0; i < 4; ++i) {
        corner[i].x += sign[i] * fAcrossX;
        corner[i].y += sign[i] * fAcrossY;
    }
    RasterTriangle(d, &corner[0], &corner[1], &corner[2], nAttrs, pAttrs, batch, false);
    RasterTriangle(d, &corner[0], &corner[2], &corner[3], nAttrs, pAttrs, batch, false);
}

// A line one pixel wide: clipped, then widened by half a pixel either way
// across its major axis (x-major lines grow in y), its ends left square.
void DrawLine(DrawState const& d, TransformedVertex a, TransformedVertex b, int nAttrs, uint8_t const* pAttrs,
              Batch& batch)
{
    if (!IsFinite(a) || !IsFinite(b))
        return;
    for (int nPlane = 0; nPlane < kPlanes; ++nPlane) {
        float const da = PlaneDistance(a, nPlane), db = PlaneDistance(b, nPlane);
        if (da < 0.0f && db < 0.0f)
            return;
        TransformedVertex crossing;
        if (da < 0.0f) {
            Lerp(b, a, db / (db - da), nAttrs, pAttrs, crossing);
            a = crossing;
        } else if (db < 0.0f) {
            Lerp(a, b, da / (da - db), nAttrs, pAttrs, crossing);
            b = crossing;
        }
    }
    ScreenVertex sa, sb;
    ToScreen(d, a, nAttrs, pAttrs, sa);
    ToScreen(d, b, nAttrs, pAttrs, sb);
    bool const bMajorX = std::fabs(sb.x - sa.x) >= std::fabs(sb.y - sa.y);
    RasterBand(d, sa, sb, bMajorX ? 0.0f : 0.5f, bMajorX ? 0.5f : 0.0f, nAttrs, pAttrs, batch);
}

// A point one pixel square, drawn when its vertex lies inside the clip
// volume.
void DrawPoint(DrawState const& d, TransformedVertex const& v, int nAttrs, uint8_t const* pAttrs, Batch& batch)
{
    if (!IsFinite(v))
        return;
    for (int nPlane = 0; nPlane < kPlanes; ++nPlane)
        if (PlaneDistance(v, nPlane) < 0.0f)
            return;
    ScreenVertex sv;
    ToScreen(d, v, nAttrs, pAttrs, sv);
    ScreenVertex left = sv, right = sv;
    left.x -= 0.5f;
    right.x += 0.5f;
    RasterBand(d, left, right, 0.0f, 0.5f, nAttrs, pAttrs, batch);
}

} // namespace

void ResetRasterPaths() { Paths() = FastPaths{}; }

void DrawPrimitive(GXHostState const& s, uint8_t nPrimitive, GXHostVertex const* pVertices, uint32_t nCount)
{
    if (nCount == 0)
        return;
    DrawScratch& scratch = Scratch();
    DrawQueue& queue = Queue();
    Batch& batch = queue.Open();
    DrawState& d = batch.state;
    CompileDrawState(s, d);
    if (d.scissor[0] >= d.scissor[2] || d.scissor[1] >= d.scissor[3]) {
        queue.Close();
        return;
    }
    for (int i = 0; i < GX_MAX_TEXMAP; ++i)
        if (d.pTexMap[i]) {
            batch.texObjs[i] = *d.pTexMap[i];
            d.pTexMap[i] = &batch.texObjs[i];
        }
    for (int i = 0; i < d.nStages; ++i) {
        int const nMap = d.stage[i].nTexMap;
        if (nMap >= 0 && !d.pSampler[nMap]) {
            batch.samplers[nMap].emplace(*d.pTexMap[nMap]);
            d.pSampler[nMap] = &*batch.samplers[nMap];
        }
    }
    batch.pFrameBuffer = &FrameBufferStorage();
    uint8_t* const attrs = batch.attrs;
    int& nAttrs = batch.nAttrs;
    nAttrs = 0;
    for (int c = 0; c < 2; ++c)
        if (d.bColor[c])
            for (int i = 0; i < 4; ++i)
                attrs[nAttrs++] = static_cast<uint8_t>((c == 0 ? kAttrColor0 : kAttrColor1) + i);
    for (int n = 0; n < GX_MAX_TEXCOORD; ++n)
        if (d.bTexCoord[n])
            for (int i = 0; i < 3; ++i)
                attrs[nAttrs++] = static_cast<uint8_t>(kAttrTex + 3 * n + i);

    std::vector<TransformedVertex>& v = scratch.vertices;
    if (v.size() < nCount)
        v.resize(nCount);
    for (uint32_t i = 0; i < nCount; ++i)
        TransformVertex(d, pVertices[i], v[i]);

    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) { DrawTriangle(d, v[a], v[b], v[c], nAttrs, attrs, batch); };
    switch (nPrimitive) {
    case GX_QUADS:
        for (uint32_t i = 0; i + 3 < nCount; i += 4) {
            tri(i, i + 1, i + 2);
            tri(i, i + 2, i + 3);
        }
        break;
    case GX_TRIANGLES:
        for (uint32_t i = 0; i + 2 < nCount; i += 3)
            tri(i, i + 1, i + 2);
        break;
    case GX_TRIANGLESTRIP:
        for (uint32_t i = 0; i + 2 < nCount; ++i) {
            if (i & 1)
                tri(i + 1, i, i + 2);
            else
                tri(i, i + 1, i + 2);
        }
        break;
    case GX_TRIANGLEFAN:
        for (uint32_t i = 1; i + 1 < nCount; ++i)
            tri(0, i, i + 1);
        break;
    case GX_LINES:
        for (uint32_t i = 0; i + 1 < nCount; i += 2)
            DrawLine(d, v[i], v[i + 1], nAttrs, attrs, batch);
        break;
    case GX_LINESTRIP:
        for (uint32_t i = 0; i + 1 < nCount; ++i)
            DrawLine(d, v[i], v[i + 1], nAttrs, attrs, batch);
        break;
    case GX_POINTS:
        for (uint32_t i = 0; i < nCount; ++i)
            DrawPoint(d, v[i], nAttrs, attrs, batch);
        break;
    default: break;
    }
    queue.Close();
}

void FlushDraws() { Queue().Flush(); }

} // namespace gx

void GXHostSetRasterFastPaths(bool bEnable) { gx::Paths().bEnabled = bEnable; }
GXHostRasterCounts GXHostGetRasterCounts() { return gx::Paths().counts; }

bool GXHostSetRasterVector(GXHostRasterVector nPath)
{
    if (nPath > GX_HOST_VECTOR_AVX2 || (nPath == GX_HOST_VECTOR_AVX2 && gx::BestVector() != GX_HOST_VECTOR_AVX2))
        return false;
    gx::Paths().nVector = nPath;
    return true;
}
GXHostRasterVector GXHostGetRasterVector() { return gx::Paths().nVector; }
