/*
 * Tests one step of a moving point against a placed sphere, box or gate and files the volume as
 * entered, inside or left. SetStep turns two points into the ray and sphere a query needs.
 * QueryVolumeType then asks ClassifyPoints which ends lie inside, and falls back on a ray test
 * when a sphere or box holds neither. Placement runs apart from this: a new transform or in-world
 * flag is passed to eWorld, and Unlink undoes the link. Assignment and Read replace the transform
 * without re-linking, so a placed volume needs UpdateLocalToWorld afterwards.
 */
#include "world/eVolume.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "render/eNestedBlock.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

#include <cmath>
#include <utility>

namespace {
constexpr unsigned int kVolumeVersion = 1;

// Appends a volume to one of a query's lists; the 33rd is dropped.
void Append(eVolume* (&list)[eVolumeQuery::s_nMaxVolumes], int& rnCount, eVolume const* pVolume)
{
    // The lower bound keeps a negative count from being used as an index. The cast is needed
    // because queries run on const volumes while the lists hand out mutable ones.
    if (rnCount >= 0 && rnCount < eVolumeQuery::s_nMaxVolumes)
        list[rnCount++] = const_cast<eVolume*>(pVolume);
}
} // namespace

C_TYPE_DEFINE(eVolume, cBase, .m_nTypeId = 56);

void eVolumeQuery::SetStep(mVec3 const& from, mVec3 const& to)
{
    m_from = from;
    m_to = to;
    mVec3 d;
    d.Sub(to, from);
    float const fLength = std::sqrt(d.Dot(d));
    // A step of no length keeps a zero direction instead of dividing by zero; QueryVolumeType
    // tests the length before it uses such a ray.
    if (fLength > 0.0f)
        d.Scale(1.0f / fLength);
    m_ray.origin = from;
    m_ray.dir = d;
    m_ray.length = fLength;
    mVec3 mid;
    // Sum first, then halve: from x = 2 to x = 6 gives 8, then a midpoint of 4 with radius 2, so
    // both ends lie on the sphere.
    mid.AddScaled(from, to, 1.0f);
    mid.Scale(0.5f);
    m_sphere = mSphere(mid, fLength * 0.5f);
}

eVolume::eVolume(cBase* pOwner) : cBase(pOwner), m_localToWorld(mOCS::Identity()) {}

eVolume::~eVolume() { Unlink(); }

void eVolume::Unlink()
{
    // A volume located in a room is held by room links, so the room takes precedence over the
    // world's ring. m_pWorld is kept in both cases, which lets the in-world flag link the volume
    // again later.
    if (m_pRoom) {
        eRoom::ClearRoomVolumeList(this);
        m_pRoom = nullptr;
    } else if (m_pWorld) {
        m_pWorld->RemoveVolume(this);
    }
}

void eVolume::SetLocalToWorld(mOCS const& localToWorld)
{
    m_localToWorld = localToWorld;
    UpdateLocalToWorld();
}

void eVolume::UpdateLocalToWorld()
{
    if (m_pWorld)
        m_pWorld->UpdateVolumeLocation(this);
}

void eVolume::SetVolumeFlagsOnOff(unsigned int nOn, unsigned int nOff)
{
    uint8_t const nOld = m_nVolumeFlags;
    // nOff is applied last, so a bit named in both masks ends up cleared. Bits above the low eight
    // are lost in the cast.
    uint8_t const nNew = static_cast<uint8_t>((nOld | nOn) & ~nOff);
    if (nNew == nOld)
        return;
    m_nVolumeFlags = nNew;
    // Only a change of the bit acts: setting it on a volume that already has it neither links nor
    // unlinks. The new flags are stored first, so the world sees them during the call.
    if (nNew & ~nOld & FLAG_IN_WORLD) {
        if (m_pWorld)
            m_pWorld->UpdateVolumeLocation(this);
    } else if (nOld & ~nNew & FLAG_IN_WORLD) {
        Unlink();
    }
}

