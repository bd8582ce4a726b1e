#include "physics/dynamics/eDynamicFluid.h"

#include "core/cMemPool.h"
#include "physics/dynamics/eDynamicFluidTemplate.h"
#include "physics/dynamics/eFluidVolume.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/RoomWorld.h"
#include "tests/fixtures/physics/FluidFiles.h"
#include "world/eBspTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

mOCS At(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position.Set(x, y, z);
    return frame;
}

class DynamicFluidTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pTemplate.reset(static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&m_pool, nullptr)));
    }
    void TearDown() override
    {
        for (eGeom* pGeom : m_boxes)
            delete pGeom;
        m_pTemplate.reset();
    }
    // A box made and reset by the template, as its owners make it.
    eDynamicFluid* Box()
    {
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, m_pTemplate.get(), &pGeom);
        m_boxes.push_back(pGeom);
        return dcast<eDynamicFluid*>(pGeom);
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"DynamicFluidTest", 256 * 1024, 0};
    Owned<eDynamicFluidTemplate> m_pTemplate;
    std::vector<eGeom*> m_boxes;
};

// The default template: 4 along x, 4 along y, 3 along z; the tree's planes
// and nodes as the box's faces in their order, each point strictly inside
// in the fluid, a point on a face or beyond it not.
TEST_F(DynamicFluidTest, TheDefaultBoxIsFourByFourByThree)
{
    eDynamicFluid* pBox = Box();
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->m_nCullMask, 1);
    EXPECT_NEAR(pBox->m_fRadius, 3.2016f, 0.0001f);
    EXPECT_EQ(pBox->m_fRadius, std::sqrt(2.0f * 2.0f + 2.0f * 2.0f + 1.5f * 1.5f));
    eFluidVolume const* pFluid = pBox->m_pFluidVolume;
    ASSERT_NE(pFluid, nullptr);
    EXPECT_EQ(pFluid->GetOwner(), pBox);
    EXPECT_EQ(pFluid->m_fDensity, 1.0f);
    EXPECT_EQ(pFluid->m_fAddedDrag, 0.0f);
    eBspTree const* pTree = pFluid->GetVolume();
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->GetOwner(), pBox);

    struct Face {
        mVec3 normal;
        float fDist;
        uint8_t nBack;
    } const faces[6] = {
        {{0, 0, 1}, 1.5f, 1},  {{0, 0, -1}, 1.5f, 2}, {{1, 0, 0}, 2.0f, 3},
        {{-1, 0, 0}, 2.0f, 4}, {{0, 1, 0}, 2.0f, 5},  {{0, -1, 0}, 2.0f, 255},
    };
    ASSERT_EQ(pTree->GetNumPlanes(), 6);
    ASSERT_EQ(pTree->GetNumNodes(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        mPlane const& plane = pTree->GetPlane(i);
        EXPECT_EQ(plane.normal.x, faces[i].normal.x);
        EXPECT_EQ(plane.normal.y, faces[i].normal.y);
        EXPECT_EQ(plane.normal.z, faces[i].normal.z);
        EXPECT_EQ(plane.dist, faces[i].fDist);
        EXPECT_EQ(pTree->GetNode(i).m_nPlane, i);
        EXPECT_EQ(pTree->GetNode(i).m_nBack, faces[i].nBack);
        EXPECT_EQ(pTree->GetNode(i).m_nFront, 254);
    }

    struct Point {
        mVec3 p;
        bool bIn;
    } const points[] = {
        {{1.9f, -1.9f, 1.4f}, true}, {{-1.9f, 1.9f, -1.4f}, true}, {{0, 0, 0}, true},      {{0, 0, 1.6f}, false},
        {{0, 0, 1.5f}, false},       {{2.0f, 0, 0}, false},        {{0, -2.1f, 0}, false}, {{0, 0, -1.6f}, false},
    };
    for (Point const& point : points) {
        SCOPED_TRACE(testing::Message() << point.p.x << " " << point.p.y << " " << point.p.z);
        EXPECT_EQ(pFluid->IsPointInside(point.p), point.bIn);
    }
}

