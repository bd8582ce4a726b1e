/*
 * Draws a rippling disc of water, centred above or below the eye, into the output texture in two
 * passes over one set of vertices. Apply checks its inputs, computes the whole grid on the CPU,
 * selects the output, draws with the first material and then the second, and puts back the camera,
 * fog and draw queue state. GetFresnelColor gives each vertex its strength from the viewing
 * direction. The remaining methods save, load, copy and walk the two material handles and the
 * three Fresnel numbers.
 */
#include "render/eWaterFilter.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "core/cSaturate.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "math/mVec3.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomTrailMtl.h"
#include "render/eNestedBlock.h"
#include "render/eParticleSystemMtl.h"
#include "render/eProjectedDynamicMtl.h"
#include "render/eReflectionTexture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned int kWaterFilterVersion = 4;
constexpr unsigned int kClearBlack = 0xFF000000;
// Degrees between spokes, and the ring step of r (ring i at r = 0.025 i).
constexpr float kSpokeAngle = 22.5f;
// Together with s_nRings this must span 0 to 1: the last ring, 40, is at r = 0.025 x 40 = 1, the
// full radius.
constexpr float kRingStep = 0.025f;

// Calls f with the material as the family whose per-draw set-up takes
// (camera, frame, scale, opacity); false for a material of another family.
template <class F>
bool WithWaterFamily(eMaterial const* pMaterial, F&& f)
{
    if (auto const* pTrail = dcast<eGeomTrailMtl const*>(pMaterial)) {
        f(*pTrail);
        return true;
    }
    if (auto const* pParticle = dcast<eParticleSystemMtl const*>(pMaterial)) {
        f(*pParticle);
        return true;
    }
    if (auto const* pProjected = dcast<eProjectedDynamicMtl const*>(pMaterial)) {
        f(*pProjected);
        return true;
    }
    return false;
}

bool IsWaterMaterial(eMaterial const* pMaterial)
{
    // The empty callback makes this a pure test of the family. A null material fails before any
    // cast.
    return pMaterial && WithWaterFamily(pMaterial, [](auto const&) {});
}

// One pass's material made current, its per-draw set-up and vertex shader.
void BeginWaterPass(eMaterial const* pMaterial, eCamera const& camera, eWorld const* pWorld)
{
    // The material is selected before its per-draw set-up. The identity frame fits because the
    // grid's vertices are already in world space, and the scale and opacity of 1 are passed as
    // neutral values.
    eMaterial::Select(pMaterial, &camera, pWorld);
    WithWaterFamily(pMaterial, [&](auto const& family) { family.ApplyDynamic(camera, mOCS::Identity(), 1.0f, 1.0f); });
    eVideo::ApplyVertexShader(&camera, pMaterial->m_pVertexShader);
}

struct WaterVertex {
    mVec3 position;
    uint32_t nColor;
    float u, v;
};

// (p, 1) times the first three columns of m.
mVec3 Project(mVec3 const& p, mMatrix4 const& m)
{
    float out[3];
    for (int j = 0; j < 3; ++j)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return mVec3(out[0], out[1], out[2]);
}

} // namespace

C_TYPE_DEFINE(eWaterFilter, eTextureFilter, .m_nTypeId = 585);

void eWaterFilter::Write(cFile& file) const
{
    // The order of the fields is the file format. A new field goes at the end with a higher
    // version, since Read recognises the later fields by version alone.
    eWriteNestedBlock(file, kWaterFilterVersion, [&](cWriteBlock& block) {
        eTextureFilter::Write(file);
        m_material1.Write(block, this);
        m_material2.Write(block, this);
        block.Write(m_fFresnelExponent);
        block.Write(m_fFresnelBias);
        block.Write(m_fFresnelOffset);
    });
}

