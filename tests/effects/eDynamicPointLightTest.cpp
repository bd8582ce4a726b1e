/*
 * Checks how a point light with eight extra words is written, read back, refused and copied.
 * LightFile builds the expected bytes by hand, and both directions use them: the write test
 * compares its output with them, and the read tests feed them in through a file on the test disc.
 * The fixture's Read then opens a sentinel block behind the light, so even a refused read must
 * leave the file just after the light's outer block.
 */
#include "effects/eDynamicPointLight.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "tests/fixtures/effects/EffectPassFixture.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

// The bit pattern of the float, because the file builder writes words: 0.5f becomes 0x3F000000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// The light's blocks spelled out: version 2 around the point light's
// version 1 around the static light's version 4 (or 3, with one dropped
// word after the colour), then the eight words.
std::vector<uint8_t> LightFile(uint32_t nOuter, uint32_t nPoint, uint32_t nStatic)
{
    bool const bOld = nStatic == 3;
    // BlockBegin takes the offset where a block's contents end. From the static block's end at
    // 164, one end mark of 4 bytes brings the point block's end to 168; the next end mark and the
    // eight words add 4 + 32, so the outer block ends at 204. The extra word of version 3 moves
    // these three offsets up by 4.
    uint32_t const nStaticEnd = bOld ? 168 : 164;
    BigEndianBytes b;
    b.FileHeader()
        .BlockBegin(nStaticEnd + 40, nOuter)
        .BlockBegin(nStaticEnd + 4, nPoint)
        .BlockBegin(nStaticEnd, nStatic);
    ObjectBlock(b);
    b.U32(Bits(0.5f)).U32(0xFF102030u);
    if (bOld)
        b.U32(0xDEADBEEFu);
    // Four vectors in file order: position, right, forward and a last one, (0, 0, 1), which the
    // write test leaves at the frame's default.
    for (float f : {4.0f, 5.0f, 6.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        b.U32(Bits(f));
    b.BlockEnd().BlockEnd();
    // Word n repeats the byte n, the third being 0x03030303, so a lost or misplaced word shows in
    // the comparison.
    for (uint32_t n = 1; n <= 8; ++n)
        b.U32(0x01010101u * n);
    b.BlockEnd();
    // A sentinel block, so that a test sees where the read stopped.
    b.BlockBegin(static_cast<uint32_t>(b.Size()) + 12, 9).BlockEnd().FileTrailer();
    return b;
}

class DynamicPointLightTest : public testing::Test {
protected:
    // Reads the file into light: whether it read, and whether the sentinel
    // followed.
    bool Read(std::vector<uint8_t> const& bytes, eDynamicPointLight& light, bool* pbAtEnd)
    {
        m_disc.PutFile("l.lit", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("l.lit"));
        bool const bRead = light.Read(file, &m_pool);
        {
            // Opened after a failed read too. The inner scope ends the sentinel block before the
            // file is closed.
            cReadBlock sentinel(file, 9, true);
            *pbAtEnd = sentinel.GetVersion() == 9;
        }
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"DynamicPointLightTest", 64 * 1024, 0};
};

TEST(DynamicPointLightType, RegistrationAndDefaults)
{
    EXPECT_EQ(eDynamicPointLight::Type()->GetTypeId(), 632u);
    EXPECT_EQ(eDynamicPointLight::Type()->GetParentType(), eStaticPointLight::Type());
    EXPECT_NE(eDynamicPointLight::Type()->GetNewFunc(), nullptr);
    eDynamicPointLight light(nullptr);
    EXPECT_EQ(light.m_fIntensity, 1.0f);
    EXPECT_EQ(light.m_nColor, 0xFFFFFFFFu);
    for (uint32_t n : light.m_nExtraValues)
        EXPECT_EQ(n, 0u);
}

TEST_F(DynamicPointLightTest, WritesTheSpelledOutBlocks)
{
    eDynamicPointLight light(nullptr);
    light.m_fIntensity = 0.5f;
    light.m_nColor = 0xFF102030u;
    light.m_frame.position = mVec3(4, 5, 6);
    light.m_frame.right = mVec3(0, 1, 0);
    light.m_frame.forward = mVec3(-1, 0, 0);
    for (uint32_t n = 1; n <= 8; ++n)
        light.m_nExtraValues[n - 1] = 0x01010101u * n;
    {
        // The scope closes and destroys the file before its bytes are fetched from the disc.
        cFile file;
        ASSERT_TRUE(file.Create("w.lit"));
        light.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const written = m_disc.GetFile("w.lit");
    // The 20 bytes cut off below are the sentinel's 12-byte header, its 4-byte end mark and the
    // 4-byte trailer.
    std::vector<uint8_t> expected = LightFile(2, 1, 4);
    // The spelled file ends with a sentinel block and the trailer.
    expected.resize(expected.size() - 20);
    // Keeps the loop and the range below inside a short file. A longer one is accepted, since just
    // the leading bytes are compared.
    ASSERT_GE(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (written[i] != expected[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + long(expected.size())), expected);
}

TEST_F(DynamicPointLightTest, ReadsTheSpelledOutBlocksOrRefusesThem)
{
    // Static version 3 is accepted beside 4. The outer and point blocks have to match exactly, so
    // an older outer version 1 is refused as well.
    struct Case {
        uint32_t nOuter, nPoint, nStatic;
        bool bRead;
    } const cases[] = {
        {2, 1, 4, true}, {2, 1, 3, true}, {1, 1, 4, false}, {3, 1, 4, false}, {2, 2, 4, false}, {2, 1, 5, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.nOuter) + "/" + std::to_string(c.nPoint) + "/" + std::to_string(c.nStatic));
        eDynamicPointLight light(nullptr);
        // A value that the file does not hold: it must survive a refused read, while a good read
        // replaces it with 0x04040404.
        light.m_nExtraValues[3] = 77;
        bool bAtEnd = false;
        EXPECT_EQ(Read(LightFile(c.nOuter, c.nPoint, c.nStatic), light, &bAtEnd), c.bRead);
        EXPECT_TRUE(bAtEnd);
        if (!c.bRead) {
            EXPECT_EQ(light.m_nExtraValues[3], 77u);
            continue;
        }
        EXPECT_EQ(light.m_fIntensity, 0.5f);
        EXPECT_EQ(light.m_nColor, 0xFF102030u);
        EXPECT_EQ(light.m_frame.position.z, 6.0f);
        EXPECT_EQ(light.m_frame.forward.x, -1.0f);
        for (uint32_t n = 1; n <= 8; ++n)
            EXPECT_EQ(light.m_nExtraValues[n - 1], 0x01010101u * n);
    }
}

// A file cut inside the eight words fails without reading past its end.
TEST_F(DynamicPointLightTest, ATruncatedFileFails)
{
    std::vector<uint8_t> bytes = LightFile(2, 1, 4);
    // The words begin at offset 172, after the two inner end marks, so the cut at 180 leaves two
    // whole words and drops six.
    bytes.resize(180);
    m_disc.PutFile("t.lit", bytes);
    cFile file;
    ASSERT_TRUE(file.Open("t.lit"));
    eDynamicPointLight light(nullptr);
    EXPECT_FALSE(light.Read(file, &m_pool));
    EXPECT_EQ(light.m_nExtraValues[7], 0u);
    file.Close(false);
}

TEST_F(DynamicPointLightTest, CopyTakesTheLightAndTheWords)
{
    eDynamicPointLight source(nullptr);
    source.m_fIntensity = 3.0f;
    source.m_nColor = 0x11223344u;
    source.m_frame.position = mVec3(7, 8, 9);
    source.m_nExtraValues[5] = 99;
    Owned<eDynamicPointLight> pCopy(static_cast<eDynamicPointLight*>(eDynamicPointLight::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&source);
    EXPECT_EQ(pCopy->m_fIntensity, 3.0f);
    EXPECT_EQ(pCopy->m_nColor, 0x11223344u);
    EXPECT_EQ(pCopy->m_frame.position.y, 8.0f);
    EXPECT_EQ(pCopy->m_nExtraValues[5], 99u);

    // The parent type has the same intensity field but is still no valid source, so the 9 must not
    // replace the 3 copied above.
    eStaticPointLight other(nullptr);
    other.m_fIntensity = 9.0f;
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_fIntensity, 3.0f) << "another class is refused";
}

} // namespace
