// The simulated controller's gravity and fluid forces, searched through the
// model's rooms and the world's ring, and a body floating in a fluid box
// stepped by the world.
#include "core/cMemAllocator.h"
#include "core/cTimeValue.h"
#include "math/mMath.h"
#include "physics/collision/eBoxShape.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "physics/dynamics/eFluidVolume.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/dynamics/eSimulatedController.h"
#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/physics/PhysicsWorld.h"
#include "tests/fixtures/physics/TestSimulatedController.h"
#include "world/eRoom.h"
#include "world/eRoomLink.h"
#include "math/mSphere.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using RB = eRigidBodyState;

// A unit cube of mass 1 (inertia 1/6) driven by a simulated controller,
// placed in the test's world; its geometry overlaps one room of fluids of
// the test's own (through a room link), and the test's fluid boxes are the
// default 4 x 4 x 3 box, its surface 1.5 above its frame.
class SimulatedForcesTest : public testing::Test {
protected:
    SimulatedForcesTest()
    {
        EXPECT_TRUE(m_world.IsInitialized());
        m_pTemplate.reset(static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&m_pool, nullptr)));
        m_cube.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
        m_cube.ComputeMinAxis();
        m_link.m_pObject = nullptr;
        m_link.m_pRoom = &m_fluidRoom;
        m_link.m_pObjectNext = m_link.m_pObjectPrev = &m_link;
        m_link.m_pRoomNext = m_link.m_pRoomPrev = &m_link;
    }
    ~SimulatedForcesTest() override
    {
        // The links are the test's own, in no link pool.
        m_fluidRoom.m_pGeomLinks = nullptr;
        if (m_pBody)
            m_pBody->m_pGeom->m_pRoomLinks = nullptr;
        for (eGeom* pGeom : m_fluids)
            m_ringWorld.RemoveGeom(pGeom);
        for (eGeom* pGeom : m_fluids)
            delete pGeom;
    }

    // The cube at p, awake, registered and paired; its controller active.
    RB* Cube(mVec3 const& p)
    {
        m_pBody = m_world.AddSphere(p);
        m_pBody->m_pShape = &m_cube;
        m_world.Place(m_pBody);
        m_pController = m_world.Simulate(m_pBody);
        m_pController->Config(0).m_fInvMass = 1.0f;
        m_pController->Config(0).m_invInertia.Set(6.0f, 6.0f, 6.0f);
        m_pBody->m_pGeom->m_pRoomLinks = &m_link;
        return m_pBody;
    }
    // A fluid box of the default template placed by frame.
    eDynamicFluid* FluidBox(mOCS const& frame)
    {
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, m_pTemplate.get(), &pGeom);
        m_fluids.push_back(pGeom);
        auto* pFluid = dcast<eDynamicFluid*>(pGeom);
        if (pFluid) {
            pFluid->m_localToWorld = frame;
            pFluid->SetGeomFlagsOnOff(0, eGeom::FLAG_NEEDS_UPDATE);
        }
        return pFluid;
    }
    // Links the fluid box to the test's room (a ring of one: one fluid per
    // room is all these tests need).
    void LinkToRoom(eDynamicFluid* pFluid)
    {
        m_fluidLink.m_pObject = pFluid;
        m_fluidLink.m_pRoom = &m_fluidRoom;
        m_fluidLink.m_pRoomNext = m_fluidLink.m_pRoomPrev = &m_fluidLink;
        m_fluidLink.m_pObjectNext = m_fluidLink.m_pObjectPrev = &m_fluidLink;
        m_fluidRoom.m_pGeomLinks = &m_fluidLink;
    }
    // Puts the fluid box alone in the world ring of the cube's world.
    void PutInWorldRing(eDynamicFluid* pFluid)
    {
        pFluid->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        m_ringWorld.AddGeom(pFluid, mSphere(mVec3(0, 0, 0), 4.0f));
        ASSERT_EQ(m_ringWorld.GetGeomRing(), pFluid);
        m_pBody->m_pGeom->m_pWorld = &m_ringWorld;
    }
    static mOCS At(float x, float y, float z)
    {
        mOCS frame = mOCS::Identity();
        frame.position.Set(x, y, z);
        return frame;
    }
    mVec3 const& Force() { return m_pController->GetState(0).m_force; }

    PhysicsWorld m_world;
    cDynamicMemPool m_pool{"SimulatedForcesTest", 256 * 1024, 0};
    Owned<eDynamicFluidTemplate> m_pTemplate;
    eBoxShape m_cube{nullptr};
    eRoom m_fluidRoom{nullptr};
    eWorld m_ringWorld;
    eRoomLink m_link{};
    eRoomLink m_fluidLink{};
    std::vector<eGeom*> m_fluids;
    RB* m_pBody = nullptr;
    TestSimulatedController* m_pController = nullptr;
};

} // namespace

