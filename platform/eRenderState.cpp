// The graphics state cache: the shadowed setters of eVideoPlatform, vertex
// formats, lights, matrices, texture stages, ResetState, SaveState and
// RestoreState.
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eTexture.h"
#include "world/e3WayLight.h"
#include "core/cManager.h"

#include <cstring>

// Keeps a shadow of the graphics state in s_rstate, so that a setter given the value already there
// returns without calling the kit. This works only while shadow and kit agree: a direct kit call
// must be followed by a matching shadow update or by ResetState. SetTextures zeroes the stage
// counters, lets the textures apply themselves and then sends the counts; SetTevStages takes the
// next stage, map and coordinate from those counters. The light and matrix setters use the view
// matrix held in the shadow, so it has to be current before they run. SaveState copies the shadow
// to s_prevState, and RestoreState replays that copy through the setters.
eVideoPlatform::eRenderState eVideoPlatform::s_rstate{};
// There is a single save slot, not a stack: a second SaveState replaces the first, and ResetState
// clears it.
eVideoPlatform::eRenderState eVideoPlatform::s_prevState{};
// Above zero while SetTextures runs the textures' Apply. ResetState and RestoreState test it,
// because calling SetTextures from inside an Apply would zero the stage counters halfway through.
constinit int eVideoPlatform::s_nInsideApplyTex = 0;
// Swaps front and back culling on the way to the kit; the shadow keeps the mode as the caller
// asked for it.
constinit bool eVideoPlatform::s_bFlipBFCMode = false;

namespace {

// Stands in the shadow for textures nobody applied: no real texture has its
// address.
constexpr char kUnknownTextures = 0;

using P = eVideoPlatform;

GXColor ToGX(eColor color) { return GXColor{color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha()}; }

// The kit blend of a material blend mode, or none.
void ApplyBlend()
{
    // Both blend setters come here and both fields are read, so their order does not matter: a
    // mode chosen while blending is off takes effect once blending is enabled.
    if (!P::s_rstate.bAlphaBlend) {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
        return;
    }
    switch (P::s_rstate.nBlendMode) {
    // Modes 0 and 1 mix by source alpha, 2 adds the source scaled by its alpha, and 3 subtracts
    // the source from the frame buffer. With source alpha at one half, mode 2 adds half the source
    // colour and keeps the target whole. An unlisted mode draws opaque.
    case 0:
    case 1: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR); break;
    case 2: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR); break;
    case 3: GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR); break;
    default: GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR); break;
    }
}

// Colour and alpha channel 0 as lighting off leaves them: material register
// times vertex colour.
void UnlitChannels()
{
    // Lighting stays enabled with an empty light mask. The channel is then material times ambient,
    // and ambient is taken from the vertex. Passing GX_FALSE instead would output the material
    // register alone and lose the vertex colour.
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void LoadLight(GXLightObj& light, GXLightID id) { GXLoadLightObjImm(&light, id); }

// Light 0 with a colour, at a position, with no direction and no attenuation.
void LoadPlainLight0(eColor color, float x, float y, float z)
{
    GXLightObj light;
    GXInitLightColor(&light, ToGX(color));
    GXInitLightPos(&light, x, y, z);
    GXInitLightDir(&light, 0.0f, 0.0f, 0.0f);
    GXInitLightAttn(&light, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    LoadLight(light, GX_LIGHT0);
    // Recorded here so that SetAmbientColorVC, which compares with this field, sees the colour
    // whichever caller loaded the light.
    P::s_rstate.light0Color = color;
}

void DescribeVertices(int nFormat)
{
    // Attributes of the previous format would otherwise stay described, and the kit would expect
    // data for them in each vertex.
    GXClearVtxDesc();
    switch (nFormat) {
    case 0:
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        break;
    // Normals use 8-bit indices here, so a vertex is 2 + 1 + 2 + 2 = 7 bytes in the stream and a
    // normal index lies in 0 to 255. Format 0 has no colour and takes 6 bytes.
    case 1:
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxDesc(GX_VA_NRM, GX_INDEX8);
        GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
        GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
        break;
    case 2:
    // Both formats carry position, colour and texture coordinate; format 2 has the values in the
    // stream, format 3 has 16-bit indices to them.
    case 3: {
        GXAttrType const type = nFormat == 2 ? GX_DIRECT : GX_INDEX16;
        GXSetVtxDesc(GX_VA_POS, type);
        GXSetVtxDesc(GX_VA_CLR0, type);
        GXSetVtxDesc(GX_VA_TEX0, type);
        break;
    }
    case 4:
    case 5:
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        break;
    default: break;
    }
}

// A row-vector matrix as the kit's 3 x 4 column-vector matrix.
void ToKit(mMatrix4 const& m, Mtx out)
{
    // Transposes: the translation in row 3 of the source becomes column 3 of the result, so
    // out[0][3] is m[3][0]. The source's last column is dropped, which suits affine matrices only.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m.m[c][r];
}

// p * M for a point (w = 1) or a direction (w = 0).
mVec3 Transform(mVec3 const& p, mMatrix4 const& m, float w)
{
    // w scales the translation row, so a direction turns with the matrix but is not moved by it.
    return mVec3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
                 p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
                 p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]);
}

