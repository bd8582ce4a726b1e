#include "platform/eAudioStreamer.h"

#include "core/cFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestSoundFiles.h"
#include "tests/platform/AudioFixture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kHalf = eAudioStreamer::s_nHalfSize;

// Streams from files the test writes, fed frame by frame; each frame waits
// for the reader's job, so that every run sees the same order.
class StreamTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        m_pStreamer = eAudioStreamer::Get();
        ASSERT_NE(m_pStreamer, nullptr);
        for (int i = 0; i < 20; ++i)
            m_adpcm[i] = static_cast<uint16_t>(0x0400 + i);
    }

    static std::string DiscPath(eSoundData const* pSound)
    {
        char path[64];
        std::snprintf(path, sizeof path, "Sounds/%08X%08X.mus", pSound->GetGUID().m_nFirst,
                      pSound->GetGUID().m_nSecond);
        return path;
    }

    // A streamed sound whose file holds data (the size field as given).
    eSoundDataMap* Stream(bool bLooping, std::vector<uint8_t> const& data, uint32_t nSizeField)
    {
        eSoundDataMap* pSound = MakeSound(60000, bLooping, true);
        m_disc.PutFile(DiscPath(pSound), TestStreamFile(m_adpcm, nSizeField, data));
        return pSound;
    }

    void Step()
    {
        Frame();
        m_pStreamer->WaitForFinish();
    }

    uint8_t const* Half(int n) const { return m_pStreamer->m_pHalves[n]; }
    // Whether the half holds data[from, from + n) at its offset at.
    bool Holds(int nHalf, uint32_t at, std::vector<uint8_t> const& data, uint32_t from, uint32_t n) const
    {
        return std::memcmp(Half(nHalf) + at, data.data() + from, n) == 0;
    }
    bool IsSilent(int nHalf, uint32_t at, uint32_t n) const
    {
        for (uint32_t i = 0; i < n; ++i)
            if (Half(nHalf)[at + i] != 0)
                return false;
        return true;
    }
    AXVPB* StreamVoice(int nChannel) const
    {
        return eAudioPlatform::s_channels[Channel(nChannel).m_nVoice - 1].m_pVoice;
    }

    TestDisc m_disc;
    eAudioStreamer* m_pStreamer = nullptr;
    uint16_t m_adpcm[20];
};

TEST_F(StreamTest, ALoopingStreamWrapsInsideAHalf)
{
    std::vector<uint8_t> const data = TestPattern(100000, 5);
    int const n = Play(Stream(true, data, 100000));
    Step();
    ASSERT_NE(Channel(n).m_nVoice, 0);
    EXPECT_EQ(m_pStreamer->m_nFillCount, 1);
    EXPECT_TRUE(Holds(0, 0, data, 0, kHalf));
    EXPECT_EQ(std::memcmp(&m_pStreamer->m_adpcm, m_adpcm, sizeof m_adpcm), 0);
    // The voice starts on the first half while the second is read: the
    // data's end, then its start again.
    AXVPB* pVoice = StreamVoice(n);
    EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_STOP);
    Step();
    EXPECT_EQ(AXGetVoiceState(pVoice), AX_PB_STATE_RUN);
    EXPECT_EQ(m_pStreamer->m_nFillCount, 2);
    EXPECT_TRUE(Holds(1, 0, data, kHalf, 100000 - kHalf));
    EXPECT_TRUE(Holds(1, 100000 - kHalf, data, 0, 2 * kHalf - 100000));
    uint32_t const nBuffer = OSCachedToPhysical(Half(0));
    EXPECT_EQ(pVoice->pb.addr.endAddress, (nBuffer + 2 * kHalf) * 2);
    EXPECT_EQ(pVoice->pb.addr.loopAddress, nBuffer * 2);
    EXPECT_EQ(pVoice->pb.addr.loopFlag, AXPBADDR_LOOP_ON);
    EXPECT_EQ(pVoice->pb.type, AX_PB_TYPE_STREAM);
    EXPECT_EQ(pVoice->pb.adpcm.a[0][0], 0x0400);
}

