#include "physics/dynamics/eCollisionPair.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCollision.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/BroadphaseBodies.h"
#include "tests/fixtures/MathApprox.h"
#include "tests/fixtures/physics/TestBodyController.h"
#include "tests/fixtures/physics/TestSimulatedController.h"
#include "world/eGeom.h"
#include "world/eSurface.h"
#include "world/eSurfaceProperty.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using RB = eRigidBodyState;

// A sphere whose narrow phase is a script: every Collide copies the
// scripted result and answers the scripted touch, recording the sub-shape
// indices it was given. It rolls (radius 0.5) unless told not to.
class ScriptedShape : public eSphereShape {
public:
    ScriptedShape() : eSphereShape(nullptr) { SetRadius(0.5f); }

    bool Collide(eShape const*, int nPart, int nOtherPart, mOCS const&, mOCS const&,
                 eCollisionContactInfo* pInfo) const override
    {
        ++m_nCalls;
        m_nPart = nPart;
        m_nOtherPart = nOtherPart;
        for (int i = 0; i < m_nContacts; ++i)
            pInfo->contacts[i] = m_contacts[i];
        pInfo->count = m_nContacts;
        if (m_bSeparated) {
            pInfo->separated = true;
            pInfo->separatingAxis = m_axis;
        }
        return m_bTouch;
    }
    bool NeedsRollingFriction(float* pRadius) const override
    {
        *pRadius = m_bRolls ? GetRadius() : 0.0f;
        return m_bRolls;
    }

    // A contact with a normal from this shape toward the other, its two
    // points, depth and features.
    void Add(mVec3 const& normal, mVec3 const& pointA, mVec3 const& pointB, float fDepth, uint16_t nFeatureA,
             uint16_t nFeatureB, uint16_t nPartKey)
    {
        m_contacts[m_nContacts++] = {normal, pointA, pointB, fDepth, nFeatureA, nFeatureB, nPartKey};
    }
    void Clear() { m_nContacts = 0; }

    eCollisionContactInfo::Contact m_contacts[eCollisionContactInfo::kMaxContacts];
    int m_nContacts = 0;
    bool m_bTouch = true;
    bool m_bSeparated = false;
    mVec3 m_axis{1.0f, 0.0f, 0.0f};
    bool m_bRolls = true;
    mutable int m_nCalls = 0;
    mutable int m_nPart = -1;
    mutable int m_nOtherPart = -1;
};

class ContactSurface : public eSurface {
public:
    ContactSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

// Static world geometry for static pairs.
// Body A (a scripted shape, at the origin) over body B (a second scripted
// shape at z -1), both simulated and awake under one test controller; a
// surface-property table of three properties whose pair (0, 1) has its own
// coefficients, surfaces of properties 0 and 1 on A and B; a constraint
// pool of kRecords records; a solver at the default substeps and gravity.
class CollisionPairContactsTest : public testing::Test {
protected:
    static constexpr int kRecords = 16;

    CollisionPairContactsTest()
    {
        m_pTable = new (&m_pool) eSurfacePropertyTable(nullptr);
        for (int i = 0; i < 3; ++i)
            m_pTable->m_properties.Add(new (&m_pool) eSurfaceProperty(nullptr));
        m_pTable->Reset(&m_pool, true);
        cManager::Add(m_pTable);
        m_properties = &m_pTable->m_pairs[0][1];
        m_properties->m_fRestitution = 0.5f;
        m_properties->m_fFriction = 0.4f;
        m_properties->m_fRollingFriction = 0.2f;
        m_properties->m_fMinContactRadius = 0.05f;
        m_pSurfaceA = AddSurface(m_pTable, 0);
        m_pSurfaceB = AddSurface(m_pTable, 1);

        m_a.m_pShape = &m_shapeA;
        m_b.m_pShape = &m_shapeB;
        m_b.m_localToWorld.position.Set(0.0f, 0.0f, -1.0f);
        m_controller.Attach(&m_a, 0, 1.0f, mVec3(2.0f, 2.0f, 2.0f));
        m_controller.Attach(&m_b, 1, 0.5f, mVec3(1.0f, 1.0f, 1.0f));
        m_a.m_surface = cHandleT<eSurface>(m_pSurfaceA);
        m_b.m_surface = cHandleT<eSurface>(m_pSurfaceB);
        m_pair.m_pBodyA = &m_a;
        m_pair.m_pBodyB = &m_b;
        eCollisionConstraint::InitPool(m_records, kRecords);
    }
    ~CollisionPairContactsTest() override
    {
        eCollisionConstraint::InitPool(nullptr, 0);
        for (eSurface* pSurface : m_surfaces) {
            cManager::Remove(pSurface);
            delete pSurface;
        }
        cManager::Remove(m_pTable);
        delete m_pTable;
    }

