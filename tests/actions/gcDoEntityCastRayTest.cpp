// The cast action: its stored form through the family checks and its texts;
// casts against walls and floors of the three-room world: the facing with
// its offsets (one wrap, the pitch held), the length towards a target, the
// guards, the hit frame, the sphere's contact point, and the two events
// sharing one frame.
#include "actions/gcDoEntityCastRay.h"

#include "core/cManager.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "game/gcSurface.h"
#include "math/mOCS.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using A = gcDoEntityCastRay;

// What the events of a cast saw, one entry per run; the probe stores
// m_fStore in the frame's first temporary and returns m_fReturn when set.
class CastProbe : public gcAction {
    C_TYPE(CastProbe)

public:
    struct Seen {
        cBase* pInitiator;
        cBase* pParticipant1;
        mOCS location;
        float fParam1;
        float fTemp1;
    };

    explicit CastProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        gcEventParams const* const pParams = gcEvent::GetCurParams();
        gcEventStackData* const pData = gcEvent::GetCurStackData();
        s_seen.push_back({pParams->m_pInitiator, pParams->m_pParticipants[0], *pParams->m_pLocation,
                          pData->m_fParams[0], pData->m_fTemps[0]});
        if (m_fStore != 0.0f)
            pData->m_fTemps[0] = m_fStore;
        if (m_bReturn) {
            pData->m_fResult = m_fReturn;
            pData->m_nFlags |= gcEventStackData::s_nReturn;
        }
        return 1.0f;
    }

    float m_fStore = 0.0f;
    bool m_bReturn = false;
    float m_fReturn = 0.0f;
    static std::vector<Seen> s_seen;
};
std::vector<CastProbe::Seen> CastProbe::s_seen;

} // namespace

C_TYPE_DEFINE(CastProbe, gcAction, .m_nTypeId = 1007);

TEST_F(ActionFamilyTest, RayAndSphereCasts)
{
    auto const fill = [](cBase& base, ActionFamilyTest& test) {
        auto& a = static_cast<A&>(base);
        a.m_caster.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        a.m_originNode.Set("Muzzle");
        a.m_camera.m_nMode = gcDesiredCamera::ModeMain;
        a.m_onCollide.GetActions().SetFirst(static_cast<gcExpression*>(gcTestStatement::New(test.Pool(), &a)));
        a.m_nMode = A::ModeEntityToTarget;
        auto* const pTarget = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(test.Pool(), &a));
        pTarget->m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
        a.m_pTarget.Set(pTarget);
        a.m_targetNode.Set("Head");
        a.m_pParams.Set(gcDesiredEventParams::New(test.Pool(), &a));
        a.m_ignore.SetSize(2, gcDesiredEntityHelper(gcDesiredEntityHelper::EntityParticipant3));
        a.m_nCollisionMask = 5;
        a.m_bSurfaceEvent = true;
        a.m_bFirstHit = true;
        a.m_surfaceKey.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
        a.m_bContactPoint = true;
        a.m_bMarkedSurfaces = true;
        float f = 1.0f;
        for (gcDesiredValue* p :
             {&a.m_maxDistance, &a.m_headingOffset, &a.m_pitchOffset, &a.m_originOffsetX, &a.m_originOffsetY,
              &a.m_originOffsetZ, &a.m_targetOffsetX, &a.m_targetOffsetY, &a.m_targetOffsetZ, &a.m_originNodeIndex,
              &a.m_targetNodeIndex, &a.m_radius, &a.m_slides})
            p->Set(test.Literal(f++, a));
    };
    CheckFamily({
        {"gcDoEntityCastRay", 128, 11, "<Initiator>.CastRay( 0m )", fill,
         "<Participant1>.Muzzle10.000.CastSphere( max_dist=1.000m, [contact], 13 slides, onCollide ), towards( "
         "?\?\?( <Participant2> ).Head11.000 )",
         13},
    });
}

