/*
 * Checks the rules by which a collision pair is accepted, skipped, emptied and sorted, using small
 * scenes of bodies, surfaces and static geometry. A pair is filled in by hand: body A, then either
 * a body B or a static geometry with its shape and element number. CanCollide combines body flags,
 * collision masks and surfaces, and it marks sensor pairs as report-only. IsDisjoint depends on a
 * cached axis and on sleep flags, while contact records move between a pair and a shared static
 * free list. That list outlives a single test, so the test that fills it also empties it.
 */
#include "physics/dynamics/eCollisionPair.h"

#include "physics/collision/eBoxShape.h"
#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

namespace {

using Bodies = BroadphaseBodies;
using RB = eRigidBodyState;

constexpr uint16_t kSim = RB::FLAG_SIMULATED;
constexpr uint16_t kChar = RB::FLAG_CHARACTER;
constexpr uint16_t kSensor = RB::FLAG_SENSOR_CONTACT;
// Surfaces with this flag act as sensors: a body meets them only if it carries kSensor, and the
// accepted pair is then report-only.
constexpr uint32_t kSensorSurface = eSurface::FLAG_PASS_THROUGH;

// One pair of two bodies: their flags, masks and surfaces, and what the
// filter says.
struct CanCollideCase {
    char const* name;
    // A value of 0 means keyframed here: neither simulated nor a character, so the body's own mask
    // is not applied.
    uint16_t flagsA, flagsB;
    uint32_t maskA, maskB;
    // Collision bits and flags of the two bodies' surfaces; a surface mask
    // of 0 leaves the body without a surface.
    uint32_t surfaceA, surfaceB;
    uint32_t surfaceFlagsA, surfaceFlagsB;
    bool bExpected;
    // Compared only when bExpected is true; for a refused pair the flag is left unchecked.
    bool bReportOnly;
};

TEST(CollisionPairTest, CanCollideFiltersBodyPairsByKindMaskAndSensor)
{
    // Masks are tested crosswise, each against the other body's surface bits. With maskA 2 and
    // surfaceB 1, 2 & 1 is 0 and the pair is refused, while maskA 0 still passes when A is
    // keyframed.
    CanCollideCase const cases[] = {
        {"two simulated", kSim, kSim, 1, 1, 1, 1, 0, 0, true, false},
        {"neither simulated", kChar, 0, 1, 1, 1, 1, 0, 0, false, false},
        {"keyframed A is not filtered by its mask", 0, kSim, 0, 1, 1, 1, 0, 0, true, false},
        {"keyframed B is not filtered by its mask", kSim, 0, 1, 0, 1, 1, 0, 0, true, false},
        {"A's mask misses B's surface", kSim, kSim, 2, 1, 1, 1, 0, 0, false, false},
        {"B's mask misses A's surface", kSim, kSim, 1, 2, 1, 1, 0, 0, false, false},
        {"a character's mask filters", kChar, kSim, 2, 1, 1, 1, 0, 0, false, false},
        {"no surface on A", kSim, kSim, 1, 1, 0, 1, 0, 0, false, false},
        {"no surface on B", kSim, kSim, 1, 1, 1, 0, 0, 0, false, false},
        {"sensor B unseen without the flag", kSim, kSim, 1, 1, 1, 1, 0, kSensorSurface, false, false},
        {"sensor B, A has the flag", kSim | kSensor, kSim, 1, 1, 1, 1, 0, kSensorSurface, true, true},
        {"sensor A unseen by a simulated B without the flag", kSim, kSim, 1, 1, 1, 1, kSensorSurface, 0, false, false},
        {"sensor A, B has the flag", kSim, kSim | kSensor, 1, 1, 1, 1, kSensorSurface, 0, true, true},
        // The sensor test of A's surface concerns a driven body B only.
        {"sensor A, keyframed B", kSim, 0, 1, 1, 1, 1, kSensorSurface, 0, true, false},
        // ...while that of B's surface applies whatever A is.
        {"sensor B, keyframed A", 0, kSim, 1, 1, 1, 1, 0, kSensorSurface, false, false},
    };
    for (CanCollideCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // New bodies and a new pair for each row keep flags and surfaces of one case from leaking
        // into the next.
        Bodies bodies;
        eRigidBodyState* pA = bodies.AddSphere({0, 0, 0});
        eRigidBodyState* pB = bodies.AddSphere({0, 0, 0});
        pA->m_nFlags = c.flagsA;
        pB->m_nFlags = c.flagsB;
        pA->m_nCollisionMask = c.maskA;
        pB->m_nCollisionMask = c.maskB;
        pA->m_surface =
            c.surfaceA ? cHandleT<eSurface>(bodies.AddSurface(c.surfaceA, c.surfaceFlagsA)) : cHandleT<eSurface>();
        pB->m_surface =
            c.surfaceB ? cHandleT<eSurface>(bodies.AddSurface(c.surfaceB, c.surfaceFlagsB)) : cHandleT<eSurface>();
        eCollisionPair pair;
        pair.m_pBodyA = pA;
        pair.m_pBodyB = pB;
        EXPECT_EQ(pair.CanCollide(), c.bExpected);
        if (c.bExpected) {
            EXPECT_EQ(pair.HasFlags(eCollisionPair::FLAG_REPORT_ONLY), c.bReportOnly);
        }
    }
}

TEST(CollisionPairTest, BodiesOfOneModelCollideOnlyWhenBothSameModelMasksAllowIt)
{
    Bodies bodies;
    BodyGeom* pModel = bodies.AddGeom();
    eRigidBodyState* pA = bodies.AddSphere({0, 0, 0}, 0.5f, pModel);
    eRigidBodyState* pB = bodies.AddSphere({0, 0, 0}, 0.5f, pModel);
    // Each body's index selects the bit that the other body's mask must hold: A needs bit 3 for B,
    // and B needs bit 0 for A.
    pA->m_nIndex = 0;
    pB->m_nIndex = 3;
    struct {
        uint32_t maskA, maskB;
        // Masks of 8 and 0 fail because only A agrees, 0 and 1 fail because only B does, and 8 and
        // 1 pass.
        bool bExpected;
    } const cases[] = {{0, 0, false}, {1u << 3, 0, false}, {0, 1, false}, {1u << 3, 1, true}, {~0u, ~0u, true}};
    for (auto const& c : cases) {
        pA->m_nSameModelMask = c.maskA;
        pB->m_nSameModelMask = c.maskB;
        eCollisionPair pair;
        pair.m_pBodyA = pA;
        pair.m_pBodyB = pB;
        EXPECT_EQ(pair.CanCollide(), c.bExpected) << c.maskA << " " << c.maskB;
    }
}

// Static pairs: the other side's surface comes from the static shape's
// triangle list (a mesh) or tile (a heightmap).
TEST(CollisionPairTest, StaticPairsTakeTheirSurfaceFromTheElementAndFilterBodyA)
{
    CollisionWalkScene scene;
    WalkSurface* pSolid = scene.AddSurface(1);
    WalkSurface* pSensor = scene.AddSurface(1, kSensorSurface);
    WalkSurface* pOther = scene.AddSurface(4);
    std::vector<MeshTri> const tris = {MeshTri{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                       MeshTri{{{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}}};
    eMeshShape shape(nullptr);
    BuildMesh(shape, tris, {}, 1);
    // Lists name surfaces 0 and 1 of the set: solid, then sensor.
    eStaticModel* pFloor =
        scene.AddStaticModel({0, 0, 0}, scene.ReadStaticMesh(shape), 4.0f, scene.AddSurfaceSet({pSolid, pSensor}));
    eHeightmap* pHeightmap = scene.AddHeightmap({20, 0, 0}, 2, 1.0f, 3.0f);
    // The pairs need the shape owned by the placed model, not the local one it was read from.
    eMeshShape const* pMesh = pFloor->GetMesh()->GetCollisionShape();
    ASSERT_NE(pMesh, nullptr);
    ASSERT_EQ(pMesh->m_triLists.GetSize(), 2);
    eHeightmapShape const* pTiles = CollisionGeomBuilder::TemplateOf(pHeightmap).GetShape();
    ASSERT_NE(pTiles, nullptr);

    eRigidBodyState body;
    body.m_nFlags = kSim;
    body.m_nCollisionMask = 1;
    // Bits 4 share nothing with the body's mask 1, so the accepted pairs below also show that A's
    // own surface is not tested against A's mask.
    body.m_surface = cHandleT<eSurface>(pOther);
    // Body B stays unset, which makes the pair static. The body is captured by reference, so later
    // changes to its flags and mask also affect pairs built earlier.
    auto pairWith = [&](eGeom const* pGeom, eShape const* pShape, uint16_t nElement) {
        eCollisionPair pair;
        pair.m_pBodyA = &body;
        pair.m_pGeom = pGeom;
        pair.m_pShape = pShape;
        pair.m_nSubShape = nElement;
        return pair;
    };

    eCollisionPair solid = pairWith(pFloor, pMesh, 0);
    EXPECT_EQ(solid.GetBodyBSurface(), pSolid);
    EXPECT_TRUE(solid.CanCollide());
    EXPECT_FALSE(solid.HasFlags(eCollisionPair::FLAG_REPORT_ONLY));
    eCollisionPair sensor = pairWith(pFloor, pMesh, 1);
    EXPECT_EQ(sensor.GetBodyBSurface(), pSensor);
    EXPECT_FALSE(sensor.CanCollide()) << "a sensor is invisible without the flag";
    // The pair refused just above is asked again without being rebuilt, so CanCollide has to read
    // the body's flags on every call.
    body.m_nFlags |= kSensor;
    EXPECT_TRUE(sensor.CanCollide());
    EXPECT_TRUE(sensor.HasFlags(eCollisionPair::FLAG_REPORT_ONLY));
    // Valid list numbers are 0 and 1; one past the end must give null rather than a neighbouring
    // surface.
    EXPECT_EQ(pairWith(pFloor, pMesh, 2).GetBodyBSurface(), nullptr) << "no list 2";

    eCollisionPair tile = pairWith(pHeightmap, pTiles, 3);
    EXPECT_EQ(tile.GetBodyBSurface(), CollisionGeomBuilder::TemplateOf(pHeightmap).m_tiles[3].m_surface.Get());
    EXPECT_TRUE(tile.CanCollide());
    body.m_nCollisionMask = 2;
    EXPECT_FALSE(tile.CanCollide()) << "the mask misses the tile's bits";
    // Restoring the matching mask leaves the body's flags as the sole reason for the next two
    // refusals.
    body.m_nCollisionMask = 1;
    body.m_nFlags = kChar;
    EXPECT_FALSE(tile.CanCollide()) << "only simulated bodies meet static geometry";
    body.m_nFlags = 0;
    EXPECT_FALSE(tile.CanCollide());
}

// A mesh-shaped body's surface is that of the pair's triangle list.
TEST(CollisionPairTest, AMeshShapedBodyTakesTheSurfaceOfThePairsList)
{
    Bodies bodies;
    eRigidBodyState* pMesh = bodies.AddMeshBody({0, 0, 0}, 2);
    eRigidBodyState* pBall = bodies.AddSphere({0, 0, 0});
    auto* pGeom = static_cast<BodyGeom*>(pMesh->m_pGeom);
    BodySurface* pWater = bodies.AddSurface(2);
    pGeom->m_surfaces.push_back(pWater);
    // List 1 now names entry 1 of the model's surfaces, the water pushed above; list 0 keeps the
    // default surface.
    const_cast<eMeshShapeTriList&>(*dcast<eMeshShape const*>(pMesh->m_pShape)->GetTriList(1)).surface = 1;
    eCollisionPair pair;
    pair.m_pBodyA = pBall;
    pair.m_pBodyB = pMesh;
    EXPECT_TRUE(pair.HasMeshShape());
    EXPECT_EQ(pair.GetBodyBSurface(), bodies.DefaultSurface());
    pair.m_nSubShape = 1;
    EXPECT_EQ(pair.GetBodyBSurface(), pWater);
    EXPECT_FALSE(pair.CanCollide()) << "the ball's mask 1 misses the water's bits";
    // Without a simulated body mesh shapes do not count.
    pBall->m_nFlags = 0;
    EXPECT_FALSE(pair.HasMeshShape());
}

TEST(CollisionPairTest, AStaleSurfaceHandleGivesNoSurface)
{
    Bodies bodies;
    eRigidBodyState* pA = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pB = bodies.AddSphere({0, 0, 0});
    BodySurface* pGone = bodies.AddSurface();
    pB->m_surface = cHandleT<eSurface>(pGone);
    // The surface object stays alive; only its registration goes, so the handle held by B no
    // longer resolves.
    cManager::Remove(pGone);
    eCollisionPair pair;
    pair.m_pBodyA = pA;
    pair.m_pBodyB = pB;
    EXPECT_EQ(pair.GetBodyBSurface(), nullptr);
    EXPECT_FALSE(pair.CanCollide());
    // Registers the surface again before the fixture that made it goes out of scope.
    cManager::Add(pGone);
}

// A cached axis skips the pair only while the projections are strictly
// apart; sleeping bodies skip it without a test.
TEST(CollisionPairTest, IsDisjointNeedsStrictlySeparatedProjectionsOrSleepingBodies)
{
    Bodies bodies;
    // Along x the spheres cover -1 to 1 and 2 to 4, which leaves a gap of 1.
    eRigidBodyState* pA = bodies.AddSphere({0, 0, 0}, 1.0f);
    eRigidBodyState* pB = bodies.AddSphere({3, 0, 0}, 1.0f);
    eCollisionPair pair;
    pair.m_pBodyA = pA;
    pair.m_pBodyB = pB;
    pair.m_separatingAxis.Set(1, 0, 0);
    EXPECT_FALSE(pair.IsDisjoint()) << "no valid axis";
    pair.m_nFlags |= eCollisionPair::FLAG_AXIS_VALID;
    EXPECT_TRUE(pair.IsDisjoint());
    pair.m_separatingAxis.Set(-1, 0, 0);
    EXPECT_TRUE(pair.IsDisjoint()) << "B below A along the axis";
    // On the axis (-1, 0, 0) B now covers -3 to -1 and A covers -1 to 1. They share the value -1,
    // so a comparison that accepts equality would wrongly skip the pair.
    pB->m_localToWorld.position.Set(2, 0, 0);
    EXPECT_FALSE(pair.IsDisjoint()) << "touching at one value";
    pair.m_separatingAxis.Set(0, 1, 0);
    EXPECT_FALSE(pair.IsDisjoint()) << "overlapping along the axis";

    // The axis still points along y, where both spheres cover -1 to 1, so from here a true result
    // can come only from sleep.
    pB->m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_FALSE(pair.IsDisjoint()) << "one awake body";
    pA->m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_TRUE(pair.IsDisjoint());

    // A static pair never uses its axis, but an asleep body skips it.
    eCollisionPair fixed;
    fixed.m_pBodyA = pB;
    fixed.m_nFlags = eCollisionPair::FLAG_AXIS_VALID;
    fixed.m_separatingAxis.Set(1, 0, 0);
    EXPECT_TRUE(fixed.IsDisjoint());
    pB->m_nFlags &= ~RB::FLAG_ASLEEP;
    EXPECT_FALSE(fixed.IsDisjoint());
}

TEST(CollisionPairTest, RemoveContactsReturnsEveryRecordToTheHeadOfTheFreeList)
{
    eCollisionConstraint records[4];
    eCollisionConstraint::InitPool(records, 4);
    // The free list starts at the last record, each naming the one before.
    EXPECT_EQ(eCollisionConstraint::s_pConstraint, records);
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, &records[3]);
    EXPECT_EQ(records[3].m_pNext, &records[2]);
    EXPECT_EQ(records[0].m_pNext, nullptr);

    eCollisionPair pair;
    pair.RemoveContacts();
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, &records[3]) << "nothing held, nothing returned";
    // Takes records 3, 2 and 1 from the head of the free list, leaving record 0 there. The pair's
    // own list then starts at record 1.
    Bodies::GiveConstraints(&pair, 3);
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, &records[0]);
    // A marker value: removing contacts must leave the pair's stored friction alone.
    pair.m_friction[1] = 2.0f;
    pair.RemoveContacts();
    EXPECT_EQ(pair.m_pConstraints, nullptr);
    EXPECT_EQ(pair.m_nContactCount, 0);
    EXPECT_EQ(pair.m_friction[1], 2.0f);
    // The head record of the pair (the last taken) goes back first, so it
    // ends deepest; the pair's last record is the new head.
    EXPECT_EQ(eCollisionConstraint::s_pFirstFree, &records[3]);
    // Records 1, 2 and 3 are pushed in that order onto record 0, so the list again reads 3, 2, 1,
    // 0.
    EXPECT_EQ(records[3].m_pNext, &records[2]);
    EXPECT_EQ(records[1].m_pNext, &records[0]);