    ContactSurface* AddSurface(eSurfacePropertyTable* pTable, uint32_t nIndex)
    {
        auto* pSurface = new (&m_pool) ContactSurface();
        pSurface->m_propertyTable = cHandleT<eSurfacePropertyTable>(pTable);
        pSurface->m_nPropertyIndex = nIndex;
        cManager::Add(pSurface);
        m_surfaces.push_back(pSurface);
        return pSurface;
    }

    // A's contacts as the narrow phase gives them: normals from A toward B.
    void ScriptContacts(int nContacts)
    {
        m_shapeA.Clear();
        mVec3 const down(0.0f, 0.0f, -1.0f);
        for (int i = 0; i < nContacts; ++i) {
            float const x = 0.2f * static_cast<float>(i);
            m_shapeA.Add(down, mVec3(x, 0.0f, -0.5f), mVec3(x, 0.0f, -0.49f), 0.01f, static_cast<uint16_t>(i + 1), 7,
                         0);
        }
    }

    eConstraintSolver& NewSolver()
    {
        m_pSolver = std::make_unique<eConstraintSolver>();
        return *m_pSolver;
    }

    static int FreeRecords()
    {
        int n = 0;
        for (eCollisionConstraint* p = eCollisionConstraint::s_pFirstFree; p && n <= kRecords; p = p->m_pNext)
            ++n;
        return n;
    }

    // The pair's records from the head.
    std::vector<eCollisionConstraint*> Records() const
    {
        std::vector<eCollisionConstraint*> records;
        for (eCollisionConstraint* p = m_pair.m_pConstraints; p && records.size() <= kRecords; p = p->m_pNext)
            records.push_back(p);
        return records;
    }

    static int Kind(eSolverRow const& row)
    {
        if (row.m_pApplyFunc == &eSolverRow::ApplyUnembedImpulse)
            return eConstraintSolver::kErrorCorrection;
        if (row.m_pVelocityFunc == &eSolverRow::GetAngularVelocity)
            return eConstraintSolver::kAngular;
        return row.m_pNormalRows ? eConstraintSolver::kFriction : eConstraintSolver::kNonPenetration;
    }

