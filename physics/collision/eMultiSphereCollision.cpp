// The pair tests of multi-sphere shapes: each sphere of the row is tested
// as a temporary sphere shape through the ordinary double dispatch, its
// normals brought into the pair's orientation (first shape toward second),
// its contacts tagged with the sphere's index and appended to the caller's
// record while it holds fewer than 32. The result is whether any sphere's
// test reported contact in this call.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "physics/collision/eSphereShape.h"

#include <cstdint>

namespace {

// Sphere i of a multi-sphere as a sphere shape of its radius, placed by
// the multi-sphere's frame moved along that frame's up row by the sphere's
// offset.
struct PartSphere {
    PartSphere(eMultiSphereShape const& shape, int i, mOCS const& shapeFrame) : frame(shapeFrame)
    {
        mSphere const& s = shape.GetSphere(i);
        sphere.SetRadius(s.GetRadius());
        frame.position.AddScaled(shapeFrame.position, shapeFrame.up, s.GetCenter().z);
    }

    eSphereShape sphere{nullptr};
    mOCS frame;
};

// The part key of a contact: both indices truncated to 8 bits.
uint16_t PartKey(int high, int low) { return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }

// Runs one part's test into a fresh record and, when it reports contact,
// appends what it found to the caller's, normals turned round and keyed.
template <class PartTest>
bool RunPart(uint16_t key, eCollisionContactInfo* pInfo, PartTest test)
{
    eCollisionContactInfo local;
    local.separated = false;
    local.count = 0;
    if (!test(&local))
        return false;
    local.NegateNormals();
    for (int k = 0; k < local.count && pInfo->count < eCollisionContactInfo::kMaxContacts; ++k) {
        eCollisionContactInfo::Contact& c = pInfo->contacts[pInfo->count++];
        c = local.contacts[k];
        c.partKey = key;
    }
    return true;
}

// Every sphere of the multi-sphere in order, test(sphere, its frame, the
// local record) giving normals from the other shape toward the sphere.
template <class PartTest>
bool EachSphere(eMultiSphereShape const& shape, mOCS const& frame, eCollisionContactInfo* pInfo, PartTest test)
{
    bool bAny = false;
    for (int i = 0; i < shape.GetSphereCount(); ++i) {
        PartSphere const part(shape, i, frame);
        bAny |= RunPart(PartKey(0, i), pInfo,
                        [&](eCollisionContactInfo* pLocal) { return test(part.sphere, part.frame, pLocal); });
    }
    return bAny;
}

// The multi-sphere second: the first shape receives each sphere typed
// (box, sphere), normals from the sphere toward it, turned round.
template <class First>
bool FirstReceives(First const* pFirst, eMultiSphereShape const* pShape, mOCS const& firstFrame, mOCS const& frame,
                   eCollisionContactInfo* pInfo)
{
    return EachSphere(*pShape, frame, pInfo, [&](eSphereShape const& sphere, mOCS const& at, auto* pLocal) {
        return pFirst->Collide(&sphere, 0, 0, firstFrame, at, pLocal);
    });
}

bool ShapeMultiSphereTest(eShape const* pShape, eMultiSphereShape const* pMulti, mOCS const& shapeFrame,
                          mOCS const& frame, eCollisionContactInfo* pInfo)
{
    // The sphere's untyped Collide gives normals from the sphere toward the
    // shape: turned round, from the shape toward the multi-sphere.
    return EachSphere(*pMulti, frame, pInfo, [&](eSphereShape const& sphere, mOCS const& at, auto* pLocal) {
        return sphere.Collide(pShape, 0, 0, at, shapeFrame, pLocal);
    });
}

// The multi-sphere first: each sphere receives the other shape typed,
// normals from the other toward the sphere, turned round.
template <class Second>
bool SphereReceives(eMultiSphereShape const* pMulti, Second const* pSecond, mOCS const& frame, mOCS const& secondFrame,
                    eCollisionContactInfo* pInfo)
{
    return EachSphere(*pMulti, frame, pInfo, [&](eSphereShape const& sphere, mOCS const& at, auto* pLocal) {
        return sphere.Collide(pSecond, 0, 0, at, secondFrame, pLocal);
    });
}

// The same against one piece of a soup (mesh list, heightmap tile): the
// sphere's index replaces the triangle number in the key.
template <class Soup>
bool SphereReceivesPiece(eMultiSphereShape const* pMulti, Soup const* pSoup, int nPiece, mOCS const& frame,
                         mOCS const& soupFrame, eCollisionContactInfo* pInfo)
{
    return EachSphere(*pMulti, frame, pInfo, [&](eSphereShape const& sphere, mOCS const& at, auto* pLocal) {
        return sphere.Collide(pSoup, 0, nPiece, at, soupFrame, pLocal);
    });
}

// Every sphere of the first against every sphere of the second, the first
// outer; the first's sphere receives, keyed (first index, second index).
bool MultiSphereMultiSphereTest(eMultiSphereShape const* pA, eMultiSphereShape const* pB, mOCS const& frameA,
                                mOCS const& frameB, eCollisionContactInfo* pInfo)
{
    bool bAny = false;
    for (int i = 0; i < pA->GetSphereCount(); ++i) {
        PartSphere const a(*pA, i, frameA);
        for (int j = 0; j < pB->GetSphereCount(); ++j) {
            PartSphere const b(*pB, j, frameB);
            bAny |= RunPart(PartKey(i, j), pInfo, [&](eCollisionContactInfo* pLocal) {
                return a.sphere.Collide(&b.sphere, 0, 0, a.frame, b.frame, pLocal);
            });
        }
    }
    return bAny;
}

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.BoxMultiSphere = FirstReceives<eBoxShape>;
    tests.SphereMultiSphere = FirstReceives<eSphereShape>;
    tests.ShapeMultiSphere = ShapeMultiSphereTest;
    tests.MultiSphereCapsule = SphereReceives<eCapsuleShape>;
    tests.MultiSphereConvexHull = SphereReceives<eConvexHullShape>;
    tests.MultiSphereMultiSphere = MultiSphereMultiSphereTest;
    tests.MultiSphereMesh = SphereReceivesPiece<eMeshShape>;
    tests.MultiSphereHeightmap = SphereReceivesPiece<eHeightmapShape>;
    return true;
}();

} // namespace
