// The projectile controller's flight against walls of a collision scene:
// rest, gravity, the cast and its impact (surface event, message 13),
// bounces, pass-through surfaces, the attraction, and its template block.
#include "entity/controllers/gcProjectileController.h"

#include "core/cManager.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "game/gcSurface.h"
#include "tests/fixtures/NestedTemplateFile.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/physics/dynamics/CastScene.h"
#include "tests/physics/dynamics/CollisionWalkScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using T = gcProjectileControllerTemplate;
using Record = gcTestMessageProbe::Record;

// With 600 ticks to a second, a projectile at 60 units a second covers 2 units in one such frame.
// The positions expected below follow from this.
constexpr int kTicks = 20; // 1/30 s
constexpr int kImpact = 13;
constexpr int kSurfaceTag = 5;

// Projectiles fly in the world of m_pScene, which the test fills with walls. The scene, the models
// and the surfaces refer to one another, so TearDown takes them apart in a fixed order.
class ProjectileControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_pScene = std::make_unique<CollisionWalkScene>();
    }
    void TearDown() override
    {
        // The entities outlive the scene, so their models must let go of its world before it is
        // destroyed. The surfaces go after the scene, whose surface sets refer to them, and the
        // base class comes last.
        for (gcEntity* pEntity : m_entities)
            pEntity->GetModel().m_pWorld = nullptr;
        m_pScene.reset();
        for (gcSurface* pSurface : m_surfaces) {
            // A surface is taken out of the manager before it is deleted, so that the manager is
            // not left with a dangling pointer.
            cManager::Remove(pSurface);
            delete pSurface;
        }
        // Being static, this pointer would otherwise still refer to a destroyed entity when the
        // next test runs.
        s_pDestroyOnImpact = nullptr;
        ControllerTest::TearDown();
    }

    // A game surface with a probe (tag 5) on its projectile event.
    gcSurface* GameSurface(uint32_t nFlags = 0)
    {
        auto* pSurface = new (&m_pool) gcSurface(nullptr);
        pSurface->m_nFlags = nFlags;
        cManager::Add(pSurface);
        Probe(pSurface->m_onTouchedProjectile, kSurfaceTag);
        // The surface has no owner, so this list is what lets TearDown delete it.
        m_surfaces.push_back(pSurface);
        return pSurface;
    }
    // A wall across the flight along x at x, facing -x (+x with
    // bFacingPlus), of surface pSurface (the scene's default without one).
    eStaticModel* WallAt(float x, gcSurface* pSurface = nullptr, bool bFacingPlus = false)
    {
        mVec3 const p(x, 0.0f, 0.0f);
        eMeshShape shape(nullptr);
        BuildMesh(shape, Around(WallX(x, -5.0f, 5.0f, -5.0f, 5.0f, bFacingPlus), p));
        eSurfaceSet* const pSet = pSurface ? m_pScene->AddSurfaceSet({pSurface}) : nullptr;
        return m_pScene->AddStaticModel(p, m_pScene->ReadStaticMesh(shape), 8.0f, pSet);
    }
    // A selected projectile at the origin flying at velocity, its machine
    // recording the impact message.
    gcEntity* Projectile(uint32_t nId, mVec3 const& velocity, T** ppTemplate = nullptr)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        T* const pController = Controller<T>(*pTemplate, Machine(nId, {kImpact}));
        // The controller reads its settings from the template while it flies. A test can therefore
        // change them through this pointer after the entity is made, as long as it does so before
        // the first Move.
        if (ppTemplate)
            *ppTemplate = pController;
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        m_entities.push_back(pEntity);
        pEntity->SetPrimaryController(0, true);
        pEntity->GetModel().m_pWorld = &m_pScene->World();
        pEntity->GetModel().PlaceAt(mOCS::Identity());
        pEntity->GetCommonControllerState()->m_velocity = velocity;
        // Clearing comes last, after the controller has been selected and placed, so the counts of
        // a test start from zero with its latest projectile.
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    static mVec3 const& Position(gcEntity& entity) { return entity.GetModel().GetLocalToWorld().position; }
    static mVec3 const& Velocity(gcEntity& entity) { return entity.GetCommonControllerState()->m_velocity; }
    static void Fly(gcEntity& entity, int nFrames = 1)
    {
        // The controller is moved directly instead of through the entity's frame update, so
        // nothing but the flight itself is exercised.
        for (int i = 0; i < nFrames; ++i) {
            entity.m_nFlags &= ~gcEntity::FLAG_SNAPPED;
            entity.GetCurrentController()->Move(kTicks);
        }
    }
    // Records of the surface probe have no state info, those sent to a machine do. With bTag the
    // former are counted, without it the latter. The count covers all projectiles since the
    // records were last cleared.
    static int Count(int nMessage, bool bTag = false)
    {
        return static_cast<int>(
            std::count_if(gcTestMessageProbe::s_records.begin(), gcTestMessageProbe::s_records.end(),
                          [&](Record const& r) { return r.nMessage == nMessage && (r.pInfo == nullptr) == bTag; }));
    }

    // The hook in the destruction test is a lambda without captures, so it needs a static to reach
    // its projectile.
    static inline gcEntity* s_pDestroyOnImpact = nullptr;
    std::unique_ptr<CollisionWalkScene> m_pScene;
    std::vector<gcEntity*> m_entities;
    std::vector<gcSurface*> m_surfaces;
};