// Wholly under a level surface at rest: buoyancy V x k x g = 1 x 1.3 x 9.8
// against gravity, no flow, no drag; with gravity disabled the buoyancy
// still acts, and the body is flagged in the fluid.
TEST_F(SimulatedForcesTest, BuoyancyOfASubmergedBodyEvenWithGravityDisabled)
{
    Cube({0, 0, 0});
    LinkToRoom(FluidBox(At(0, 0, 0)));
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_TRUE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_TRUE(m_pController->IsInFluid());
    EXPECT_NEAR(Force().z, -9.8f + 1.3f * 9.8f, 0.001f);
    // A level surface gives no flow force.
    EXPECT_EQ(Force().x, 0.0f);
    EXPECT_EQ(Force().y, 0.0f);

    m_pController->ClearExternalForces();
    m_pController->m_bGravityDisabled = true;
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_NEAR(Force().z, 1.3f * 9.8f, 0.001f);

    // Out of the fluid: gravity only (disabled here), and the flag cleared.
    m_pController->ClearExternalForces();
    m_pBody->m_localToWorld.position.Set(0, 0, 10);
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_FALSE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_EQ(Force().z, 0.0f);
}

// Half submerged: half the buoyancy, applied at the submerged part's
// centre, below the body's: no turn for a body that sits straight.
TEST_F(SimulatedForcesTest, BuoyancyFollowsTheSubmergedVolume)
{
    Cube({0, 0, 1.5f});
    LinkToRoom(FluidBox(At(0, 0, 0)));
    m_pController->m_bGravityDisabled = true;
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_NEAR(Force().z, 0.5f * 1.3f * 9.8f, 0.01f);
    mVec3 const& torque = m_pController->GetState(0).m_torque;
    EXPECT_NEAR(torque.x, 0.0f, 1e-4f);
    EXPECT_NEAR(torque.y, 0.0f, 1e-4f);
}

// Drag: -(drag + added drag) x k x s^2 times the area facing the motion,
// against it; with the gravity scale at 0 there is no gravity and no
// buoyancy, but the drag still acts.
TEST_F(SimulatedForcesTest, DragGrowsWithTheSquareOfTheSpeed)
{
    Cube({0, 0, 0});
    LinkToRoom(FluidBox(At(0, 0, 0)));
    m_pController->m_fGravityScale = 0.0f;
    float forces[2] = {};
    for (int i = 0; i < 2; ++i) {
        m_pController->ClearExternalForces();
        m_pBody->m_linearVelocity.Set(static_cast<float>(i + 1), 0, 0);
        m_pController->AddExternalForces(0.01f, 9.8f);
        forces[i] = Force().x;
        EXPECT_EQ(Force().z, 0.0f);
        EXPECT_EQ(Force().y, 0.0f);
    }
    // Unit face area, k = 1.3: -0.25 x 1.3 x 1 x 1.
    EXPECT_NEAR(forces[0], -0.25f * 1.3f, 0.001f);
    EXPECT_NEAR(forces[1], 4.0f * forces[0], 0.001f);
}

