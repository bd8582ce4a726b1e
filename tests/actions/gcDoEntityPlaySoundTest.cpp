// The sound and rumble actions: their stored forms through the family
// checks (the version-3 bare sound block and version 4 without the
// speaker), the texts of the volume and pitch ranges, then on an entity of
// a template with two channels: the draws in order with a pinned random
// source, the clamped volume, the pitch factor and the duration, the guard
// of replicated channels off the controlling console, the stop, and the
// rumble target set on the template.
#include "actions/gcDoEntityPlaySound.h"

#include "core/cRand.h"
#include "entity/gcEntitySoundConfig.h"
#include "net/gcNetGame.h"
#include "platform/eSound.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Sound = gcDoEntityPlaySound;
using Rumble = gcDoEntityRumbleOp;

} // namespace

TEST_F(ActionFamilyTest, EntitySoundAndRumble)
{
    CheckFamily({
        {"gcDoEntityPlaySound", 128, 11,
         "<Initiator>.PlaySound( [  ], [ Volume = 1.0 ], [ Pitch = 0.0 ], [ Channel = 0 ] )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Sound&>(base);
             a.m_channel.Set(test.Literal(1.0f, a));
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             a.m_sounds.Add(static_cast<gcDesiredSoundData*>(gcDesiredSoundData::New(test.Pool(), &a)));
             // An empty entry is put in the list so that the stored form has to carry one too.
             a.m_sounds.Add(nullptr);
             a.m_volume.Set(test.Literal(0.5f, a));
             a.m_volumeEnd.Set(test.Literal(0.75f, a));
             a.m_pitch.Set(test.Literal(2.0f, a));
             a.m_pitchEnd.Set(test.Literal(3.0f, a));
             // Stopping switches to the StopChannel text, which shows only the channel and the
             // controller; the sounds and both ranges set above do not appear.
             a.m_bStop = true;
             a.m_bControllerSpeaker = true;
             a.m_controller.Set(test.Literal(2.0f, a));
         },
         "<Participant1>.StopChannel( [ Channel = 1.000 ], [ Controller = 2.000 ] )", 6},
        {"gcDoEntityRumbleOp", 0, 11, "<Initiator>[Rumble(0)].\?\?\?( <Initiator> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Rumble&>(base);
             // With operation 1 the expected text has no target, although one is set below; the
             // text of a fresh action does show its target.
             a.m_nOperation = 1;
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_rumble.Set(test.Literal(1.0f, a));
             a.m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
         },
         "<Iterator>[Rumble(1.000)].???", 1},
    });
}

// Writes one filled action at two older versions and reads each into another action, checking
// which fields arrive and which keep their defaults.
TEST_F(ActionFamilyTest, OlderSoundBlocksLackTheirLaterFields)
{
    gcActionClass const* const pEntry = FindClass("gcDoEntityPlaySound");
    ASSERT_NE(pEntry, nullptr);
    Owned<Sound> const pSource(static_cast<Sound*>(New(*pEntry)));
    auto* const pFirst = (Make<gcDesiredSoundData>(pSource.get()));
    // Marks the first entry, so that the test can tell which of the two the version 3 block
    // carried.
    pFirst->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
    pSource->m_sounds.Add(pFirst);
    pSource->m_sounds.Add(Make<gcDesiredSoundData>(pSource.get()));
    pSource->m_volume.Set(Literal(0.5f, *pSource));
    pSource->m_bControllerSpeaker = true;
    pSource->m_controller.Set(Literal(1.0f, *pSource));

    // The reading action starts with three entries of its own, which shows that reading version 3
    // replaces the list and does not add to it.
    Owned<Sound> const pThree(static_cast<Sound*>(New(*pEntry)));
    pThree->m_sounds.Add(Make<gcDesiredSoundData>(pThree.get()));
    pThree->m_sounds.Add(Make<gcDesiredSoundData>(pThree.get()));
    pThree->m_sounds.Add(Make<gcDesiredSoundData>(pThree.get()));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 3), *pThree));
    ASSERT_EQ(pThree->m_sounds.GetSize(), 1) << "the bare block is the whole list";
    EXPECT_EQ(pThree->m_sounds[0]->m_nPrimary, gcDesiredObjectHelper::PrimaryTempObject2);
    EXPECT_EQ(pThree->m_volume.Get(), nullptr);
    EXPECT_FALSE(pThree->m_bControllerSpeaker);

    Owned<Sound> const pFour(static_cast<Sound*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 4), *pFour));
    // Version 4 already has the whole list and the volume. The speaker flag and its controller
    // were set in the source but are not in the block, so both keep their defaults.
    EXPECT_EQ(pFour->m_sounds.GetSize(), 2);
    EXPECT_NE(pFour->m_volume.Get(), nullptr);
    EXPECT_FALSE(pFour->m_bControllerSpeaker);
    EXPECT_EQ(pFour->m_controller.Get(), nullptr);
}

