/*
 * Checks how eHeightmapData reads vertex arrays and draw batches from one block, with whole data
 * and with counts or lengths that do not fit. DataBytes spells out a big-endian file, the
 * fixture's Read puts it on the test disc and parses it through a cReadBlock, and the tests then
 * inspect m_data. A failed read must return false and leave zero counts and null pointers.
 */
#include "models/eHeightmapData.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// The drawing data of two vertices and one batch, inside a block of its
// own; mutate may change the values before they are spelled out.
struct DataBytes {
    uint32_t nVerts = 2;
    uint32_t nBatches = 1;
    uint32_t nEntries = 2;
    uint32_t nListSize = 5;
    // Leaves out the bytes from this one on (0 keeps them all).
    size_t nCutAt = 0;

    std::vector<uint8_t> Get() const
    {
        BigEndianBytes body;
        body.U32(nVerts);
        // Signed 16-bit positions: 0xFF00 is -256 and 0x8000 is -32768, so losing the sign or
        // swapping the bytes shows up.
        body.U16(0x0080).U16(0xFF00).U16(0x0001).U16(0x7FFF).U16(0x8000).U16(0x0000);
        body.U8(7).U8(251);
        body.U16(0xF800).U16(0x07E0);
        body.U16(0x0400).U16(0xFC00).U16(0x0001).U16(0x0002);
        body.U32(nBatches);
        body.U32(nEntries).U16(3).U16(4);
        for (float f : {-8.0f, -8.0f, -1.0f, 8.0f, 8.0f, 6.0f})
            body.U32(FloatBits(f));
        // All ones stands for no material; it reads back as handle 0.
        body.U32(0xFFFFFFFF);
        body.U32(nListSize).Bytes({0x90, 0x00, 0x0A, 0x01, 0x02});
        std::vector<uint8_t> inner = body.Get();
        if (nCutAt != 0)
            inner.resize(nCutAt);
        BigEndianBytes b;
        b.FileHeader();
        // The end is an absolute file offset: 8 bytes of file header, 12 of block header, then the
        // body padded to four. The default 79 bytes pad to 80, giving 100.
        uint32_t const nEnd = static_cast<uint32_t>(8 + 12 + ((inner.size() + 3) & ~size_t{3}));
        b.BlockBegin(nEnd, 1);
        for (uint8_t n : inner)
            b.U8(n);
        b.Pad4().BlockEnd();
        return b.Get();
    }
};

