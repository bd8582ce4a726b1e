#pragma once
// The kit's graphics library on this host: the command FIFOs, vertex formats
// and arrays, matrices, lighting channels, texture objects, TEV stages,
// blending, depth, alpha compare, fog, scissor and viewport, copies and
// display lists.
//
// Execution: every command takes effect when it is called. A setter changes
// the pipeline's state at once; a draw (GXBegin..GXEnd, GXCallDisplayList) is
// decoded at the call, with the state in effect then. The one command that
// waits for the FIFO swap is the draw-done token: GXSetDrawDone puts it into
// the FIFO the CPU writes, and its callback runs when that FIFO is handed to
// the graphics processor (GXSetGPFifo), as on the console, where the
// processor reaches the token only once it executes that FIFO. Without a
// separate graphics-processor FIFO (before GXSetGPFifo is ever called) the
// token is reached at GXFlush.
//
// Display lists are in the console's encoding: byte 0x00 is a no-operation;
// a primitive command is the primitive code with the vertex format in its low
// 3 bits, a big-endian 16-bit vertex count and the vertices in the layout of
// the current vertex descriptors and that format's attribute formats. The
// decoder never reads past the list's length; an unknown command or a
// primitive whose vertices do not fit ends the list.
//
// Functions named GXHost... are the test face: a recorder of the calls (name
// and numeric arguments) and of the draws (primitive, format, decoded
// vertices, the state at the draw), the state itself, and counters.
#include <cstdint>
#include <memory>
#include <vector>

using GXBool = uint8_t;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_ENABLE = 1;
constexpr GXBool GX_DISABLE = 0;

struct GXColor {
    uint8_t r, g, b, a;
};
struct GXColorS10 {
    int16_t r, g, b, a;
};

// ---------------------------------------------------------------------------
// Enumerations (the kit's values)

enum GXPrimitive : uint8_t {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8,
};
// The primitive bits of a command byte; the low 3 bits are the vertex format.
constexpr uint8_t GX_OPCODE_MASK = 0xF8;
constexpr uint8_t GX_VAT_MASK = 0x07;
constexpr uint8_t GX_NOP = 0x00;

enum GXVtxFmt {
    GX_VTXFMT0,
    GX_VTXFMT1,
    GX_VTXFMT2,
    GX_VTXFMT3,
    GX_VTXFMT4,
    GX_VTXFMT5,
    GX_VTXFMT6,
    GX_VTXFMT7,
    GX_MAX_VTXFMT
};

enum GXAttr {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX,
    GX_VA_TEX1MTXIDX,
    GX_VA_TEX2MTXIDX,
    GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX,
    GX_VA_TEX5MTXIDX,
    GX_VA_TEX6MTXIDX,
    GX_VA_TEX7MTXIDX,
    GX_VA_POS = 9,
    GX_VA_NRM = 10,
    GX_VA_CLR0 = 11,
    GX_VA_CLR1 = 12,
    GX_VA_TEX0 = 13,
    GX_VA_TEX1,
    GX_VA_TEX2,
    GX_VA_TEX3,
    GX_VA_TEX4,
    GX_VA_TEX5,
    GX_VA_TEX6,
    GX_VA_TEX7,
    GX_VA_MAX_ATTR = 21,
    GX_VA_NULL = 0xFF,
};
enum GXAttrType { GX_NONE = 0, GX_DIRECT, GX_INDEX8, GX_INDEX16 };
enum GXCompCnt {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1,
};
enum GXCompType {
    GX_U8 = 0,
    GX_S8 = 1,
    GX_U16 = 2,
    GX_S16 = 3,
    GX_F32 = 4,
    GX_RGB565 = 0,
    GX_RGB8 = 1,
    GX_RGBX8 = 2,
    GX_RGBA4 = 3,
    GX_RGBA6 = 4,
    GX_RGBA8 = 5,
};

