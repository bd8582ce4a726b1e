#include "physics/dynamics/eFluidVolume.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "math/mOCS.h"
#include "physics/collision/eBoxShape.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/physics/FluidFiles.h"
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

// One node over the plane z = 5: below it (behind the plane) is the fluid.
void SpellHalfSpaceTree(FluidSpelled& f)
{
    f.U32(1).U8(0).U8(eBspTree::s_nOutside).U8(eBspTree::s_nInside);
    f.U32(1).F32(0.0f).F32(0.0f).F32(1.0f).F32(5.0f);
}

// A fluid without a volume: the type id of all ones, then density and added
// drag.
TEST_F(FluidVolumeTest, TheBlockHoldsTheVolumeThenDensityThenDrag)
{
    eFluidVolume source(nullptr);
    source.m_fDensity = 1.25f;
    source.m_fAddedDrag = 0.5f;
    std::vector<uint8_t> const spelled = FluidSpelled().Open(1).U32(0xFFFFFFFF).F32(1.25f).F32(0.5f).Close().Finished();
    EXPECT_EQ(FluidWritten(m_disc, source), spelled);

    eFluidVolume read(nullptr);
    read.SetVolume(new (&m_pool) eBspTree(&read));
    ASSERT_TRUE(FluidReadInto(
        m_disc, read, FluidSpelled().Open(1).U32(0xFFFFFFFF).F32(1.25f).F32(0.5f).Close().WithMarker(), &m_pool));
    EXPECT_EQ(read.GetVolume(), nullptr) << "the stored none replaces the volume";
    EXPECT_EQ(read.m_fDensity, 1.25f);
    EXPECT_EQ(read.m_fAddedDrag, 0.5f);
}

