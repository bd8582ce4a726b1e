/*
 * Draws an effect's layers as quads through a camera, and loads, stores, copies and walks the
 * effects. A draw record reaches eCameraEffectGeom::Draw with a layer index as its user value;
 * Draw gets the effect from the geometry's owner and uses the index to decide whether that layer
 * is cropped. The material and fade come from the record, not from the layer. GetIntensity
 * supplies the factor that is multiplied into that fade when the record is queued. Each class
 * keeps its data in its own versioned block, so Write and Read must change together.
 */
#include "render/eCameraEffect.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "platform/eVideo.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eNestedBlock.h"
#include "render/eRenderTarget.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"

#include <cmath>

namespace {
constexpr unsigned int kLayerVersion = 4;
// Version 3 layers store no crop flag.
constexpr unsigned int kUncroppedLayerVersion = 3;
constexpr unsigned int kEffectVersion = 4;
constexpr unsigned int kGeomVersion = 1;

// x / full clamped to [0, 1]; a zero or damaged full value (NaN) gives 0.
float Fraction(float x, float fFull)
{
    float const f = x / fFull;
    // The order of the tests matters: a NaN fails the first comparison and gives 0, as 0 / 0 does.
    // A positive x over a zero full value is infinite and gives 1. For example, 5 over 10 gives
    // 0.5 and 12 over 10 gives 1.
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}
} // namespace

C_TYPE_DEFINE(eCameraEffectLayer, cBase, .m_nTypeId = 43);
C_TYPE_DEFINE(eCameraEffectGeom, eGeom, .m_nTypeId = 441);
C_TYPE_DEFINE(eCameraEffect, cObject, .m_nTypeId = 97, .m_pDataDir = "CameraEffects", .m_pFileExt = "cfx",
              .m_nFlags = 5);

// ---------------------------------------------------------------------------
// Layers

void eCameraEffectLayer::Write(cFile& file) const
{
    // Read takes the fields in this same order, so a new or moved field needs a new version number
    // and a branch in Read.
    eWriteNestedBlock(file, kLayerVersion, [&](cWriteBlock& block) {
        block.Write(m_nDrawLayer);
        m_material.Write(block);
        block.Write(m_bCropToViewport);
    });
}

bool eCameraEffectLayer::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kLayerVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion != kLayerVersion && nVersion != kUncroppedLayerVersion) {
        block.Skip();
        return false;
    }
    // The count is compared with its value before the reads, so one check after them catches a
    // failure in any field and ignores failures counted earlier.
    uint32_t const nFailures = file.GetFailureCount();
    int nDrawLayer = 0;
    block.Read(nDrawLayer);
    // The fields are read into locals and assigned only after the failure check, so a failed read
    // leaves the layer as it was.
    cHandleT<eMaterial> material;
    material.Read(block, pPool);
    bool bCrop = false;
    if (nVersion == kLayerVersion)
        block.Read(bCrop);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_nDrawLayer = nDrawLayer;
    m_material = material;
    m_bCropToViewport = bCrop;
    return true;
}

void eCameraEffectLayer::AssignCopy(cBase const* pSource)
{
    auto const* pLayer = dcast<eCameraEffectLayer const*>(pSource);
    // The self test comes with the class test, so assigning a layer to itself changes nothing.
    if (!pLayer || pLayer == this)
        return;
    m_bCropToViewport = pLayer->m_bCropToViewport;
    m_nDrawLayer = pLayer->m_nDrawLayer;
    m_material = pLayer->m_material;
}

void eCameraEffectLayer::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                         void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material.Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// Geometry

void eCameraEffectGeom::Write(cFile& file) const
{
    eWriteNestedBlock(file, kGeomVersion, [&](cWriteBlock&) { eGeom::Write(file); });
}

bool eCameraEffectGeom::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kGeomVersion, [&](cReadBlock&) { return eGeom::Read(file, pPool); });
}

void eCameraEffectGeom::AssignCopy(cBase const* pSource)
{
    if (auto const* pGeom = dcast<eCameraEffectGeom const*>(pSource); pGeom && pGeom != this)
        eGeom::operator=(*pGeom);
}

void eCameraEffectGeom::Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
                             cHandleT<eMaterial> const*, float) const
{
}