enum GXCompare { GX_NEVER, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS };
enum GXCullMode { GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXBlendMode { GX_BM_NONE, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor {
    GX_BL_ZERO,
    GX_BL_ONE,
    GX_BL_SRCCLR,
    GX_BL_INVSRCCLR,
    GX_BL_SRCALPHA,
    GX_BL_INVSRCALPHA,
    GX_BL_DSTALPHA,
    GX_BL_INVDSTALPHA,
    GX_BL_DSTCLR = GX_BL_SRCCLR,
    GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp { GX_LO_CLEAR, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP, GX_LO_XOR, GX_LO_OR };
enum GXAlphaOp { GX_AOP_AND, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };

enum GXTevStageID {
    GX_TEVSTAGE0,
    GX_TEVSTAGE1,
    GX_TEVSTAGE2,
    GX_TEVSTAGE3,
    GX_TEVSTAGE4,
    GX_TEVSTAGE5,
    GX_TEVSTAGE6,
    GX_TEVSTAGE7,
    GX_MAX_TEVSTAGE = 16,
};
enum GXTevColorArg {
    GX_CC_CPREV,
    GX_CC_APREV,
    GX_CC_C0,
    GX_CC_A0,
    GX_CC_C1,
    GX_CC_A1,
    GX_CC_C2,
    GX_CC_A2,
    GX_CC_TEXC,
    GX_CC_TEXA,
    GX_CC_RASC,
    GX_CC_RASA,
    GX_CC_ONE,
    GX_CC_HALF,
    GX_CC_KONST,
    GX_CC_ZERO,
};
enum GXTevAlphaArg { GX_CA_APREV, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO };
enum GXTevOp { GX_TEV_ADD, GX_TEV_SUB };
enum GXTevBias { GX_TB_ZERO, GX_TB_ADDHALF, GX_TB_SUBHALF };
enum GXTevScale { GX_CS_SCALE_1, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID { GX_TEVPREV, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevMode { GX_MODULATE, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };
enum GXTevSwapSel { GX_TEV_SWAP0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3, GX_MAX_TEVSWAP };
enum GXTevColorChan { GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };
// Konstant selections: the fractions 1, 7/8 ... 1/8, a whole konstant colour
// (colour only), or one component of one, broadcast.
enum GXTevKColorSel {
    GX_TEV_KCSEL_1 = 0x00,
    GX_TEV_KCSEL_7_8 = 0x01,
    GX_TEV_KCSEL_3_4 = 0x02,
    GX_TEV_KCSEL_5_8 = 0x03,
    GX_TEV_KCSEL_1_2 = 0x04,
    GX_TEV_KCSEL_3_8 = 0x05,
    GX_TEV_KCSEL_1_4 = 0x06,
    GX_TEV_KCSEL_1_8 = 0x07,
    GX_TEV_KCSEL_K0 = 0x0C,
    GX_TEV_KCSEL_K1 = 0x0D,
    GX_TEV_KCSEL_K2 = 0x0E,
    GX_TEV_KCSEL_K3 = 0x0F,
    GX_TEV_KCSEL_K0_R = 0x10,
    GX_TEV_KCSEL_K0_G = 0x14,
    GX_TEV_KCSEL_K0_B = 0x18,
    GX_TEV_KCSEL_K0_A = 0x1C,
};
enum GXTevKAlphaSel {
    GX_TEV_KASEL_1 = 0x00,
    GX_TEV_KASEL_1_2 = 0x04,
    GX_TEV_KASEL_1_8 = 0x07,
    GX_TEV_KASEL_K0_R = 0x10,
    GX_TEV_KASEL_K0_G = 0x14,
    GX_TEV_KASEL_K0_B = 0x18,
    GX_TEV_KASEL_K0_A = 0x1C,
    GX_TEV_KASEL_K1_A = 0x1D,
    GX_TEV_KASEL_K2_A = 0x1E,
    GX_TEV_KASEL_K3_A = 0x1F,
};

enum GXTexCoordID {
    GX_TEXCOORD0,
    GX_TEXCOORD1,
    GX_TEXCOORD2,
    GX_TEXCOORD3,
    GX_TEXCOORD4,
    GX_TEXCOORD5,
    GX_TEXCOORD6,
    GX_TEXCOORD7,
    GX_MAX_TEXCOORD = 8,
    GX_TEXCOORD_NULL = 0xFF,
};
enum GXTexMapID {
    GX_TEXMAP0,
    GX_TEXMAP1,
    GX_TEXMAP2,
    GX_TEXMAP3,
    GX_TEXMAP4,
    GX_TEXMAP5,
    GX_TEXMAP6,
    GX_TEXMAP7,
    GX_MAX_TEXMAP = 8,
    GX_TEXMAP_NULL = 0xFF,
    GX_TEX_DISABLE = 0x100,
};
enum GXChannelID {
    GX_COLOR0,
    GX_COLOR1,
    GX_ALPHA0,
    GX_ALPHA1,
    GX_COLOR0A0,
    GX_COLOR1A1,
    GX_COLOR_ZERO,
    GX_ALPHA_BUMP,
    GX_ALPHA_BUMPN,
    GX_COLOR_NULL = 0xFF,
};
enum GXTexGenType { GX_TG_MTX3x4, GX_TG_MTX2x4, GX_TG_BUMP0, GX_TG_SRTG = 10 };
enum GXTexGenSrc {
    GX_TG_POS,
    GX_TG_NRM,
    GX_TG_BINRM,
    GX_TG_TANGENT,
    GX_TG_TEX0,
    GX_TG_TEX1,
    GX_TG_TEX2,
    GX_TG_TEX3,
    GX_TG_TEX4,
    GX_TG_TEX5,
    GX_TG_TEX6,
    GX_TG_TEX7,
    GX_TG_COLOR0 = 19,
    GX_TG_COLOR1 = 20,
};
enum GXTexMtx {
    GX_TEXMTX0 = 30,
    GX_TEXMTX1 = 33,
    GX_TEXMTX2 = 36,
    GX_TEXMTX3 = 39,
    GX_TEXMTX4 = 42,
    GX_TEXMTX5 = 45,
    GX_TEXMTX6 = 48,
    GX_TEXMTX7 = 51,
    GX_TEXMTX8 = 54,
    GX_TEXMTX9 = 57,
    GX_IDENTITY = 60,
};
enum GXPTTexMtx { GX_PTTEXMTX0 = 64, GX_PTIDENTITY = 125 };
enum GXTexMtxType { GX_MTX3x4, GX_MTX2x4 };
enum GXPosNrmMtx { GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6 };
enum GXColorSrc { GX_SRC_REG, GX_SRC_VTX };
enum GXLightID {
    GX_LIGHT_NULL = 0,
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
};
enum GXDiffuseFn { GX_DF_NONE, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn { GX_AF_SPEC, GX_AF_SPOT, GX_AF_NONE };
enum GXSpotFn { GX_SP_OFF, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2 };

enum GXTexFmt {
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_CMPR = 0xE,
    GX_TF_Z8 = 0x11,
    GX_TF_Z16 = 0x13,
    GX_TF_Z24X8 = 0x16,
};
enum GXTexWrapMode { GX_CLAMP, GX_REPEAT, GX_MIRROR };
enum GXTexFilter { GX_NEAR, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN };
enum GXAnisotropy { GX_ANISO_1, GX_ANISO_2, GX_ANISO_4 };
enum GXZTexOp { GX_ZT_DISABLE, GX_ZT_ADD, GX_ZT_REPLACE };

enum GXFogType { GX_FOG_NONE = 0, GX_FOG_PERSP_LIN = 2, GX_FOG_ORTHO_LIN = 10 };
enum GXProjectionType { GX_PERSPECTIVE, GX_ORTHOGRAPHIC };
enum GXPixelFmt {
    GX_PF_RGB8_Z24,
    GX_PF_RGBA6_Z24,
    GX_PF_RGB565_Z16,
    GX_PF_Z24,
    GX_PF_Y8,
    GX_PF_U8,
    GX_PF_V8,
    GX_PF_YUV420
};
enum GXZFmt16 { GX_ZC_LINEAR, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };
enum GXGamma { GX_GM_1_0, GX_GM_1_7, GX_GM_2_2 };
enum GXTevKColorID { GX_KCOLOR0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };

// ---------------------------------------------------------------------------
// Records

// A command FIFO descriptor: fits the 128 bytes the caller allocates.
struct GXFifoObj {
    void* pBase;
    uint32_t nSize;
    void* pReadPtr;
    void* pWritePtr;
    // Draw-done tokens written into this FIFO and not yet reached.
    uint32_t nDrawDoneTokens;
    uint8_t reserved[64];
};
static_assert(sizeof(GXFifoObj) <= 128, "a FIFO descriptor fits the 128 bytes its users allocate");

// A texture descriptor as GXInitTexObj and the GXInitTexObj... calls fill it.
struct GXTexObj {
    void* pImage;
    uint16_t nWidth;
    uint16_t nHeight;
    uint32_t nFormat; // GXTexFmt
    uint8_t nWrapS;   // GXTexWrapMode
    uint8_t nWrapT;
    GXBool bMipmap;
    uint8_t nMinFilter; // GXTexFilter
    uint8_t nMagFilter;
    float fMinLod;
    float fMaxLod;
    float fLodBias;
    GXBool bBiasClamp;
    GXBool bEdgeLod;
    uint8_t nMaxAniso;
    void* pUserData;
};

// A light as GXInitLight... fill it and GXLoadLightObjImm loads it.
struct GXLightObj {
    GXColor color;
    float pos[3];
    float dir[3];
    float a[3]; // angular attenuation
    float k[3]; // distance attenuation
};

// The video render mode: sizes, origins and the copy filter.
struct GXRenderModeObj {
    uint32_t viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xFBmode; // 0 single field, 1 double field
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};
// NTSC 480 lines, interlaced, double field; and progressive with the soft
// vertical filter. Records the caller patches before VIConfigure.
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480ProgSoft;

// A 3 x 4 and a 4 x 4 matrix (rows of column vectors, as the kit takes them).
using Mtx = float[3][4];
using Mtx44 = float[4][4];
// A 2D point of the kit's math library.
struct Vec2 {
    float x;
    float y;
};

// ---------------------------------------------------------------------------
// Set-up, FIFOs and synchronisation

using GXDrawDoneCallback = void (*)();

// Resets the pipeline to its initial state with the default FIFO on the
// given area; returns that FIFO's descriptor.
GXFifoObj* GXInit(void* pBase, uint32_t nSize);
void GXInitFifoBase(GXFifoObj* pFifo, void* pBase, uint32_t nSize);
void GXInitFifoPtrs(GXFifoObj* pFifo, void* pReadPtr, void* pWritePtr);
void GXSetCPUFifo(GXFifoObj* pFifo);
void GXSetGPFifo(GXFifoObj* pFifo);
// Copy the state of the FIFO in use into pFifo.
void GXGetCPUFifo(GXFifoObj* pFifo);
void GXGetGPFifo(GXFifoObj* pFifo);
void GXFlush();
void GXDrawDone();
void GXSetDrawDone();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback pCallback);
// Always idle on this host: commands have run by the time they return.
void GXGetGPStatus(GXBool* pOverHi, GXBool* pUnderLow, GXBool* pReadIdle, GXBool* pCmdIdle, GXBool* pBreakpoint);
void GXPixModeSync();
void GXInvalidateTexAll();
void GXInvalidateVtxCache();

// ---------------------------------------------------------------------------
// Vertices

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t nFrac);
// Sets the array that indexed attr fetches read, nStride bytes an element.
// The array is the program's own memory, written by the CPU: its multi-byte
// components (u16, s16 and f32; the 16-bit colours RGB565 and RGBA4; the
// 24-bit RGBA6 as the program stores it) are read in the host CPU's native
// word order, as the console's vertex fetch reads its own CPU's. The
// byte-wise colours (RGB8, RGBX8, RGBA8) are bytes in order. Display lists,
// direct vertex data sent through the FIFO and textures stay big-endian.
void GXSetArray(GXAttr attr, void const* pBase, uint8_t nStride);
void GXBegin(GXPrimitive primitive, GXVtxFmt fmt, uint16_t nVerts);
void GXEnd();
void GXPosition3f32(float x, float y, float z);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2f32(float x, float y);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition1x16(uint16_t nIndex);
void GXPosition1x8(uint8_t nIndex);
void GXNormal3f32(float x, float y, float z);
void GXNormal3s8(int8_t x, int8_t y, int8_t z);
void GXNormal1x16(uint16_t nIndex);
void GXNormal1x8(uint8_t nIndex);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor1u32(uint32_t nRGBA);
void GXColor1x16(uint16_t nIndex);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord1x16(uint16_t nIndex);
void GXCallDisplayList(void const* pList, uint32_t nBytes);

// ---------------------------------------------------------------------------
// Transform

void GXSetProjection(Mtx44 const matrix, GXProjectionType type);
// The projection vector: type, then six parameters.
void GXSetProjectionv(float const* pVector);
void GXGetProjectionv(float* pVector);
void GXLoadPosMtxImm(Mtx const matrix, uint32_t nId);
void GXLoadNrmMtxImm(Mtx const matrix, uint32_t nId);
void GXLoadTexMtxImm(float const matrix[][4], uint32_t nId, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t nId);
void GXSetViewport(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar);
void GXSetViewportJitter(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar,
                         uint32_t nField);
void GXSetScissor(uint32_t nLeft, uint32_t nTop, uint32_t nWidth, uint32_t nHeight);
void GXGetScissor(uint32_t* pLeft, uint32_t* pTop, uint32_t* pWidth, uint32_t* pHeight);

// ---------------------------------------------------------------------------
// Lighting

void GXSetNumChans(uint8_t nChans);
void GXSetChanCtrl(GXChannelID chan, GXBool bEnable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t nLightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXInitLightColor(GXLightObj* pLight, GXColor color);
void GXInitLightPos(GXLightObj* pLight, float x, float y, float z);
void GXInitLightDir(GXLightObj* pLight, float x, float y, float z);
void GXInitLightAttn(GXLightObj* pLight, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightAttnA(GXLightObj* pLight, float a0, float a1, float a2);
void GXInitLightAttnK(GXLightObj* pLight, float k0, float k1, float k2);
void GXInitLightSpot(GXLightObj* pLight, float fCutoff, GXSpotFn spotFn);
void GXInitLightDistAttn(GXLightObj* pLight, float fRefDistance, float fRefBrightness, uint32_t nDistFn);
void GXLoadLightObjImm(GXLightObj const* pLight, GXLightID light);

// ---------------------------------------------------------------------------
// Textures and texture coordinates

void GXInitTexObj(GXTexObj* pObj, void* pImage, uint16_t nWidth, uint16_t nHeight, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool bMipmap);
void GXInitTexObjLOD(GXTexObj* pObj, GXTexFilter minFilter, GXTexFilter magFilter, float fMinLod, float fMaxLod,
                     float fLodBias, GXBool bBiasClamp, GXBool bEdgeLod, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* pObj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* pObj, GXTexFilter minFilter, GXTexFilter magFilter);
void GXInitTexObjUserData(GXTexObj* pObj, void* pUserData);
void* GXGetTexObjUserData(GXTexObj const* pObj);
void* GXGetTexObjData(GXTexObj const* pObj);
uint16_t GXGetTexObjWidth(GXTexObj const* pObj);
uint16_t GXGetTexObjHeight(GXTexObj const* pObj);
GXTexFmt GXGetTexObjFmt(GXTexObj const* pObj);
void GXLoadTexObj(GXTexObj const* pObj, GXTexMapID map);
// Bytes of a texture of this size and format, with mipmaps to nMaxLod levels.
uint32_t GXGetTexBufferSize(uint16_t nWidth, uint16_t nHeight, uint32_t nFormat, GXBool bMipmap, uint8_t nMaxLod);
void GXSetNumTexGens(uint8_t nTexGens);
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t nMtx);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t nMtx, GXBool bNormalize,
                       uint32_t nPostMtx);

// ---------------------------------------------------------------------------
// Texture environment

void GXSetNumTevStages(uint8_t nStages);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t nMap, GXChannelID chan);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool bClamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool bClamp, GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID reg, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, uint32_t nSel);
void GXSetTevKAlphaSel(GXTevStageID stage, uint32_t nSel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);
void GXSetTevDirect(GXTevStageID stage);
void GXSetNumIndStages(uint8_t nStages);
void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t nBias);

// ---------------------------------------------------------------------------
// Pixel engine

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor srcFactor, GXBlendFactor dstFactor, GXLogicOp op);
void GXSetZMode(GXBool bCompare, GXCompare func, GXBool bUpdate);
void GXSetZCompLoc(GXBool bBeforeTexture);
void GXSetAlphaCompare(GXCompare comp0, uint8_t nRef0, GXAlphaOp op, GXCompare comp1, uint8_t nRef1);
void GXSetColorUpdate(GXBool bUpdate);
void GXSetAlphaUpdate(GXBool bUpdate);
void GXSetDstAlpha(GXBool bEnable, uint8_t nAlpha);
void GXSetCullMode(GXCullMode mode);
void GXSetFog(GXFogType type, float fStartZ, float fEndZ, float fNearZ, float fFarZ, GXColor color);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetFieldMode(GXBool bFieldMode, GXBool bHalfAspectRatio);
void GXSetDither(GXBool bDither);