// A later reset keeps the first box's tree (it is built only when missing)
// but takes the template's new density, drag and radius.
TEST_F(DynamicFluidTest, ASizeChangeKeepsTheTreeButTakesTheNewParameters)
{
    eDynamicFluid* pBox = Box();
    eBspTree const* pTree = pBox->m_pFluidVolume->GetVolume();
    eFluidVolume const* pFluid = pBox->m_pFluidVolume;
    m_pTemplate->m_fSizeX = 10.0f;
    m_pTemplate->m_fSizeY = 10.0f;
    m_pTemplate->m_fSizeZ = 10.0f;
    m_pTemplate->m_fDensity = 2.0f;
    m_pTemplate->m_fAddedDrag = 0.5f;
    pBox->Reset(&m_pool, true);
    ASSERT_EQ(pBox->m_pFluidVolume, pFluid);
    EXPECT_EQ(pFluid->GetVolume(), pTree);
    EXPECT_EQ(pTree->GetPlane(0).dist, 1.5f);
    EXPECT_FALSE(pFluid->IsPointInside({0, 0, 1.6f}));
    EXPECT_EQ(pFluid->m_fDensity, 2.0f);
    EXPECT_EQ(pFluid->m_fAddedDrag, 0.5f);
    EXPECT_FLOAT_EQ(pBox->m_fRadius, std::sqrt(75.0f));
}

// Without a template the box loses its fluid volume and its radius; the
// next reset with a template builds a fresh one at the template's size.
TEST_F(DynamicFluidTest, WithoutATemplateTheBoxHasNoVolume)
{
    eDynamicFluid* pBox = Box();
    pBox->m_pTemplate = nullptr;
    pBox->Reset(&m_pool, true);
    EXPECT_EQ(pBox->m_fRadius, -1.0f);
    EXPECT_EQ(pBox->m_pFluidVolume, nullptr);
    EXPECT_EQ(pBox->m_nCullMask, 1);

    m_pTemplate->m_fSizeZ = 4.0f;
    pBox->m_pTemplate = m_pTemplate.get();
    pBox->Reset(&m_pool, true);
    ASSERT_NE(pBox->m_pFluidVolume, nullptr);
    EXPECT_TRUE(pBox->m_pFluidVolume->IsPointInside({0, 0, 1.6f}));
}

// A copy owns a fluid volume and tree of its own that answer as the
// source's, and outlives the source; a copy of a box without volume has
// none until its reset builds one.
TEST_F(DynamicFluidTest, CopiesOwnTheirFluidVolume)
{
    eDynamicFluid* pBox = Box();
    pBox->m_fOpacityScale = 0.5f;
    auto* pCopy = static_cast<eDynamicFluid*>(pBox->Copy(&m_pool, nullptr));
    ASSERT_NE(pCopy, nullptr);
    m_boxes.push_back(pCopy);
    EXPECT_EQ(pCopy->GetTemplate(), m_pTemplate.get());
    EXPECT_EQ(pCopy->m_fRadius, pBox->m_fRadius);
    EXPECT_EQ(pCopy->m_fOpacityScale, 0.5f);
    ASSERT_NE(pCopy->m_pFluidVolume, nullptr);
    EXPECT_NE(pCopy->m_pFluidVolume, pBox->m_pFluidVolume);
    EXPECT_EQ(pCopy->m_pFluidVolume->GetOwner(), pCopy);
    EXPECT_NE(pCopy->m_pFluidVolume->GetVolume(), pBox->m_pFluidVolume->GetVolume());
    m_boxes.erase(m_boxes.begin());
    delete pBox;
    EXPECT_TRUE(pCopy->m_pFluidVolume->IsPointInside({1.9f, -1.9f, 1.4f}));
    EXPECT_FALSE(pCopy->m_pFluidVolume->IsPointInside({0, 0, 1.6f}));

    eDynamicFluid bare(nullptr);
    pCopy->AssignCopy(&bare);
    EXPECT_EQ(pCopy->m_pFluidVolume, nullptr);
    pCopy->m_pTemplate = m_pTemplate.get();
    pCopy->Reset(&m_pool, true);
    ASSERT_NE(pCopy->m_pFluidVolume, nullptr);
    EXPECT_TRUE(pCopy->m_pFluidVolume->IsPointInside({1.9f, -1.9f, 1.4f}));
}

