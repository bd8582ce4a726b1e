#include "models/eMesh.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eStaticMesh.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

uint32_t FloatBits(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof n);
    return n;
}

// The mesh base is read and written through a static mesh, the base's
// own block alone (eMesh::Write / eMesh::Read).
class MeshBlockTest : public testing::Test {
protected:
    // A mesh block of nVersion, spelled out field by field after the
    // object block: slot count 7, radius 2.5, scales 64 and 1/64, then
    // nFlagBytes bytes of 1 (the flag) and, when bReserved, the word
    // 0x12345678. A marker block follows.
    void Put(unsigned int nVersion, int nFlagBytes, bool bReserved)
    {
        cFile file;
        ASSERT_TRUE(file.Create("m.msh"));
        {
            cWriteBlock block(file, nVersion);
            eStaticMesh named(nullptr);
            named.cObject::Write(file);
            block.Write(7);
            block.Write(2.5f);
            block.Write(64.0f);
            block.Write(1.0f / 64.0f);
            for (int i = 0; i < nFlagBytes; ++i)
                block.Write(static_cast<unsigned char>(1));
            if (bReserved)
                block.Write(0x12345678u);
            block.End();
        }
        WriteMarkerBlock(file);
        file.Close(true);
    }

    bool Read(eMesh& mesh)
    {
        cFile file;
        EXPECT_TRUE(file.Open("m.msh"));
        bool const bRead = mesh.eMesh::Read(file, &m_pool);
        ExpectMarkerBlock(file);
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"MeshTest", 64 * 1024, 0};
};

TEST_F(MeshBlockTest, DefaultsOfAStaticMesh)
{
    eStaticMesh mesh(nullptr);
    EXPECT_EQ(mesh.m_nSlotCount, 0);
    EXPECT_EQ(mesh.m_nReserved, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.m_fRadius, 0.0f);
    EXPECT_EQ(mesh.m_fPosScale, 128.0f);
    EXPECT_EQ(mesh.m_fInvPosScale, 0.0078125f);
    EXPECT_FALSE(mesh.m_bInstanceColors);
    EXPECT_EQ(mesh.GetType()->GetParentType(), eMesh::Type());
    EXPECT_EQ(eMesh::Type()->GetTypeId(), 14u);
    EXPECT_EQ(eMesh::GetNewFunc(), nullptr);
    EXPECT_STREQ(eStaticMesh::Type()->GetDataDir(), "Meshes");
    EXPECT_STREQ(eStaticMesh::Type()->GetFileExt(), "msh");
    EXPECT_EQ(eStaticMesh::Type()->GetFlags() & 1u, 1u);
}

// Versions 3 to 5 read what they hold and leave the rest; others are
// skipped with the fields unchanged.
TEST_F(MeshBlockTest, VersionsReadWhatTheyHold)
{
    struct Case {
        unsigned int nVersion;
        int nFlagBytes;
        bool bReserved;
        bool bRead;
        bool bFlag;
        uint32_t nReserved;
    } const cases[] = {
        {3, 0, false, true, false, 0xFFFFFFFF}, {4, 1, false, true, true, 0xFFFFFFFF},
        {5, 1, true, true, true, 0x12345678},   {2, 0, false, false, false, 0xFFFFFFFF},
        {6, 1, true, false, false, 0xFFFFFFFF},
    };
    for (Case const& c : cases) {
        Put(c.nVersion, c.nFlagBytes, c.bReserved);
        eStaticMesh mesh(nullptr);
        EXPECT_EQ(Read(mesh), c.bRead) << c.nVersion;
        EXPECT_EQ(mesh.m_nSlotCount, c.bRead ? 7 : 0) << c.nVersion;
        EXPECT_EQ(mesh.m_fRadius, c.bRead ? 2.5f : 0.0f) << c.nVersion;
        EXPECT_EQ(mesh.m_fPosScale, c.bRead ? 64.0f : 128.0f) << c.nVersion;
        EXPECT_EQ(mesh.m_fInvPosScale, c.bRead ? 1.0f / 64.0f : 1.0f / 128.0f) << c.nVersion;
        EXPECT_EQ(mesh.m_bInstanceColors, c.bFlag) << c.nVersion;
        EXPECT_EQ(mesh.m_nReserved, c.nReserved) << c.nVersion;
    }
}

// A version-5 block that ends before the reserved word is refused whole.
TEST_F(MeshBlockTest, ShortBlockLeavesTheFields)
{
    cFile file;
    ASSERT_TRUE(file.Create("m.msh"));
    {
        cWriteBlock block(file, 5);
        eStaticMesh named(nullptr);
        named.cObject::Write(file);
        block.Write(7);
        block.Write(2.5f);
        block.End();
    }
    WriteMarkerBlock(file);
    file.Close(true);

    eStaticMesh mesh(nullptr);
    ASSERT_TRUE(file.Open("m.msh"));
    EXPECT_FALSE(mesh.eMesh::Read(file, &m_pool));
    ExpectMarkerBlock(file);
    file.Close(false);
    EXPECT_EQ(mesh.m_nSlotCount, 0);
    EXPECT_EQ(mesh.m_fRadius, 0.0f);
    EXPECT_EQ(mesh.m_fPosScale, 128.0f);
}

// The written block ends with the flag and then the reserved word, though
// the word is held second; a read gives the six values back.
TEST_F(MeshBlockTest, WrittenBytesAndRoundTrip)
{
    eStaticMesh mesh(nullptr);
    mesh.m_nSlotCount = 3;
    mesh.m_nReserved = 0xA1B2C3D4;
    mesh.m_fRadius = 9.5f;
    mesh.m_fPosScale = 256.0f;
    mesh.m_fInvPosScale = 1.0f / 256.0f;
    mesh.m_bInstanceColors = true;
    {
        cFile file;
        ASSERT_TRUE(file.Create("m.msh"));
        mesh.eMesh::Write(file);
        file.Close(true);
    }
    std::vector<uint8_t> const bytes = m_disc.GetFile("m.msh");
    BigEndianBytes tail;
    tail.U32(3).U32(FloatBits(9.5f)).U32(FloatBits(256.0f)).U32(FloatBits(1.0f / 256.0f)).U8(1).U32(0xA1B2C3D4);
    tail.Bytes({0, 0, 0}).BlockEnd().FileTrailer();
    ASSERT_GE(bytes.size(), tail.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail.Size()), bytes.end()), tail.Get());
    // The version word follows the file header, the begin marker and the end
    // offset.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20), (std::vector<uint8_t>{0, 0, 0, 5}));

    eStaticMesh back(nullptr);
    cFile file;
    ASSERT_TRUE(file.Open("m.msh"));
    ASSERT_TRUE(back.eMesh::Read(file, &m_pool));
    file.Close(true);
    EXPECT_EQ(back.m_nSlotCount, 3);
    EXPECT_EQ(back.m_nReserved, 0xA1B2C3D4u);
    EXPECT_EQ(back.m_fRadius, 9.5f);
    EXPECT_EQ(back.m_fPosScale, 256.0f);
    EXPECT_EQ(back.m_fInvPosScale, 1.0f / 256.0f);
    EXPECT_TRUE(back.m_bInstanceColors);
}

TEST(MeshGroupTest, ManagesMeshes)
{
    eMeshGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 15u);
    EXPECT_EQ(group.GetManagedType(), eMesh::Type());
    EXPECT_STREQ(group.GetDataDirectory(), "Meshes");
    EXPECT_STREQ(group.GetFileExtension(), "msh");
    EXPECT_TRUE(group.IsManagedTypeExternal());
}

} // namespace
