// The vertex stage and the compile of a draw's state.
//
// Lighting runs per vertex in view space, as the console's transform unit
// does: each enabled channel sums its ambient colour and, for every light in
// its mask, light colour x diffuse term x attenuation; the sum clamps to
// 0..255 and multiplies the material colour. The lit colour is rounded to a
// whole 0..255 value at the vertex (the console's lighting output is 8-bit)
// and interpolated from there.
#include "sdk/gx/DrawState.h"
#include "sdk/gx/FrameBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx {

namespace {

// A kit matrix id (rows of three) as a slot of ten, -1 when it names none.
int MtxSlot(uint32_t nId, uint32_t nBase)
{
    // Ids count matrix rows, three to a matrix. With base 0, ids 6 to 8 all give slot 2, while 30
    // gives 10, one past the last slot, and so -1.
    if (nId < nBase)
        return -1;
    uint32_t const nSlot = (nId - nBase) / 3;
    return nSlot < 10 ? static_cast<int>(nSlot) : -1;
}

void ToFloat(GXColor c, float (&out)[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// The konstant fractions 1, 7/8 ... 1/8 as 8-bit values: 255 for 1, else
// n/8 as n x 32 (the steps the selection register encodes).
int16_t KonstFraction(uint32_t nSel) { return nSel == 0 ? 255 : static_cast<int16_t>((8 - nSel) * 32); }

// Resolves a stage's two konstant selectors into one value a channel: colour in out[0..2], alpha
// in out[3]. Selectors that match no range below give 0.
void Konst(GXHostState const& s, GXHostTevStage const& st, int16_t (&out)[4])
{
    auto component = [&s](uint32_t nReg, uint32_t nChan) -> int16_t {
        GXColor const k = s.tevKColor[nReg & 3];
        uint8_t const v[4] = {k.r, k.g, k.b, k.a};
        return v[nChan & 3];
    };
    uint32_t const c = st.kColorSel;
    // Selectors 0 to 7 are fixed fractions: 0 gives 255, 1 gives 7 x 32 = 224 and 7 gives 32.
    if (c < 8) {
        out[0] = out[1] = out[2] = KonstFraction(c);
    } else if (c >= 0x0C && c < 0x10) {
        // These four selectors take the red, green and blue of a whole konstant register. Alpha
        // has no such form, so the same codes give 0 there.
        for (uint32_t i = 0; i < 3; ++i)
            out[i] = component(c - 0x0C, i);
    } else if (c >= 0x10 && c < 0x20) {
        // One component of one register spread over all three channels: the low two bits pick the
        // register, the next two the component. Selector 0x16 is register 2, component 1 (green).
        out[0] = out[1] = out[2] = component(c & 3, (c - 0x10) >> 2);
    } else {
        out[0] = out[1] = out[2] = 0;
    }
    uint32_t const a = st.kAlphaSel;
    if (a < 8)
        out[3] = KonstFraction(a);
    else if (a >= 0x10 && a < 0x20)
        out[3] = component(a & 3, (a - 0x10) >> 2);
    else
        out[3] = 0;
}

// Colour arguments GX_CC_CPREV .. GX_CC_ZERO: operand slot, alpha broadcast.
constexpr uint8_t kColorArgSlot[16] = {kSlotPrev, kSlotPrev, kSlotReg0,  kSlotReg0, kSlotReg1, kSlotReg1,
                                       kSlotReg2, kSlotReg2, kSlotTex,   kSlotTex,  kSlotRas,  kSlotRas,
                                       kSlotOne,  kSlotHalf, kSlotKonst, kSlotZero};
constexpr uint8_t kAlphaArgSlot[8] = {kSlotPrev, kSlotReg0, kSlotReg1,  kSlotReg2,
                                      kSlotTex,  kSlotRas,  kSlotKonst, kSlotZero};

// Turns one combiner setting (operation, bias, scale, clamp, output register, in that order) into
// ready numbers. CompileStage adds nForm afterwards, since that depends on the operands too.
TevOpState CompileOp(uint32_t const (&op)[5])
{
    TevOpState o{};
    o.bSubtract = op[0] == GX_TEV_SUB;
    o.nBias = op[1] == GX_TB_ADDHALF ? 128 : op[1] == GX_TB_SUBHALF ? -128 : 0;
    o.nScale = static_cast<uint8_t>(op[2] & 3);
    o.bClamp = op[3] != 0;
    o.nOut = static_cast<uint8_t>(op[4] & 3); // GX_TEVPREV .. GX_TEVREG2 are slots 0..3
    // Doubling and quadrupling become left shifts of 1 and 2, halving a right shift of 1. At most
    // one of the two shifts is nonzero.
    o.nShiftLeft = o.nScale == GX_CS_SCALE_2 ? 1 : o.nScale == GX_CS_SCALE_4 ? 2 : 0;
    o.nShiftRight = o.nScale == GX_CS_DIVIDE_2 ? 1 : 0;
    // Without the clamp a result keeps the signed 11-bit range of the registers, so it may be
    // negative or above 255 when a later stage reads it.
    o.nMin = o.bClamp ? 0 : -1024;
    o.nMax = o.bClamp ? 255 : 1023;
    return o;
}

void CompileStage(GXHostState const& s, int n, TevStageState& d)
{
    GXHostTevStage const& st = s.tev[n];
    for (int i = 0; i < 4; ++i) {
        uint32_t const c = st.colorIn[i] & 15;
        d.colorSlot[i] = kColorArgSlot[c];
        // Below GX_CC_ONE the colour arguments come in pairs, even for the colour and odd for the
        // alpha of the same slot. Argument 9 is therefore the texture's alpha.
        d.colorAlpha[i] = c < GX_CC_ONE && (c & 1) != 0;
        d.alphaSlot[i] = kAlphaArgSlot[st.alphaIn[i] & 7];
        // Flat index into an array of slots of four channels. An alpha argument points all three
        // colour channels at element 3 of its slot, so no test is needed later.
        for (int k = 0; k < 3; ++k)
            d.colorIndex[k][i] = static_cast<uint8_t>(d.colorSlot[i] * 4 + (d.colorAlpha[i] ? 3 : k));
        d.alphaIndex[i] = static_cast<uint8_t>(d.alphaSlot[i] * 4 + 3);
    }
    d.colorOp = CompileOp(st.colorOp);
    d.alphaOp = CompileOp(st.alphaOp);
    // Picks the cheapest form that gives the same result. The combiner blends a and b by c and
    // adds d: with a, b and c all zero only d is left, and with a alone zero the blend is b x c. A
    // bias or a scale always takes the full form. It reads the slots, so they must be filled
    // first.
    auto form = [](TevOpState const& op, uint8_t const(&slot)[4]) -> uint8_t {
        if (op.nBias != 0 || op.nScale != GX_CS_SCALE_1)
            return kFormFull;
        if (slot[0] == kSlotZero && slot[1] == kSlotZero && slot[2] == kSlotZero)
            return kFormPass;
        if (slot[0] == kSlotZero)
            return kFormProduct;
        return kFormFull;
    };
    d.colorOp.nForm = form(d.colorOp, d.colorSlot);
    d.alphaOp.nForm = form(d.alphaOp, d.alphaSlot);
    Konst(s, st, d.konst);
    for (int i = 0; i < 4; ++i) {
        d.rasSwap[i] = static_cast<uint8_t>(s.swapTable[st.rasSwap & 3][i] & 3);
        d.texSwap[i] = static_cast<uint8_t>(s.swapTable[st.texSwap & 3][i] & 3);
    }
    // A map number out of range or a map with nothing loaded gives -1, and the coordinate then
    // goes to -1 as well.
    bool const bTexture = st.map < GX_MAX_TEXMAP && s.texMapLoaded[st.map];
    d.nTexMap = bTexture ? static_cast<int8_t>(st.map) : -1;
    d.nTexCoord = bTexture && st.coord < GX_MAX_TEXCOORD ? static_cast<int8_t>(st.coord) : -1;
    switch (st.chan) {
    case GX_COLOR0:
    case GX_ALPHA0:
    case GX_COLOR0A0: d.nChannel = 0; break;
    case GX_COLOR1:
    case GX_ALPHA1:
    case GX_COLOR1A1: d.nChannel = 1; break;
    default: d.nChannel = -1; break;
    }
    // A channel past the enabled count is treated as none: with numChans 1, a stage asking for
    // colour 1 gets -1.
    if (d.nChannel >= static_cast<int>(s.numChans))
        d.nChannel = -1;
}

float Dot3(float const* a, float const* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The product is written row by row while v is still being read, so out must not overlap v.
void Mul34(float const (&m)[3][4], float const* v, float w, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] + m[r][3] * w;
}

// The sum of a channel's lights at a vertex: component nFirst..nLast of the
// light colours (0..2 for colour, 3 for alpha).
void AddLights(DrawState const& d, ChannelState const& ch, float const* pos, float const* nrm, float* sum, int nFirst,
               int nLast)
{
    // Adds to sum, which the caller has already filled with the ambient colour. The clamp comes
    // only after the last light, so a negative contribution can darken what others gave.
    for (int i = 0; i < 8; ++i) {
        if (!(ch.nLightMask & (1u << i)))
            continue;
        LightState const& l = d.lights[i];
        float L[3] = {l.pos[0] - pos[0], l.pos[1] - pos[1], l.pos[2] - pos[2]};
        float const fDist = std::sqrt(Dot3(L, L));
        // A light exactly at the vertex has no direction. L then stays zero instead of becoming
        // NaN, and the cosine below is 0.
        if (fDist > 0.0f)
            for (float& f : L)
                f /= fDist;
        // The normal is used at the length the matrix left it, so a scaled normal scales the
        // diffuse term too.
        float const fNL = Dot3(nrm, L);
        float fDiffuse = 1.0f;
        if (ch.nDiffuseFn == GX_DF_SIGN)
            fDiffuse = fNL;
        else if (ch.nDiffuseFn == GX_DF_CLAMP)
            fDiffuse = std::max(0.0f, fNL);
        float fAttn = 1.0f;
        if (ch.nAttnFn == GX_AF_SPOT || ch.nAttnFn == GX_AF_SPEC) {
            // Spot: the angle between the light's direction and the ray to
            // the vertex, and the distance. Specular: the normal against the
            // half-angle vector held in the direction, both polynomials in
            // that cosine, and nothing on the unlit side.
            float fCos, fDistTerm;
            if (ch.nAttnFn == GX_AF_SPOT) {
                // L runs from the vertex to the light, hence the sign: a vertex straight ahead of
                // the light gives a cosine of 1.
                fCos = -Dot3(L, l.dir);
                fDistTerm = l.k[0] + l.k[1] * fDist + l.k[2] * fDist * fDist;
            } else {
                fCos = fNL > 0.0f ? std::max(0.0f, Dot3(nrm, l.dir)) : 0.0f;
                fDistTerm = l.k[0] + l.k[1] * fCos + l.k[2] * fCos * fCos;
            }
            float const fAngle = std::max(0.0f, l.a[0] + l.a[1] * fCos + l.a[2] * fCos * fCos);
            // A distance term of zero or less puts the light out instead of dividing by it. With k
            // = (1, 0.5, 0) at distance 2 the term is 2; with a = (0, 1, 0) and a cosine of 0.5
            // the attenuation is 0.5 / 2 = 0.25.
            fAttn = fDistTerm > 0.0f ? fAngle / fDistTerm : 0.0f;
        }
        for (int c = nFirst; c <= nLast; ++c)
            sum[c] += l.color[c] * fDiffuse * fAttn;
    }
}

// To a whole 0..255 (NaN, from a degenerate normal or light, as 0).
float RoundColor(float f) { return f > 0.0f ? std::floor(std::min(f, 255.0f) + 0.5f) : 0.0f; }

} // namespace

// Flattens the graphics state into the form that TransformVertex reads, with selectors decoded,
// values limited and unusable references turned into -1 or null, so that the work per vertex needs
// few checks.
void CompileDrawState(GXHostState const& s, DrawState& d)
{
    // Later steps rely on the zeros: flags are only ever set to true, an identity matrix writes
    // just its diagonal, and kSlotZero is never filled.
    std::memset(&d, 0, sizeof d);
    // A matrix id that names no slot falls back to slot 0.
    int const nSlot = std::max(0, MtxSlot(s.currentMtx, 0));
    std::memcpy(d.posMtx, s.posMtx[nSlot], sizeof d.posMtx);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            d.nrmMtx[r][c] = s.nrmMtx[nSlot][r][c];
    // The first projection value is the type; the six after it are the coefficients, whose meaning
    // depends on that type.
    d.bOrtho = s.projection[0] == static_cast<float>(GX_ORTHOGRAPHIC);
    std::memcpy(d.proj, s.projection + 1, sizeof d.proj);
    std::memcpy(d.viewport, s.viewport, sizeof d.viewport);
    // The scissor changes from origin and size to edges. The sums are 64-bit so that a large size
    // cannot wrap before it is limited: left 600 with width 100 gives the smaller of 700 and
    // kEfbWidth.
    int64_t const nLeft = s.scissor[0], nTop = s.scissor[1];
    d.scissor[0] = static_cast<int>(std::min<int64_t>(nLeft, kEfbWidth));
    d.scissor[1] = static_cast<int>(std::min<int64_t>(nTop, kEfbHeight));
    d.scissor[2] = static_cast<int>(std::min<int64_t>(nLeft + s.scissor[2], kEfbWidth));
    d.scissor[3] = static_cast<int>(std::min<int64_t>(nTop + s.scissor[3], kEfbHeight));
    d.nCullMode = static_cast<uint8_t>(s.cullMode);

    d.nChans = static_cast<int>(std::min<uint32_t>(s.numChans, 2));
    // Entries 0 and 1 control the colour of the two channels, 2 and 3 their alpha. TransformVertex
    // picks them as c and 2 + c.
    for (int i = 0; i < 4; ++i) {
        uint32_t const* c = s.chanCtrl[i];
        d.chan[i] = {c[0] != 0,
                     c[1] == GX_SRC_VTX,
                     c[2] == GX_SRC_VTX,
                     static_cast<uint8_t>(c[3]),
                     static_cast<uint8_t>(c[4]),
                     static_cast<uint8_t>(c[5])};
    }
    for (int i = 0; i < 2; ++i) {
        ToFloat(s.chanMat[i], d.chanMat[i]);
        ToFloat(s.chanAmb[i], d.chanAmb[i]);
    }
    for (int i = 0; i < 8; ++i) {
        GXLightObj const& l = s.lights[i];
        LightState& o = d.lights[i];
        std::memcpy(o.pos, l.pos, sizeof o.pos);
        std::memcpy(o.dir, l.dir, sizeof o.dir);
        std::memcpy(o.a, l.a, sizeof o.a);
        std::memcpy(o.k, l.k, sizeof o.k);
        ToFloat(l.color, o.color);
    }

    d.nTexGens = static_cast<int>(std::min<uint32_t>(s.numTexGens, GX_MAX_TEXCOORD));
    for (int i = 0; i < d.nTexGens; ++i) {
        TexGenState& t = d.texGen[i];
        t.nSrc = static_cast<uint8_t>(s.texGen[i][1]);
        t.b3x4 = s.texGen[i][0] == GX_TG_MTX3x4;
        int const nMtx = MtxSlot(s.texGen[i][2], GX_TEXMTX0);
        // Only a real texture matrix is copied. Anything else, GX_IDENTITY included, gets ones on
        // the diagonal and so passes the source through.
        if (nMtx >= 0 && s.texGen[i][2] < GX_IDENTITY)
            std::memcpy(t.mtx, s.texMtx[nMtx], sizeof t.mtx);
        else
            for (int r = 0; r < 3; ++r)
                t.mtx[r][r] = 1.0f;
    }

    d.nStages = static_cast<int>(std::clamp<uint32_t>(s.numTevStages, 1, GX_MAX_TEVSTAGE));
    // Marks the channels and coordinates the stages really read; TransformVertex skips coordinates
    // left unmarked. A stage that names a coordinate with no generator behind it loses it, so
    // nTexGens must be settled before this loop.
    for (int i = 0; i < d.nStages; ++i) {
        CompileStage(s, i, d.stage[i]);
        TevStageState const& st = d.stage[i];
        if (st.nChannel >= 0)
            d.bColor[st.nChannel] = true;
        if (st.nTexCoord >= 0 && st.nTexCoord < d.nTexGens)
            d.bTexCoord[st.nTexCoord] = true;
        else
            d.stage[i].nTexCoord = -1;
    }
    for (int r = 0; r < 4; ++r) {
        GXColorS10 const c = s.tevColorS10[r];
        d.regInit[r][0] = c.r;
        d.regInit[r][1] = c.g;
        d.regInit[r][2] = c.b;
        d.regInit[r][3] = c.a;
    }
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 4; ++i)
            d.slotStart[r][i] = d.regInit[r][i];
    for (int i = 0; i < 4; ++i) {
        d.slotStart[kSlotOne][i] = 255;
        d.slotStart[kSlotHalf][i] = 128;
    }
    // True only when no register can leave 0 to 255: each stage in use clamps both colour and
    // alpha, and all four registers start in range. One unclamped stage or a start value of -5
    // clears it.
    d.bRegistersInRange = true;
    for (int i = 0; i < d.nStages; ++i)
        if (!d.stage[i].colorOp.bClamp || !d.stage[i].alphaOp.bClamp)
            d.bRegistersInRange = false;
    for (auto const& reg : d.regInit)
        for (int16_t n : reg)
            if (n < 0 || n > 255)
                d.bRegistersInRange = false;
    // These point into s and copy nothing, so s must outlive d, and its texture objects must stay
    // unchanged while d is in use.
    for (int i = 0; i < GX_MAX_TEXMAP; ++i)
        d.pTexMap[i] = s.texMapLoaded[i] ? &s.texMaps[i] : nullptr;

    // The state holds comparison, reference, operator, comparison, reference, so the operator sits
    // between the two halves.
    d.alphaComp[0] = static_cast<uint8_t>(s.alphaCompare[0]);
    d.alphaRef[0] = static_cast<uint8_t>(s.alphaCompare[1]);
    d.nAlphaOp = static_cast<uint8_t>(s.alphaCompare[2]);
    d.alphaComp[1] = static_cast<uint8_t>(s.alphaCompare[3]);
    d.alphaRef[1] = static_cast<uint8_t>(s.alphaCompare[4]);
    // AND and XNOR pass for certain when both comparisons always do, OR when either does. XOR of
    // two that always pass would reject every pixel, so it is left out. False does not mean that a
    // pixel can fail: XOR of GX_ALWAYS and GX_NEVER also ends there.
    d.bAlwaysPassAlpha = (d.alphaComp[0] == GX_ALWAYS && d.alphaComp[1] == GX_ALWAYS &&
                          (d.nAlphaOp == GX_AOP_AND || d.nAlphaOp == GX_AOP_OR || d.nAlphaOp == GX_AOP_XNOR)) ||
        ((d.alphaComp[0] == GX_ALWAYS || d.alphaComp[1] == GX_ALWAYS) && d.nAlphaOp == GX_AOP_OR);
    d.bZCompare = s.zMode[0] != 0;
    d.nZFunc = static_cast<uint8_t>(s.zMode[1]);
    // Depth is written only while the comparison is enabled, whatever the update flag says.
    d.bZUpdate = s.zMode[0] != 0 && s.zMode[2] != 0;
    d.bZBeforeTex = s.zCompBeforeTex != 0;
    // Depth texturing takes effect only with an add or replace operation and the Z24X8 format;
    // otherwise the operation is 0.
    bool const bZTexture =
        (s.zTexture[0] == GX_ZT_ADD || s.zTexture[0] == GX_ZT_REPLACE) && s.zTexture[1] == GX_TF_Z24X8;
    d.nZTexOp = bZTexture ? static_cast<uint8_t>(s.zTexture[0]) : 0;
    d.nZTexBias = s.zTexture[2];
    d.nBlendMode = static_cast<uint8_t>(s.blend[0]);
    d.nSrcFactor = static_cast<uint8_t>(s.blend[1]);
    d.nDstFactor = static_cast<uint8_t>(s.blend[2]);
    d.nLogicOp = static_cast<uint8_t>(s.blend[3]);
    d.bColorUpdate = s.colorUpdate != 0;
    d.bAlphaUpdate = s.alphaUpdate != 0;
    d.bDstAlpha = s.dstAlpha[0] != 0;
    d.nDstAlpha = static_cast<uint8_t>(s.dstAlpha[1]);
    d.nPixelKind = PixelKindOf(s.pixelFmt[0]);
    // Needs nPixelKind from the line before; dithering stays off for pixel kinds other than these
    // two.
    d.bDither = s.dither != 0 && (d.nPixelKind == kPixelRGBA6 || d.nPixelKind == kPixelRGB565);
    d.nFogType = static_cast<uint8_t>(s.fogType);
    std::memcpy(d.fog, s.fog, sizeof d.fog);
    d.fogColor[0] = s.fogColor.r;
    d.fogColor[1] = s.fogColor.g;
    d.fogColor[2] = s.fogColor.b;
}

// Takes one vertex to clip space, lights its channels and generates its texture coordinates.
// Attributes of channels past nChans and of unmarked coordinates are not written, so out keeps
// whatever it held there.
void TransformVertex(DrawState const& d, GXHostVertex const& in, TransformedVertex& out)
{
    float view[3], nrm[3];
    Mul34(d.posMtx, in.pos, 1.0f, view);
    for (int r = 0; r < 3; ++r)
        nrm[r] = Dot3(d.nrmMtx[r], in.nrm);

    // The two projections pack their six values differently. Orthographic adds p[1] and p[3] as
    // offsets and keeps w at 1; perspective scales them by view z and takes w = -z, so a point at
    // view z -10 has w 10. Depth is found the same way for both.
    float const* p = d.proj;
    if (d.bOrtho) {
        out.clip[0] = p[0] * view[0] + p[1];
        out.clip[1] = p[2] * view[1] + p[3];
        out.clip[3] = 1.0f;
    } else {
        out.clip[0] = p[0] * view[0] + p[1] * view[2];
        out.clip[1] = p[2] * view[1] + p[3] * view[2];
        out.clip[3] = -view[2];
    }
    out.clip[2] = p[4] * view[2] + p[5];

    float const vertexColor[4] = {float(in.clr[0]), float(in.clr[1]), float(in.clr[2]), float(in.clr[3])};
    static constexpr float kNoColor[4] = {0, 0, 0, 0};
    for (int c = 0; c < d.nChans; ++c) {
        // Only channel 0 has a vertex colour (colour 0); channel 1 reads
        // zero from the vertex.
        float const* pVertex = c == 0 ? vertexColor : kNoColor;
        float* pOut = &out.attr[c == 0 ? kAttrColor0 : kAttrColor1];
        // Colour and alpha are lit in separate passes because each has its own control: enable,
        // sources, light mask and functions.
        for (int part = 0; part < 2; ++part) {
            ChannelState const& ch = d.chan[part == 0 ? c : 2 + c];
            int const nFirst = part == 0 ? 0 : 3, nLast = part == 0 ? 2 : 3;
            float const* pMat = ch.bMatFromVertex ? pVertex : d.chanMat[c];
            // With lighting off the material colour goes through as it is, rounded to a whole
            // value.
            if (!ch.bEnable) {
                for (int i = nFirst; i <= nLast; ++i)
                    pOut[i] = RoundColor(pMat[i]);
                continue;
            }
            float const* pAmb = ch.bAmbFromVertex ? pVertex : d.chanAmb[c];
            float sum[4] = {pAmb[0], pAmb[1], pAmb[2], pAmb[3]};
            AddLights(d, ch, view, nrm, sum, nFirst, nLast);
            // The light sum is limited before it scales the material: material 200 with a sum of
            // 102 gives 80, and a sum of 300 counts as 255 and gives 200.
            for (int i = nFirst; i <= nLast; ++i)
                pOut[i] = RoundColor(pMat[i] * std::clamp(sum[i], 0.0f, 255.0f) / 255.0f);
        }
    }

    for (int i = 0; i < d.nTexGens; ++i) {
        if (!d.bTexCoord[i])
            continue;
        TexGenState const& t = d.texGen[i];
        // The third component starts at 1 for a texture coordinate source. A source that none of
        // the branches below handles keeps (0, 0, 1).
        float src[3] = {0.0f, 0.0f, 1.0f};
        if (t.nSrc == GX_TG_POS) {
            std::memcpy(src, in.pos, sizeof src);
        } else if (t.nSrc == GX_TG_NRM) {
            std::memcpy(src, in.nrm, sizeof src);
        } else if (t.nSrc == GX_TG_TEX0) {
            src[0] = in.tex[0];
            src[1] = in.tex[1];
        }
        // The source is (x, y, z, 1); a texture coordinate source is
        // (s, t, 1, 1). A 2x4 matrix leaves q at 1.
        float* pOut = &out.attr[kAttrTex + 3 * i];
        float r[3];
        Mul34(t.mtx, src, 1.0f, r);
        pOut[0] = r[0];
        pOut[1] = r[1];
        // The division by q is not done here; s, t and q are stored as the matrix gives them.
        pOut[2] = t.b3x4 ? r[2] : 1.0f;
    }
}

} // namespace gx
