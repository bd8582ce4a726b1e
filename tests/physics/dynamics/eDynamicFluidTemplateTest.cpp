#include "physics/dynamics/eDynamicFluidTemplate.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "physics/dynamics/eDynamicFluid.h"
#include "physics/dynamics/eFluidVolume.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/physics/FluidFiles.h"
#include "world/eBspTree.h"

#include <gtest/gtest.h>

namespace {

class FluidTemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        eDynamicFluidTemplate const blank(nullptr);
        std::vector<uint8_t> const written = FluidWritten(m_disc, blank);
        // File header (8), the outer block's header (12), then the nested
        // block of the dynamic geometry template up to its end marker.
        uint32_t const nNestedEnd = cLoadBigEndian<uint32_t>(written.data() + 24);
        m_parent.assign(written.begin() + 20, written.begin() + nNestedEnd + 4);
    }
    // A template file of nVersion around the writer's parent block and the
    // given floats.
    FluidSpelled Spelled(unsigned int nVersion, std::vector<float> const& values)
    {
        FluidSpelled f;
        f.Open(nVersion).Raw(m_parent);
        for (float v : values)
            f.F32(v);
        f.Close();
        return f;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"FluidTemplateTest", 256 * 1024, 0};
    std::vector<uint8_t> m_parent;
};

TEST(FluidTemplateType, DefaultsAndTypes)
{
    eDynamicFluidTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 50.0f);
    EXPECT_EQ(t.m_fSizeX, 4.0f);
    EXPECT_EQ(t.m_fSizeY, 4.0f);
    EXPECT_EQ(t.m_fSizeZ, 3.0f);
    EXPECT_EQ(t.m_fDensity, 1.0f);
    EXPECT_EQ(t.m_fAddedDrag, 0.0f);
    EXPECT_EQ(t.GetInstanceType(), eDynamicFluid::Type());
    EXPECT_EQ(eDynamicFluidTemplate::Type()->GetTypeId(), 600u);
    EXPECT_EQ(eDynamicFluidTemplate::Type()->GetParentType(), eDynamicGeomTemplate::Type());
    EXPECT_EQ(eDynamicFluid::Type()->GetTypeId(), 601u);
    EXPECT_EQ(eDynamicFluid::Type()->GetParentType(), eDynamicGeom::Type());
    EXPECT_EQ(eFluidVolume::Type()->GetTypeId(), 603u);
    EXPECT_NE(eDynamicFluid::Type()->GetNewFunc(), nullptr);
}

// Sizes are stored x, y, z but held x, z, y: a file with x 1, y 2, z 3 makes
// a box 1 along x, 2 along y and 3 along z, and the writer gives those
// bytes back.
TEST_F(FluidTemplateTest, TheFileStoresTheSizesXYZ)
{
    ASSERT_EQ(cLoadBigEndian<uint32_t>(m_parent.data() + 8), 2u) << "the parent block's version";
    eDynamicFluidTemplate read(nullptr);
    ASSERT_TRUE(FluidReadInto(m_disc, read, Spelled(1, {1.0f, 2.0f, 3.0f, 1.5f, 0.25f}).WithMarker(), &m_pool));
    EXPECT_EQ(read.m_fSizeX, 1.0f);
    EXPECT_EQ(read.m_fSizeY, 2.0f);
    EXPECT_EQ(read.m_fSizeZ, 3.0f);
    EXPECT_EQ(read.m_fDensity, 1.5f);
    EXPECT_EQ(read.m_fAddedDrag, 0.25f);
    EXPECT_EQ(FluidWritten(m_disc, read), Spelled(1, {1.0f, 2.0f, 3.0f, 1.5f, 0.25f}).Finished());

    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &read, &pGeom);
    auto* pBox = static_cast<eDynamicFluid*>(pGeom);
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(pBox->m_pFluidVolume->IsPointInside({0.4f, 0.9f, 1.4f}));
    EXPECT_FALSE(pBox->m_pFluidVolume->IsPointInside({0.6f, 0.0f, 0.0f}));
    EXPECT_FALSE(pBox->m_pFluidVolume->IsPointInside({0.0f, 1.1f, 0.0f}));
    EXPECT_EQ(pBox->m_pFluidVolume->m_fDensity, 1.5f);
    EXPECT_EQ(pBox->m_pFluidVolume->m_fAddedDrag, 0.25f);
    delete pBox;
}

// Versions 0 and 2, a parent block of version 1 and a block one value short
// are refused: the file goes on after the block and the sizes and
// parameters stay.
TEST_F(FluidTemplateTest, OtherVersionsAndShortBlocksAreRefused)
{
    std::vector<float> const values{7.0f, 8.0f, 9.0f, 2.0f, 1.0f};
    std::vector<uint8_t> oldParent = Spelled(1, values).WithMarker();
    oldParent[28 + 3] = 1;
    struct Case {
        char const* pName;
        std::vector<uint8_t> bytes;
        bool bDamaged;
    } const cases[] = {
        {"version 0", Spelled(0, values).WithMarker(), false},
        {"version 2", Spelled(2, values).WithMarker(), false},
        {"parent version 1", oldParent, false},
        {"no drag", Spelled(1, {7.0f, 8.0f, 9.0f, 2.0f}).WithMarker(), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eDynamicFluidTemplate read(nullptr);
        EXPECT_FALSE(FluidReadInto(m_disc, read, c.bytes, &m_pool, true, c.bDamaged));
        EXPECT_EQ(read.m_fSizeX, 4.0f);
        EXPECT_EQ(read.m_fSizeZ, 3.0f);
        EXPECT_EQ(read.m_fSizeY, 4.0f);
        EXPECT_EQ(read.m_fDensity, 1.0f);
        EXPECT_EQ(read.m_fAddedDrag, 0.0f);
    }
}

// Objects of files copy through their factory; the copy's own part is
// AssignCopy.
TEST_F(FluidTemplateTest, ACopyTakesEveryField)
{
    eDynamicFluidTemplate source(nullptr);
    source.m_fFadeDistance = 12.0f;
    source.m_fSizeX = 1.0f;
    source.m_fSizeZ = 2.0f;
    source.m_fSizeY = 3.0f;
    source.m_fDensity = 4.0f;
    source.m_fAddedDrag = 5.0f;
    Owned<eDynamicFluidTemplate> pCopy(
        static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&source);
    EXPECT_EQ(pCopy->m_fFadeDistance, 12.0f);
    EXPECT_EQ(pCopy->m_fSizeX, 1.0f);
    EXPECT_EQ(pCopy->m_fSizeZ, 2.0f);
    EXPECT_EQ(pCopy->m_fSizeY, 3.0f);
    EXPECT_EQ(pCopy->m_fDensity, 4.0f);
    EXPECT_EQ(pCopy->m_fAddedDrag, 5.0f);
}

} // namespace
