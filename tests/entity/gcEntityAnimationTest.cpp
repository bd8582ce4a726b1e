// Controller switching, the animation configuration events and the sound
// slots of an entity.
#include "entity/gcEntity.h"

#include "core/cRand.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAnimationConfig.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntitySoundConfig.h"
#include "models/eModelAnimationState.h"
#include "platform/eSound.h"
#include "platform/eSoundData.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/script/AppendStatement.h"

#include <gtest/gtest.h>

namespace {

using Record = gcTestMessageProbe::Record;

// Adds a two-controller entity, clips, sounds and recording configurations to the controller
// fixture. The probes write to the static gcTestMessageProbe::s_records, so a test that checks
// several steps clears it between them.
class EntityAnimationTest : public ControllerTest {
protected:
    // An entity with two simple controllers, each running a machine of its
    // own, and nSounds sound slots.
    gcEntity* TwoControllers(int nSounds = 0)
    {
        // The template is filled completely before the entity is made from it, because the entity
        // gets its controllers and sound slots from there. Each controller has a machine of its
        // own, so a record tells which of the two was addressed.
        gcEntityTemplate* const pTemplate = Template(1);
        m_pMachines[0] = Machine(1);
        m_pMachines[1] = Machine(2);
        Controller<gcSimpleControllerTemplate>(*pTemplate, m_pMachines[0]);
        Controller<gcSimpleControllerTemplate>(*pTemplate, m_pMachines[1]);
        for (int i = 0; i < nSounds; ++i)
            pTemplate->m_soundConfigs.Add(
                static_cast<gcEntitySoundConfig*>(gcEntitySoundConfig::New(&m_pool, pTemplate)));
        return Entity(1, *pTemplate);
    }
    eAnimation* Clip(uint32_t nId, int nLength, bool bLooping)
    {
        // The id goes into the GUID, so clips with different ids are different objects. No file is
        // read: the load result is set by hand, then the length and looping that the tests need.
        auto* pClip = static_cast<eAnimation*>(
            m_pFactory->CreateObject(eAnimation::Type(), cGUID(0x414E0000u + nId, 39), false, 0, true));
        pClip->SetLoadResult(true);
        pClip->m_nLength = nLength;
        pClip->m_bLooping = bLooping;
        return pClip;
    }
    eSoundData* Sound(uint32_t nId, bool bLooping = false)
    {
        // Created under the type eSoundDataMap but handed out as its base eSoundData, and marked
        // as loaded by hand like a clip.
        auto* pData = static_cast<eSoundData*>(
            m_pFactory->CreateObject(eSoundDataMap::Type(), cGUID(0x534E0000u + nId, 47), false, 0, true));
        pData->SetLoadResult(true);
        pData->m_bLooping = bLooping;
        return pData;
    }
    // A configuration whose four events record tags 1 (started), 2
    // (updated), 3 (completed) and 4 (stopped).
    Owned<gcEntityAnimationConfig> Config(eAnimation* pClip)
    {
        // Made without an owner and returned as Owned: the test has to hold on to it for as long
        // as an update may use the raw pointer.
        Owned<gcEntityAnimationConfig> pConfig(
            static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, nullptr)));
        pConfig->m_animation = cHandleT<eAnimation>(pClip);
        auto* pEvents = static_cast<gcAnimationEvents*>(gcAnimationEvents::New(&m_pool, pConfig.get()));
        Probe(pEvents->m_onStarted, 1);
        Probe(pEvents->m_onUpdated, 2);
        Probe(pEvents->m_onCompleted, 3);
        Probe(pEvents->m_onStopped, 4);
        pConfig->m_pEvents.Set(pEvents);
        return pConfig;
    }
    // Builds the records expected from configuration events. Those carry a null state info,
    // whereas a message to a state machine is recorded with the info of that machine.
    static std::vector<Record> Tags(std::initializer_list<int> tags)
    {
        std::vector<Record> records;
        for (int nTag : tags)
            records.push_back({nullptr, nTag});
        return records;
    }

    gcStateMachine* m_pMachines[2] = {};
};

} // namespace