eVolume& eVolume::operator=(eVolume const& source)
{
    m_nShape = source.m_nShape;
    m_fRadius = source.m_fRadius;
    m_size = source.m_size;
    m_localToWorld = source.m_localToWorld;
    m_pOwnerFilter = source.m_pOwnerFilter;
    // Everything but the in-world bit comes from the source: source flags 0x05 on an unplaced
    // target with 0x00 give 0x04.
    m_nVolumeFlags = static_cast<uint8_t>((source.m_nVolumeFlags & ~FLAG_IN_WORLD) | (m_nVolumeFlags & FLAG_IN_WORLD));
    m_nTypeMask = source.m_nTypeMask;
    return *this;
}

void eVolume::AssignCopy(cBase const* pSource)
{
    eVolume const* pVolume = dcast<eVolume const*>(pSource);
    cAssert(pVolume);
    if (pVolume)
        *this = *pVolume;
}

void eVolume::Write(cFile& file) const
{
    eWriteNestedBlock(file, kVolumeVersion, [&](cWriteBlock& block) {
        block.Write(m_nShape);
        block.Write(m_fRadius);
        block.Write(m_size.x);
        block.Write(m_size.y);
        block.Write(m_size.z);
        // The row order is part of the format: position, right, forward, up. Read fills the same
        // rows in the same order.
        for (mVec3 const* pRow :
             {&m_localToWorld.position, &m_localToWorld.right, &m_localToWorld.forward, &m_localToWorld.up}) {
            block.Write(pRow->x);
            block.Write(pRow->y);
            block.Write(pRow->z);
        }
    });
}

bool eVolume::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kVolumeVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        int nShape = 0;
        float fRadius = 0.0f;
        // Size, position and three rows, 3 floats each. They land in locals first, so a failed
        // read leaves the members untouched.
        float values[15];
        block.Read(nShape);
        block.Read(fRadius);
        block.Read(15, values);
        if (file.GetFailureCount() != nFailures)
            return false;
        m_nShape = nShape;
        m_fRadius = fRadius;
        m_size.Set(values[0], values[1], values[2]);
        mVec3* const rows[] = {&m_localToWorld.position, &m_localToWorld.right, &m_localToWorld.forward,
                               &m_localToWorld.up};
        // Values 0 to 2 were the size, so row i starts at 3 + 3 * i: the position takes 3 to 5 and
        // up takes 12 to 14.
        for (int i = 0; i < 4; ++i)
            rows[i]->Set(values[3 + 3 * i], values[4 + 3 * i], values[5 + 3 * i]);
        return true;
    });
}

mVec3 eVolume::LocalPoint(mVec3 const& point) const
{
    mVec3 d;
    d.Sub(point, m_localToWorld.position);
    // Dot products with the axes undo the rotation. This holds while the three rows are unit
    // length and perpendicular, since no scale is divided out.
    return mVec3(d.Dot(m_localToWorld.right), d.Dot(m_localToWorld.forward), d.Dot(m_localToWorld.up));
}

mRay eVolume::LocalRay(mRay const& ray) const
{
    mRay local;
    local.origin = LocalPoint(ray.origin);
    // A direction is only rotated, not moved. The length carries over unchanged because the frame
    // has no scale.
    local.dir.Set(ray.dir.Dot(m_localToWorld.right), ray.dir.Dot(m_localToWorld.forward),
                  ray.dir.Dot(m_localToWorld.up));
    local.length = ray.length;
    return local;
}

