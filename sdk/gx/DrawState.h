#pragma once
// The pipeline state of one primitive, compiled from GXHostState once per
// draw into the form the vertex and pixel loops read: matrices picked,
// lights gathered, TEV inputs turned into operand slots, konstant colours
// and the blend factors resolved.
//
// Internal to the graphics stand-in.
#include "core/cSaturate.h"
#include "sdk/gx.h"

#include <cstdint>

class GXHostTexSampler;

namespace gx {

// Interpolated attributes a vertex carries past the transform: the two
// colour channels (R, G, B, A each, 0 to 255) and eight texture coordinates
// (s, t, q).
constexpr int kAttrColor0 = 0;
constexpr int kAttrColor1 = 4;
constexpr int kAttrTex = 8;
constexpr int kMaxAttrs = kAttrTex + 3 * GX_MAX_TEXCOORD;

struct TransformedVertex {
    float clip[4]; // x, y, z, w in clip space
    float attr[kMaxAttrs];
};

// A light as the channels use it: view-space position and direction,
// colour 0 to 255, the angular and distance attenuation.
struct LightState {
    float pos[3], dir[3];
    float color[4];
    float a[3], k[3];
};

struct ChannelState {
    bool bEnable;
    bool bAmbFromVertex, bMatFromVertex;
    uint8_t nLightMask;
    uint8_t nDiffuseFn; // GXDiffuseFn
    uint8_t nAttnFn;    // GXAttnFn
};

struct TexGenState {
    uint8_t nSrc; // GXTexGenSrc
    bool b3x4;
    float mtx[3][4]; // identity when the matrix id names none
};

// The operand slots of a TEV stage's inputs: each holds R, G, B, A.
enum TevSlot : uint8_t {
    kSlotPrev,
    kSlotReg0,
    kSlotReg1,
    kSlotReg2,
    kSlotTex,
    kSlotRas,
    kSlotOne,
    kSlotHalf,
    kSlotKonst,
    kSlotZero,
    kSlotCount
};

struct TevOpState {
    bool bSubtract;
    bool bClamp;
    int16_t nBias;  // 0, +128 or -128
    uint8_t nScale; // GXTevScale
    uint8_t nOut;   // register slot kSlotPrev .. kSlotReg2
    // The scale as shifts (left for 2 and 4, right for a half) and the
    // clamp's bounds.
    uint8_t nShiftLeft, nShiftRight;
    int16_t nMin, nMax;
    // The shapes the arithmetic reduces to exactly (no bias, scale 1): d +/-
    // b x c when a is zero, d alone when a, b and c are, else the whole
    // formula.
    uint8_t nForm;
};
enum TevForm : uint8_t { kFormFull, kFormProduct, kFormPass };

struct TevStageState {
    // Colour inputs a, b, c, d: slot, and whether the slot's alpha is
    // broadcast to the three colour components.
    uint8_t colorSlot[4];
    bool colorAlpha[4];
    uint8_t alphaSlot[4];
    // The same as indices into the slots' flat R, G, B, A array: colour
    // component i of input k, and alpha of input k.
    uint8_t colorIndex[3][4];
    uint8_t alphaIndex[4];
    TevOpState colorOp, alphaOp;
    int16_t konst[4]; // the konstant colour and alpha this stage selects
    uint8_t rasSwap[4], texSwap[4];
    // Texture map and coordinate, -1 for none; rasterised channel 0 or 1,
    // -1 for none (zero).
    int8_t nTexMap, nTexCoord, nChannel;
};

struct DrawState {
    // Transform.
    float posMtx[3][4];
    float nrmMtx[3][3];
    bool bOrtho;
    float proj[6];
    float viewport[6];
    int scissor[4]; // left, top, right, bottom (exclusive), within the buffer
    uint8_t nCullMode;

    // Lighting: channels colour 0, colour 1, alpha 0, alpha 1.
    int nChans;
    ChannelState chan[4];
    float chanMat[2][4], chanAmb[2][4];
    LightState lights[8];

    int nTexGens;
    TexGenState texGen[GX_MAX_TEXCOORD];

    // Texture environment.
    int nStages;
    TevStageState stage[GX_MAX_TEVSTAGE];
    int16_t regInit[4][4]; // the registers' programmed values (signed)
    // The operand slots as each pixel starts them: the registers, one, half
    // and zero (texture, raster and konstant filled per stage).
    int32_t slotStart[kSlotCount][4];
    GXTexObj const* pTexMap[GX_MAX_TEXMAP];
    // The samplers of the maps the stages read (built per draw by the
    // rasteriser; null for a map no stage reads).
    GXHostTexSampler const* pSampler[GX_MAX_TEXMAP];

    // Pixel engine.
    uint8_t alphaComp[2], alphaRef[2], nAlphaOp;
    bool bAlwaysPassAlpha;
    bool bZCompare, bZUpdate, bZBeforeTex;
    uint8_t nZFunc;
    // Z-texturing (GX_ZT_ADD or GX_ZT_REPLACE; 0 when off, or when its
    // format is not GX_TF_Z24X8) and its bias.
    uint8_t nZTexOp;
    uint32_t nZTexBias;
    uint8_t nBlendMode, nSrcFactor, nDstFactor, nLogicOp;
    bool bColorUpdate, bAlphaUpdate;
    bool bDstAlpha;
    uint8_t nDstAlpha;
    uint8_t nPixelKind; // gx::PixelKind
    bool bDither;       // and the format narrows colour
    uint8_t nFogType;
    float fog[4]; // start, end, near, far
    int16_t fogColor[3];

    // Attributes the rasteriser interpolates: the colour channels in use
    // and the texture coordinates the stages read.
    bool bColor[2];
    bool bTexCoord[GX_MAX_TEXCOORD];
    // Every stage clamps and the registers start within 0..255, so no
    // register holds a value the a, b and c inputs would have to clamp.
    bool bRegistersInRange;
};

// A rasterised colour channel as the pixel loop takes it: rounded to the
// nearest whole number and clamped to 0..255, through the saturating
// conversion: NaN gives 0 and values beyond an int the bounds (a plain cast
// of them is undefined).
inline int RasterColor(float f)
{
    int const n = cTruncSat<int>(f + 0.5f);
    return n < 0 ? 0 : n > 255 ? 255 : n;
}

void CompileDrawState(GXHostState const& s, DrawState& d);
// Vertex stage: position, normal and texture matrices, lighting, texgen.
void TransformVertex(DrawState const& d, GXHostVertex const& in, TransformedVertex& out);

} // namespace gx
