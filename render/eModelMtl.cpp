/*
 * Sets up the graphics state for drawing models, in two stages. The Apply helpers set what stays
 * the same between records, such as blending, depth, textures and culling; the ApplyDynamic
 * helpers set what changes with the record: alpha threshold, transform, ambient light and faded
 * colour. The sphere map joins the two: the first stage points coordinate 0 at GX_TEXMTX0 and the
 * second fills that matrix, so both must be given the same mode. The rest stores and copies the
 * two colours on top of the geometry material.
 */
#include "render/eModelMtl.h"

#include "core/cMemPool.h"
#include "core/cSaturate.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterialBlocks.h"
#include "render/eTexCoordGen.h"
#include "world/eGeom.h"

#include <algorithm>

namespace {
// The ambient term before lights: 0.1 plus the ambient colour.
constexpr float kBaseAmbient = 0.1f;
// How much of the light colour a lit model adds to its ambient.
constexpr float kLitAmbient = 0.15f;
} // namespace

C_TYPE_DEFINE(eModelMtl, eGeomMtl, .m_nTypeId = 19);

// ---------------------------------------------------------------------------
// Blocks and copies

void eModelMtl::Write(cFile& file) const { eWriteColouredGeomMtl(file, *this, m_color, m_ambientColor); }

bool eModelMtl::Read(cFile& file, cMemPool* pPool)
{
    // The colours carry no tag in the block, so their order here must match the one in Write.
    return eReadColouredGeomMtl(file, pPool, *this, m_color, m_ambientColor);
}

void eModelMtl::AssignModelMtl(eModelMtl const& source)
{
    AssignGeomMtl(source);
    m_color = source.m_color;
    m_ambientColor = source.m_ambientColor;
    m_nReserved = source.m_nReserved;
}

cBase* eModelMtl::CopyOwned(cBase const* pSource)
{
    return pSource ? pSource->Copy(cMemPool::GetPoolFromPtrOrFallback(this), this) : nullptr;
}

// ---------------------------------------------------------------------------
// The shared per-draw set-up

uint8_t eModelMtl::FadedAlpha(uint8_t nAlpha, float fOpacity)
{
    // This family groups the product as alpha / 255 x opacity first (the
    // geometry materials' step multiplies by 255 first); the two differ in
    // the last bit for some opacities and each keeps its own.
    return cTruncSat<uint8_t>(255.0f * (static_cast<float>(nAlpha) / 255.0f * fOpacity));
}

mVec3 eModelMtl::PerAxisScale(eGeom const* pGeom, float fPosScale)
{
    mVec3 scale(fPosScale, fPosScale, fPosScale);
    // With fPosScale 0.25, m_fScale 2 and the X and Z flags set, the result is (0.5, 0.25, 0.5).
    if (pGeom) {
        unsigned int const nGeomFlags = pGeom->GetGeomFlags();
        if (nGeomFlags & eGeom::FLAG_SCALE_X)
            scale.x *= pGeom->m_fScale;
        if (nGeomFlags & eGeom::FLAG_SCALE_Y)
            scale.y *= pGeom->m_fScale;
        if (nGeomFlags & eGeom::FLAG_SCALE_Z)
            scale.z *= pGeom->m_fScale;
    }
    return scale;
}

void eModelMtl::ApplyLayerPass(std::span<LayerBlend const> table, int32_t nLayerBlend, eColor secondColor,
                               eCamera const* pCamera, eWorld const* pWorld) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. An index outside
    // the table leaves the blend modes as earlier calls set them.
    if (nLayerBlend >= 0 && static_cast<size_t>(nLayerBlend) < table.size()) {
        LayerBlend const& blend = table[static_cast<size_t>(nLayerBlend)];
        eVideoPlatform::SetBlendMode(blend.nBlendMode);
        eVideoPlatform::SetSecondPassBlendMode(static_cast<eVideoPlatform::eSecondPassBlendMode>(blend.nSecondPass));
    }
    ApplyDepthMode(GX_LEQUAL);
    eVideoPlatform::SetMaterialColor2(secondColor);
    eVideoPlatform::SetTextures(m_textures[0].Get(), m_textures[1].Get(), pCamera, pWorld);
    ApplyCullMode();
}

void eModelMtl::ApplyCommonDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                                   eColor lightColor) const
{
    // The threshold falls with the opacity, as the material alpha below does, so a fading model is
    // not cut away at a fixed alpha: opacity 1 gives 63 and 0.5 gives 31.
    if (m_nModeFlags & MODE_ALPHA_TEST)
        eVideoPlatform::SetAlphaRef(true, static_cast<uint8_t>(cTruncSat<int>(63.0f * info.m_fOpacity) & 0xFF));
    else
        eVideoPlatform::SetAlphaRef(false, 0);

    if (nFlags & DRAW_LOAD_TRANSFORM) {
        mOCS localToWorld = frame;
        // Geometry that travels with the camera is drawn at its position.
        if (eGeom const* pGeom = info.m_pGeom;
            pGeom && (pGeom->GetGeomFlags() & eGeom::FLAG_WITH_CAMERA) && info.m_pCamera)
            localToWorld.position = info.m_pCamera->m_cameraToWorld.position;
        eVideoPlatform::SetLocalToWorld(localToWorld, PerAxisScale(info.m_pGeom, fPosScale));
    }

    // For an ambient red of 51 the sum is 0.1 + 0.2 = 0.3; a white light adds 0.15, and 0.45 x 255
    // truncates to 114.
    float ambient[3] = {kBaseAmbient + static_cast<float>(m_ambientColor.GetRed()) / 255.0f,
                        kBaseAmbient + static_cast<float>(m_ambientColor.GetGreen()) / 255.0f,
                        kBaseAmbient + static_cast<float>(m_ambientColor.GetBlue()) / 255.0f};
    bool const bLit = (nFlags & DRAW_LIT) != 0;
    if (bLit) {
        uint8_t const light[3] = {lightColor.GetRed(), lightColor.GetGreen(), lightColor.GetBlue()};
        for (int i = 0; i < 3; ++i)
            ambient[i] += kLitAmbient * static_cast<float>(light[i]) / 255.0f;
        eVideoPlatform::EnableLights(true);
    } else {
        eVideoPlatform::EnableLights(false);
    }
    // Only the top is clamped: every term is positive.
    uint8_t channel[3];
    for (int i = 0; i < 3; ++i)
        channel[i] = cTruncSat<uint8_t>(255.0f * std::min(ambient[i], 1.0f));
    eColor const ambientColor = eColor::FromRGBA(channel[0], channel[1], channel[2], 0);
    if (bLit) {
        eVideoPlatform::SetAmbientColorDL(ambientColor);
        eVideoPlatform::SetupLights();
    } else {
        eVideoPlatform::SetAmbientColorVC(ambientColor);
    }

    // Fades a copy, so that m_color keeps its full alpha for the next record: alpha 255 at opacity
    // 0.5 gives 127.
    eColor color = m_color;
    color.SetAlpha(FadedAlpha(color.GetAlpha(), info.m_fOpacity));
    eVideoPlatform::SetMaterialColor(color);
}

