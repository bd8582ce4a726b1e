/*
 * Checks how a room environment's settings start out, are stored as a versioned block, are refused
 * when the block is wrong, are copied and are walked for references. The fixture gives each test a
 * fresh disc, pool and factory. The storage tests write a file, close it, then inspect its bytes
 * or read it into a new object whose defaults differ from the checked values that were stored. The
 * walk test needs factory-made objects, because the sky is reached through its handle.
 */
#include "world/eRoomEnvironment.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSky.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kSkies = 474;

// Not the environment's own type id, which the registration test expects to be 565.
constexpr unsigned int kEnvironments = 566;

class RoomEnvironmentTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kSkies, kEnvironments})); }
    void TearDown() override { m_pFactory.reset(); }

    // Each n yields a different cGUID and so a separate object. The result is not checked here,
    // and callers dereference it directly.
    eRoomEnvironment* Environment(uint32_t n)
    {
        return static_cast<eRoomEnvironment*>(
            m_pFactory->CreateObject(eRoomEnvironment::Type(), cGUID(n, 5), false, 0, false));
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"RoomEnvironmentTest", 256 * 1024, 0};
    // Declared after the pool it is created from, so it is also destroyed before it.
    Owned<TestFactory> m_pFactory;
};

TEST_F(RoomEnvironmentTest, ConstructionAndRegistration)
{
    eRoomEnvironment environment(nullptr);
    EXPECT_EQ(int(environment.m_transitionTime), 600);
    EXPECT_FALSE(environment.m_bFogEnabled);
    EXPECT_EQ(environment.m_fFogStart, 50.0f);
    EXPECT_EQ(environment.m_fFogEnd, 400.0f);
    EXPECT_EQ(environment.m_nFogColor, 0u);
    EXPECT_EQ(environment.m_sky.m_nHandle, 0u);
    EXPECT_FALSE(environment.m_bWeatherShown);
    cType const* pType = eRoomEnvironment::Type();
    EXPECT_EQ(pType->GetTypeId(), 565u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "RoomEnvironments");
    EXPECT_STREQ(pType->GetFileExt(), "re");
    EXPECT_EQ(pType->GetFlags(), 0u);
    EXPECT_NE(pType->GetNewFunc(), nullptr);
    eRoomEnvironmentGroup group(nullptr);
    EXPECT_EQ(group.GetManagedType(), pType);
}

// The fields follow the object block one after another, unaligned, the
// null sky as all ones.
TEST_F(RoomEnvironmentTest, BlockLayoutAndRoundTrip)
{
    eRoomEnvironment source(nullptr);
    source.m_bFogEnabled = true;
    source.m_fFogStart = 12.0f;
    source.m_fFogEnd = 99.0f;
    source.m_nFogColor = 0xFF102030;
    source.m_bWeatherShown = true;
    source.m_transitionTime = cTimeValue(1200);
    {
        // The inner scope ends the writer's use of the file before its bytes are fetched and it is
        // opened again.
        cFile file;
        ASSERT_TRUE(file.Create("e.re"));
        source.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = m_disc.GetFile("e.re");
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 2u);
    EXPECT_EQ(BigEndianWordAt(bytes, 28), 2u) << "the object block";
    // The word at 24 is the offset of the object block's end marker; adding the marker's 4 bytes
    // gives the first field.
    size_t const nFields = BigEndianWordAt(bytes, 24) + 4;
    ASSERT_LE(nFields + 24, bytes.size());
    BigEndianBytes fields;
    fields.U8(1).U32(std::bit_cast<uint32_t>(12.0f)).U32(std::bit_cast<uint32_t>(99.0f)).U32(0xFF102030);
    // The fields take 1 + 4 + 4 + 4 + 4 + 1 + 4 = 22 bytes, and padding brings them to 24, the
    // size assumed by the bounds check above. The sky handle is 0 in memory but is stored as all
    // ones.
    fields.U32(0xFFFFFFFF).U8(1).U32(1200).Pad4();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<long>(nFields),
                                   bytes.begin() + static_cast<long>(nFields + fields.Size())),
              fields.Get());
    EXPECT_EQ(BigEndianWordAt(bytes, 12), nFields + fields.Size()) << "then the end marker";

    cFile file;
    ASSERT_TRUE(file.Open("e.re"));
    eRoomEnvironment read(nullptr);
    EXPECT_TRUE(read.Read(file, &m_pool));
    file.Close(false);
    EXPECT_TRUE(read.m_bFogEnabled);
    EXPECT_EQ(read.m_fFogStart, 12.0f);
    EXPECT_EQ(read.m_fFogEnd, 99.0f);
    EXPECT_EQ(read.m_nFogColor, 0xFF102030u);
    EXPECT_TRUE(read.m_bWeatherShown);
    EXPECT_EQ(int(read.m_transitionTime), 1200);
}