TEST_F(EntityAnimationTest, ASwitchDeselectsTheOldControllerAndSelectsTheNew)
{
    gcEntity* const pEntity = TwoControllers();
    // Records compare the addresses of these state infos, so references are kept and not copies.
    gcStateInfo const& first = pEntity->m_controllers[0]->m_stateInfos[0];
    gcStateInfo const& second = pEntity->m_controllers[1]->m_stateInfos[0];
    // With true the switch is applied within the call. With false, as used below, it is only noted
    // as pending.
    pEntity->SetPrimaryController(0, true);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 0);

    // Asking for the current controller cancels a pending switch.
    pEntity->SetPrimaryController(1, false);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), 1);
    EXPECT_EQ(pEntity->m_nPreviousController, 0);
    pEntity->SetPrimaryController(0, false);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), -1);
    EXPECT_FALSE(pEntity->m_nFlags & gcEntity::FLAG_CONTROLLER_SWITCH_PENDING);

    // A switch asked for by the selected controller's handler waits for
    // the machine, then applies in the same call.
    gcTestMessageProbe::s_records.clear();
    // Arms the probe: the next start message makes its handler ask the entity for controller 0.
    gcTestMessageProbe::s_switch = {pEntity, gcStateMessages::gcSystemMessage_Start, 0, -1};
    // Leaving controller 0 records 5 for the first machine, and entering 1 records 4 for the
    // second, whose handler asks for 0 again. That request is applied as a full switch of its own,
    // 5 for the second and 4 for the first, so the call ends where it began.
    pEntity->SetPrimaryController(1, true);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 0);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), -1);
    EXPECT_EQ(gcTestMessageProbe::s_records,
              (std::vector<Record>{{&first, 5}, {&second, 4}, {&second, 5}, {&first, 4}}));

    // Selection handlers that keep asking for the other controller stop
    // after 64 switches, the last request left pending.
    gcTestMessageProbe::s_records.clear();
    // The trailing true keeps the probe asking at each selection, so the two controllers would
    // hand over to each other without end.
    gcTestMessageProbe::s_switch = {pEntity, gcStateMessages::gcSystemMessage_Start, 0, -1, true};
    pEntity->SetPrimaryController(1, true);
    // The probe is static and holds the entity, so it is disarmed before the next switch, which it
    // would otherwise redirect.
    gcTestMessageProbe::s_switch = {};
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_CONTROLLER_SWITCH_PENDING);
    // Each of the 64 switches leaves two records, 128 in all.
    EXPECT_EQ(gcTestMessageProbe::s_records.size(), 2u * 64u) << "a deselection and a selection per switch";
    // Starting from 0, an even number of switches ends at 0 with 1 pending. Asking for the current
    // controller drops that request, which gives the next check a clean start.
    pEntity->SetPrimaryController(0, true);

    // A pending index naming no controller stays pending.
    pEntity->SetPrimaryController(7, true);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 0);
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_CONTROLLER_SWITCH_PENDING);
}