TEST_F(StreamTest, HalvesRefillOnceTheVoicePlaysTheOtherHalf)
{
    std::vector<uint8_t> const data = TestPattern(3 * kHalf + 1000, 9);
    int const n = Play(Stream(true, data, static_cast<uint32_t>(data.size())));
    Step();
    Step();
    ASSERT_EQ(m_pStreamer->m_nFillCount, 2);
    // Half 0 plays; the feeder waits.
    Step();
    EXPECT_EQ(m_pStreamer->m_nFillCount, 2);
    // 73,728 bytes are 129,024 samples: 807 audio frames bring the voice
    // into the second half.
    AXHostMixFrames(810);
    uint32_t const nPlaying = AXGetVoiceCurrentAddr(StreamVoice(n)) / 2;
    uint32_t const nSecond = OSCachedToPhysical(Half(1));
    ASSERT_GE(nPlaying, nSecond);
    ASSERT_LT(nPlaying, nSecond + kHalf);
    Step();
    EXPECT_EQ(m_pStreamer->m_nFillCount, 3);
    EXPECT_TRUE(Holds(0, 0, data, 2 * kHalf, kHalf));
}

TEST_F(StreamTest, AOneShotStreamEndsInSilence)
{
    std::vector<uint8_t> const data = TestPattern(1000, 7);
    int const n = Play(Stream(false, data, 1000));
    Step();
    EXPECT_TRUE(Holds(0, 0, data, 0, 1000));
    EXPECT_TRUE(IsSilent(0, 1000, kHalf - 1000));
    // The stop the reader asked for closes the file; the voice still
    // starts on what was read.
    Step();
    EXPECT_EQ(m_pStreamer->m_pFile, nullptr);
    Step();
    EXPECT_EQ(AXGetVoiceState(StreamVoice(n)), AX_PB_STATE_RUN);
    EXPECT_FALSE(m_pStreamer->m_bBufferReady);
}

TEST_F(StreamTest, AStreamShorterThanAHalfRepeatsAsOftenAsTheHalfNeeds)
{
    std::vector<uint8_t> const data = TestPattern(1000, 11);
    Play(Stream(true, data, 1000));
    Step();
    for (uint32_t at = 0; at + 1000 <= kHalf; at += 1000)
        ASSERT_TRUE(Holds(0, at, data, 0, 1000)) << at;
    uint32_t const nTail = kHalf % 1000;
    EXPECT_TRUE(Holds(0, kHalf - nTail, data, 0, nTail));
}

TEST_F(StreamTest, ADataSizePastTheFilesEndEndsAtTheFilesEnd)
{
    std::vector<uint8_t> const data = TestPattern(1000, 13);
    Play(Stream(true, data, 50000));
    Step();
    EXPECT_EQ(m_pStreamer->m_nDataSize, 1000u);
    EXPECT_TRUE(Holds(0, 1000, data, 0, 1000));
}

TEST_F(StreamTest, FilesWithoutDataPlayNothing)
{
    struct Case {
        char const* pName;
        bool bFile;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"no file", false, {}},
        {"data size 0", true, TestStreamFile(m_adpcm, 0, TestPattern(100, 1))},
        {"no data after the header", true, TestStreamFile(m_adpcm, 1000, {})},
        {"shorter than the header", true, std::vector<uint8_t>(20, 0x55)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eSoundDataMap* pSound = MakeSound(60000, true, true);
        if (c.bFile)
            m_disc.PutFile(DiscPath(pSound), c.bytes);
        int const n = Play(pSound);
        Step();
        Step();
        EXPECT_EQ(m_pStreamer->m_pFile, nullptr);
        EXPECT_FALSE(m_pStreamer->m_bBufferReady);
        EXPECT_EQ(AXGetVoiceState(StreamVoice(n)), AX_PB_STATE_STOP);
        EXPECT_TRUE(eAudio::IsPlayingSound(n));
        eAudio::StopSound(n, 0);
        Step();
    }
}

