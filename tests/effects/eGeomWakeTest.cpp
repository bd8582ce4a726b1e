#include "effects/eGeomWake.h"

#include "tests/fixtures/effects/StripEffectFixture.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A frame at p heading +x (right -y, up +z).
mOCS Heading(mVec3 const& p)
{
    mOCS f = mOCS::Identity();
    f.right = {0.0f, -1.0f, 0.0f};
    f.forward = {1.0f, 0.0f, 0.0f};
    f.up = {0.0f, 0.0f, 1.0f};
    f.position = p;
    return f;
}

// A wake made by its template with the test material, in room A of the
// three-room world over a floor at height 0 (x and y from 0.5 to 9.5),
// starting at (2, 5, 0) heading +x.
class WakeTest : public StripInstanceTest<eGeomWakeTemplate> {
protected:
    void SetUp() override
    {
        StripInstanceTest::SetUp();
        m_pScene = std::make_unique<CollisionWalkScene>();
        m_pFloorSurface = m_pScene->AddSurface(1, 0);
        m_pFloor = AddFloor(0.0f, m_pFloorSurface);
    }
    void TearDown() override
    {
        // The wake leaves the scene's world before the world goes.
        delete m_pGeom;
        m_pGeom = nullptr;
        m_pScene.reset();
        StripInstanceTest::TearDown();
    }

    eStaticModel* AddFloor(float z, eSurface* pSurface)
    {
        eMeshShape shape(nullptr);
        mVec3 const at(5.0f, 5.0f, z);
        BuildMesh(shape, Around(Floor(0.5f, 0.5f, 9.5f, 9.5f, z), at));
        return m_pScene->AddStaticModel(at, m_pScene->ReadStaticMesh(shape), 7.0f, m_pScene->AddSurfaceSet({pSurface}));
    }
    eGeomWake& Wake()
    {
        if (!m_pGeom) {
            eGeomTemplate::CreateAndResetInstance(&m_pool, nullptr, &m_template, &m_pGeom);
            m_pGeom->ApplyLocalToWorld(Heading({2.0f, 5.0f, 0.0f}));
            m_pGeom->m_pWorld = &m_pScene->World();
            m_pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
            eGeom::CleanNeedsUpdateList();
        }
        return *static_cast<eGeomWake*>(m_pGeom);
    }
    void Remake()
    {
        delete m_pGeom;
        m_pGeom = nullptr;
    }
    void StepTo(mVec3 const& p, int nTicks = 10)
    {
        Wake().ApplyLocalToWorld(Heading(p));
        Wake().Update(cTimeValue(nTicks));
    }
    // nUpdates moving updates along +x, 0.2 apart, from x0.
    void Run(int nUpdates, float x0 = 2.0f)
    {
        for (int i = 0; i < nUpdates; ++i)
            StepTo({x0 + 0.2f * static_cast<float>(i), 5.0f, 0.0f});
    }
    eGeomWakeSegment const& Segment(int i) { return Wake().m_segments[i]; }
    eGeomWakeParticle const& Particle(int nSegment, int i) { return Segment(nSegment).m_particles[i]; }

    std::unique_ptr<CollisionWalkScene> m_pScene;
    WalkSurface* m_pFloorSurface = nullptr;
    eStaticModel* m_pFloor = nullptr;
};

// Over the floor at 0, with the position between about -0.1 and 0.1, each
// particle lies 0.02 above it, its up row the floor's normal; above 0.1 the
// probe (from 0.1 above, 0.2 long) misses and no wake is laid.
TEST_F(WakeTest, ParticlesLieJustAboveTheFloorWithinTheProbesReach)
{
    for (float fHeight : {-0.05f, 0.0f, 0.05f, 0.09f}) {
        SCOPED_TRACE(fHeight);
        Remake();
        StepTo({2.0f, 5.0f, fHeight});
        StepTo({2.2f, 5.0f, fHeight});
        ASSERT_EQ(Wake().m_nCurrentSegment, 0);
        ASSERT_EQ(Segment(0).m_nLiveCount, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Particle(0, i).frame.position.z, 0.02f, 1e-5f);
            ExpectNearVec(Particle(0, i).frame.up, {0.0f, 0.0f, 1.0f});
        }
        // forward = unit(n x right), right = n x forward.
        ExpectNearVec(Particle(0, 0).frame.forward, {1.0f, 0.0f, 0.0f});
        ExpectNearVec(Particle(0, 0).frame.right, {0.0f, 1.0f, 0.0f});
    }
    Remake();
    StepTo({2.0f, 5.0f, 0.15f});
    StepTo({2.2f, 5.0f, 0.15f});
    EXPECT_EQ(Wake().m_nCurrentSegment, -1);
    for (int i = 0; i < Wake().m_segments.GetSize(); ++i)
        EXPECT_EQ(Segment(i).m_nLiveCount, 0);
}

