#include "physics/eCollisionHandler.h"

#include "physics/dynamics/eCollisionCullBins.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

mVec3 Unit(float x, float y, float z)
{
    mVec3 v(x, y, z);
    v.Normalize();
    return v;
}

// A swept sphere handler that counts its passes (one ProcessCollision per
// candidate and pass) and keeps what the callback was given.
class CountingSweptSphere : public eSweptSphereCollisionHandler {
public:
    void ProcessCollision(eCollisionInfo const& info) override
    {
        ++m_nCalls;
        eSweptSphereCollisionHandler::ProcessCollision(info);
    }
    int m_nCalls = 0;
};

struct Reported {
    bool bCollector;
    std::vector<eContact> contacts;
};

void Record(eContactCollector* pCollector, void* pUser, eContact* pContacts, int n)
{
    static_cast<std::vector<Reported>*>(pUser)->push_back({pCollector != nullptr, {pContacts, pContacts + n}});
}

class CollisionHandlerTest : public ::testing::Test {
protected:
    // A static model at (5, 5, 5) whose mesh is the triangles, given in
    // world coordinates.
    eStaticModel* Static(std::vector<MeshTri> tris, eSurfaceSet* pSurfaces = nullptr)
    {
        mVec3 const p(5, 5, 5);
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(std::move(tris), p));
        return m_scene.AddStaticModel(p, m_scene.ReadStaticMesh(shape), 8.0f, pSurfaces);
    }
    // Every tri-list of the model as a static candidate.
    void AddCandidates(eStaticModel const* pModel)
    {
        eMeshShape const* pShape = pModel->GetMesh()->GetCollisionShape();
        for (int i = 0; i < pShape->m_triLists.GetSize(); ++i)
            m_bins.Add(pModel, pShape, pShape->m_triLists[i].surface, static_cast<unsigned short>(i), 0, true);
    }
    // A surface set whose one surface lets everything pass through.
    eSurfaceSet* PassThrough() { return m_scene.AddSurfaceSet({m_scene.AddSurface(1, eSurface::FLAG_PASS_THROUGH)}); }

    void Aim(eSweptSphereCollisionHandler& h, mVec3 const& start, mVec3 const& dir, float fLength, uint32_t nFlags,
             float fRadius = 0.5f)
    {
        h.m_nFlags = nFlags;
        h.m_pCandidates = &m_bins;
        h.m_nCount = 0;
        h.m_pCallback = Record;
        h.m_pUserData = &m_reports;
        h.m_bResult = false;
        h.m_worldSweep.start = start;
        h.m_worldSweep.end.AddScaled(start, dir, fLength);
        h.m_worldSweep.dir = dir;
        h.m_worldSweep.length = fLength;
        h.m_savedDir = dir;
        h.m_worldSphere = mSphere(start, fRadius);
        h.m_localSphere = h.m_worldSphere;
    }

    CollisionWalkScene m_scene;
    eCollisionCullBins m_bins;
    std::vector<Reported> m_reports;
};

void ExpectNear(mVec3 const& a, mVec3 const& b, float fTolerance, char const* pWhat)
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << pWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << pWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << pWhat;
}

} // namespace

// A contact farther than 0.001 ends the pass there: the volume moves to it
// and the rest is left; a single pass never slides, slide mode then stops
// against a wall met head-on.
TEST_F(CollisionHandlerTest, AContactEndsThePassWhereItIs)
{
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    struct Case {
        char const* pName;
        uint32_t nFlags;
        mVec3 start;
        mVec3 dir;
        float fLength;
        mVec3 end;
        float fRemaining;
        int nPasses;
    } const cases[] = {
        {"single pass, head-on", 0, {4, 5, 5}, {-1, 0, 0}, 5.0f, {2.5f, 5, 5}, 3.5f, 1},
        {"slide mode, head-on: no slide",
         eCollisionHandler::FLAG_SLIDE,
         {4, 5, 5},
         {-1, 0, 0},
         5.0f,
         {2.5f, 5, 5},
         0,
         2},
        {"slide mode, resting head-on: stays",
         eCollisionHandler::FLAG_SLIDE,
         {2.5005f, 5, 5},
         {-1, 0, 0},
         2.0f,
         {2.5005f, 5, 5},
         0,
         1},
        // Touching at once: a single pass stays where it is.
        {"single pass, slant, touching", 0, {2.5005f, 5, 5}, Unit(-1, 1, 0), 2.0f, {2.5f, 5.0005f, 5}, 2.0f, 1},
    };
    for (Case const& c : cases) {
        CountingSweptSphere h;
        m_reports.clear();
        Aim(h, c.start, c.dir, c.fLength, c.nFlags);
        EXPECT_TRUE(h.Run()) << c.pName;
        ExpectNear(h.m_worldSweep.start, c.end, 2e-3f, c.pName);
        ExpectNear(h.m_worldSphere.GetCenter(), h.m_worldSweep.start, 1e-5f, c.pName);
        EXPECT_NEAR(h.m_worldSweep.length, c.fRemaining, 2e-3f) << c.pName;
        EXPECT_EQ(h.m_nCalls, c.nPasses) << c.pName;
        ASSERT_FALSE(m_reports.empty()) << c.pName;
        EXPECT_TRUE(m_reports[0].bCollector);
        EXPECT_NEAR(m_reports[0].contacts[0].normal.x, 1.0f, 1e-4f) << c.pName;
    }
}