bool eVolume::ClassifyPoints(eVolumeQuery const& query, bool* pbFromInside, bool* pbToInside) const
{
    *pbFromInside = *pbToInside = false;
    switch (m_nShape) {
    case SHAPE_SPHERE: {
        // Distance to the centre does not depend on rotation, so the sphere compares squared
        // lengths in world space. A point on the surface counts as inside.
        float const fRadius2 = m_fRadius * m_fRadius;
        for (auto [pPoint, pbInside] : {std::pair{&query.m_from, pbFromInside}, std::pair{&query.m_to, pbToInside}}) {
            mVec3 d;
            d.Sub(*pPoint, m_localToWorld.position);
            *pbInside = d.Dot(d) <= fRadius2;
        }
        return true;
    }
    case SHAPE_BOX:
        for (auto [pPoint, pbInside] : {std::pair{&query.m_from, pbFromInside}, std::pair{&query.m_to, pbToInside}}) {
            mVec3 const local = LocalPoint(*pPoint);
            *pbInside = std::fabs(local.x) <= m_size.x * 0.5f && std::fabs(local.y) <= m_size.y * 0.5f &&
                std::fabs(local.z) <= m_size.z * 0.5f;
        }
        return true;
    // A gate has no interior; the side of its local plane y = 0 stands in for one. A step from y =
    // 0.5 to y = -0.5 through the rectangle is outside then inside, hence entered, and the way
    // back is left.
    case SHAPE_GATE: {
        mRay const ray = LocalRay(query.m_ray);
        mPlane const plane{mVec3(0.0f, -1.0f, 0.0f), 0.0f};
        mRayVolHit hit;
        if (!ray.Intersect(plane, &hit, false, true))
            return false;
        // The second size value spans local Z here, unlike the box. The negated comparisons also
        // turn a NaN hit point into a miss.
        if (!(std::fabs(hit.point.x) <= m_size.x * 0.5f) || !(std::fabs(hit.point.z) <= m_size.y * 0.5f))
            return false;
        *pbFromInside = LocalPoint(query.m_from).y <= 0.0f;
        *pbToInside = LocalPoint(query.m_to).y <= 0.0f;
        return true;
    }
    // An unknown shape leaves both answers false, and QueryVolumeType then adds it to no list.
    default: return true;
    }
}

void eVolume::QueryVolumeType(eVolumeQuery* pQuery) const
{
    bool bOld, bNew;
    if (!ClassifyPoints(*pQuery, &bOld, &bNew))
        return;
    if (bNew && !bOld) {
        Append(pQuery->m_pEntered, pQuery->m_nEntered, this);
    } else if (bOld && !bNew) {
        Append(pQuery->m_pLeft, pQuery->m_nLeft, this);
    } else if (bOld && bNew) {
        // With both flags set, a volume holding both ends is listed as entered and left but not as
        // inside. With FLAG_INSIDE_AS_ENTERED alone it is listed as inside and entered.
        if (!(pQuery->m_nFlags & eVolumeQuery::FLAG_INSIDE_AS_LEFT))
            Append(pQuery->m_pInside, pQuery->m_nInside, this);
        if (pQuery->m_nFlags & eVolumeQuery::FLAG_INSIDE_AS_ENTERED)
            Append(pQuery->m_pEntered, pQuery->m_nEntered, this);
        if (pQuery->m_nFlags & eVolumeQuery::FLAG_INSIDE_AS_LEFT)
            Append(pQuery->m_pLeft, pQuery->m_nLeft, this);
    } else if (m_nShape == SHAPE_SPHERE || m_nShape == SHAPE_BOX) {
        // Both ends outside: the step may still have passed through. A step
        // of no length passed through nothing (the box test would take it
        // as a ray without end).
        mRay const ray = LocalRay(pQuery->m_ray);
        bool bThrough = false;
        if (ray.length > 0.0f) {
            if (m_nShape == SHAPE_SPHERE) {
                bThrough = ray.Intersect(mSphere(mVec3(0.0f, 0.0f, 0.0f), m_fRadius));
            } else {
                mBox box;
                // The ray is already in the volume's frame, so the box is centred on the origin:
                // size 4 spans -2 to 2.
                box.max.Set(m_size.x * 0.5f, m_size.y * 0.5f, m_size.z * 0.5f);
                box.min.Set(-box.max.x, -box.max.y, -box.max.z);
                bThrough = ray.Intersect(box);
            }
        }
        if (bThrough) {
            Append(pQuery->m_pEntered, pQuery->m_nEntered, this);
            Append(pQuery->m_pLeft, pQuery->m_nLeft, this);
        }
    }
}