// Steady motion inserts 2 particles per update (the head and one probed
// half-way point); the live count grows by one per update up to 18
// (capacity 20 less 2 inserts). The first particle has along -4.0, values
// grow towards the head by distance / texture length, and all drop by 1.0
// whenever the oldest live one passes 0.02.
TEST_F(WakeTest, SteadyMotionGrowsToEighteenWithAlongValuesKeptSmall)
{
    StepTo({2.0f, 5.0f, 0.0f});
    EXPECT_EQ(Segment(0).m_nLiveCount, 1);
    EXPECT_EQ(Particle(0, 0).along, -4.0f);
    StepTo({2.2f, 5.0f, 0.0f});
    EXPECT_NEAR(Particle(0, 0).along, -3.6f, 1e-5f);
    EXPECT_NEAR(Particle(0, 1).along, -3.8f, 1e-5f);
    EXPECT_NEAR(Particle(0, 2).along, -4.0f, 1e-5f);
    EXPECT_NEAR(Particle(0, 1).frame.position.x, 2.1f, 1e-5f);
    std::vector<int> lives;
    bool bDropped = false;
    for (int i = 2; i < 30; ++i) {
        float const fBefore = Particle(0, 0).along;
        StepTo({2.0f + 0.2f * static_cast<float>(i), 5.0f, 0.0f});
        lives.push_back(Segment(0).m_nLiveCount);
        int const nLive = Segment(0).m_nLiveCount;
        EXPECT_LE(Particle(0, nLive - 1).along, 0.02f + 1e-5f);
        float const fRise = Particle(0, 0).along - fBefore;
        if (fRise < 0.0f) {
            bDropped = true;
            EXPECT_NEAR(fRise, 0.4f - 1.0f, 1e-4f);
        } else {
            EXPECT_NEAR(fRise, 0.4f, 1e-4f);
        }
    }
    EXPECT_TRUE(bDropped);
    for (size_t i = 0; i < lives.size(); ++i)
        EXPECT_EQ(lives[i], std::min<int>(3 + static_cast<int>(i), 18)) << i;
}

// Older particles widen by distance x spread rate x step in seconds on each
// moving update (0.2 x 12 x 10 / 600 = 0.04); new ones have the template
// width. The first update measures no distance.
TEST_F(WakeTest, OlderParticlesWidenWithTheDistanceMoved)
{
    StepTo({3.0f, 5.0f, 0.0f}); // first update: 1 unit from the start, counted as 0
    StepTo({3.2f, 5.0f, 0.0f});
    EXPECT_NEAR(Particle(0, 2).width, 0.25f + 0.04f, 1e-6f);
    EXPECT_EQ(Particle(0, 1).width, 0.25f);
    EXPECT_EQ(Particle(0, 0).width, 0.25f);
    StepTo({3.4f, 5.0f, 0.0f});
    EXPECT_NEAR(Particle(0, 4).width, 0.25f + 0.08f, 1e-6f);
    EXPECT_NEAR(Particle(0, 2).width, 0.25f + 0.04f, 1e-6f);
}

