// The game configuration record: its block as bytes, the derived sizes of
// every preset from the defaults and from stored values, the gameplay step,
// refused versions and copies.
#include "game/gcConfig.h"

#include "platform/eConfigBase.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using P = gcConfig;

// The 14 stored fields in block order, as a test writes them.
struct StoredFields {
    // Indexed as in the block: 0 to 2 are the game's pool, video pool and audio seconds, 3 to 5
    // the same for loading, 6 to 8 for the map, then region pool, dynamic instances, save data,
    // region state and profile data. The initialisers must equal the defaults of a fresh config,
    // which the write test compares byte for byte.
    uint32_t n[14] = {0x300000, 0x200000, 100,     0x60000, 0x60000, 30,      0x400000,
                      0xC00000, 100,      0x60000, 0x60000, 0x4000,  0x18000, 4096};
};

// Builds the expected file by hand, so the record's reading and writing are checked against bytes
// it did not produce. Version 1 is the one the record accepts.
std::vector<uint8_t> GameFile(StoredFields const& f, unsigned int nVersion = 1)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(76, nVersion);
    for (uint32_t n : f.n)
        b.U32(n);
    b.BlockEnd().FileTrailer();
    return b.Get();
}

// Every test has the engine record of this console, whose audio rate is
// 18,432 bytes a second, and the engine step of 60-frames mode.
class GameConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must come before any config is built, since the audio pool sizes are seconds multiplied
        // by this record's byte rate.
        m_engine.emplace(nullptr);
        m_savedStep = eConfigBase::s_updateTime;
        eConfigBase::s_updateTime = 10;
    }
    void TearDown() override
    {
        m_engine.reset();
        eConfigBase::s_updateTime = m_savedStep;
        // Both statics are set directly: going through SetUpdateTimeScale would leave a scaled
        // step computed from the engine step instead of 0.
        P::s_fUpdateTimeScale = 1.0f;
        P::s_updateTimeScaled = 0;
        // The configs are locals of the test bodies, already destroyed here, so this checks that
        // none stays registered as the instance.
        EXPECT_EQ(P::s_pInstance, nullptr);
    }
    std::optional<eConfigWii> m_engine;
    cTimeValue m_savedStep = 0;
    TestDisc m_disc;
};

TEST_F(GameConfigTest, DefaultsGiveThePresetSizes)
{
    P config(nullptr);
    EXPECT_EQ(P::s_pInstance, &config);
    EXPECT_EQ(config.GetType()->GetTypeId(), 653u);
    // 100 seconds at 18,432 bytes; the loading pool below is 30 seconds, 552,960 bytes.
    EXPECT_EQ(config.m_nGameAudioPoolSize, 1843200u);
    EXPECT_EQ(config.m_nLoadingAudioPoolSize, 552960u);
    struct Preset {
        uint32_t nMap, nVideo, nAudio;
    };
    // Row 0's map pool is the base plus two region pools: 4,194,304 + 2 * 393,216 = 4,980,736. Row
    // 1's is the base alone. The audio sizes of the last two rows are 1 and 2,000 seconds. A new
    // preset needs a row here, as the loop runs to the preset count.
    Preset const kPresets[] = {
        {4980736, 12582912, 1843200},
        {4194304, 12582912, 1843200},
        {132180, 8192, 18432},
        {134218836, 134217728, 36864000},
    };
    for (int i = 0; i < P::gcMapRegionPreset_Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(config.m_nMapPoolSize[i], kPresets[i].nMap);
        EXPECT_EQ(config.m_nMapVideoPoolSize[i], kPresets[i].nVideo);
        EXPECT_EQ(config.m_nMapAudioPoolSize[i], kPresets[i].nAudio);
    }
}

