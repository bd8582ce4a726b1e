/*
 * Checks how dynamic geoms hang together as a tree: children sit in a closed sibling ring under
 * their parent, and flags, world frames, culling and opacity all pass along those links. The test
 * geom overrides the cull and the frame update so that each call adds a word to one shared log
 * string, and the log then shows which geoms were visited and in what order. A test that points
 * the static log at its own string must set it back to null before that string dies. The later
 * tests cover the file block and assignment. Most geoms live on the stack with a null owner, so
 * destruction itself has to unlink them from whatever tree they are in.
 */
#include "models/eDynamicGeom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicGeomTemplate.h"
#include "render/eCamera.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dynamic geom that records its culls and world-frame updates in a log.
class TestDynGeom : public eDynamicGeom {
public:
    C_TYPE(TestDynGeom)
    explicit TestDynGeom(cBase* pOwner) : eDynamicGeom(pOwner) {}
    // Left empty because the assignment test copies with operator=; none of the settings it checks
    // can come from here.
    void AssignCopy(cBase const*) override {}
    // Uses none of its arguments, which lets the tests pass null bins and null materials. Only the
    // fact and the order of the call are recorded.
    void Cull(unsigned int, eCamera const&, mFrustum const&, eCameraBins*, unsigned int, int,
              cHandleT<eMaterial> const*, float) const override
    {
        Log("cull ");
    }
    void Draw(eDrawInfo const&) const override {}
    void Update(cTimeValue) override {}
    // Logs before calling the base, so the log shows the order of entry, and still calls the base
    // because the tests also check the resulting frames.
    void UpdateLocalToWorld() override
    {
        Log("update ");
        eDynamicGeom::UpdateLocalToWorld();
    }
    // Joins word, name and a space: "update " for a geom named "top" gives "update top ". With no
    // log set it does nothing, so tests that only look at frames need no string.
    void Log(char const* pWhat) const
    {
        if (s_pLog)
            *s_pLog += std::string(pWhat) + m_name + " ";
    }
    std::string m_name;
    // Shared by all test geoms and not owned. It points at a local string of the running test, so
    // a value left behind would make geoms of a later test write to a dead string.
    static std::string* s_pLog;
};
std::string* TestDynGeom::s_pLog = nullptr;
C_TYPE_DEFINE(TestDynGeom, eDynamicGeom, .m_nTypeId = 763);

// Adds no behaviour. It exists to be a geom whose type derives from TestDynGeom, so that a cull
// asking for exactly TestDynGeom can be shown to pass it over.
class TestDynGeomB : public TestDynGeom {
public:
    C_TYPE(TestDynGeomB)
    explicit TestDynGeomB(cBase* pOwner) : TestDynGeom(pOwner) {}
};
C_TYPE_DEFINE(TestDynGeomB, TestDynGeom, .m_nTypeId = 764);

// The smallest template a geom can point at. Culling and opacity both depend on having one: a geom
// without it is not culled, and its opacity is 0.
class TestDynTemplate : public eDynamicGeomTemplate {
public:
    C_TYPE(TestDynTemplate)
    explicit TestDynTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner) {}
    cType const* GetInstanceType() const override { return TestDynGeom::Type(); }
    void AssignCopy(cBase const*) override {}
};
C_TYPE_DEFINE(TestDynTemplate, eDynamicGeomTemplate, .m_nTypeId = 765);

mOCS At(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position.Set(x, y, z);
    return frame;
}

// Turned a quarter about Z: right is +Y, forward is -X.
mOCS TurnedAt(float x, float y, float z)
{
    // Starts from At for the position, then replaces all three axes. A local offset of (1, 0, 0)
    // below such a frame therefore moves along world +Y.
    mOCS frame = At(x, y, z);
    frame.right.Set(0, 1, 0);
    frame.forward.Set(-1, 0, 0);
    frame.up.Set(0, 0, 1);
    return frame;
}

// Compares the position only. The tolerance absorbs the rounding that comes from composing and
// inverting turned frames; axes are checked separately where they matter.
void ExpectAt(mOCS const& frame, float x, float y, float z)
{
    EXPECT_NEAR(frame.position.x, x, 1e-5f);
    EXPECT_NEAR(frame.position.y, y, 1e-5f);
    EXPECT_NEAR(frame.position.z, z, 1e-5f);
}