TEST_F(ProjectileControllerTest, AProjectileAtRestOrMovingLessThanTheRestDistanceStaysPut)
{
    T* pTemplate = nullptr;
    gcEntity* const pResting = Projectile(1, {0.005f, 0.0f, 0.0f}, &pTemplate);
    // At full gravity one frame would add about -0.33 to the vertical speed, so an unchanged z of
    // 0 clearly shows that gravity was skipped.
    pTemplate->m_fGravityScale = 1.0f;
    Fly(*pResting);
    EXPECT_EQ(Velocity(*pResting).z, 0.0f) << "a resting projectile does not fall";
    EXPECT_EQ(Position(*pResting).x, 0.0f);

    // 0.09 units a second moves 0.003 in the frame: no cast, no motion, but
    // gravity still acts.
    gcEntity* const pSlow = Projectile(2, {0.09f, 0.0f, 0.0f}, &pTemplate);
    // Gravity is scaled down so far that the frame's change, about -0.00033, leaves the step below
    // the distance that is worth a cast.
    pTemplate->m_fGravityScale = 0.001f;
    // The wall lies within the 0.003 step, so a cast would hit it and send the impact message.
    WallAt(0.001f);
    Fly(*pSlow);
    EXPECT_EQ(Position(*pSlow).x, 0.0f);
    EXPECT_EQ(Position(*pSlow).z, 0.0f);
    EXPECT_NEAR(Velocity(*pSlow).x, 0.09f, 1e-6f);
    EXPECT_NEAR(Velocity(*pSlow).z, -9.8f * 0.001f / 30.0f, 1e-7f);
    EXPECT_EQ(Count(kImpact), 0) << "the wall 0.001 ahead is not cast against";
}

// From 0 the first frame reaches 2. The second would reach 4 but meets the wall at 3, and the
// third starts back from there.
TEST_F(ProjectileControllerTest, WithDefaultsItFliesStraightAndBouncesOffAWallAtFullSpeed)
{
    gcSurface* const pSurface = GameSurface();
    WallAt(3.0f, pSurface);
    gcEntity* const pEntity = Projectile(1, {60.0f, 0.0f, 0.0f});
    Fly(*pEntity);
    EXPECT_NEAR(Position(*pEntity).x, 2.0f, 1e-5f);
    EXPECT_EQ(Count(kImpact), 0);

    Fly(*pEntity);
    // The frame ends at the wall: the 1 unit of the step left after the hit is not flown back in
    // the same frame.
    EXPECT_NEAR(Position(*pEntity).x, 3.0f - 0.0005f, 1e-5f) << "rests just before the wall";
    EXPECT_NEAR(Velocity(*pEntity).x, -60.0f, 1e-3f) << "mirrored, speed kept";
    EXPECT_EQ(Count(kImpact), 1);
    // The surface's event and the projectile's message are separate records, and one hit causes
    // one of each.
    EXPECT_EQ(Count(kSurfaceTag, true), 1);
    EXPECT_EQ(std::fabs(Position(*pEntity).y) + std::fabs(Position(*pEntity).z), 0.0f);

    Fly(*pEntity);
    // Two units back from 2.9995 gives 0.9995.
    EXPECT_NEAR(Position(*pEntity).x, 1.0f - 0.0005f, 1e-4f) << "flies back";
}

