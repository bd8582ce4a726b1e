/*
 * Plays sounds through eAudio's static interface and checks the channel table after simulated
 * frames. A play call picks a channel in a group and marks it CHANNEL_START; the next Frame()
 * gives it a voice, clears that flag and moves its position on, so checks of flags, voices and
 * fades depend on how many frames have run. Time is in ticks, 600 to the second. Groups, channels
 * and faders are static state, and the expected channel numbers follow from the default layout: 0
 * to 1, 2 to 3, 4 to 7 and 8 to 31.
 */
#include "platform/eAudio.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "platform/eConfigBase.h"
#include "platform/eSound.h"
#include "tests/platform/AudioFixture.h"

#include <cmath>
#include <limits>

namespace {

using C = eAudioChannel;

TEST_F(AudioTest, GroupsFromTheConfigurationWithNegativeCountsAsZero)
{
    // The groups lie end to end, and an empty one has its last channel one below its first. With
    // counts of 2, -3 and 22 the third group is 4 to 3, the fourth runs from 4 to 25, and the
    // total is 2 + 2 + 0 + 22 = 26. A negative stream count empties both of the first two groups.
    struct Case {
        char const* pName;
        bool bConfig;
        int32_t nStream, nSound, nAlt;
        int first[4], last[4];
        int nTotal;
    } const cases[] = {
        {"no configuration", false, 0, 0, 0, {0, 2, 4, 8}, {1, 3, 7, 31}, 32},
        {"configuration defaults", true, 2, 6, 22, {0, 2, 4, 10}, {1, 3, 9, 31}, 32},
        // A negative count would overlap the groups and make the total
        // negative: it counts as 0.
        {"negative sound channels", true, 2, -3, 22, {0, 2, 4, 4}, {1, 3, 3, 25}, 26},
        {"negative stream channels", true, -2, 6, 22, {0, 0, 0, 6}, {-1, -1, 5, 27}, 28},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        std::unique_ptr<eConfigWii> pConfig;
        if (c.bConfig) {
            pConfig.reset(new (&m_pool) eConfigWii(nullptr));
            pConfig->m_nStreamChannels = c.nStream;
            pConfig->m_nSoundChannels = c.nSound;
            pConfig->m_nAltSoundChannels = c.nAlt;
        }
        eConfigBase* pSaved = eConfigBase::s_pInstance;
        // The case without a configuration installs null here, so Initialize has to fall back on
        // its own counts. The old pointer goes back after the call, when the layout is already
        // made.
        eConfigBase::s_pInstance = pConfig.get();
        ASSERT_TRUE(eAudio::Initialize(0));
        eConfigBase::s_pInstance = pSaved;
        EXPECT_EQ(eAudio::s_nChannels, c.nTotal);
        for (int g = 0; g < eAudio::NUM_GROUPS; ++g) {
            EXPECT_EQ(eAudio::s_groups[g].m_nFirstChannel, c.first[g]) << g;
            EXPECT_EQ(eAudio::s_groups[g].m_nLastChannel, c.last[g]) << g;
        }
    }
    // The layout is static and the last case left 28 channels, so it is made anew before the test
    // ends.
    ASSERT_TRUE(eAudio::Initialize(0));
}

TEST_F(AudioTest, SoundsTakeTheLowestFreeChannelOfTheirGroup)
{
    // A plain sound goes to the group that starts at channel 4, a positional one to the group that
    // starts at 8. Stopping with a fade of 0 frees channel 4 within the call, so the next play
    // takes it although 6 and 7 are still unused.
    eSoundDataMap* pSound = MakeSound(600, false);
    EXPECT_EQ(Play(pSound), 4);
    EXPECT_EQ(Play(pSound), 5);
    EXPECT_EQ(eAudio::PlaySound(Handle(pSound), nullptr, 0, 0, true, 1.0f, -1), 8);
    // No frame has run yet: the channel is occupied, but CHANNEL_START stays set until an update
    // gives it a voice.
    EXPECT_EQ(Flags(4), C::CHANNEL_PLAYING | C::CHANNEL_START);
    EXPECT_EQ(Flags(8), C::CHANNEL_PLAYING | C::CHANNEL_START | C::CHANNEL_POSITIONAL);
    eAudio::StopSound(4, 0);
    EXPECT_FALSE(eAudio::IsPlayingSound(4));
    EXPECT_EQ(Play(pSound), 4);
    // Group 2 holds four channels: the fifth non-positional sound is refused.
    EXPECT_EQ(Play(pSound), 6);
    EXPECT_EQ(Play(pSound), 7);
    EXPECT_EQ(Play(pSound), -1);
}

TEST_F(AudioTest, TheInstanceLimitRefusesASoundEvenWithChannelsFree)
{
    // The limit of 2 counts the playing instances of one sound, not the channels of the group. The
    // third play is refused while channel 7 is free, and the other sound then takes 7. Stopping
    // the instance on 5 at once lowers the count, so the limited sound may play again.
    eSoundDataMap* pLimited = MakeSound(600, false, false, 2);
    eSoundDataMap* pOther = MakeSound(600, false);
    EXPECT_EQ(Play(pOther), 4);
    EXPECT_EQ(Play(pLimited), 5);
    EXPECT_EQ(Play(pLimited), 6);
    EXPECT_EQ(Play(pLimited), -1);
    EXPECT_EQ(Play(pOther), 7);
    eAudio::StopSound(5, 0);
    EXPECT_EQ(Play(pLimited), 5);
}

TEST_F(AudioTest, StreamsAlternateBetweenTheTwoStreamChannels)
{
    eSoundDataMap* pFirst = MakeSound(6000, true, true);
    eSoundDataMap* pSecond = MakeSound(6000, true, true);
    eSoundDataMap* pThird = MakeSound(6000, true, true);
    ASSERT_EQ(Play(pFirst), 0);
    Frame();
    // The second stream starts on channel 1 while the first fades out over
    // three seconds.
    ASSERT_EQ(Play(pSecond), 1);
    EXPECT_EQ(Flags(0) & (C::CHANNEL_PLAYING | C::CHANNEL_STOPPING), C::CHANNEL_PLAYING | C::CHANNEL_STOPPING);
    // A negative ramp time is a fade towards silence; 1800 ticks are the three seconds.
    EXPECT_EQ(Channel(0).m_fade.m_rampTime, -1800);
    // 900 of 1800 ticks bring the fade to 0.5, so channel 0 is still audible and occupied when the
    // third stream asks for it.
    Frame(900);
    EXPECT_FLOAT_EQ(Channel(0).m_fade.m_fValue, 0.5f);
    EXPECT_TRUE(eAudio::IsPlayingSound(0));
    // The third takes channel 0 again, stopping at once what still
    // occupies it, and fades channel 1 out.
    ASSERT_EQ(Play(pThird), 0);
    EXPECT_EQ(Channel(0).m_soundData, Handle(pThird));
    EXPECT_EQ(Flags(0), C::CHANNEL_PLAYING | C::CHANNEL_START);
    EXPECT_TRUE(Flags(1) & C::CHANNEL_STOPPING);
    Frame(1800);
    // The frame before this one uses up the whole fade. One more tick leaves room for the channel
    // to be freed in the update that follows, so the check does not depend on which of the two
    // frees it.
    Frame(1);
    EXPECT_FALSE(eAudio::IsPlayingSound(1));
    EXPECT_TRUE(eAudio::IsPlayingSound(0));
}

TEST_F(AudioTest, PauseAllNests)
{
    eSoundDataMap* pSound = MakeSound(60000, true);
    int const n = Play(pSound);
    Frame();
    ASSERT_NE(Channel(n).m_nVoice, 0);
    // Pauses are counted: after two of them the first resume leaves the channel suspended, and the
    // second brings it back. A plain flag would let the inner resume restart sounds that an outer
    // caller still wants silent.
    eAudio::PauseAllSounds();
    eAudio::PauseAllSounds();
    Frame();
    EXPECT_EQ(Flags(n), C::CHANNEL_SUSPENDED);
    EXPECT_EQ(Channel(n).m_nVoice, 0);
    eAudio::ResumeAllSounds();
    Frame();
    EXPECT_EQ(Flags(n), C::CHANNEL_SUSPENDED);
    eAudio::ResumeAllSounds();
    // Resuming changes the flags within the call. The voice given up during the pause is replaced
    // in the next update, which also clears CHANNEL_START.
    EXPECT_EQ(Flags(n), C::CHANNEL_PLAYING | C::CHANNEL_START);
    Frame();
    EXPECT_EQ(Flags(n), C::CHANNEL_PLAYING);
    EXPECT_NE(Channel(n).m_nVoice, 0);
    EXPECT_FLOAT_EQ(Channel(n).m_fade.m_fValue, 1.0f);
}

TEST_F(AudioTest, PauseAndResumeAGroupWithFades)
{
    eSoundDataMap* pSound = MakeSound(60000, true);
    int const n = Play(pSound);
    Frame();
    cTimeValue const position = Channel(n).m_position;
    eAudio::PauseGroup(eAudio::GROUP_SOUND, 100);
    Frame(50);
    EXPECT_EQ(Flags(n), C::CHANNEL_PLAYING | C::CHANNEL_PAUSING);
    EXPECT_FLOAT_EQ(Channel(n).m_fade.m_fValue, 0.5f);
    Frame(50);
    EXPECT_EQ(Flags(n), C::CHANNEL_SUSPENDED);
    // Suspended: the position holds where the fade ended.
    Frame(50);
    // Of the 150 ticks since the position was read, 50 count. The first frame adds them, the
    // second completes the fade and suspends the channel without moving it, and the third finds it
    // suspended.
    EXPECT_EQ(Channel(n).m_position, position + 50);
    eAudio::ResumeGroup(eAudio::GROUP_SOUND, 100);
    Frame(50);
    EXPECT_EQ(Flags(n), C::CHANNEL_PLAYING);
    // The fade back in starts from silence, so 50 of its 100 ticks reach 0.5.
    EXPECT_FLOAT_EQ(Channel(n).m_fade.m_fValue, 0.5f);
}

TEST_F(AudioTest, OneShotsEndByTheirLengthAndLoopsWrap)
{
    eSoundDataMap* pOneShot = MakeSound(100, false);
    eSoundDataMap* pLoop = MakeSound(100, true);
    // A start offset beyond the length ends the sound at its first update.
    int const nLate = Play(pOneShot, 150);
    int const nLoop = Play(pLoop, 250);
    // The start offset of a looping sound is taken modulo its length: 250 in a loop of 100 ticks
    // is 50.
    EXPECT_EQ(Channel(nLoop).m_position, 50);
    Frame();
    EXPECT_FALSE(eAudio::IsPlayingSound(nLate));
    EXPECT_TRUE(eAudio::IsPlayingSound(nLoop));
    int const n = Play(pOneShot);
    for (int i = 0; i < 10; ++i)
        Frame(10);
    // Ten frames of 10 ticks put the position at 100, which is the length itself, and the sound
    // still holds its channel. It gives it up within the next two frames.
    EXPECT_TRUE(eAudio::IsPlayingSound(n));
    Frame(10);
    Frame(10);
    EXPECT_FALSE(eAudio::IsPlayingSound(n));
    EXPECT_EQ(Channel(n).m_nVoice, 0);
    // The plain Frame() also counts as 10 ticks, so the loop has seen 13 such frames: 50 + 130 =
    // 180, which wraps to 80.
    EXPECT_EQ(Channel(nLoop).m_position, (50 + 13 * 10) % 100);
}

TEST_F(AudioTest, APitchOfZeroOrLessSaturatesTheLength)
{
    eSoundDataMap* pSound = MakeSound(600, true);
    // A negative pitch makes the length negative and NaN makes it 0: nothing
    // plays.
    for (float fPitch : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(fPitch);
        EXPECT_EQ(eAudio::PlaySound(Handle(pSound), nullptr, 0, 1000, false, fPitch, -1), -1);
    }
    // A pitch of 0 makes it infinite: it saturates, and the voice's rate
    // converter gets ratio 0 (the voice holds still) instead of an undefined
    // conversion.
    EXPECT_EQ(eAudioLength(600, 0.0f), std::numeric_limits<int>::max());
    // The playing length is the sound's length divided by the pitch: 600 / -0.5 is -1200 and 600 /
    // 2 is 300.
    EXPECT_EQ(eAudioLength(600, -0.5f), -1200);
    EXPECT_EQ(eAudioLength(600, 2.0f), 300);
    int const n = eAudio::PlaySound(Handle(pSound), nullptr, 0, 1000, false, 0.0f, -1);
    // The two refused calls occupied nothing, so this sound still gets the first channel of its
    // group.
    ASSERT_EQ(n, 4);
    // With its normal length of 600 the loop would wrap the offset of 1000 to 400. Against the
    // saturated length the offset stays as given.
    EXPECT_EQ(Channel(n).m_position, 1000);
    AXHostClearCommands();
    Frame();
    ASSERT_NE(Channel(n).m_nVoice, 0);
    AXPB pb;
    // A channel numbers its voice from 1 so that 0 can mean none; the host counts voices from 0.
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(Channel(n).m_nVoice - 1), &pb));
    EXPECT_EQ(pb.src.ratioHi, 0);
    EXPECT_EQ(pb.src.ratioLo, 0);
}