// The stage's colour and alpha inputs and operation, clamped, to prev.
void StageInputs(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                 GXTevAlphaArg aa, GXTevAlphaArg ab, GXTevAlphaArg ac, GXTevAlphaArg ad, GXTevOp colorOp)
{
    // A stage computes d plus or minus ((1 - c) * a + c * b). With a and d zero, b and c multiply;
    // with d alone set, d passes through. Only the colour operation varies, the alpha one always
    // adds.
    GXSetTevColorIn(stage, a, b, c, d);
    GXSetTevAlphaIn(stage, aa, ab, ac, ad);
    GXSetTevColorOp(stage, colorOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// The stage of no textures: stage 0 passes the rasterised colour and alpha
// of colour channel 0; coordinate 0 is the first texture coordinate.
void UntexturedStage()
{
    // Leaves nNumTevStages at 0; SetTextures raises the count it sends to 1 for this case.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    StageInputs(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                GX_CA_RASA, GX_TEV_ADD);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
}

// Loads the texture into the next map and opens the next stage on it; the
// stage's previous colour and alpha are the rasterised ones in stage 0.
struct NewStage {
    GXTevStageID stage;
    // The inputs to chain from. Stage 0 has no earlier stage whose result could be read, so there
    // they name the rasterised values.
    GXTevColorArg prevC;
    GXTevAlphaArg prevA;
};

// Uses the current counters without advancing them, so each call needs a CloseStage after the
// stage's inputs are set; otherwise the next stage would overwrite this one.
NewStage OpenStage(GXTexObj const* pTexture, bool bAlphaSwap, bool bAlwaysChannel0)
{
    P::eRenderState& rs = P::s_rstate;
    auto const stage = static_cast<GXTevStageID>(rs.nNextTevStage);
    bool const bFirst = stage == GX_TEVSTAGE0;
    GXLoadTexObj(pTexture, static_cast<GXTexMapID>(rs.nNextTexMap));
    // A default that StageInputs normally replaces. It remains in force when the two-texture
    // SetTevStages meets a slot 1 mode outside 0 to 3 and sets no inputs.
    GXSetTevOp(stage, GX_MODULATE);
    // Swap table 1, set in ResetState, delivers the texture's green channel as its alpha. That is
    // how an alpha texture, whose values are read from green, can be used as GX_CA_TEXA.
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, bAlphaSwap ? GX_TEV_SWAP1 : GX_TEV_SWAP0);
    GXSetTevOrder(stage, static_cast<GXTexCoordID>(rs.nNextTexCoord), static_cast<uint32_t>(rs.nNextTexMap),
                  bFirst || bAlwaysChannel0 ? GX_COLOR0A0 : GX_COLOR_NULL);
    return {stage, bFirst ? GX_CC_RASC : GX_CC_CPREV, bFirst ? GX_CA_RASA : GX_CA_APREV};
}

// Leaves the texture coordinate alone, because the colour and alpha textures of one slot sample at
// the same coordinate; AddTexGen advances it once per slot. Two textures in slot 0 and one in slot
// 1 give 3 stages and 3 maps but 2 coordinates.
void CloseStage()
{
    P::eRenderState& rs = P::s_rstate;
    ++rs.nNextTexMap;
    ++rs.nNextTevStage;
    ++rs.nNumTevStages;
}

// The slot's coordinate generator, after its stages.
void AddTexGen(int nSlot)
{
    // Reads what SetTextureMatrixType recorded for the slot, so that call has to come before
    // SetTevStages.
    P::eRenderState& rs = P::s_rstate;
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(rs.nNextTexCoord), static_cast<GXTexGenType>(rs.texGenType[nSlot]),
                      static_cast<GXTexGenSrc>(rs.texGenSource[nSlot]), rs.texGenMatrix[nSlot], GX_FALSE,
                      GX_PTIDENTITY);
    ++rs.nNextTexCoord;
    ++rs.nNumTexGens;
}

} // namespace