TEST_F(ProjectileControllerTest, AProjectileDestroyedByItsImpactMessageStops)
{
    WallAt(1.0f);
    gcEntity* const pEntity = Projectile(1, {60.0f, 0.0f, 0.0f});
    // The pointer must be set before the flight, as the hook dereferences it when the impact
    // message is recorded.
    s_pDestroyOnImpact = pEntity;
    gcTestMessageProbe::s_pOnRecord = [](int nMessage) {
        // The flag is raised while Move is still running, so the controller has to look at it
        // again after sending the message.
        if (nMessage == kImpact)
            s_pDestroyOnImpact->m_nFlags |= gcEntity::FLAG_DESTROYING;
    };
    Fly(*pEntity);
    EXPECT_EQ(Count(kImpact), 1);
    EXPECT_NEAR(Position(*pEntity).x, 1.0f - 0.0005f, 1e-5f);
    // Without the flag the velocity would be mirrored to -60 here. A projectile being destroyed
    // gets zero instead, though it is still moved up to the wall.
    EXPECT_EQ(Velocity(*pEntity).x, 0.0f);
    EXPECT_EQ(Velocity(*pEntity).y, 0.0f);
    EXPECT_EQ(Velocity(*pEntity).z, 0.0f);
}

// The wall at 1 lies in the middle of the 2-unit step and its surface has a probe, so a cast that
// still took place would show in the position and in both counts.
TEST_F(ProjectileControllerTest, IgnoringCollisionsFliesThroughWithoutAnImpact)
{
    WallAt(1.0f, GameSurface());
    T* pTemplate = nullptr;
    gcEntity* const pEntity = Projectile(1, {60.0f, 0.0f, 0.0f}, &pTemplate);
    pTemplate->m_nProjectileFlags = T::FLAG_IGNORE_COLLISIONS;
    Fly(*pEntity);
    EXPECT_NEAR(Position(*pEntity).x, 2.0f, 1e-5f);
    EXPECT_EQ(Count(kImpact), 0);
    EXPECT_EQ(Count(kSurfaceTag, true), 0);
}

// The setting decides only whether the hit is reported. Position and velocity come out the same in
// both cases.
TEST_F(ProjectileControllerTest, APassThroughSurfaceIsInvisibleUnlessHitAndThenFlownThrough)
{
    WallAt(1.0f, GameSurface(eSurface::FLAG_PASS_THROUGH));
    for (bool bHit : {false, true}) {
        SCOPED_TRACE(bHit);
        T* pTemplate = nullptr;
        gcEntity* const pEntity = Projectile(bHit ? 2 : 1, {60.0f, 0.0f, 0.0f}, &pTemplate);
        pTemplate->m_bHitPassThrough = bHit;
        Fly(*pEntity);
        EXPECT_NEAR(Position(*pEntity).x, 2.0f, 1e-5f) << "the full step";
        EXPECT_NEAR(Velocity(*pEntity).x, 60.0f, 1e-3f);
        EXPECT_EQ(Count(kImpact), bHit ? 1 : 0);
        EXPECT_EQ(Count(kSurfaceTag, true), bHit ? 1 : 0);
    }
}