// The fluid's added drag joins the configuration's; with split drag the
// horizontal part of the motion takes the drag and the area facing it, the
// vertical part the vertical drag and its own area. A unit cube moving at
// (3, 0, -4): s^2 = 25, k = 1.3; the areas facing (0.6, 0, 0), (0, 0, -0.8)
// and (0.6, 0, -0.8) are 0.6, 0.8 and 1.4.
TEST_F(SimulatedForcesTest, AddedDragAndSplitDrag)
{
    Cube({0, 0, 0});
    eDynamicFluid* pBox = FluidBox(At(0, 0, 0));
    LinkToRoom(pBox);
    pBox->m_pFluidVolume->m_fAddedDrag = 0.5f;
    m_pController->m_fGravityScale = 0.0f;
    m_pController->Config(0).m_fVerticalDrag = 1.0f;
    struct Case {
        uint32_t nFlags;
        float fX, fZ;
    };
    float const kS2 = 1.3f * 25.0f;
    Case const cases[] = {
        {0, 0.6f * -(0.25f + 0.5f) * kS2 * 1.4f, -0.8f * -(0.25f + 0.5f) * kS2 * 1.4f},
        {eSimulatedControllerConfig::FLAG_SPLIT_DRAG, -(0.25f + 0.5f) * kS2 * 0.6f, (1.0f + 0.5f) * kS2 * 0.8f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nFlags);
        m_pController->Config(0).m_nFlags = c.nFlags;
        m_pController->ClearExternalForces();
        m_pBody->m_linearVelocity.Set(3, 0, -4);
        m_pController->AddExternalForces(0.01f, 9.8f);
        EXPECT_NEAR(Force().x, c.fX, 0.01f);
        EXPECT_NEAR(Force().y, 0.0f, 1e-4f);
        EXPECT_NEAR(Force().z, c.fZ, 0.01f);
    }
}

// A tilted surface pushes a moving body down the slope (the flow takes
// the submerged area facing the motion): the box turned about x so that
// its top (normal (0, -sin, cos)) falls towards -y.
TEST_F(SimulatedForcesTest, ATiltedSurfacePushesDownTheSlope)
{
    Cube({0, 0, 1.2f});
    m_pBody->m_linearVelocity.Set(0, 0, -0.1f);
    mOCS frame = At(0, 0, 0);
    float const c = std::cos(0.2f), s = std::sin(0.2f);
    frame.forward.Set(0, c, s);
    frame.up.Set(0, -s, c);
    LinkToRoom(FluidBox(frame));
    m_pController->AddExternalForces(0.01f, 9.8f);
    ASSERT_TRUE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_LT(Force().y, 0.0f);
    EXPECT_NEAR(Force().x, 0.0f, 1e-3f);
}

// At most one fluid of the rooms and one of the world's ring act: the
// room's volumes come before its fluid geometries, and the ring's fluid
// adds its own share.
TEST_F(SimulatedForcesTest, OneRoomFluidAndOneRingFluidAtMost)
{
    Cube({0, 0, 0});
    m_pController->m_bGravityDisabled = true;
    eDynamicFluid* pRoomBox = FluidBox(At(0, 0, 0));
    LinkToRoom(pRoomBox);
    // A room volume, denser: it is found first and the linked box is
    // passed over.
    auto* pVolume = new (&m_pool) eFluidVolume(nullptr);
    pVolume->AssignCopy(pRoomBox->m_pFluidVolume);
    pVolume->m_fDensity = 2.0f;
    ASSERT_TRUE(m_fluidRoom.m_fluidVolumes.Add(pVolume));
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_NEAR(Force().z, 2.0f * 1.3f * 9.8f, 0.001f);

    m_pController->ClearExternalForces();
    PutInWorldRing(FluidBox(At(0, 0, 0)));
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_NEAR(Force().z, 3.0f * 1.3f * 9.8f, 0.001f);
    m_pBody->m_pGeom->m_pWorld = nullptr;
    m_fluidRoom.m_fluidVolumes.RemoveAll();
}

namespace {

// A class derived from the fluid box: the fluid search takes fluid boxes of
// the exact class only.
class DerivedFluid : public eDynamicFluid {
public:
    static constexpr unsigned int s_nTypeId = 991;
    C_TYPE(DerivedFluid)
    explicit DerivedFluid(cBase* pOwner) : eDynamicFluid(pOwner) {}
};

C_TYPE_DEFINE(DerivedFluid, eDynamicFluid, .m_nTypeId = DerivedFluid::s_nTypeId);

} // namespace

TEST_F(SimulatedForcesTest, OnlyFluidBoxesOfTheExactClassAct)
{
    Cube({0, 0, 0});
    eDynamicFluid* pBox = FluidBox(At(0, 0, 0));
    auto* pDerived = new (&m_pool) DerivedFluid(nullptr);
    m_fluids.push_back(pDerived);
    pDerived->AssignCopy(pBox);
    ASSERT_NE(pDerived->m_pFluidVolume, nullptr);
    LinkToRoom(pDerived);
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_FALSE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    PutInWorldRing(pDerived);
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_FALSE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_NEAR(Force().z, -2.0f * 9.8f, 0.001f);
    // The same box of the exact class is found.
    LinkToRoom(pBox);
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_TRUE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    m_pBody->m_pGeom->m_pWorld = nullptr;
}

