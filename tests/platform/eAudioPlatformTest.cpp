/*
 * Checks how the audio service turns sounds into voices of the kit's mixer. The first tests call
 * the calculations directly: four corner weights from a position, then a level and a pan from the
 * weights. The others play through eAudio, run a frame so that the channel can get its voice, and
 * read the result back from the mixer, the voice's parameter block or the remote. A channel's
 * m_nVoice is one more than its index into eAudioPlatform::s_channels, and zero means that it has
 * no voice.
 */
#include "platform/eAudioPlatform.h"

#include "math/mOCS.h"
#include "platform/eInputJoystick.h"
#include "platform/eSound.h"
#include "sdk/wenc.h"
#include "sdk/wpad.h"
#include "tests/platform/AudioFixture.h"

#include <cmath>

namespace {

// Equal weights that sum to 1, so the level depends on the volume alone.
constexpr float kQuarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};

TEST(AudioLevels, LevelInTenthsOfADecibelAndPan)
{
    // Zero and negative volumes have no logarithm and share the floor of -1000. Half volume is -66
    // where 20 log10 would give about -60, so these numbers pin the service's own conversion.
    struct Case {
        float fVolume;
        int nLevel;
    } const cases[] = {{1.0f, 0}, {0.5f, -66}, {0.25f, -129}, {0.1f, -205}, {0.0f, -1000}, {-0.5f, -1000}};
    for (Case const& c : cases)
        EXPECT_EQ(eAudioPlatform::GetLevel(kQuarter, c.fVolume), c.nLevel) << c.fVolume;
    EXPECT_EQ(eAudioPlatform::GetPan(kQuarter), 63);
    // The balance stays inside the mixer's 0..127.
    float const right[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Weights 0 and 2 are the left side, 1 and 3 the right. The sides differ by 2 here, twice what
    // a full sound wholly on one side would give.
    float const left[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(eAudioPlatform::GetPan(right), 127);
    EXPECT_EQ(eAudioPlatform::GetPan(left), 0);
}

// Weights of a sound with maximum distance 100 and minimum distance 20.
class PositionalWeights : public ::testing::Test {
protected:
    // Uses m_data as it stands at the call, so a test may change the distances between calls.
    void Weights(float x, float y, float z, int nListeners, mOCS const* pListeners, float w[4])
    {
        float const position[4] = {x, y, z, 0.0f};
        eAudioPlatform::GetPositionalWeights(position, m_data, nListeners, pListeners, w);
    }
    // For one listener the sum is the attenuation: 1 within the minimum distance, 0 from the
    // maximum outwards. Direction only shares it out among the corners.
    float Total(float const w[4]) { return w[0] + w[1] + w[2] + w[3]; }

    PositionalWeights()
    {
        // Between the two distances the attenuation at d is (100 - d) / 80.
        m_data.m_fMaxDistance = 100.0f;
        m_data.m_fMinDistance = 20.0f;
    }
    eSoundDataMap m_data{nullptr};
};

TEST_F(PositionalWeights, AtTheListenerFullAndCentred)
{
    float w[4];
    // At distance zero there is no direction to work with, and the weights must still come out
    // equal.
    Weights(0.0f, 0.0f, 0.0f, 1, &mOCS::Identity(), w);
    for (float f : w)
        EXPECT_FLOAT_EQ(f, 0.25f);
    EXPECT_EQ(eAudioPlatform::GetPan(w), 63);
}

TEST_F(PositionalWeights, AttenuationAndBalance)
{
    float w[4];
    // Halfway along the ramp, on the listener's right: the weights sum to
    // a = 0.5 and the balance is a x x / M.
    Weights(60.0f, 0.0f, 0.0f, 1, &mOCS::Identity(), w);
    // (100 - 60) / (100 - 20) = 0.5.
    EXPECT_FLOAT_EQ(Total(w), 0.5f);
    // The difference is 0.3, so the right pair carries 0.4 and the left pair 0.1.
    EXPECT_FLOAT_EQ((w[1] + w[3]) - (w[0] + w[2]), 0.5f * 60.0f / 100.0f);
    EXPECT_GT(eAudioPlatform::GetPan(w), 64);
    // At the maximum distance and beyond: silent.
    for (float d : {100.0f, 150.0f}) {
        Weights(0.0f, d, 0.0f, 1, &mOCS::Identity(), w);
        EXPECT_EQ(Total(w), 0.0f) << d;
        // Weights of zero reach the floor even at full volume.
        EXPECT_EQ(eAudioPlatform::GetLevel(w, 1.0f), -1000) << d;
    }
    // The listener's frame turns the sound: facing +X, a sound at +X is in
    // front, centred.
    mOCS facing = mOCS::Identity();
    // The right axis has to turn along with forward; left at +X, it would put the sound to the
    // right as well as in front.
    facing.right = {0.0f, -1.0f, 0.0f};
    facing.forward = {1.0f, 0.0f, 0.0f};
    Weights(60.0f, 0.0f, 0.0f, 1, &facing, w);
    // Weights 0 and 1 are the front pair: equal means centred, and more than the rear weight means
    // ahead.
    EXPECT_FLOAT_EQ(w[0], w[1]);
    EXPECT_GT(w[0], w[2]);
}

TEST_F(PositionalWeights, TwoListenersEachCornerTakesTheLouder)
{
    mOCS listeners[2] = {mOCS::Identity(), mOCS::Identity()};
    listeners[1].position = {100.0f, 0.0f, 0.0f};
    float a[4], b[4], both[4];
    // The sound is to the right of the first listener and close to the
    // second, on its left.
    Weights(70.0f, 10.0f, 0.0f, 1, &listeners[0], a);
    // The distances are 70.7 and 31.6, which attenuate to about 0.37 for the first listener and
    // 0.85 for the second.
    Weights(70.0f, 10.0f, 0.0f, 1, &listeners[1], b);
    Weights(70.0f, 10.0f, 0.0f, 2, listeners, both);
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(both[c], std::fmax(a[c], b[c])) << c;
    // Each listener wins a corner; otherwise the loop above would also pass if one listener's
    // weights were simply copied.
    EXPECT_GT(b[0], a[0]);
    EXPECT_GT(a[1], b[1]);
}

TEST_F(PositionalWeights, EqualDistancesAndNoMaximumStayDefined)
{
    float w[4];
    // With both distances at 100 the ramp has no width to divide by; a sound at 50 is inside it
    // and plays in full.
    m_data.m_fMinDistance = 100.0f;
    Weights(0.0f, 50.0f, 0.0f, 1, &mOCS::Identity(), w);
    EXPECT_FLOAT_EQ(Total(w), 1.0f);
    // A maximum of zero outweighs the minimum of 100: even a sound at the listener is silent.
    m_data.m_fMaxDistance = 0.0f;
    Weights(0.0f, 0.0f, 0.0f, 1, &mOCS::Identity(), w);
    EXPECT_EQ(Total(w), 0.0f);
}

TEST_F(AudioTest, ANonPositionalChannelAtHalfVolume)
{
    eSoundDataMap* pSound = MakeSound(6000, true);
    pSound->m_fVolume = 0.5f;
    int const n = Play(pSound);
    Frame();
    ASSERT_NE(Channel(n).m_nVoice, 0);
    AXVPB* pVoice = eAudioPlatform::s_channels[Channel(n).m_nVoice - 1].m_pVoice;
    MIXHostChannel mix;
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &mix));
    EXPECT_EQ(mix.nInput, -66);
    EXPECT_EQ(mix.nPan, 63);
    EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_RUN);
    // The next frames keep it current.
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1, 0.5f, 0);
    Frame();
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &mix));
    // The sound's 0.5 times the fader's 0.5 is 0.25, hence -129.
    EXPECT_EQ(mix.nInput, -129);
    // With no fade the voice stops within the call, before another frame runs.
    eAudio::StopSound(n, 0);
    EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_STOP);
}

