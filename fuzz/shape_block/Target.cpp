// Collision shapes read as polymorphic members: a holder's block of up to
// four members, each created by its stored type id (sphere, box, triangle,
// capsule, cylinder, convex hull, mesh, multi-sphere, or any other class,
// which is not a shape and is left alone) and read by its own class.
//
// Input: the file. Each shape that was read is queried as the physics and
// the character mover use it: bounds under a turned frame, projection,
// point and feature supports along a set of directions, a ray and a sphere
// cast, swept and embedded contacts, mass, volume under a plane with a drag
// collector, the pair tests against a box and a sphere in both orders, and
// the handlers of shapes that sweep. A shape whose read succeeded must have a finite,
// non-negative radius (a triangle's stays as built; a heightmap shape keeps
// the unset -1, since its extent is its heightmap template's, which the
// shape's block does not hold), and every query must stay inside its fixed
// records. Everything is deleted: the pool must be as
// it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "math/mBox.h"
#include "math/mCollideInfo.h"
#include "math/mPlane.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCompoundShape.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eDragAreaUtil.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/collision/eTriangleShape.h"
#include "physics/eCollisionHandler.h"
#include "physics/eCollisionInfo.h"

#include <cmath>
#include <memory>

namespace {

constexpr char const* kInputPath = "Fuzz/shapes.bin";
constexpr int kMaxMembers = 4;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz shapes", 256 * 1024, 0);
    return s_pool;
}

