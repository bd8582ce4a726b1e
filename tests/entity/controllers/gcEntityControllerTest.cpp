// The primary controller base, its common state and the entity parts a
// reset builds: the parallel arrays, the voices, the start states, the
// speed factor, the state machines' per-frame messages, the turn toward the
// desired orientation, the attack helpers, copies, and Send's machine
// selectors.
#include "entity/controllers/gcEntityController.h"

#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/controllers/gcStationaryController.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntitySoundConfig.h"
#include "net/gcNetGame.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "script/gcMessageHandler.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A partial template with a null instance type. It can sit in an entity template's list and be
// counted, but it names no controller class to build from.
class TestPartialControllerTemplate : public gcPartialEntityControllerTemplate {
    C_TYPE(TestPartialControllerTemplate)

public:
    explicit TestPartialControllerTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    cType const* GetInstanceType() const override { return nullptr; }
};

class EntityControllerTest : public ControllerTest {
protected:
    // An entity of a new template with one simple controller running
    // machine 0 (and machine 1 when given), selected.
    gcEntity* SelectedEntity(uint32_t nId, gcStateMachine* pMachine0, gcStateMachine* pMachine1 = nullptr)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine0, pMachine1);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // Selecting the controller enters the initial states of its machines, and that already
        // sends messages. The records are therefore cleared afterwards, not before, so that a test
        // sees just the messages it causes itself.
        pEntity->SetPrimaryController(0, true);
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    // Needs a selected controller, since the pointer is dereferenced unchecked. A test that clears
    // the selection must go through m_controllers instead.
    static gcEntityController& Current(gcEntity& entity) { return *entity.GetCurrentController(); }
};

} // namespace

C_TYPE_DEFINE(TestPartialControllerTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 1020);

