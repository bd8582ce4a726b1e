/*
 * Builds configuration files byte by byte in chosen versions and compares them with what
 * eConfigBase and eConfigWii read and write. WiiFile nests a base block inside a Wii block, and
 * the fixture passes such bytes through a file on a test disc, reporting both the result and the
 * final file position. The remaining tests cover defaults, the frame step and copying. Records
 * share static state: constructing one makes it the current instance, destroying one clears that
 * pointer, and reading or resetting one sets the frame-time statics.
 */
#include "platform/eConfigBase.h"

#include "core/cFile.h"
#include "core/cType.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives the bit pattern of a float, so that it can be stored as a big-endian word like the
// integers.
uint32_t Bits(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

// The content of an eConfigBase block of a version, as a reader of that
// version expects it, with the values of a fresh record except for the ones
// given. The virtual size is stored as a table index.
struct BaseFields {
    int32_t nFrameRateMode = 0;
    int32_t nVirtualIndex = 0;
    float fPointerSpeed = 0.12f;
    float fBattery = 300.0f;
    int32_t nReservedValue = 1;
};

// Appends the fields in stored order, without block header or padding. Fields of later versions
// sit between older ones: the value added in version 9 comes before the flags added in version 4.
// Version 1 takes 25 + 22 = 47 bytes, version 10 takes 90.
void BaseContent(BigEndianBytes& b, unsigned int nVersion, BaseFields const& f)
{
    b.U32(static_cast<uint32_t>(f.nFrameRateMode)).U32(24576).U32(18432).U8(0).U32(0).U32(48).U32(40);
    if (nVersion >= 9)
        b.U32(static_cast<uint32_t>(f.nReservedValue));
    if (nVersion >= 4)
        b.U8(0).U8(1).U8(1).U32(static_cast<uint32_t>(f.nVirtualIndex));
    b.U32(Bits(7.0f)).U32(Bits(75.0f)).U32(Bits(0.05f)).U32(Bits(600.0f)).U32(Bits(1024.0f)).U8(25).U8(10);
    if (nVersion >= 4)
        b.U32(Bits(f.fPointerSpeed));
    if (nVersion >= 10)
        b.U32(Bits(f.fBattery));
    if (nVersion >= 2)
        b.U32(2).U32(6).U32(22);
    if (nVersion >= 3)
        b.U32(500).U32(1000).U32(1000);
}

// Measures by building the content, so the block sizes in WiiFile follow any change to the field
// list.
size_t BaseContentSize(unsigned int nVersion)
{
    BigEndianBytes b;
    BaseContent(b, nVersion, {});
    return b.Size();
}

size_t Pad4(size_t n) { return (n + 3) & ~size_t{3}; }

// A whole file of one eConfigWii record: the Wii block of nWiiVersion
// holding a base block of nBaseVersion.
std::vector<uint8_t> WiiFile(unsigned int nWiiVersion, unsigned int nBaseVersion, BaseFields const& f = {})
{
    // Block ends are offsets from the start of the file. The base block starts at 20, behind the
    // 8-byte file header and the 12-byte header of the Wii block, and has a 12-byte header too.
    // The 90 bytes of version 10 pad to 92, so its end is 124.
    size_t const nBaseEnd = 20 + 12 + Pad4(BaseContentSize(nBaseVersion));
    size_t nWiiContent = 1 + (nWiiVersion >= 2 ? 4 : 0) + (nWiiVersion >= 3 ? 1 : 0) + (nWiiVersion == 3 ? 1 : 0);
    // The 4 is the word that closes the base block. A version 4 Wii block then has 6 bytes of its
    // own from 128 on, and 134 pads to 136.
    size_t const nWiiEnd = Pad4(nBaseEnd + 4 + nWiiContent);
    BigEndianBytes b;
    b.FileHeader();
    b.BlockBegin(static_cast<uint32_t>(nWiiEnd), nWiiVersion);
    // The base block comes before the Wii fields. Both headers hold ends computed in advance, so
    // whatever is appended below must add up to the sums above.
    b.BlockBegin(static_cast<uint32_t>(nBaseEnd), nBaseVersion);
    BaseContent(b, nBaseVersion, f);
    b.Pad4().BlockEnd();
    b.U8(1); // m_bDigitalHomeCursor
    if (nWiiVersion >= 2)
        b.U32(4);
    if (nWiiVersion >= 3)
        b.U8(1);
    if (nWiiVersion == 3)
        b.U8(0xEE); // the byte a version 3 block carries after its fields
    b.Pad4().BlockEnd();
    b.FileTrailer();
    return b.Get();
}

class EngineConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        eConfigBase::s_pInstance = nullptr;
        // Reading or resetting a record overwrites these two statics. They are put back afterwards
        // so that other tests see the values they started with.
        m_savedUpdateTime = eConfigBase::s_updateTime;
        m_fSavedMaxFrameTime = eConfigBase::s_fMaxFrameTime;
    }
    void TearDown() override
    {
        // Records made in a test body are destroyed before this runs, which clears the pointer. A
        // test that leaves its current record alive fails here.
        EXPECT_EQ(eConfigBase::s_pInstance, nullptr);
        eConfigBase::s_updateTime = m_savedUpdateTime;
        eConfigBase::s_fMaxFrameTime = m_fSavedMaxFrameTime;
    }

    std::vector<uint8_t> Written(cBase const& record)
    {
        cFile file;
        EXPECT_TRUE(file.Create("engine.bin"));
        record.Write(file);
        file.Close(false);
        return m_disc.GetFile("engine.bin");
    }

    struct ReadResult {
        bool bRead;
        unsigned int nPos;
    };
    ReadResult ReadFrom(std::vector<uint8_t> const& bytes, cBase& record)
    {
        m_disc.PutFile("engine.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("engine.bin"));
        bool const bRead = record.Read(file, TestRecordPool());
        // The position is taken before the file closes, and also when the read failed, so that
        // tests can check where a rejected record leaves the file.
        ReadResult result{bRead, file.GetCurrentPos()};
        file.Close(false);
        return result;
    }

    TestDisc m_disc;
    cTimeValue m_savedUpdateTime = 0;
    double m_fSavedMaxFrameTime = 0.0;
};