// ---------------------------------------------------------------------------
// Setters that skip an unchanged value

void eVideoPlatform::SetAlphaBlendEnable(bool bEnable)
{
    if (s_rstate.bAlphaBlend == int32_t{bEnable})
        return;
    s_rstate.bAlphaBlend = bEnable;
    ApplyBlend();
}

void eVideoPlatform::SetBlendMode(int32_t nBlendMode)
{
    if (s_rstate.nBlendMode == nBlendMode)
        return;
    s_rstate.nBlendMode = nBlendMode;
    ApplyBlend();
}

// Recorded only; SetTevStages reads it while textures are applied. SetTextures compares just the
// texture pointers, so with the same textures bound a new mode shows after ForgetTextures and
// another SetTextures.
void eVideoPlatform::SetSecondPassBlendMode(eSecondPassBlendMode mode) { s_rstate.secondPassBlendMode = mode; }

void eVideoPlatform::SetZMode(bool bDepthWrite, bool bDepthTest, GXCompare compare)
{
    if (s_rstate.bDepthWrite == int32_t{bDepthWrite} && s_rstate.bDepthTest == int32_t{bDepthTest} &&
        s_rstate.depthCompare == compare)
        return;
    s_rstate.bDepthWrite = bDepthWrite;
    s_rstate.bDepthTest = bDepthTest;
    s_rstate.depthCompare = compare;
    // The order differs from this method's own parameters: the kit takes test, compare, write.
    GXSetZMode(bDepthTest, compare, bDepthWrite);
}

void eVideoPlatform::SetAlphaRef(bool bEnable, uint8_t nRef)
{
    if (s_rstate.bAlphaTest == int32_t{bEnable} && s_rstate.nAlphaRef == nRef)
        return;
    s_rstate.bAlphaTest = bEnable;
    s_rstate.nAlphaRef = nRef;
    // A pixel passes when its alpha is at least nRef, so 0 lets everything through. The second
    // comparison always passes and has no effect under AND.
    if (bEnable) {
        GXSetAlphaCompare(GX_GEQUAL, nRef, GX_AOP_AND, GX_ALWAYS, 0);
        // Moves the depth comparison behind texturing. Done earlier, a pixel rejected by its alpha
        // would already have written its depth and would hide what is drawn behind it.
        GXSetZCompLoc(GX_FALSE);
    } else {
        GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
        GXSetZCompLoc(GX_TRUE);
    }
}

void eVideoPlatform::EnableColorWrite(bool bEnable)
{
    if (s_rstate.bColorWrite == int32_t{bEnable})
        return;
    s_rstate.bColorWrite = bEnable;
    GXSetColorUpdate(bEnable);
}

void eVideoPlatform::EnableAlphaWrite(bool bEnable)
{
    if (s_rstate.bAlphaWrite == int32_t{bEnable})
        return;
    s_rstate.bAlphaWrite = bEnable;
    GXSetAlphaUpdate(bEnable);
}

void eVideoPlatform::EnableLighting(bool bEnable) { EnableLights(bEnable); }

void eVideoPlatform::EnableLights(bool bEnable)
{
    if (s_rstate.bLighting == int32_t{bEnable})
        return;
    s_rstate.bLighting = bEnable;
    if (bEnable) {
        // Lit colour is the material register times the sum of the ambient register and the
        // clamped diffuse terms of lights 0 to 2; vertex colour plays no part.
        GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP,
                      GX_AF_NONE);
        // Alpha is set apart from colour, since the lights must not change it: it is the material
        // register's alpha alone.
        GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    } else {
        UnlitChannels();
    }
}

void eVideoPlatform::SetMaterialColor(eColor color)
{
    if (s_rstate.materialColor == color)
        return;
    s_rstate.materialColor = color;
    GXSetChanMatColor(GX_COLOR0A0, ToGX(color));
}