TEST_F(EntityControllerTest, ResetBuildsThePartsParallelToTheTemplatesLists)
{
    model_animation::AnimatedModel rig(2);
    gcEntityTemplate* const pTemplate = Template(1);
    for (int i = 0; i < 2; ++i) {
        // Both configurations name the same model template, yet each must get a geometry of its
        // own, owned by the entity.
        auto* pConfig = static_cast<gcEntityGeomConfig*>(gcEntityGeomConfig::New(&m_pool, pTemplate));
        pConfig->m_geomTemplate = cHandleT<eGeomTemplate>(&rig.modelTemplate);
        pTemplate->m_geomConfigs.Add(pConfig);
    }
    // One sound data object serves all three configurations. The voices are separate, so changing
    // one below leaves the others alone.
    auto* pData =
        static_cast<eSoundData*>(m_pFactory->CreateObject(eSoundDataMap::Type(), cGUID(0x534Eu, 1), false, 0, true));
    for (int i = 0; i < 3; ++i) {
        auto* pConfig = static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&m_pool, pTemplate));
        pConfig->m_soundData = cHandleT<eSoundData>(pData);
        pTemplate->m_soundConfigs.Add(pConfig);
    }
    // The order of these two calls fixes the slots: the stationary controller is expected at 0 and
    // the simple one at 1.
    Controller<gcStationaryControllerTemplate>(*pTemplate);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    pTemplate->m_partialControllers.Add(
        static_cast<TestPartialControllerTemplate*>(TestPartialControllerTemplate::New(&m_pool, pTemplate)));

    gcEntity* const pEntity = Entity(1, *pTemplate);
    // The sizes are asserted, not just expected, because the loops below index these arrays and
    // would run past a short one.
    ASSERT_EQ(pEntity->m_subGeoms.GetSize(), 2);
    ASSERT_EQ(pEntity->m_subGeomControllers.GetSize(), 2);
    ASSERT_EQ(pEntity->m_sounds.GetSize(), 3);
    ASSERT_EQ(pEntity->m_controllers.GetSize(), 2);
    EXPECT_EQ(pEntity->m_partialControllers.GetSize(), 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(pEntity->m_subGeoms[i], nullptr);
        EXPECT_EQ(pEntity->m_subGeoms[i]->GetOwner(), pEntity);
        EXPECT_EQ(pEntity->m_subGeoms[i]->GetTemplate(), &rig.modelTemplate);
    }
    EXPECT_TRUE(pEntity->m_controllers[0]->IsA(gcStationaryController::Type()));
    EXPECT_TRUE(pEntity->m_controllers[1]->IsA(gcSimpleController::Type()));
    // A controller points to the template in the same slot of the entity template's list, so the
    // two lists have to stay in step.
    EXPECT_EQ(pEntity->m_controllers[1]->m_pControllerTemplate, pTemplate->m_controllers[1]);
    ASSERT_NE(pEntity->GetCommonControllerState(), nullptr);
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_TRIGGERS) << "the simple template asks for trigger queries";

    // A voice left playing by the last life comes back stopped and cleared.
    eSound* const pVoice = pEntity->m_sounds[1];
    // Changes the voice's state away from what a reset gives, so that the loop after the reset can
    // tell a cleared field from one that was never touched.
    pVoice->m_nFlags |= eSound::FLAG_ON;
    pVoice->m_nRemote = 2;
    pVoice->m_fVolumeOffset = 0.25f;
    pVoice->m_fFrequencyOffset = 0.5f;
    pVoice->m_fVolume = 0.5f;
    pVoice->m_playTime = 90;
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_sounds[1], pVoice) << "an existing voice is kept";
    // All three voices are checked, the altered one and the two left alone, and must look alike.
    // Note the differing rest values: the volume offset goes to 1 but the frequency offset to 0.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        eSound const& voice = *pEntity->m_sounds[i];
        EXPECT_FALSE(voice.m_nFlags & eSound::FLAG_ON);
        EXPECT_TRUE(voice.m_nFlags & eSound::FLAG_JUST_STARTED);
        EXPECT_EQ(voice.m_nRemote, -1);
        EXPECT_EQ(voice.m_fVolumeOffset, 1.0f);
        EXPECT_EQ(voice.m_fFrequencyOffset, 0.0f);
        EXPECT_EQ(voice.m_fVolume, 1.0f);
        EXPECT_EQ(voice.m_fPitch, 1.0f);
        EXPECT_EQ(voice.m_playTime.m_nTicks, 0);
        EXPECT_EQ(voice.m_soundData.Get(), pData);
        EXPECT_EQ(voice.m_nAttachment, -1) << "no node named";
    }

    // Without controller templates the common state goes; back with one.
    pTemplate->m_controllers.RemoveAll();
    // An entity reset again follows its template as it is now: the controller list shrinks to
    // nothing and the common state goes with it. A pointer to either must not be kept across a
    // reset.
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_controllers.GetSize(), 0);
    EXPECT_EQ(pEntity->GetCommonControllerState(), nullptr);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    pEntity->Reset(&m_pool, false);
    EXPECT_NE(pEntity->GetCommonControllerState(), nullptr);
}

TEST_F(EntityControllerTest, APoolWithoutRoomLeavesTheControllerSlotEmpty)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate, Machine(1));
    gcEntity* const pEntity = Entity(1, *pTemplate);
    ASSERT_NE(pEntity->m_controllers[0], nullptr);

    // A template of another class replaces the controller, from a pool
    // that has no room for it.
    pTemplate->m_controllers.RemoveAll();
    Controller<gcStationaryControllerTemplate>(*pTemplate);
    cDynamicMemPool full("Full", 64, 0);
    // The controller is built from the pool handed to this call, so the failure hits the
    // replacement, while the entity and its first controller came from a pool with room.
    pEntity->Reset(&full, false);
    // The failed slot stays in the list as null instead of being dropped, which keeps the later
    // indices parallel to the template. Code walking m_controllers has to allow for null entries.
    ASSERT_EQ(pEntity->m_controllers.GetSize(), 1);
    EXPECT_EQ(pEntity->m_controllers[0], nullptr);
    // The selection does not take hold, but the request is not forgotten: the current index is -1
    // and the pending flag stays set.
    pEntity->SetPrimaryController(0, true);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), -1) << "an empty slot is not selected";
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_CONTROLLER_SWITCH_PENDING);
    gcEventParams params;
    // Without a current controller there is no machine to send to, and the result is 0 instead of
    // a crash.
    EXPECT_EQ(pEntity->Send(true, gcEntity::DesiredStateMachineFirst, gcStateMessages::gcSystemMessage_Update, params,
                            gcEventStackData()),
              0.0f);
}