// ---------------------------------------------------------------------------
// Copies
//
// A copy with its clear flag set then fills its source box with the
// copy-clear colour and depth, through the update masks in effect: colour
// with colour updates on (GXSetColorUpdate), alpha with alpha updates on,
// depth with depth writes on (GXSetZMode's update flag); a clearing copy
// with depth writes off keeps the depth. The copy filter's vertical pass
// (GXSetCopyFilter) applies to the colour of both copies; its anti-aliasing
// half is not modelled (the system's render modes are not anti-aliased).

void GXSetCopyClear(GXColor color, uint32_t nClearZ);
void GXSetCopyFilter(GXBool bAntiAlias, uint8_t const samplePattern[12][2], GXBool bVerticalFilter,
                     uint8_t const vFilter[7]);
void GXSetDispCopySrc(uint16_t nLeft, uint16_t nTop, uint16_t nWidth, uint16_t nHeight);
void GXSetDispCopyDst(uint16_t nWidth, uint16_t nHeight);
float GXGetYScaleFactor(uint16_t nEfbHeight, uint16_t nXfbHeight);
uint32_t GXSetDispCopyYScale(float fYScale);
uint16_t GXGetNumXfbLines(uint16_t nEfbHeight, float fYScale);
void GXSetDispCopyGamma(GXGamma gamma);
void GXCopyDisp(void* pDest, GXBool bClear);
// The texture copy (sdk/gx/TexCopy.h has the layouts and the arithmetic):
// the source box of the frame buffer, the destination's size and format
// (GX_TF_RGBA8, GX_TF_RGB565 or, from the depth buffer, GX_TF_Z24X8), and
// with bMipmap a 2 x 2 box filter that halves the source. pDest must hold
// GXGetTexBufferSize(width, height, format, GX_FALSE, 0) bytes of the
// destination's size: the copy writes no texel outside it.
void GXSetTexCopySrc(uint16_t nLeft, uint16_t nTop, uint16_t nWidth, uint16_t nHeight);
void GXSetTexCopyDst(uint16_t nWidth, uint16_t nHeight, GXTexFmt format, GXBool bMipmap);
void GXCopyTex(void* pDest, GXBool bClear);