TEST_F(EngineConfigTest, ClassesAreRegisteredAndTheLastMadeIsCurrent)
{
    EXPECT_EQ(&cType::s_types[651], eConfigBase::Type());
    EXPECT_EQ(&cType::s_types[6], eConfigWii::Type());
    EXPECT_EQ(eConfigBase::Type()->GetParentType(), cBase::Type());
    EXPECT_EQ(eConfigWii::Type()->GetParentType(), eConfigBase::Type());
    auto pFirst = Own(static_cast<eConfigBase*>(eConfigWii::Type()->GetNewFunc()(TestRecordPool(), nullptr)));
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsExactlyA(eConfigWii::Type()));
    auto pSecond = Own(new (TestRecordPool()) eConfigBase(nullptr));
    EXPECT_EQ(eConfigBase::s_pInstance, pSecond.get());
    pFirst.reset();
    EXPECT_EQ(eConfigBase::s_pInstance, nullptr) << "destroying any record clears the current one";
}

TEST_F(EngineConfigTest, FreshRecordHoldsThisConsolesDefaults)
{
    eConfigWii config(nullptr);
    EXPECT_EQ(config.m_nResolution, 0);
    EXPECT_EQ(config.m_nSafeAreaX, 48);
    EXPECT_EQ(config.m_nSafeAreaY, 40);
    EXPECT_EQ(config.m_nVirtualWidth, 640);
    EXPECT_EQ(config.m_nVirtualHeight, 480);
    EXPECT_EQ(config.m_nDisplayListVerts, 24576);
    EXPECT_EQ(config.m_nVertexCacheVerts, 18432);
    EXPECT_EQ(config.m_nMaxRemotes, 1);
    EXPECT_EQ(config.GetAudioFrequency(false), 32000);
    EXPECT_EQ(config.GetAudioBytesPerSecond(8), 18432);
    EXPECT_EQ(config.GetAudioBytesPerSecond(1), 128);
    // An index with no entry of its own falls back to 88200 instead of reading past the table.
    EXPECT_EQ(config.GetAudioBytesPerSecond(99), 88200);
    // 0 is also the answer for a size that has no entry: index 0 reads back as 640 x 480, not as
    // 720 x 480.
    EXPECT_EQ(eConfigBase::FindResolution(720, 480), 0);
    EXPECT_EQ(eConfigBase::FindResolution(1280, 720), 7);
}

