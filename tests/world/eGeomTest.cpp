/*
 * Follows a geometry from a change of transform or flags to its place in the world.
 * ApplyLocalToWorld marks the geometry as needing an update and, if it has a world, puts it on a
 * static update list; CleanNeedsUpdateList empties that list by running the updates, which can
 * move the geometry into one of the world's rings. The tests read the flags, the list, the rings
 * and the located sphere after each step. Further tests cover the reading of nested file blocks, a
 * type record, and destruction while the world is locked.
 */
#include "world/eGeom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "world/eStaticGeom.h"
#include "world/eStaticGeomTemplate.h"
#include "world/eWorld.h"

#include <gtest/gtest.h>

namespace {

// A geometry that counts its updates; the transform it is given is kept.
class CountingGeom : public eStaticGeom {
public:
    CountingGeom() : eStaticGeom(nullptr) {}
    void AssignCopy(cBase const*) override {}
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
    }
    void Draw(eDrawInfo const&) const override {}
    // Counts the call and then runs eGeom's update, because the tests also check the location and
    // flags that the real update leaves behind.
    void UpdateLocalToWorld() override
    {
        ++m_nUpdates;
        eGeom::UpdateLocalToWorld();
    }
    int m_nUpdates = 0;
};

mOCS At(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position.Set(x, y, z);
    return frame;
}

// Counts the members of a circular list. The link is passed as a pointer to member, so one
// function serves both the update list (m_pUpdateNext) and the world's rings (m_pNext). A lone
// member links to itself and gives 1. The walk ends on meeting the head again, so the ring must be
// closed.
int RingSize(eGeom* pHead, eGeom* eGeom::*pNext)
{
    if (!pHead)
        return 0;
    int n = 1;
    for (eGeom* p = pHead->*pNext; p != pHead; p = p->*pNext)
        ++n;
    return n;
}

class GeomTest : public testing::Test {
protected:
    // The update list is static and outlives each test, so it is emptied here for the next one.
    // This happens before m_world is destroyed.
    void TearDown() override { eGeom::CleanNeedsUpdateList(); }
    eWorld m_world;
};

TEST_F(GeomTest, ConstructedOutOfTheWorld)
{
    CountingGeom geom;
    EXPECT_EQ(geom.GetGeomFlags(), 0xE0u);
    EXPECT_EQ(geom.m_fRadius, -1.0f);
    EXPECT_EQ(geom.m_fScale, 1.0f);
    EXPECT_EQ(geom.m_locatedSphere.GetRadius(), -1.0f);
    EXPECT_FALSE(geom.IsOnUpdateList());
    EXPECT_EQ(eStaticGeom::Type()->GetParentType(), eGeom::Type());
    EXPECT_EQ(eGeom::Type()->GetParentType(), cBase::Type());
}