void eVideoPlatform::SetMaterialColor2(eColor color)
{
    if (s_rstate.materialColor2 == color)
        return;
    s_rstate.materialColor2 = color;
    // Register 2 is the factor that SetTevStages applies to a second texture when it adds or
    // subtracts (GX_CC_C2).
    GXSetTevColor(GX_TEVREG2, ToGX(color));
}

void eVideoPlatform::SetAmbientColorDL(eColor color)
{
    if (s_rstate.ambientColor == color)
        return;
    s_rstate.ambientColor = color;
    // Shows only with lighting enabled: UnlitChannels takes the ambient term from the vertex
    // instead of this register.
    GXSetChanAmbColor(GX_COLOR0A0, ToGX(color));
}

void eVideoPlatform::SetAmbientColorVC(eColor color)
{
    // Compared with light 0's colour, whichever setter loaded it.
    if (s_rstate.light0Color == color)
        return;
    LoadPlainLight0(color, 0.0f, 0.0f, 0.0f);
}

void eVideoPlatform::SetVertexFormat(eVertexFormat format)
{
    if (s_rstate.vertexFormat == format)
        return;
    s_rstate.vertexFormat = format;
    // Selects which attributes a vertex has and how they are indexed; their component types and
    // scales come from ConfigureVertexFormats.
    DescribeVertices(format);
}

void eVideoPlatform::SetTextureMatrixType(int nSlot, GXTexGenType type, GXTexGenSrc source, uint32_t nMatrixId)
{
    // Other slots are ignored, which keeps the writes inside the two-element arrays. Nothing
    // reaches the kit until AddTexGen reads the values.
    if (nSlot < 0 || nSlot > 1)
        return;
    s_rstate.texGenType[nSlot] = type;
    s_rstate.texGenSource[nSlot] = source;
    s_rstate.texGenMatrix[nSlot] = nMatrixId;
}

// Makes the next SetTextures apply whatever it is given. Null could not serve as the marker,
// because null is also what a call for no textures passes and that call would be skipped.
void eVideoPlatform::ForgetTextures()
{
    s_rstate.pTextures[0] = reinterpret_cast<eTexture const*>(&kUnknownTextures);
    s_rstate.pTextures[1] = nullptr;
}

void eVideoPlatform::SetTextures(eTexture const* pTexture0, eTexture const* pTexture1, eCamera const* pCamera,
                                 eWorld const* pWorld)
{
    // Only the two pointers are compared. A new camera or world, or a change inside a texture,
    // does not cause the textures to be applied again.
    if (s_rstate.pTextures[0] == pTexture0 && s_rstate.pTextures[1] == pTexture1)
        return;
    ++s_nInsideApplyTex;
    // Stages, maps and coordinates are handed out from 0 for each texture pair, so the counters
    // must be cleared before the first Apply.
    s_rstate.nNumTevStages = s_rstate.nNumTexGens = 0;
    s_rstate.nNextTevStage = s_rstate.nNextTexMap = s_rstate.nNextTexCoord = 0;
    // The second texture is applied only together with a first one, as it builds on the first
    // one's result.
    if (pTexture0) {
        pTexture0->Apply(0, pCamera, pWorld);
        if (pTexture1)
            pTexture1->Apply(1, pCamera, pWorld);
    }
    if (s_rstate.nNumTevStages == 0)
        UntexturedStage();
    // The kit needs at least one stage, and UntexturedStage does not count itself, so 0 is sent as
    // 1.
    GXSetNumTevStages(static_cast<uint8_t>(s_rstate.nNumTevStages > 1 ? s_rstate.nNumTevStages : 1));
    GXSetNumTexGens(static_cast<uint8_t>(s_rstate.nNumTexGens));
    s_rstate.pTextures[0] = pTexture0;
    s_rstate.pTextures[1] = pTexture1;
    --s_nInsideApplyTex;
}

void eVideoPlatform::SetCullMode(GXCullMode mode, bool bForce)
{
    // bForce is for SetFlippedBFCMode: the requested mode is unchanged there, but the mode the kit
    // needs is not.
    if (!bForce && s_rstate.cullMode == mode)
        return;
    s_rstate.cullMode = mode;
    ApplyCullMode(mode);
}