// Lists the children in ring order, starting with the first child, and checks the links on the
// way. A parent without children gives an empty list.
std::vector<eDynamicGeom*> Ring(eDynamicGeom const& parent)
{
    std::vector<eDynamicGeom*> ring;
    eDynamicGeom* pFirst = parent.GetFirstChild();
    for (eDynamicGeom* p = pFirst; p; p = p->GetNextSibling()) {
        ring.push_back(p);
        // Every forward link must be matched by the back link of the neighbour. For a single child
        // both links lead to itself.
        EXPECT_EQ(p->GetNextSibling()->GetPrevSibling(), p);
        // The walk ends where the ring closes. The size limit stops it after nine entries, so a
        // ring that never returns to its first child fails the comparison instead of hanging the
        // test.
        if (p->GetNextSibling() == pFirst || ring.size() > 8)
            break;
    }
    return ring;
}

class DynamicGeomTest : public testing::Test {
protected:
    // The list of geoms waiting for an update is static and outlives each test. Emptying it here
    // keeps entries from one test out of the next.
    void TearDown() override { eGeom::CleanNeedsUpdateList(); }
};

TEST_F(DynamicGeomTest, ConstructionAndRegistration)
{
    TestDynGeom geom(nullptr);
    EXPECT_EQ(geom.GetDynamicGeomFlags(), 0x10u);
    EXPECT_EQ(geom.GetSubObject(), -1);
    EXPECT_EQ(geom.m_fOpacityScale, 1.0f);
    EXPECT_EQ(geom.m_lightColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(geom.GetParent(), nullptr);
    EXPECT_EQ(geom.GetFirstChild(), nullptr);
    // 0xE0 means that 0x20, 0x40 and 0x80 are set. The flag table in
    // AddChildPassesTheParentsFlagsDown takes this as the child's starting value.
    EXPECT_EQ(geom.GetGeomFlags(), 0xE0u);
    EXPECT_EQ(geom.GetSubObjectIndex(cName(), 3), -1);
    cType const* pType = eDynamicGeom::Type();
    EXPECT_EQ(pType->GetTypeId(), 23u);
    EXPECT_EQ(pType->GetParentType(), eGeom::Type());
    EXPECT_EQ(pType->GetNewFunc(), nullptr);
}

TEST_F(DynamicGeomTest, ChildrenFormARingInAttachOrder)
{
    TestDynGeom parent(nullptr), other(nullptr), a(nullptr), b(nullptr), c(nullptr);
    parent.AddChild(&a, 1);
    parent.AddChild(&b, 2);
    parent.AddChild(&c, 3);
    EXPECT_EQ(Ring(parent), (std::vector<eDynamicGeom*>{&a, &b, &c}));
    // The last child leads back to the first, not to null, so a loop over siblings has to compare
    // with the first child to end.
    EXPECT_EQ(c.GetNextSibling(), &a);

    // Attached again to its parent: nothing changes, not even the index.
    parent.AddChild(&b, 7);
    EXPECT_EQ(b.GetSubObject(), 2);
    EXPECT_EQ(Ring(parent), (std::vector<eDynamicGeom*>{&a, &b, &c}));

    // Removing the first child must move the parent's first pointer on to b, and must clear a's
    // own links and index, so that a can be attached again as if new.
    a.Detach();
    EXPECT_EQ(parent.GetFirstChild(), &b);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(a.GetNextSibling(), nullptr);
    EXPECT_EQ(a.GetSubObject(), -1);

    // Moved to another parent: it leaves the first ring.
    other.AddChild(&c, 4);
    // No Detach was called for c: AddChild on the new parent takes it out of the old ring itself.
    // With a gone too, b is left alone and becomes its own neighbour.
    EXPECT_EQ(Ring(parent), (std::vector<eDynamicGeom*>{&b}));
    EXPECT_EQ(b.GetNextSibling(), &b);
    EXPECT_EQ(c.GetParent(), &other);
    b.Detach();
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
}

// A geom attached below itself or one of its descendants would close a ring:
// refused, the tree stays as it was, and the flag hand-down, the frame walks
// and the attached cull end.
TEST_F(DynamicGeomTest, AttachingBelowADescendantIsRefused)
{
    // The chain is top, middle, bottom. The cases try a grandparent, a parent at either level, and
    // a geom below itself.
    TestDynGeom top(nullptr), middle(nullptr), bottom(nullptr);
    top.m_name = "top";
    middle.m_name = "middle";
    bottom.m_name = "bottom";
    top.AddChild(&middle, 1);
    middle.AddChild(&bottom, 2);
    struct Case {
        eDynamicGeom* pParent;
        eDynamicGeom* pChild;
    } const cases[] = {{&bottom, &top}, {&bottom, &middle}, {&middle, &top}, {&top, &top}};
    // The index 5 differs from the 1 and 2 in use, so an attach that stopped halfway would show in
    // middle's index as well as in the links.
    for (Case const& c : cases) {
        c.pParent->AddChild(c.pChild, 5);
        EXPECT_EQ(top.GetParent(), nullptr);
        EXPECT_EQ(middle.GetParent(), &top);
        EXPECT_EQ(middle.GetSubObject(), 1);
        EXPECT_EQ(bottom.GetParent(), &middle);
        EXPECT_EQ(bottom.GetFirstChild(), nullptr);
        EXPECT_EQ(Ring(top), std::vector<eDynamicGeom*>{&middle});
        EXPECT_EQ(Ring(middle), std::vector<eDynamicGeom*>{&bottom});
    }

    std::string log;
    TestDynGeom::s_pLog = &log;
    top.ApplyLocalToWorld(At(1, 2, 3));
    // Only top was placed, yet the mark has to reach bottom two levels down; otherwise its world
    // frame would stay stale.
    EXPECT_TRUE(bottom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    top.UpdateLocalToWorldRecurse();
    EXPECT_EQ(log, "update top update middle update bottom ");
    ExpectAt(bottom.GetLocalToWorld(), 1, 2, 3);
    log.clear();
    TestDynTemplate geomTemplate(nullptr);
    // CullAttached passes over geoms without a template, so all three need one for the walk to
    // show in the log.
    top.m_pTemplate = middle.m_pTemplate = bottom.m_pTemplate = &geomTemplate;
    eCamera camera;
    top.CullAttached(TestDynGeom::Type(), 1, camera, camera.m_worldFrustum, nullptr, 0, 0, nullptr, 1.0f);
    EXPECT_EQ(log, "cull top cull middle cull bottom ");
    TestDynGeom::s_pLog = nullptr;

    // Detached, the former top may go below the former bottom.
    middle.Detach();
    // Legal now, because top has lost middle and is no longer above bottom. The chain becomes
    // middle, bottom, top.
    bottom.AddChild(&top, 3);
    EXPECT_EQ(top.GetParent(), &bottom);
    top.Detach();
    bottom.Detach();
}

// The child's flags after AddChild, from 0xE0, by the parent's flags:
// 0x01, 0x02, 0x08 as the parent's; 0x04 set; 0x10 only with the parent's;
// 0x20 to 0x80 lost where the parent lacks them.
TEST_F(DynamicGeomTest, AddChildPassesTheParentsFlagsDown)
{
    struct Case {
        unsigned int m_nParent;
        bool m_bKeepWorld;
        unsigned int m_nChild;
    };
    // For parent 0x21 the child keeps 0x20, loses 0x40 and 0x80, takes 0x01 and gets 0x04, which
    // gives 0x25. In the row with the kept world bit the parent's 0x01 is not taken, so only 0x04
    // remains.
    Case const cases[] = {
        {0x00, false, 0x04}, {0xFA, false, 0xFE}, {0x21, false, 0x25},
        {0x13, false, 0x17}, {0x01, true, 0x04},  {0xC8, false, 0xCC},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.m_nParent << " keep " << c.m_bKeepWorld);
        TestDynGeom parent(nullptr), child(nullptr);
        // The second mask is the complement of the first within the low byte, so the parent ends
        // with exactly the value in the table whatever it was constructed with.
        parent.SetGeomFlagsOnOff(c.m_nParent, ~c.m_nParent & 0xFF);
        ASSERT_EQ(parent.GetGeomFlags(), c.m_nParent);
        if (c.m_bKeepWorld)
            child.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_KEEP_WORLD, 0);
        // Cleared first, so that finding it set afterwards proves that AddChild set it.
        child.SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
        parent.AddChild(&child, 0);
        EXPECT_EQ(child.GetGeomFlags(), c.m_nChild);
        EXPECT_TRUE(child.GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    }
}

TEST_F(DynamicGeomTest, FlagChangesTravelDownTheTreeExceptAKeptWorldBit)
{
    TestDynGeom root(nullptr), child(nullptr), grandchild(nullptr), keeper(nullptr);
    // The keeper refuses only the world bit. Other changes, such as the collide bit below, still
    // reach it.
    keeper.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_KEEP_WORLD, 0);
    root.AddChild(&child, 0);
    child.AddChild(&grandchild, 0);
    root.AddChild(&keeper, 0);
    root.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
    EXPECT_TRUE(grandchild.GetGeomFlags() & eGeom::FLAG_COLLIDE);
    EXPECT_TRUE(grandchild.GetGeomFlags() & eGeom::FLAG_IN_WORLD);
    EXPECT_TRUE(keeper.GetGeomFlags() & eGeom::FLAG_COLLIDE);
    EXPECT_FALSE(keeper.GetGeomFlags() & eGeom::FLAG_IN_WORLD);
    root.SetGeomFlagsOnOff(0, eGeom::FLAG_COLLIDE);
    EXPECT_FALSE(grandchild.GetGeomFlags() & eGeom::FLAG_COLLIDE);
}