TEST_F(GeomTest, TheSameTransformTwiceQueuesOnce)
{
    CountingGeom a, b;
    // The world is set directly, without switching the geometries into it; having a world is
    // enough for them to be queued.
    a.m_pWorld = b.m_pWorld = &m_world;
    a.ApplyLocalToWorld(At(1, 0, 0));
    b.ApplyLocalToWorld(At(2, 0, 0));
    a.ApplyLocalToWorld(At(1, 0, 0));
    // Three calls leave two members, and a keeps its place at the head although it was applied
    // again last.
    EXPECT_EQ(RingSize(eGeom::s_pFirstUpdate, &eGeom::m_pUpdateNext), 2);
    EXPECT_EQ(eGeom::s_pFirstUpdate, &a);
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(a.m_nUpdates, 1);
    EXPECT_EQ(b.m_nUpdates, 1);
    EXPECT_EQ(eGeom::s_pFirstUpdate, nullptr);
    EXPECT_FALSE(a.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

TEST_F(GeomTest, WithoutAWorldTheFlagIsSetButNothingIsQueued)
{
    CountingGeom geom;
    // Reading the transform brings the geometry up to date and clears the flag, so the flag has to
    // be checked before GetLocalToWorld is called.
    geom.ApplyLocalToWorld(At(1, 2, 3));
    EXPECT_TRUE(geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    EXPECT_EQ(eGeom::s_pFirstUpdate, nullptr);
    EXPECT_EQ(geom.GetLocalToWorld().position.y, 2.0f);
    EXPECT_FALSE(geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
}

TEST_F(GeomTest, SwitchingOnWithoutARadiusLeavesItOutOfEveryRing)
{
    CountingGeom geom;
    geom.m_pWorld = &m_world;
    // The radius is still the constructed -1, so there is no sphere to locate: the flag is set,
    // yet no update runs and no ring takes the geometry.
    geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    EXPECT_TRUE(geom.GetGeomFlags() & eGeom::FLAG_IN_WORLD);
    EXPECT_EQ(m_world.GetGeomRing(), nullptr);
    EXPECT_EQ(geom.m_locatedSphere.GetRadius(), -1.0f);
    EXPECT_EQ(geom.m_nUpdates, 0);
}

TEST_F(GeomTest, SwitchingOnLocatesAtOnceAndOffUnlinks)
{
    CountingGeom geom;
    geom.m_pWorld = &m_world;
    // Radius and scale come before the flag, because switching on locates the geometry immediately
    // with the values it has then. 1.5 x 2 gives 3, and the margin makes it 5.
    geom.m_fRadius = 1.5f;
    geom.m_fScale = 2.0f;
    geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    EXPECT_EQ(geom.m_nUpdates, 1);
    EXPECT_EQ(m_world.GetGeomRing(), &geom);
    // Located with the world radius plus the margin of 2.
    EXPECT_EQ(geom.m_locatedSphere.GetRadius(), 5.0f);
    EXPECT_FALSE(geom.IsOnUpdateList());

    // A move inside the located sphere keeps the ring as it is.
    geom.ApplyLocalToWorld(At(1.0f, 0, 0));
    // At x = 1 the sphere of radius 3 reaches to 4, still within the located 5, so the located
    // centre stays at 0.
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(geom.m_locatedSphere.GetCenter().x, 0.0f);
    EXPECT_EQ(m_world.GetGeomRing(), &geom);
    // A move out of it locates the geometry again.
    geom.ApplyLocalToWorld(At(10.0f, 0, 0));
    // At x = 10 the sphere reaches to 13, beyond 5, so the centre follows. A ring size of 1
    // afterwards shows that the geometry was not linked a second time.
    eGeom::CleanNeedsUpdateList();
    EXPECT_EQ(geom.m_locatedSphere.GetCenter().x, 10.0f);
    EXPECT_EQ(RingSize(m_world.GetGeomRing(), &eGeom::m_pNext), 1);

    // Switched off while queued: off the list, the flag kept.
    geom.ApplyLocalToWorld(At(20.0f, 0, 0));
    // The move to 20 is still pending here. Keeping the flag while leaving the list is what lets
    // the next switching on find the new position.
    geom.SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    EXPECT_EQ(m_world.GetGeomRing(), nullptr);
    EXPECT_FALSE(geom.IsOnUpdateList());
    EXPECT_TRUE(geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    EXPECT_EQ(geom.m_locatedSphere.GetRadius(), -1.0f);
    // And on again: queued and located.
    geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    EXPECT_EQ(m_world.GetGeomRing(), &geom);
    EXPECT_EQ(geom.m_locatedSphere.GetCenter().x, 20.0f);
}

TEST_F(GeomTest, BinGeometryGoesToBinTwoAndLeavesItWhenDestroyed)
{
    {
        CountingGeom geom;
        geom.m_pWorld = &m_world;
        geom.m_fRadius = 1.0f;
        geom.SetGeomFlagsOnOff(eGeom::FLAG_BIN, 0);
        // Adding by hand has no effect while the in-world flag is off; the flag below is what
        // brings the geometry into the bin's ring.
        m_world.AddGeom(&geom, mSphere(geom.m_localToWorld.position, 1.0f));
        EXPECT_EQ(m_world.GetBinRing(eWorld::BIN_DECALS), nullptr) << "not in the world yet";
        geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        EXPECT_EQ(m_world.GetBinRing(eWorld::BIN_DECALS), &geom);
        EXPECT_EQ(m_world.GetGeomRing(), nullptr);
    }
    // The geometry went out of scope while linked, so its destructor must have taken it out, or
    // the ring would name a dead object.
    EXPECT_EQ(m_world.GetBinRing(eWorld::BIN_DECALS), nullptr);
}

TEST_F(GeomTest, LockedWorldDropsTheLocationButClearsTheFlag)
{
    CountingGeom geom;
    geom.m_pWorld = &m_world;
    geom.m_fRadius = 1.0f;
    // Locked before switching on, so the update runs at a time when the rings may not change. The
    // location is dropped, not postponed, as the cleared flag shows.
    m_world.LockWorld(true);
    geom.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    EXPECT_EQ(m_world.GetGeomRing(), nullptr);
    EXPECT_FALSE(geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    m_world.LockWorld(false);
    // The destructor of a geometry in no ring touches nothing.
}

TEST_F(GeomTest, RingsKeepInsertionOrderAndSurviveRemovingTheHead)
{
    CountingGeom a, b, c;
    eGeom* pHead = nullptr;
    // The casts give the braced list a single element type, eGeom*.
    for (eGeom* p : {static_cast<eGeom*>(&a), static_cast<eGeom*>(&b), static_cast<eGeom*>(&c)})
        eWorld::AppendGeom(pHead, p);
    EXPECT_EQ(pHead, &a);
    EXPECT_EQ(a.m_pNext, &b);
    EXPECT_EQ(c.m_pNext, &a);
    EXPECT_EQ(a.m_pPrev, &c);
    // Removing the head passes the role to the next member and clears the removed one's link.
    eWorld::RemoveGeom(pHead, &a);
    EXPECT_EQ(pHead, &b);
    EXPECT_EQ(a.m_pNext, nullptr);
    // Now a is in no ring, and removing it again must leave the other two alone.
    eWorld::RemoveGeom(pHead, &a);
    eWorld::RemoveGeom(pHead, &b);
    eWorld::RemoveGeom(pHead, &c);
    EXPECT_EQ(pHead, nullptr);
}

TEST(WorldCullId, StartsAtOneAndCounts)
{
    // The counter is shared by the whole program and earlier tests may have drawn from it, so the
    // first value is only bounded from below.
    unsigned int const nFirst = eWorld::GetNextCullId();
    EXPECT_GE(nFirst, 1u);
    EXPECT_EQ(eWorld::GetNextCullId(), nFirst + 1);
}

// Blocks of version 1 wrap the parent's; any other version, at either
// level, refuses the whole and leaves the file after the block.
TEST(StaticGeomBlock, InnerVersionTwoIsRefused)
{
    TestDisc disc;
    for (unsigned int nInner : {1u, 2u}) {
        SCOPED_TRACE(nInner);
        {
            cFile file;
            ASSERT_TRUE(file.Create("g.bin"));
            {
                cWriteBlock outer(file, 1);
                cWriteBlock inner(file, nInner);
                // The inner block ends before the outer one that encloses it.
                inner.End();
                outer.End();
            }
            // A marker behind the geometry's block, used below to see where reading stopped.
            cWriteBlock after(file, 9);
            after.End();
            file.Close(true);
        }
        cFile file;
        ASSERT_TRUE(file.Open("g.bin"));
        CountingGeom geom;
        // The outer version is 1 in both rounds, so the inner one alone decides the result.
        EXPECT_EQ(geom.Read(file, nullptr), nInner == 1);
        {
            // Finding the marker in both rounds shows that a refused block is skipped to its end,
            // so whatever follows in the file can still be read.
            cReadBlock after(file, 9, true);
            EXPECT_EQ(after.GetVersion(), 9u);
        }
        file.Close(false);
    }
}

TEST(StaticGeomTemplateType, InheritsTheTemplateFolder)
{
    cType const* pType = eStaticGeomTemplate::Type();
    EXPECT_EQ(pType->GetTypeId(), 33u);
    EXPECT_STREQ(pType->GetDataDir(), "GeomTemplates");
    EXPECT_STREQ(pType->GetFileExt(), "gt");
    EXPECT_EQ(pType->GetFlags(), 5u);
    // With no creation function, the type record itself offers no way to make an instance.
    EXPECT_EQ(pType->GetNewFunc(), nullptr);
}

// A geometry destroyed during a cull cannot leave its ring: a programming
// error that Debug builds report.
TEST_F(GeomTest, DestroyedWhileTheWorldIsLockedAsserts)
{
    // The world's ring keeps naming the destroyed geometry, so this world is
    // never destroyed (it lives in storage of the test).
    alignas(eWorld) unsigned char storage[sizeof(eWorld)];
    // Placement new into the local storage means no destructor runs when the test ends, which
    // would otherwise walk a ring naming a deleted geometry.
    eWorld* pWorld = new (storage) eWorld();
    CountingGeom* pGeom = new (TestRecordPool()) CountingGeom();
    pGeom->m_pWorld = pWorld;
    pGeom->m_fRadius = 1.0f;
    pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    // The geometry must be in the ring before the lock, or its deletion would pass without an
    // assertion.
    ASSERT_EQ(pWorld->GetGeomRing(), pGeom);
    AssertCatcher asserts;
    pWorld->LockWorld(true);
    {
        // Has the locked world but was never switched on, so its destructor has nothing to unlink.
        CountingGeom outside;
        outside.m_pWorld = pWorld;
    }
    EXPECT_EQ(asserts.Count(), 0) << "a geometry in no ring may go";
    delete pGeom;
    EXPECT_EQ(asserts.Count(), 1);
}

// A copy takes the settings and keeps its own place in the world.
TEST_F(GeomTest, AssignmentCopiesSettingsNotPlaces)
{
    CountingGeom source, copy;
    source.m_pWorld = &m_world;
    source.m_fRadius = 2.0f;
    source.m_fScale = 3.0f;
    source.m_nCullMask = 0x81;
    source.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
    source.ApplyLocalToWorld(At(5, 0, 0));
    // The source is both in a ring and queued at this point, so there is a place that the
    // assignment could wrongly carry over.
    ASSERT_TRUE(source.IsOnUpdateList());
    copy = source;
    EXPECT_EQ(copy.m_localToWorld.position.x, 5.0f);
    // The radius with the scale applied, 2 x 3, which shows that both were copied.
    EXPECT_EQ(copy.GetRadius(), 6.0f);
    EXPECT_EQ(copy.m_nCullMask, 0x81);
    // The constructed 0xE0 with 0x02 added.
    EXPECT_EQ(copy.GetGeomFlags(), 0xE2u);
    EXPECT_EQ(copy.m_pWorld, nullptr);
    EXPECT_EQ(copy.m_pNext, nullptr);
    EXPECT_FALSE(copy.IsOnUpdateList());
    EXPECT_EQ(copy.m_locatedSphere.GetRadius(), -1.0f);
    // The ring still has the source alone, so assigning did not link the copy.
    EXPECT_EQ(RingSize(m_world.GetGeomRing(), &eGeom::m_pNext), 1);
}

} // namespace