// ---------------------------------------------------------------------------
// Matrix helpers of the kit's math library

// Orthographic and perspective projection matrices from the view volume.
void C_MTXOrtho(Mtx44 matrix, float fTop, float fBottom, float fLeft, float fRight, float fNear, float fFar);
void C_MTXFrustum(Mtx44 matrix, float fTop, float fBottom, float fLeft, float fRight, float fNear, float fFar);

// ---------------------------------------------------------------------------
// Test face

// One call as recorded: its name and up to eight numeric arguments (colours
// as their packed 0xRRGGBBAA value, pointers left out).
struct GXHostCall {
    char const* pName;
    uint8_t nArgs;
    double args[8];
};

// One decoded vertex; fields that its format does not send stay zero.
struct GXHostVertex {
    float pos[3];
    float nrm[3];
    uint8_t clr[4]; // red, green, blue, alpha
    float tex[2];
    // Index values of indexed attributes (position, normal, colour 0,
    // texture 0), -1 for a direct or absent attribute.
    int32_t idx[4];
};

// The pipeline's state, as the setters leave it.
struct GXHostTevStage {
    uint32_t coord, map, chan;
    uint32_t colorIn[4], alphaIn[4];
    uint32_t colorOp[5], alphaOp[5]; // op, bias, scale, clamp, out
    uint32_t rasSwap, texSwap;
    uint32_t kColorSel, kAlphaSel;
};
struct GXHostVtxAttrFmt {
    uint32_t cnt, type;
    uint8_t frac;
};
struct GXHostState {
    uint32_t vtxDesc[GX_VA_MAX_ATTR];
    GXHostVtxAttrFmt vtxFmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    void const* arrayBase[GX_VA_MAX_ATTR];
    uint8_t arrayStride[GX_VA_MAX_ATTR];
    float projection[7];
    float posMtx[10][3][4];
    float nrmMtx[10][3][4];
    float texMtx[10][3][4];
    uint32_t currentMtx;
    float viewport[6];
    uint32_t viewportJitterField; // 0xFFFFFFFF when set by GXSetViewport
    uint32_t scissor[4];
    uint32_t numChans;
    uint32_t chanCtrl[4][6]; // enable, amb src, mat src, light mask, diff fn, attn fn
    GXColor chanMat[2], chanAmb[2];
    GXLightObj lights[8];
    GXTexObj texMaps[GX_MAX_TEXMAP];
    bool texMapLoaded[GX_MAX_TEXMAP];
    uint32_t numTexGens;
    uint32_t texGen[GX_MAX_TEXCOORD][5]; // type, src, mtx, normalise, post mtx
    uint32_t numTevStages;
    GXHostTevStage tev[GX_MAX_TEVSTAGE];
    GXColor tevColor[4];
    // The registers' full signed values (-1024..1023), as both colour
    // setters leave them; tevColor holds them clamped to 0..255.
    GXColorS10 tevColorS10[4];
    GXColor tevKColor[4];
    uint32_t swapTable[4][4];
    uint32_t numIndStages;
    uint32_t zTexture[3];
    uint32_t blend[4];
    uint32_t zMode[3]; // compare enable, function, update
    uint32_t zCompBeforeTex;
    uint32_t alphaCompare[5];
    uint32_t colorUpdate, alphaUpdate;
    uint32_t dstAlpha[2];
    uint32_t cullMode;
    uint32_t fogType;
    float fog[4]; // start, end, near, far
    GXColor fogColor;
    uint32_t pixelFmt[2]; // GX_HOST_PF_RGBA8 until GXSetPixelFmt
    uint32_t dither;
    uint32_t fieldMode[2];
    GXColor copyClearColor;
    uint32_t copyClearZ;
    uint32_t copyFilterAA, copyFilterVertical;
    uint8_t copyVFilter[7]; // the vertical filter's coefficients
    uint32_t dispCopySrc[4], dispCopyDst[2];
    float dispCopyYScale;
    uint32_t dispCopyGamma;
    uint32_t texCopySrc[4], texCopyDst[4];
};

