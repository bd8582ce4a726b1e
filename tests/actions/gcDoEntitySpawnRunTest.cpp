// The spawn action run in a game with a map: placement by each source mode,
// the owner handed on, the aim (one wrap of the heading difference, the
// limits, the three ways of leading a moving target), the spread draws, the
// result slot and what a failed spawn leaves behind.
#include "actions/gcDoEntitySpawn.h"

#include "core/cManager.h"
#include "core/cRand.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "math/mOCS.h"
#include "net/gcNetGame.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionMap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using A = gcDoEntitySpawn;

// Fixture with a spawn action whose template is a direct handle to the map's template. The event's
// location is the member m_location, so a test moves the place of the spawn by changing that
// frame. Tests that look at the new entity must switch on m_bStoreResult, since Spawned() reads it
// from the first temporary object.
class SpawnRunTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        // A local-only template draws nothing from the shared random source when it spawns. The
        // test of the random draws switches this mode itself.
        m_pTemplate->m_nReplicationMode = gcEntityTemplate::REPLICATION_LOCAL_ONLY;
        m_pAction = New<A>();
        m_pAction->m_template.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
        m_pAction->m_template.m_handle = cHandle(m_pTemplate);
        m_location = mOCS::Identity();
        m_frame.m_params.m_pLocation = &m_location;
    }
    void TearDown() override
    {
        // The action goes before the base tear-down, because as a member it would otherwise
        // outlive the fixture it was created from.
        m_pAction.reset();
        ActionMapTest::TearDown();
    }

    void Set(gcDesiredValue& value, float fValue)
    {
        // A new number is made on each call, with the action as its owner, and replaces the one
        // set before. The loops below rely on this to change a value from case to case.
        auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(&m_pool, m_pAction.get()));
        pNumber->SetValue(fValue);
        value.Set(pNumber);
    }
    // The entity that the last spawn stored in temporary object 1.
    gcEntity* Spawned() const { return static_cast<gcEntity*>(m_frame.m_data.m_pTempObjects[0]); }
    // Needs a stored entity: Spawned() must not be null. The heading is in degrees and comes back
    // within half a turn either way, so an entity turned by 240 reads as -120.
    float SpawnedHeading() const
    {
        float h = 0.0f, p = 0.0f, r = 0.0f;
        Spawned()->GetModel().GetLocalToWorld().GetHPR(&h, &p, &r);
        return h;
    }
    // Spawns at the event's location, aiming at target with the given limits.
    float SpawnAimingAt(gcEntity* pTarget, float fMaxHeading)
    {
        // The array counts from 0 and the reference names from 1: slot 0 here is what
        // EntityParticipant1 finds below.
        m_frame.m_params.m_pParticipants[0] = pTarget;
        m_pAction->m_nSourceMode = A::SourceEventLocation;
        m_pAction->m_nTargetMode = A::TargetEntity;
        m_pAction->m_targetEntity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        m_pAction->m_bStoreResult = true;
        // Zero stands for no limit value at all, not for a literal 0. The value is taken away
        // explicitly, because the action may still hold the limit of the case before.
        if (fMaxHeading != 0.0f)
            Set(m_pAction->m_maxHeadingChange, fMaxHeading);
        else
            m_pAction->m_maxHeadingChange.Set(nullptr);
        return m_pAction->Evaluate();
    }
    // Size in use of the pool that holds dynamic instances. Compared before and after a spawn, it
    // shows whether a failed one gave its entity back.
    unsigned int Used() const { return m_pGame->m_dynamicInstancesPool.GetAllocator()->GetUsedSize(); }

    mOCS m_location;
    Owned<A> m_pAction;
};

} // namespace

TEST_F(SpawnRunTest, AHeadingDifferenceWrapsOnceAndTheLimitsClampOrRefuse)
{
    // The source faces -100, the target lies at heading 90: a difference
    // of 190, which is -170, a turn the short way.
    m_location.SetHPR(-100.0f, 0.0f, 0.0f);
    gcEntity* const pTarget = Placed(mVec3(-10.0f, 0.0f, 0.0f));
    struct Case {
        float fMaxHeading;
        bool bLimitAim;
        float fResult;
        float fHeading;
    };
    // The signed difference is -170. A limit of 10 gives -100 - 10 = -110, and a limit of 180 lets
    // the whole turn through: -100 - 170 = -270, which is 90. With bLimitAim the limit no longer
    // clamps but decides: 170 exceeds 10 and is refused, and is within 175.
    Case const cases[] = {
        {10.0f, false, 1.0f, -110.0f}, // clamped, turning the short way
        {180.0f, false, 1.0f, 90.0f},  // the whole turn: facing the target
        {0.0f, false, 1.0f, -100.0f},  // empty limits: no turn at all
        {10.0f, true, 0.0f, 0.0f},     // beyond the limit: refused
        {175.0f, true, 1.0f, 90.0f},   // within it
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fMaxHeading << (c.bLimitAim ? " limited" : ""));
        m_pAction->m_bLimitAim = c.bLimitAim;
        // The pitch limit stays wide in all cases, so the results depend on the heading limit
        // alone.
        Set(m_pAction->m_maxPitchChange, 90.0f);
        ASSERT_EQ(SpawnAimingAt(pTarget, c.fMaxHeading), c.fResult);
        if (c.fResult != 0.0f)
            EXPECT_NEAR(SpawnedHeading(), c.fHeading, 1e-3f);
        else
            EXPECT_EQ(Spawned(), nullptr);
    }
}