// The block: version 1 around the dynamic geometry's (1) around the
// geometry's (1), nothing else. Version 2, or a nested block of version 2,
// is refused whole and the file goes on after it.
TEST_F(DynamicFluidTest, TheBlockHoldsOnlyTheGeometry)
{
    eDynamicFluid box(nullptr);
    EXPECT_EQ(FluidWritten(m_disc, box), FluidSpelled().Open(1).Open(1).Open(1).Close().Close().Close().Finished());
    EXPECT_TRUE(FluidReadInto(m_disc, box, FluidSpelled().Open(1).Open(1).Open(1).Close().Close().Close().WithMarker(),
                              &m_pool));
    EXPECT_FALSE(FluidReadInto(m_disc, box, FluidSpelled().Open(2).Open(1).Open(1).Close().Close().Close().WithMarker(),
                               &m_pool));
    EXPECT_FALSE(FluidReadInto(m_disc, box, FluidSpelled().Open(1).Open(2).Open(1).Close().Close().Close().WithMarker(),
                               &m_pool));
    EXPECT_EQ(box.m_pFluidVolume, nullptr);
}

// The update only brings the world frame up to date; the box never queues
// a draw record.
TEST_F(DynamicFluidTest, UpdateRefreshesTheFrameAndCullQueuesNothing)
{
    eDynamicFluid* pBox = Box();
    pBox->ApplyLocalToWorld(At(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(pBox->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    pBox->Update(cTimeValue(10));
    EXPECT_FALSE(pBox->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    EXPECT_EQ(pBox->m_localToWorld.position.z, 3.0f);
    eCameraBins bins(0x01, nullptr);
    eCamera camera;
    pBox->Cull(1, camera, camera.m_worldFrustum, &bins, 0, 0, nullptr, 1.0f);
    EXPECT_EQ(bins.GetNumDrawInfos(), 0);
}

// In a room, points go into the box's own frame (here turned a quarter about
// z and moved): the room finds them in the fluid. A box whose fluid volume
// holds no volume, and one reset without template, hold no fluid.
TEST(DynamicFluidRoom, TheRoomTestsPointsInTheBoxFrame)
{
    ThreeRoomWorld rooms;
    rooms.AddToWorld();
    Owned<eDynamicFluidTemplate> pTemplate(
        static_cast<eDynamicFluidTemplate*>(eDynamicFluidTemplate::New(&rooms.m_pool, nullptr)));
    pTemplate->m_fSizeX = 6.0f;
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&rooms.m_pool, nullptr, pTemplate.get(), &pGeom);
    auto* pBox = static_cast<eDynamicFluid*>(pGeom);
    pBox->m_pWorld = &rooms.m_world;
    mOCS frame = At(5.0f, 5.0f, 5.0f);
    frame.right.Set(0.0f, 1.0f, 0.0f);
    frame.forward.Set(-1.0f, 0.0f, 0.0f);
    pBox->ApplyLocalToWorld(frame);
    pBox->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    eRoom const& a = *rooms.m_pA;
    // The box's x (6 long) runs along the world's y.
    EXPECT_TRUE(a.IsPointInFluidVolume({5.0f, 7.5f, 5.0f}));
    EXPECT_FALSE(a.IsPointInFluidVolume({7.5f, 5.0f, 5.0f}));
    EXPECT_TRUE(a.IsPointInFluidVolume({6.5f, 5.0f, 6.0f}));

    pBox->m_pFluidVolume->SetVolume(nullptr);
    EXPECT_FALSE(a.IsPointInFluidVolume({5.0f, 5.0f, 5.0f})) << "a fluid without volume";
    pBox->Reset(&rooms.m_pool, true);
    EXPECT_TRUE(a.IsPointInFluidVolume({5.0f, 5.0f, 5.0f})) << "the reset rebuilt the tree";
    pBox->m_pTemplate = nullptr;
    pBox->Reset(&rooms.m_pool, true);
    EXPECT_FALSE(a.IsPointInFluidVolume({5.0f, 5.0f, 5.0f}));
    delete pBox;
}

} // namespace