TEST_F(AudioTest, APositionalChannelFollowsItsSound)
{
    eSoundDataMap* pSound = MakeSound(6000, true);
    eSound sound(nullptr);
    // MakeSound sets a maximum distance of 200 and a minimum of 50, so this position is just
    // silent and the later one, at 0, is full.
    sound.m_position[0] = 200.0f;
    int const n = eAudio::PlaySound(Handle(pSound), &sound, 0, 0, true, 1.0f, -1);
    sound.m_nChannel = static_cast<int16_t>(n);
    mOCS const listener = mOCS::Identity();
    // Frame() passes no listeners, so a positional test calls Update itself.
    eAudio::Update(10, 1, &listener, nullptr);
    AXVPB* pVoice = eAudioPlatform::s_channels[Channel(n).m_nVoice - 1].m_pVoice;
    MIXHostChannel mix;
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &mix));
    EXPECT_EQ(mix.nInput, -1000);
    sound.m_position[0] = 0.0f;
    eAudio::Update(10, 1, &listener, nullptr);
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &mix));
    EXPECT_EQ(mix.nInput, 0);
    EXPECT_EQ(mix.nPan, 63);
    // The channel was given the address of a local, so it is stopped while that sound still
    // exists; TearDown would come too late.
    eAudio::StopSound(n, 0);
}

