// The attack state's collision query against collidable geometry: one
// "OnHit" per object and attack, the hit list, and where the query runs.
#include "entity/gcEntityAttackState.h"

#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAttack.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

namespace {

using Record = gcTestMessageProbe::Record;

// Drives gcEntityAttackState by hand, without an entity update: SetUp builds a floor owned by one
// entity and an attack held by m_state, Sweep runs one query, and Hits counts the messages it
// sent.
class EntityAttackHitTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The frame step is a global that the active window is rounded to, so it is saved here and
        // put back in TearDown.
        m_savedStep = eConfigBase::s_updateTime;
        eConfigBase::s_updateTime = 20;
        m_pScene = std::make_unique<CollisionWalkScene>();
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(Floor(2, 2, 8, 8, 2), mVec3(5, 5, 2)));
        // The mesh is built around the same point the model is placed at, so the two must change
        // together.
        m_pFloor = m_pScene->AddStaticModel(mVec3(5, 5, 2), m_pScene->ReadStaticMesh(shape), 5.0f);

        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        m_pAttacker = Entity(1, *pTemplate);
        m_pAttacker->GetModel().m_pWorld = &m_pScene->World();
        m_pTarget = Entity(2, *Template(2));
        // The hit list is expected to name the geometry's owner, not the geometry.
        m_pFloor->SetOwner(m_pTarget);

        m_pAttack.reset(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));
        // Both ends are multiples of the step 20, so rounding leaves them: a query counts for 0 <
        // t <= 100.
        m_pAttack->m_nActiveStart = 0;
        m_pAttack->m_nActiveEnd = 100;
        // Neither helper names a node, so both sweep the same line and one query touches the floor
        // twice.
        for (int i = 0; i < 2; ++i)
            m_pAttack->m_helpers.Add(
                static_cast<gcEntityAttackHelper*>(gcEntityAttackHelper::New(&m_pool, m_pAttack.get())));
        Probe(m_pAttack->m_onHit, 7);
        m_state.Clear();
        m_state.m_pCurrent = m_pAttack.get();
    }
    void TearDown() override
    {
        m_pFloor->SetOwner(nullptr);
        // The scene's world goes first: the attacker leaves it.
        m_pAttacker->GetModel().m_pWorld = nullptr;
        m_pAttack.reset();
        m_pScene.reset();
        eConfigBase::s_updateTime = m_savedStep;
        ControllerTest::TearDown();
    }
    // The helpers start at from; the entity (whose frame both helper
    // nodes name) stands at to; a query at time t.
    void Sweep(mVec3 const& from, mVec3 const& to, int t)
    {
        // Each start is written anew, so a sweep does not depend on the positions an earlier query
        // left.
        for (float* pPosition : m_state.m_helperPositions) {
            pPosition[0] = from.x;
            pPosition[1] = from.y;
            pPosition[2] = from.z;
        }
        mOCS frame = mOCS::Identity();
        frame.position = to;
        m_pAttacker->GetModel().PlaceAt(frame);
        m_state.QueryCollisions(m_pAttacker, t);
    }
    int Hits() const
    {
        // The count runs over the whole test, as no sweep clears the records.
        return static_cast<int>(
            std::count(gcTestMessageProbe::s_records.begin(), gcTestMessageProbe::s_records.end(), Record{nullptr, 7}));
    }

    cTimeValue m_savedStep = 0;
    std::unique_ptr<CollisionWalkScene> m_pScene;
    eStaticModel* m_pFloor = nullptr;
    gcEntity* m_pAttacker = nullptr;
    gcEntity* m_pTarget = nullptr;
    Owned<gcEntityAttack> m_pAttack;
    gcEntityAttackState m_state;
};

mVec3 const kAbove{5, 5, 5};
mVec3 const kBelow{5, 5, 0};

} // namespace

TEST_F(EntityAttackHitTest, AnObjectTouchedByTwoHelpersOrInTwoFramesIsHitOnce)
{
    Sweep(kAbove, kBelow, 40);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(m_state.m_pHits[0], m_pTarget);
    // Time 60 is still in the window, so only the entry in the hit list keeps the total at 1.
    Sweep(kAbove, kBelow, 60);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(m_state.m_pHits[1], nullptr);
}

TEST_F(EntityAttackHitTest, OutsideTheWindowOrWithoutMotionNothingIsHit)
{
    Sweep(kAbove, kBelow, 120);
    Sweep(kBelow, kBelow, 40);
    // Here the helpers rest at the floor's own height; without motion even that is no hit.
    Sweep(mVec3(5, 5, 2), mVec3(5, 5, 2), 40);
    EXPECT_EQ(Hits(), 0);
    m_state.m_pCurrent = nullptr;
    Sweep(kAbove, kBelow, 40);
    EXPECT_EQ(Hits(), 0);
}

TEST_F(EntityAttackHitTest, AFifthObjectTakesTheFirstSlot)
{
    gcEntity* const pOthers[] = {Entity(3, *Template(3)), Entity(4, *Template(4)), Entity(5, *Template(5)),
                                 Entity(6, *Template(6))};
    for (int i = 0; i < 4; ++i)
        m_state.m_pHits[i] = pOthers[i];
    Sweep(kAbove, kBelow, 40);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(m_state.m_pHits[0], m_pTarget);
    // The other entries keep their slots; nothing is shifted to make room.
    EXPECT_EQ(m_state.m_pHits[1], pOthers[1]);
}