// A fluid without a volume contains nothing; a body asleep or immovable
// takes no force and keeps its in-fluid flag.
TEST_F(SimulatedForcesTest, NoVolumeNoForceAndSkippedBodiesKeepTheirFlag)
{
    Cube({0, 0, 0});
    eDynamicFluid* pBox = FluidBox(At(0, 0, 0));
    LinkToRoom(pBox);
    eFluidVolume empty(nullptr);
    mOCS const frame = m_pBody->m_localToWorld;
    EXPECT_FALSE(m_pController->AddFluidForces(At(0, 0, 0), &empty, frame, {0, 0, -9.8f}, &m_cube, nullptr,
                                               &m_pController->Config(0), 0));
    EXPECT_EQ(Force().z, 0.0f);

    m_pController->Config(0).m_fInvMass = 0.0f;
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_FALSE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    m_pController->Config(0).m_fInvMass = 1.0f;
    m_pBody->m_nFlags |= RB::FLAG_IN_FLUID | RB::FLAG_ASLEEP;
    pBox->m_localToWorld.position.Set(0, 0, 100);
    m_pController->AddExternalForces(0.01f, 9.8f);
    EXPECT_TRUE(m_pBody->HasFlags(RB::FLAG_IN_FLUID));
    EXPECT_EQ(Force().z, 0.0f);
}

// Stepped by the world, a cube dropped into a fluid box comes to rest with
// about 1/1.3 of it under the surface (at z = 1.5), and the steps take no
// memory from the physics pool or the test's pool.
TEST_F(SimulatedForcesTest, ABodyFloatsAboutOneOverOnePointThreeSubmerged)
{
    Cube({0, 0, 1.5f});
    LinkToRoom(FluidBox(At(0, 0, 0)));
    for (int i = 0; i < 60; ++i)
        m_world.World().Update(cTimeValue(10));
    unsigned int const nPhysicsUsed = ePhysics::s_physicsPool.GetAllocator()->GetUsedSize();
    unsigned int const nTestUsed = m_pool.GetAllocator()->GetUsedSize();
    for (int i = 0; i < 1200; ++i)
        m_world.World().Update(cTimeValue(10));
    EXPECT_EQ(ePhysics::s_physicsPool.GetAllocator()->GetUsedSize(), nPhysicsUsed);
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nTestUsed);
    float const fSubmerged = 1.5f - (m_pBody->m_localToWorld.position.z - 0.5f);
    EXPECT_NEAR(fSubmerged, 1.0f / 1.3f, 0.02f);
    EXPECT_LT(std::fabs(m_pBody->m_linearVelocity.z), 0.05f);
}

// --- A pile of boxes on a floor -----------------------------------------