// A teleport of more than 4.0 ends the segment without a particle; the next
// update starts a free segment there, while the old one fades by one
// particle per update.
TEST_F(WakeTest, ATeleportEndsTheSegmentAndTheNextStartsAFreeOne)
{
    Run(6);
    ASSERT_EQ(Segment(0).m_nLiveCount, 6);
    StepTo({7.5f, 5.0f, 0.0f});
    EXPECT_EQ(Wake().m_nCurrentSegment, -1);
    EXPECT_EQ(Segment(0).m_nLiveCount, 6);
    EXPECT_NEAR(Particle(0, 0).frame.position.x, 3.0f, 1e-5f);
    StepTo({7.7f, 5.0f, 0.0f});
    EXPECT_EQ(Wake().m_nCurrentSegment, 1);
    EXPECT_EQ(Segment(1).m_nLiveCount, 1);
    EXPECT_EQ(Particle(1, 0).along, -4.0f);
    EXPECT_NEAR(Particle(1, 0).frame.position.x, 7.7f, 1e-5f);
    EXPECT_EQ(Segment(0).m_nLiveCount, 5);
    StepTo({7.9f, 5.0f, 0.0f});
    EXPECT_EQ(Segment(0).m_nLiveCount, 4);
}

// At rest the current segment loses one particle per update; at 0 the next
// update restarts it with one particle at along -4.0. A probe miss ends the
// segment.
TEST_F(WakeTest, AtRestTheSegmentShrinksAndRestarts)
{
    Run(3); // live 3
    mVec3 const rest(2.4f, 5.0f, 0.0f);
    for (int n = 2; n >= 0; --n) {
        StepTo(rest);
        EXPECT_EQ(Segment(0).m_nLiveCount, n);
    }
    StepTo(rest);
    EXPECT_EQ(Wake().m_nCurrentSegment, 0);
    EXPECT_EQ(Segment(0).m_nLiveCount, 1);
    EXPECT_EQ(Particle(0, 0).along, -4.0f);
    StepTo({2.6f, 5.0f, 3.0f});
    EXPECT_EQ(Wake().m_nCurrentSegment, -1);
}

// A zero step, or a wake out of its world, does nothing; while every
// segment still fades the wake starts nothing.
TEST_F(WakeTest, NothingWithoutAStepOrAWorldOrAFreeSegment)
{
    StepTo({2.0f, 5.0f, 0.0f}, 0);
    EXPECT_TRUE(Wake().m_bFirstUpdate);
    Wake().SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
    StepTo({2.0f, 5.0f, 0.0f});
    EXPECT_TRUE(Wake().m_bFirstUpdate);

    Remake();
    m_template.m_nSegmentCount = 2;
    Run(4);
    StepTo({8.0f, 5.0f, 0.0f}); // teleport: segment 0 fades
    StepTo({8.2f, 5.0f, 0.0f}); // segment 1 starts
    StepTo({8.2f, 5.0f, 5.0f}); // lost: segment 1 fades too
    EXPECT_EQ(Segment(0).m_nLiveCount, 2);
    EXPECT_EQ(Segment(1).m_nLiveCount, 1);
    StepTo({8.4f, 5.0f, 0.0f});
    EXPECT_EQ(Wake().m_nCurrentSegment, -1) << "both still fading: nothing starts";
    EXPECT_EQ(Segment(0).m_nLiveCount, 1);
    EXPECT_EQ(Segment(1).m_nLiveCount, 0);
    StepTo({8.6f, 5.0f, 0.0f});
    EXPECT_EQ(Wake().m_nCurrentSegment, 1);
    EXPECT_EQ(Segment(1).m_nLiveCount, 1);
    EXPECT_EQ(Segment(0).m_nLiveCount, 0);
}

// A live count of 10 at the default opaque fraction 0.5: alphas 0, 255 for
// particles 1 to 5, 204 and 153 for 6 and 7, falling to 0 at 9. The record's
// opacity is not applied; the coordinates are swapped against the curve's;
// the pair spans the right row by the particle's width.
TEST_F(WakeTest, AlphaIsClearAtBothEndsAndFadesPastTheOpaqueCount)
{
    Wake();
    eGeomWakeSegment& segment = Wake().m_segments[0];
    segment.m_nLiveCount = 10;
    for (int i = 0; i < 10; ++i) {
        eGeomWakeParticle& p = segment.m_particles[i];
        p.frame = Heading({5.0f - 0.1f * static_cast<float>(i), 5.0f, 0.02f});
        p.along = 0.1f * static_cast<float>(i);
        p.width = 0.5f;
    }
    std::vector<StripChunk> const chunks = DrawChunks(Wake(), Info(Wake(), 0.3f));
    ASSERT_EQ(chunks.size(), 1u);
    std::vector<DrawnVertex> const& v = chunks[0].vertices;
    ASSERT_EQ(v.size(), 20u);
    uint8_t const expected[] = {0, 255, 255, 255, 255, 255, 204, 153, 102, 0};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[2 * i].rgba[3], expected[i], 1);
        EXPECT_EQ(v[2 * i].s, 0.0f);
        EXPECT_EQ(v[2 * i + 1].s, 1.0f);
        EXPECT_FLOAT_EQ(v[2 * i].t, 0.1f * static_cast<float>(i));
    }
    ExpectNearVec(v[0].position, {5.0f, 4.75f, 0.02f});
    ExpectNearVec(v[1].position, {5.0f, 5.25f, 0.02f});
}