TEST_F(EntityAnimationTest, APassedEndPointCompletesOnceAndEndsTheAttackChain)
{
    gcEntity* const pEntity = TwoControllers();
    pEntity->SetPrimaryController(0, true);
    gcStateInfo* const pMachines = pEntity->m_controllers[0]->m_stateInfos;
    eAnimation* const pClip = Clip(1, 100, false);
    Owned<gcEntityAnimationConfig> const pConfig = Config(pClip);
    gcEntityAttack attack(nullptr);
    gcEntityAttackState state;
    // Clear comes first, since it would wipe the attack set on the next line.
    state.Clear();
    state.m_pCurrent = &attack;
    eModelAnimationState animation;
    animation.m_clip = cHandleT<eAnimation>(pClip);

    // The time word holds the time doubled, with the lowest bit free for something else. The
    // second step is 10 past the end point, less than one update of 20. Its completed event comes
    // first, then the machine gets messages 14 and 15. The third step is later still and must not
    // complete again.
    struct Step {
        uint32_t nTimeWord;
        std::vector<Record> records;
    } const steps[] = {
        // The ease-out moves the end point to 100 - easeOutTime.
        {2 * 60, {}},
        {static_cast<uint32_t>(2 * (100 - eAnimation::easeOutTime.m_nTicks + 10)),
         {{nullptr, 3}, {&pMachines[0], 14}, {&pMachines[0], 15}}},
        {2 * 100 + 1, {}},
    };
    for (Step const& step : steps) {
        SCOPED_TRACE(step.nTimeWord);
        gcTestMessageProbe::s_records.clear();
        animation.m_nTimeWord = step.nTimeWord;
        // Both pointers are passed by reference and can be changed by the update, so each step
        // sets them anew. The animation and attack states are kept across the steps.
        gcEntityAnimationConfig const* pCurrent = pConfig.get();
        gcEntityAnimationConfig const* pNext = nullptr;
        EXPECT_TRUE(pEntity->UpdateAnimationState(20, pCurrent, pNext, &animation, &state, pMachines, 1));
        EXPECT_EQ(gcTestMessageProbe::s_records, step.records);
    }
    EXPECT_EQ(state.m_pCurrent, nullptr) << "the chain ended: the state is cleared";
}

TEST_F(EntityAnimationTest, ANextConfigurationReplacesTheCurrentWithItsEvents)
{
    gcEntity* const pEntity = TwoControllers();
    // The second clip does not loop and is a different one, so the request for it cannot count as
    // going on.
    Owned<gcEntityAnimationConfig> const pLoop = Config(Clip(1, 100, true));
    Owned<gcEntityAnimationConfig> const pOther = Config(Clip(2, 40, false));
    gcEntityAttack attack(nullptr);
    gcEntityAttackState state;
    state.Clear();
    // Only pending: it must stay so while the configuration stays, and become current with the
    // change.
    state.m_pPending = &attack;

    gcEntityAnimationConfig const* pCurrent = pLoop.get();
    // Current and next are the same configuration with a looping clip. The update returns true and
    // runs neither the stopped nor the started event.
    gcEntityAnimationConfig const* pNext = pLoop.get();
    EXPECT_TRUE(pEntity->UpdateAnimationState(20, pCurrent, pNext, nullptr, &state, nullptr, 0))
        << "a looping configuration asked to go on stays";
    EXPECT_TRUE(gcTestMessageProbe::s_records.empty());

    pNext = pOther.get();
    // False reports that the configuration was replaced. The new one is now in pCurrent and the
    // request in pNext is used up.
    EXPECT_FALSE(pEntity->UpdateAnimationState(20, pCurrent, pNext, nullptr, &state, nullptr, 0));
    EXPECT_EQ(pCurrent, pOther.get());
    EXPECT_EQ(pNext, nullptr);
    EXPECT_EQ(state.m_pCurrent, &attack) << "the pending attack starts with the animation";
    EXPECT_EQ(state.m_pPending, nullptr);
    // The old configuration's stopped event runs before the new one's started event.
    EXPECT_EQ(gcTestMessageProbe::s_records, Tags({4, 1}));
}

namespace {

// gcTestQueueConfig (1018) -> gcAction: queues its configuration on the
// controller again, as an "OnStarted" handler that starts another
// animation would.
class gcTestQueueConfig : public gcAction {
    C_TYPE(gcTestQueueConfig)

public:
    explicit gcTestQueueConfig(cBase* pOwner) : gcAction(pOwner) {}
    // Copies nothing, because what the action uses is static and shared by its instances.
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        // Counts the run, then writes the request into the pointer that the running update was
        // given. That pointer has been emptied by then, so the request is seen as a new one.
        ++s_nRuns;
        *s_ppQueued = s_pConfig;
        return 0.0f;
    }

    // Points at a local variable of the test, so it is set before the update and cleared before
    // the variable goes out of scope.
    static inline gcEntityAnimationConfig const** s_ppQueued = nullptr;
    static inline gcEntityAnimationConfig const* s_pConfig = nullptr;
    static inline int s_nRuns = 0;
};

} // namespace

C_TYPE_DEFINE(gcTestQueueConfig, gcAction, .m_nTypeId = 1018);