class HeightmapDataTest : public testing::Test {
protected:
    bool Read(std::vector<uint8_t> const& bytes)
    {
        m_disc.PutFile("d.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("d.bin"));
        bool bRead = false;
        {
            // The inner scope destroys the block reader before its file is closed.
            cReadBlock block(file, 1, true);
            bRead = m_data.Read(block, &m_video);
            block.Skip();
        }
        file.Close(false);
        return bRead;
    }

    // Declared before m_data so that it is destroyed after it: the arrays m_data holds lie in this
    // pool.
    cDynamicMemPool m_video{"HeightmapDataVideo", 64 * 1024, 0};
    TestDisc m_disc;
    eHeightmapData m_data;
};

TEST_F(HeightmapDataTest, ReadsTheArraysAndBatchesPerElementIntoTheVideoPool)
{
    ASSERT_TRUE(Read(DataBytes{}.Get()));
    ASSERT_EQ(m_data.m_nPositions, 2u);
    int16_t const positions[] = {0x0080, -256, 1, 0x7FFF, -32768, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_data.m_pPositions[i], positions[i]) << i;
    EXPECT_EQ(m_data.m_pNormals[0], 7);
    EXPECT_EQ(m_data.m_pNormals[1], 251);
    EXPECT_EQ(m_data.m_pColors[0], 0xF800);
    EXPECT_EQ(m_data.m_pColors[1], 0x07E0);
    EXPECT_EQ(m_data.m_pTexCoords[0], 0x0400);
    EXPECT_EQ(m_data.m_pTexCoords[1], -1024);
    EXPECT_EQ(m_data.m_pTexCoords[3], 2);

    ASSERT_EQ(m_data.m_nBatches, 1u);
    eHeightmapTriList const& batch = m_data.m_pBatches[0];
    ASSERT_EQ(batch.m_nEntries, 2u);
    EXPECT_EQ(batch.m_pEntries[0], 3);
    EXPECT_EQ(batch.m_pEntries[1], 4);
    EXPECT_EQ(batch.m_bounds.min.z, -1.0f);
    EXPECT_EQ(batch.m_bounds.max.x, 8.0f);
    EXPECT_EQ(batch.m_bounds.max.z, 6.0f);
    EXPECT_EQ(batch.m_material.m_nHandle, 0u);
    ASSERT_EQ(batch.m_nDisplayListSize, 5u);
    EXPECT_EQ(batch.m_pDisplayList[0], 0x90);
    EXPECT_EQ(batch.m_pDisplayList[4], 0x02);
    // GX needs a display list to start on a 32-byte boundary, which its place in the file does not
    // give.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(batch.m_pDisplayList) % 32, 0u);
    EXPECT_EQ(batch.m_nStatistic, 80u);
    for (void const* p : {static_cast<void const*>(m_data.m_pPositions), static_cast<void const*>(m_data.m_pBatches),
                          static_cast<void const*>(batch.m_pEntries), static_cast<void const*>(batch.m_pDisplayList)})
        EXPECT_EQ(cMemPool::GetPoolFromPtr(p), &m_video);
}

// Counts are outside input: each is checked against the bytes left before
// anything is taken for it, and a damaged block leaves nothing held.
TEST_F(HeightmapDataTest, CountsPastTheBlockFailWithNothingHeld)
{
    struct Case {
        char const* pName;
        std::function<void(DataBytes&)> damage;
    };
    // Some counts would wrap a 32-bit byte size: 0x80000000 two-byte entries come to 2^32, which
    // is 0. Eight vertices need 48 bytes of positions, which fit in the 76 left, but 104 for all
    // four arrays, which do not. With two batches the first parses whole before the second runs
    // out, so it must be let go again.
    Case const cases[] = {
        {"vertex count", [](DataBytes& d) { d.nVerts = 0x40000000; }},
        {"vertex count a little over", [](DataBytes& d) { d.nVerts = 8; }},
        {"batch count", [](DataBytes& d) { d.nBatches = 0xFFFFFFFF; }},
        {"two batches stored as one", [](DataBytes& d) { d.nBatches = 2; }},
        {"entry count", [](DataBytes& d) { d.nEntries = 0x80000000; }},
        {"display-list size", [](DataBytes& d) { d.nListSize = 1000; }},
        {"truncated in the bounds", [](DataBytes& d) { d.nCutAt = 48; }},
        {"empty block", [](DataBytes& d) { d.nCutAt = 1; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Fresh bytes for each case keep one damage from carrying into the next; m_data is reused
        // throughout.
        DataBytes bytes;
        c.damage(bytes);
        EXPECT_FALSE(Read(bytes.Get()));
        EXPECT_EQ(m_data.m_nPositions, 0u);
        EXPECT_EQ(m_data.m_pPositions, nullptr);
        EXPECT_EQ(m_data.m_nBatches, 0u);
        EXPECT_EQ(m_data.m_pBatches, nullptr);
    }
}

// Zero counts are a successful read that leaves both pointers null, so only the return value tells
// it from a failure.
TEST_F(HeightmapDataTest, NoVerticesAndNoBatchesIsSound)
{
    BigEndianBytes b;
    b.FileHeader().BlockBegin(8 + 12 + 8, 1).U32(0).U32(0).BlockEnd();
    EXPECT_TRUE(Read(b.Get()));
    EXPECT_EQ(m_data.m_pPositions, nullptr);
    EXPECT_EQ(m_data.m_pBatches, nullptr);
}

} // namespace