TEST_F(EntityControllerTest, OnlyTheInitialControllerTakesAStoredStartStateThatNamesAState)
{
    gcStateMachine* const pMachine = Machine(1);
    gcStatePair const second = SecondState(*pMachine);
    // The tag sits in the upper 16 bits, so flipping a bit there keeps the index valid and spoils
    // the tag alone.
    gcStatePair wrongTag = second;
    wrongTag.m_subHandle.m_nSubHandle ^= 2u << 16;
    // The shift binds tighter than the or: index 5 with tag 7, which is 0x00070005.
    gcStatePair beyond = second;
    beyond.m_subHandle.m_nSubHandle = 5u | 7u << 16;
    gcStatePair stale = second;
    stale.m_handle.m_nHandle = 0x7FFF0001u;
    // bTaken speaks of controller 0. An nInitial of -1 falls back to the template's default, 0, so
    // that controller may take the stored state. With 1 the same valid state goes to controller 1,
    // and controller 0 starts in its machine's initial state.
    struct Case {
        char const* pName;
        gcStatePair stored;
        int nInitial;
        bool bTaken;
    } const cases[] = {
        {"a state of the machine, template default 0", second, -1, true},
        {"the entity's own initial controller 1", second, 1, false},
        {"another tag", wrongTag, -1, false},
        {"an index beyond the states", beyond, -1, false},
        {"a machine that does not resolve", stale, -1, false},
    };
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcEntityTemplate* const pTemplate = Template(++nId);
        // Two controllers run the same machine, so the stored state would fit either; what decides
        // is which of them is the initial one.
        Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine);
        Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine);
        auto* pEntity = static_cast<gcEntity*>(
            m_pFactory->CreateObject(gcEntity::Type(), cGUID(0x454E0100u + nId, 140), false, 0, true));
        // The template, the stored state and the initial index must all be in place before Reset,
        // which chooses the pending states from them.
        pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
        pEntity->m_stateMachineOverrides[0] = c.stored;
        pEntity->m_nInitialController = static_cast<int8_t>(c.nInitial);
        pEntity->Reset(&m_pool, false);
        gcStateInfo const& info = pEntity->m_controllers[0]->m_stateInfos[0];
        EXPECT_EQ(info.m_pMachine, pMachine);
        // Reset only prepares the start: the chosen state is pending, the current state is empty
        // and the timer is off at -1. The state is entered later, when the controller is selected.
        EXPECT_EQ(info.m_currentState, gcStatePair());
        EXPECT_EQ(info.m_stateTimer.m_nTicks, -1);
        EXPECT_EQ(info.m_pendingState, c.bTaken ? second : pMachine->m_initialState);
        // Controller 1 takes the stored state in the one case that names it as initial. In the
        // others it starts from the machine's own initial state, just as a rejected state makes
        // controller 0 do.
        EXPECT_EQ(pEntity->m_controllers[1]->m_stateInfos[0].m_pendingState,
                  c.nInitial == 1 ? second : pMachine->m_initialState);
        EXPECT_EQ(pEntity->m_controllers[1]->m_stateInfos[1].m_pendingState, gcStatePair()) << "no machine 1";
    }
}

TEST_F(EntityControllerTest, TheSpeedFactorFollowsTheScaleBySmoothingAndSnapsWithinAThousandth)
{
    gcEntity* const pEntity = SelectedEntity(1, nullptr);
    gcEntityController& controller = Current(*pEntity);
    // The controller sees its template as const. The cast lets the test change the smoothing in
    // place, and the controller picks it up on its next update.
    auto* pTemplate = const_cast<gcEntityControllerTemplate*>(controller.m_pControllerTemplate);
    pEntity->GetCommonControllerState()->m_fMoveSpeedScale = 2.0f;
    controller.Update(20);
    EXPECT_EQ(controller.m_fSpeedFactor, 2.0f) << "smoothing 0 follows at once";

    pTemplate->m_fSpeedSmoothing = 0.5f;
    controller.m_fSpeedFactor = 0.0f;
    pEntity->GetCommonControllerState()->m_fMoveSpeedScale = 1.0f;
    // With smoothing 0.5 each update halves the gap to the scale: 1/2 after the first, 1/512 after
    // the ninth. That is about 0.00195, still above a thousandth. All these values are exact
    // powers of two, so comparing for equality works.
    for (int n = 1; n <= 9; ++n) {
        controller.Update(20);
        EXPECT_EQ(1.0f - controller.m_fSpeedFactor, std::ldexp(1.0f, -n)) << n;
    }
    // The tenth update brings the gap to 1/1024, about 0.00098. That is below a thousandth, so the
    // factor is set to the scale itself and does not creep toward it for ever.
    controller.Update(20);
    EXPECT_EQ(controller.m_fSpeedFactor, 1.0f) << "a gap of 1/1024 snaps";
}