TEST_F(EngineConfigTest, FreshRecordIsStoredFieldByField)
{
    eConfigWii config(nullptr);
    // WiiFile writes a set cursor flag, 4 remotes and a set movie flag. These follow the base
    // block at 128, 129 to 132 and 133; numbers are big-endian, so the low byte of the remotes
    // count is at 132.
    std::vector<uint8_t> expected = WiiFile(4, 10);
    // A fresh record stores its cursor flag false and one remote.
    expected[128] = 0;
    expected[129 + 3] = 1;
    expected[133] = 0;
    EXPECT_EQ(Written(config), expected);
}

TEST_F(EngineConfigTest, RecordRoundTrips)
{
    eConfigWii written(nullptr);
    written.m_nFrameRateMode = 1;
    written.m_nDisplayListVerts = 1000;
    written.m_bUseVirtualSize = true;
    // The size is stored as an index, so the pair has to be one that the table holds in order to
    // survive the trip.
    written.m_nVirtualWidth = 1024;
    written.m_nVirtualHeight = 576;
    written.m_fProjectionFar = 2048.0f;
    written.m_nStickDeadZone = 7;
    // Zero differs from the default of 300, which shows that a stored 0 is kept and not taken for
    // a missing value.
    written.m_fBatteryCheckInterval = 0.0f;
    written.m_nMaxConstraints = 77;
    written.m_bWidescreenMovies = true;
    written.m_nMaxRemotes = 3;
    std::vector<uint8_t> const bytes = Written(written);
    eConfigWii read(nullptr);
    ReadResult const result = ReadFrom(bytes, read);
    EXPECT_TRUE(result.bRead);
    // The last 4 bytes are the file trailer, which does not belong to the record.
    EXPECT_EQ(result.nPos, bytes.size() - 4);
    EXPECT_EQ(read.m_nFrameRateMode, 1);
    EXPECT_EQ(read.m_nDisplayListVerts, 1000);
    EXPECT_TRUE(read.m_bUseVirtualSize);
    EXPECT_EQ(read.m_nVirtualWidth, 1024);
    EXPECT_EQ(read.m_nVirtualHeight, 576);
    EXPECT_EQ(read.m_fProjectionFar, 2048.0f);
    EXPECT_EQ(read.m_nStickDeadZone, 7);
    EXPECT_EQ(read.m_fBatteryCheckInterval, 0.0f);
    EXPECT_EQ(read.m_nMaxConstraints, 77);
    EXPECT_TRUE(read.m_bWidescreenMovies);
    EXPECT_EQ(read.m_nMaxRemotes, 3);
    // The read reset the statics from the frame-rate mode.
    EXPECT_EQ(int(eConfigBase::s_updateTime), 10);
    EXPECT_EQ(eConfigBase::s_fMaxFrameTime, 0.016683350016683352);
}

