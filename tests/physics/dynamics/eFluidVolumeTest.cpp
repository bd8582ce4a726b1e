#include "physics/dynamics/eFluidVolume.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestDisc.h"
#include "world/eBspTree.h"
#include "world/eLightGrid.h"

#include <gtest/gtest.h>

namespace {

class FluidVolumeTest : public testing::Test {
protected:
    bool RoundTrip(cBase const& source, eFluidVolume& target)
    {
        cFile out;
        EXPECT_TRUE(out.Create("f.bin"));
        source.Write(out);
        out.Close(false);
        cFile in;
        EXPECT_TRUE(in.Open("f.bin"));
        bool const bRead = target.Read(in, &m_pool);
        in.Close(false);
        return bRead;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"FluidVolumeTest", 256 * 1024, 0};
};

// The volume read back walks as the source did: points behind the planes
// (the outside mark) are in the fluid. A copy owns a tree of its own.
TEST_F(FluidVolumeTest, TheVolumeReadsBackAndCopiesAreOwned)
{
    eFluidVolume source(nullptr);
    source.SetVolume(new (&m_pool) eBspTree(&source));
    eBspNode const node{0, eBspTree::s_nOutside, eBspTree::s_nInside};
    mPlane const surface{{0.0f, 0.0f, 1.0f}, 5.0f};
    ASSERT_TRUE(source.GetVolume()->Set(1, &node, 1, &surface));
    source.m_fDensity = 1.5f;
    source.m_fAddedDrag = 0.25f;
    eFluidVolume read(nullptr);
    ASSERT_TRUE(RoundTrip(source, read));
    EXPECT_EQ(read.m_fDensity, 1.5f);
    EXPECT_EQ(read.m_fAddedDrag, 0.25f);
    EXPECT_TRUE(read.IsPointInside({0.0f, 0.0f, 4.0f}));
    EXPECT_FALSE(read.IsPointInside({0.0f, 0.0f, 6.0f}));
    EXPECT_EQ(read.GetVolume()->GetOwner(), &read);

    auto* pCopy = static_cast<eFluidVolume*>(source.Copy(&m_pool, nullptr));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy->GetVolume(), source.GetVolume());
    EXPECT_TRUE(pCopy->IsPointInside({0.0f, 0.0f, 4.0f}));
    delete pCopy;
}

// A volume member of another class than a BSP tree is deleted and fails
// the read.
TEST_F(FluidVolumeTest, AVolumeOfAnotherClassFailsTheRead)
{
    struct Holder : eFluidVolume {
        Holder() : eFluidVolume(nullptr) {}
        eLightGrid m_grid{nullptr};
        void Write(cFile& file) const override
        {
            cWriteBlock block(file, 1);
            block.WriteBase(&m_grid);
            block.Write(1.0f);
            block.Write(0.0f);
        }
    } holder;
    eFluidVolume read(nullptr);
    EXPECT_FALSE(RoundTrip(holder, read));
    EXPECT_EQ(read.GetVolume(), nullptr);
}

} // namespace