void eVideoPlatform::ApplyCullMode(GXCullMode mode)
{
    switch (mode) {
    case GX_CULL_NONE: GXSetCullMode(GX_CULL_NONE); break;
    case GX_CULL_FRONT: GXSetCullMode(s_bFlipBFCMode ? GX_CULL_BACK : GX_CULL_FRONT); break;
    case GX_CULL_BACK: GXSetCullMode(s_bFlipBFCMode ? GX_CULL_FRONT : GX_CULL_BACK); break;
    default:
        // Culling everything never reaches the kit.
        break;
    }
}

void eVideo::SetFlippedBFCMode(bool bFlipped)
{
    eVideoPlatform::s_bFlipBFCMode = bFlipped;
    // The shadow holds the unflipped mode, so applying it again under the new flag is enough, and
    // flipping twice restores the first result.
    eVideoPlatform::SetCullMode(eVideoPlatform::s_rstate.cullMode, true);
}

void eVideo::SetAlphaBlendEnable(bool bEnable) { eVideoPlatform::SetAlphaBlendEnable(bEnable); }
void eVideo::SetAlphaWriteEnable(bool bEnable) { eVideoPlatform::EnableAlphaWrite(bEnable); }

// ---------------------------------------------------------------------------
// Setters that always act

void eVideoPlatform::SetDirectionalLight(mVec3 const& direction, eColor color)
{
    // No early return here: the light depends on the direction and the view matrix, and the shadow
    // keeps only its colour.
    mVec3 const view = Transform(direction, s_rstate.viewMatrix, 0.0f);
    // The light is put 100,000 units back against its direction, far enough for its rays to be
    // nearly parallel. A view direction of (0, 0, -1) gives the position (0, 0, 100000).
    LoadPlainLight0(color, -100000.0f * view.x, -100000.0f * view.y, -100000.0f * view.z);
}

void eVideoPlatform::SetPointLight(mVec3 const& position, float fRadius, eColor color)
{
    mVec3 const view = Transform(position, s_rstate.viewMatrix, 1.0f);
    GXLightObj light;
    GXInitLightColor(&light, ToGX(color));
    GXInitLightPos(&light, view.x, view.y, view.z);
    GXInitLightSpot(&light, 0.0f, GX_SP_OFF);
    GXInitLightDir(&light, 0.0f, 0.0f, 1.0f);
    GXInitLightAttnA(&light, 1.0f, 0.0f, 0.0f);
    // The distance factor is 1 / (4d/r + 20d²/r²): 1/7 at half the radius and 1/24 at the radius.
    // fRadius must not be zero, as it is a divisor.
    GXInitLightAttnK(&light, 0.0f, 4.0f / fRadius, 20.0f / (fRadius * fRadius));
    LoadLight(light, GX_LIGHT0);
    s_rstate.light0Color = color;
}

void eVideoPlatform::SetupLights()
{
    // Without a current light of this type, the three lights stay as they were last loaded.
    auto const* pLight = dcast<e3WayLight const*>(cManager::Get3WayLight());
    if (!pLight)
        return;
    // The kit's light ids are single mask bits (1, 2, 4), so the loop index cannot stand in for
    // them.
    GXLightID const ids[3] = {GX_LIGHT0, GX_LIGHT1, GX_LIGHT2};
    for (int i = 0; i < 3; ++i) {
        // Colour and position only, the position as stored.
        GXLightObj light{};
        GXInitLightColor(&light, ToGX(eColor(pLight->m_nColors[i])));
        mVec3 const& p = pLight->m_vectors[i];
        GXInitLightPos(&light, p.x, p.y, p.z);
        LoadLight(light, ids[i]);
    }
}

void eVideoPlatform::SetLocalToWorld(mOCS const& frame, mVec3 const& scale)
{
    mMatrix4 unscaled;
    unscaled.SetFrame(frame);
    mMatrix4 local = unscaled;
    // The copy is scaled only when some factor differs from 1.
    if (scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f)
        local.Scale(unscaled, scale.x, scale.y, scale.z);
    mMatrix4 position, normal;
    position.Xform(local, s_rstate.viewMatrix);
    // Normals use the unscaled frame. With the scale included their length would change, and with
    // it the brightness of lit surfaces.
    normal.Xform(unscaled, s_rstate.viewMatrix);
    Mtx kit;
    ToKit(position, kit);
    // The view matrix is multiplied in at this moment, so an object has to be set again after the
    // view changes.
    GXLoadPosMtxImm(kit, GX_PNMTX0);
    ToKit(normal, kit);
    GXLoadNrmMtxImm(kit, GX_PNMTX0);
}