TEST_F(DynamicGeomTest, WorldFramesComposeThroughTheParent)
{
    TestDynGeom parent(nullptr), child(nullptr), follower(nullptr);
    parent.ApplyLocalToWorld(TurnedAt(10, 0, 0));
    parent.AddChild(&child, 0);
    parent.AddChild(&follower, 0);
    follower.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_POSITION_ONLY, 0);
    child.m_localFrame = At(1, 0, 0);
    follower.m_localFrame = At(1, 0, 0);
    parent.UpdateLocalToWorldRecurse();
    // The parent's right axis is +Y, so the child's local step of 1 along X lands at (10, 0, 0) +
    // (0, 1, 0).
    ExpectAt(child.m_localToWorld, 10, 1, 0);
    EXPECT_NEAR(child.m_localToWorld.right.y, 1.0f, 1e-6f);
    // Only the parent's position: the local offset is not turned.
    ExpectAt(follower.m_localToWorld, 11, 0, 0);
    EXPECT_EQ(follower.m_localToWorld.right.x, 1.0f);

    // A world placement is stored relative to the parent.
    child.ApplyLocalToWorld(At(10, 3, 0));
    // The offset from the parent is (0, 3, 0), which is 3 along the parent's right axis, hence
    // local (3, 0, 0).
    ExpectAt(child.m_localFrame, 3, 0, 0);
    EXPECT_TRUE(child.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    mOCS frame;
    // The child is still marked for update here. Asking for the frame has to bring it up to date
    // first, with no update call by the test.
    child.GetSubObjectToWorld(5, &frame);
    ExpectAt(frame, 10, 3, 0);

    // Moving the parent marks the children and they follow.
    parent.ApplyLocalToWorld(TurnedAt(0, 0, 5));
    EXPECT_TRUE(child.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE);
    child.GetSubObjectToWorld(0, &frame);
    ExpectAt(frame, 0, 3, 5);
}

