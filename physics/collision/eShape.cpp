/*
 * Supplies what collision shapes share: the stored base block, the minimum axis, fallback answers
 * to optional queries and the default half of the pair dispatch. A derived class's block wraps the
 * one written here, and its reader calls Read from within, then restores the old base fields if
 * its own part fails. The fallbacks report nothing rather than fail, so a class overrides just
 * those it can answer. The typed Collide forms send each partner class to a pair test and turn the
 * normals when this shape had to go first.
 */
#include "physics/collision/eShape.h"

#include "math/mBox.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eSphereShape.h"
#include "physics/eCollisionInfo.h"
#include "world/eGeom.h"

C_TYPE_DEFINE(eShape, cBase, .m_nTypeId = 551);

namespace {

// The component order is part of the stored format and must match ReadVec.
void WriteVec(cWriteBlock& block, mVec3 const& v)
{
    block.Write(v.x);
    block.Write(v.y);
    block.Write(v.z);
}

void ReadVec(cReadBlock& block, mVec3& v)
{
    block.Read(v.x);
    block.Read(v.y);
    block.Read(v.z);
}

} // namespace

void eShape::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    m_name.Write(block);
    // Written as int because Read takes both indices back through int variables; the two widths
    // must agree.
    block.Write(static_cast<int>(m_nSurfaceIndex));
    block.Write(static_cast<int>(m_nNodeIndex));
    WriteVec(block, m_localFrame.position);
    WriteVec(block, m_localFrame.right);
    WriteVec(block, m_localFrame.forward);
    WriteVec(block, m_localFrame.up);
    block.End();
}

bool eShape::Read(cFile& file, cMemPool*)
{
    // Failures are counted from here, so an earlier failure elsewhere in the file does not condemn
    // this block: 3 before and 3 after still passes.
    uint32_t const nFailures = file.GetFailureCount();
    // Everything is read into temporaries, so a damaged block cannot leave the shape half changed.
    cName name;
    int surface = 0, node = 0;
    mOCS frame;
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1) {
            // The rest of an unknown version is passed over, so that reading can go on after the
            // block.
            block.Skip();
            return false;
        }
        name.Read(block);
        block.Read(surface);
        block.Read(node);
        ReadVec(block, frame.position);
        ReadVec(block, frame.right);
        ReadVec(block, frame.forward);
        ReadVec(block, frame.up);
    }
    // Tested outside the braces, once the block object has been destroyed, so that a failure noted
    // while closing it counts too.
    if (file.GetFailureCount() != nFailures)
        return false;
    m_name = name;
    m_nSurfaceIndex = surface;
    m_nNodeIndex = node;
    // The bounding radius and minimum axis are not stored in this block; the derived class has to
    // set them after its sizes are known.
    m_localFrame = frame;
    return true;
}

void eShape::ComputeMinAxis()
{
    mBox box;
    // GetAABB is virtual, so the derived sizes must be set before this call. The identity frame
    // measures the shape along its own axes: extents 1, 1 and 3 give a smallest of 1 and a result
    // of 0.49.
    GetAABB(&box, mOCS::Identity());
    float smallest = box.max.x - box.min.x;
    float const y = box.max.y - box.min.y;
    float const z = box.max.z - box.min.z;
    smallest = y < smallest ? y : smallest;
    smallest = z < smallest ? z : smallest;
    m_fMinAxis = 0.49f * smallest;
}

eSurface const* eShape::SurfaceOf(eCollisionInfo const& info)
{
    return info.m_pGeom ? info.m_pGeom->GetSurface(info.m_nSurface) : nullptr;
}

cBase const* eShape::OwnerOf(eCollisionInfo const& info) { return info.m_pGeom ? info.m_pGeom->GetOwner() : nullptr; }

bool eShape::Negated(bool bResult, eCollisionContactInfo* pInfo)
{
    // The pair test has already run as the argument of this call, so its contacts are in the
    // record; on false the record is left alone.
    if (bResult)
        pInfo->NegateNormals();
    return bResult;
}

// ---------------------------------------------------------------------------
// Defaults

eSweptVolumeCollisionHandler* eShape::GetCollisionHandler(mCollideInfo const&) const { return nullptr; }

eEmbedVolumeCollisionHandler* eShape::GetCollisionHandler(mVec3 const&) const { return nullptr; }

// The centre is not written, so it keeps whatever the caller put there.
void eShape::GetVolumeUnderPlane(eDragAreaUtil*, mPlane const&, mOCS const&, float* pVolume, mVec3*) const
{
    *pVolume = 0.0f;
}

void eShape::GetProjectedMinMax(mVec3 const&, mOCS const&, float* pMin, float* pMax) const
{
    *pMin = 0.0f;
    *pMax = 0.0f;
}

void eShape::GetSupport(mVec3 const&, mOCS const&, mVec3* pPoint) const { pPoint->Set(0.0f, 0.0f, 0.0f); }

void eShape::GetSupport(mVec3 const&, mOCS const&, eCollisionSupport*) const {}

bool eShape::NeedsRollingFriction(float* pRadius) const
{
    *pRadius = 0.0f;
    return false;
}

// The base's typed halves: convex partners go to the generic test, whose
// normals already point from its second shape (the argument) toward its
// first; the tests against shapes made of parts take this shape first.

bool eShape::Collide(eBoxShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    // This shape goes first and the argument second, and the generic test's normals run from
    // second to first, so no turning is needed, unlike in the part-based tests below.
    return eCollision::GenericConvexCollide(this, pOther, frame, otherFrame, pInfo);
}

bool eShape::Collide(eSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return eCollision::GenericConvexCollide(this, pOther, frame, otherFrame, pInfo);
}

bool eShape::Collide(eCapsuleShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return eCollision::GenericConvexCollide(this, pOther, frame, otherFrame, pInfo);
}

bool eShape::Collide(eCylinderShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return eCollision::GenericConvexCollide(this, pOther, frame, otherFrame, pInfo);
}

bool eShape::Collide(eConvexHullShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return eCollision::GenericConvexCollide(this, pOther, frame, otherFrame, pInfo);
}

bool eShape::Collide(eMultiSphereShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    // The test's normals run from this shape toward the multi-sphere, the reverse of what a typed
    // half must return.
    return Negated(eCollision::ShapeMultiSphere(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eShape::Collide(eCompoundShape const* pOther, int, int, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::ShapeCompound(this, pOther, frame, otherFrame, pInfo), pInfo);
}

bool eShape::Collide(eMeshShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    // The argument's part number is passed on because a mesh is tested one piece at a time; this
    // shape has no parts, so its own number is dropped.
    return Negated(eCollision::ShapeMesh(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}

bool eShape::Collide(eHeightmapShape const* pOther, int, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                     eCollisionContactInfo* pInfo) const
{
    return Negated(eCollision::ShapeHeightmap(this, pOther, nOtherPart, frame, otherFrame, pInfo), pInfo);
}