TEST_F(AudioTest, StoppingAPausingChannelAtOnceFreesItForTheNextSound)
{
    eSoundDataMap* pSound = MakeSound(6000, false);
    int const n = Play(pSound);
    Frame();
    eAudio::PauseGroup(eAudio::GROUP_SOUND, 100);
    Frame();
    // The stop arrives early in a pause fade of 100 ticks. It has to clear the pausing flag and
    // release the voice as well; otherwise the next sound on this channel would inherit the fade
    // and be suspended by it.
    eAudio::StopSound(n, 0);
    EXPECT_EQ(Flags(n), 0u);
    EXPECT_EQ(Channel(n).m_nVoice, 0);
    ASSERT_EQ(Play(pSound), n);
    Frame();
    EXPECT_EQ(Flags(n), C::CHANNEL_PLAYING);
    EXPECT_NE(Channel(n).m_nVoice, 0);
}

TEST_F(AudioTest, FrequencyOffsetsOnlyForLoopingSoundsAndClamped)
{
    int const nOneShot = Play(MakeSound(600, false));
    int const nLoop = Play(MakeSound(600, true));
    eAudio::SetSoundFrequencyOffset(nOneShot, 0.5f, false);
    // A one-shot ignores the request: the field stays 0 although 0.5 was asked for.
    EXPECT_EQ(Channel(nOneShot).m_fFrequencyOffset, 0.0f);
    struct Case {
        float fOffset, fStored;
    } const cases[] = {{2.5f, 1.0f}, {-7.0f, -1.0f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), -1.0f}};
    // Offsets are held to the range -1 to 1, so 2.5 is stored as 1 and -7 as -1. NaN compares
    // false with both bounds and could slip through a careless clamp; here it must end as -1.
    for (Case const& c : cases) {
        eAudio::SetSoundFrequencyOffset(nLoop, c.fOffset, true);
        EXPECT_EQ(Channel(nLoop).m_fFrequencyOffset, c.fStored) << c.fOffset;
    }
    // A free channel and an index outside the array are ignored.
    eAudio::SetSoundFrequencyOffset(12, 0.5f, false);
    eAudio::SetSoundFrequencyOffset(-1, 0.5f, false);
    eAudio::SetSoundFrequencyOffset(999, 0.5f, false);
    EXPECT_EQ(Channel(12).m_fFrequencyOffset, 0.0f);
}