TEST_F(ActionFamilyTest, TheRangesShowWhatIsSet)
{
    Owned<Sound> const pAction(static_cast<Sound*>(Sound::New(&m_pool, nullptr)));
    pAction->m_volumeEnd.Set(Literal(2.0f, *pAction));
    pAction->m_pitch.Set(Literal(12.0f, *pAction));
    pAction->m_sounds.Add(nullptr);
    EXPECT_EQ(ExpressionText(*pAction),
              "<Initiator>.PlaySound( [ <none> ], [ Volume = 0, 2.000 ], [ Pitch = 12.000 ], [ Channel = 0 ] )");
}

namespace {

// Builds a template with two sound channels and two rumble configurations and an active entity of
// it as the initiator. The tests evaluate m_pAction and read the outcome from the entity's voices,
// or from the template for the rumble.
class SoundRunTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        // The configurations have to be added before the entity is created, since its sounds are
        // built from them; the size check below depends on this order.
        for (int i = 0; i < 2; ++i)
            m_pTemplate->m_soundConfigs.Add(Make<gcEntitySoundConfig>(m_pTemplate));
        // Channel 1 plays on every console.
        m_pTemplate->m_soundConfigs[1]->m_nSoundFlags = 0;
        for (int i = 0; i < 2; ++i)
            m_pTemplate->m_rumbleConfigs.Add(Make<gcEntityRumbleConfig>(m_pTemplate));
        m_pEntity = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
        ASSERT_NE(m_pEntity, nullptr);
        m_pEntity->Activate(true);
        ASSERT_EQ(m_pEntity->m_sounds.GetSize(), 2);
        m_frame.m_params.m_pInitiator = m_pEntity;
        m_pData = Data(1, 1200);
        m_pAction = New<Sound>();
    }
    // Makes sound data in the test map with a length in ticks, 600 to the second. The id becomes
    // part of the GUID, so each sound in a test needs its own: SetUp has taken 1.
    eSoundData* Data(uint32_t nId, int nTicks)
    {
        auto* p = static_cast<eSoundData*>(
            m_pMap->CreateObject(eSoundDataMap::Type(), cGUID{0x50D0u + nId, 7}, false, 0, true));
        p->SetLoadResult(true);
        p->m_length = nTicks;
        return p;
    }
    // Appends an entry naming data (none for null).
    void AddSound(eSoundData* pData)
    {
        // With null this still adds an entry, one whose handle names nothing. That differs from
        // adding a null pointer to the list, and the tests cover both.
        auto* p = (Make<gcDesiredSoundData>(m_pAction.get()));
        p->m_handle = cHandleT<eSoundData>(pData);
        m_pAction->m_sounds.Add(p);
    }
    void Set(gcDesiredValue& value, float fValue) { value.Set(Literal(*m_pAction, fValue)); }
    // The channel is not checked, so only 0 and 1 may be asked for.
    eSound const& Voice(int nChannel) const { return *m_pEntity->m_sounds[nChannel]; }
    // The draw that follows seed 77 after nSkipped draws.
    static float DrawAfter(int nSkipped)
    {
        cSetRandomSeed(77, 0);
        for (int i = 0; i < nSkipped; ++i)
            cRand();
        float const r = static_cast<float>(cRand()) * 2.328306e-10f;
        cSetRandomSeed(77, 0);
        return r;
    }

    gcEntity* m_pEntity = nullptr;
    eSoundData* m_pData = nullptr;
    // A member of the derived fixture, so it is destroyed before the members of the base class.
    Owned<Sound> m_pAction;
};

} // namespace

TEST_F(SoundRunTest, OneSoundPlaysAtFullVolumeForItsLength)
{
    AddSound(m_pData);
    // 1,200 ticks at 600 to the second are 2 seconds, undivided because the unset pitch gives a
    // factor of 1.
    EXPECT_FLOAT_EQ(m_pAction->Evaluate(), 2.0f);
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>(m_pData));
    EXPECT_EQ(Voice(0).m_fVolume, 1.0f);
    EXPECT_EQ(Voice(0).m_fPitch, 1.0f);
    // -1 marks a sound that was not sent to a controller's speaker.
    EXPECT_EQ(Voice(0).m_nRemote, -1);
}

