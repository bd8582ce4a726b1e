// The pair tests of compounds: each child is tested on its own through the
// shapes' double dispatch, into a fresh record, and its contacts are tagged
// with the child they came from and appended to the caller's record. When
// no child touches, the tests against convex shapes leave a separating axis
// found against the compound's box.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eCompoundShape.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "physics/collision/eSphereShape.h"

namespace {

constexpr int kBooleanGJKIterations = 100;

// A part key from two indices, each truncated to 8 bits.
uint16_t PartKey(int high, int low) { return static_cast<uint16_t>(((high & 0xFF) << 8) | (low & 0xFF)); }

// The fresh record of one part test.
eCollisionContactInfo FreshInfo()
{
    eCollisionContactInfo info;
    info.separated = false;
    info.count = 0;
    return info;
}

// Appends the part's contacts to the caller's record while it holds fewer
// than 32, each key made from the key the part's test left by key().
template <class Key>
void Append(eCollisionContactInfo const& part, Key key, eCollisionContactInfo* pInfo)
{
    for (int k = 0; k < part.count && pInfo->count < eCollisionContactInfo::kMaxContacts; ++k) {
        eCollisionContactInfo::Contact& c = pInfo->contacts[pInfo->count++];
        c = part.contacts[k];
        c.partKey = key(part.contacts[k].partKey);
    }
}

void StoreAxis(mVec3 axis, eCollisionContactInfo* pInfo)
{
    axis.Normalize();
    pInfo->separatingAxis = axis;
    pInfo->separated = true;
}

// The fallbacks: an axis between the shape and the compound's box, by the
// separating-axis search or by boolean GJK. A compound without children has
// no box to be apart from.
void AxisAgainstBox(eShape const* pShape, eCompoundShape const* pCompound, mOCS const& frame, mOCS const& compoundFrame,
                    bool bGJK, eCollisionContactInfo* pInfo)
{
    if (pCompound->GetChildCount() == 0)
        return;
    eBoxShape box(nullptr);
    mOCS boxFrame;
    pCompound->GetBoxShape(compoundFrame, &box, &boxFrame);
    mVec3 axis(0, 0, 0);
    if (bGJK) {
        if (!eCollision::GJK(pShape, &box, frame, boxFrame, false, kBooleanGJKIterations, nullptr, &axis, nullptr,
                             nullptr) &&
            axis.Dot(axis) > 0.0f)
            StoreAxis(axis, pInfo);
    } else if (eCollision::GetSeperationAxis(pShape, &box, frame, boxFrame, &axis)) {
        StoreAxis(axis, pInfo);
    }
}

// The first shape receives each child through its untyped Collide; the
// key is the child index, or (bKeepKeys) what the child's test left.
bool ShapeAgainstChildren(eShape const* pShape, eCompoundShape const* pCompound, mOCS const& frame,
                          mOCS const& compoundFrame, bool bKeepKeys, eCollisionContactInfo* pInfo)
{
    bool bAny = false;
    int const n = pCompound->GetChildCount();
    for (int j = 0; j < n; ++j) {
        mOCS childFrame;
        pCompound->GetChildFrame(j, compoundFrame, &childFrame);
        eCollisionContactInfo part = FreshInfo();
        if (!pShape->Collide(pCompound->GetChild(j), 0, 0, frame, childFrame, &part))
            continue;
        bAny = true;
        Append(
            part, [&](uint16_t key) { return bKeepKeys ? key : PartKey(0, j); }, pInfo);
    }
    return bAny;
}

template <bool bGJK, bool bKeepKeys>
bool ConvexCompoundTest(eShape const* pShape, eCompoundShape const* pCompound, mOCS const& frame,
                        mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    if (ShapeAgainstChildren(pShape, pCompound, frame, compoundFrame, bKeepKeys, pInfo))
        return true;
    AxisAgainstBox(pShape, pCompound, frame, compoundFrame, bGJK, pInfo);
    return false;
}

bool BoxCompoundTest(eBoxShape const* pBox, eCompoundShape const* pCompound, mOCS const& frame,
                     mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    return ConvexCompoundTest<false, false>(pBox, pCompound, frame, compoundFrame, pInfo);
}

bool SphereCompoundTest(eSphereShape const* pSphere, eCompoundShape const* pCompound, mOCS const& frame,
                        mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    return ConvexCompoundTest<true, false>(pSphere, pCompound, frame, compoundFrame, pInfo);
}

bool CapsuleCompoundTest(eCapsuleShape const* pCapsule, eCompoundShape const* pCompound, mOCS const& frame,
                         mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    return ConvexCompoundTest<false, false>(pCapsule, pCompound, frame, compoundFrame, pInfo);
}

// The hull and the generic shape keep the keys their child tests left.
bool ConvexHullCompoundTest(eConvexHullShape const* pHull, eCompoundShape const* pCompound, mOCS const& frame,
                            mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    return ConvexCompoundTest<false, true>(pHull, pCompound, frame, compoundFrame, pInfo);
}

bool ShapeCompoundTest(eShape const* pShape, eCompoundShape const* pCompound, mOCS const& frame,
                       mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    return ConvexCompoundTest<true, true>(pShape, pCompound, frame, compoundFrame, pInfo);
}

// Child i of the first receives child j of the second, i outer; apart, the
// axis between the two compounds' boxes.
bool CompoundCompoundTest(eCompoundShape const* pA, eCompoundShape const* pB, mOCS const& frameA, mOCS const& frameB,
                          eCollisionContactInfo* pInfo)
{
    bool bAny = false;
    int const nA = pA->GetChildCount();
    int const nB = pB->GetChildCount();
    for (int i = 0; i < nA; ++i) {
        mOCS childA;
        pA->GetChildFrame(i, frameA, &childA);
        for (int j = 0; j < nB; ++j) {
            mOCS childB;
            pB->GetChildFrame(j, frameB, &childB);
            eCollisionContactInfo part = FreshInfo();
            if (!pA->GetChild(i)->Collide(pB->GetChild(j), 0, 0, childA, childB, &part))
                continue;
            bAny = true;
            Append(
                part, [&](uint16_t) { return PartKey(i, j); }, pInfo);
        }
    }
    if (bAny || nA == 0 || nB == 0)
        return bAny;
    eBoxShape boxA(nullptr);
    mOCS boxFrameA;
    pA->GetBoxShape(frameA, &boxA, &boxFrameA);
    AxisAgainstBox(&boxA, pB, boxFrameA, frameB, false, pInfo);
    return false;
}

// Each child receives the soup through its typed Collide (normals from the
// soup toward the child, so turned round); the key's high byte is the
// child, its low byte what the child's test left (the triangle number).
template <class Soup>
bool CompoundSoupTest(eCompoundShape const* pCompound, Soup const* pSoup, int nPiece, mOCS const& compoundFrame,
                      mOCS const& soupFrame, eCollisionContactInfo* pInfo)
{
    bool bAny = false;
    int const n = pCompound->GetChildCount();
    for (int j = 0; j < n; ++j) {
        mOCS childFrame;
        pCompound->GetChildFrame(j, compoundFrame, &childFrame);
        eCollisionContactInfo part = FreshInfo();
        if (!pCompound->GetChild(j)->Collide(pSoup, 0, nPiece, childFrame, soupFrame, &part))
            continue;
        bAny = true;
        part.NegateNormals();
        Append(
            part, [&](uint16_t key) { return PartKey(j, key); }, pInfo);
    }
    return bAny;
}

// Each sphere of the multi-sphere (outer) as a temporary sphere shape
// receives each child through its untyped Collide, keyed (sphere, child);
// apart, the axis between the multi-sphere's capsule and the box.
bool MultiSphereCompoundTest(eMultiSphereShape const* pMulti, eCompoundShape const* pCompound, mOCS const& frame,
                             mOCS const& compoundFrame, eCollisionContactInfo* pInfo)
{
    bool bAny = false;
    int const n = pCompound->GetChildCount();
    for (int i = 0; i < pMulti->GetSphereCount(); ++i) {
        eSphereShape sphere(nullptr);
        sphere.SetRadius(pMulti->GetSphere(i).GetRadius());
        mOCS sphereFrame = frame;
        sphereFrame.position.AddScaled(frame.position, frame.up, pMulti->GetSphere(i).GetCenter().z);
        for (int j = 0; j < n; ++j) {
            mOCS childFrame;
            pCompound->GetChildFrame(j, compoundFrame, &childFrame);
            eCollisionContactInfo part = FreshInfo();
            if (!sphere.Collide(pCompound->GetChild(j), 0, 0, sphereFrame, childFrame, &part))
                continue;
            bAny = true;
            Append(
                part, [&](uint16_t) { return PartKey(i, j); }, pInfo);
        }
    }
    if (bAny)
        return true;
    eCapsuleShape capsule(nullptr);
    capsule.Set(pMulti->m_fSphereRadius, pMulti->m_fHalfLength);
    AxisAgainstBox(&capsule, pCompound, frame, compoundFrame, true, pInfo);
    return false;
}

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.BoxCompound = BoxCompoundTest;
    tests.SphereCompound = SphereCompoundTest;
    tests.CapsuleCompound = CapsuleCompoundTest;
    tests.ConvexHullCompound = ConvexHullCompoundTest;
    tests.ShapeCompound = ShapeCompoundTest;
    tests.CompoundCompound = CompoundCompoundTest;
    tests.MultiSphereCompound = MultiSphereCompoundTest;
    tests.CompoundMesh = CompoundSoupTest<eMeshShape>;
    tests.CompoundHeightmap = CompoundSoupTest<eHeightmapShape>;
    return true;
}();

} // namespace
