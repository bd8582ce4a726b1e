#include "platform/eSound.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mOCS.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/platform/AudioFixture.h"
#include "world/eWorld.h"

namespace {

// World sounds in a world, heard by one listener at the origin.
class WorldSoundTest : public AudioTest {
protected:
    void TearDown() override
    {
        m_sound.SetSoundFlagsOnOff(0, eSound::FLAG_ON);
        AudioTest::TearDown();
    }

    void On(eSoundData const* pData, float fPitch = 1.0f)
    {
        m_sound.m_pWorld = &m_world;
        m_sound.m_soundData = Handle(pData);
        m_sound.m_fPitch = fPitch;
        m_sound.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    }
    // A frame as the game runs it: the owner's update, then the service's.
    void Frame(cTimeValue dt = 10)
    {
        m_sound.Update(dt);
        eAudio::Update(dt, 1, &m_listener, &m_world);
    }

    eWorld m_world;
    eSound m_sound{nullptr};
    mOCS m_listener = mOCS::Identity();
};

TEST_F(WorldSoundTest, AOneShotThatEndsIsSwitchedOff)
{
    On(MakeSound(100, false));
    EXPECT_EQ(m_world.GetSoundRing(), &m_sound);
    Frame();
    ASSERT_GE(m_sound.m_nChannel, 0);
    EXPECT_EQ(Channel(m_sound.m_nChannel).m_pSound, &m_sound);
    EXPECT_TRUE(Flags(m_sound.m_nChannel) & eAudioChannel::CHANNEL_POSITIONAL);
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(m_sound.m_nChannel, -1);
    EXPECT_FALSE(m_sound.m_nFlags & eSound::FLAG_ON);
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
    // Not started again.
    Frame();
    EXPECT_EQ(m_sound.m_nChannel, -1);
    for (int i = 0; i < eAudio::s_nChannels; ++i)
        EXPECT_FALSE(eAudio::IsPlayingSound(i)) << i;
}

TEST_F(WorldSoundTest, AStoppedLoopRestartsFromItsPlayTime)
{
    On(MakeSound(6000, true));
    // The frame it is switched on does not count.
    Frame();
    EXPECT_EQ(m_sound.m_playTime, 0);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(m_sound.m_playTime, 50);
    int const nChannel = m_sound.m_nChannel;
    m_sound.Stop();
    EXPECT_EQ(m_sound.m_nChannel, -1);
    EXPECT_TRUE(m_sound.m_nFlags & eSound::FLAG_ON);
    EXPECT_FALSE(eAudio::IsPlayingSound(nChannel));
    Frame();
    ASSERT_GE(m_sound.m_nChannel, 0);
    EXPECT_EQ(Channel(m_sound.m_nChannel).m_position, 60 + 10);
}

TEST_F(WorldSoundTest, OutOfRangeStopsTheChannelAndInRangeStartsItAgain)
{
    On(MakeSound(6000, true));
    Frame();
    ASSERT_GE(m_sound.m_nChannel, 0);
    m_sound.m_position[1] = 250.0f;
    Frame();
    EXPECT_EQ(m_sound.m_nChannel, -1);
    EXPECT_EQ(m_world.GetSoundRing(), &m_sound);
    m_sound.m_position[1] = 150.0f;
    Frame();
    EXPECT_GE(m_sound.m_nChannel, 0);
}

TEST_F(WorldSoundTest, OffsetsReachTheChannel)
{
    On(MakeSound(6000, true));
    m_sound.m_fFrequencyOffset = 0.5f;
    m_sound.m_fVolumeOffset = 3.0f;
    Frame();
    ASSERT_GE(m_sound.m_nChannel, 0);
    EXPECT_EQ(Channel(m_sound.m_nChannel).m_fFrequencyOffset, 0.5f);
    EXPECT_EQ(Channel(m_sound.m_nChannel).m_fVolumeOffset, 1.0f);
    m_sound.m_fVolumeOffset = 0.25f;
    Frame();
    EXPECT_EQ(Channel(m_sound.m_nChannel).m_fVolumeOffset, 0.25f);
    // Switching off stops the channel and resets the frequency offset.
    int const nChannel = m_sound.m_nChannel;
    m_sound.SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    EXPECT_EQ(m_sound.m_fFrequencyOffset, 0.0f);
    EXPECT_FALSE(eAudio::IsPlayingSound(nChannel));
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
}

TEST_F(WorldSoundTest, TheDefaultPitchOfZeroStaysDefined)
{
    // The owner left the pitch at 0: the length saturates and the voice
    // holds still instead of an undefined conversion.
    On(MakeSound(600, true), 0.0f);
    Frame();
    ASSERT_GE(m_sound.m_nChannel, 0);
    AXPB pb;
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(Channel(m_sound.m_nChannel).m_nVoice - 1), &pb));
    EXPECT_EQ(pb.src.ratioHi, 0);
    EXPECT_EQ(pb.src.ratioLo, 0);
    // A negative pitch has no length: refused, tried again each frame.
    m_sound.SetSoundFlagsOnOff(0, eSound::FLAG_ON);
    On(MakeSound(600, true), -1.0f);
    Frame();
    EXPECT_EQ(m_sound.m_nChannel, -1);
}

TEST_F(WorldSoundTest, SwitchingOnNeedsSoundData)
{
    m_sound.m_pWorld = &m_world;
    m_sound.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
    EXPECT_EQ(m_sound.m_nFlags, 0);
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
    // Destroying a sound that is on takes it off the ring.
    {
        eSound other(nullptr);
        other.m_pWorld = &m_world;
        other.m_soundData = Handle(MakeSound(600, true));
        other.SetSoundFlagsOnOff(eSound::FLAG_ON, 0);
        EXPECT_EQ(m_world.GetSoundRing(), &other);
        EXPECT_EQ(other.m_nFlags, eSound::FLAG_ON | eSound::FLAG_JUST_STARTED);
    }
    EXPECT_EQ(m_world.GetSoundRing(), nullptr);
}

TEST_F(WorldSoundTest, ADestroyedSoundLeavesNoChannelBehind)
{
    int nChannel = -1;
    {
        // Played without a world: nothing else would stop its channel.
        eSound loose(nullptr);
        loose.m_soundData = Handle(MakeSound(6000, true));
        loose.m_fPitch = 1.0f;
        loose.Play();
        nChannel = loose.m_nChannel;
        ASSERT_GE(nChannel, 0);
        EXPECT_EQ(Channel(nChannel).m_pSound, &loose);
    }
    EXPECT_FALSE(eAudio::IsPlayingSound(nChannel));
    EXPECT_EQ(Channel(nChannel).m_pSound, nullptr);
    Frame();
}

TEST(SoundBlock, VersionOneOnly)
{
    TestDisc disc;
    {
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        eSound(nullptr).Write(file);
        cWriteBlock other(file, 2);
        other.End();
        file.Close(true);
    }
    std::vector<uint8_t> const bytes = disc.GetFile("s.bin");
    // After the file header, an empty block of version 1 whose end marker
    // stands at 20.
    std::vector<uint8_t> const expected = BigEndianBytes().FileHeader().BlockBegin(20, 1).BlockEnd();
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    cFile file;
    ASSERT_TRUE(file.Open("s.bin"));
    eSound sound(nullptr);
    EXPECT_TRUE(sound.Read(file, nullptr));
    EXPECT_FALSE(sound.Read(file, nullptr));
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
}

} // namespace