TEST_F(ProjectileControllerTest, EachBounceScalesTheSpeedUntilItIsExactlyZero)
{
    WallAt(0.5f);
    T* pTemplate = nullptr;
    gcEntity* const pEntity = Projectile(1, {30.0f, 0.0f, 0.0f}, &pTemplate);
    // The step of 1 unit meets the wall at 0.5, and the mirrored speed of 30 is halved to 15.
    pTemplate->m_fBounceFactor = 0.5f;
    Fly(*pEntity);
    EXPECT_EQ(Velocity(*pEntity).x, -15.0f);

    // 0.009 units a second over a whole second meets a wall 0.006 ahead and
    // halves to 0.0045, at most the rest speed: exactly 0.
    WallAt(10.006f);
    // Making this projectile also clears the records, so the impact counted below is its own and
    // not that of the first one.
    gcEntity* const pSlow = Projectile(2, {0.009f, 0.0f, 0.0f}, &pTemplate);
    pTemplate->m_fBounceFactor = 0.5f;
    mOCS start = mOCS::Identity();
    start.position.Set(10.0f, 0.0f, 0.0f);
    // Projectile() places the entity at the origin, so it has to be moved afterwards. At 10 it is
    // well clear of the first wall at 0.5.
    pSlow->GetModel().PlaceAt(start);
    // One long step is needed: in a frame of 20 ticks this speed covers just 0.0003, too little
    // for a cast.
    pSlow->GetCurrentController()->Move(600);
    EXPECT_EQ(Count(kImpact), 1);
    EXPECT_EQ(Velocity(*pSlow).x, 0.0f);
    EXPECT_EQ(Velocity(*pSlow).y, 0.0f);
    EXPECT_NEAR(Position(*pSlow).x, 10.0055f, 1e-4f);
}

TEST_F(ProjectileControllerTest, ASphereCastRestsWithItsCentreOneRadiusOffTheWall)
{
    WallAt(1.0f);
    T* pTemplate = nullptr;
    gcEntity* const pEntity = Projectile(1, {60.0f, 0.0f, 0.0f}, &pTemplate);
    pTemplate->m_nProjectileFlags = T::FLAG_SPHERE_CAST;
    pTemplate->m_fCastRadius = 0.25f;
    Fly(*pEntity);
    EXPECT_EQ(Count(kImpact), 1);
    // The tolerance is finer than the 0.0005 gap seen with the plain cast, so this expects the
    // centre at 0.75 and not at 0.7495.
    EXPECT_NEAR(Position(*pEntity).x, 0.75f, 1e-4f);
}

// The first part checks the pull in free flight, the second that a bounce in the same frame does
// not feed into it.
TEST_F(ProjectileControllerTest, TheAttractionPullsTheVelocityTowardTheNodeWithoutTheBounce)
{
    gcEntity* const pAttractor = Entity(9, *Template(9));
    mOCS frame = mOCS::Identity();
    frame.position.Set(0.0f, 10.0f, 0.0f);
    pAttractor->GetModel().PlaceAt(frame);
    T* pTemplate = nullptr;
    gcEntity* const pEntity = Projectile(1, {30.0f, 0.0f, 0.0f}, &pTemplate);
    pTemplate->m_fAttractionRate = 30.0f;
    pTemplate->m_fAttractionStrength = 2.0f;
    gcEntityControllerCommonState& common = *pEntity->GetCommonControllerState();
    common.m_attractorTarget = cHandle(pAttractor);
    // With node -1 the target is the attractor's own placement at (0, 10, 0).
    common.m_nAttractorNode = -1;
    Fly(*pEntity);
    // At (1, 0, 0) the node is 10 along +y: l is (0.1, -1, 0) normalised,
    // the pull k = -(1 + r) along it, times rate x dt = 1.
    mVec3 const& v = Velocity(*pEntity);
    // The bounds leave r open. With r = 0 the pull adds about 0.995 to y, and with r = 1 about
    // 1.99. Its small x part points back towards the attractor, which is why x falls slightly
    // below 30.
    EXPECT_GT(v.y, 0.99f / 1.005f);
    EXPECT_LT(v.y, 2.0f);
    EXPECT_LT(v.x, 30.0f);
    EXPECT_EQ(v.z, 0.0f);

    // A wall does not enter the pull: the bounced direction is replaced.
    WallAt(2.0f);
    gcEntity* const pBouncing = Projectile(2, {60.0f, 0.0f, 0.0f}, &pTemplate);
    pTemplate->m_fAttractionRate = 30.0f;
    pBouncing->GetCommonControllerState()->m_attractorTarget = cHandle(pAttractor);
    pBouncing->GetCommonControllerState()->m_nAttractorNode = -1;
    pBouncing->GetModel().PlaceAt(mOCS::Identity());
    Fly(*pBouncing);
    EXPECT_EQ(Count(kImpact), 1);
    // A bounce alone would leave -60, so a value above 55 shows that the pull started from the
    // incoming velocity. The impact is still reported.
    EXPECT_GT(Velocity(*pBouncing).x, 55.0f) << "the pre-bounce velocity, pulled";
}