// A draw: the primitive, the vertex format, the vertices and the state then.
struct GXHostDraw {
    uint8_t primitive;
    uint8_t vtxFmt;
    bool fromDisplayList;
    // The count the command gave; vertices holds them decoded, unless the
    // format sends no attribute (then it stays empty).
    uint16_t vertexCount;
    std::vector<GXHostVertex> vertices;
    // The state at the draw (null for a list decoded by
    // GXHostDecodeDisplayList).
    std::shared_ptr<GXHostState const> pState;
};

// A copy of the embedded frame buffer (display or texture).
struct GXHostCopy {
    bool toDisplay;
    void* pDest;
    bool clear;
    GXColor clearColor;
};

// The pixel format before any GXSetPixelFmt: 8 bits of every channel, alpha
// included (sdk/gx/FrameBuffer.h has what each format keeps).
constexpr uint32_t GX_HOST_PF_RGBA8 = 0xFF;

// Recording of calls and draws is off until turned on; the counters run
// always. GXHostReset clears the record, the counters and the state.
void GXHostSetRecording(bool bRecord);
bool GXHostIsRecording();
void GXHostReset();
// Clears the record and the counters; the state stays.
void GXHostClearRecord();
std::vector<GXHostCall> const& GXHostGetCalls();
std::vector<GXHostDraw> const& GXHostGetDraws();
std::vector<GXHostCopy> const& GXHostGetCopies();
// Kit calls made since the last reset or clear, recorded or not.
uint64_t GXHostGetCallCount();
GXHostState const& GXHostGetState();
// The CPU and graphics-processor FIFOs in use (null before they are set).
GXFifoObj const* GXHostGetCPUFifo();
GXFifoObj const* GXHostGetGPFifo();
// Draw-done callbacks run since the last reset.
uint64_t GXHostGetDrawDoneCount();
// Decodes a display list under the current vertex descriptors and formats,
// as GXCallDisplayList does, into draws (without recording them, and without
// the state); false when the list ended at an unknown
// command or a vertex that does not fit.
bool GXHostDecodeDisplayList(void const* pList, uint32_t nBytes, std::vector<GXHostDraw>* pDraws);