bool eWaterFilter::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kWaterFilterVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Version 0 and versions above 4 are refused, as is a failing parent block. The filter's own
    // fields are then left as they were.
    if (nVersion < 1 || nVersion > kWaterFilterVersion || !eTextureFilter::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    cMemPool* pHandlePool = cMemPool::GetPoolFromPtrOrFallback(this);
    cHandleT<eMaterial> material1, material2;
    material1.Read(block, pHandlePool);
    material2.Read(block, pHandlePool);
    m_material1 = material1;
    m_material2 = material2;
    // A field missing from an older block keeps its present value, which in a newly constructed
    // filter is the header's default. A version 2 block, for instance, sets the exponent and
    // leaves bias and offset alone.
    if (nVersion >= 2)
        block.Read(m_fFresnelExponent);
    if (nVersion >= 3)
        block.Read(m_fFresnelBias);
    if (nVersion >= 4)
        block.Read(m_fFresnelOffset);
    return true;
}

void eWaterFilter::AssignCopy(cBase const* pSource)
{
    auto const* pFilter = dcast<eWaterFilter const*>(pSource);
    if (!pFilter)
        return;
    eTextureFilter::AssignCopy(pFilter);
    m_material1 = pFilter->m_material1;
    m_material2 = pFilter->m_material2;
    m_fFresnelExponent = pFilter->m_fFresnelExponent;
    m_fFresnelBias = pFilter->m_fFresnelBias;
    m_fFresnelOffset = pFilter->m_fFresnelOffset;
}

void eWaterFilter::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    eTextureFilter::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material1.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_material2.Get(), pVisitor, pData, nFlags);
}

uint32_t eWaterFilter::GetFresnelColor(float fSightZ) const
{
    // The base is held at 0 or more because a negative base with a fractional exponent would give
    // NaN. With the default exponent 1, bias 0 and offset 0, a sight z of -0.5 gives 0.5, then
    // 127.5, truncated to 127, and the word 0x7FFFFFFF.
    float const fTerm = std::pow(std::max(0.0f, m_fFresnelBias - fSightZ), m_fFresnelExponent) - m_fFresnelOffset;
    // NaN (from a damaged exponent) stays NaN through the clamp and
    // truncates to 0.
    uint32_t const nAlpha = cTruncSat<uint32_t>(255.0f * std::clamp(fTerm, 0.0f, 1.0f));
    return nAlpha << 24 | 0xFFFFFFu;
}