TEST_F(AudioTest, RatesClampedOnceTheVoiceRuns)
{
    eSoundDataMap* pSound = MakeSound(6000, true);
    // The voice starts at the pitch as given...
    int const n = eAudio::PlaySound(Handle(pSound), nullptr, 0, 0, false, 8.0f, -1);
    Frame();
    // The record's index is used as the kit's voice number too, so this relies on the two
    // agreeing.
    uint32_t const nVoice = static_cast<uint32_t>(Channel(n).m_nVoice - 1);
    AXPB pb;
    ASSERT_TRUE(AXHostGetVoice(nVoice, &pb));
    EXPECT_EQ(pb.src.ratioHi, 8);
    EXPECT_EQ(pb.src.ratioLo, 0);
    // ... and later rates are clamped to 1/512..4.
    struct Case {
        // The ratio is 16.16 fixed point: 1/512 is 65536 / 512 = 128 in the low half, and 1.5 is 1
        // and 0x8000. Zero and negative rates end at the lower bound.
        float fRatio;
        uint16_t nHi, nLo;
    } const cases[] = {{8.0f, 4, 0}, {0.0f, 0, 128}, {-3.0f, 0, 128}, {1.5f, 1, 0x8000}};
    for (Case const& c : cases) {
        eAudio::SetChannelFrequency(&Channel(n), c.fRatio);
        ASSERT_TRUE(AXHostGetVoice(nVoice, &pb));
        EXPECT_EQ(pb.src.ratioHi, c.nHi) << c.fRatio;
        EXPECT_EQ(pb.src.ratioLo, c.nLo) << c.fRatio;
    }
}

TEST_F(AudioTest, VoiceAddressesOfInMemorySounds)
{
    // 64 bytes: 8 frames, 112 samples, 128 nibbles.
    eSoundDataMap* pLoop = MakeSound(6000, true);
    eSoundDataMap* pOneShot = MakeSound(6000, false);
    eSoundDataPlatform const& data = *pLoop->m_pPlatformData;
    // 3 ticks are sample 160; its nibble offset 160 + 2 x 11 + 2 = 184 wraps
    // to 56 inside the 128 nibbles.
    int const nLoop = Play(pLoop, 3);
    int const nOneShot = Play(pOneShot);
    // A frame of no time sets the voices up while the offset is still the 3 ticks asked for.
    Frame(0);
    AXPB pb;
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(Channel(nLoop).m_nVoice - 1), &pb));
    // A frame is 16 nibbles, two of header and 14 samples. Sample 160 follows 11 whole frames (154
    // samples) as sample 6 of its own, and 56 = 3 x 16 + 2 + 6 is that same place in frame 3.
    EXPECT_EQ(pb.addr.currentAddress, data.m_nStartAddr + 56);
    EXPECT_EQ(pb.addr.endAddress, data.m_nEndAddr);
    EXPECT_EQ(pb.addr.loopAddress, data.m_nStartAddr);
    EXPECT_EQ(pb.addr.loopFlag, AXPBADDR_LOOP_ON);
    EXPECT_EQ(pb.type, AX_PB_TYPE_NORMAL);
    // A one-shot voice loops into the zero buffer; it starts at nibble 2.
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(Channel(nOneShot).m_nVoice - 1), &pb));
    EXPECT_EQ(pb.addr.currentAddress, pOneShot->m_pPlatformData->m_nStartAddr + 2);
    EXPECT_EQ(pb.addr.loopFlag, AXPBADDR_LOOP_OFF);
    // Voice addresses count nibbles, so the byte address is doubled.
    EXPECT_EQ(pb.addr.loopAddress, OSCachedToPhysical(eAudioPlatform::s_pZeroBuffer) * 2);
}