TEST_F(EntityAnimationTest, StartEventsThatKeepQueueingStopAfterSixtyFourChanges)
{
    gcEntity* const pEntity = TwoControllers();
    // The clip must not loop. A looping configuration queued on itself simply goes on, and its
    // started event would not run again.
    Owned<gcEntityAnimationConfig> const pConfig = Config(Clip(1, 40, false));
    // Goes in behind the probe that Config already put there, so each start records tag 1 and then
    // queues the next one.
    AppendStatement(pConfig->m_pEvents->m_onStarted.GetActions(),
                    static_cast<gcExpression*>(gcTestQueueConfig::New(&m_pool, &pConfig->m_pEvents->m_onStarted)));
    gcEntityAnimationConfig const* pCurrent = nullptr;
    gcEntityAnimationConfig const* pNext = pConfig.get();
    gcTestQueueConfig::s_ppQueued = &pNext;
    gcTestQueueConfig::s_pConfig = pConfig.get();
    gcTestQueueConfig::s_nRuns = 0;
    EXPECT_FALSE(pEntity->UpdateAnimationState(20, pCurrent, pNext, nullptr, nullptr, nullptr, 0));
    // One run for each change, and the update gives up after 64 of them.
    EXPECT_EQ(gcTestQueueConfig::s_nRuns, 64);
    EXPECT_EQ(pNext, pConfig.get()) << "the last request waits for the next update";
    gcTestQueueConfig::s_ppQueued = nullptr;
}

TEST_F(EntityAnimationTest, TimedEventsRunInTheStepAndAfterALoopsWrap)
{
    gcEntity* const pEntity = TwoControllers();
    Owned<gcEntityAnimationConfig> const pConfig = Config(Clip(1, 100, true));
    // The tag is the event's time plus 10, which keeps it apart from the tags 1 to 4 of the
    // configuration.
    for (int nTime : {0, 10, 95, 100}) {
        auto* pEvent = static_cast<gcAnimationEvent*>(gcAnimationEvent::New(&m_pool, pConfig.get()));
        pEvent->m_nTime = nTime;
        Probe(pEvent->m_event, 10 + nTime);
        pConfig->m_timedEvents.Add(pEvent);
    }
    // A step of 20 covers its start but not its end. From 80 it reaches 95, but not 100 or the
    // wrapped 0. From 90 it covers 95 and 100, wraps to 10 and so takes in 0 but not 10. The
    // updated event, tag 2, comes first, and timed events run in list order, which is why 0
    // precedes 95 after a wrap.
    struct Case {
        int nTime;
        std::vector<Record> records;
    } const cases[] = {
        {0, Tags({2, 10, 20})},
        {80, Tags({2, 105})},
        {90, Tags({2, 10, 105, 110})},
    };
    eModelAnimationState animation;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nTime);
        gcTestMessageProbe::s_records.clear();
        animation.SetTime(c.nTime);
        pEntity->ApplyAnimationUpdateEvents(pConfig.get(), &animation, 20);
        EXPECT_EQ(gcTestMessageProbe::s_records, c.records);
    }
}

