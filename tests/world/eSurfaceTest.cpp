/*
 * Tests that eSurface registers its type, starts with fixed defaults, writes an exact byte layout,
 * reads its older block versions and treats its property table as a shared reference. A fixture
 * supplies a disc, a memory pool and a factory with a surface group and a table group. Tests write
 * a surface, or a block built by hand, to the disc, read it into a fresh TestSurface and compare
 * the fields. The factory must exist before tables or registered surfaces are made, and it is torn
 * down while the pool is still alive.
 */
#include "world/eSurface.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurfaceProperty.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The order in which SetUp lists these ids matters: the surface group comes first, so surfaces are
// added through Group(0).
constexpr unsigned int kSurfaceGroup = 58;
constexpr unsigned int kTableGroup = 697;

// The surface class is abstract; the game's surfaces copy through its
// operator=, as this one does. Its objects carry the surface's class id.
class TestSurface : public eSurface {
public:
    explicit TestSurface(cBase* pOwner = nullptr) : eSurface(pOwner) {}
    // A source that is not an eSurface fails the cast and leaves this object unchanged.
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* pSurface = dcast<eSurface const*>(pSource))
            eSurface::operator=(*pSurface);
    }
};

// Gives the raw 32-bit pattern of a float, so that an expected float can be appended as a word:
// 2.0f becomes 0x40000000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class SurfaceTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory.reset(TestFactory::Create(&m_pool, {kSurfaceGroup, kTableGroup})); }
    // Clean needs the live factory, so it runs before the reset. Doing both here, ahead of member
    // destruction, means m_pool still exists.
    void TearDown() override
    {
        m_pFactory->Clean(false);
        m_pFactory.reset();
    }

    bool Read(eSurface& surface, char const* pPath) { return ReadMarkedFile(surface, pPath, &m_pool); }
    // Creates a table in the factory under the GUID (n, 697), so each n names a different table.
    // The caller gets a plain pointer and does not delete it.
    eSurfacePropertyTable* Table(uint32_t n)
    {
        return static_cast<eSurfacePropertyTable*>(
            m_pFactory->CreateObject(eSurfacePropertyTable::Type(), cGUID(n, 697), false, 0, true));
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SurfaceTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

TEST_F(SurfaceTest, RegistrationAndDefaults)
{
    cType const* pType = eSurface::Type();
    EXPECT_EQ(pType->GetTypeId(), 57u);
    EXPECT_EQ(pType->GetParentType(), cObject::Type());
    EXPECT_STREQ(pType->GetDataDir(), "Surfaces");
    EXPECT_STREQ(pType->GetFileExt(), "srf");
    EXPECT_EQ(pType->GetFlags(), 5u);
    // The abstract class has no creation function, which is why the tests construct TestSurface
    // directly.
    EXPECT_EQ(eSurface::GetNewFunc(), nullptr);
    eSurfaceGroup group(nullptr);
    EXPECT_EQ(group.GetType()->GetTypeId(), 58u);
    EXPECT_EQ(group.GetManagedType(), pType);

    TestSurface surface;
    EXPECT_EQ(static_cast<unsigned int>(surface.m_collisionMask), 1u);
    EXPECT_EQ(surface.m_nFlags, 0u);
    EXPECT_EQ(surface.m_propertyTable.m_nHandle, 0u);
    EXPECT_EQ(surface.m_nPropertyIndex, 0u);
    EXPECT_EQ(surface.m_fSlideGravity, 1.0f);
    EXPECT_EQ(surface.m_fSlideMinFall, 5.0f);
    EXPECT_EQ(surface.m_fConveyorHeading, 0.0f);
    EXPECT_EQ(surface.m_fConveyorSpeed, 0.0f);
    EXPECT_EQ(surface.m_nColor, 0xFFA0A0A0u);
}

// The fields follow the object block one after another; a null table is
// all ones.
TEST_F(SurfaceTest, TheBlockInBytes)
{
    // Each field set here differs from its default and from its neighbours, so a skipped or
    // swapped field shows in the bytes. The table handle stays null.
    TestSurface surface;
    surface.m_collisionMask = 0x0F;
    surface.m_nFlags = 0x22;
    surface.m_nColor = 0xFF102030;
    surface.m_nPropertyIndex = 7;
    surface.m_fSlideGravity = 2.0f;
    surface.m_fSlideMinFall = 3.0f;
    surface.m_fConveyorHeading = 90.0f;
    surface.m_fConveyorSpeed = -1.5f;
    WriteMarkedFile("s.srf", [&](cFile& file) { surface.Write(file); });

    BigEndianBytes expected;
    // Header 8, block header 12, the object block from 20 (its end marker
    // at 80), nine words of fields from 84, the end marker at 120.
    expected.FileHeader().BlockBegin(120, 14).BlockBegin(80, 2).BlockBegin(72, 1).U32(20);
    // An empty name: 20 text bytes, then two bytes each for length and hash. They start at 48,
    // after the size word, and end at 72, where the named block's end marker stands.
    for (int i = 0; i < 24; ++i)
        expected.U8(0);
    // The two zero bytes at 76 are padded to 80, the offset given above for the object block's
    // end.
    expected.BlockEnd().U16(0).Pad4().BlockEnd();
    expected.U32(0x0F).U32(0x22).U32(0xFF102030).U32(0xFFFFFFFF).U32(7);
    expected.U32(Bits(2.0f)).U32(Bits(3.0f)).U32(Bits(90.0f)).U32(Bits(-1.5f)).BlockEnd();
    std::vector<uint8_t> const bytes = m_disc.GetFile("s.srf");
    // Stops the test if the file is too short, since the next line copies expected.Size() bytes
    // from it. Later bytes belong to the marker and are not compared.
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    TestSurface read;
    ASSERT_TRUE(Read(read, "s.srf"));
    EXPECT_EQ(static_cast<unsigned int>(read.m_collisionMask), 0x0Fu);
    EXPECT_EQ(read.m_nFlags, 0x22u) << "version 14 carries bit 0x20 in the flags";
    EXPECT_EQ(read.m_nColor, 0xFF102030u);
    EXPECT_EQ(read.m_nPropertyIndex, 7u);
    EXPECT_EQ(read.m_fConveyorHeading, 90.0f);
    EXPECT_EQ(read.m_fConveyorSpeed, -1.5f);
}

// Versions 6 to 14, each with the fields it stores in its order: what a
// version does not store keeps its default.
TEST_F(SurfaceTest, EveryVersionReadsItsFields)
{
    TestSurface object;
    // Runs one version past each end of the supported range, so 5 and 15 must be refused.
    for (unsigned int nVersion = 5; nVersion <= 15; ++nVersion) {
        for (bool bLegacy : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << nVersion << (bLegacy ? ", legacy byte set" : ""));
            WriteMarkedFile("v.srf", [&](cFile& file) {
                cWriteBlock block(file, nVersion);
                // The qualified call writes the object part alone; the surface's own Write would
                // add a whole version 14 block.
                object.cObject::Write(file);
                block.Write(0x3u);
                block.Write(0x4u);
                // These words must be skipped: a reader that took them as fields would get
                // 0xDEAD0000 as the color.
                if (nVersion == 6)
                    for (int i = 0; i < 4; ++i)
                        block.Write(0xDEAD0000u + static_cast<unsigned int>(i));
                block.Write(0xFF010203u);
                // In version 11 the four floats follow these words, so failing to skip them would
                // put 0xBEEF0000 into m_fSlideGravity.
                if (nVersion == 10 || nVersion == 11)
                    for (int i = 0; i < 3; ++i)
                        block.Write(0xBEEF0000u + static_cast<unsigned int>(i));
                if (nVersion >= 12) {
                    cHandle().Write(block);
                    block.Write(9u);
                }
                if (nVersion >= 11)
                    for (float f : {2.0f, 3.0f, 4.0f, 5.0f})
                        block.Write(f);
                // Only version 13 stores this byte; for other versions both passes of the inner
                // loop write the same block.
                if (nVersion == 13)
                    block.Write(static_cast<unsigned char>(bLegacy ? 1 : 0));
                block.End();
            });
            TestSurface surface;
            bool const bKnown = nVersion >= 6 && nVersion <= 14;
            ASSERT_EQ(Read(surface, "v.srf"), bKnown);
            if (!bKnown) {
                // A refused version leaves these fields at their defaults.
                EXPECT_EQ(static_cast<unsigned int>(surface.m_collisionMask), 1u);
                EXPECT_EQ(surface.m_nColor, 0xFFA0A0A0u);
                continue;
            }
            EXPECT_EQ(static_cast<unsigned int>(surface.m_collisionMask), 3u);
            // A set legacy byte turns into flag bit 0x20: 0x4 | 0x20 = 0x24.
            EXPECT_EQ(surface.m_nFlags, nVersion == 13 && bLegacy ? 0x24u : 0x4u);
            EXPECT_EQ(surface.m_nColor, 0xFF010203u);
            EXPECT_EQ(surface.m_nPropertyIndex, nVersion >= 12 ? 9u : 0u);
            bool const bParameters = nVersion >= 11;
            EXPECT_EQ(surface.m_fSlideGravity, bParameters ? 2.0f : 1.0f);
            EXPECT_EQ(surface.m_fSlideMinFall, bParameters ? 3.0f : 5.0f);
            EXPECT_EQ(surface.m_fConveyorHeading, bParameters ? 4.0f : 0.0f);
            EXPECT_EQ(surface.m_fConveyorSpeed, bParameters ? 5.0f : 0.0f);
        }
    }
}