TEST_F(EntityControllerTest, TheMachinesGetTheTimerAndUpdateMessagesSecondMachineFirst)
{
    // The messages are those machine 0 gets from one update of 20 ticks: 3 for the timer, 2 for
    // the update, the timer first. Waiting holds back the update but not the timer. A timer of 50
    // drops to 30 and sends nothing; one of 15 ends at -5, which is not raised to zero or put back
    // to -1.
    struct Case {
        char const* pName;
        bool bWaiting;
        int nTimer;
        std::vector<int> messages;
        int nTimerAfter;
    } const cases[] = {
        {"waiting, no timer", true, -1, {}, -1},
        {"waiting, the timer runs out", true, 20, {3}, 0},
        {"no timer", false, -1, {2}, -1},
        {"a timer still running", false, 50, {2}, 30},
        {"a timer running out", false, 15, {3, 2}, -5},
    };
    gcStateMachine* const pFirst = Machine(1);
    gcStateMachine* const pSecond = Machine(2);
    uint32_t nId = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        gcEntity* const pEntity = SelectedEntity(++nId, pFirst, pSecond);
        gcEntityController& controller = Current(*pEntity);
        gcStateInfo& info = controller.m_stateInfos[0];
        ASSERT_NE(info.m_currentState, gcStatePair()) << "the selection entered the initial state";
        // This replaces the whole flag word, so whatever entering the state had set is gone and
        // the case alone decides.
        info.m_nFlags = c.bWaiting ? gcStateInfo::s_nNoUpdateHandler : 0;
        info.m_stateTimer = c.nTimer;
        controller.Update(20);
        EXPECT_EQ(MessagesTo(info), c.messages);
        EXPECT_EQ(info.m_stateTimer.m_nTicks, c.nTimerAfter);
        // Machine 1 gets its message even where machine 0 gets none, so there must be a record in
        // each case. The check also guards the call to front() below.
        ASSERT_FALSE(gcTestMessageProbe::s_records.empty());
        EXPECT_EQ(gcTestMessageProbe::s_records.front().pInfo, &controller.m_stateInfos[1]);
    }
}

TEST_F(EntityControllerTest, ARemoteEntityRunsNoMachinesButItsRampsGoOn)
{
    gcEntity* const pEntity = SelectedEntity(1, Machine(1));
    gcEntityController& controller = Current(*pEntity);
    // One update adds the step: 0.5 + 0.375 = 0.875. A second would reach 1.25, so it stops at the
    // target of 1 and clears the step.
    controller.m_fOpacity = 0.5f;
    controller.m_fTargetOpacity = 1.0f;
    controller.m_fOpacityStep = 0.375f;
    pEntity->GetCommonControllerState()->m_fMoveSpeedScale = 3.0f;
    {
        // The entity counts as remote while this object lives. The inner braces end that before
        // the last update, which then runs the machine again.
        RemoteOwner const remote(*pEntity);
        controller.Update(20);
        controller.OnActivated();
        controller.OnSelected();
    }
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());
    EXPECT_EQ(controller.m_fOpacity, 0.875f);
    // The ramp also reaches the model, so a remote entity still fades on screen.
    EXPECT_EQ(pEntity->GetModel().m_fOpacityScale, 0.875f);
    EXPECT_EQ(controller.m_fSpeedFactor, 3.0f);
    // The search time grows by the ticks passed, remote or not.
    EXPECT_EQ(controller.m_nNavSearchTime, 20);
    controller.Update(20);
    EXPECT_EQ(controller.m_fOpacity, 1.0f) << "the ramp stops on its target";
    EXPECT_EQ(controller.m_fOpacityStep, 0.0f);
    // Back under local control the machine gets the plain update message, 2. Nothing held back
    // while remote is sent late.
    EXPECT_EQ(MessagesTo(controller.m_stateInfos[0]), std::vector<int>{2});
}