void eCameraEffectGeom::Draw(eDrawInfo const& info) const
{
    // The effect passes itself as owner when it constructs m_geom, which is how one geometry
    // object finds the layers. With another owner, a material that is no sprite material or no
    // camera, nothing is drawn, but the two flips at the end still run.
    auto const* pEffect = dcast<eCameraEffect const*>(GetOwner());
    auto const* pMaterial = dcast<eSpriteMtl const*>(info.m_pMaterial);
    if (pEffect && pMaterial && info.m_pCamera) {
        eCamera const& camera = *info.m_pCamera;
        // The fade goes into the top byte as alpha over white: a fade of 128 gives 0x80FFFFFF.
        pMaterial->ApplyDynamic(camera, mOCS::Identity(),
                                eColor(0x00FFFFFFu | (static_cast<unsigned int>(info.m_nFade) << 24)), info.m_fOpacity);
        // The null viewport first, so that the camera's viewport is set even
        // when it equals the one the video service holds.
        eVideo::SetViewport(nullptr);
        eVideo::SetViewport(&camera.m_viewport);
        if (!pEffect->m_bNoQuad) {
            float n, f, l, r, t, b;
            // Only the size of the box is used, and the quad is centred on the origin: l = -320
            // and r = 320 give hw = 320.
            camera.m_localFrustum.GetOrtho(&n, &f, &l, &r, &t, &b);
            float const hw = std::fabs(r - l) / 2.0f;
            float const hh = std::fabs(t - b) / 2.0f;
            // The whole 0 to 1 range serves when the material's first texture is missing;
            // otherwise the texture supplies its own full range.
            mVec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
            if (eTexture const* pTexture = pMaterial->m_textures[0].Get())
                pTexture->GetFullTexCoords(&uv);
            // An index past the end gives a null layer, and the quad is then drawn uncropped.
            eCameraEffectLayer const* pLayer =
                info.m_nUserValue < pEffect->m_layers.GetSize() ? pEffect->m_layers[info.m_nUserValue] : nullptr;
            if (pLayer && pLayer->m_bCropToViewport) {
                int nW = 0, nH = 0;
                eVideo::GetMaxWidthHeight(nW, nH);
                eViewport const& v = camera.m_viewport;
                float const fW = static_cast<float>(nW);
                float const fH = static_cast<float>(nH);
                float const du = uv.z - uv.x;
                float const dv = uv.w - uv.y;
                // The viewport's edges, as fractions of the maximum size, are mapped into the
                // texture's own range. With a width of 640, a viewport at x = 320 that is 320 wide
                // spans 0.5 to 1 of it; if the texture's range is 0 to 0.5, the result is 0.25 to
                // 0.5.
                uv = mVec4{uv.x + (static_cast<float>(v.x) / fW) * du, uv.y + (static_cast<float>(v.y) / fH) * dv,
                           uv.x + (static_cast<float>(v.x + v.width) / fW) * du,
                           uv.y + (static_cast<float>(v.y + v.height) / fH) * dv};
            }
            // The quad's own colour is opaque white, because the fade has already gone to the
            // material through ApplyDynamic.
            eVideo::DrawQuad(-hw, -hh, hw, hh, uv, 0xFFFFFFFFu);
        }
    }
    // The material is unapplied after every effect record, so the next
    // record selects its material again.
    eRenderTarget::Flip();
    eMaterial::Flip();
}

// ---------------------------------------------------------------------------
// Effects

eCameraEffect::eCameraEffect(cBase* pOwner) : cObject(pOwner) {}

// Members are destroyed in reverse order of declaration, so m_geom must stay declared after
// m_layers to go first.
eCameraEffect::~eCameraEffect() = default;

void eCameraEffect::Write(cFile& file) const
{
    // The three flags and four floats are written one by one but read back as two arrays, so their
    // order here must match the indices used in Read.
    eWriteNestedBlock(file, kEffectVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_layers.Write(block);
        block.Write(m_bNoQuad);
        block.Write(m_bDrawnLayersOnly);
        block.Write(m_bMotionDriven);
        block.Write(m_fRestIntensity);
        block.Write(m_fFullIntensity);
        block.Write(m_fFullSpeed);
        block.Write(m_fFullTurn);
    });
}

bool eCameraEffect::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kEffectVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // Taken after the object part, which reports failure through its own result; the count
        // covers the layers, flags and floats.
        uint32_t const nFailures = file.GetFailureCount();
        // Layers are read as such: an object of another class stored in
        // their place fails the effect.
        if (!m_layers.Read(block))
            return false;
        // Flags and floats pass through these arrays so that a failed read keeps their old values.
        // The object part and the layers are read straight into the effect and have no such
        // protection.
        bool flags[3] = {m_bNoQuad, m_bDrawnLayersOnly, m_bMotionDriven};
        float values[4] = {m_fRestIntensity, m_fFullIntensity, m_fFullSpeed, m_fFullTurn};
        block.Read(3, flags);
        block.Read(4, values);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_bNoQuad = flags[0];
        m_bDrawnLayersOnly = flags[1];
        m_bMotionDriven = flags[2];
        m_fRestIntensity = values[0];
        m_fFullIntensity = values[1];
        m_fFullSpeed = values[2];
        m_fFullTurn = values[3];
        return true;
    });
}

void eCameraEffect::AssignCopy(cBase const* pSource)
{
    auto const* pEffect = dcast<eCameraEffect const*>(pSource);
    if (!pEffect || pEffect == this)
        return;
    // The geometry is left out of the copy: each effect keeps its own m_geom, whose owner must
    // remain that effect for Draw to work.
    cObject::operator=(*pEffect);
    m_layers = pEffect->m_layers;
    m_bNoQuad = pEffect->m_bNoQuad;
    m_bDrawnLayersOnly = pEffect->m_bDrawnLayersOnly;
    m_bMotionDriven = pEffect->m_bMotionDriven;
    m_fRestIntensity = pEffect->m_fRestIntensity;
    m_fFullIntensity = pEffect->m_fFullIntensity;
    m_fFullSpeed = pEffect->m_fFullSpeed;
    m_fFullTurn = pEffect->m_fFullTurn;
}

void eCameraEffect::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_layers.GetSize(); ++i)
        cVisitReference(nMask, this, m_layers[i], pVisitor, pData, nFlags);
}

float eCameraEffect::GetIntensity(eCamera const& camera) const
{
    if (!m_bMotionDriven)
        return 1.0f;
    mVec3 const& m = camera.m_smoothedMotion;
    // Speed is the length of the motion vector, so its direction has no influence.
    float const a = Fraction(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z), m_fFullSpeed);
    float const b = Fraction(camera.m_fSmoothedTurn, m_fFullTurn);
    float const fRange = m_fFullIntensity - m_fRestIntensity;
    float const fA = m_fRestIntensity + a * fRange;
    float const fB = m_fRestIntensity + b * fRange;
    // With rest 0.2, full 1, full speed 10 and full turn 30, a motion of 5 and a turn of 6 give
    // fractions 0.5 and 0.2, so intensities 0.6 and 0.36, and the result is 0.6. The intensities
    // are compared, not the fractions, so if full is below rest the smaller fraction wins.
    return fA > fB ? fA : fB;
}
