// The animation and attack actions: their stored forms through the family
// checks (the attack's version 3 without the source), their texts, the
// remaining time (ease-out, complete-at-end, offsets, looping), the next
// configuration kept when equal, the attack state cleared by playing, and
// the attack operations: begin, force begin, chain, end chain, the
// branches.
#include "actions/gcDoEntityPlayAnimation.h"

#include "core/cManager.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityCustomAnimation.h"
#include "entity/gcEntityCustomAttack.h"
#include "models/eAnimation.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionControllers.h"
#include "tests/fixtures/actions/ActionFamily.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

using Play = gcDoEntityPlayAnimation;
using PlayPartial = gcDoEntityPlayPartialBodyAnimation;
using Attack = gcDoEntityAttack;
using PartialAttack = gcDoEntityPartialBodyAttack;

} // namespace

// Each entry gives a class name, the text of a fresh action, a lambda that fills one in, and the
// text expected afterwards. The lambdas set the enumeration key and the custom object together, so
// the expected text also shows which of the two the source selects. The last number of an entry
// equals the Literal expressions its lambda makes: 1 for the offset, 0 for the partial-body
// animation, 1 for each branch. A lambda that gains a Literal needs that number raised.
TEST_F(ActionFamilyTest, AnimationAndAttacks)
{
    CheckFamily({
        {"gcDoEntityPlayAnimation", 128, 11, "<Initiator>.PlayAnimation( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Play&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             // Source 1 selects the custom object: the text becomes PlayCustomAnimation and shows
             // nothing of the enumeration key set on the next line.
             a.m_nSource = 1;
             a.m_animation.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             a.m_custom.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
             a.m_offset.Set(test.Literal(0.5f, a));
         },
         "<Participant1>.PlayCustomAnimation( ( ?\?\? ), offset[0.500] )", 1},
        {"gcDoEntityPlayPartialBodyAnimation", 128, 11, "<Initiator>.PlayPartialBodyAnimation( <none>, <none> )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<PlayPartial&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_controller.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             // Source 2 gives the custom text as well, so the text does not depend on the source
             // being exactly 1.
             a.m_nSource = 2;
             a.m_animation.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_2;
             a.m_custom.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
         },
         "<Participant1>.PlayPartialBodyCustomAnimation( ?\?\?, ( ?\?\? ) )", 0},
        {"gcDoEntityAttack", 128, 11, "<Initiator>.BeginAttack( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Attack&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_nSource = 1;
             a.m_attack.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             a.m_custom.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
             a.m_branch.Set(test.Literal(1.0f, a));
             // The chain text names both the attack and the branch, whereas the begin text of a
             // fresh action has no branch.
             a.m_nOperation = gcAttackChain;
         },
         "<Participant1>.ChainAttack( ( ?\?\? ) ) in branch [1.000]", 1},
        {"gcDoEntityPartialBodyAttack", 128, 11, "<Initiator>.BeginPartialBodyAttack( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<PartialAttack&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_nSource = 1;
             a.m_attack.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             a.m_custom.m_nPrimary = gcDesiredObjectHelper::PrimaryParticipant2;
             a.m_branch.Set(test.Literal(1.0f, a));
             // Ending a chain needs only a branch, so the expected text drops the attack and the
             // controller key although both are set.
             a.m_nOperation = gcAttackEndChain;
             a.m_controller.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_2;
         },
         "<Participant1>.EndPartialBodyAttackChain in branch [1.000]", 1},
    });
}