TEST_F(EntityControllerTest, TheTurnTakesTheShortWayBeyond180AndSnapsWhenClose)
{
    // From heading 0 the turn covers 0.15 of the gap. A desired 190 is beyond 180 and becomes
    // -170, giving -25.5; -190 becomes 170, giving 25.5. Exactly 180 is not wrapped and gives 27.
    // The last gap is so small that the heading lands on it at once instead of taking 0.15 of it.
    struct Case {
        float fDesired;
        float fExpected;
    } const cases[] = {
        {190.0f, 0.0f + (1.0f - 0.85f) * -170.0f},
        {180.0f, 0.0f + (1.0f - 0.85f) * 180.0f},
        {-190.0f, 0.0f + (1.0f - 0.85f) * 170.0f},
        {0.000005f, 0.000005f},
    };
    gcEntity* const pEntity = SelectedEntity(1, nullptr);
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    EXPECT_EQ(pCommon->m_turnDamping[0], 0.85f) << "copied from the template";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fDesired);
        pCommon->m_desiredHPR[0] = c.fDesired;
        mVec3 result;
        // The new heading is handed back through result and the entity is not turned by it here,
        // which is why each case can start from heading 0.
        Current(*pEntity).HandleHPRChange(&result, 20);
        EXPECT_FLOAT_EQ(result.x, c.fExpected);
        EXPECT_EQ(result.y, 0.0f);
    }
    // Without a current controller the desired orientation is given whole.
    pEntity->m_nCurrentController = -1;
    pCommon->m_desiredHPR[0] = 190.0f;
    mVec3 result;
    // Called through the list because there is no current controller to ask for. The 190 comes
    // back neither wrapped to -170 nor damped.
    pEntity->m_controllers[0]->HandleHPRChange(&result, 20);
    EXPECT_EQ(result.x, 190.0f);
}

TEST_F(EntityControllerTest, AnAttackOfTenHelpersFillsOnlyTheEightSlots)
{
    gcEntityTemplate* const pTemplate = Template(1);
    auto* pController = Controller<gcSimpleControllerTemplate>(*pTemplate);
    auto* pSet = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, pController));
    auto* pAttack = static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, pSet));
    // Two more helpers than the state has slots, so a fill that went by the helper count would
    // write past the end of the array.
    for (int i = 0; i < 10; ++i)
        pAttack->m_helpers.Add(static_cast<gcEntityAttackHelper*>(gcEntityAttackHelper::New(&m_pool, pAttack)));
    pSet->m_attacks.Add(pAttack);
    pController->m_attackSets.Add(pSet);
    gcEntity* const pEntity = Entity(1, *pTemplate);
    gcEntityAttackState* const pState = pEntity->m_controllers[0]->m_pAttackState;
    ASSERT_NE(pState, nullptr) << "a template with attack sets gives an attack state";
    EXPECT_EQ(pState->m_pCurrent, nullptr);

    // After a reset no attack is current, so the test sets one by hand; its helpers are what the
    // snap has to place.
    pState->m_pCurrent = pAttack;
    mOCS frame = mOCS::Identity();
    frame.position.Set(1.0f, 2.0f, 3.0f);
    pEntity->GetModel().PlaceAt(frame);
    // The model already stands at this frame, so the helper positions and the snap position must
    // all come out as 1, 2, 3.
    pEntity->m_controllers[0]->OnSnappedTo(frame, false);
    for (int k = 0; k < gcEntityAttackState::s_nMaxHelpers; ++k) {
        EXPECT_EQ(pState->m_helperPositions[k][0], 1.0f) << k;
        EXPECT_EQ(pState->m_helperPositions[k][2], 3.0f) << k;
    }
    EXPECT_EQ(pEntity->GetCommonControllerState()->m_snapPosition[1], 2.0f);

    // Attack sets gone: the state goes with them.
    pController->m_attackSets.RemoveAll();
    // The attack state depends on the template having attack sets at the time of the reset. Once
    // the sets are gone, m_pAttackState is null and has to be checked before use.
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_controllers[0]->m_pAttackState, nullptr);
}