// The text of each mode; older versions keep the later fields' defaults.
TEST_F(ActionFamilyTest, CastTextsAndOlderVersions)
{
    Owned<A> const pAction(static_cast<A*>(A::New(&m_pool, nullptr)));
    pAction->m_headingOffset.Set(Literal(90.0f, *pAction));
    pAction->m_originOffsetX.Set(Literal(3.0f, *pAction));
    struct Case {
        int32_t nMode;
        char const* pText;
    } const cases[] = {
        {A::ModeEntityFacing, "<Initiator>.CastRay( 0m ), offset_heading[90.000]"},
        {A::ModeCameraFacing, "<Initiator>.Camera.CastRay( 0m ), offset_heading[90.000]"},
        {A::ModeEntityToTarget, "<Initiator>.CastRay( max_dist=0m )"},
        {A::ModeCameraToTarget, "<Initiator>.Camera.CastRay( max_dist=0m )"},
        {A::ModeCameraScreen, "<Initiator>.Camera.CastRay( 0m, X=3.000, Y=0 )"},
    };
    for (Case const& c : cases) {
        pAction->m_nMode = c.nMode;
        EXPECT_EQ(Text(*pAction), c.pText) << c.nMode;
    }

    // Version 17 stops after the target node index, 18 before the marked
    // surfaces: what follows keeps its default whatever was written.
    gcActionClass const* const pEntry = FindClass("gcDoEntityCastRay");
    ASSERT_NE(pEntry, nullptr);
    pAction->m_radius.Set(Literal(2.0f, *pAction));
    pAction->m_bContactPoint = true;
    pAction->m_bMarkedSurfaces = true;
    for (unsigned int nVersion : {17u, 18u}) {
        Owned<A> const pRead(static_cast<A*>(A::New(&m_pool, nullptr)));
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pAction, nVersion), *pRead));
        EXPECT_EQ(pRead->m_radius.Get() != nullptr, nVersion == 18u) << nVersion;
        EXPECT_EQ(pRead->m_bContactPoint, nVersion == 18u) << nVersion;
        EXPECT_FALSE(pRead->m_bMarkedSurfaces) << nVersion;
        EXPECT_EQ(pRead->m_headingOffset.Evaluate(), 90.0f) << nVersion;
    }
}