TEST_F(DynamicGeomTest, DetachingKeepsTheWorldPlacement)
{
    TestDynGeom parent(nullptr), child(nullptr);
    parent.ApplyLocalToWorld(TurnedAt(10, 0, 0));
    parent.AddChild(&child, 2);
    child.m_localFrame = At(1, 0, 0);
    // The local frame is written directly and no update is run, so Detach must compose it with the
    // parent itself: (1, 0, 0) becomes (10, 1, 0), and the right axis of length 2 comes out as (0,
    // 1, 0).
    child.m_localFrame.right.Set(2, 0, 0); // a scaled basis is orthonormalised
    child.Detach();
    ExpectAt(child.m_localFrame, 10, 1, 0);
    EXPECT_NEAR(child.m_localFrame.right.y, 1.0f, 1e-5f);
    EXPECT_NEAR(child.m_localFrame.right.x, 0.0f, 1e-5f);
    mOCS frame;
    child.GetSubObjectToWorld(0, &frame);
    ExpectAt(frame, 10, 1, 0);
}

TEST_F(DynamicGeomTest, DestroyingEitherSideDetaches)
{
    TestDynGeom parent(nullptr), stays(nullptr);
    {
        TestDynGeom goes(nullptr);
        parent.AddChild(&goes, 0);
        parent.AddChild(&stays, 0);
    }
    // The first child left its scope while attached. Its destructor must close the ring around the
    // one that stays.
    EXPECT_EQ(Ring(parent), (std::vector<eDynamicGeom*>{&stays}));
    TestDynGeom child(nullptr);
    // Allocated from a pool so that the parent can be destroyed in the middle of the test. The
    // child lives on the stack and survives: it is unlinked and keeps its world place, (4, 0, 0) +
    // (0, 1, 0).
    TestDynGeom* pGone = new (TestRecordPool()) TestDynGeom(nullptr);
    pGone->ApplyLocalToWorld(At(4, 0, 0));
    pGone->AddChild(&child, 0);
    child.m_localFrame = At(0, 1, 0);
    delete pGone;
    EXPECT_EQ(child.GetParent(), nullptr);
    ExpectAt(child.m_localFrame, 4, 1, 0);
}