TEST_F(StreamTest, StartOffsetsAlignDownAndWrap)
{
    std::vector<uint8_t> const data = TestPattern(1000, 17);
    eSoundDataMap* pSound = Stream(true, data, 1000);
    // One second in: sample 32,000, nibble 36,572, byte 18,286, aligned
    // down to 18,272; 272 into the 1,000 bytes of data.
    Play(pSound, 600);
    Step();
    EXPECT_EQ(m_pStreamer->m_nStartOffset, 18272u);
    EXPECT_TRUE(Holds(0, 0, data, 272, 1000 - 272));
    EXPECT_TRUE(Holds(0, 1000 - 272, data, 0, 1000));
}

TEST_F(StreamTest, ANewStreamTakesTwoFramesAndTheOtherBuffer)
{
    std::vector<uint8_t> const first = TestPattern(200000, 19);
    std::vector<uint8_t> const second = TestPattern(200000, 23);
    eSoundDataMap* pFirst = Stream(true, first, 200000);
    eSoundDataMap* pSecond = Stream(true, second, 200000);
    Play(pFirst);
    Step();
    Step();
    uint8_t* pFirstBuffer = m_pStreamer->m_pHalves[0];
    Play(pSecond);
    // One job closes the old file...
    Step();
    EXPECT_EQ(m_pStreamer->m_pFile, nullptr);
    EXPECT_TRUE(m_pStreamer->m_bStartRequest);
    // ... the next opens the new one, into the other buffer: the old
    // stream's fading voice keeps what its buffer holds.
    Step();
    EXPECT_FALSE(m_pStreamer->m_bStartRequest);
    EXPECT_NE(m_pStreamer->m_pFile, nullptr);
    EXPECT_NE(m_pStreamer->m_pHalves[0], pFirstBuffer);
    EXPECT_TRUE(Holds(0, 0, second, 0, kHalf));
    EXPECT_EQ(std::memcmp(pFirstBuffer, first.data(), kHalf), 0);
}

TEST_F(StreamTest, CancellingWithNothingOpenRunsNoJob)
{
    eAudioPlatform::eAudioPlatformChannel record = {};
    m_pStreamer->RequestStream("", 0, false, &record, -1);
    int const nFills = m_pStreamer->m_nFillCount;
    eAudio::PlatformUpdate();
    EXPECT_FALSE(m_pStreamer->m_bStartRequest);
    EXPECT_FALSE(m_pStreamer->IsRunning());
    EXPECT_EQ(m_pStreamer->m_nFillCount, nFills);
}

// A stop that comes after the first half is read and before the voice
// starts drops the half: the record, perhaps another sound's by then, is
// never started as this stream.
TEST_F(StreamTest, AStreamStoppedBeforeItsVoiceStartsIsDropped)
{
    std::vector<uint8_t> const data = TestPattern(200000, 29);
    int const n = Play(Stream(true, data, 200000));
    Step();
    ASSERT_TRUE(m_pStreamer->m_bBufferReady);
    int const nVoice = Channel(n).m_nVoice;
    eAudio::StopSound(n, 0);
    // The record goes to an in-memory sound at once.
    int const nOther = Play(MakeSound(6000, true));
    Step();
    ASSERT_EQ(Channel(nOther).m_nVoice, nVoice);
    AXHostClearCommands();
    Step();
    Step();
    EXPECT_EQ(m_pStreamer->m_pFile, nullptr);
    EXPECT_FALSE(m_pStreamer->m_bBufferReady);
    AXPB pb;
    ASSERT_TRUE(AXHostGetVoice(static_cast<uint32_t>(nVoice - 1), &pb));
    EXPECT_EQ(pb.type, AX_PB_TYPE_NORMAL);
    for (uint32_t i = 0; i < AXHostGetCommandCount(); ++i) {
        AXHostCommand command;
        ASSERT_TRUE(AXHostGetCommand(i, &command));
        EXPECT_NE(command.kind, AX_HOST_TYPE) << i;
    }
}

} // namespace