// ---------------------------------------------------------------------------
// Texture coordinates and the one-texture set-up

void eModelMtl::RouteTexCoord(int nCoord, eTexCoordRoute route, eTexCoordGen const* pGenerator, uint32_t nMatrixId)
{
    // Only the source and the matrix slot are chosen here; the matrix depends on the model frame
    // and the camera, so LoadSphereMap must fill it before the draw. nMatrixId plays no part in
    // this route.
    if (route == ROUTE_SPHERE_MAP) {
        eVideoPlatform::SetTextureMatrixType(nCoord, GX_TG_MTX2x4, GX_TG_NRM, GX_TEXMTX0);
        return;
    }
    // A generated route without its generator passes the coordinates
    // unchanged, as the unchanged route does.
    eTexCoordGen::ApplyTexCoord(nCoord, route == ROUTE_GENERATED ? pGenerator : nullptr, nMatrixId);
}

eModelMtl::eTexCoordRoute eModelMtl::OneTextureRoute(int nMode)
{
    switch (nMode) {
    case 1: return ROUTE_GENERATED;
    case 2: return ROUTE_SPHERE_MAP;
    default: return ROUTE_UNCHANGED;
    }
}

void eModelMtl::ApplyOneTextureModel(int nMode, eTexCoordGen const* pGenerator, eCamera const* pCamera,
                                     eWorld const* pWorld) const
{
    RouteTexCoord(0, OneTextureRoute(nMode), pGenerator);
    ApplyOneTexturePass(pCamera, pWorld);
}

void eModelMtl::ApplyOneTextureDynamic(int nMode, eDrawInfo const& info, mOCS const& frame, float fPosScale,
                                       unsigned int nFlags, eColor lightColor) const
{
    ApplyCommonDynamic(info, frame, fPosScale, nFlags, lightColor);
    // Each model frame needs its own matrix, so it is loaded for each record in this mode, whether
    // or not DRAW_LOAD_TRANSFORM is set.
    if (OneTextureRoute(nMode) == ROUTE_SPHERE_MAP)
        LoadSphereMap(info, frame);
}

void eModelMtl::MakeSphereMapMatrix(mOCS const& cameraToWorld, mOCS const& frame, mMatrix4* pMatrix)
{
    // The camera's inverse pose: basis transposed; its position plays no
    // part, since only the rotation reaches the normals.
    mBasis inverse;
    // Each vector gathers one component of the three camera axes, so after the Xform r.right.x is
    // the dot product of the model's right axis with the camera's.
    inverse.right = mVec3(cameraToWorld.right.x, cameraToWorld.forward.x, cameraToWorld.up.x);
    inverse.forward = mVec3(cameraToWorld.right.y, cameraToWorld.forward.y, cameraToWorld.up.y);
    inverse.up = mVec3(cameraToWorld.right.z, cameraToWorld.forward.z, cameraToWorld.up.z);
    mBasis r;
    r.Xform(frame, inverse);
    mMatrix4& d = *pMatrix;
    d = mMatrix4{};
    // Halving and adding 0.5 takes a normal's range of -1 to 1 into 0 to 1. A normal along the
    // camera's forward axis has x and z of 0 and samples the centre, (0.5, 0.5); one along its up
    // axis gives t = 0.5 - 0.5 = 0.
    d.m[0][0] = 0.5f * r.right.x;
    d.m[1][0] = 0.5f * r.forward.x;
    d.m[2][0] = 0.5f * r.up.x;
    d.m[3][0] = 0.5f;
    d.m[0][1] = -0.5f * r.right.z;
    d.m[1][1] = -0.5f * r.forward.z;
    d.m[2][1] = -0.5f * r.up.z;
    d.m[3][1] = 0.5f;
}

void eModelMtl::LoadSphereMap(eDrawInfo const& info, mOCS const& frame)
{
    mMatrix4 matrix;
    // Without a camera the identity pose makes R the model's own basis, so the map follows the
    // world axes.
    MakeSphereMapMatrix(info.m_pCamera ? info.m_pCamera->m_cameraToWorld : mOCS::Identity(), frame, &matrix);
    eVideoPlatform::SetTextureMatrix(0, matrix, GX_TEXMTX0, GX_MTX2x4);
}