TEST_F(DynamicGeomTest, RecursiveUpdateIsPreOrderDepthFirst)
{
    std::string log;
    TestDynGeom::s_pLog = &log;
    TestDynGeom root(nullptr), a(nullptr), a1(nullptr), b(nullptr);
    root.m_name = "root";
    a.m_name = "a";
    a1.m_name = "a1";
    b.m_name = "b";
    root.AddChild(&a, 0);
    a.AddChild(&a1, 0);
    root.AddChild(&b, 0);
    // Drops whatever attaching may have logged, so the text below comes from the recursive update
    // alone.
    log.clear();
    root.UpdateLocalToWorldRecurse();
    TestDynGeom::s_pLog = nullptr;
    // A parent comes before its children because their frames are composed from its frame, and a1
    // comes before b because each branch is finished before the next sibling.
    EXPECT_EQ(log, "update root update a update a1 update b ");
}

TEST_F(DynamicGeomTest, CullAttachedTakesTheExactTypeAndSkipsSelfCulledGeoms)
{
    std::string log;
    TestDynTemplate geomTemplate(nullptr);
    TestDynGeom root(nullptr), child(nullptr), alone(nullptr), belowAlone(nullptr), bare(nullptr);
    TestDynGeomB derived(nullptr);
    struct Named {
        TestDynGeom* m_pGeom;
        char const* m_pName;
    };
    // Named holds pointers, so the loop's copies still change the real geoms. "bare" is left out
    // and so has no template.
    for (Named n : {Named{&root, "root"}, Named{&child, "child"}, Named{&alone, "alone"}, Named{&belowAlone, "below"},
                    Named{&derived, "derived"}}) {
        n.m_pGeom->m_name = n.m_pName;
        n.m_pGeom->m_pTemplate = &geomTemplate;
    }
    bare.m_name = "bare";
    alone.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_CULLED_ALONE, 0);
    root.AddChild(&child, 0);
    root.AddChild(&derived, 0);
    root.AddChild(&alone, 0);
    root.AddChild(&bare, 0);
    alone.AddChild(&belowAlone, 0);
    eGeom::CleanNeedsUpdateList();

    eCamera camera;
    mFrustum const& frustum = camera.m_worldFrustum;
    TestDynGeom::s_pLog = &log;
    root.CullAttached(TestDynGeom::Type(), 1, camera, frustum, nullptr, 0, 0, nullptr, 1.0f);
    // Four rules show here: derived has another type, alone is flagged as culled by itself and
    // bare has no template, so these are skipped, yet the walk still goes on below alone.
    EXPECT_EQ(log, "cull root cull child cull below ");
    log.clear();
    root.CullAttached(TestDynGeomB::Type(), 1, camera, frustum, nullptr, 0, 0, nullptr, 1.0f);
    EXPECT_EQ(log, "cull derived ");
    log.clear();
    // Every geom here derives from eDynamicGeom and none is exactly that type, so nothing is
    // culled.
    root.CullAttached(eDynamicGeom::Type(), 1, camera, frustum, nullptr, 0, 0, nullptr, 1.0f);
    EXPECT_EQ(log, "");
    TestDynGeom::s_pLog = nullptr;
}