// Runs one action through the known operations and an unknown one to compare texts, then writes
// that same action as a version 3 block and reads it into a fresh one.
TEST_F(ActionFamilyTest, AttackTextsAndTheVersion3Block)
{
    Owned<Attack> const pAttack(static_cast<Attack*>(Attack::New(&m_pool, nullptr)));
    struct Case {
        int32_t nOperation;
        char const* pText;
    } const cases[] = {
        {gcAttackBegin, "<Initiator>.BeginAttack( <none> )"},
        {gcAttackChain, "<Initiator>.ChainAttack( <none> ) in branch [0]"},
        {gcAttackEndChain, "<Initiator>.EndAttackChain in branch [0]"},
        {gcAttackForceBegin, "<Initiator>.ForceBeginAttack( <none> )"},
        {9, "<Initiator>"},
    };
    // An unset branch prints as a plain 0, not as 0.000, and only the chain operations print one.
    // Operation 9 is no known operation and leaves just the entity. The loop ends with 9 still
    // stored in the action, which the last expectation of this test relies on, so a case added
    // after it changes that value.
    for (Case const& c : cases) {
        pAttack->m_nOperation = c.nOperation;
        EXPECT_EQ(Text(*pAttack), c.pText) << c.nOperation;
    }
    // A version 3 block ends after the operation: the source stays 0.
    gcActionClass const* const pEntry = FindClass("gcDoEntityAttack");
    ASSERT_NE(pEntry, nullptr);
    // The written action gets a source other than the default, so that a source wrongly taken from
    // the block would show up as 1 in the action read back.
    pAttack->m_nSource = 1;
    Owned<Attack> const pRead(static_cast<Attack*>(Attack::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pAttack, 3), *pRead));
    EXPECT_EQ(pRead->m_nSource, 0);
    // Reading keeps an operation it does not know instead of replacing it with a default.
    EXPECT_EQ(pRead->m_nOperation, 9);
}

namespace {

// Gives the tests an entity with a current controller and an attack state, set as the initiator,
// and builds custom animations and attacks in memory. The tests only evaluate actions and look at
// what these queued in the controller; nothing here advances the controller, so a test that needs
// a current attack writes it into the state itself.
class AnimationRunTest : public ActionControllerTest {
protected:
    void SetUp() override
    {
        ActionControllerTest::SetUp();
        m_pEntity = ControlledEntity(1);
        m_pController = m_pEntity->GetCurrentController();
        ASSERT_NE(m_pController, nullptr);
        // State() dereferences this pointer without a check, so it has to be set before a test
        // body runs.
        m_pController->m_pAttackState = new (&m_pool) gcEntityAttackState();
        // A fresh action refers to <Initiator>, so the actions built below reach m_pEntity without
        // setting an entity reference.
        m_frame.m_params.m_pInitiator = m_pEntity;
    }
    // Takes each object out of the manager before deleting it, so that the manager is never left
    // with a pointer to a deleted object, and does so before the base fixture is torn down.
    void TearDown() override
    {
        for (cObject* pObject : m_objects) {
            cManager::Remove(pObject);
            delete pObject;
        }
        ActionControllerTest::TearDown();
    }
    // Makes an object without an owner, makes it known to the manager so that handles can name it,
    // and keeps it for TearDown, which is what deletes it. Tests must not delete such an object
    // themselves.
    template <class T>
    T* Registered()
    {
        auto* const pObject = static_cast<T*>(T::New(&m_pool, nullptr));
        cManager::Add(pObject);
        // No file is read for these objects, so the load result is set by hand.
        pObject->SetLoadResult(true);
        // Inserting at the front makes TearDown run from newest to oldest. In
        // Custom(Animation(1200, false)) the animation is made first, so the custom animation
        // whose configuration refers to it is deleted before it.
        m_objects.insert(m_objects.begin(), pObject);
        return pObject;
    }
    // The length is in ticks, 600 to the second: 1200 is an animation of two seconds.
    eAnimation* Animation(int nLength, bool bLooping)
    {
        eAnimation* const pAnimation = Registered<eAnimation>();
        pAnimation->m_nLength = nLength;
        pAnimation->m_bLooping = bLooping;
        return pAnimation;
    }
    // A custom animation of the animation with the flags.
    gcEntityCustomAnimation* Custom(eAnimation* pAnimation, uint32_t nFlags = 0)
    {
        auto* const pCustom = Registered<gcEntityCustomAnimation>();
        // The configuration is owned by the custom animation and stored in m_pConfig; tests
        // compare that pointer with the one queued in the controller.
        auto* const pConfig = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, pCustom));
        pConfig->m_animation = cHandleT<eAnimation>(pAnimation);
        pConfig->m_nAnimationFlags = nFlags;
        pCustom->m_pConfig.Set(pConfig);
        return pCustom;
    }
    // Unlike a custom animation, an attack holds its animation configuration by value. What the
    // controller queues for an attack is therefore the address of m_animationConfig inside it, and
    // the pointer stays good only as long as the attack lives.
    gcEntityCustomAttack* CustomAttack(eAnimation* pAnimation)
    {
        auto* const pCustom = Registered<gcEntityCustomAttack>();
        auto* const pAttack = static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, pCustom));
        pAttack->m_animationConfig.m_animation = cHandleT<eAnimation>(pAnimation);
        pCustom->m_pAttack.Set(pAttack);
        return pCustom;
    }
    // Source 1 makes the action use m_custom, and the handle is filled directly, so no stack or
    // participant lookup is needed. The offset stays unset, which plays from the start.
    Owned<Play> PlayOf(gcEntityCustomAnimation* pCustom)
    {
        Owned<Play> pAction = New<Play>();
        pAction->m_nSource = 1;
        pAction->m_custom.m_handle = cHandleT<std::remove_pointer_t<decltype(pCustom)>>(pCustom);
        return pAction;
    }
    // The branch stays unset, which counts as branch 0; tests that need another one set it on the
    // returned action.
    Owned<Attack> AttackOf(gcEntityCustomAttack* pCustom, int32_t nOperation)
    {
        Owned<Attack> pAction = New<Attack>();
        pAction->m_nSource = 1;
        pAction->m_custom.m_handle = cHandleT<std::remove_pointer_t<decltype(pCustom)>>(pCustom);
        pAction->m_nOperation = nOperation;
        return pAction;
    }
    gcEntityAttackState& State() { return *m_pController->m_pAttackState; }

    gcEntity* m_pEntity = nullptr;
    gcEntityController* m_pController = nullptr;
    std::vector<cObject*> m_objects;
};

} // namespace