// One material call before all strips, one strip per segment of at least 2
// live particles; a record of another sub-index draws nothing.
TEST_F(WakeTest, OneMaterialCallThenAStripPerSegment)
{
    Run(4);
    StepTo({8.0f, 5.0f, 0.0f});
    Run(3, 8.2f);
    StepTo({8.6f, 5.0f, 5.0f}); // lost: nothing laid, segment 0 down to 1
    Wake().m_segments[0].m_nLiveCount = 2;
    std::vector<StripChunk> const chunks = DrawChunks(Wake(), Info(Wake()));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].vertices.size(), 4u);
    EXPECT_EQ(chunks[1].vertices.size(), 6u);
    ASSERT_EQ(StripTestMtl::Calls().size(), 1u);
    EXPECT_LE(StripTestMtl::Calls()[0].pListCursor, chunks[0].pStart);

    StripTestMtl::Calls().clear();
    eDrawInfo info = Info(Wake());
    info.m_nUserValue = 1;
    EXPECT_TRUE(DrawChunks(Wake(), info).empty());
    EXPECT_TRUE(StripTestMtl::Calls().empty());
}

// The probe ignores the top of the wake's attachment chain and does not
// skip marked surfaces: a wake attached to a model standing on a marked
// floor lays its particles on that floor, not on the model.
TEST_F(WakeTest, TheProbeIgnoresTheChainsTopAndHitsMarkedSurfaces)
{
    m_pFloorSurface->m_nFlags = 1;
    eDynamicModel* pBoat = m_pScene->AddDynamicModel({2.0f, 5.0f, 0.0f}, {m_pScene->NewSphere(0.5f)}, 0.5f);
    pBoat->AddChild(&Wake(), -1);
    Wake().ApplyLocalToWorld(Heading({2.0f, 5.0f, 0.0f}));
    Wake().Update(cTimeValue(10));
    pBoat->ApplyLocalToWorld(Heading({2.2f, 5.0f, 0.0f}));
    Wake().Update(cTimeValue(10));
    EXPECT_EQ(Segment(0).m_nLiveCount, 2);
    EXPECT_NEAR(Particle(0, 0).frame.position.z, 0.02f, 1e-5f);
    EXPECT_NEAR(Particle(0, 0).frame.position.x, 2.2f, 1e-5f);
    Wake().Detach();
}