// Versions 1 and 3, or a block cut short, change nothing; the file goes on
// after the block.
TEST_F(RoomEnvironmentTest, RefusedBlocks)
{
    eRoomEnvironment written(nullptr);
    written.m_fFogStart = 1.0f;
    // 0 is no stored version: it selects a version 2 block that ends right after the object block,
    // with no fields.
    for (unsigned int nVersion : {1u, 3u, 0u}) {
        SCOPED_TRACE(nVersion);
        {
            cFile file;
            ASSERT_TRUE(file.Create("v.re"));
            {
                cWriteBlock outer(file, nVersion == 0 ? 2 : nVersion);
                // The qualified call writes only the base part, leaving the test to choose which
                // fields follow.
                written.cObject::Write(file);
                if (nVersion != 0) {
                    outer.Write(true);
                    outer.Write(1.0f);
                }
                // Ended before the marker block is written, so that the marker lies behind this
                // block and not inside it.
                outer.End();
            }
            WriteMarkerBlock(file);
            file.Close(false);
        }
        cFile file;
        ASSERT_TRUE(file.Open("v.re"));
        eRoomEnvironment read(nullptr);
        EXPECT_FALSE(read.Read(file, &m_pool));
        // 50 is the constructor's default. Versions 1 and 3 stored 1.0 and a true fog flag, so
        // either value showing up would mean a refused block had leaked into the object.
        EXPECT_EQ(read.m_fFogStart, 50.0f);
        EXPECT_FALSE(read.m_bFogEnabled);
        ExpectMarkerBlock(file);
        file.Close(false);
    }
}

using Edges = std::vector<std::pair<cBase*, cBase*>>;
// Appends in call order, so comparing the lists also checks the order of the walk. pData must
// point to an Edges.
void Record(cBase* pFrom, cBase* pTo, void* pData) { static_cast<Edges*>(pData)->push_back({pFrom, pTo}); }

// The walk reaches the sky, once per mask; a stale handle is skipped. A
// copy shares the handle.
TEST_F(RoomEnvironmentTest, WalkAndCopy)
{
    eSky* pSky = static_cast<eSky*>(m_pFactory->CreateObject(eSky::Type(), cGUID(1, 7), false, 0, true));
    ASSERT_NE(pSky, nullptr);
    eRoomEnvironment* pFirst = Environment(1);
    eRoomEnvironment* pSecond = Environment(2);
    pFirst->m_sky.m_nHandle = pSky->GetHandle();
    pFirst->m_fFogEnd = 7.0f;
    pFirst->m_nCullMark = 3;
    pSecond->AssignCopy(pFirst);
    EXPECT_EQ(pSecond->m_sky, pFirst->m_sky);
    EXPECT_EQ(pSecond->m_fFogEnd, 7.0f);

    Edges edges;
    pFirst->VisitReferences(0x0200, nullptr, Record, &edges, 0);
    // Same mask as the first walk, so the sky is already marked as visited, yet the edge from the
    // second environment is still reported. The null source in each root edge is the nullptr
    // passed here.
    pSecond->VisitReferences(0x0200, nullptr, Record, &edges, 0);
    EXPECT_EQ(edges, (Edges{{nullptr, pFirst}, {pFirst, pSky}, {nullptr, pSecond}, {pSecond, pSky}}));
    EXPECT_TRUE(pSky->WasReferenceVisited(0x0200));

    delete pSky;
    edges.clear();
    // A new mask, so the marks left by 0x0200 cannot explain the missing sky edge; only the stale
    // handle can.
    pFirst->VisitReferences(0x0400, nullptr, Record, &edges, 0);
    EXPECT_EQ(edges, (Edges{{nullptr, pFirst}}));
}

} // namespace