// A 1,200-tick animation: 1,120 ticks without the ease-out of 80, all with
// the complete-at-end flag; the offset a fraction of the length (at most
// 1), a negative one a second before the start; a looping one -1.
TEST_F(AnimationRunTest, TheRemainingTime)
{
    // Worked in ticks: offset 0.5 starts at 600 and leaves 1200 - 600 - 80 = 520, or 0.8666667
    // seconds. Offset -1.0 starts at -600 and leaves 1120 + 600 = 1720, or 2.8666667. Offset 1.5
    // is held to 1 and starts at 1200, where 1120 - 1200 would be negative, so the result is 0.
    // Flag 4 keeps the 80 ticks: 1200 / 600 = 2.0. The looping case still moves its start to 600
    // although its time is -1.
    struct Case {
        bool bLooping;
        uint32_t nFlags;
        bool bOffset;
        float fOffset;
        float fResult;
        int nStart;
    } const cases[] = {
        {false, 0, false, 0.0f, 1.8666667f, 0},  {false, 4, false, 0.0f, 2.0f, 0},
        {false, 0, true, 0.5f, 0.8666667f, 600}, {false, 0, true, -1.0f, 2.8666667f, -600},
        {false, 0, true, 1.5f, 0.0f, 1200},      {true, 0, true, 0.5f, -1.0f, 600},
    };
    for (Case const& c : cases) {
        // Each case builds its own configuration. One shared between cases would count as equal to
        // the one already queued, and the start of the previous case would be kept.
        Owned<Play> const pAction = PlayOf(Custom(Animation(1200, c.bLooping), c.nFlags));
        if (c.bOffset)
            Set(pAction->m_offset, *pAction, c.fOffset);
        EXPECT_NEAR(pAction->Evaluate(), c.fResult, 1e-6f) << c.fOffset;
        EXPECT_EQ(static_cast<int>(m_pController->m_queuedAnimationTime), c.nStart) << c.fOffset;
    }
}