void ExerciseShape(eShape const& shape, bool bRead)
{
    if (bRead && !shape.IsA(eTriangleShape::Type()) && !shape.IsA(eHeightmapShape::Type()))
        FuzzCheck(std::isfinite(shape.GetRadius()) && shape.GetRadius() >= 0.0f,
                  "a shape that read has a radius that is not finite and non-negative");

    mOCS frame = mOCS::Identity();
    frame.right = mVec3(0.6f, 0.8f, 0.0f);
    frame.forward = mVec3(-0.8f, 0.6f, 0.0f);
    frame.position = mVec3(1.0f, -2.0f, 0.5f);
    mBox box;
    shape.GetAABB(&box, frame);
    float lo, hi;
    mVec3 const dirs[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0.7071068f, 0.7071068f, 0}, {0.6f, 0.48f, 0.64f}};
    for (mVec3 const& d : dirs) {
        shape.GetProjectedMinMax(d, frame, &lo, &hi);
        mVec3 p;
        shape.GetSupport(d, frame, &p);
        auto pSupport = std::make_unique<eCollisionSupport>();
        pSupport->Begin();
        shape.GetSupport(d, frame, pSupport.get());
        FuzzCheck(pSupport->kind >= 0 && pSupport->kind <= 4, "a feature of no kind");
        FuzzCheck(pSupport->numIndices >= 0 && pSupport->numIndices <= eCollisionSupport::kMaxPoints &&
                      pSupport->numPoints >= 0 && pSupport->numPoints <= eCollisionSupport::kMaxPoints,
                  "a feature larger than its record");
        for (int i = 0; i < pSupport->numIndices; ++i)
            FuzzCheck(pSupport->indices[i] >= 0 && pSupport->indices[i] < pSupport->numPoints,
                      "a feature index outside its points");
    }

    eCollisionInfo const info;
    mVec3 point, normal;
    float t = 0.0f;
    shape.CastRay(mRay{{-5, 0.1f, 0.2f}, {1, 0, 0}, 10}, info, &point, &normal, &t);
    mSphere const sphere(mVec3(0.3f, 0.2f, 5.0f), 0.5f);
    mCollideInfo const move{sphere.GetCenter(), {0.3f, 0.2f, -5.0f}, {0, 0, -1}, 10};
    shape.CastSphere(sphere, move, info, &point, &normal, &t);
    auto pCollector = std::make_unique<eContactCollector>();
    pCollector->Clear();
    pCollector->dir = move.dir;
    pCollector->length = move.length;
    pCollector->toWorld = frame;
    shape.GetSweptContacts(1, &sphere, &move, info, pCollector.get());
    shape.GetEmbedContacts(1, &sphere, info, pCollector.get());
    for (int k = 0; k < eContactCollector::kNumKinds; ++k)
        FuzzCheck(pCollector->count[k] >= 0 && pCollector->count[k] <= eContactCollector::kMaxContacts,
                  "a contact kind past its 32");

    mVec3 inertia;
    shape.GetInertialTensor(2.0f, &inertia);
    (void)shape.GetVolume();
    auto pDrag = std::make_unique<eDragAreaUtil>();
    pDrag->frame = frame;
    pDrag->extraArea = 0.0f;
    pDrag->triangleCount = 0;
    float volume = 0.0f;
    mVec3 centre(0, 0, 0);
    shape.GetVolumeUnderPlane(pDrag.get(), mPlane{{0.0f, 0.6f, 0.8f}, 0.25f}, frame, &volume, &centre);
    FuzzCheck(pDrag->triangleCount >= 0 && pDrag->triangleCount <= eDragAreaUtil::kMaxTriangles,
              "drag triangles past their 256");
    (void)pDrag->ComputeDrag(mVec3(0, 0, -1));

    // The pair step: against a box and a sphere overlapping the shape's
    // frame, in both orders, through the real pair tests.
    eBoxShape crate(nullptr);
    crate.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
    eSphereShape ball(nullptr);
    ball.SetRadius(0.75f);
    mOCS near = frame;
    near.position.AddScaled(mVec3(0.3f, 0.2f, 0.1f), 1.0f);
    auto pInfo = std::make_unique<eCollisionContactInfo>();
    for (eShape const* pPartner : {static_cast<eShape const*>(&crate), static_cast<eShape const*>(&ball)}) {
        for (bool bFirst : {true, false}) {
            pInfo->separated = false;
            pInfo->count = 0;
            if (bFirst)
                shape.Collide(pPartner, 0, 0, frame, near, pInfo.get());
            else
                pPartner->Collide(&shape, 0, 0, near, frame, pInfo.get());
            FuzzCheck(pInfo->count >= 0 && pInfo->count <= eCollisionContactInfo::kMaxContacts,
                      "a pair test past its 32 contacts");
        }
    }

    if (shape.CanSweep()) {
        (void)shape.GetCollisionHandler(move);
        if (auto* pRow = dynamic_cast<eMultiSphereRow const*>(shape.GetCollisionHandler(move.start)))
            FuzzCheck(pRow->m_nSpheres >= 2 && pRow->m_nSpheres <= eMultiSphereRow::kMaxSpheres,
                      "a row of spheres outside 2 to 4");
    }
    if (auto const* pRow = dcast<eMultiSphereShape const*>(&shape); pRow && bRead)
        FuzzCheck(pRow->m_fSphereRadius > 0.0f && pRow->GetSphereCount() >= 2 &&
                      pRow->GetSphereCount() <= eMultiSphereShape::kMaxSpheres,
                  "a multi-sphere read with no radius or a row outside 2 to 4");
    if (auto const* pCompound = dcast<eCompoundShape const*>(&shape); pCompound && bRead) {
        FuzzCheck(pCompound->GetChildCount() <= eCompoundShape::kMaxChildren, "a compound read past 256 children");
        for (int i = 0; i < pCompound->GetChildCount(); ++i)
            FuzzCheck(pCompound->GetChild(i) && pCompound->GetChild(i)->IsA(eShape::Type()),
                      "a compound read with a child that is no shape");
    }
    if (auto const* pHull = dcast<eConvexHullShape const*>(&shape)) {
        // A hull that read is whole: every local feature stays in its points.
        auto pSupport = std::make_unique<eCollisionSupport>();
        for (mVec3 const& d : dirs) {
            pSupport->Begin();
            pHull->GetLocalSupport(d, pSupport.get());
            for (int i = 0; i < pSupport->numIndices; ++i)
                FuzzCheck(pSupport->indices[i] >= 0 && pSupport->indices[i] < pSupport->numPoints,
                          "a hull feature index outside its vertices");
        }
        if (bRead)
            FuzzCheck(pHull->GetFaceCount() > 0 && pHull->m_vertices.GetSize() > 0, "a hull read without a face");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        FuzzDisc::Put(kInputPath, pData, nSize);
        cBase* pMembers[kMaxMembers] = {};
        bool bRead[kMaxMembers] = {};
        {
            cFile file;
            if (file.Open(kInputPath)) {
                cReadBlock holder(file, 1, true);
                for (int i = 0; i < kMaxMembers; ++i) {
                    uint32_t const nFailures = file.GetFailureCount();
                    bRead[i] = holder.ReadBase(&pool, nullptr, pMembers[i]) && file.GetFailureCount() == nFailures;
                }
            }
            file.Close(true);
        }
        for (int i = 0; i < kMaxMembers; ++i) {
            if (auto const* pShape = dcast<eShape const*>(pMembers[i]))
                ExerciseShape(*pShape, bRead[i]);
            delete pMembers[i];
        }
    }
    return 0;
}