// Opacity with the fade distance D = 10 and radius r = 2 (fades from 12 to
// 16), seen from a perspective camera at distance d along X.
TEST_F(DynamicGeomTest, OpacityFadesFromDPlusRToDPlusThreeR)
{
    TestDynTemplate geomTemplate(nullptr);
    geomTemplate.m_fFadeDistance = 10.0f;
    TestDynGeom geom(nullptr);
    geom.m_pTemplate = &geomTemplate;
    // The radius that counts is 1 scaled by 2, so r = 2.
    geom.m_fRadius = 1.0f;
    geom.m_fScale = 2.0f;
    geom.m_fOpacityScale = 0.5f;
    eCamera camera;
    ASSERT_FALSE(camera.IsOrtho());
    struct Case {
        float m_fDistance;
        float m_fOpacity;
    };
    // Between 12 and 16 the factor is (16 - d) / 4: at 14 it is 0.5 and at 15 it is 0.25. The
    // result is then multiplied by the 0.8 passed in and the geom's own 0.5, so 14 gives 0.2.
    for (Case c : {Case{0, 1}, Case{12, 1}, Case{14, 0.5f}, Case{15, 0.25f}, Case{16, 0}, Case{40, 0}}) {
        SCOPED_TRACE(c.m_fDistance);
        camera.m_cameraToWorld = At(c.m_fDistance, 0, 0);
        EXPECT_NEAR(geom.GetOpacity(camera, 0.8f), c.m_fOpacity * 0.8f * 0.5f, 1e-6f);
    }
    // The field-of-view scalar stretches the distance.
    camera.m_cameraToWorld = At(7, 0, 0);
    camera.m_fFOVScale = 2.0f;
    // Distance 7 counts as 14, the middle of the fade, which gives 0.5 before the geom's own scale
    // of 0.5.
    EXPECT_NEAR(geom.GetOpacity(camera, 1.0f), 0.5f * 0.5f, 1e-6f);
    camera.m_fFOVScale = 1.0f;

    // An unset (negative) radius or none at all keeps the opacity inside
    // [0, 1].
    for (float fRadius : {-1.0f, 0.0f}) {
        SCOPED_TRACE(fRadius);
        geom.m_fRadius = fRadius;
        geom.m_fOpacityScale = 1.0f;
        // Radius 0 puts both ends of the fade at 10, leaving no width to divide by, and a scaled
        // radius of -2 puts the start at 8 and the end at 4. Only the range is checked, not the
        // value.
        for (float fDistance : {0.0f, 9.5f, 10.0f, 11.0f, 100.0f}) {
            camera.m_cameraToWorld = At(fDistance, 0, 0);
            float const fOpacity = geom.GetOpacity(camera, 1.0f);
            EXPECT_GE(fOpacity, 0.0f) << fDistance;
            EXPECT_LE(fOpacity, 1.0f) << fDistance;
        }
    }
}

TEST_F(DynamicGeomTest, OpacityWithoutTemplateOrthographicAndAttached)
{
    TestDynTemplate geomTemplate(nullptr);
    TestDynGeom parent(nullptr), child(nullptr);
    parent.m_fRadius = 1.0f;
    eCamera camera;
    camera.m_cameraToWorld = At(100, 0, 0);
    EXPECT_EQ(parent.GetOpacity(camera, 1.0f), 0.0f) << "no template";

    parent.m_pTemplate = &geomTemplate;
    EXPECT_EQ(parent.GetOpacity(camera, 1.0f), 0.0f) << "far away";
    camera.SetOrtho(10.0f);
    ASSERT_TRUE(camera.IsOrtho());
    parent.m_fOpacityScale = 0.5f;
    // In an orthographic view distance no longer counts. The camera is still 100 away, but the
    // result is simply 0.5 * 0.6.
    EXPECT_EQ(parent.GetOpacity(camera, 0.6f), 0.3f);

    // An attachment fades with its templated parent, whatever its own.
    parent.AddChild(&child, 0);
    child.m_fOpacityScale = 0.5f;
    // The child has no template, which alone would give 0. Its own 0.5 is multiplied by the
    // parent's 0.5 instead.
    EXPECT_FLOAT_EQ(child.GetOpacity(camera, 1.0f), 0.25f);
}

