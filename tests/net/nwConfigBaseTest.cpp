// The network record: its defaults, its block of version 2 as bytes, version
// 1 without the version-2 setting, refused versions, texts terminated
// whatever the file holds, and the matchmaking key's setting.
#include "net/nwConfigBase.h"

#include "core/cStr.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A 32-byte text field: the text, then zeros.
void TextField(BigEndianBytes& b, std::string const& text)
{
    // A text of 32 characters fills the field and leaves no zero at its end, which the termination
    // test relies on.
    for (size_t i = 0; i < 32; ++i)
        b.U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// A file of one network block of a version with the given values; a
// version-1 block has no version-2 setting.
std::vector<uint8_t> NetworkFile(unsigned int nVersion, std::string const& name, std::string const& key)
{
    // The fields take 4 + 2 + 4 + 1 + 4 + 32 + 32 = 79 bytes, and the version-2 setting adds 4.
    // The sum must change with the fields written below.
    uint32_t const nContent = nVersion >= 2 ? 83 : 79;
    // Content starts at byte 20 and the end is rounded up to a multiple of 4: 20 + 83 = 103 gives
    // 104, and 20 + 79 = 99 gives 100.
    uint32_t const nEnd = (20 + nContent + 3) & ~3u;
    BigEndianBytes b;
    b.FileHeader().BlockBegin(nEnd, nVersion);
    b.U32(202).U16(4321).U32(0x8000).U8(1);
    if (nVersion >= 2)
        b.U32(77);
    b.U32(0x1000);
    TextField(b, name);
    TextField(b, key);
    b.Pad4().BlockEnd().FileTrailer();
    return b.Get();
}

// Every test builds its records as locals, which are gone before TearDown runs, so the check there
// proves that destroying them also cleared the global instance pointer.
class NetworkConfigTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(nwConfigBase::s_pInstance, nullptr); }
    TestDisc m_disc;
};

TEST_F(NetworkConfigTest, DefaultsAreCurrentAndWriteTheVersion2Block)
{
    // The constructor takes the key from this variable when it is set, so a value in the caller's
    // environment would change the expected bytes.
    unsetenv("ENGINE_MATCHMAKING_KEY");
    nwConfigBase config(nullptr);
    EXPECT_EQ(nwConfigBase::s_pInstance, &config);
    EXPECT_EQ(config.GetType()->GetTypeId(), 652u);
    BigEndianBytes b;
    b.FileHeader().BlockBegin(104, 2).U32(101).U16(9876).U32(0x4000).U8(0).U32(0).U32(0x29000);
    TextField(b, "gmtest");
    TextField(b, "Tq3wPb");
    b.Pad4().BlockEnd().FileTrailer();
    EXPECT_EQ(WriteRecordFile(m_disc, config), b.Get());
}

TEST_F(NetworkConfigTest, ReadsVersionsOneAndTwo)
{
    for (unsigned int nVersion : {1u, 2u}) {
        SCOPED_TRACE(nVersion);
        nwConfigBase config(nullptr);
        // -5 is neither the default 0 nor the 77 in the file, so a version-1 read that reset the
        // setting would be noticed.
        config.m_nVersion2Setting = -5;
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadRecordFile(m_disc, NetworkFile(nVersion, "party", "secret"), config, &nEnd));
        EXPECT_EQ(config.m_nGameVersion, 202);
        EXPECT_EQ(config.m_nPort, 4321);
        EXPECT_EQ(config.m_nReliableBufferSize, 0x8000);
        EXPECT_TRUE(config.m_bStartState);
        // A version-1 block has no such setting: it keeps its value.
        EXPECT_EQ(config.m_nVersion2Setting, nVersion >= 2 ? 77 : -5);
        EXPECT_EQ(config.m_nSizeSetting, 0x1000);
        EXPECT_STREQ(config.m_sGameName, "party");
        EXPECT_STREQ(config.m_sMatchmakingKey, "secret");
    }
}

TEST_F(NetworkConfigTest, AnotherVersionIsSkippedAndChangesNothing)
{
    std::vector<uint8_t> bytes = NetworkFile(2, "party", "secret");
    // Content begins at byte 20 and numbers are big-endian, so byte 19 is the low byte of the
    // version, and 2 becomes 3.
    bytes[8 + 11] = 3; // the block's version word
    nwConfigBase config(nullptr);
    unsigned int nEnd = 0;
    // The read fails but still reports where the block ends: 104 plus the 4 bytes of the end
    // marker.
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes, config, &nEnd));
    EXPECT_EQ(nEnd, 108u); // after the end marker
    EXPECT_EQ(config.m_nGameVersion, 101);
    EXPECT_STREQ(config.m_sGameName, "gmtest");
}

TEST_F(NetworkConfigTest, TextsFillingTheirFieldAreTerminated)
{
    std::string const full(32, 'x');
    nwConfigBase config(nullptr);
    // Neither field holds a zero, so the last of the 32 characters has to give way to the
    // terminator.
    ASSERT_TRUE(ReadRecordFile(m_disc, NetworkFile(2, full, full), config));
    EXPECT_EQ(std::string(config.m_sGameName), std::string(31, 'x'));
    EXPECT_EQ(std::string(config.m_sMatchmakingKey), std::string(31, 'x'));
}

TEST_F(NetworkConfigTest, TheMatchmakingKeyComesFromItsSetting)
{
    setenv("ENGINE_MATCHMAKING_KEY", "fromTheEnvironment", 1);
    {
        nwConfigBase config(nullptr);
        EXPECT_STREQ(config.m_sMatchmakingKey, "fromTheEnvironment");
    }
    // The variable is read on construction, hence a new record for each value. 40 characters are
    // cut to 31 plus the terminator.
    setenv("ENGINE_MATCHMAKING_KEY", std::string(40, 'k').c_str(), 1);
    {
        nwConfigBase config(nullptr);
        EXPECT_EQ(std::string(config.m_sMatchmakingKey), std::string(31, 'k'));
    }
    // This brings back the built-in key and also keeps the long value from reaching later tests in
    // the same process.
    unsetenv("ENGINE_MATCHMAKING_KEY");
    nwConfigBase config(nullptr);
    EXPECT_STREQ(config.m_sMatchmakingKey, "Tq3wPb");
}

TEST_F(NetworkConfigTest, CopiesAllEightFieldsFromANetworkRecordOnly)
{
    // Each field gets a value other than its default, so one left out of the copy would show up as
    // a difference in the written bytes.
    nwConfigBase source(nullptr);
    source.m_nGameVersion = 7;
    source.m_nPort = 1;
    source.m_nReliableBufferSize = 2;
    source.m_bStartState = true;
    source.m_nVersion2Setting = 3;
    source.m_nSizeSetting = 4;
    cStrCopy(source.m_sGameName, "name", 32);
    cStrCopy(source.m_sMatchmakingKey, "key", 32);
    nwConfigBase copy(nullptr);
    copy.AssignCopy(&source);
    EXPECT_EQ(WriteRecordFile(m_disc, copy), WriteRecordFile(m_disc, source));
}

} // namespace