// Drawing into the frame buffer runs until turned off (the recorder alone,
// for measuring it); GXHostReset turns it back on.
void GXHostSetRasterizing(bool bRasterize);

// The threads that rasterise (the calling thread counts as one): the cores
// the process may run on (its affinity mask) unless ENGINE_GX_THREADS=N or --gx-threads=N on the command line
// (GXHostLoad) names 1 to 64; GXHostSetRasterThreads(0) goes back to that
// default. Draws are queued and shaded when the pixels are needed (a copy,
// a clear, a pixel-format change, GXDrawDone or a draw-done token, any read
// of the frame buffer), each with its state and texels as they were at its
// call; the pixels do not depend on the count. GXHostLoad returns false when
// a --gx-threads value is not such a count (that option is then ignored).
void GXHostSetRasterThreads(uint32_t nThreads);
uint32_t GXHostGetRasterThreads();
bool GXHostLoad(int argc, char const* const* argv);

// The rasteriser's fast paths: a triangle whose every pixel takes one texel
// whole, with nothing past the texture stages changing it, is a copy of
// texels; one whose pixels all take the same value is a fill; one of a
// common state (one or two stages, no blend or a blend, fog or none, RGBA6
// or RGBA8, no texture whose level of detail selects a level) runs a span
// loop made for that state; one of any other state whose stages read nothing
// that changes along a row but texels (no perspective, coordinates stepping
// s in x and t in y alone, flat colours, no depth compare or fog) runs its
// stages a row at a time. Each gives the general per-pixel path's result
// exactly. On until turned off (to
// compare the two; GXHostReset turns them back on); the counts are of
// triangles rasterised by each path since GXHostReset.
struct GXHostRasterCounts {
    uint64_t nShaded, nCopied, nFilled;
    uint64_t nSpanned;   // shaded by a span loop of a common state, fixed for it
    uint64_t nVectored;  // of those, on a vector path (GXHostSetRasterVector)
    uint64_t nRowPassed; // stages shaded a row at a time (a pass of separable coordinates)
};
void GXHostSetRasterFastPaths(bool bEnable);
GXHostRasterCounts GXHostGetRasterCounts();

// The instruction set the span loops' vector paths run on: SSE2, which every
// x86-64 host has, or AVX2 where the CPU has it (the best one by default, and
// again after GXHostReset); scalar runs none. Every path gives the scalar
// loop's pixels bit for bit. The test face forces one: a path the CPU lacks
// is refused (false, the path in effect unchanged).
enum GXHostRasterVector : uint8_t { GX_HOST_VECTOR_SCALAR, GX_HOST_VECTOR_SSE2, GX_HOST_VECTOR_AVX2 };
bool GXHostSetRasterVector(GXHostRasterVector nPath);
GXHostRasterVector GXHostGetRasterVector();

// The embedded frame buffer (640 x 456): the colour (R, G, B, A) and the
// 24-bit depth at pixel (x, y), x to the right and y down from the top left;
// a pixel outside the buffer reads as zero.
GXColor GXHostGetFrameBufferPixel(uint32_t x, uint32_t y);
uint32_t GXHostGetFrameBufferDepth(uint32_t x, uint32_t y);