TEST(DynamicGeomBlock, VersionOneAroundTheGeomBlock)
{
    TestDisc disc;
    struct Case {
        unsigned int m_nOuter;
        unsigned int m_nInner;
    };
    // Only version 1 in both blocks reads. The marker is checked in the refused cases too, so Read
    // must leave the file behind the outer block even when it fails.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.m_nOuter << "/" << c.m_nInner);
        {
            cFile file;
            ASSERT_TRUE(file.Create("d.bin"));
            {
                cWriteBlock outer(file, c.m_nOuter);
                cWriteBlock inner(file, c.m_nInner);
                inner.End();
                outer.End();
            }
            WriteMarkerBlock(file);
            file.Close(false);
        }
        cFile file;
        ASSERT_TRUE(file.Open("d.bin"));
        TestDynGeom geom(nullptr);
        EXPECT_EQ(geom.Read(file, TestRecordPool()), c.m_nOuter == 1 && c.m_nInner == 1);
        ExpectMarkerBlock(file);
        file.Close(false);
    }
    // The writer's form reads back.
    TestDynGeom written(nullptr);
    {
        cFile file;
        ASSERT_TRUE(file.Create("w.bin"));
        written.Write(file);
        file.Close(false);
    }
    std::vector<uint8_t> const bytes = disc.GetFile("w.bin");
    BigEndianBytes expected;
    // The first argument of BlockBegin is the offset of the block's end mark: 8 bytes of file
    // header and two 12-byte block headers put the inner one at 32, and its 4 bytes put the outer
    // one at 36.
    expected.FileHeader().BlockBegin(8 + 12 + 12 + 4, 1).BlockBegin(8 + 12 + 12, 1).BlockEnd().BlockEnd();
    // Only the start of the file is compared, since more follows the blocks. The check keeps the
    // range below inside the array.
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());
}

// A copy takes the settings, never the source's places in rings.
TEST_F(DynamicGeomTest, AssignmentKeepsTheTargetsOwnLinks)
{
    TestDynTemplate geomTemplate(nullptr);
    TestDynGeom parent(nullptr), source(nullptr), child(nullptr), copy(nullptr);
    source.m_pTemplate = &geomTemplate;
    source.m_fRadius = 3.0f;
    source.m_fOpacityScale = 0.25f;
    source.SetDynamicGeomFlagsOnOff(eDynamicGeom::DYN_POSITION_ONLY, 0);
    parent.AddChild(&source, 4);
    source.AddChild(&child, 0);
    source.SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
    source.m_localFrame = At(1, 2, 3);
    // Takes source off the update list, so copy could only be on it afterwards through the
    // assignment.
    eGeom::CleanNeedsUpdateList();

    copy = source;
    EXPECT_EQ(copy.GetTemplate(), &geomTemplate);
    EXPECT_EQ(copy.m_fRadius, 3.0f);
    EXPECT_EQ(copy.m_fOpacityScale, 0.25f);
    EXPECT_TRUE(copy.GetDynamicGeomFlags() & eDynamicGeom::DYN_POSITION_ONLY);
    EXPECT_EQ(copy.m_localFrame.position.z, 3.0f);
    EXPECT_TRUE(copy.GetGeomFlags() & eGeom::FLAG_COLLIDE);
    EXPECT_FALSE(copy.GetGeomFlags() & eGeom::FLAG_IN_WORLD);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(copy.GetFirstChild(), nullptr);
    EXPECT_EQ(copy.GetSubObject(), -1);
    EXPECT_EQ(copy.m_pWorld, nullptr);
    EXPECT_FALSE(copy.IsOnUpdateList());
    EXPECT_EQ(Ring(parent), (std::vector<eDynamicGeom*>{&source}));
}

} // namespace