// Resting against a wall and swept into it at a slant, the sphere is
// stopped at once in the first pass, turns along the wall with the length
// of the slide velocity and moves that far in the second.
TEST_F(CollisionHandlerTest, ASlantSweepSlidesAlongTheWallInPassTwo)
{
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    CountingSweptSphere h;
    Aim(h, {2.5005f, 5, 5}, Unit(-1, 1, 0), 2.0f, eCollisionHandler::FLAG_SLIDE);
    EXPECT_TRUE(h.Run());
    EXPECT_EQ(h.m_nCalls, 2);
    float const fSlide = 2.0f / std::sqrt(2.0f);
    ExpectNear(h.m_worldSweep.start, {2.5005f, 5 + fSlide, 5}, 2e-3f, "slid along the wall");
    ExpectNear(h.m_worldSweep.dir, {0, 1, 0}, 1e-3f, "the slide direction");
    EXPECT_NEAR(h.m_worldSweep.length, 0.0f, 1e-5f);
    ASSERT_EQ(m_reports.size(), 1u) << "only the first pass touched";
}

// Into the corner of two walls, the sphere slides up their common edge.
TEST_F(CollisionHandlerTest, IntoACornerSlidesAlongTheEdge)
{
    AddCandidates(Static(Join(WallX(2, 2, 10, 0, 10), WallY(2, 2, 10, 0, 10))));
    CountingSweptSphere h;
    Aim(h, {2.5005f, 2.5005f, 3}, Unit(-1, -1, 1), 3.0f, eCollisionHandler::FLAG_SLIDE);
    EXPECT_TRUE(h.Run());
    mVec3 const& end = h.m_worldSweep.start;
    EXPECT_NEAR(end.x, 2.5005f, 1e-3f);
    EXPECT_NEAR(end.y, 2.5005f, 1e-3f);
    EXPECT_GT(end.z, 3.5f) << "up the edge";
    EXPECT_LE(h.m_nCalls, 9);
}

// After a slide the sweep's end follows the new direction: a sphere
// sliding along a wall stops at a ball collider in its way, as the ball's
// sweep test measures the motion from start to end.
TEST_F(CollisionHandlerTest, ASlideMeetsWhatLiesAlongTheSlide)
{
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    eSphereShape* pBall = m_scene.NewSphere(0.5f);
    eDynamicModel* pModel = m_scene.AddDynamicModel({2.5f, 7, 5}, {pBall}, 0.5f);
    m_bins.Add(pModel, pBall, 0, 0, 0, false);
    CountingSweptSphere h;
    Aim(h, {2.5005f, 5, 5}, Unit(-1, 1, 0), 4.0f, eCollisionHandler::FLAG_SLIDE);
    EXPECT_TRUE(h.Run());
    EXPECT_NEAR(h.m_worldSweep.start.Distance({2.5f, 7, 5}), 1.0f, 2e-3f) << "stopped touching the ball";
}

// Slide mode gives up after 9 passes in all, or 4 in a row without
// progress.
TEST_F(CollisionHandlerTest, PassesAndStallsAreLimited)
{
    // Every pass is stopped after 0.01 by a contact facing the motion.
    class Blocked : public CountingSweptSphere {
    public:
        void ProcessCollision(eCollisionInfo const& info) override
        {
            ++m_nCalls;
            eContact c{};
            c.normal = m_collector.dir;
            c.normal.Scale(-1.0f);
            c.position = m_worldSweep.start;
            c.distance = 0.01f;
            c.geom = info.m_pGeom;
            m_collector.AddContactPoint(eContactCollector::kSwept, c, false);
        }
    };
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    Blocked blocked;
    Aim(blocked, {5, 5, 5}, {1, 0, 0}, 1.0f, eCollisionHandler::FLAG_SLIDE);
    EXPECT_TRUE(blocked.Run());
    EXPECT_EQ(blocked.m_nCalls, 9);
    EXPECT_NEAR(blocked.m_worldSweep.start.x, 5.09f, 1e-4f);
    EXPECT_NEAR(blocked.m_worldSweep.length, 0.91f, 1e-4f);

    // Motion within 0.001 counts as no progress: it is never made.
    CountingSweptSphere idle;
    Aim(idle, {5, 5, 5}, {1, 0, 0}, 0.0005f, eCollisionHandler::FLAG_SLIDE);
    EXPECT_FALSE(idle.Run());
    EXPECT_EQ(idle.m_nCalls, 4);
    EXPECT_FLOAT_EQ(idle.m_worldSweep.start.x, 5.0f);
    EXPECT_FLOAT_EQ(idle.m_worldSweep.length, 0.0005f);
}