void eVideoPlatform::SetTextureMatrix(int nSlot, mMatrix4 const& matrix, uint32_t nMatrixId, GXTexMtxType type)
{
    if (nSlot < 0 || nSlot > 1)
        return;
    Mtx kit;
    ToKit(matrix, kit);
    GXLoadTexMtxImm(kit, nMatrixId, type);
    s_rstate.texMatrix[nSlot] = matrix;
    s_rstate.texMatrixId[nSlot] = nMatrixId;
}

void eVideoPlatform::SetTextureProjectionMatrix(mMatrix4 const& matrix) { s_rstate.texProjectionMatrix = matrix; }
void eVideoPlatform::SetTextureClipMatrix(mMatrix4 const& matrix) { s_rstate.texClipMatrix = matrix; }
mMatrix4 const& eVideoPlatform::GetTextureProjectionMatrix() { return s_rstate.texProjectionMatrix; }
mMatrix4 const& eVideoPlatform::GetTextureClipMatrix() { return s_rstate.texClipMatrix; }

// Each texture given gets a stage of its own, colour first, so the alpha stage receives the colour
// stage's result as its previous value.
void eVideoPlatform::SetTevStages(int nSlot, GXTexObj const* pColorTexture, GXTexObj const* pAlphaTexture)
{
    GXTexObj const* textures[2] = {pColorTexture, pAlphaTexture};
    int const nMode = s_rstate.secondPassBlendMode;
    for (int i = 0; i < 2; ++i) {
        if (!textures[i])
            continue;
        bool const bAlphaTexture = i == 1;
        NewStage const s = OpenStage(textures[i], bAlphaTexture, false);
        // For a slot 1 colour texture with previous 0.5, texture 0.4 and register 2 at 0.5, mode 0
        // gives 0.5 + 0.2 = 0.7 and mode 2 gives 0.3. Mode 1 with texture alpha 0.25 gives 0.75 *
        // 0.5 + 0.25 * 0.4 = 0.475.
        if (nSlot == 0 || (nSlot == 1 && nMode >= 0 && nMode <= 3)) {
            // Colour: slot 0 and mode 3 modulate, 0 adds, 1 blends, 2 subtracts;
            // the alpha texture passes the colour on.
            GXTevColorArg c[4] = {GX_CC_ZERO, GX_CC_TEXC, s.prevC, GX_CC_ZERO};
            GXTevOp op = GX_TEV_ADD;
            if (bAlphaTexture) {
                c[1] = c[2] = GX_CC_ZERO;
                c[3] = s.prevC;
            } else if (nSlot == 1 && nMode == 0) {
                c[2] = GX_CC_C2;
                c[3] = s.prevC;
            } else if (nSlot == 1 && nMode == 1) {
                c[0] = s.prevC;
                c[2] = GX_CC_TEXA;
            } else if (nSlot == 1 && nMode == 2) {
                c[2] = GX_CC_C2;
                c[3] = s.prevC;
                op = GX_TEV_SUB;
            }
            // Alpha: the alpha texture modulates in slot 0 and mode 3.
            bool const bModulateAlpha = bAlphaTexture && (nSlot == 0 || nMode == 3);
            // When modulating, texture alpha and previous alpha go to b and c and multiply.
            // Otherwise the previous alpha goes through d, so a colour texture's own alpha never
            // changes the stage's alpha here.
            GXTevAlphaArg const b = bModulateAlpha ? GX_CA_TEXA : GX_CA_ZERO;
            GXTevAlphaArg const cc = bModulateAlpha ? s.prevA : GX_CA_ZERO;
            GXTevAlphaArg const d = bModulateAlpha ? GX_CA_ZERO : s.prevA;
            StageInputs(s.stage, c[0], c[1], c[2], c[3], GX_CA_ZERO, b, cc, d, op);
        }
        CloseStage();
    }
    AddTexGen(nSlot);
}