TEST_F(AudioTest, FadersRampAndJump)
{
    // A ramp of 0 sets the volume at once, and the target is held to 0 to 1, so -0.5 becomes 0.
    // That is also the start of the ramp below: 0.8 over 200 ticks stands at 0.4 after 100.
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1, -0.5f, 0);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1), 0.0f);
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1, 0.8f, 200);
    Frame(100);
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1), 0.4f);
    Frame(100);
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1), 0.8f);
    EXPECT_FALSE(eAudio::s_groups[eAudio::GROUP_SOUND].m_faders[1].m_bActive);
    // Falling: the ramp is the time of a swing from 1 to the target.
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME2, 0.5f, 100);
    // This fader starts at 1, so half of the time takes away half of the 0.5 swing: 1 - 0.25 =
    // 0.75.
    Frame(50);
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME2), 0.75f);
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 3.0f, 0);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE), 1.0f);
    // Reset brings the game faders back, not the profile's.
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE, 0.3f, 0);
    eAudio::Reset();
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1), 1.0f);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME2), 1.0f);
    EXPECT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_PROFILE), 0.3f);
}

TEST_F(AudioTest, AStaleSoundDataStopsItsChannel)
{
    eSoundDataMap* pSound = MakeSound(6000, true);
    int const n = Play(pSound);
    Frame();
    // This destroys the sound data under a playing channel, whose handle no longer leads to it.
    // The next update has to notice that and stop the channel.
    m_sounds.clear();
    Frame();
    EXPECT_FALSE(eAudio::IsPlayingSound(n));
    EXPECT_EQ(eAudio::PlaySound(cHandleT<eSoundData>(), nullptr, 0, 0, false, 1.0f, -1), -1);
}