namespace {

struct PileResult {
    bool bAllAsleep = false;
    float fTopHeight = 0.0f;
    uint64_t nHash = 0;
    // Physics pool bytes taken by the steps after the first frame.
    long nStepAllocation = 0;
};

constexpr int kPileBodies = 7;

// Storage for the pile's geometries, constructed in creation order either
// at rising addresses or at falling ones, so that a run can lay its bodies
// out against their creation order.
class PileGeoms {
public:
    PileGeoms(eRoom* pRoom, bool bFallingAddresses)
    {
        for (int n = 0; n < kPileBodies; ++n) {
            int const nSlot = bFallingAddresses ? kPileBodies - 1 - n : n;
            m_pGeoms[n] = new (m_storage[nSlot]) BodyGeom();
            m_pGeoms[n]->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
            m_pGeoms[n]->m_pRoom = pRoom;
        }
    }
    ~PileGeoms()
    {
        for (BodyGeom* pGeom : m_pGeoms)
            pGeom->~BodyGeom();
    }
    PileGeoms(PileGeoms const&) = delete;
    PileGeoms& operator=(PileGeoms const&) = delete;
    // The nth geometry created.
    BodyGeom* operator[](int n) const { return m_pGeoms[n]; }

private:
    alignas(BodyGeom) unsigned char m_storage[kPileBodies][sizeof(BodyGeom)];
    BodyGeom* m_pGeoms[kPileBodies] = {};
};

// Two columns of three unit cubes dropped onto an immovable floor (its top
// at z = 0), stepped by the world for ten seconds; the hash covers every
// cube's frame bit for bit, in creation order.
PileResult DropPile(bool bFallingAddresses)
{
    // The geometries outlive the world that steps their bodies.
    std::unique_ptr<PileGeoms> pGeoms;
    PhysicsWorld world;
    EXPECT_TRUE(world.IsInitialized());
    pGeoms = std::make_unique<PileGeoms>(world.AddGeom()->m_pRoom, bFallingAddresses);
    eBoxShape floorShape(nullptr);
    floorShape.SetHalfExtents(mVec3(10.0f, 10.0f, 0.5f));
    floorShape.ComputeMinAxis();
    eBoxShape cube(nullptr);
    cube.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
    cube.ComputeMinAxis();

    RB* pFloor = world.AddSphere({0, 0, -0.5f}, 0.5f, (*pGeoms)[0]);
    pFloor->m_pShape = &floorShape;
    world.Place(pFloor);
    TestSimulatedController* pFloorController = world.AddController();
    pFloorController->Attach(pFloor, 0, 0.0f, {0, 0, 0});
    pFloorController->Activate(nullptr);

    std::vector<RB*> cubes;
    for (int column = 0; column < 2; ++column)
        for (int level = 0; level < 3; ++level) {
            // A little apart and a little turned, so the pile must settle.
            RB* pCube = world.AddSphere({static_cast<float>(column) * 2.0f, 0.05f * static_cast<float>(level),
                                         0.6f + 1.1f * static_cast<float>(level)},
                                        0.5f, (*pGeoms)[1 + column * 3 + level]);
            pCube->m_pShape = &cube;
            world.Place(pCube);
            TestSimulatedController* pController = world.AddController();
            pController->Attach(pCube, 0, 1.0f, {6.0f, 6.0f, 6.0f});
            pController->Activate(nullptr);
            cubes.push_back(pCube);
        }
    world.World().Update(cTimeValue(10));
    long const nUsed = static_cast<long>(ePhysics::s_physicsPool.GetAllocator()->GetUsedSize());
    for (int i = 1; i < 600; ++i)
        world.World().Update(cTimeValue(10));

    PileResult result;
    result.nStepAllocation = static_cast<long>(ePhysics::s_physicsPool.GetAllocator()->GetUsedSize()) - nUsed;
    result.bAllAsleep = true;
    uint64_t nHash = 1469598103934665603ull;
    auto mix = [&](float f) {
        nHash ^= std::bit_cast<uint32_t>(f);
        nHash *= 1099511628211ull;
    };
    for (RB* pCube : cubes) {
        result.bAllAsleep = result.bAllAsleep && pCube->HasFlags(RB::FLAG_ASLEEP);
        mOCS const& f = pCube->m_localToWorld;
        for (mVec3 const* pRow : {&f.right, &f.forward, &f.up, &f.position}) {
            mix(pRow->x);
            mix(pRow->y);
            mix(pRow->z);
        }
        if (pCube->m_localToWorld.position.z > result.fTopHeight)
            result.fTopHeight = pCube->m_localToWorld.position.z;
    }
    result.nHash = nHash;
    return result;
}

} // namespace

// The pile settles and sleeps (islands sleep only once every still count
// in them reaches 4), the top cubes resting about 2.5 above the floor, and
// the steps take nothing from the physics pool. The same pile gives the
// same state bit for bit every run, also with its geometries laid out in
// memory against their creation order: no order in the step follows host
// addresses.
TEST(SimulatedBoxPile, APileSettlesSleepsAndRepeatsExactly)
{
    PileResult const first = DropPile(false);
    EXPECT_TRUE(first.bAllAsleep);
    EXPECT_NEAR(first.fTopHeight, 2.5f, 0.1f);
    EXPECT_EQ(first.nStepAllocation, 0);
    PileResult const second = DropPile(false);
    EXPECT_EQ(second.nHash, first.nHash);
    EXPECT_EQ(second.bAllAsleep, first.bAllAsleep);
    PileResult const falling = DropPile(true);
    EXPECT_EQ(falling.nHash, first.nHash);
    EXPECT_TRUE(falling.bAllAsleep);
}