void eVideoPlatform::SetTevStages(int nSlot, GXTexObj const* pTexture, bool bHasAlpha)
{
    // Channel 0 is attached whatever the stage, because slot 0 reads the rasterised colour and
    // alpha by name rather than through prevC and prevA.
    NewStage const s = OpenStage(pTexture, false, true);
    if (nSlot == 0) {
        // Gives the konst alpha the value 1, so a texture without alpha leaves the rasterised
        // alpha unchanged.
        GXSetTevKAlphaSel(s.stage, GX_TEV_KASEL_1);
        StageInputs(s.stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_ZERO,
                    bHasAlpha ? GX_CA_TEXA : GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO, GX_TEV_ADD);
    } else {
        int const nMode = s_rstate.secondPassBlendMode;
        // Mode 1 blends by texture alpha, mode 0 adds and any other value subtracts. Alpha passes
        // through, so bHasAlpha matters in slot 0 only.
        if (nMode == 1)
            StageInputs(s.stage, s.prevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO,
                        s.prevA, GX_TEV_ADD);
        else
            StageInputs(s.stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C2, s.prevC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, s.prevA,
                        nMode == 0 ? GX_TEV_ADD : GX_TEV_SUB);
    }
    CloseStage();
    AddTexGen(nSlot);
}

// ---------------------------------------------------------------------------
// Formats, reset, save and restore