TEST_F(EngineConfigTest, OlderVersionsKeepTheDefaultsOfLaterFields)
{
    // These values all differ from the defaults. A version 3 base block leaves them out, so the
    // first record must keep its defaults, while the version 10 block further down does deliver
    // them.
    BaseFields f;
    f.nReservedValue = 9;
    f.nVirtualIndex = 7;
    f.fPointerSpeed = 0.5f;
    f.fBattery = 10.0f;
    eConfigWii config(nullptr);
    ReadResult const result = ReadFrom(WiiFile(4, 3, f), config);
    EXPECT_TRUE(result.bRead);
    EXPECT_EQ(config.m_nReservedValue, 1);
    EXPECT_FALSE(config.m_bUseVirtualSize);
    EXPECT_TRUE(config.m_bFitVirtualAspect);
    EXPECT_EQ(config.m_nVirtualWidth, 640);
    EXPECT_EQ(config.m_fPointerSpeed, 0.12f);
    EXPECT_EQ(config.m_fBatteryCheckInterval, 300.0f);
    EXPECT_EQ(config.m_nMaxRigidBodies, 500);

    // A version 3 Wii block: its extra byte is skipped.
    eConfigWii wii3(nullptr);
    std::vector<uint8_t> const bytes = WiiFile(3, 10, f);
    ReadResult const result3 = ReadFrom(bytes, wii3);
    EXPECT_TRUE(result3.bRead);
    // Reaching the trailer shows that the extra byte and the padding were passed over along with
    // the block.
    EXPECT_EQ(result3.nPos, bytes.size() - 4);
    EXPECT_TRUE(wii3.m_bDigitalHomeCursor);
    EXPECT_EQ(wii3.m_nMaxRemotes, 4);
    EXPECT_TRUE(wii3.m_bWidescreenMovies);
    EXPECT_EQ(wii3.m_nVirtualWidth, 1280);
    EXPECT_EQ(wii3.m_nVirtualHeight, 720);
    EXPECT_EQ(wii3.m_fBatteryCheckInterval, 10.0f);

    // Version 1: no remotes count.
    eConfigWii wii1(nullptr);
    // A version 1 base block has no channel counts either, so the 2 stream channels checked below
    // are the default.
    EXPECT_TRUE(ReadFrom(WiiFile(1, 1), wii1).bRead);
    EXPECT_EQ(wii1.m_nMaxRemotes, 1);
    EXPECT_EQ(wii1.m_nStreamChannels, 2);
}

TEST_F(EngineConfigTest, VirtualSizeIndexOutsideTheTableReadsAsTheFirstEntry)
{
    // The stored index is outside input: one outside 0 to 10 must not index
    // past the table.
    for (int32_t nIndex : {11, -1, 0x7FFFFFFF, int32_t(0x80000000)}) {
        BaseFields f;
        f.nVirtualIndex = nIndex;
        eConfigWii config(nullptr);
        // The width starts at a value that is not in the table, so that 640 afterwards proves the
        // read has set it.
        config.m_nVirtualWidth = 1;
        EXPECT_TRUE(ReadFrom(WiiFile(4, 10, f), config).bRead) << nIndex;
        EXPECT_EQ(config.m_nVirtualWidth, 640) << nIndex;
        EXPECT_EQ(config.m_nVirtualHeight, 480) << nIndex;
    }
    // A size outside the table is stored as index 0.
    eConfigWii written(nullptr);
    written.m_nVirtualWidth = 720;
    written.m_nVirtualHeight = 480;
    eConfigWii read(nullptr);
    ASSERT_TRUE(ReadFrom(Written(written), read).bRead);
    EXPECT_EQ(read.m_nVirtualWidth, 640);
    EXPECT_EQ(read.m_nVirtualHeight, 480);
}