// Playing clears the attack state; the same configuration again keeps its
// start; nothing to play gives one tick; no controller one tick.
TEST_F(AnimationRunTest, PlayingKeepsAnEqualNextConfiguration)
{
    gcEntityCustomAnimation* const pCustom = Custom(Animation(1200, false));
    Owned<Play> const pAction = PlayOf(pCustom);
    Set(pAction->m_offset, *pAction, 0.5f);
    // The attack is made current by hand so that there is something for playing to clear. It stays
    // alive after this line because the fixture holds the registered objects until TearDown.
    State().m_pCurrent = CustomAttack(Animation(600, false))->m_pAttack.Get();
    EXPECT_NEAR(pAction->Evaluate(), 0.8666667f, 1e-6f);
    EXPECT_EQ(State().m_pCurrent, nullptr);
    EXPECT_EQ(m_pController->m_pQueuedAnimationConfig, pCustom->m_pConfig.Get());
    // Only the offset changes, so the configuration equals the queued one. The returned time
    // follows the new offset, 1120 / 600, while the queued start stays at the 600 of the first
    // call.
    Set(pAction->m_offset, *pAction, 0.0f);
    EXPECT_NEAR(pAction->Evaluate(), 1.8666667f, 1e-6f) << "the time for the new offset";
    EXPECT_EQ(static_cast<int>(m_pController->m_queuedAnimationTime), 600) << "the start kept";

    // An empty handle leaves nothing to play. One tick is 1/600 of a second, so the caller gets a
    // short time and not zero.
    pAction->m_custom.m_handle = {};
    EXPECT_FLOAT_EQ(pAction->Evaluate(), 1.0f / 600.0f);
    pCustom->m_pConfig->m_animation = cHandleT<eAnimation>();
    pAction->m_custom.m_handle = cHandleT<std::remove_pointer_t<decltype(pCustom)>>(pCustom);
    EXPECT_FLOAT_EQ(pAction->Evaluate(), 1.0f / 600.0f) << "no animation";
    m_pEntity->m_nCurrentController = -1;
    EXPECT_FLOAT_EQ(pAction->Evaluate(), 1.0f / 600.0f) << "no controller";
    // Makes the controller current again before the fixture is torn down.
    m_pEntity->m_nCurrentController = 0;
}