    // An empty pool gives no record.
    eCollisionConstraint::InitPool(nullptr, 0);
    EXPECT_EQ(eCollisionConstraint::Allocate(), nullptr);
}

TEST(CollisionPairTest, KeysOrderByBodiesGeometryThenUnsignedIndex)
{
    Bodies bodies;
    // The expected signs rely on the object made first sorting below the one made second, for
    // bodies and geometries alike.
    eRigidBodyState* pFirst = bodies.AddSphere({0, 0, 0});
    eRigidBodyState* pSecond = bodies.AddSphere({0, 0, 0});
    BodyGeom* pEarly = bodies.AddGeom();
    BodyGeom* pLate = bodies.AddGeom();
    auto key = [](eRigidBodyState* pA, eRigidBodyState* pB, eGeom const* pGeom, uint16_t nIndex) {
        eCollisionPair pair;
        pair.m_pBodyA = pA;
        pair.m_pBodyB = pB;
        pair.m_pGeom = pGeom;
        pair.m_nSubShape = nIndex;
        return pair;
    };
    // Each unequal row lets a later field disagree with the deciding one: a null body B sorts
    // first despite its geometry, and pLate sorts after pEarly although its index 0 is below 9.
    // Index 0x8000 is 32768 and sorts above 1; read as signed it would be negative and sort below.
    struct {
        eCollisionPair a, b;
        int nExpected;
    } const cases[] = {
        {key(pFirst, pSecond, nullptr, 0), key(pFirst, pSecond, nullptr, 0), 0},
        {key(pFirst, pSecond, nullptr, 5), key(pSecond, nullptr, nullptr, 0), -1},
        {key(pFirst, nullptr, pLate, 0), key(pFirst, pSecond, nullptr, 0), -1},
        {key(pFirst, nullptr, pLate, 0), key(pFirst, nullptr, pEarly, 9), 1},
        {key(pFirst, nullptr, pEarly, 0x8000), key(pFirst, nullptr, pEarly, 1), 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(cRedBlackTreeCompare::Compare<eCollisionPair>(c.a, c.b), c.nExpected);
        // Swapping the arguments must flip the sign, since a tree ordered by this comparison needs
        // both directions to agree.
        EXPECT_EQ(cRedBlackTreeCompare::Compare<eCollisionPair>(c.b, c.a), -c.nExpected);
    }
}

} // namespace