void eWaterFilter::Apply(cHandleT<eTexture> target, eCamera const* pCamera, eWorld const* pWorld) const
{
    if (!pCamera)
        return;
    eRenderTarget* pOutput = GetOutput(target);
    eMaterial const* pMaterial1 = m_material1.Get();
    eMaterial const* pMaterial2 = m_material2.Get();
    // All inputs are checked before any video state changes, so an early return has nothing to
    // restore.
    if (!pOutput || !IsWaterMaterial(pMaterial1) || !IsWaterMaterial(pMaterial2))
        return;
    eCamera const& camera = *pCamera;

    // World points to projective screen coordinates (s, t, q): s/q and t/q
    // run 0 to 1 across the camera's view, t downward.
    mMatrix4 screen, projection;
    eCamera::MakeTextureProjectionMatrix(&screen, &projection, camera.m_cameraToWorld, camera.m_cameraToWorld,
                                         camera.m_localFrustum, camera.IsOrtho());

    // The water lies at the plane of the first material's reflection.
    float fHeight = 0.0f;
    // If the first texture is not a reflection, or there is none, the plane stays at height 0.
    if (auto const* pReflection = dcast<eReflectionTexture const*>(pMaterial1->m_textures[0].Get()))
        fHeight = pReflection->m_fPlaneOffset;
    mVec3 const& eye = camera.m_cameraToWorld.position;
    // The disc takes x and y from the eye, so it follows the camera and its dense middle stays
    // where the viewer is.
    mVec3 const centre(eye.x, eye.y, fHeight);
    // The far plane's distance is stored negative for a frustum in front of the camera, so
    // negating it gives a positive radius.
    float const fRadius = -camera.m_localFrustum.planes[mFrustum::kFar].dist;
    float const fTime = static_cast<float>(static_cast<int>(eVideo::s_engineTime)) * cTimeValue::SECONDS_PER_TICK;

    // Spoke 16 repeats spoke 0, closing the disc.
    WaterVertex grid[s_nSpokes + 1][s_nRings];
    for (int k = 0; k <= s_nSpokes; ++k) {
        // The modulo gives spoke 16 exactly the angle of spoke 0. Computing 360 degrees instead
        // could differ by rounding and leave a seam.
        float const fAngle = kSpokeAngle * static_cast<float>(k % s_nSpokes) * mDEG_TO_RAD;
        mVec3 const direction(mSin(fAngle), mCos(fAngle), 0.0f);
        for (int i = 0; i < s_nRings; ++i) {
            float const r = kRingStep * static_cast<float>(i);
            WaterVertex& vertex = grid[k][i];
            vertex.position = centre;
            // Cubing r crowds the rings inwards: ring 20 has r = 0.5 and lies at 0.125 of the
            // radius. Ring 0 is the centre on every spoke, so the innermost quads collapse to
            // triangles.
            vertex.position.AddScaled(direction, fRadius * r * r * r);
            mVec3 sight;
            sight.Sub(vertex.position, eye);
            // When the eye lies exactly on the water plane, ring 0 coincides with it. The zero
            // vector is then left as it is, giving z = 0, instead of being normalised.
            if (sight.x != 0.0f || sight.y != 0.0f || sight.z != 0.0f)
                sight.Normalize();
            mVec3 const stq = Project(vertex.position, screen);
            // A point in the eye's own plane has no screen position.
            vertex.u = stq.z != 0.0f ? stq.x / stq.z : 0.0f;
            vertex.v = stq.z != 0.0f ? stq.y / stq.z : 0.0f;
            float const d = centre.y - vertex.position.y;
            // The u ripple fades towards the rim, from an amplitude of 0.005 at the centre through
            // 0.00125 at r = 0.5 to 0 at r = 1, while the v ripple below keeps 0.01 throughout.
            // Points level with the centre in y have d = 0 and do not move.
            vertex.u += 0.005f * (1.0f - r) * (1.0f - r) * mSin(d * 8.0f * fTime * mDEG_TO_RAD);
            vertex.v += 0.01f * mSin(d * 2.0f * fTime * mDEG_TO_RAD);
            vertex.nColor = GetFresnelColor(sight.z);
        }
    }

    // Alpha writing is on while the output is selected with its clear colour, and off again before
    // either pass draws.
    eVideo::SetAlphaWriteEnable(true);
    pOutput->Select(cHandleT<eTexture>(pOutput), true, false, kClearBlack, nullptr);
    eVideo::SetFogInfo(nullptr);

    BeginWaterPass(pMaterial1, camera, pWorld);
    // Blending and alpha writing are set after the material is made current, so these values hold
    // for the draw whatever the material selected. The second pass follows the same order.
    eVideo::SetAlphaBlendEnable(false);
    eVideo::SetAlphaWriteEnable(false);
    eDynamicVertChunk chunk;
    if (chunk.BeginQuads(s_nQuads, fRadius, centre)) {
        // The loops add 16 x 40 = 640 quads, which must equal the s_nQuads given to BeginQuads.
        // Stopping at i + 1 < s_nRings keeps the outer corner inside the grid.
        for (int k = 0; k < s_nSpokes; ++k)
            for (int i = 0; i + 1 < s_nRings; ++i)
                for (WaterVertex const* p : {&grid[k][i], &grid[k + 1][i], &grid[k + 1][i + 1], &grid[k][i + 1]})
                    // The colour word goes in as the bytes red (the Fresnel
                    // term), green, blue, alpha.
                    chunk.AddVertexRGBA(p->position.x, p->position.y, p->position.z, p->nColor, p->u, p->v);
        chunk.End(nullptr);
        chunk.Draw();

        // The second pass draws the same chunk again, so both layers have identical positions,
        // ripples and colours, and blending lays this one over the first.
        BeginWaterPass(pMaterial2, camera, pWorld);
        eVideo::SetAlphaBlendEnable(true);
        eVideo::SetAlphaWriteEnable(false);
        chunk.Draw();
    }

    pOutput->Unselect();
    eVideo::SetCamera(camera);
    eVideo::SetFogInfo(pCamera);
    // The passes changed blend and shader state behind the draw queue's back. Resetting its record
    // of the last sort key and vertex shader keeps it from skipping a set-up it believes is still
    // in force.
    eCameraBins::s_nLastSortFlags = 0xFFFF;
    eCameraBins::s_pLastVertexShader = nullptr;
}