TEST_F(EngineConfigTest, UnknownVersionsFailAndSkipTheRecord)
{
    struct Case {
        unsigned int nWii, nBase;
    } const cases[] = {{5, 10}, {0, 10}, {4, 11}, {4, 0}};
    for (Case const& c : cases) {
        // The file is laid out with a base version that BaseContent can write, and the version
        // numbers are patched in afterwards. The block ends stay correct, so the version is the
        // one thing a reader can object to.
        std::vector<uint8_t> const bytes = WiiFile(c.nWii, c.nBase == 0 || c.nBase == 11 ? 10 : c.nBase);
        std::vector<uint8_t> patched = bytes;
        // The version is the last word of each 12-byte block header, at 16 and 28; adding 3
        // reaches its low byte.
        patched[16 + 3] = static_cast<uint8_t>(c.nWii);
        patched[28 + 3] = static_cast<uint8_t>(c.nBase);
        eConfigWii config(nullptr);
        // The Wii fields follow the base block, so a base block that fails must stop the read
        // before this value is replaced.
        config.m_nMaxRemotes = 9;
        ReadResult const result = ReadFrom(patched, config);
        EXPECT_FALSE(result.bRead) << c.nWii << "/" << c.nBase;
        EXPECT_EQ(result.nPos, bytes.size() - 4) << "the file stands after the record";
        EXPECT_EQ(config.m_nMaxRemotes, 9);
    }
}

TEST_F(EngineConfigTest, TruncatedRecordFailsCleanly)
{
    std::vector<uint8_t> const bytes = WiiFile(4, 10);
    // The cuts fall at different depths: after the file header, inside the base block's header,
    // among its fields, inside its closing word at 124, and before the closing word of the Wii
    // block at 136.
    for (size_t nSize : {size_t{8}, size_t{30}, size_t{60}, size_t{125}, bytes.size() - 8}) {
        eConfigWii config(nullptr);
        EXPECT_FALSE(ReadFrom(std::vector<uint8_t>(bytes.begin(), bytes.begin() + nSize), config).bRead) << nSize;
    }
}

TEST_F(EngineConfigTest, ResetDerivesTheFrameStep)
{
    // Mode 1 gives 10 ticks, 600 / 60, and the other modes give 20, including 5 and -1, which are
    // handled like mode 0. The seconds come from the exact rates 59.94 and 29.97, so they are
    // slightly longer than the ticks.
    struct Case {
        int nMode;
        int nTicks;
        double fSeconds;
    } const cases[] = {{0, 20, 1.0 / 29.97}, {1, 10, 1.0 / 59.94}, {5, 20, 1.0 / 29.97}, {-1, 20, 1.0 / 29.97}};
    for (Case const& c : cases) {
        eConfigBase config(nullptr);
        config.m_nFrameRateMode = c.nMode;
        config.Reset(nullptr, false);
        EXPECT_EQ(int(eConfigBase::s_updateTime), c.nTicks) << c.nMode;
        EXPECT_EQ(eConfigBase::s_fMaxFrameTime, c.fSeconds) << c.nMode;
    }
    EXPECT_EQ(1.0 / 29.97, 0.033366700033366704);
}

TEST_F(EngineConfigTest, AssignCopyTakesEveryFieldOfItsClass)
{
    eConfigWii source(nullptr);
    source.m_nFrameRateMode = 1;
    source.m_fNearPlane = 0.25f;
    source.m_nVirtualWidth = 800;
    source.m_nMaxRemotes = 4;
    source.m_bDigitalHomeCursor = true;
    eConfigWii target(nullptr);
    target.AssignCopy(&source);
    EXPECT_EQ(target.m_nFrameRateMode, 1);
    EXPECT_EQ(target.m_fNearPlane, 0.25f);
    EXPECT_EQ(target.m_nVirtualWidth, 800);
    EXPECT_EQ(target.m_nMaxRemotes, 4);
    EXPECT_TRUE(target.m_bDigitalHomeCursor);
    // A base record is no source for a Wii record; a Wii record is one for a
    // base record.
    eConfigBase base(nullptr);
    base.m_nFrameRateMode = 7;
    // The copy is refused as a whole: even the frame-rate mode, a field both classes have, stays 1
    // and does not become 7.
    target.AssignCopy(&base);
    EXPECT_EQ(target.m_nFrameRateMode, 1);
    // In this direction the source has all the fields a base record needs, and the additional Wii
    // fields are left behind.
    base.AssignCopy(&source);
    EXPECT_EQ(base.m_nFrameRateMode, 1);
    eConfigBase::s_pInstance = nullptr;
}

} // namespace