// The table travels as a handle record and resolves to the same table; the
// walk follows it, and a copy shares it.
TEST_F(SurfaceTest, ThePropertyTableIsAReference)
{
    eSurfacePropertyTable* pTable = Table(1);
    ASSERT_NE(pTable, nullptr);
    auto* pSurface = new (&m_pool) TestSurface();
    ASSERT_TRUE(m_pFactory->Group(0)->AddObject(pSurface, cGUID(2, 57), false, false));
    pSurface->m_propertyTable = cHandleT<eSurfacePropertyTable>(pTable);
    // Needs more than 16 bits, so an index cut to 16 bits anywhere on the way would come back as
    // 2.
    pSurface->m_nPropertyIndex = 0x10002;
    WriteMarkedFile("t.srf", [&](cFile& file) { pSurface->Write(file); });

    TestSurface read(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Open("t.srf"));
        ASSERT_TRUE(read.Read(file, &m_pool));
        file.Close(false);
    }
    // Comparing pointers shows that the record found the existing table and did not make a second
    // one.
    EXPECT_EQ(read.m_propertyTable.Get(), pTable);
    EXPECT_EQ(read.m_nPropertyIndex, 0x10002u);

    std::vector<std::pair<cBase*, cBase*>> edges;
    // The callback captures nothing; the list to fill reaches it through the void pointer, so that
    // argument must point to this exact vector type.
    auto record = [](cBase* pFrom, cBase* pTo, void* p) {
        static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->push_back({pFrom, pTo});
    };
    pSurface->VisitReferences(0x0200, nullptr, record, &edges, 0);
    // The starting surface is reported first, with null as its source, then the table with the
    // surface as its source.
    EXPECT_EQ(edges, (std::vector<std::pair<cBase*, cBase*>>{{nullptr, pSurface}, {pSurface, pTable}}));

    // operator= takes every member, the table as the same handle.
    pSurface->m_collisionMask = 0x30;
    pSurface->m_nFlags = 0x08;
    pSurface->m_fSlideGravity = 0.5f;
    pSurface->m_fSlideMinFall = 0.25f;
    // Set directly, while m_nFlags lacks bit 0x20, so the copy is checked for this member
    // separately from the flag bit.
    pSurface->m_nLegacyFlag = 1;
    pSurface->m_fConveyorHeading = 45.0f;
    pSurface->m_fConveyorSpeed = 3.0f;
    pSurface->m_nColor = 0x12345678;
    TestSurface copy;
    copy.AssignCopy(pSurface);
    EXPECT_EQ(static_cast<unsigned int>(copy.m_collisionMask), 0x30u);
    EXPECT_EQ(copy.m_nFlags, 0x08u);
    EXPECT_EQ(copy.m_propertyTable.Get(), pTable);
    EXPECT_EQ(copy.m_nPropertyIndex, 0x10002u);
    EXPECT_EQ(copy.m_fSlideGravity, 0.5f);
    EXPECT_EQ(copy.m_fSlideMinFall, 0.25f);
    EXPECT_EQ(copy.m_nLegacyFlag, 1);
    EXPECT_EQ(copy.m_fConveyorHeading, 45.0f);
    EXPECT_EQ(copy.m_fConveyorSpeed, 3.0f);
    EXPECT_EQ(copy.m_nColor, 0x12345678u);
}

} // namespace