void eVideoPlatform::ConfigureVertexFormats()
{
    // nFrac is the number of fraction bits of an integer component. Texture coordinates with 10
    // bits store 1.0 as 1024, normals with 6 bits store it as 64, and format 4 positions with 4
    // bits count sixteenths. Vertex data has to be written to the same scale.
    struct AttrFormat {
        GXVtxFmt fmt;
        GXAttr attr;
        GXCompCnt cnt;
        GXCompType type;
        uint8_t nFrac;
    } const formats[] = {
        {GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0},     {GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},
        {GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},    {GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 0},
        {GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0},     {GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0},
        {GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},    {GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
        {GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0}, {GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0},
        {GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0},     {GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
        {GX_VTXFMT3, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0},     {GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_S16, 4},
        {GX_VTXFMT4, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0},     {GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_S16, 0},
        {GX_VTXFMT5, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0},
    };
    for (AttrFormat const& f : formats)
        GXSetVtxAttrFmt(f.fmt, f.attr, f.cnt, f.type, f.nFrac);
}

void eVideoPlatform::ResetState()
{
    GXSetDispCopySrc(0, 0, static_cast<uint16_t>(s_nBufferWidth), static_cast<uint16_t>(s_nBufferHeight));
    GXSetDispCopyGamma(GX_GM_1_0);
    SetCopyFilterNormal();
    // Before a render mode is chosen, the kit's standard NTSC mode stands in.
    GXRenderModeObj const* pMode = s_pRenderMode ? s_pRenderMode : &GXNtsc480IntDf;
    // The hardware antialiases only in the 16-bit colour and depth format; without antialiasing
    // the frame buffer has destination alpha and 24-bit depth.
    GXSetPixelFmt(pMode->aa ? GX_PF_RGB565_Z16 : GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetFieldMode(pMode->field_rendering, pMode->xfbHeight < pMode->viHeight);

    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_GREEN);

    // From here the kit is mostly called directly: against a zeroed shadow, a setter given zero
    // would skip although the kit may still hold something else. The view matrix is zeroed too, so
    // it must be set before lights or objects.
    std::memset(&s_rstate, 0, sizeof s_rstate);
    std::memset(&s_prevState, 0, sizeof s_prevState);

    if (s_nInsideApplyTex == 0) {
        for (int nSlot = 0; nSlot < 2; ++nSlot)
            SetTextureMatrixType(nSlot, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        SetTextures(nullptr, nullptr, nullptr, nullptr);
    }

    // Described directly, since SetVertexFormat would skip if the zeroed shadow already equalled
    // this format.
    DescribeVertices(VERTEX_FORMAT_SKINNED);
    s_rstate.vertexFormat = VERTEX_FORMAT_SKINNED;

    // These five calls bring the kit to what the zeroed shadow says: no blending, depth off with
    // GX_NEVER, no alpha test, no culling. Changing one requires changing its shadow field, or the
    // matching setter will skip a call that is needed.
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(GX_FALSE, GX_NEVER, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(GX_TRUE);
    GXSetCullMode(GX_CULL_NONE);

    GXColor const black{0, 0, 0, 0};
    GXSetChanMatColor(GX_COLOR0A0, black);
    GXSetTevColor(GX_TEVREG0, black);
    GXSetTevColor(GX_TEVREG1, black);
    GXSetChanAmbColor(GX_COLOR0A0, black);
    UnlitChannels();
    LoadPlainLight0(eColor(0), 0.0f, 0.0f, 0.0f);

    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    // Colour and alpha writes start enabled, so the zeros left by memset have to be corrected
    // here.
    s_rstate.bColorWrite = s_rstate.bAlphaWrite = 1;

    for (int i = 0; i < 4; ++i) {
        auto const stage = static_cast<GXTevStageID>(i);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
        GXSetTevOrder(stage, GX_TEXCOORD0, GX_TEXMAP0 | GX_TEX_DISABLE, GX_COLOR_NULL);
    }

    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_1);
    StageInputs(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_C0, GX_CC_RASC, GX_CC_ZERO, GX_CA_ZERO, GX_CA_A0, GX_CA_KONST,
                GX_CA_ZERO, GX_TEV_ADD);
    // The shadow now records no textures, and SetTextures with none skips
    // while it does: leave stage 0 as no textures leave it, or the first
    // untextured draw after a reset shows register 0's black times the
    // vertex colour.
    UntexturedStage();
}

// Textures and the fog camera are saved as pointers, so they must still exist when RestoreState
// uses them.
void eVideoPlatform::SaveState() { s_prevState = s_rstate; }

void eVideoPlatform::RestoreState()
{
    // A local copy keeps the values fixed for the whole replay, even if something called on the
    // way writes s_prevState.
    eRenderState const saved = s_prevState;
    SetAlphaBlendEnable(saved.bAlphaBlend != 0);
    SetBlendMode(saved.nBlendMode);
    SetVertexFormat(saved.vertexFormat);
    SetZMode(saved.bDepthWrite != 0, saved.bDepthTest != 0, saved.depthCompare);
    SetMaterialColor(saved.materialColor);
    SetMaterialColor2(saved.materialColor2);
    SetAmbientColorVC(saved.light0Color);
    SetAmbientColorDL(saved.ambientColor);
    SetAlphaRef(saved.bAlphaTest != 0, static_cast<uint8_t>(saved.nAlphaRef));
    EnableLighting(saved.bLighting != 0);
    EnableColorWrite(saved.bColorWrite != 0);
    EnableAlphaWrite(saved.bAlphaWrite != 0);
    SetCullMode(saved.cullMode, false);
    // While a texture is being applied, the outer SetTextures still owns the stage counters, so
    // the texture part is left out.
    if (s_nInsideApplyTex == 0) {
        for (int nSlot = 0; nSlot < 2; ++nSlot)
            SetTextureMatrixType(nSlot, static_cast<GXTexGenType>(saved.texGenType[nSlot]),
                                 static_cast<GXTexGenSrc>(saved.texGenSource[nSlot]), GX_IDENTITY);
        // Textures the shadow did not know when the state was saved stay
        // unknown: the next SetTextures applies.
        if (saved.pTextures[0] == reinterpret_cast<eTexture const*>(&kUnknownTextures))
            ForgetTextures();
        else
            SetTextures(saved.pTextures[0], saved.pTextures[1], nullptr, nullptr);
    }
    eVideo::SetFogInfo(saved.pFogCamera);
    GXSetProjectionv(saved.projection);
    // Has to come last. The setters compare with the current shadow, and copying first would make
    // them find no difference and leave the kit unchanged.
    s_rstate = saved;
}

// ---------------------------------------------------------------------------
// Fog

void eVideo::SetFogInfo(eCamera const* pCamera)
{
    eVideoPlatform::eRenderState& rs = eVideoPlatform::s_rstate;
    // Only the pointer is compared: new fog values in the same camera are sent after another
    // camera or null has been set in between.
    if (rs.pFogCamera == pCamera)
        return;
    rs.pFogCamera = pCamera;
    if (!pCamera || !(pCamera->m_nFlags & eCamera::FLAG_FOG)) {
        GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
        return;
    }
    float fNear, fFar, fLeft, fRight, fTop, fBottom;
    // The kit needs the near and far planes to turn depth into distance for the linear fog; the
    // other four results are not used.
    pCamera->m_localFrustum.GetPerspective(&fNear, &fFar, &fLeft, &fRight, &fTop, &fBottom);
    GXSetFog(GX_FOG_PERSP_LIN, pCamera->m_fFogStart, pCamera->m_fFogEnd, fNear, fFar, ToGX(pCamera->m_fogColor));
}