TEST_F(AudioTest, ASnapshotKeepsOnlyNonPositionalUnboundSounds)
{
    // Four sounds play, and two must come back: the loop and the voice-over. The positional one
    // and the one tied to an eSound stay out of the snapshot.
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSoundDataMap* pVoiceOver = MakeSound<VoiceOverData>(6000, false);
    eSound bound(nullptr);
    int const nLoop = Play(pLoop);
    int const nVoiceOver = eAudio::PlaySound(Handle(pVoiceOver), nullptr, 0, 120, false, 0.5f, -1);
    ASSERT_EQ(nVoiceOver, 2);
    ASSERT_EQ(eAudio::PlaySound(Handle(pLoop), nullptr, 0, 0, true, 1.0f, -1), 8);
    int const nBound = eAudio::PlaySound(Handle(pLoop), &bound, 0, 0, false, 1.0f, -1);
    ASSERT_GE(nBound, 0);
    // The test links the eSound to its channel itself. The later check for -1 shows that stopping
    // a channel writes back to the sound bound to it.
    bound.m_nChannel = static_cast<int16_t>(nBound);
    eAudio::SetSoundFrequencyOffset(nLoop, 0.25f, false);
    Channel(nLoop).m_fVolumeOffset = 0.5f;
    Frame(300);
    eAudio::PauseGroup(eAudio::GROUP_VOICEOVER, 0);
    Frame();
    ASSERT_EQ(Flags(nVoiceOver), C::CHANNEL_SUSPENDED);
    eAudio::SetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_GAME2, 0.25f, 0);
    // No frame runs between here and Write, so these are exactly the positions that are saved.
    cTimeValue const loopPosition = Channel(nLoop).m_position;
    cTimeValue const voiceOverPosition = Channel(nVoiceOver).m_position;

    uint8_t buffer[512] = {};
    cOutStream out(buffer, sizeof buffer);
    eAudio::Write(out);
    ASSERT_FALSE(out.m_bOverflow);

    // Emptying the channels and putting the game faders back to 1 first makes sure that what the
    // checks find afterwards came out of the snapshot.
    eAudio::StopAllSounds();
    eAudio::Reset();
    EXPECT_EQ(bound.m_nChannel, -1);
    // The stream counts bits, so the size is rounded up to keep a partial last byte: 13 bits need
    // 2 bytes. Handing over just the written length lets m_bOverflow reveal a read beyond what was
    // saved.
    cInStream in(buffer, (out.m_nBitPos + 7) / 8);
    eAudio::Read(in);
    EXPECT_FALSE(in.m_bOverflow);
    EXPECT_FLOAT_EQ(eAudio::GetGroupVolume(eAudio::GROUP_VOICEOVER, eAudioGroup::FADER_GAME2), 0.25f);
    int nOccupied = 0;
    for (int i = 0; i < eAudio::s_nChannels; ++i)
        nOccupied += eAudio::IsPlayingSound(i) ? 1 : 0;
    EXPECT_EQ(nOccupied, 2);
    // Both come back on the lowest channels of their groups, from their
    // saved positions, with their pitch and offsets.
    eAudioChannel const& loop = Channel(4);
    // Both names refer to entries of the channel table, so the checks after later frames see the
    // current state and not a copy.
    eAudioChannel const& voiceOver = Channel(2);
    EXPECT_EQ(loop.m_soundData, Handle(pLoop));
    EXPECT_EQ(loop.m_position, loopPosition);
    EXPECT_EQ(loop.m_fFrequencyOffset, 0.25f);
    EXPECT_EQ(loop.m_fVolumeOffset, 0.5f);
    EXPECT_EQ(loop.m_nFlags, C::CHANNEL_PLAYING | C::CHANNEL_START);
    EXPECT_EQ(voiceOver.m_soundData, Handle(pVoiceOver));
    EXPECT_EQ(voiceOver.m_position, voiceOverPosition);
    EXPECT_EQ(voiceOver.m_fPitch, 0.5f);
    // The suspended sound stays silent until resumed.
    Frame();
    EXPECT_EQ(voiceOver.m_nFlags & (C::CHANNEL_SUSPENDED | C::CHANNEL_PLAYING), C::CHANNEL_SUSPENDED);
    EXPECT_EQ(voiceOver.m_nVoice, 0);
    EXPECT_NE(loop.m_nVoice, 0);
    eAudio::ResumeGroup(eAudio::GROUP_VOICEOVER, 0);
    Frame();
    EXPECT_NE(voiceOver.m_nVoice, 0);
}

TEST(AudioSnapshot, ADamagedStreamEndsTheList)
{
    // A stream cut anywhere reads zeros past its end, which end the list.
    uint8_t bytes[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    cInStream in(bytes, sizeof bytes);
    // Seven bytes of ones run out before the list does. Read must still return, and the overflow
    // flag tells the caller that the data was cut short.
    eAudio::Read(in);
    EXPECT_TRUE(in.m_bOverflow);
}

} // namespace