TEST_F(SpawnRunTest, AHeadingOffsetWithoutATargetWrapsOnce)
{
    // The event's location is the identity and no target is set, so the heading of the new entity
    // is the offset itself: 190 - 360 = -170, -200 + 360 = 160, and 30 stays as it is.
    m_pAction->m_nSourceMode = A::SourceEventLocation;
    m_pAction->m_bStoreResult = true;
    struct Case {
        float fOffset;
        float fHeading;
    };
    // 600 wraps once to 240, which the frame reports as -120.
    for (Case const c : {Case{600.0f, -120.0f}, Case{190.0f, -170.0f}, Case{-200.0f, 160.0f}, Case{30.0f, 30.0f}}) {
        SCOPED_TRACE(c.fOffset);
        Set(m_pAction->m_headingOffset, c.fOffset);
        ASSERT_EQ(m_pAction->Evaluate(), 1.0f);
        EXPECT_NEAR(SpawnedHeading(), c.fHeading, 1e-3f);
    }
}

TEST_F(SpawnRunTest, LeadingAMovingTargetTakesTheRightRoot)
{
    // The target at (0, 10, 0) moves at U; the shot flies at speed 5 from
    // the origin.
    gcEntity* const pTarget = Placed(mVec3(0.0f, 10.0f, 0.0f));
    gcEntityControllerCommonState state;
    gcEntityControllerCommonState* const pSaved = pTarget->m_pCommonState;
    // The target's velocity is read from its common state. The test lends it one from the stack,
    // which must be swapped back before the function ends.
    pTarget->m_pCommonState = &state;
    m_pAction->m_nLeadTarget = 1;
    Set(m_pAction->m_speed, 5.0f);
    Set(m_pAction->m_maxPitchChange, 90.0f);
    struct Case {
        char const* pWhat;
        mVec3 velocity;
        float fHeading;
    };
    // The shot meets the target at the time t where |P + U t| = 5 t, with P = (0, 10, 0). For U =
    // (3, 0, 0) that is -16 t^2 + 100 = 0, so t is 2.5 or -2.5. For U = (3, -10, 0) it is 84 t^2 -
    // 200 t + 100 = 0, so t = (200 - 80) / 168 = 0.714 or 280 / 168 = 1.667. For U = (0, 25, 0)
    // the roots are -1/3 and -1/2.
    Case const cases[] = {
        // Both roots negative: no meeting ahead, aim at the target as it is.
        {"out of reach", mVec3(0.0f, 25.0f, 0.0f), 0.0f},
        // Roots -2.5 and 2.5: the larger, T = (7.5, 10, 0).
        {"one root ahead", mVec3(3.0f, 0.0f, 0.0f), -36.8699f},
        // Roots 0.714 and 1.667: the smaller, T = (2.14, 2.86, 0); the
        // larger would aim behind, at -143.
        {"both roots ahead", mVec3(3.0f, -10.0f, 0.0f), -36.8699f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        state.m_velocity = c.velocity;
        // A limit of half a turn lets any heading through, so the result is the aim as computed
        // and not a clamped one.
        ASSERT_EQ(SpawnAimingAt(pTarget, 180.0f), 1.0f);
        EXPECT_NEAR(SpawnedHeading(), c.fHeading, 1e-3f);
    }
    pTarget->m_pCommonState = pSaved;
}

TEST_F(SpawnRunTest, ALaunchedEntityMovesAlongTheSourceFramesOwnForwardAxis)
{
    // The source faces 90 (forward -x); the absolute heading turns the new
    // entity to 0 but the offset goes along the source's forward axis.
    gcEntity* const pSource = Placed(mVec3(1.0f, 2.0f, 0.0f), 90.0f);
    m_frame.m_params.m_pInitiator = pSource;
    m_pAction->m_bStoreResult = true;
    // Three units along -x from (1, 2, 0) end at (-2, 2, 0). Had the offset followed the new
    // entity's heading of 0, it would have ended at (1, 5, 0).
    Set(m_pAction->m_forwardOffset, 3.0f);
    Set(m_pAction->m_absoluteHeading, 0.0f);
    ASSERT_EQ(m_pAction->Evaluate(), 1.0f);
    mOCS const& placed = Spawned()->GetModel().GetLocalToWorld();
    EXPECT_NEAR(placed.position.x, -2.0f, 1e-4f);
    EXPECT_NEAR(placed.position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(SpawnedHeading(), 0.0f, 1e-3f);
    EXPECT_EQ(Spawned()->GetOriginator(), pSource);
    EXPECT_TRUE(Spawned()->IsActive());
}

TEST_F(SpawnRunTest, ASourceModeThatCannotPlaceFreesTheEntityAndClearsTheSlot)
{
    // Created but not activated, in contrast to the entity from Placed() that follows. The cases
    // tell an inactive source from an active one by this pair.
    gcEntity* const pInactive = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
    ASSERT_NE(pInactive, nullptr);
    gcEntity* const pActive = Placed(mVec3(0.0f, 0.0f, 0.0f));
    struct Case {
        char const* pWhat;
        int32_t nMode;
        gcEntity* pSource;
        char const* pNode;
        bool bLocation;
        float fResult;
    };
    Case const cases[] = {
        {"no event location", A::SourceEventLocation, nullptr, "", false, 0.0f},
        {"an inactive source", A::SourceLaunched, pInactive, "", true, 0.0f},
        {"a node the model lacks", A::SourceLaunched, pActive, "Barrel", true, 0.0f},
        {"no source", A::SourceAttached, nullptr, "", true, 0.0f},
        {"an unknown mode", 4, pActive, "", true, 0.0f},
        {"attached to an inactive source", A::SourceAttached, pInactive, "", true, 1.0f},
    };
    m_pAction->m_bStoreResult = true;
    m_pAction->m_nResultSlot = 2;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_frame.m_params.m_pInitiator = c.pSource;
        m_frame.m_params.m_pLocation = c.bLocation ? &m_location : nullptr;
        m_pAction->m_nSourceMode = c.nMode;
        // The name is written for each case, so that "Barrel" does not carry over into the cases
        // that want no node. The "%s" keeps the name from being read as a format.
        m_pAction->m_sourceNode.Set("%s", c.pNode);
        m_frame.m_data.m_pTempObjects[2] = pActive; // a stale result
        // Two steps on from the first entity the ring ends if it holds just pInactive and pActive.
        // This is taken before the spawn, so it catches an entity left by an earlier failing case.
        gcEntity* const pLast = gcEntity::s_pFirstEntity->GetNextInRing()->GetNextInRing();
        // Both counts are taken just before the spawn. A failed one must bring them back to the
        // same numbers, so its entity is neither kept in the pool nor counted as active.
        unsigned int const nUsed = Used();
        int const nActive = gcEntity::s_nActiveEntities;
        ASSERT_EQ(m_pAction->Evaluate(), c.fResult);
        cBase* const pStored = m_frame.m_data.m_pTempObjects[2];
        if (c.fResult == 0.0f) {
            EXPECT_EQ(pStored, nullptr);
            EXPECT_EQ(Used(), nUsed);
            EXPECT_EQ(gcEntity::s_nActiveEntities, nActive);
            EXPECT_EQ(pLast, nullptr) << "the ring holds the two entities of the test only";
        } else {
            ASSERT_NE(pStored, nullptr);
            auto* const pSpawned = static_cast<gcEntity*>(pStored);
            // Attaching makes the source both the parent and the originator of the new entity,
            // even though the source is inactive.
            EXPECT_EQ(pSpawned->GetParent(), pInactive);
            EXPECT_EQ(pSpawned->GetOriginator(), pInactive);
            // A later reference to "<TempObject3>" finds it.
            gcDesiredEntity reference(nullptr, gcDesiredEntityHelper::EntityTempObject3);
            EXPECT_EQ(reference.Get(true), pSpawned);
        }
    }
}

TEST_F(SpawnRunTest, AResultSlotOutsideTheTemporariesStoresAndClearsNothing)
{
    m_pAction->m_nSourceMode = A::SourceEventLocation;
    m_pAction->m_bStoreResult = true;
    // The five slots are filled with pointers that are not null and differ between neighbours, so
    // a stored result, a cleared slot or a shifted one would show up in the comparison.
    cBase* const pMarks[5] = {m_pTemplate, m_pMap, m_pTemplate, m_pMap, m_pTemplate};
    // The valid slots are 0 to 4: -1 lies just below them, 5 just above and 7 further out.
    for (int nSlot : {-1, 5, 7}) {
        SCOPED_TRACE(nSlot);
        m_pAction->m_nResultSlot = nSlot;
        // With a location the spawn succeeds and would store its entity. Without one it fails and
        // would clear the slot. Both ways out must check the slot number.
        for (bool bLocation : {true, false}) {
            std::copy(std::begin(pMarks), std::end(pMarks), m_frame.m_data.m_pTempObjects);
            m_frame.m_params.m_pLocation = bLocation ? &m_location : nullptr;
            EXPECT_EQ(m_pAction->Evaluate(), bLocation ? 1.0f : 0.0f);
            EXPECT_TRUE(std::equal(std::begin(pMarks), std::end(pMarks), m_frame.m_data.m_pTempObjects));
        }
    }
}

TEST_F(SpawnRunTest, NoTemplateSpawnsNothing)
{
    m_pAction->m_template.m_handle = cHandle();
    m_pAction->m_bStoreResult = true;
    // A stale object in the result slot shows that the slot is cleared even when there is no
    // template and nothing gets created.
    m_frame.m_data.m_pTempObjects[0] = m_pMap;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    EXPECT_EQ(m_frame.m_data.m_pTempObjects[0], nullptr);
    EXPECT_EQ(gcEntity::s_pFirstEntity, nullptr);
}

TEST_F(SpawnRunTest, OnlyAPlayersEntityHandsItsOwnerToATemplateThatKeepsIt)
{
    gcNetGame::s_nServerClientId = 2;
    gcEntity* const pSource = Placed(mVec3(0.0f, 0.0f, 0.0f));
    // The source belongs to client 5 and the server is client 2, so the id of the new entity tells
    // which of the two it was given.
    pSource->m_nNetClientId = 5;
    m_frame.m_params.m_pInitiator = pSource;
    m_pAction->m_nSourceMode = A::SourceEventLocation;
    m_pAction->m_bStoreResult = true;
    struct Case {
        int nPlayer;
        uint8_t nNetworkFlags;
        int nClient;
    };
    // Both conditions are needed for client 5: a player index that is not negative and the
    // keep-owner flag. The second case lacks the player and the third the flag, and each ends up
    // with the server's 2.
    for (Case const c : {Case{0, gcEntityTemplate::NETWORK_KEEP_OWNER, 5},
                         Case{-1, gcEntityTemplate::NETWORK_KEEP_OWNER, 2}, Case{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.nPlayer << " " << int(c.nNetworkFlags));
        pSource->SetPlayerIndex(c.nPlayer);
        m_pTemplate->m_nNetworkFlags = c.nNetworkFlags;
        ASSERT_EQ(m_pAction->Evaluate(), 1.0f);
        EXPECT_EQ(Spawned()->GetNetClientId(), c.nClient);
    }
}

TEST_F(SpawnRunTest, TwoSpreadDrawsOfTheLocalSourceAlwaysAndTheSharedOneOnlyForTheGuid)
{
    m_pAction->m_nSourceMode = A::SourceEventLocation;
    for (int nMode : {gcEntityTemplate::REPLICATION_LOCAL_ONLY, gcEntityTemplate::REPLICATION_REPLICATED}) {
        SCOPED_TRACE(nMode);
        m_pTemplate->m_nReplicationMode = nMode;
        // What a spawn of the template draws by itself.
        IRandAt const at(0x1234, 40);
        uint32_t const nLocal0 = nIRandCounter;
        uint32_t const nShared0 = s_nRandCounter;
        // The entity is freed at once, as only the draws its creation makes are wanted. They are
        // the baseline against which the action's own draws are counted.
        gcEntityTemplate::FreeDynamicInstance(m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1));
        uint32_t const nLocalSpawn = nIRandCounter - nLocal0;
        uint32_t const nSharedSpawn = s_nRandCounter - nShared0;
        EXPECT_EQ(nSharedSpawn, nMode == gcEntityTemplate::REPLICATION_LOCAL_ONLY ? 0u : 2u);

        uint32_t const nLocal1 = nIRandCounter;
        uint32_t const nShared1 = s_nRandCounter;
        ASSERT_EQ(m_pAction->Evaluate(), 1.0f);
        // The action adds exactly two local draws to the baseline, even with no spread set.
        // Skipping a draw for an empty spread would shift all later numbers of the local source.
        EXPECT_EQ(nIRandCounter - nLocal1, nLocalSpawn + 2) << "the two spreads, empty as they are";
        // The shared source advances as far as for a plain spawn of the template: by 0 when local
        // only, by 2 when replicated. The action itself takes nothing from it.
        EXPECT_EQ(s_nRandCounter - nShared1, nSharedSpawn);
    }
}
