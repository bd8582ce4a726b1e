#include "world/ePoint.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "tests/fixtures/Owned.h"
#include "tests/world/ePathTestFiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A point file: header, the point's block (version nVersion, ending at 136),
// the object block of an unnamed object with no stored flags (it ends at
// 80), position (4, 5, 6), rows (0,1,0) (-1,0,0) (0,0,1), the word.
BigEndianBytes PointFile(uint32_t nVersion, uint32_t nWord)
{
    BigEndianBytes b = PathObjectFileStart(136, nVersion);
    for (float f : {4.0f, 5.0f, 6.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        F32(b, f);
    return b.U32(nWord).BlockEnd();
}

class PointTest : public testing::Test {
protected:
    Owned<ePoint> NewPoint() { return Owned<ePoint>(static_cast<ePoint*>(ePoint::New(&m_pool, nullptr))); }

    bool Read(ePoint& point, char const* pPath) { return ReadBeforeMarker(pPath, point, &m_pool); }
    void Put(char const* pPath, BigEndianBytes bytes) { PathPutMarked(m_disc, pPath, std::move(bytes)); }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"PointTest", 64 * 1024, 0};
};

TEST_F(PointTest, RegistersWithItsGroupAndDefaults)
{
    cType const* pType = ePoint::Type();
    EXPECT_EQ(pType->GetTypeId(), 67u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "Points");
    EXPECT_STREQ(pType->GetFileExt(), "pnt");
    EXPECT_EQ(pType->GetFlags(), 0u);
    ePointGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 68u);
    EXPECT_EQ(group.GetManagedType(), pType);

    Owned<ePoint> pPoint = NewPoint();
    EXPECT_EQ(pPoint->m_nWord, 0x00FF4000u);
    EXPECT_EQ(pPoint->m_frame.right.x, 1.0f);
    EXPECT_EQ(pPoint->m_frame.forward.y, 1.0f);
    EXPECT_EQ(pPoint->m_frame.up.z, 1.0f);
    EXPECT_EQ(pPoint->m_frame.position.x, 0.0f);
}

// Position first, then the three rows and the word: the writer makes these
// bytes and the reader takes them back.
TEST_F(PointTest, BlockBytes)
{
    BigEndianBytes const expected = PointFile(2, 0xDEADBEEF);
    ASSERT_EQ(expected.Size(), 140u);
    Owned<ePoint> pPoint = NewPoint();
    pPoint->m_frame.position = mVec3{4, 5, 6};
    pPoint->m_frame.right = mVec3{0, 1, 0};
    pPoint->m_frame.forward = mVec3{-1, 0, 0};
    pPoint->m_nWord = 0xDEADBEEF;
    PathWriteMarked(*pPoint, "a.pnt");
    std::vector<uint8_t> const written = m_disc.GetFile("a.pnt");
    ASSERT_GE(written.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 140), expected.Get());

    Put("b.pnt", expected);
    Owned<ePoint> pRead = NewPoint();
    ASSERT_TRUE(Read(*pRead, "b.pnt"));
    EXPECT_EQ(pRead->m_frame.position.y, 5.0f);
    EXPECT_EQ(pRead->m_frame.right.y, 1.0f);
    EXPECT_EQ(pRead->m_frame.forward.x, -1.0f);
    EXPECT_EQ(pRead->m_frame.up.z, 1.0f);
    EXPECT_EQ(pRead->m_nWord, 0xDEADBEEFu);
}

// Another version is refused whole: the point keeps its fields and the next
// block is still read.
TEST_F(PointTest, OtherVersionsFail)
{
    for (uint32_t nVersion : {1u, 3u}) {
        Put("c.pnt", PointFile(nVersion, 7));
        Owned<ePoint> pRead = NewPoint();
        EXPECT_FALSE(Read(*pRead, "c.pnt")) << nVersion;
        EXPECT_EQ(pRead->m_nWord, 0x00FF4000u);
        EXPECT_EQ(pRead->m_frame.position.x, 0.0f);
    }
}

TEST_F(PointTest, CopyTakesFrameAndWord)
{
    Owned<ePoint> pSource = NewPoint();
    pSource->m_frame.position = mVec3{1, 2, 3};
    pSource->m_nWord = 42;
    Owned<ePoint> pCopy = NewPoint();
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(pCopy->m_frame.position.z, 3.0f);
    EXPECT_EQ(pCopy->m_nWord, 42u);
}

} // namespace