    cDynamicMemPool m_pool{"CollisionPairContactsTest", 256 * 1024, 0};
    eSurfacePropertyTable* m_pTable = nullptr;
    eSurfacePropertyPair* m_properties = nullptr;
    std::vector<eSurface*> m_surfaces;
    ContactSurface* m_pSurfaceA = nullptr;
    ContactSurface* m_pSurfaceB = nullptr;
    ScriptedShape m_shapeA;
    ScriptedShape m_shapeB;
    TestBodyController m_controller;
    RB m_a;
    RB m_b;
    eCollisionPair m_pair;
    eCollisionConstraint m_records[kRecords];
    std::unique_ptr<eConstraintSolver> m_pSolver;
};

TEST_F(CollisionPairContactsTest, APairCollidesOncePerStamp)
{
    ScriptContacts(1);
    eConstraintSolver& solver = NewSolver();
    // A new pair (stamp 0) collides at the first stamp.
    EXPECT_TRUE(m_pair.Collide(1, &solver));
    int const nRows = solver.GetRowCount();
    EXPECT_GT(nRows, 0);
    EXPECT_FALSE(m_pair.Collide(1, &solver));
    EXPECT_EQ(solver.GetRowCount(), nRows);
    EXPECT_EQ(m_shapeA.m_nCalls, 1);
    EXPECT_TRUE(m_pair.Collide(2, &solver));
    EXPECT_EQ(solver.GetRowCount(), 2 * nRows);
    EXPECT_EQ(m_pair.m_nLastStamp, 2);
}

TEST_F(CollisionPairContactsTest, SleepingBodiesAreNotCollided)
{
    ScriptContacts(1);
    m_a.m_nFlags |= RB::FLAG_ASLEEP;
    m_b.m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_FALSE(m_pair.Collide(1, &NewSolver()));
    EXPECT_EQ(m_shapeA.m_nCalls, 0);
    EXPECT_EQ(m_pair.m_nLastStamp, 1);
    EXPECT_FALSE(m_pair.AddExternalContact(mVec3(0, 0, 0), mVec3(0, 0, -1), m_pSolver.get()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);
}

// Three contacts of a rolling shape: the three non-penetration rows, the
// correction, the rolling row (the previous step held two records, so the
// axis is the line through the first two points), the spin row and the
// two tangents; every bounded row is bounded by the three normal rows.
TEST_F(CollisionPairContactsTest, ARollingShapesThreeContactsGiveTheRowOrder)
{
    ScriptContacts(2);
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    ASSERT_EQ(m_pair.m_nContactCount, 2);

    ScriptContacts(3);
    eConstraintSolver& solver = NewSolver();
    ASSERT_TRUE(m_pair.Collide(2, &solver));
    int const kinds[] = {eConstraintSolver::kNonPenetration, eConstraintSolver::kNonPenetration,
                         eConstraintSolver::kNonPenetration, eConstraintSolver::kErrorCorrection,
                         eConstraintSolver::kAngular,        eConstraintSolver::kAngular,
                         eConstraintSolver::kFriction,       eConstraintSolver::kFriction};
    ASSERT_EQ(solver.GetRowCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Kind(solver.GetRow(i)), kinds[i]) << "row " << i;
    mVec3 const up(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(VecNear(solver.GetRow(i).m_direction, up)) << "rows push A along the negated normal";
    eSolverRow const& rolling = solver.GetRow(4);
    EXPECT_TRUE(VecNear(rolling.m_direction, mVec3(-1.0f, 0.0f, 0.0f)));
    // Rolling friction 0.2 x the two shapes' radius 0.5 (A's alone: B is
    // not asked once A rolls).
    EXPECT_NEAR(rolling.m_fCoefficient, 0.2f * 0.5f, 1e-6f);
    EXPECT_EQ(rolling.m_pImpulse, &m_pair.m_friction[3]);
    eSolverRow const& spin = solver.GetRow(5);
    EXPECT_TRUE(VecNear(spin.m_direction, up));
    EXPECT_EQ(spin.m_pImpulse, &m_pair.m_friction[2]);
    // The patch radius: points at x 0, 0.2, 0.4 are 0.2, 0 and 0.2 from
    // their mean, 0.1333 on average.
    EXPECT_NEAR(spin.m_fCoefficient, 0.4f * (0.4f / 3.0f), 1e-6f);
    EXPECT_EQ(solver.GetRow(6).m_pImpulse, &m_pair.m_friction[0]);
    EXPECT_EQ(solver.GetRow(7).m_pImpulse, &m_pair.m_friction[1]);
    for (int i = 4; i < 8; ++i) {
        EXPECT_EQ(solver.GetRow(i).m_pNormalRows, &solver.GetRow(0));
        EXPECT_EQ(solver.GetRow(i).m_nNormalRowCount, 3);
    }
    // The correction row takes the means: depth 0.01 beyond 0.001 at 60
    // steps a second, shared by two simulated bodies.
    EXPECT_NEAR(solver.GetRow(3).m_fTarget, 60.0f * 0.009f, 1e-5f);
    EXPECT_EQ(solver.GetRow(3).m_fEffectiveMass, 0.5f);

    // Three contacts last step, none of them a line: no rolling row.
    eConstraintSolver& next = NewSolver();
    ASSERT_TRUE(m_pair.Collide(3, &next));
    EXPECT_EQ(next.GetRowCount(), 7);
    EXPECT_EQ(Kind(next.GetRow(4)), eConstraintSolver::kAngular);
    EXPECT_EQ(next.GetRow(4).m_pImpulse, &m_pair.m_friction[2]);
}

// One contact rolls about the relative spin in world coordinates; a shape
// that does not roll (on either side) adds no rolling row, and neither
// does a pair without spin.
TEST_F(CollisionPairContactsTest, ASingleContactRollsAboutTheRelativeSpin)
{
    ScriptContacts(1);
    m_a.m_localToWorld.SetHPR(90.0f, 0.0f, 0.0f);
    m_a.m_angularVelocity.Set(2.0f, 0.0f, 0.0f); // local x: world y after the turn
    m_b.m_angularVelocity.Set(0.0f, 0.0f, 2.0f);
    eConstraintSolver& solver = NewSolver();
    ASSERT_TRUE(m_pair.Collide(1, &solver));
    ASSERT_EQ(solver.GetRowCount(), 6);
    mVec3 worldA;
    worldA.XformVec(m_a.m_angularVelocity, m_a.m_localToWorld);
    mVec3 axis;
    axis.Sub(worldA, mVec3(0.0f, 0.0f, 2.0f));
    axis.Normalize();
    EXPECT_TRUE(VecNear(solver.GetRow(2).m_direction, axis));
    EXPECT_EQ(solver.GetRow(2).m_pImpulse, &m_pair.m_friction[3]);

    struct Case {
        bool bRollsA, bRollsB;
        bool bSpin;
        int nRows;
    };
    Case const cases[] = {{false, true, true, 6}, {false, false, true, 5}, {true, true, false, 5}};
    unsigned short nStamp = 2;
    for (Case const& c : cases) {
        m_shapeA.m_bRolls = c.bRollsA;
        m_shapeB.m_bRolls = c.bRollsB;
        if (!c.bSpin) {
            m_a.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
            m_b.m_angularVelocity.Set(0.0f, 0.0f, 0.0f);
        }
        eConstraintSolver& s = NewSolver();
        ASSERT_TRUE(m_pair.Collide(nStamp++, &s));
        EXPECT_EQ(s.GetRowCount(), c.nRows) << c.bRollsA << c.bRollsB << c.bSpin;
    }
}

// A contact starts from the impulse of the previous step's record with the
// same feature key and index; any other starts at 0. The new records
// replace the old, in reverse contact order.
TEST_F(CollisionPairContactsTest, WarmStartMatchesRecordsByFeature)
{
    ScriptContacts(3); // features (1, 7), (2, 7), (3, 7), part key 0
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    for (eCollisionConstraint* pRecord : Records())
        pRecord->m_normalImpulse = static_cast<float>(pRecord->m_nFeatureKey >> 16);
    EXPECT_EQ(FreeRecords(), kRecords - 3);

    m_shapeA.Clear();
    mVec3 const down(0.0f, 0.0f, -1.0f);
    m_shapeA.Add(down, mVec3(0, 0, -0.5f), mVec3(0, 0, -0.5f), 0.0f, 3, 7, 0); // matches 3
    m_shapeA.Add(down, mVec3(0, 0, -0.5f), mVec3(0, 0, -0.5f), 0.0f, 9, 7, 0); // new
    m_shapeA.Add(down, mVec3(0, 0, -0.5f), mVec3(0, 0, -0.5f), 0.0f, 1, 7, 5); // same key, other index
    m_shapeA.Add(down, mVec3(0, 0, -0.5f), mVec3(0, 0, -0.5f), 0.0f, 2, 7, 0); // matches 2
    m_shapeA.Add(down, mVec3(0, 0, -0.5f), mVec3(0, 0, -0.5f), 0.0f, 7, 1, 0); // the key's halves swapped
    eConstraintSolver& solver = NewSolver();
    ASSERT_TRUE(m_pair.Collide(2, &solver));
    float const expected[] = {3.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(solver.GetRow(i).GetImpulse(), expected[i]) << "contact " << i;

    std::vector<eCollisionConstraint*> const records = Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(m_pair.m_nContactCount, 5);
    uint32_t const keys[] = {7u << 16 | 1u, 2u << 16 | 7u, 1u << 16 | 7u, 9u << 16 | 7u, 3u << 16 | 7u};
    uint16_t const indices[] = {0, 0, 5, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(records[i]->m_nFeatureKey, keys[i]) << i;
        EXPECT_EQ(records[i]->m_nFeatureIndex, indices[i]) << i;
        // Each row accumulates into its record.
        EXPECT_EQ(solver.GetRow(4 - i).m_pImpulse, &records[i]->m_normalImpulse);
    }
    EXPECT_EQ(FreeRecords(), kRecords - 5);
}

// Shapes that part with an axis store it, give their records back and
// clear the accumulators; touching again forgets the axis. A touch without
// contacts changes nothing.
TEST_F(CollisionPairContactsTest, SeparationStoresTheAxisAndFreesTheRecords)
{
    ScriptContacts(2);
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    for (float& f : m_pair.m_friction)
        f = 1.0f;

    m_shapeA.m_nContacts = 0;
    EXPECT_FALSE(m_pair.Collide(2, &NewSolver()));
    EXPECT_EQ(m_pair.m_nContactCount, 2);
    EXPECT_EQ(m_pair.m_friction[3], 1.0f);

    m_shapeA.m_bTouch = false; // apart without an axis
    EXPECT_FALSE(m_pair.Collide(3, &NewSolver()));
    EXPECT_FALSE(m_pair.HasFlags(eCollisionPair::FLAG_AXIS_VALID));
    EXPECT_EQ(m_pair.m_nContactCount, 0);

    m_pair.m_friction[0] = 1.0f;
    m_shapeA.m_bSeparated = true;
    m_shapeA.m_axis.Set(0.0f, 0.6f, 0.8f);
    EXPECT_FALSE(m_pair.Collide(4, &NewSolver()));
    EXPECT_TRUE(m_pair.HasFlags(eCollisionPair::FLAG_AXIS_VALID));
    EXPECT_TRUE(VecNear(m_pair.m_separatingAxis, mVec3(0.0f, 0.6f, 0.8f)));
    EXPECT_EQ(m_pair.m_pConstraints, nullptr);
    EXPECT_EQ(FreeRecords(), kRecords);
    for (float f : m_pair.m_friction)
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);

    m_shapeA.m_bTouch = true;
    m_shapeA.m_bSeparated = false;
    ScriptContacts(1);
    EXPECT_TRUE(m_pair.Collide(5, &NewSolver()));
    EXPECT_FALSE(m_pair.HasFlags(eCollisionPair::FLAG_AXIS_VALID));
}

// Without a property pair (a missing surface, surfaces of different or
// missing tables, a property index at or past the table's rows) a contact
// adds no rows and leaves the records as they were; an index is read by
// its low 16 bits.
TEST_F(CollisionPairContactsTest, NoPropertyPairNoRows)
{
    eSurfacePropertyTable* pOtherTable = new (&m_pool) eSurfacePropertyTable(nullptr);
    pOtherTable->m_properties.Add(new (&m_pool) eSurfaceProperty(nullptr));
    pOtherTable->Reset(&m_pool, true);
    cManager::Add(pOtherTable);
    struct Case {
        char const* name;
        eSurface* pSurfaceB;
        bool bRows;
    };
    Case const cases[] = {
        {"no surface", nullptr, false},
        {"another table", AddSurface(pOtherTable, 0), false},
        {"no table", AddSurface(nullptr, 0), false},
        {"index at the rows", AddSurface(m_pTable, 3), false},
        {"index far past the rows", AddSurface(m_pTable, 0xFFFF), false},
        {"high bits ignored", AddSurface(m_pTable, 0x10001), true},
    };
    unsigned short nStamp = 1;
    for (Case const& c : cases) {
        ScriptContacts(1);
        ASSERT_TRUE(m_pair.Collide(nStamp++, &NewSolver()));
        eCollisionConstraint* pBefore = m_pair.m_pConstraints;
        m_b.m_surface = cHandleT<eSurface>(c.pSurfaceB);
        ScriptContacts(2);
        EXPECT_EQ(m_pair.Collide(nStamp++, &NewSolver()), c.bRows) << c.name;
        EXPECT_EQ(m_pSolver->GetRowCount() > 0, c.bRows) << c.name;
        if (!c.bRows) {
            EXPECT_EQ(m_pair.m_pConstraints, pBefore) << c.name;
            EXPECT_EQ(m_pair.m_nContactCount, 1) << c.name;
        }
        EXPECT_EQ(m_pair.AddExternalContact(mVec3(0, 0, 0), mVec3(0, 0, -1), &NewSolver()), c.bRows) << c.name;
        EXPECT_EQ(m_pSolver->GetRowCount() > 0, c.bRows) << c.name;
        m_b.m_surface = cHandleT<eSurface>(m_pSurfaceB);
    }
    // Body A's own surface counts the same way.
    m_a.m_surface = cHandleT<eSurface>();
    ScriptContacts(1);
    EXPECT_FALSE(m_pair.Collide(nStamp++, &NewSolver()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);
    cManager::Remove(pOtherTable);
    delete pOtherTable;
}

TEST_F(CollisionPairContactsTest, AReportOnlyPairAddsNoRow)
{
    ScriptContacts(2);
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    eCollisionConstraint* pBefore = m_pair.m_pConstraints;
    m_pair.m_nFlags |= eCollisionPair::FLAG_REPORT_ONLY;
    ScriptContacts(3);
    EXPECT_FALSE(m_pair.Collide(2, &NewSolver()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);
    EXPECT_EQ(m_pair.m_pConstraints, pBefore);
    EXPECT_EQ(m_pair.m_nContactCount, 2);
    EXPECT_EQ(FreeRecords(), kRecords - 2);
}

// The narrow phase gets the pair's sub-shape index on the mesh side: body
// A's when it is mesh-shaped, else the other side's for a static pair or a
// mesh-shaped body B.
TEST_F(CollisionPairContactsTest, TheSubShapeIndexGoesToTheMeshSide)
{
    BodyGeom geom;
    ScriptedShape staticShape;
    m_pair.m_nSubShape = 6;
    struct Case {
        uint16_t flagsA, flagsB;
        bool bStatic;
        int nPart, nOtherPart;
    };
    Case const cases[] = {
        {0, 0, false, 0, 0},
        {RB::FLAG_MESH_SHAPE, 0, false, 6, 0},
        {0, RB::FLAG_MESH_SHAPE, false, 0, 6},
        {RB::FLAG_MESH_SHAPE, RB::FLAG_MESH_SHAPE, false, 6, 0},
        {0, 0, true, 0, 6},
    };
    unsigned short nStamp = 1;
    for (Case const& c : cases) {
        m_a.m_nFlags = static_cast<uint16_t>(RB::FLAG_SIMULATED | c.flagsA);
        m_b.m_nFlags = static_cast<uint16_t>(RB::FLAG_SIMULATED | c.flagsB);
        m_pair.m_pBodyB = c.bStatic ? nullptr : &m_b;
        m_pair.m_pGeom = c.bStatic ? &geom : nullptr;
        m_pair.m_pShape = c.bStatic ? &staticShape : nullptr;
        m_pair.Collide(nStamp++, &NewSolver());
        EXPECT_EQ(m_shapeA.m_nPart, c.nPart);
        EXPECT_EQ(m_shapeA.m_nOtherPart, c.nOtherPart);
    }
}

// An empty pool: no record, so no row of any kind for the contact; with
// records for some contacts, the patch's rows are bounded by the normal
// rows that were added.
TEST_F(CollisionPairContactsTest, AnEmptyConstraintPoolGivesNoRow)
{
    eCollisionConstraint::InitPool(nullptr, 0);
    ScriptContacts(3);
    EXPECT_FALSE(m_pair.Collide(1, &NewSolver()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);
    EXPECT_EQ(m_pair.m_nContactCount, 0);
    EXPECT_FALSE(m_pair.AddExternalContact(mVec3(0, 0, 0), mVec3(0, 0, -1), m_pSolver.get()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);

    eCollisionConstraint::InitPool(m_records, 2);
    eConstraintSolver& solver = NewSolver();
    EXPECT_TRUE(m_pair.Collide(2, &solver));
    ASSERT_EQ(solver.GetRowCount(), 2 + 1 + 3);
    EXPECT_EQ(Kind(solver.GetRow(2)), eConstraintSolver::kErrorCorrection);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(solver.GetRow(i).m_nNormalRowCount, 2);
    EXPECT_EQ(m_pair.m_nContactCount, 2);
}

// A full solver: the contacts keep their records (and so their impulses)
// though they get no rows; no row is bounded by rows that do not exist.
TEST_F(CollisionPairContactsTest, AFullSolverAddsNothingButKeepsTheRecords)
{
    ScriptContacts(2);
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    for (eCollisionConstraint* pRecord : Records())
        pRecord->m_normalImpulse = 4.0f;
    eConstraintSolver& solver = NewSolver();
    while (solver.AddErrorCorrectionConstraint(&m_a, nullptr, mVec3(0, 0, 1), mVec3(0, 0, 0), mVec3(0, 0, 0), 0.0f))
        ;
    EXPECT_FALSE(m_pair.Collide(2, &solver));
    EXPECT_EQ(solver.GetRowCount(), eConstraintSolver::s_nMaxRows);
    ASSERT_EQ(Records().size(), 2u);
    for (eCollisionConstraint* pRecord : Records())
        EXPECT_EQ(pRecord->m_normalImpulse, 4.0f);
}

// A reported contact: one push-only row of its own impulse along the
// negated normal, a correction of depth 0, and friction of radius 1
// bounded by that row; its record (key 0, index 0xFFFF) joins the pair's.
TEST_F(CollisionPairContactsTest, AnExternalContactAddsItsRowsAndARecord)
{
    ScriptContacts(1);
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    eConstraintSolver& solver = NewSolver();
    mVec3 const point(0.1f, 0.2f, -0.5f);
    ASSERT_TRUE(m_pair.AddExternalContact(point, mVec3(0.0f, 0.0f, -1.0f), &solver));
    ASSERT_EQ(solver.GetRowCount(), 5);
    eSolverRow const& normal = solver.GetRow(0);
    EXPECT_EQ(Kind(normal), eConstraintSolver::kNonPenetration);
    EXPECT_TRUE(VecNear(normal.m_direction, mVec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(normal.m_pImpulse, &normal.m_fOwnImpulse);
    EXPECT_EQ(Kind(solver.GetRow(1)), eConstraintSolver::kErrorCorrection);
    EXPECT_EQ(solver.GetRow(1).m_fTarget, 0.0f);
    EXPECT_NEAR(solver.GetRow(2).m_fCoefficient, 0.4f * 1.0f, 1e-7f);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(solver.GetRow(i).m_pNormalRows, &normal);
        EXPECT_EQ(solver.GetRow(i).m_nNormalRowCount, 1);
        EXPECT_EQ(solver.GetRow(i).m_pImpulse, &solver.GetRow(i).m_fOwnImpulse);
    }
    ASSERT_EQ(m_pair.m_nContactCount, 2);
    EXPECT_EQ(m_pair.m_pConstraints->m_nFeatureKey, 0u);
    EXPECT_EQ(m_pair.m_pConstraints->m_nFeatureIndex, 0xFFFF);
    EXPECT_EQ(m_pair.m_pConstraints->m_normalImpulse, 0.0f);
    // The next collision replaces it with the narrow phase's records.
    ASSERT_TRUE(m_pair.Collide(2, &NewSolver()));
    EXPECT_EQ(m_pair.m_nContactCount, 1);
    EXPECT_EQ(FreeRecords(), kRecords - 1);
}

// The rows of a real narrow phase: a box resting on a larger one gives
// four corner contacts whose rows stop the fall in one solve.
TEST_F(CollisionPairContactsTest, ABoxFallingOnABoxStopsAtItsCorners)
{
    eBoxShape top(nullptr);
    top.SetHalfExtents(mVec3(0.5f, 0.5f, 0.5f));
    eBoxShape floor(nullptr);
    floor.SetHalfExtents(mVec3(4.0f, 4.0f, 0.5f));
    m_a.m_pShape = &top;
    m_b.m_pShape = &floor;
    m_a.m_localToWorld.position.Set(0.0f, 0.0f, 0.995f);
    m_b.m_localToWorld.position.Set(0.0f, 0.0f, 0.0f);
    m_controller.Attach(&m_b, 1, 0.0f, mVec3(0.0f, 0.0f, 0.0f), false); // keyframed floor
    m_a.m_linearVelocity.Set(0.3f, 0.0f, -0.5f);
    eConstraintSolver& solver = NewSolver();
    ASSERT_TRUE(m_pair.Collide(1, &solver));
    EXPECT_EQ(m_pair.m_nContactCount, 4);
    EXPECT_EQ(solver.GetRowCount(), 4 + 1 + 3); // boxes do not roll
    solver.Solve(10);
    EXPECT_NEAR(m_a.m_linearVelocity.z, 0.0f, 1e-3f);
    EXPECT_NEAR(m_a.m_angularVelocity.x, 0.0f, 1e-3f);
    // Friction 0.4 of the normal impulse 0.5 (unit mass) takes 0.2 off
    // the sliding.
    EXPECT_NEAR(m_a.m_linearVelocity.x, 0.1f, 2e-3f);
}

// Geometry with an owner, standing for a model and its entity.
class OwnedGeom : public eGeom {
public:
    explicit OwnedGeom(cBase* pOwner) : eGeom(pOwner) {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    void AssignCopy(cBase const*) override {}
};

// The two bodies under a simulated controller of their own (A sub-body 0,
// B sub-body 1), each in a geometry whose owner stands for its entity.
class SimulatedPairContactsTest : public CollisionPairContactsTest {
protected:
    SimulatedPairContactsTest()
    {
        m_simulated.Attach(&m_a, 0, 1.0f, mVec3(2.0f, 2.0f, 2.0f));
        m_simulated.Attach(&m_b, 1, 0.5f, mVec3(1.0f, 1.0f, 1.0f));
        m_a.m_pGeom = &m_geomA;
        m_b.m_pGeom = &m_geomB;
    }
    static bool Asleep(RB const& body) { return body.HasFlags(RB::FLAG_ASLEEP); }

    TestSimulatedController m_simulated;
    BodyGeom m_ownerA;
    BodyGeom m_ownerB;
    OwnedGeom m_geomA{&m_ownerA};
    OwnedGeom m_geomB{&m_ownerB};
};

// A pair that held contact records wakes its sleeping simulated body when
// it collides (and when a biped's contact reaches it); one without records
// does not, and neither does a body another kind of controller drives.
TEST_F(SimulatedPairContactsTest, ATouchingPairWakesItsSleepingSimulatedBody)
{
    ScriptContacts(1);
    m_b.m_nFlags |= RB::FLAG_ASLEEP;
    unsigned short nStamp = 1;
    ASSERT_EQ(m_pair.m_pConstraints, nullptr);
    m_shapeA.m_bTouch = false;
    m_pair.Collide(nStamp++, &NewSolver());
    EXPECT_TRUE(Asleep(m_b));

    m_shapeA.m_bTouch = true;
    ASSERT_TRUE(m_pair.Collide(nStamp++, &NewSolver()));
    EXPECT_TRUE(Asleep(m_b)) << "no records before this collision";
    ASSERT_NE(m_pair.m_pConstraints, nullptr);
    m_simulated.GetState(1).m_nStillCount = 6;
    ASSERT_TRUE(m_pair.Collide(nStamp++, &NewSolver()));
    EXPECT_FALSE(Asleep(m_b));
    EXPECT_EQ(m_simulated.GetState(1).m_nStillCount, 0);

    m_b.m_nFlags |= RB::FLAG_ASLEEP;
    EXPECT_TRUE(m_pair.AddExternalContact(mVec3(0, 0, 0), mVec3(0, 0, -1), &NewSolver()));
    EXPECT_FALSE(Asleep(m_b));

    // A keyframed body is not woken.
    m_controller.Attach(&m_b, 1, 0.0f, mVec3(0, 0, 0), false);
    m_b.m_nFlags |= RB::FLAG_ASLEEP;
    ASSERT_TRUE(m_pair.Collide(nStamp++, &NewSolver()));
    EXPECT_TRUE(Asleep(m_b));
}

// A side that reports contacts gets one report per collision: the mean of
// the points on A, the normalised sum of the normals (toward the other
// side; B's negated), the other side's entity, surface and index, the
// relative speed and |cos| against the normal.
TEST_F(SimulatedPairContactsTest, ReportsGoToTheSidesThatWantThem)
{
    m_shapeA.Clear();
    m_shapeA.Add(mVec3(0, 0, -1), mVec3(0, 0, -0.5f), mVec3(0, 0, -0.49f), 0.01f, 1, 1, 0);
    m_shapeA.Add(mVec3(0, 0.6f, -0.8f), mVec3(1, 0, -0.5f), mVec3(1, 0, -0.49f), 0.01f, 2, 1, 0);
    m_a.m_linearVelocity.Set(0.0f, 3.0f, -4.0f);
    m_a.m_nFlags |= RB::FLAG_REPORTS_CONTACTS;
    ASSERT_TRUE(m_pair.Collide(1, &NewSolver()));
    ASSERT_EQ(m_simulated.GetContactCount(), 1);
    eSimulatedController::Contact const& report = m_simulated.GetContact(0);
    EXPECT_FLOAT_EQ(report.point.x, 0.5f);
    EXPECT_FLOAT_EQ(report.point.z, -0.5f);
    float const fLength = std::sqrt(0.6f * 0.6f + 1.8f * 1.8f);
    EXPECT_FLOAT_EQ(report.normal.y, 0.6f / fLength);
    EXPECT_FLOAT_EQ(report.normal.z, -1.8f / fLength);
    EXPECT_EQ(report.pOther, &m_ownerB);
    EXPECT_EQ(report.surface, cHandleT<eSurface>(m_pSurfaceB));
    EXPECT_EQ(report.nOtherIndex, 1);
    EXPECT_FLOAT_EQ(report.fSpeed, 5.0f);
    EXPECT_FLOAT_EQ(report.fNormalFactor, std::fabs(3.0f * 0.6f + 4.0f * 1.8f) / fLength / 5.0f);

    // B alone reports: the negated normal, A's entity, surface and index.
    m_simulated.RemoveContacts();
    m_a.m_nFlags = static_cast<uint16_t>(m_a.m_nFlags & ~RB::FLAG_REPORTS_CONTACTS);
    m_b.m_nFlags |= RB::FLAG_REPORTS_CONTACTS;
    m_a.m_linearVelocity.Set(0, 0, 0);
    ASSERT_TRUE(m_pair.Collide(2, &NewSolver()));
    ASSERT_EQ(m_simulated.GetContactCount(), 1);
    EXPECT_FLOAT_EQ(m_simulated.GetContact(0).normal.z, 1.8f / fLength);
    EXPECT_EQ(m_simulated.GetContact(0).pOther, &m_ownerA);
    EXPECT_EQ(m_simulated.GetContact(0).surface, cHandleT<eSurface>(m_pSurfaceA));
    EXPECT_EQ(m_simulated.GetContact(0).nOtherIndex, 0);
    EXPECT_EQ(m_simulated.GetContact(0).fSpeed, 0.0f);
    EXPECT_EQ(m_simulated.GetContact(0).fNormalFactor, 0.0f);
}

// A report-only pair reports and adds no row; a pair without a property
// pair (a property index at or past the table's rows) neither reports nor
// adds rows.
TEST_F(SimulatedPairContactsTest, ReportOnlyReportsAndNoPropertyPairDoesNot)
{
    m_a.m_nFlags |= RB::FLAG_REPORTS_CONTACTS;
    ScriptContacts(2);
    m_pair.m_nFlags |= eCollisionPair::FLAG_REPORT_ONLY;
    EXPECT_FALSE(m_pair.Collide(1, &NewSolver()));
    EXPECT_EQ(m_pSolver->GetRowCount(), 0);
    EXPECT_EQ(m_simulated.GetContactCount(), 1);

    m_simulated.RemoveContacts();
    m_pair.m_nFlags = 0;
    for (uint32_t nIndex : {3u, 4u, 0xFFFFu}) {
        m_b.m_surface = cHandleT<eSurface>(AddSurface(m_pTable, nIndex));
        EXPECT_FALSE(m_pair.Collide(static_cast<unsigned short>(2 + nIndex), &NewSolver())) << nIndex;
        EXPECT_EQ(m_pSolver->GetRowCount(), 0) << nIndex;
        EXPECT_EQ(m_simulated.GetContactCount(), 0) << nIndex;
    }
}

} // namespace