TEST_F(SoundRunTest, ThePitchFactorIsASemitonePowerAndDividesTheLength)
{
    AddSound(m_pData);
    Set(m_pAction->m_pitch, 12.0f);
    float const fHalf = m_pAction->Evaluate();
    // The power is taken in double and only then narrowed to float. The expectation repeats those
    // steps exactly, which is what allows the comparison without a tolerance.
    EXPECT_EQ(Voice(0).m_fPitch, static_cast<float>(std::pow(1.0594631433486938, 12.0)));
    EXPECT_NEAR(Voice(0).m_fPitch, 2.0000011f, 1e-6f);
    EXPECT_FLOAT_EQ(fHalf, 2.0f / Voice(0).m_fPitch);
    // Twelve semitones down give a factor of about 0.5, so the two seconds stretch to about four.
    Set(m_pAction->m_pitch, -12.0f);
    EXPECT_NEAR(m_pAction->Evaluate(), 4.0f, 1e-4f);
}

TEST_F(SoundRunTest, TheDrawsPickTheEntryThenTheVolumeThenThePitch)
{
    eSoundData* const pOther = Data(2, 600);
    AddSound(m_pData);
    AddSound(pOther);
    // The volume range runs downwards from 2.0 to 0.25. The draw is applied from the lower end: a
    // draw of 0.2 gives 0.25 + 0.35 = 0.6, and one of 0.5 gives 1.125, which is cut to 1.
    Set(m_pAction->m_volume, 2.0f);
    Set(m_pAction->m_volumeEnd, 0.25f);
    Set(m_pAction->m_pitch, 1.0f);
    Set(m_pAction->m_pitchEnd, 3.0f);
    // The predictions have to come before Evaluate, because each of them moves the random source
    // and then sets it back to the seed.
    float const r0 = DrawAfter(0), r1 = DrawAfter(1), r2 = DrawAfter(2);
    m_pAction->Evaluate();
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>(r0 < 0.5f ? m_pData : pOther));
    EXPECT_EQ(Voice(0).m_fVolume, std::min(1.0f, 0.25f + 1.75f * r1));
    float const fSemitones = 1.0f + 2.0f * r2;
    EXPECT_EQ(Voice(0).m_fPitch, static_cast<float>(std::pow(1.0594631433486938, static_cast<double>(fSemitones))));
    uint32_t nSeed = 0, nCounter = 0;
    cGetRandomSeed(&nSeed, &nCounter);
    // Three draws in all: one for the entry, one for the volume and one for the pitch. An added
    // draw would shift the ones after it and change this count.
    EXPECT_EQ(nCounter, 3u);
}

TEST_F(SoundRunTest, VolumesStayWithinOneWhicheverWayTheRangeRuns)
{
    AddSound(m_pData);
    // The same two ends in both orders must give the same limits, 0.5 from the range and 1.0 from
    // the clamp. Twenty draws are checked for each order.
    for (auto [fFrom, fTo] : {std::pair{0.5f, 2.0f}, std::pair{2.0f, 0.5f}}) {
        Set(m_pAction->m_volume, fFrom);
        Set(m_pAction->m_volumeEnd, fTo);
        for (int i = 0; i < 20; ++i) {
            m_pAction->Evaluate();
            EXPECT_GE(Voice(0).m_fVolume, 0.5f);
            EXPECT_LE(Voice(0).m_fVolume, 1.0f);
        }
    }
    // A single volume below zero is raised to 0.
    Set(m_pAction->m_volume, -3.0f);
    m_pAction->m_volumeEnd.Set(nullptr);
    m_pAction->Evaluate();
    EXPECT_EQ(Voice(0).m_fVolume, 0.0f);
    // The range end alone is not used.
    m_pAction->m_volume.Set(nullptr);
    // Without a start the volume is the full 1.0, although the action's text prints such a range
    // as starting at 0.
    Set(m_pAction->m_volumeEnd, 0.25f);
    m_pAction->Evaluate();
    EXPECT_EQ(Voice(0).m_fVolume, 1.0f);
}

TEST_F(SoundRunTest, NothingToPlayGivesZeroButAnUnstartedSoundItsDuration)
{
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "an empty list";
    AddSound(nullptr);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "an entry naming nothing";
    m_pAction->m_sounds.SetSize(0);
    // Here the list holds a null pointer, not an entry with an empty handle as above.
    m_pAction->m_sounds.Add(nullptr);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "an empty entry";

    m_pAction->m_sounds.SetSize(0);
    AddSound(m_pData);
    // The entity has two channels, so nothing starts, yet the caller still gets the length of the
    // sound that was picked.
    Set(m_pAction->m_channel, 5.0f);
    EXPECT_FLOAT_EQ(m_pAction->Evaluate(), 2.0f) << "no such channel";
    Set(m_pAction->m_channel, 0.0f);
    m_pAction->m_bControllerSpeaker = true;
    Set(m_pAction->m_controller, 4.0f);
    EXPECT_FLOAT_EQ(m_pAction->Evaluate(), 2.0f) << "no such controller";
    // Neither of the two calls above reached channel 0.
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>());
    // Controller 3 is accepted where 4 was refused, and its number is stored with the voice.
    Set(m_pAction->m_controller, 3.0f);
    m_pAction->Evaluate();
    EXPECT_EQ(Voice(0).m_nRemote, 3);
}