// Another version, or a block that ends before the drag, fails; the file
// goes on after the block and the parameters stay as they were.
TEST_F(FluidVolumeTest, OtherVersionsAndShortBlocksFail)
{
    struct Case {
        char const* pName;
        std::vector<uint8_t> bytes;
        bool bDamaged;
    } const cases[] = {
        {"version 0", FluidSpelled().Open(0).U32(0xFFFFFFFF).F32(2.0f).F32(3.0f).Close().WithMarker(), false},
        {"version 2", FluidSpelled().Open(2).U32(0xFFFFFFFF).F32(2.0f).F32(3.0f).Close().WithMarker(), false},
        {"no drag", FluidSpelled().Open(1).U32(0xFFFFFFFF).F32(2.0f).Close().WithMarker(), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eFluidVolume read(nullptr);
        EXPECT_FALSE(FluidReadInto(m_disc, read, c.bytes, &m_pool, true, c.bDamaged));
        EXPECT_EQ(read.m_fDensity, 1.0f);
        EXPECT_EQ(read.m_fAddedDrag, 0.0f);
    }
}

// Old records sit in a block of the room's; the room goes on reading after
// them (here a word 0x5EED). Version 1 holds one more word than version 2:
// each read with the other's layout leaves the record block at the wrong
// place and fails.
TEST_F(FluidVolumeTest, OldRecordsReadTheirVersionsLayout)
{
    struct Case {
        unsigned int nVersion;
        bool bExtraWord;
        bool bPolymorphicNone;
        bool bRead;
    } const cases[] = {
        {1, true, false, true},   {2, false, false, true}, {3, false, true, true},
        {1, false, false, false}, {2, true, false, false}, {4, false, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.nVersion << (c.bExtraWord ? " with" : " without")
                                        << " the extra word");
        FluidSpelled f;
        f.Open(1).Open(c.nVersion);
        if (c.bPolymorphicNone)
            f.U32(0xFFFFFFFF);
        else
            SpellHalfSpaceTree(f);
        f.F32(1.5f).F32(0.25f);
        if (c.bExtraWord)
            f.U32(0xDEADBEEF);
        f.Close().U32(0x5EED).Close();
        m_disc.PutFile("old.bin", f.Finished());

        cFile file;
        ASSERT_TRUE(file.Open("old.bin"));
        eFluidVolume fluid(nullptr);
        bool bRead = false;
        unsigned int nAfter = 0;
        {
            cReadBlock room(file, 1, true);
            bRead = fluid.ReadOld(room);
            room.Read(nAfter);
        }
        bool const bFailed = file.HasFailed();
        file.Close(false);
        if (c.nVersion == 4) {
            // Refused whole: skipped, and the room reads on.
            EXPECT_FALSE(bRead);
            EXPECT_FALSE(bFailed);
            EXPECT_EQ(nAfter, 0x5EEDu);
            continue;
        }
        EXPECT_EQ(bRead && !bFailed, c.bRead);
        EXPECT_EQ(nAfter, 0x5EEDu) << "the room's next word";
        if (!c.bRead)
            continue;
        EXPECT_EQ(fluid.m_fDensity, 1.5f);
        EXPECT_EQ(fluid.m_fAddedDrag, 0.25f);
        if (c.bPolymorphicNone) {
            EXPECT_EQ(fluid.GetVolume(), nullptr);
            continue;
        }
        ASSERT_NE(fluid.GetVolume(), nullptr);
        EXPECT_EQ(fluid.GetVolume()->GetOwner(), &fluid);
        EXPECT_TRUE(fluid.IsPointInside({0.0f, 0.0f, 4.0f}));
        EXPECT_FALSE(fluid.IsPointInside({0.0f, 0.0f, 6.0f}));
    }
}

// The shape test of the forces: a unit box under the surface z = 5 is wholly
// in the fluid (2) and finds the surface; across it, partly (1); above it,
// not (0). The fluid's frame moves the surface. Without a volume, or with a
// tree without nodes, nothing is contained and the surface stays untouched.
TEST_F(FluidVolumeTest, TheShapeTestFindsTheSurfaceAndAFluidWithoutVolumeContainsNothing)
{
    eFluidVolume fluid(nullptr);
    fluid.SetVolume(new (&m_pool) eBspTree(&fluid));
    eBspNode const node{0, eBspTree::s_nOutside, eBspTree::s_nInside};
    mPlane const surface{{0.0f, 0.0f, 1.0f}, 5.0f};
    ASSERT_TRUE(fluid.GetVolume()->Set(1, &node, 1, &surface));
    eBoxShape box(nullptr);
    box.SetHalfExtents({0.5f, 0.5f, 0.5f});
    auto at = [](float x, float y, float z) {
        mOCS frame = mOCS::Identity();
        frame.position.Set(x, y, z);
        return frame;
    };
    struct Case {
        mOCS fluidFrame;
        float fBoxZ;
        int nResult;
        float fSurface;
    } const cases[] = {
        {mOCS::Identity(), 2.0f, 2, 5.0f},      {mOCS::Identity(), 5.0f, 1, 5.0f},
        {mOCS::Identity(), 8.0f, 0, 0.0f},      {at(3.0f, -2.0f, 1.0f), 5.2f, 2, 6.0f},
        {at(0.0f, 0.0f, -2.0f), 3.6f, 0, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fBoxZ);
        mPlane found{{0.0f, 0.0f, 0.0f}, 0.0f};
        EXPECT_EQ(fluid.Contains(c.fluidFrame, &box, at(1.0f, 1.0f, c.fBoxZ), &found), c.nResult);
        if (c.nResult == 0)
            continue;
        EXPECT_FLOAT_EQ(found.normal.z, 1.0f);
        EXPECT_FLOAT_EQ(found.dist, c.fSurface);
    }

    mPlane const untouched{{7.0f, 7.0f, 7.0f}, 7.0f};
    fluid.GetVolume()->Set(0, nullptr, 0, nullptr);
    mPlane found = untouched;
    EXPECT_EQ(fluid.Contains(mOCS::Identity(), &box, at(1.0f, 1.0f, 2.0f), &found), 0) << "a tree without nodes";
    EXPECT_EQ(found.dist, 7.0f);
    fluid.SetVolume(nullptr);
    EXPECT_EQ(fluid.Contains(mOCS::Identity(), &box, at(1.0f, 1.0f, 2.0f), &found), 0) << "no volume";
    EXPECT_EQ(found.dist, 7.0f);
    EXPECT_FALSE(fluid.IsPointInside({1.0f, 1.0f, 2.0f}));
}

} // namespace