TEST_F(AudioTest, DataWithoutSamplesGetsNoVoice)
{
    eSoundDataMap* pSound = MakeSound(600, false);
    pSound->PlatformFree();
    int const n = Play(pSound);
    Frame();
    // The channel runs on without a voice, so a sound counts as playing whether or not it can be
    // heard.
    EXPECT_TRUE(eAudio::IsPlayingSound(n));
    EXPECT_EQ(Channel(n).m_nVoice, 0);
}

TEST_F(AudioTest, AVoiceTakenByAHigherPriorityIsLetGoAndAcquiredAgainLater)
{
    eSoundDataMap* pSound = MakeSound(6000, true);
    int const nPlaying = Play(pSound);
    Frame();
    int const nRecord = Channel(nPlaying).m_nVoice - 1;
    ASSERT_GE(nRecord, 0);
    // Kept now, because the record loses its pointer once the voice is taken.
    AXVPB* const pVoice = eAudioPlatform::s_channels[nRecord].m_pVoice;

    // A movie's sound takes every voice, the playing one among them, and
    // plays on it with a mix of its own.
    std::vector<AXVPB*> taken;
    for (int i = 0; i < eAudioPlatform::s_nNumVoices; ++i) {
        // Every voice has to go, or the new sound played below could still find a free one.
        taken.push_back(AXAcquireVoice(AX_PRIORITY_HIGHEST, nullptr, 0));
        ASSERT_NE(taken.back(), nullptr);
    }
    for (eAudioPlatform::eAudioPlatformChannel const& record : eAudioPlatform::s_channels)
        EXPECT_EQ(record.m_pVoice, nullptr);
    AXPBMIX mix = {};
    mix.vL = mix.vR = AX_GAIN_UNITY;
    AXSetVoiceMix(pVoice, &mix);
    AXSetVoiceState(pVoice, AX_PB_STATE_RUN);
    MIXHostChannel channel;
    ASSERT_TRUE(MIXHostGetChannel(pVoice, &channel));
    EXPECT_FALSE(channel.bInitialized);

    // The service no longer touches it: its channel goes on silently, a new
    // sound gets no voice, and stopping leaves the new owner's voice playing.
    eAudio::SetGroupVolume(eAudio::GROUP_SOUND, eAudioGroup::FADER_GAME1, 0.5f, 0);
    // Either change would show on a voice still in the service's hands: the fader in its mix, the
    // offset in its rate, which is expected to stay exactly 1 below.
    eAudio::SetSoundFrequencyOffset(nPlaying, 0.5f, false);
    Frame();
    EXPECT_TRUE(eAudio::IsPlayingSound(nPlaying));
    int const nSilent = Play(pSound);
    Frame();
    EXPECT_TRUE(eAudio::IsPlayingSound(nSilent));
    EXPECT_EQ(Channel(nSilent).m_nVoice, 0);
    eAudio::StopSound(nPlaying, 0);
    eAudio::StopSound(nSilent, 0);
    Frame();
    // The fixture keeps the mixer thread off, so the callback is called by hand to show that it
    // leaves the voice alone too.
    eAudioAXCallback();
    AXPB pb{};
    ASSERT_TRUE(AXHostGetVoice(pVoice->index, &pb));
    EXPECT_EQ(pb.state, AX_PB_STATE_RUN);
    EXPECT_EQ(pb.mix.vL, AX_GAIN_UNITY);
    EXPECT_EQ(pb.src.ratioHi, 1);
    EXPECT_EQ(pb.src.ratioLo, 0);

    // Once the movie gives its voices back, the next sound acquires one.
    for (AXVPB* p : taken)
        AXFreeVoice(p);
    int const nAgain = Play(pSound);
    Frame();
    ASSERT_NE(Channel(nAgain).m_nVoice, 0);
    AXVPB* const pAgain = eAudioPlatform::s_channels[Channel(nAgain).m_nVoice - 1].m_pVoice;
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(AXGetVoiceState(pAgain), AX_PB_STATE_RUN);
    ASSERT_TRUE(MIXHostGetChannel(pAgain, &channel));
    EXPECT_TRUE(channel.bInitialized);
    // The fader is still at 0.5 from above, hence -66; TearDown restores it.
    EXPECT_EQ(channel.nInput, -66);
}

