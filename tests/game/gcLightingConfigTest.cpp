// The lighting configuration: its defaults, its block as the writer lays it
// out, and what each older version reads, drops and keeps.
#include "game/gcLightingConfig.h"

#include "core/cMemPool.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The float's bit pattern as a word, not its value converted to an integer: 1.5f gives 0x3FC00000.
// The spelled blocks need it because they are put together from words.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The three integers come first, then the three floats, then the word, while the block stores
// integers and floats in turn. The braced lists in the tests depend on this order.
struct Values {
    int32_t n1, n2, n3;
    float f1, f2, f3;
    uint32_t nWord;
};

Values Of(gcLightingConfig const& c)
{
    return {c.m_nValue1, c.m_nValue2, c.m_nValue3, c.m_fValue1, c.m_fValue2, c.m_fValue3, c.m_nWord};
}

void ExpectValues(gcLightingConfig const& config, Values const& v, char const* pWhat)
{
    // Names the case in each failure message, as the checks below are shared by all tests. Exact
    // comparison of the floats is right here, because they are stored and read as bits without
    // arithmetic.
    SCOPED_TRACE(pWhat);
    EXPECT_EQ(config.m_nValue1, v.n1);
    EXPECT_EQ(config.m_fValue1, v.f1);
    EXPECT_EQ(config.m_nValue2, v.n2);
    EXPECT_EQ(config.m_fValue2, v.f2);
    EXPECT_EQ(config.m_nValue3, v.n3);
    EXPECT_EQ(config.m_fValue3, v.f3);
    EXPECT_EQ(config.m_nWord, v.nWord);
}

// Settings that no version gives, so that what a block leaves alone shows.
void SetSentinels(gcLightingConfig& config)
{
    config.m_nValue1 = -1;
    config.m_fValue1 = -1.0f;
    config.m_nValue2 = -2;
    config.m_fValue2 = -2.0f;
    config.m_nValue3 = -3;
    config.m_fValue3 = -3.0f;
    config.m_nWord = 0xDEAD;
}

class LightingConfigTest : public testing::Test {
protected:
    TestDisc m_disc;
};

} // namespace