// Pass-through contacts are reported without a collector, and only up to
// where the sweep was stopped.
TEST_F(CollisionHandlerTest, PassThroughContactsUpToTheFirstBlock)
{
    AddCandidates(Static(WallX(5, 0, 10, 0, 10), PassThrough()));
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    AddCandidates(Static(WallX(1, 0, 10, 0, 10), PassThrough()));
    CountingSweptSphere h;
    Aim(h, {8, 5, 5}, {-1, 0, 0}, 9.0f, 0);
    EXPECT_TRUE(h.Run());
    EXPECT_NEAR(h.m_worldSweep.start.x, 2.5f, 1e-3f);
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_TRUE(m_reports[0].bCollector);
    EXPECT_FALSE(m_reports[1].bCollector);
    ASSERT_EQ(m_reports[1].contacts.size(), 1u) << "the wall beyond the block is not reported";
    EXPECT_NEAR(m_reports[1].contacts[0].distance, 2.5f, 1e-3f);
}

// No candidate lists: the sweep makes its whole length and reports nothing.
TEST_F(CollisionHandlerTest, NoCandidatesMovesTheWholeLength)
{
    for (uint32_t nFlags : {0u, static_cast<uint32_t>(eCollisionHandler::FLAG_SLIDE)}) {
        CountingSweptSphere h;
        m_reports.clear();
        Aim(h, {5, 5, 5}, {0, 1, 0}, 3.0f, nFlags);
        h.m_pCandidates = nullptr;
        EXPECT_FALSE(h.Run());
        ExpectNear(h.m_worldSweep.start, {5, 8, 5}, 1e-5f, "the whole way");
        EXPECT_TRUE(m_reports.empty());
    }
}

// The candidate walk: which lists and entries reach ProcessCollision, and
// in which frame.
TEST_F(CollisionHandlerTest, CandidateWalkListsIgnoresAndFrames)
{
    class Log : public eEmbedSphereCollisionHandler {
    public:
        void ProcessCollision(eCollisionInfo const& info) override
        {
            m_seen.push_back({info.m_pGeom, info.m_nSubObject, m_localSphere.GetCenter()});
        }
        void SetLocalToWorld(mOCS const& frame) override
        {
            ++m_nFrames;
            eEmbedSphereCollisionHandler::SetLocalToWorld(frame);
        }
        struct Seen {
            eGeom const* pGeom;
            int nSubObject;
            mVec3 local;
        };
        std::vector<Seen> m_seen;
        int m_nFrames = 0;
    };
    eStaticModel* pWall = Static(WallX(2, 0, 10, 0, 10));
    eStaticModel* pFloor = Static(Floor(0, 0, 10, 10, 1));
    eDynamicModel* pTwo =
        m_scene.AddDynamicModel({5, 5, 5}, {m_scene.NewSphere(0.2f), m_scene.NewSphere(0.2f)}, 1.0f, {{}, {1, 0, 0}});
    eDynamicModel* pChild = m_scene.AddDynamicModel({7, 5, 5}, {m_scene.NewSphere(0.2f)}, 0.5f);
    eDynamicModel* pParent = m_scene.AddDynamicModel({8, 5, 5}, {m_scene.NewSphere(0.2f)}, 0.5f);
    pChild->m_localFrame = mOCS::Identity();
    pParent->AddChild(pChild, -1);
    m_bins.Add(pWall, pWall->GetMesh()->GetCollisionShape(), 0, 0, 0, true);
    m_bins.Add(pWall, pWall->GetMesh()->GetCollisionShape(), 0, 1, 0, true);
    m_bins.Add(pFloor, pFloor->GetMesh()->GetCollisionShape(), 0, 0, 0, true);
    m_bins.Add(pTwo, nullptr, 0, 0, 0, false);
    m_bins.Add(pTwo, nullptr, 0, 0, 1, false);
    m_bins.Add(pTwo, nullptr, 0, 0, 1, false);
    m_bins.Add(pChild, nullptr, 0, 0, 0, false);

    using Pairs = std::vector<std::pair<eGeom const*, int>>;
    struct Case {
        char const* pName;
        uint32_t nFlags;
        std::vector<eCollisionIgnore::eEntry> ignores;
        Pairs seen;
        int nFrames;
    } const cases[] = {
        {"everything", 0, {}, {{pWall, 0}, {pWall, 0}, {pFloor, 0}, {pTwo, 0}, {pTwo, 1}, {pTwo, 1}, {pChild, 0}}, 5},
        {"no static list", eCollisionHandler::FLAG_NO_STATIC, {}, {{pTwo, 0}, {pTwo, 1}, {pTwo, 1}, {pChild, 0}}, 3},
        {"no dynamic list", eCollisionHandler::FLAG_NO_DYNAMIC, {}, {{pWall, 0}, {pWall, 0}, {pFloor, 0}}, 2},
        {"one collider ignored", eCollisionHandler::FLAG_NO_STATIC, {{pTwo, 1, false}}, {{pTwo, 0}, {pChild, 0}}, 2},
        {"through the parent",
         eCollisionHandler::FLAG_NO_STATIC,
         {{pParent, -1, true}},
         {{pTwo, 0}, {pTwo, 1}, {pTwo, 1}},
         2},
    };
    for (Case const& c : cases) {
        Log h;
        h.m_nFlags = c.nFlags;
        h.m_pCandidates = &m_bins;
        for (eCollisionIgnore::eEntry const& e : c.ignores)
            h.Add(e.m_pGeom, e.m_nShape, e.m_bIncludeAttached);
        h.m_worldSphere = mSphere({6, 5, 5}, 0.5f);
        h.ProcessAllCollisions();
        Pairs seen;
        for (Log::Seen const& s : h.m_seen)
            seen.push_back({s.pGeom, s.nSubObject});
        EXPECT_EQ(seen, c.seen) << c.pName;
        EXPECT_EQ(h.m_nFrames, c.nFrames) << c.pName << ": a frame per geometry or collider";
        // Each candidate saw the sphere in its collider's frame.
        for (Log::Seen const& s : h.m_seen) {
            if (s.pGeom != pTwo)
                continue;
            ExpectNear(s.local, s.nSubObject == 0 ? mVec3(1, 0, 0) : mVec3(0, 0, 0), 1e-5f, c.pName);
        }
    }
}

