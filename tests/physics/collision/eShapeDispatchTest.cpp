// The typed halves of the capsule, cylinder and convex hull: which pair test
// each pairing reaches, in which order, and which way its normals end up.
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eSphereShape.h"
#include "tests/fixtures/MathApprox.h"

#include <gtest/gtest.h>

namespace {

// The pair tests replaced by recorders for as long as the fixture lives:
// each stores one contact with the normal +X, which for the named tests
// points from their first shape to their second and for the generic test
// from its second to its first.
class eShapeKindsDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = eCollision::s_pairTests;
        eCollisionPairTests& t = eCollision::s_pairTests;
        t.BoxCapsule = &Recorded<eBoxShape, eCapsuleShape>;
        t.BoxConvexHull = &Recorded<eBoxShape, eConvexHullShape>;
        t.SphereCapsule = &Recorded<eSphereShape, eCapsuleShape>;
        t.SphereConvexHull = &Recorded<eSphereShape, eConvexHullShape>;
        t.CapsuleCapsule = &Recorded<eCapsuleShape, eCapsuleShape>;
        t.CapsuleConvexHull = &Recorded<eCapsuleShape, eConvexHullShape>;
        t.ConvexHullConvexHull = &Recorded<eConvexHullShape, eConvexHullShape>;
        t.GenericConvexCollide = &Recorded<eShape, eShape>;
        ASSERT_TRUE(m_hull.MakeCylinder(1, 1));
        ASSERT_TRUE(m_otherHull.MakeCylinder(1, 1));
        ASSERT_TRUE(m_cylinder.Set(1, 1));
    }
    void TearDown() override { eCollision::s_pairTests = m_saved; }

    template <class A, class B>
    static bool Recorded(A const* a, B const* b, mOCS const& frameA, mOCS const&, eCollisionContactInfo* info)
    {
        s_pFirst = a;
        s_pSecond = b;
        s_firstFrame = frameA.position;
        info->contacts[info->count].normal = mVec3(1, 0, 0);
        ++info->count;
        return true;
    }

    static inline void const* s_pFirst;
    static inline void const* s_pSecond;
    static inline mVec3 s_firstFrame;

    eCollisionPairTests m_saved;
    eBoxShape m_box{nullptr};
    eSphereShape m_sphere{nullptr};
    eCapsuleShape m_capsule{nullptr};
    eCapsuleShape m_otherCapsule{nullptr};
    eCylinderShape m_cylinder{nullptr};
    eConvexHullShape m_hull{nullptr};
    eConvexHullShape m_otherHull{nullptr};
};

TEST_F(eShapeKindsDispatchTest, EveryPairingReachesItsTestWithNormalsFromCallerToPartner)
{
    struct Case {
        char const* name;
        eShape const* pCaller;
        eShape const* pPartner;
        // The test's first shape, and the sign of the normal it reports.
        eShape const* pFirst;
        float sign;
    };
    Case const cases[] = {
        {"capsule, box", &m_capsule, &m_box, &m_box, -1},
        {"box, capsule", &m_box, &m_capsule, &m_box, 1},
        {"capsule, sphere", &m_capsule, &m_sphere, &m_sphere, -1},
        {"sphere, capsule", &m_sphere, &m_capsule, &m_sphere, 1},
        {"capsule, capsule", &m_capsule, &m_otherCapsule, &m_capsule, 1},
        {"capsule, hull", &m_capsule, &m_hull, &m_capsule, 1},
        {"hull, capsule", &m_hull, &m_capsule, &m_capsule, -1},
        {"hull, box", &m_hull, &m_box, &m_box, -1},
        {"box, hull", &m_box, &m_hull, &m_box, 1},
        {"hull, sphere", &m_hull, &m_sphere, &m_sphere, -1},
        {"sphere, hull", &m_sphere, &m_hull, &m_sphere, 1},
        {"hull, hull", &m_hull, &m_otherHull, &m_hull, 1},
        // No named test for a cylinder: the generic one, receiver first.
        {"capsule, cylinder", &m_capsule, &m_cylinder, &m_cylinder, 1},
        {"cylinder, capsule", &m_cylinder, &m_capsule, &m_capsule, 1},
        {"hull, cylinder", &m_hull, &m_cylinder, &m_cylinder, 1},
        {"cylinder, hull", &m_cylinder, &m_hull, &m_hull, 1},
        {"cylinder, box", &m_cylinder, &m_box, &m_box, 1},
    };
    mOCS callerFrame = mOCS::Identity();
    callerFrame.position = mVec3(1, 0, 0);
    mOCS partnerFrame = mOCS::Identity();
    partnerFrame.position = mVec3(2, 0, 0);
    for (Case const& c : cases) {
        s_pFirst = s_pSecond = nullptr;
        eCollisionContactInfo info{};
        ASSERT_TRUE(c.pCaller->Collide(c.pPartner, 0, 0, callerFrame, partnerFrame, &info)) << c.name;
        ASSERT_EQ(info.count, 1) << c.name;
        EXPECT_EQ(s_pFirst, c.pFirst) << c.name;
        EXPECT_EQ(s_pSecond, c.pFirst == c.pCaller ? c.pPartner : c.pCaller) << c.name;
        mVec3 const& firstFrame = c.pFirst == c.pCaller ? callerFrame.position : partnerFrame.position;
        EXPECT_TRUE(VecNear(s_firstFrame, firstFrame)) << c.name;
        EXPECT_TRUE(VecNear(info.contacts[0].normal, mVec3(c.sign, 0, 0))) << c.name;
    }
}

} // namespace