// ---------------------------------------------------------------------------
// The template's block

class ProjectileTemplateFileTest : public ControllerTest {
protected:
    // The fields after the base block as version nVersion stores them.
    static BigEndianBytes Fields(unsigned int nVersion)
    {
        // The order is mask, flags, gravity scale, bounce factor, attraction rate, attraction
        // strength and cast radius. The values match those the test below sets on its source
        // template.
        BigEndianBytes b;
        b.U32(0x0000F00Du).U32(0x1005u);
        for (float f : {2.0f, 0.5f, 3.0f, 4.0f, 0.25f})
            F32(b, f);
        // The pass-through byte is present from version 11 on and padded to four bytes. Earlier
        // blocks end with the cast radius.
        if (nVersion >= 11)
            b.U8(1).Pad4();
        return b;
    }
    bool ReadInto(T& t, std::vector<uint8_t> const& bytes)
    {
        // Each call overwrites the same file, so a test can read several versions one after the
        // other.
        m_disc.PutFile("projectile.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("projectile.bin"));
        bool const bRead = t.Read(file, &m_pool);
        file.Close(false);
        return bRead;
    }

    TestDisc m_disc;
};

TEST_F(ProjectileTemplateFileTest, TheBlockHoldsTheFieldsAndOlderVersionsTakeTheMaskFromTheEntityTemplate)
{
    gcEntityTemplate* const pOwner = Template(1);
    // This value differs from the stored mask of 0xF00D, so the mask after a read tells which of
    // the two sources it came from.
    pOwner->m_nSpareValue = 0x77u;
    T* const pSource = Controller<T>(*pOwner);
    pSource->m_nCollisionMask = 0xF00Du;
    pSource->m_nProjectileFlags = 0x1005u;
    pSource->m_fGravityScale = 2.0f;
    pSource->m_fBounceFactor = 0.5f;
    pSource->m_fAttractionRate = 3.0f;
    pSource->m_fAttractionStrength = 4.0f;
    pSource->m_fCastRadius = 0.25f;
    pSource->m_bHitPassThrough = true;
    NestedTemplateFile const file(m_disc.Written(*pSource));
    EXPECT_EQ(file.Written(), file.Spelled(12, Fields(12)));

    struct Case {
        unsigned int nVersion;
        uint32_t nMask;
        bool bPassThrough;
    };
    // All three versions store 0xF00D, but only version 12 uses it; 11 and 10 take 0x77 from the
    // owner. Version 10 has no pass-through byte either, so that setting stays false.
    for (Case const c : {Case{12, 0xF00Du, true}, Case{11, 0x77u, true}, Case{10, 0x77u, false}}) {
        SCOPED_TRACE(c.nVersion);
        // A new template is read into for each version, so no value can be left over from the one
        // before.
        T* const pRead = Controller<T>(*pOwner);
        ASSERT_TRUE(ReadInto(*pRead, file.Spelled(c.nVersion, Fields(c.nVersion))));
        EXPECT_EQ(pRead->m_nCollisionMask, c.nMask);
        EXPECT_EQ(pRead->m_nProjectileFlags, 0x1005u);
        EXPECT_EQ(pRead->m_fCastRadius, 0.25f);
        EXPECT_EQ(pRead->m_bHitPassThrough, c.bPassThrough);
    }
    // These are the versions on either side of the accepted range of 10 to 12. The fields are
    // those of version 12, so it is the number that gets the block refused.
    for (unsigned int nVersion : {9u, 13u}) {
        T* const pRead = Controller<T>(*pOwner);
        EXPECT_FALSE(ReadInto(*pRead, file.Spelled(nVersion, Fields(12))));
    }

    // The copy has no owner, so its mask can only have come from the source itself.
    T copy(nullptr);
    copy.AssignCopy(pSource);
    EXPECT_EQ(copy.m_nCollisionMask, 0xF00Du);
    EXPECT_EQ(copy.m_fAttractionStrength, 4.0f);
    EXPECT_TRUE(copy.m_bHitPassThrough);
}

} // namespace
