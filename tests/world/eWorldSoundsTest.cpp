#include "math/mOCS.h"
#include "platform/eSound.h"
#include "tests/platform/AudioFixture.h"
#include "world/eWorld.h"

#include <memory>

namespace {

// A world of sounds along the Y axis, playing, heard by listeners.
class WorldSoundRingTest : public AudioTest {
protected:
    void TearDown() override
    {
        m_sounds.clear();
        AudioTest::TearDown();
    }

    eSound* Add(float y, eSoundDataMap* pData)
    {
        eSound* pSound = new (&m_pool) eSound(nullptr);
        m_sounds.emplace_back(pSound);
        pSound->m_pWorld = &m_world;
        pSound->m_position[1] = y;
        pSound->m_fPitch = 1.0f;
        pSound->m_soundData = Handle(pData);
        pSound->SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
        pSound->Play();
        EXPECT_GE(pSound->m_nChannel, 0);
        return pSound;
    }

    eWorld m_world;
    std::vector<std::unique_ptr<eSound>> m_sounds;
};

TEST_F(WorldSoundRingTest, CullReportsAudibleSoundsInRingOrderAndStopsTheRest)
{
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSoundDataMap* pOneShot = MakeSound(6000, false);
    eSound* pNear = Add(10.0f, pLoop);
    eSound* pFar = Add(500.0f, pLoop);
    eSound* pFarOneShot = Add(-500.0f, pOneShot);
    eSound* pSecond = Add(-20.0f, pLoop);
    mOCS const listener = mOCS::Identity();
    eSound* out[8] = {};
    EXPECT_EQ(m_world.CullSounds(1, &listener, 8, out), 2);
    EXPECT_EQ(out[0], pNear);
    EXPECT_EQ(out[1], pSecond);
    // Out of range: the loop stays in the ring without its channel; the
    // one-shot is switched off and leaves the ring.
    EXPECT_EQ(pFar->m_nChannel, -1);
    EXPECT_TRUE(pFar->m_nFlags & eSound::FLAG_ON);
    EXPECT_EQ(pFarOneShot->m_nChannel, -1);
    EXPECT_FALSE(pFarOneShot->m_nFlags & eSound::FLAG_ON);
    EXPECT_EQ(pFarOneShot->m_pNext, nullptr);
    EXPECT_GE(pNear->m_nChannel, 0);
    // A second listener brings the far loop into range.
    mOCS listeners[2] = {mOCS::Identity(), mOCS::Identity()};
    listeners[1].position = {0.0f, 450.0f, 0.0f};
    EXPECT_EQ(m_world.CullSounds(2, listeners, 8, out), 3);
    EXPECT_EQ(out[1], pFar);
}

TEST_F(WorldSoundRingTest, TheCountIsCheckedBeforeEachEntry)
{
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSound* pFirst = Add(10.0f, pLoop);
    eSound* pSecond = Add(20.0f, pLoop);
    eSound* pFarAfter = Add(900.0f, pLoop);
    mOCS const listener = mOCS::Identity();
    // A maximum of 0 (no channels) writes nothing: not even one entry past
    // the end of an empty list.
    EXPECT_EQ(m_world.CullSounds(1, &listener, 0, nullptr), 0);
    eSound* out[2] = {};
    // The list fills after one: the rest are neither reported nor stopped.
    EXPECT_EQ(m_world.CullSounds(1, &listener, 1, out), 1);
    EXPECT_EQ(out[0], pFirst);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_GE(pSecond->m_nChannel, 0);
    EXPECT_GE(pFarAfter->m_nChannel, 0);
}

TEST_F(WorldSoundRingTest, NoListenersAndNoRangeReportAndStopNothing)
{
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSoundDataMap* pNoRange = MakeSound(6000, true);
    eSound* pSound = Add(10.0f, pLoop);
    eSound* pSilent = Add(0.0f, pNoRange);
    pNoRange->m_fMaxDistance = 0.0f;
    eSound* out[4] = {};
    EXPECT_EQ(m_world.CullSounds(0, nullptr, 4, out), 0);
    EXPECT_GE(pSound->m_nChannel, 0);
    mOCS const listener = mOCS::Identity();
    EXPECT_EQ(m_world.CullSounds(1, &listener, 4, out), 1);
    EXPECT_EQ(out[0], pSound);
    EXPECT_GE(pSilent->m_nChannel, 0);
}

TEST_F(WorldSoundRingTest, RemoveStopsTheChannelAndKeepsTheRing)
{
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSound* pA = Add(1.0f, pLoop);
    eSound* pB = Add(2.0f, pLoop);
    eSound* pC = Add(3.0f, pLoop);
    int const nChannel = pB->m_nChannel;
    m_world.RemoveSound(pB);
    EXPECT_FALSE(eAudio::IsPlayingSound(nChannel));
    EXPECT_EQ(pB->m_nChannel, -1);
    EXPECT_EQ(pB->m_pNext, nullptr);
    EXPECT_EQ(pA->m_pNext, pC);
    EXPECT_EQ(pC->m_pNext, pA);
    EXPECT_EQ(pA->m_pPrev, pC);
    m_world.RemoveSound(pA);
    EXPECT_EQ(m_world.GetSoundRing(), pC);
    EXPECT_EQ(pC->m_pNext, pC);
    m_world.RemoveSound(pC);
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
    // Removing what is in no ring does nothing.
    m_world.RemoveSound(pC);
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
}

} // namespace