// The embed query: the embedded contacts with their push-out, then the
// pass-through ones without a collector.
TEST_F(CollisionHandlerTest, EmbedQueryReportsAndResolves)
{
    AddCandidates(Static(WallX(2, 0, 10, 0, 10)));
    AddCandidates(Static(WallX(2.2f, 0, 10, 0, 10), PassThrough()));
    eEmbedSphereCollisionHandler h;
    h.m_pCandidates = &m_bins;
    h.m_pCallback = Record;
    h.m_pUserData = &m_reports;
    h.m_worldSphere = mSphere({2.3f, 5, 5}, 0.5f);
    EXPECT_TRUE(h.Run());
    mVec3 resolve;
    h.GetResolveVector(&resolve);
    ExpectNear(resolve, {0.2f, 0, 0}, 1e-4f, "out of the blocking wall only");
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_TRUE(m_reports[0].bCollector);
    EXPECT_EQ(m_reports[0].contacts.size(), 1u);
    EXPECT_FALSE(m_reports[1].bCollector) << "pass-through";

    eEmbedSphereCollisionHandler none;
    none.m_worldSphere = mSphere({2.3f, 5, 5}, 0.5f);
    EXPECT_FALSE(none.Run()) << "no candidate lists";
    none.GetResolveVector(&resolve);
    ExpectNear(resolve, {0, 0, 0}, 0.0f, "nothing to resolve");
}

// The multi-sphere kinds move and test every sphere of the row.
TEST_F(CollisionHandlerTest, MultiSphereRowSweepsAsOne)
{
    AddCandidates(Static(Floor(0, 0, 10, 10, 1)));
    eSweptMultiSphereCollisionHandler h;
    h.Place({5, 5, 5}, 0.5f, 1.0f);
    h.m_pCandidates = &m_bins;
    h.m_worldSweep = {{5, 5, 5}, {5, 5, 0}, {0, 0, -1}, 5.0f};
    h.m_savedDir = h.m_worldSweep.dir;
    EXPECT_TRUE(h.Run());
    // The lowest sphere, 1 below the centre, rests on the floor.
    EXPECT_NEAR(h.m_worldSweep.start.z, 2.5f, 1e-3f);
    EXPECT_NEAR(h.m_segmentStart.z, 1.5f, 1e-3f);
    EXPECT_NEAR(h.m_worldSpheres[0].GetCenter().z, 1.5f, 1e-3f);

    eEmbedMultiSphereCollisionHandler embed;
    embed.Place({5, 5, 2.3f}, 0.5f, 1.0f);
    embed.m_pCandidates = &m_bins;
    EXPECT_TRUE(embed.Run()) << "the lowest sphere is embedded in the floor";
    embed.Place({5, 5, 2.6f}, 0.5f, 1.0f);
    embed.m_bResult = false;
    EXPECT_FALSE(embed.Run());
}