// Begin with an attack current changes nothing (one tick); force begin
// restarts; chain with none current makes it pending without its
// animation; chain into a branch with its end bit set changes nothing;
// branch 2 refuses chain but begins.
TEST_F(AnimationRunTest, AttackOperations)
{
    gcEntityCustomAttack* const pFirst = CustomAttack(Animation(1200, false));
    gcEntityCustomAttack* const pSecond = CustomAttack(Animation(1200, false));
    gcEntityAttack* const pFirstAttack = pFirst->m_pAttack.Get();
    gcEntityAttack* const pSecondAttack = pSecond->m_pAttack.Get();

    // No branch is set and no attack is current, so the chained attack goes straight to the
    // pending place. The 1.0 returned is a plain success value, not a time.
    Owned<Attack> const pChain = AttackOf(pFirst, gcAttackChain);
    EXPECT_EQ(pChain->Evaluate(), 1.0f);
    EXPECT_EQ(State().m_pPending, pFirstAttack);
    EXPECT_EQ(m_pController->m_pQueuedAnimationConfig, nullptr) << "no animation for a chain";

    // The begin replaces the attack left pending by the chain above and, unlike the chain, queues
    // its animation, so its result is the remaining time of 1120 ticks.
    Owned<Attack> const pBegin = AttackOf(pSecond, gcAttackBegin);
    Set(pBegin->m_branch, *pBegin, 2.0f);
    EXPECT_NEAR(pBegin->Evaluate(), 1.8666667f, 1e-6f) << "branch 2 begins";
    EXPECT_EQ(State().m_pPending, pSecondAttack);
    EXPECT_EQ(m_pController->m_pQueuedAnimationConfig, &pSecondAttack->m_animationConfig);

    State().m_pCurrent = pSecondAttack;
    // Uses the first attack while the second is pending, so that a begin that got through would be
    // seen in m_pPending.
    Owned<Attack> const pBeginFirst = AttackOf(pFirst, gcAttackBegin);
    EXPECT_FLOAT_EQ(pBeginFirst->Evaluate(), 1.0f / 600.0f);
    EXPECT_EQ(State().m_pPending, pSecondAttack);
    Owned<Attack> const pForce = AttackOf(pSecond, gcAttackForceBegin);
    EXPECT_NEAR(pForce->Evaluate(), 1.8666667f, 1e-6f);
    EXPECT_EQ(State().m_pCurrent, nullptr) << "cleared";
    EXPECT_EQ(State().m_pPending, pSecondAttack);

    // With an attack current again, the chain is stored under its branch in m_pChained instead of
    // becoming pending.
    State().m_pCurrent = pSecondAttack;
    Set(pChain->m_branch, *pChain, 1.0f);
    EXPECT_EQ(pChain->Evaluate(), 1.0f);
    EXPECT_EQ(State().m_pChained[1], pFirstAttack);
    Owned<Attack> const pEnd = AttackOf(pFirst, gcAttackEndChain);
    Set(pEnd->m_branch, *pEnd, 1.0f);
    EXPECT_EQ(pEnd->Evaluate(), 1.0f);
    EXPECT_EQ(State().m_pChained[1], nullptr);
    // The end bit is one shifted by the branch number, so branch 1 gives 2.
    EXPECT_EQ(State().m_nCancelledChains, 2u);
    // The refused chain still returns 1.0; only the empty place in m_pChained shows that nothing
    // was stored. Branch 2 below differs, as it returns 0.0.
    EXPECT_EQ(pChain->Evaluate(), 1.0f);
    EXPECT_EQ(State().m_pChained[1], nullptr) << "the end bit holds";
    Set(pChain->m_branch, *pChain, 2.0f);
    EXPECT_EQ(pChain->Evaluate(), 0.0f);

    // A partial-body attack refuses branch 2 at once; no partial-body
    // controller: 0.0.
    Owned<PartialAttack> const pPartial = New<PartialAttack>();
    // The operation of a fresh action is begin, so here even a begin is refused in branch 2,
    // whereas the full-body begin above was accepted there.
    Set(pPartial->m_branch, *pPartial, 2.0f);
    EXPECT_EQ(pPartial->Evaluate(), 0.0f);
    // An unset branch counts as 0 and is no reason to refuse, which leaves the absent controller
    // as the cause of this 0.0.
    pPartial->m_branch.Set(nullptr);
    EXPECT_EQ(pPartial->Evaluate(), 0.0f);
    Owned<PlayPartial> const pPartialPlay = New<PlayPartial>();
    // The partial-body animation returns one tick when its controller is absent, not the 0.0 of
    // the partial-body attack.
    EXPECT_FLOAT_EQ(pPartialPlay->Evaluate(), 1.0f / 600.0f);
}