TEST_F(GameConfigTest, WritesTheFourteenStoredFieldsInBlockOrder)
{
    P config(nullptr);
    config.m_nGamePoolSize = 1;
    config.m_nGameVideoPoolSize = 2;
    config.m_nGameAudioSeconds = 3;
    config.m_nLoadingPoolSize = 4;
    config.m_nLoadingVideoPoolSize = 5;
    config.m_nLoadingAudioSeconds = 6;
    config.m_nMapPoolBaseSize = 7;
    config.m_nMapVideoPoolBaseSize = 8;
    config.m_nMapAudioSeconds = 9;
    config.m_nRegionPoolSize = 10;
    config.m_nDynamicInstancesPoolSize = 11;
    config.m_nSaveGameDataSize = -12;
    config.m_nRegionStateSize = 13;
    config.m_nProfileDataSize = -14;
    // Each field holds a different value, so two fields written in swapped order would show.
    StoredFields f;
    for (uint32_t i = 0; i < 14; ++i)
        f.n[i] = i + 1;
    // The two signed fields are written as two's complement words, -12 as 0xFFFFFFF4.
    f.n[11] = static_cast<uint32_t>(-12);
    f.n[13] = static_cast<uint32_t>(-14);
    EXPECT_EQ(WriteRecordFile(m_disc, config), GameFile(f));
    EXPECT_EQ(WriteRecordFile(m_disc, P(nullptr)), GameFile(StoredFields()));
}

TEST_F(GameConfigTest, AReadRecomputesTheDerivedSizesAndTheStep)
{
    StoredFields f;
    f.n[6] = 0x500000; // map pool base
    f.n[9] = 0x80000;  // region pool
    f.n[8] = 2;        // map audio seconds
    P config(nullptr);
    // Makes the scaled step 5, so that the read's return to scale 1 and step 10 can be seen.
    P::SetUpdateTimeScale(0.5f);
    ASSERT_TRUE(ReadRecordFile(m_disc, GameFile(f), config));
    // 0x500000 + 2 * 0x80000; the preset below takes the base without the region pools.
    EXPECT_EQ(config.m_nMapPoolSize[P::gcMapRegionPreset_Regions], 0x600000u);
    EXPECT_EQ(config.m_nMapPoolSize[P::gcMapRegionPreset_RegionPools], 0x500000u);
    EXPECT_EQ(config.m_nMapAudioPoolSize[P::gcMapRegionPreset_Regions], 2u * 18432u);
    EXPECT_EQ(config.m_nProfileDataSize, 4096);
    EXPECT_EQ(P::s_fUpdateTimeScale, 1.0f);
    EXPECT_EQ(P::s_updateTimeScaled, 10);
}

TEST_F(GameConfigTest, TheScaledStepRoundsHalvesAwayFromZero)
{
    struct Case {
        int nStep;
        float fScale;
        int nScaled;
    };
    // 10 * 0.25 and 20 * 0.125 are both 2.5 and give 3, where rounding to even would give 2; -2.5
    // gives -3. A product too large for an int is held at the largest one.
    Case const kCases[] = {{10, 1.0f, 10}, {10, 0.25f, 3},   {10, 0.5f, 5},          {20, 0.125f, 3},
                           {10, 0.0f, 0},  {10, -0.25f, -3}, {10, 1e30f, 0x7FFFFFFF}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.fScale);
        eConfigBase::s_updateTime = c.nStep;
        P::SetUpdateTimeScale(c.fScale);
        EXPECT_EQ(P::s_fUpdateTimeScale, c.fScale);
        EXPECT_EQ(P::s_updateTimeScaled, c.nScaled);
    }
}

TEST_F(GameConfigTest, AnotherVersionIsSkippedAndChangesNothing)
{
    StoredFields f;
    f.n[0] = 99;
    P config(nullptr);
    unsigned int nEnd = 0;
    EXPECT_FALSE(ReadRecordFile(m_disc, GameFile(f, 2), config, &nEnd));
    // The end lies past the 56 bytes of fields, so a refused block is still stepped over.
    EXPECT_EQ(nEnd, 80u);
    EXPECT_EQ(config.m_nGamePoolSize, 0x300000u);
}

TEST_F(GameConfigTest, ACopyTakesTheDerivedSizesAsTheyAre)
{
    P source(nullptr);
    source.m_nMapPoolBaseSize = 1;
    // With a base of 1, a copy that recomputed its sizes could not keep this value.
    source.m_nMapPoolSize[0] = 12345; // not what CalcPresetSizes would give
    source.m_nGameAudioPoolSize = 777;
    P copy(nullptr);
    copy.AssignCopy(&source);
    EXPECT_EQ(copy.m_nMapPoolBaseSize, 1u);
    EXPECT_EQ(copy.m_nMapPoolSize[0], 12345u);
    EXPECT_EQ(copy.m_nGameAudioPoolSize, 777u);
    copy.AssignCopy(&*m_engine); // not a game record: nothing changes
    EXPECT_EQ(copy.m_nMapPoolSize[0], 12345u);
}

} // namespace