TEST_F(EntityAnimationTest, TheStartSoundIsDrawnFromTheProgramWideSequence)
{
    gcEntity* const pEntity = TwoControllers(1);
    Owned<gcEntityAnimationConfig> const pConfig = Config(Clip(1, 40, false));
    eSoundData* pSounds[3];
    for (uint32_t i = 0; i < 3; ++i) {
        pSounds[i] = Sound(i + 1);
        // Grows the list by one and fills the new place with this sound.
        pConfig->m_sounds.SetSize(static_cast<int>(i) + 1, cHandleT<eSoundData>(pSounds[i]));
    }
    unsigned int nSeed = 0, nCounter = 0;
    // The sequence is shared by the whole program, so its position is kept here and put back after
    // the update.
    cGetRandomSeed(&nSeed, &nCounter);
    // A draw in the top third of the range picks the last sound.
    unsigned int nPinned = nCounter;
    for (;; ++nPinned) {
        cSetRandomSeed(nSeed, nPinned);
        // With three sounds the last third starts at this value: 0xAAAAAAAB times 3 is
        // 0x200000001, whose upper 32 bits are 2, while one less gives 1.
        if (cRand() >= 0xAAAAAAABu)
            break;
    }
    // The search has used up the draw it was looking for. Setting the same counter again makes it
    // the next one, so the update must not draw anything before the sound.
    cSetRandomSeed(nSeed, nPinned);
    gcEntityAnimationConfig const* pCurrent = nullptr;
    gcEntityAnimationConfig const* pNext = pConfig.get();
    pEntity->UpdateAnimationState(20, pCurrent, pNext, nullptr, nullptr, nullptr, 0);
    cSetRandomSeed(nSeed, nCounter);
    EXPECT_EQ(pEntity->m_sounds[0]->m_soundData.Get(), pSounds[2]);
    EXPECT_EQ(pEntity->m_sounds[0]->m_nRemote, -1);
}

TEST_F(EntityAnimationTest, PlaySoundRefusesRestrictedGroupsAboveThreeAndKeepsAPlayingLoop)
{
    // Restricted sounds are refused for the groups 4 and -1 but play for 3. Without the
    // restriction -1 plays as well.
    struct Case {
        bool bRestricted;
        short nGroup;
        bool bPlays;
    } const cases[] = {
        {true, 4, false},
        {true, -1, false},
        {true, 3, true},
        {false, -1, true},
    };
    gcEntity* const pEntity = TwoControllers(1);
    eSoundData* const pData = Sound(1);
    eSound& voice = *pEntity->m_sounds[0];
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nGroup);
        // Empties the slot, so a sound left by an earlier case cannot pass for one that was
        // played.
        voice.m_soundData = cHandleT<eSoundData>();
        pEntity->PlaySound(0, cHandleT<eSoundData>(pData), 0.5f, 1.0f, 0, c.bRestricted, c.nGroup);
        EXPECT_EQ(voice.m_soundData.Get() != nullptr, c.bPlays);
        if (c.bPlays) {
            EXPECT_EQ(voice.m_nRemote, c.nGroup);
        }
    }
    // The entity has a single slot, 0, so this call names none and only has to return.
    pEntity->PlaySound(1, cHandleT<eSoundData>(pData), 0.5f, 1.0f, 0, false, -1);

    // The same looping sound goes on untouched; another one restarts.
    eSoundData* const pLoop = Sound(2, true);
    pEntity->PlaySound(0, cHandleT<eSoundData>(pLoop), 0.5f, 1.0f, 30, false, 1);
    // Moves the play time on from its start at 30. A restart below would put it at 0 and the
    // volume at 0.25.
    voice.m_playTime = 70;
    pEntity->PlaySound(0, cHandleT<eSoundData>(pLoop), 0.25f, 1.0f, 0, false, 2);
    EXPECT_EQ(voice.m_fVolume, 0.5f);
    EXPECT_EQ(voice.m_playTime.m_nTicks, 70);
    pEntity->PlaySound(0, cHandleT<eSoundData>(pData), 0.25f, 1.0f, 10, false, 2);
    EXPECT_EQ(voice.m_fVolume, 0.25f);
    EXPECT_EQ(voice.m_playTime.m_nTicks, 10);
    EXPECT_FALSE(voice.m_nFlags & eSound::FLAG_ON) << "an entity not in play keeps its voices out of the world";

    // Stopping needs an active entity.
    pEntity->StopSound(0);
    EXPECT_EQ(voice.m_soundData.Get(), pData);
    // Set by hand, without bringing the entity into play, and therefore taken off again at the end
    // of the test.
    pEntity->m_nFlags |= gcEntity::FLAG_ACTIVE;
    pEntity->StopSound(0);
    EXPECT_EQ(voice.m_soundData.Get(), nullptr);
    // Stopping also resets the group, which the last sound had set to 2.
    EXPECT_EQ(voice.m_nRemote, -1);
    pEntity->m_nFlags &= ~gcEntity::FLAG_ACTIVE;
}