// A segment count below 0 keeps no segment; a capacity below 0, or one the
// pool cannot hold, leaves segments that are never extended; inserts
// outside 0 to capacity are held there.
TEST_F(WakeTest, SizesTheArraysCannotHoldLayNothing)
{
    struct Case {
        char const* pName;
        int nSegments;
        int nCapacity;
        int nInserts;
        int nLive;
    } const cases[] = {
        {"no segments", -3, 20, 2, -1}, {"capacity -1", 10, -1, 2, 0}, {"huge capacity", 2, 0x7FFFFFFF, 2, 0},
        {"inserts 50", 10, 20, 50, 1},  {"inserts -4", 10, 20, -4, 6}, {"inserts = capacity", 10, 3, 3, 1},
        {"capacity 0", 10, 0, 2, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        Remake();
        m_template.m_nSegmentCount = c.nSegments;
        m_template.m_nCapacity = c.nCapacity;
        m_template.m_nInserts = c.nInserts;
        Run(6);
        if (c.nLive < 0) {
            EXPECT_EQ(Wake().m_segments.GetSize(), 0);
        } else {
            EXPECT_EQ(Segment(0).m_nLiveCount, c.nLive);
            EXPECT_LE(Segment(0).m_nLiveCount, Segment(0).m_particles.GetSize());
        }
        Draw(Wake());
    }
}

// A reset to a capacity the pool cannot give keeps the old particles,
// too few for the new capacity: the current segment is not extended any
// more (a move would write past its particles) and nothing is laid.
TEST_F(WakeTest, AResetThePoolCannotHoldStopsTheCurrentSegment)
{
    Run(3);
    ASSERT_EQ(Wake().m_nCurrentSegment, 0);
    m_template.m_nCapacity = 50000000;
    Wake().Reset(&m_pool, true);
    EXPECT_EQ(Segment(0).m_particles.GetSize(), 21);
    Run(4, 2.6f);
    EXPECT_EQ(Wake().m_nCurrentSegment, -1);
    for (int i = 0; i < Wake().m_segments.GetSize(); ++i)
        EXPECT_EQ(Segment(i).m_nLiveCount, 0);
    EXPECT_TRUE(DrawChunks(Wake(), Info(Wake())).empty());
}

// A reset with fewer segments makes a current index past the array -1;
// the live counts go to 0, the particles keep their size.
TEST_F(WakeTest, AResetWithFewerSegmentsDropsTheCurrentIndex)
{
    Run(3);
    StepTo({8.0f, 5.0f, 0.0f});
    StepTo({8.2f, 5.0f, 0.0f});
    ASSERT_EQ(Wake().m_nCurrentSegment, 1);
    m_template.m_nSegmentCount = 1;
    Wake().Reset(&m_pool, true);
    EXPECT_EQ(Wake().m_nCurrentSegment, -1);
    ASSERT_EQ(Wake().m_segments.GetSize(), 1);
    EXPECT_EQ(Segment(0).m_nLiveCount, 0);
    EXPECT_EQ(Segment(0).m_particles.GetSize(), 21);
    EXPECT_EQ(Wake().m_nCullMask, 0x05);
}

TEST_F(WakeTest, CullAndAssignCopy)
{
    Run(5);
    ASSERT_EQ(Culled(Wake(), 1), 1);
    EXPECT_EQ(m_pBins->GetDrawInfo(0).m_nUserValue, 0);
    EXPECT_GT(Wake().GetRadius(), 0.0f);

    std::unique_ptr<eGeomWake> pCopy(static_cast<eGeomWake*>(eGeomWake::New(&m_pool, nullptr)));
    pCopy->AssignCopy(&Wake());
    ASSERT_EQ(pCopy->m_segments.GetSize(), 10);
    EXPECT_NE(pCopy->m_segments[0].m_particles.GetData(), Segment(0).m_particles.GetData());
    EXPECT_EQ(pCopy->m_segments[0].m_nLiveCount, 5);
    EXPECT_EQ(pCopy->m_segments[0].m_particles[0].frame.position.x, Particle(0, 0).frame.position.x);
    EXPECT_EQ(pCopy->m_nCurrentSegment, 0);
    EXPECT_FALSE(pCopy->m_bFirstUpdate);
    EXPECT_EQ(pCopy->m_lastPosition.x, Wake().m_lastPosition.x);
}

TEST(WakeInstance, WithoutATemplateNothingIsKept)
{
    cDynamicMemPool pool{"Wake", 64 * 1024, 0};
    std::unique_ptr<eGeomWake> pWake(static_cast<eGeomWake*>(eGeomWake::New(&pool, nullptr)));
    TestDisc disc;
    std::vector<uint8_t> const written = StripWritten(disc, *pWake);
    EXPECT_EQ(written.size(), 60u);
    EXPECT_TRUE(StripReadInto(disc, *pWake, written));
    pWake->Reset(&pool, true);
    pWake->Update(cTimeValue(10));
    EXPECT_EQ(pWake->m_segments.GetSize(), 0);
    EXPECT_TRUE(pWake->m_bFirstUpdate);
    EXPECT_EQ(pWake->m_nCurrentSegment, -1);
}

// ---------------------------------------------------------------------------
// The template's file

BigEndianBytes SpellWake(unsigned int nVersion)
{
    BigEndianBytes b;
    b.U32(4).U32(0xFFFFFFFF).U32(16).U32(3);
    F32(F32(F32(b, 0.5f), 0.25f), 2.0f);
    if (nVersion >= 2)
        F32(F32(F32(b, 6.0f), 0.3f), 0.4f).U32(0x0000F00Du);
    return b;
}

TEST(WakeTemplateFile, VersionTwoInFileOrderAndVersionOneKeepsTheProbe)
{
    TestDisc disc;
    eGeomWakeTemplate source(nullptr);
    source.m_nSegmentCount = 4;
    source.m_nCapacity = 16;
    source.m_nInserts = 3;
    source.m_fWidth = 0.5f;
    source.m_fOpaqueFraction = 0.25f;
    source.m_fTextureLength = 2.0f;
    source.m_fSpreadRate = 6.0f;
    source.m_fProbeHeight = 0.3f;
    source.m_fProbeLength = 0.4f;
    source.m_nCollisionMask = 0xF00D;
    NestedTemplateFile const file(StripWritten(disc, source));
    EXPECT_EQ(file.Written(), file.Spelled(2, SpellWake(2)));

    eGeomWakeTemplate read(nullptr);
    ASSERT_TRUE(StripReadInto(disc, read, file.Written()));
    EXPECT_EQ(read.m_nSegmentCount, 4);
    EXPECT_EQ(read.m_nCapacity, 16);
    EXPECT_EQ(read.m_nInserts, 3);
    EXPECT_EQ(read.m_fOpaqueFraction, 0.25f);
    EXPECT_EQ(read.m_fTextureLength, 2.0f);
    EXPECT_EQ(read.m_fSpreadRate, 6.0f);
    EXPECT_EQ(read.m_fProbeHeight, 0.3f);
    EXPECT_EQ(read.m_fProbeLength, 0.4f);
    EXPECT_EQ(read.m_nCollisionMask, 0xF00Du);

    eGeomWakeTemplate old(nullptr);
    ASSERT_TRUE(StripReadInto(disc, old, file.Spelled(1, SpellWake(1), true), true));
    EXPECT_EQ(old.m_nCapacity, 16);
    EXPECT_EQ(old.m_fTextureLength, 2.0f);
    EXPECT_EQ(old.m_fSpreadRate, 12.0f);
    EXPECT_EQ(old.m_fProbeHeight, 0.1f);
    EXPECT_EQ(old.m_fProbeLength, 0.2f);
    EXPECT_EQ(old.m_nCollisionMask, 0xFFFFFFFFu);

    for (unsigned int nVersion : {0u, 3u}) {
        eGeomWakeTemplate other(nullptr);
        EXPECT_FALSE(StripReadInto(disc, other, file.Spelled(nVersion, SpellWake(2), true), true));
        EXPECT_EQ(other.m_nCapacity, 20);
    }
    std::vector<uint8_t> nested = file.Spelled(2, SpellWake(2), true);
    nested[NestedTemplateFile::s_nNestedVersion + 3] = 3;
    eGeomWakeTemplate other(nullptr);
    EXPECT_FALSE(StripReadInto(disc, other, nested, true));
    EXPECT_EQ(other.m_nSegmentCount, 10);
}

TEST(WakeTemplate, DefaultsCopyAndTypes)
{
    eGeomWakeTemplate t(nullptr);
    EXPECT_EQ(t.m_fFadeDistance, 1000.0f);
    EXPECT_EQ(t.m_nSegmentCount, 10);
    EXPECT_EQ(t.m_nCapacity, 20);
    EXPECT_EQ(t.m_nInserts, 2);
    EXPECT_EQ(t.m_fSpreadRate, 12.0f);
    EXPECT_EQ(t.m_nCollisionMask, 0xFFFFFFFFu);
    EXPECT_EQ(t.GetInstanceType(), eGeomWake::Type());
    EXPECT_EQ(eGeomWake::Type()->GetTypeId(), 599u);
    EXPECT_EQ(eGeomWakeTemplate::Type()->GetTypeId(), 598u);
    eGeomWakeTemplate source(nullptr);
    source.m_nInserts = 5;
    source.m_fProbeLength = 1.5f;
    source.m_nCollisionMask = 2;
    t.AssignCopy(&source);
    EXPECT_EQ(t.m_nInserts, 5);
    EXPECT_EQ(t.m_fProbeLength, 1.5f);
    EXPECT_EQ(t.m_nCollisionMask, 2u);
}

} // namespace