// A remote's speaker: connected, switched on and playing.
class RemoteSpeakerTest : public AudioTest {
protected:
    void SetUp() override
    {
        // The steps build on each other: the audio service first, then a connected pad, then its
        // speaker on and playing. The assertion confirms that the remote accepts data before a
        // test relies on it.
        AudioTest::SetUp();
        WPADHostPad pad;
        pad.m_bConnected = true;
        ASSERT_TRUE(WPADHostSetPad(1, pad));
        WPADControlSpeaker(1, WPAD_SPEAKER_ON, nullptr);
        WPADControlSpeaker(1, WPAD_SPEAKER_PLAY, nullptr);
        ASSERT_TRUE(WPADCanSendStreamData(1));
        // This flag outlasts the test, so TearDown has to clear it.
        s_Wiimote_speaker_active[1] = true;
    }
    void TearDown() override
    {
        s_Wiimote_speaker_active[1] = false;
        WPADHostReset();
        AudioTest::TearDown();
    }
};

TEST_F(RemoteSpeakerTest, ARoutedVoiceFeedsItsRemotesSpeaker)
{
    eSoundDataMap* pSound = MakeSound(6000, true, false, 0, 1024);
    // Loud samples: every frame at the largest scale.
    for (uint32_t i = 0; i < 1024; ++i)
        pSound->m_pPlatformData->m_pSamples[i] = (i % 8 == 0) ? 0x0C : 0x7F;
    // The last argument picks remote 1, where Play passes -1 for the television.
    int const n = eAudio::PlaySound(Handle(pSound), nullptr, 0, 0, false, 1.0f, 1);
    EXPECT_TRUE(Flags(n) & eAudioChannel::CHANNEL_REMOTE);
    Frame();
    ASSERT_NE(Channel(n).m_nVoice, 0);
    uint32_t command = 0;
    // Index 0 is the latest command: it reads unmute here and mute after the stop below.
    ASSERT_TRUE(WPADHostGetSpeakerCommand(1, 0, &command));
    EXPECT_EQ(command, WPAD_SPEAKER_UNMUTE);
    AXPB pb;
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(Channel(n).m_nVoice - 1), &pb));
    EXPECT_EQ(pb.rmtOn, AX_PB_REMOTE_ON);
    // Only remote 1 gets the voice: the gains checked for remote 0 and for the television's left
    // side are zero.
    EXPECT_EQ(pb.rmtMix.vMain[1], AX_GAIN_UNITY);
    EXPECT_EQ(pb.rmtMix.vMain[0], 0);
    EXPECT_EQ(pb.mix.vL, 0);

    // Mixing comes before the alarms, because what they send is taken from the mixed frames.
    AXHostMixFrames(8);
    uint32_t const nCalls = OSHostRunAlarms(OSGetTime() + 3 * OSNanosecondsToTicks(eAudioPlatform::s_nSpeakerPeriodNs));
    EXPECT_GE(nCalls, 1u);
    EXPECT_GE(WPADHostGetStreamPackets(1), 1u);
    EXPECT_EQ(WPADHostGetStreamBytes(1), WPADHostGetStreamPackets(1) * 20);
    EXPECT_EQ(WPADHostGetStreamPackets(0), 0u);
    // What was sent decodes to sound, not silence.
    uint8_t packet[20];
    ASSERT_EQ(WPADHostGetLastStreamData(1, packet, sizeof packet), 20);
    bool bSound = false;
    for (uint8_t b : packet)
        bSound |= b != 0;
    EXPECT_TRUE(bSound);

    eAudio::StopSound(n, 0);
    ASSERT_TRUE(WPADHostGetSpeakerCommand(1, 0, &command));
    EXPECT_EQ(command, WPAD_SPEAKER_MUTE);
}

} // namespace