// The partial-body members: the controller under the key; the start
// counter grows (8 bits) only for a changed, non-looping configuration;
// begin activates the controller before its tests, so a refused begin
// leaves it active too.
TEST_F(AnimationRunTest, PartialBodyCountersAndActivation)
{
    // The same key goes into the controller template and into the actions; the match between the
    // two is how an action finds its controller.
    gcEnumerationKey const key{cHandleT<gcEnumeration>(), {0x10001}};
    gcEntityTemplate* const pTemplate = Template(2);
    auto* const pPartialTemplate =
        static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&m_pool, pTemplate));
    pPartialTemplate->m_key = key;
    // The controller template has to be in the list before the entity is made, because the entity
    // builds its partial controllers from the template it is created with.
    pTemplate->m_partialControllers.Add(pPartialTemplate);
    gcEntity* const pEntity = Entity(2, *pTemplate);
    ASSERT_EQ(pEntity->m_partialControllers.GetSize(), 1);
    auto* const pController = dcast<gcPartialBodyController*>(pEntity->m_partialControllers[0]);
    ASSERT_NE(pController, nullptr);
    pController->m_pAttackState = new (&m_pool) gcEntityAttackState();
    // Replaces the initiator set by SetUp, so the actions below act on this entity and not on
    // m_pEntity.
    m_frame.m_params.m_pInitiator = pEntity;

    gcEntityCustomAnimation* const pOnce = Custom(Animation(1200, false));
    gcEntityCustomAnimation* const pLoop = Custom(Animation(1200, true));
    Owned<PlayPartial> const pPlay = New<PlayPartial>();
    pPlay->m_controller.m_source.m_key = key;
    pPlay->m_nSource = 1;
    // Starting at 255 makes the first counted start wrap to 0, which shows the width of 8 bits.
    pController->m_nAnimationCounter = 255;
    struct Step {
        gcEntityCustomAnimation* pCustom;
        float fResult;
        int nCounter;
    } const steps[] = {{pOnce, 1.8666667f, 0}, {pOnce, 1.8666667f, 0}, {pLoop, -1.0f, 0}, {pOnce, 1.8666667f, 1}};
    // The steps build on each other, so their order matters. The first wraps 255 to 0, the second
    // repeats the configuration and counts nothing, the third changes to a looping one and counts
    // nothing, and the fourth changes back and counts to 1. The queued configuration follows every
    // step, counted or not.
    for (Step const& step : steps) {
        pPlay->m_custom.m_handle = cHandleT<gcEntityCustomAnimation>(step.pCustom);
        EXPECT_NEAR(pPlay->Evaluate(), step.fResult, 1e-6f);
        EXPECT_EQ(pController->m_nAnimationCounter, step.nCounter);
        EXPECT_EQ(pController->m_pQueuedAnimationConfig, step.pCustom->m_pConfig.Get());
    }

    gcEntityCustomAttack* const pAttack = CustomAttack(Animation(1200, false));
    Owned<PartialAttack> const pBegin = New<PartialAttack>();
    pBegin->m_controller.m_source.m_key = key;
    pBegin->m_nSource = 1;
    pBegin->m_custom.m_handle = cHandleT<gcEntityCustomAttack>(pAttack);
    // The controller is switched off first, so that finding it active after the refused begin
    // proves the begin switched it on.
    pController->Activate(false);
    pController->m_pAttackState->m_pCurrent = pAttack->m_pAttack.Get();
    EXPECT_FLOAT_EQ(pBegin->Evaluate(), 1.0f / 600.0f) << "an attack is current";
    EXPECT_TRUE(pController->IsActive());
    pController->m_pAttackState->m_pCurrent = nullptr;
    EXPECT_NEAR(pBegin->Evaluate(), 1.8666667f, 1e-6f);
    EXPECT_EQ(pController->m_pAttackState->m_pPending, pAttack->m_pAttack.Get());
    // The attack brings a new, non-looping configuration, so the counter goes from the 1 left by
    // the steps to 2. The refused begin before it did not count.
    EXPECT_EQ(pController->m_nAnimationCounter, 2);
    pBegin->m_controller.m_source.m_key = gcEnumerationKey{cHandleT<gcEnumeration>(), {0x10002}};
    EXPECT_EQ(pBegin->Evaluate(), 0.0f) << "no controller with the key";
}
