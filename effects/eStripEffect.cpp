/*
 * Holds the steps ribbon geometries share and keeps no state of its own. eStripCull queues a
 * ribbon as a draw record, and eStripApplyMaterial later takes the material and camera back out of
 * such a record. Vertices may be added only after eStripBegin has returned true. The remaining
 * helpers read and write the common blocks, cast rays and bound the ribbon's points.
 */
#include "effects/eStripEffect.h"

#include "core/cReadBlock.h"
#include "core/cSaturate.h"
#include "math/mMath.h"
#include "math/mOCS.h"
#include "models/eDynamicGeom.h"
#include "models/eDynamicGeomTemplate.h"
#include "physics/dynamics/eRayCast.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomTrailMtl.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"

#include <algorithm>
#include <cmath>

eGeomTrailMtl const* eStripMaterial(cHandleT<eMaterial> const& material)
{
    return dcast<eGeomTrailMtl const*>(material.Get());
}

void eStripSetBinMask(eGeom& geom, cHandleT<eMaterial> const* pMaterial)
{
    // Accepts any geometry material, while eStripCull insists on a trail material, so a non-zero
    // mask does not mean that the ribbon will be queued.
    eGeomMtl const* pMtl = pMaterial ? dcast<eGeomMtl const*>(pMaterial->Get()) : nullptr;
    geom.m_nCullMask = pMtl ? pMtl->m_nBinMask : 0;
}

void eStripCull(eDynamicGeom const& geom, cHandleT<eMaterial> const* pMaterial, bool bShown, unsigned int nCullId,
                eCamera const& camera, eCameraBins* pBins, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                float fOpacity)
{
    if (geom.m_nCullMark == nCullId)
        return;
    // Marked before the other tests, so a ribbon turned down once is not tested again under the
    // same cull id.
    geom.m_nCullMark = nCullId;
    if (!bShown || nNumOverrides != 0 || pOverrides)
        return;
    eGeomTrailMtl const* pMtl = pMaterial ? eStripMaterial(*pMaterial) : nullptr;
    if (!pMtl || !pBins)
        return;
    float const fRecordOpacity = geom.GetOpacity(camera, fOpacity);
    if (fRecordOpacity == 0.0f)
        return;
    // Measured to the origin of the geometry's frame, not to the nearest point of the strip.
    float const fDistance =
        camera.IsOrtho() ? 0.0f : camera.m_cameraToWorld.position.Distance(geom.GetLocalToWorld().position);
    pBins->AddDrawInfo(pMtl, pMtl->m_pVertexShader, pMtl->m_nBinMask, kStripKeyFlags, &camera, &geom, 0, fDistance,
                       fRecordOpacity, 1.0f);
}

bool eStripBegin(eDynamicVertChunk& chunk, int64_t nVerts)
{
    // Tested before the cast, since a wide count such as 4,294,967,296 would narrow to 0 and pass.
    if (nVerts < 0 || nVerts > 65535)
        return false;
    return chunk.BeginStrip(static_cast<int>(nVerts), 0.0f, mVec3(0.0f, 0.0f, 0.0f));
}

void eStripAddVertex(eDynamicVertChunk& chunk, mVec3 const& p, uint8_t nAlpha, float s, float t)
{
    // Alpha sits in the lowest byte under full red, green and blue: 0x80 gives 0xFFFFFF80.
    chunk.AddVertexRGBA(p.x, p.y, p.z, 0xFFFFFF00u | nAlpha, s, t);
}

// An input of 0.5 gives 127.5 and so 127; only 1 and above reach 255.
uint8_t eStripAlpha(float f) { return cTruncSat<uint8_t>(255.0f * std::clamp(f, 0.0f, 1.0f)); }

bool eStripApplyMaterial(eDrawInfo const& info, float fScale)
{
    auto const* pMtl = dcast<eGeomTrailMtl const*>(info.m_pMaterial);
    if (!pMtl || !info.m_pCamera)
        return false;
    pMtl->ApplyDynamic(*info.m_pCamera, mOCS::Identity(), fScale, 1.0f);
    return true;
}

void eStripBringUpToDate(eDynamicGeom& geom)
{
    if ((geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE) ||
        (geom.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE))
        geom.UpdateLocalToWorld();
}

bool eStripCastRay(eRayCast& cast, eGeom const& geom, mVec3 const& origin, mVec3 const& dir, float fLength)
{
    // Cleared before the world is tested, so an earlier cast's hit does not survive a false
    // return.
    cast.m_hit = eRayHit{};
    cast.m_ray.origin = origin;
    cast.m_ray.dir = dir;
    cast.m_ray.length = fLength;
    return geom.m_pWorld && cast.Intersect(geom.m_pWorld, geom.m_pRoom);
}

bool eStripReadBool(cReadBlock& block)
{
    // Starts at zero so that a read that stores nothing yields false.
    unsigned char nByte = 0;
    block.Read(nByte);
    return nByte != 0;
}

bool eStripReadTemplateHead(cReadBlock& block, cFile& file, cMemPool* pPool, eDynamicGeomTemplate& geomTemplate,
                            unsigned int nNewest)
{
    unsigned int const nVersion = block.GetVersion();
    // The qualified call reads just the base template's part; a virtual call would pick the
    // override of the ribbon's own template.
    if (nVersion < 1 || nVersion > nNewest || !geomTemplate.eDynamicGeomTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void eStripWriteInstance(cFile& file, eDynamicGeom const& geom)
{
    eWriteNestedBlock(file, 1, [&](cWriteBlock&) { geom.eDynamicGeom::Write(file); });
}

bool eStripReadInstance(cFile& file, cMemPool* pPool, eDynamicGeom& geom)
{
    return eReadNestedBlock(file, 1, [&](cReadBlock&) { return geom.eDynamicGeom::Read(file, pPool); });
}

bool eStripAtRest(mVec3 const& a, mVec3 const& b)
{
    constexpr float kRest = 0.00001f;
    // Each axis is compared separately, and a NaN coordinate fails the test and so counts as
    // movement.
    return std::fabs(a.x - b.x) <= kRest && std::fabs(a.y - b.y) <= kRest && std::fabs(a.z - b.z) <= kRest;
}

void eStripBounds::Extend(mVec3 const& p)
{
    // An empty box has its minimum above its maximum, so the first point becomes both limits.
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
}

void eStripBounds::Grow(float f)
{
    for (int i = 0; i < 3; ++i) {
        min[i] -= f;
        max[i] += f;
    }
}

float eStripBounds::Radius(mVec3 const& centre) const
{
    // Extend sets all three axes together, so an untouched box is inverted on every one.
    if (min.x > max.x && min.y > max.y && min.z > max.z)
        return -1.0f;
    float fLargest = 0.0f;
    // Bits 0, 1 and 2 of nCorner pick the maximum for x, y and z: corner 5 is (max.x, min.y,
    // max.z). Squared distances are compared, so one root at the end is enough.
    for (int nCorner = 0; nCorner < 8; ++nCorner) {
        mVec3 corner;
        for (int i = 0; i < 3; ++i)
            corner[i] = (nCorner & (1 << i)) ? max[i] : min[i];
        mVec3 d;
        d.Sub(corner, centre);
        fLargest = std::max(fLargest, d.Dot(d));
    }
    return fLargest == 0.0f ? -1.0f : mSqrt(fLargest);
}