TEST(CastHitFrameTest, RowsFromTheNormal)
{
    struct Case {
        mVec3 normal;
        mVec3 right, forward, up;
    } const cases[] = {
        // A floor.
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        // Along +Y and -Y the reference turns to -Z and +Z.
        {{0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, -1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        // A wall facing -X.
        {{-1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (Case const& c : cases) {
        mOCS frame;
        gcCastHitFrame(c.normal, {1, 2, 3}, &frame);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(frame.right[i], c.right[i], 1e-6f) << c.normal.x << c.normal.y << c.normal.z;
            EXPECT_NEAR(frame.forward[i], c.forward[i], 1e-6f);
            EXPECT_NEAR(frame.up[i], c.up[i], 1e-6f);
        }
        EXPECT_EQ(frame.position.z, 3.0f);
    }
}

namespace {

class CastRunTest : public ActionMapTest {
protected:
    void SetUp() override
    {
        ActionMapTest::SetUp();
        m_pScene = std::make_unique<CollisionWalkScene>();
        m_pMap->SetWorld(&m_pScene->World());
        m_pAction = New<A>();
        CastProbe::s_seen.clear();
    }
    void TearDown() override
    {
        m_pAction.reset();
        for (gcSurface* pSurface : m_surfaces) {
            cManager::Remove(pSurface);
            delete pSurface;
        }
        m_pMap->SetWorld(nullptr);
        gcEntity::DestroyAllDynamic();
        m_pScene.reset();
        ActionMapTest::TearDown();
    }
    void Set(gcDesiredValue& value, float fValue) { value.Set(Literal(*m_pAction, fValue)); }
    // An active entity at position facing heading, the frame's initiator.
    gcEntity* Caster(mVec3 const& position, float fHeading = 0.0f)
    {
        gcEntity* const pEntity = Placed(position, fHeading);
        m_frame.m_params.m_pInitiator = pEntity;
        return pEntity;
    }
    // A wall in the plane x facing -X (across room A and B).
    eStaticModel* WallAt(float x, eSurface* pSurface = nullptr)
    {
        mVec3 const p(x, 5.0f, 5.0f);
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(WallX(x, 0.0f, 10.0f, 0.0f, 10.0f, false), p));
        eSurfaceSet* const pSet = pSurface ? m_pScene->AddSurfaceSet({pSurface}) : nullptr;
        return m_pScene->AddStaticModel(p, m_pScene->ReadStaticMesh(shape), 8.0f, pSet);
    }
    eStaticModel* FloorAt(float z)
    {
        mVec3 const p(5.0f, 5.0f, z);
        return m_pScene->AddStaticModel(p, Around(Floor(0.0f, 0.0f, 10.0f, 10.0f, z), p), 8.0f);
    }
    gcSurface* GameSurface()
    {
        auto* const pSurface = new (&m_pool) gcSurface(nullptr);
        cManager::Add(pSurface);
        m_surfaces.push_back(pSurface);
        return pSurface;
    }
    // A probe as the only action of event (which owns it).
    CastProbe* Listen(gcEvent& event)
    {
        auto* const pProbe = static_cast<CastProbe*>(CastProbe::New(&m_pool, &event));
        event.GetActions().SetFirst(pProbe);
        return pProbe;
    }
    void TargetParticipant1()
    {
        auto* const pTarget = static_cast<gcDesiredEntity*>(gcDesiredEntity::New(&m_pool, m_pAction.get()));
        pTarget->m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
        m_pAction->m_pTarget.Set(pTarget);
    }

    std::unique_ptr<CollisionWalkScene> m_pScene;
    std::vector<gcSurface*> m_surfaces;
    Owned<A> m_pAction;
};

} // namespace

// Facing heading 120 with 90 added casts at -150 (wrapped once), along
// (0.5, -0.866, 0); a pitch that would reach 95 is held at 89.9. Empty
// parameters cast a ray of length 0: nothing.
TEST_F(CastRunTest, TheFacingWithItsOffsets)
{
    Caster({2.0f, 8.0f, 5.0f}, 120.0f);
    WallAt(6.0f);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "length 0";

    Set(m_pAction->m_maxDistance, 10.0f);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "heading 120 points away from the wall";
    Set(m_pAction->m_headingOffset, 90.0f);
    EXPECT_NEAR(m_pAction->Evaluate(), 8.0f, 1e-4f) << "4 along x at cos 60";

    CastProbe* const pProbe = Listen(m_pAction->m_onCollide);
    pProbe->m_bReturn = true;
    pProbe->m_fReturn = 7.0f;
    EXPECT_EQ(m_pAction->Evaluate(), 7.0f);
    ASSERT_EQ(CastProbe::s_seen.size(), 1u);
    CastProbe::Seen const& seen = CastProbe::s_seen[0];
    EXPECT_NEAR(seen.location.position.x, 6.0f, 1e-4f);
    EXPECT_NEAR(seen.location.position.y, 8.0f - 4.0f * 1.7320508f, 1e-3f);
    EXPECT_NEAR(seen.location.position.z, 5.0f, 1e-4f);
    EXPECT_NEAR(seen.fParam1, 8.0f, 1e-4f);
    EXPECT_EQ(seen.pInitiator, m_frame.m_params.m_pInitiator);

    // A pitch of -95 is held at -89.9: the floor four units below is hit
    // at 4 / sin 89.9, not at 4 / sin 85.
    FloorAt(1.0f);
    Set(m_pAction->m_headingOffset, 0.0f);
    Set(m_pAction->m_pitchOffset, -95.0f);
    CastProbe::s_seen.clear();
    EXPECT_EQ(m_pAction->Evaluate(), 7.0f);
    ASSERT_EQ(CastProbe::s_seen.size(), 1u);
    EXPECT_NEAR(CastProbe::s_seen[0].fParam1, 4.0f / std::sin(89.9f * 0.017453292f), 1e-4f);
    EXPECT_NEAR(CastProbe::s_seen[0].location.position.z, 1.0f, 1e-4f);
}

// Towards a target five units away on a wall: a maximum of 100, 0 or -1
// casts 5.00001 and reaches the wall; a maximum of 3 stops short.
TEST_F(CastRunTest, TowardsATargetTheLengthIsTheDistanceWithAMargin)
{
    Caster({1.0f, 5.0f, 5.0f});
    WallAt(6.0f);
    // The target stands on the wall, five units away.
    m_frame.m_params.m_pParticipants[0] = Placed({6.0f, 5.0f, 5.0f});
    m_pAction->m_nMode = A::ModeEntityToTarget;
    TargetParticipant1();
    struct Case {
        float fMax;
        bool bHit;
    } const cases[] = {{100.0f, true}, {3.0f, false}, {0.0f, true}, {-1.0f, true}};
    for (Case const& c : cases) {
        Set(m_pAction->m_maxDistance, c.fMax);
        float const fResult = m_pAction->Evaluate();
        if (c.bHit)
            EXPECT_NEAR(fResult, 5.0f, 1e-4f) << c.fMax;
        else
            EXPECT_EQ(fResult, 0.0f) << c.fMax;
    }
    // No target, or one of another class: nothing.
    m_frame.m_params.m_pParticipants[0] = nullptr;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
}

// A caster controlled elsewhere, a missing caster, a mode outside 1 to 5,
// a camera that resolves to none: 0.0 and no event.
TEST_F(CastRunTest, GuardsCastNothing)
{
    gcEntity* const pCaster = Caster({2.0f, 5.0f, 5.0f}, -90.0f);
    WallAt(6.0f);
    Set(m_pAction->m_maxDistance, 10.0f);
    CastProbe* const pProbe = Listen(m_pAction->m_onCollide);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "a probe without return";
    ASSERT_EQ(CastProbe::s_seen.size(), 1u);
    pProbe->m_bReturn = true;
    pProbe->m_fReturn = 1.0f;
    EXPECT_EQ(m_pAction->Evaluate(), 1.0f);
    CastProbe::s_seen.clear();

    for (int32_t nMode : {int32_t{0}, int32_t{6}, int32_t{A::ModeCameraFacing}, int32_t{A::ModeCameraScreen},
                          int32_t{A::ModeCameraToTarget}}) {
        m_pAction->m_nMode = nMode;
        EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << nMode;
    }
    m_pAction->m_nMode = A::ModeEntityFacing;
    {
        RemoteOwner const remote(*pCaster);
        EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "controlled elsewhere";
    }
    m_frame.m_params.m_pInitiator = nullptr;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f) << "no caster";
    EXPECT_TRUE(CastProbe::s_seen.empty());
}

// Events off: 0.0 with "OnCollide" actions, the distance without; the
// surface's "OnTouchedCastRay" runs first in the same frame.
TEST_F(CastRunTest, TheSurfaceEventAndOnCollideShareOneFrame)
{
    Caster({2.0f, 5.0f, 5.0f}, -90.0f);
    gcSurface* const pSurface = GameSurface();
    WallAt(6.0f, pSurface);
    Set(m_pAction->m_maxDistance, 10.0f);
    Listen(pSurface->m_onTouchedCastRay)->m_fStore = 42.0f;
    CastProbe* const pProbe = Listen(m_pAction->m_onCollide);
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    EXPECT_EQ(CastProbe::s_seen.size(), 1u) << "the surface event is off";
    CastProbe::s_seen.clear();
    m_pAction->m_bSurfaceEvent = true;

    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    ASSERT_EQ(CastProbe::s_seen.size(), 2u);
    EXPECT_EQ(CastProbe::s_seen[0].fTemp1, 0.0f);
    EXPECT_EQ(CastProbe::s_seen[1].fTemp1, 42.0f) << "what the surface stored";
    for (CastProbe::Seen const& seen : CastProbe::s_seen)
        EXPECT_NEAR(seen.fParam1, 4.0f, 1e-4f);

    CastProbe::s_seen.clear();
    --gcEvent::s_nEnableEvents;
    EXPECT_EQ(m_pAction->Evaluate(), 0.0f);
    m_pAction->m_onCollide.GetActions().SetFirst(nullptr);
    delete pProbe;
    EXPECT_NEAR(m_pAction->Evaluate(), 4.0f, 1e-4f);
    ++gcEvent::s_nEnableEvents;
    EXPECT_TRUE(CastProbe::s_seen.empty());
}

// A sphere of radius 1 stops with its centre one unit before the wall; with
// the contact point it reports the point on the wall and its distance.
TEST_F(CastRunTest, ASphereReportsItsCentreOrItsContactPoint)
{
    Caster({2.0f, 5.0f, 5.0f}, -90.0f);
    WallAt(6.0f);
    Set(m_pAction->m_maxDistance, 10.0f);
    Set(m_pAction->m_radius, 1.0f);
    EXPECT_NEAR(m_pAction->Evaluate(), 3.0f, 1e-3f);
    m_pAction->m_bContactPoint = true;
    CastProbe* const pProbe = Listen(m_pAction->m_onCollide);
    pProbe->m_bReturn = true;
    pProbe->m_fReturn = -5.0f;
    EXPECT_EQ(m_pAction->Evaluate(), -5.0f);
    ASSERT_EQ(CastProbe::s_seen.size(), 1u);
    EXPECT_NEAR(CastProbe::s_seen[0].location.position.x, 6.0f, 1e-3f);
    EXPECT_NEAR(CastProbe::s_seen[0].fParam1, 4.0f, 1e-3f);
}