TEST_F(LightingConfigTest, RegistersUnderItsIdWithTheDefaults)
{
    EXPECT_EQ(gcLightingConfig::Type()->GetTypeId(), 252u);
    EXPECT_EQ(gcLightingConfig::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(gcLightingConfig::Type()->GetDataDir(), nullptr);
    EXPECT_EQ(gcLightingConfig::Type()->GetFlags(), 0u);
    // Declared before the object and so still alive when it is deleted at the end of the test.
    cDynamicMemPool pool("Lighting", 4096, 0);
    cBase* pNew = gcLightingConfig::New(&pool, nullptr);
    ASSERT_NE(pNew, nullptr);
    ExpectValues(*static_cast<gcLightingConfig*>(pNew), {8, 1, 5000, 1.5f, 2.0f, 1.0f, 0}, "new");
    delete pNew;
}

TEST_F(LightingConfigTest, WritesItsSevenFieldsInPairsThenTheWord)
{
    gcLightingConfig config(nullptr);
    config.m_nValue1 = 3;
    config.m_fValue1 = 0.25f;
    config.m_nValue2 = -4;
    config.m_fValue2 = 3.5f;
    config.m_nValue3 = 70000;
    config.m_fValue3 = 6.0f;
    config.m_nWord = 0x80000001;
    // Spelled out word by word, independent of the writer. The negative integer must appear as its
    // two's complement, -4 as 0xFFFFFFFC, and the last word with its top bit kept.
    std::vector<uint8_t> const expected = SpelledFile()
                                              .Block(5,
                                                     [](SpelledFile& b) {
                                                         b.U32(3).U32(Bits(0.25f)).U32(static_cast<uint32_t>(-4));
                                                         b.U32(Bits(3.5f)).U32(70000).U32(Bits(6.0f));
                                                         b.U32(0x80000001);
                                                     })
                                              .Done();
    EXPECT_EQ(WriteRecordFile(m_disc, config), expected);
}

// Each version's block holds its own fields, stored with values no default
// has (float 2 as 3.5, float 3 as 9.0); the read then shows which it took,
// which it dropped and which it left alone.
TEST_F(LightingConfigTest, EachVersionReadsItsOwnFieldsAndKeepsTheRest)
{
    struct Case {
        uint32_t nVersion;
        Values expected;
    };
    // Kept from the sentinels: -2, -2.0, -3, 0xDEAD where a version stores
    // nothing; float 3 is always 1.0, and a version 4 float 2 is 2.0.
    Case const cases[] = {
        {1, {11, -2, -3, 1.25f, -2.0f, 1.0f, 0xDEAD}}, {2, {11, -2, -3, 1.25f, 3.5f, 1.0f, 0xDEAD}},
        {3, {11, 22, -3, 1.25f, 3.5f, 1.0f, 0xDEAD}},  {4, {11, 22, -3, 1.25f, 2.0f, 1.0f, 0x44}},
        {5, {11, 22, 33, 1.25f, 3.5f, 1.0f, 0x44}},
    };
    for (Case const& c : cases) {
        // The block grows from four words in version 1 to seven in version 5. Versions 2 and 3
        // both have five, so only the version number tells whether the third word is dropped or
        // becomes integer 2. A version 4 block stores 3.5 for float 2 and yet must give 2.0, and
        // the 9.0 for float 3 must give 1.0 everywhere.
        uint32_t const v = c.nVersion;
        std::vector<uint8_t> const bytes = SpelledFile()
                                               .Block(v,
                                                      [v](SpelledFile& b) {
                                                          b.U32(11).U32(Bits(1.25f));
                                                          // The dropped word of versions 1 and 2, or integer 2.
                                                          b.U32(v <= 2 ? 0x7777 : 22);
                                                          if (v >= 2)
                                                              b.U32(Bits(3.5f));
                                                          if (v == 5)
                                                              b.U32(33);
                                                          b.U32(Bits(9.0f));
                                                          if (v >= 4)
                                                              b.U32(0x44);
                                                      })
                                               .Done();
        gcLightingConfig config(nullptr);
        // Sentinels replace the defaults before each read; otherwise a field set to its default,
        // such as float 3 to 1.0, could not be told from one left alone.
        SetSentinels(config);
        unsigned int nEnd = 0;
        EXPECT_TRUE(ReadRecordFile(m_disc, bytes, config, &nEnd)) << v;
        EXPECT_EQ(nEnd, bytes.size() - 4) << v;
        ExpectValues(config, c.expected, ("version " + std::to_string(v)).c_str());
    }
}

TEST_F(LightingConfigTest, OtherVersionsAndShortBlocksAreSkippedAndChangeNothing)
{
    // Builds a block of nWords words that are all 5. Seven words are a full version 5 block, so
    // the blocks of versions 0 and 6 are refused for their version and not for their length.
    auto block = [](uint32_t nVersion, int nWords) {
        return SpelledFile()
            .Block(nVersion,
                   [nWords](SpelledFile& b) {
                       for (int i = 0; i < nWords; ++i)
                           b.U32(5);
                   })
            .Done();
    };
    // Versions 0 and 6, and a version 5 block two words short.
    for (auto const& bytes : {block(0, 7), block(6, 7), block(5, 5)}) {
        gcLightingConfig config(nullptr);
        SetSentinels(config);
        // None of the sentinels is made from the word 5, so a read that stored some fields before
        // it noticed the short block would differ from this snapshot.
        Values const before = Of(config);
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadRecordFile(m_disc, bytes, config, &nEnd));
        EXPECT_EQ(nEnd, bytes.size() - 4);
        ExpectValues(config, before, "refused");
    }
}

TEST_F(LightingConfigTest, ACopyTakesAllSevenFields)
{
    gcLightingConfig source(nullptr);
    // The sentinels differ from the default in all seven fields, so a field that the copy left out
    // would still show its default and fail.
    SetSentinels(source);
    gcLightingConfig copy(nullptr);
    copy.AssignCopy(&source);
    ExpectValues(copy, Of(source), "copy");
}