TEST_F(EntityControllerTest, ACopiedControllerOwnsItsAttackState)
{
    gcEntityTemplate* const pTemplate = Template(1);
    auto* pController = Controller<gcSimpleControllerTemplate>(*pTemplate);
    pController->m_attackSets.Add(static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, pController)));
    gcEntity* const pEntity = Entity(1, *pTemplate);
    // Both orders of deletion are run. If the copy shared the source's attack state, the second
    // delete would free it again, whichever of the two went first.
    for (bool bSourceFirst : {true, false}) {
        SCOPED_TRACE(bSourceFirst);
        auto* pSource = static_cast<gcSimpleController*>(gcSimpleController::New(&m_pool, pEntity));
        auto* pCopy = static_cast<gcSimpleController*>(gcSimpleController::New(&m_pool, pEntity));
        // The template pointer has to be set before Reset, because the attack sets found through
        // it decide whether an attack state is made.
        pSource->m_pControllerTemplate = pController;
        pSource->Reset(&m_pool, true);
        ASSERT_NE(pSource->m_pAttackState, nullptr);
        pSource->m_fOpacity = 0.25f;
        // Copying treats the two pointers differently: the template is shared, since the
        // controller does not own it, while the attack state must be a separate object.
        pCopy->AssignCopy(pSource);
        EXPECT_EQ(pCopy->m_fOpacity, 0.25f);
        EXPECT_EQ(pCopy->m_pControllerTemplate, pController);
        ASSERT_NE(pCopy->m_pAttackState, nullptr);
        EXPECT_NE(pCopy->m_pAttackState, pSource->m_pAttackState);
        delete (bSourceFirst ? pSource : pCopy);
        delete (bSourceFirst ? pCopy : pSource);
    }
}

TEST_F(EntityControllerTest, SendOffersTheFirstHandlerWithTheKeyThenTheChosenMachines)
{
    gcEntity* const pEntity = SelectedEntity(1, Machine(1), Machine(2));
    // Records are compared by the address of the state info, so this pointer holds as long as the
    // same controller stays selected.
    gcStateInfo const* const pInfos = Current(*pEntity).m_stateInfos;
    // The records are listed in the order the machines must receive the message, so the last two
    // cases differ in order alone. The 16 is the number the probe notes for this message.
    struct Case {
        gcEntity::gcDesiredStateMachine nMachine;
        std::vector<gcTestMessageProbe::Record> records;
    } const cases[] = {
        {gcEntity::DesiredStateMachineFirst, {{&pInfos[0], 16}}},
        {gcEntity::DesiredStateMachineSecond, {{&pInfos[1], 16}}},
        {gcEntity::DesiredStateMachineFirstThenSecond, {{&pInfos[0], 16}, {&pInfos[1], 16}}},
        {gcEntity::DesiredStateMachineSecondThenFirst, {{&pInfos[1], 16}, {&pInfos[0], 16}}},
    };
    gcEventParams params;
    gcEventStackData const stackData;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nMachine);
        gcTestMessageProbe::s_records.clear();
        // With false the entity's message handlers are not offered the message first; it goes
        // straight to the chosen machines.
        pEntity->Send(false, c.nMachine, gcStateMessages::gcSystemMessage_FollowPath, params, stackData);
        EXPECT_EQ(gcTestMessageProbe::s_records, c.records);
    }

    // A handler with the key that marks it handled takes it; the caller's
    // flag stays as it was.
    auto* pHandler = static_cast<gcMessageHandler*>(gcMessageHandler::New(&m_pool, pEntity));
    // The key must equal the one made for this system message, or the handler would be passed over
    // and machine 0 would get it.
    pHandler->m_key = gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_FollowPath);
    pHandler->m_nKind = gcMessageHandler::KIND_HANDLED;
    pEntity->m_messageHandlers.Add(pHandler);
    gcTestMessageProbe::s_records.clear();
    params.m_bHandled = false;
    // With true the handler comes first. It marks the message as handled, which keeps it from the
    // machines, yet params must still read false afterwards, so the caller cannot learn the
    // outcome from that flag.
    pEntity->Send(true, gcEntity::DesiredStateMachineFirst, gcStateMessages::gcSystemMessage_FollowPath, params,
                  stackData);
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());
    EXPECT_FALSE(params.m_bHandled);
    // Handlers first or not, an entity controlled elsewhere takes nothing.
    RemoteOwner const remote(*pEntity);
    pEntity->Send(false, gcEntity::DesiredStateMachineFirst, gcStateMessages::gcSystemMessage_FollowPath, params,
                  stackData);
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());
}