TEST_F(SoundRunTest, OffTheControllingConsoleOnlyReplicatedChannelsAreLeftAlone)
{
    AddSound(m_pData);
    gcNetGame::s_nFlags = gcNetGame::s_nRunning;
    // With the net game running, client id 2 makes the entity one that is not controlled here; the
    // tests set it to 0 to make it local again.
    m_pEntity->m_nNetClientId = 2;
    ASSERT_FALSE(m_pEntity->IsLocallyControlled());
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>());
    // SetUp cleared the flags of channel 1, so the guard lets it play although the entity is not
    // controlled here.
    Set(m_pAction->m_channel, 1.0f);
    EXPECT_FLOAT_EQ(m_pAction->Evaluate(), 2.0f);
    EXPECT_EQ(Voice(1).m_soundData, cHandleT<eSoundData>(m_pData));

    // A stop obeys the same guard.
    m_pAction->m_bStop = true;
    Set(m_pAction->m_channel, 0.0f);
    // The entity is made local for a moment to start a sound on channel 0; without one playing,
    // the refused stop below could not be told from one that worked.
    m_pEntity->m_nNetClientId = 0;
    m_pAction->m_bStop = false;
    m_pAction->Evaluate();
    m_pAction->m_bStop = true;
    m_pEntity->m_nNetClientId = 2;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>(m_pData)) << "not stopped";
    // The stop returns 0.0 both when refused and when carried out, so the voice has to be looked
    // at to tell them apart.
    m_pEntity->m_nNetClientId = 0;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    EXPECT_EQ(Voice(0).m_soundData, cHandleT<eSoundData>()) << "stopped";
}

TEST_F(SoundRunTest, ARumbleTargetIsSetOnTheTemplate)
{
    gcEntity* const pTarget = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
    ASSERT_NE(pTarget, nullptr);
    m_frame.m_params.m_pParticipants[0] = pTarget;
    Owned<Rumble> const pRumble = New<Rumble>();
    pRumble->m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
    // The index is cut to a whole number, not rounded: 1.7 names configuration 1.
    pRumble->m_rumble.Set(Literal(*pRumble, 1.7f));
    EXPECT_EQ(pRumble->Evaluate(), 1.0f);
    // The listener is stored in the template's configuration, not in the entity, so entities of
    // the same template share it.
    EXPECT_EQ(m_pTemplate->m_rumbleConfigs[1]->m_listener.Get(), pTarget);
    EXPECT_EQ(m_pTemplate->m_rumbleConfigs[0]->m_listener.Get(), nullptr);

    // A target naming nothing, or another operation, leaves it.
    m_frame.m_params.m_pParticipants[0] = nullptr;
    // A target that names nothing still counts as success and does not clear the listener set
    // before.
    EXPECT_EQ(pRumble->Evaluate(), 1.0f);
    m_frame.m_params.m_pParticipants[0] = m_pEntity;
    pRumble->m_nOperation = 1;
    EXPECT_EQ(pRumble->Evaluate(), 1.0f);
    EXPECT_EQ(m_pTemplate->m_rumbleConfigs[1]->m_listener.Get(), pTarget);

    // Indexes outside the list and an empty entry give 0.0.
    pRumble->m_nOperation = Rumble::s_nOperationSetTarget;
    // The list has two configurations, so 2 is the first index past its end.
    for (float fIndex : {2.0f, -1.0f}) {
        pRumble->m_rumble.Set(Literal(*pRumble, fIndex));
        EXPECT_EQ(pRumble->Evaluate(), 0.0f);
    }
    m_pTemplate->m_rumbleConfigs.Set(0, nullptr);
    // An unset index counts as 0, which now names the empty entry.
    pRumble->m_rumble.Set(nullptr);
    EXPECT_EQ(pRumble->Evaluate(), 0.0f);

    // Another console's entity: 0.0.
    pRumble->m_rumble.Set(Literal(*pRumble, 1.0f));
    gcNetGame::s_nFlags = gcNetGame::s_nRunning;
    m_pEntity->m_nNetClientId = 2;
    EXPECT_EQ(pRumble->Evaluate(), 0.0f);
    EXPECT_EQ(m_pTemplate->m_rumbleConfigs[1]->m_listener.Get(), pTarget);
    // Clears the handle so that the template no longer names the target when the fixture is torn
    // down.
    m_pTemplate->m_rumbleConfigs[1]->m_listener = cHandleT<gcEntity>();
}
