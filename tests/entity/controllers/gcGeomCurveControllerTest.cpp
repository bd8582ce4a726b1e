// The geometry curve and particle system controllers' targets and their
// replication, the curve's collision settings and events, and the curve
// configuration's block.
#include "entity/controllers/gcSubGeomController.h"

#include "core/cManager.h"
#include "effects/eGeomCurve.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "game/gcSurface.h"
#include "script/gcDoLog.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/entity/ReplicationPass.h"
#include "world/ePoint.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Record = gcTestMessageProbe::Record;

// These tags need only differ: each probe records its own one, which lets Tags() show the order in
// which the events ran.
constexpr int kOnCollide = 1;
constexpr int kOnTouched = 2;

// The controller here is not made by an entity: SetUp hands it a configuration and a curve
// directly, so a test sets the inputs on either one, calls Update and reads the results back from
// the curve.
class GeomCurveControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        // The base goes first because the entity, the template and the pool used below come from
        // it.
        ControllerTest::SetUp();
        m_pOwner = Entity(1, *Template(1));
        m_pConfig = static_cast<gcGeomCurveConfig*>(gcGeomCurveConfig::New(&m_pool, nullptr));
        Probe(m_pConfig->m_onCollide, kOnCollide);
        m_controller.m_pConfig = m_pConfig;
        m_controller.m_pGeom = &m_curve;
    }
    void TearDown() override
    {
        // The controller is a member and outlives TearDown, so it must let go of the configuration
        // before that is deleted. The configuration came from the pool, so it goes before the base
        // tears down.
        m_controller.m_pConfig = nullptr;
        delete m_pConfig;
        ControllerTest::TearDown();
    }
    static std::vector<int> Tags()
    {
        std::vector<int> tags;
        // Records that carry a pInfo are left out, so the list holds just the tags of the
        // remaining records, in the order they were recorded.
        for (Record const& r : gcTestMessageProbe::s_records)
            if (!r.pInfo)
                tags.push_back(r.nMessage);
        return tags;
    }

    gcEntity* m_pOwner = nullptr;
    gcGeomCurveConfig* m_pConfig = nullptr;
    // The curve has no template: its own update keeps the hit it holds.
    eGeomCurve m_curve{nullptr};
    // Declared after m_curve and therefore destroyed before it, so its m_pGeom stays valid for its
    // whole life.
    gcGeomCurveController m_controller{nullptr};
    uint8_t m_buffer[64] = {};
};

// The configuration's collide setting is left as created, while the curve starts with non-zero
// settings and a hit. Update has to overwrite the settings, and the hit alone must not run the
// event.
TEST_F(GeomCurveControllerTest, WithoutCollideTheCurvesSettingsAreClearedEachFrameAndNoEventRuns)
{
    m_curve.m_bCollide = true;
    m_curve.m_nRaySteps = 3;
    m_curve.m_nCollisionMask = 7;
    m_curve.m_nIgnoreCount = 2;
    m_curve.m_bHit = true;
    m_controller.Update(20);
    EXPECT_FALSE(m_curve.m_bCollide);
    EXPECT_EQ(m_curve.m_nRaySteps, 0);
    EXPECT_EQ(m_curve.m_nCollisionMask, 0u);
    EXPECT_EQ(m_curve.m_nIgnoreCount, 0);
    EXPECT_TRUE(Tags().empty());
}

TEST_F(GeomCurveControllerTest, EachFrameTheCurveHitRunsTheSurfacesOnTouchedThenOnCollide)
{
    gcSurface wall(nullptr);
    // The curve refers to the wall by handle, which resolves through the manager, so the wall has
    // to be registered before the updates.
    cManager::Add(&wall);
    Probe(wall.m_onTouched, kOnTouched);
    m_pConfig->m_bCollide = true;
    m_pConfig->m_nCollisionSegments = 3;
    m_pConfig->m_nCollisionMask = 0x10;
    m_pConfig->m_bTouchSurfaces = true;
    // Five ignored entities by handle: the first four reach the curve.
    std::vector<gcEntity*> ignored;
    // All five elements start as the entity-by-handle kind; the loop then fills in just the handle
    // of each.
    ASSERT_TRUE(m_pConfig->m_ignoredEntities.SetSize(5, gcDesiredEntityHelper(gcDesiredEntityHelper::EntityHandle)));
    for (uint32_t i = 0; i < 5; ++i) {
        ignored.push_back(Entity(10 + i, *Template(10 + i)));
        m_pConfig->m_ignoredEntities[static_cast<int>(i)].m_handle = cHandleT<gcEntity>(ignored.back());
    }
    m_curve.m_bHit = true;
    m_curve.m_hitSurface = cHandleT<eSurface>(&wall);
    // The hit stays the same over three updates, yet six events are expected: they run on every
    // frame of contact, not just on the first.
    for (int i = 0; i < 3; ++i)
        m_controller.Update(20);
    // The wall is a local object, so it is taken out of the manager before the ASSERT below could
    // end the test early.
    cManager::Remove(&wall);
    EXPECT_EQ(Tags(), (std::vector<int>{kOnTouched, kOnCollide, kOnTouched, kOnCollide, kOnTouched, kOnCollide}));
    EXPECT_TRUE(m_curve.m_bCollide);
    EXPECT_EQ(m_curve.m_nRaySteps, 3);
    EXPECT_EQ(m_curve.m_nCollisionMask, 0x10u);
    // The list is cut at four, in configuration order: entities 10 to 13 are kept and 14 is
    // dropped. The curve holds the addresses of their models, not of the entities.
    ASSERT_EQ(m_curve.m_nIgnoreCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_curve.m_ignoreList[i], &ignored[static_cast<size_t>(i)]->GetModel());
}

TEST_F(GeomCurveControllerTest, ANodeTargetIsFollowedOnlyAfterItsEntitysFirstUpdate)
{
    gcEntity* const pTarget = Entity(2, *Template(2));
    mOCS frame = mOCS::Identity();
    frame.position.Set(4.0f, 5.0f, 6.0f);
    pTarget->GetModel().PlaceAt(frame);
    m_controller.m_nTargetMode = gcSubGeomTarget::MODE_NODE;
    m_controller.m_targetEntity = cHandleT<gcEntity>(pTarget);
    // The flag is set and cleared by hand around two otherwise equal updates, so it alone decides
    // whether the curve gets a target.
    pTarget->m_nFlags |= gcEntity::FLAG_FIRST_UPDATE_DUE;
    m_controller.Update(20);
    EXPECT_FALSE(m_curve.m_bTarget);
    pTarget->m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
    m_controller.Update(20);
    EXPECT_TRUE(m_curve.m_bTarget);
    // No target node is set in this test, and the curve's end then takes the model's own
    // placement, whose y is 5.
    EXPECT_EQ(m_curve.m_endFrame.position.y, 5.0f);
}

TEST_F(GeomCurveControllerTest, TheTargetGroupCarriesOnlyWhatItsModeNeeds)
{
    gcEntity* const pTarget = Entity(2, *Template(2));
    pTarget->SetLoadResult(true);
    ePoint point(nullptr);
    cManager::Add(&point);
    struct Case {
        uint16_t nMode;
        int16_t nNode;
    };
    // Indexed by target mode. The sizes compared at the end sit at 0 and 1 for the two modes that
    // follow something and at 3 for the one that does not.
    int nBits[4] = {};
    for (Case const c : {Case{gcSubGeomTarget::MODE_NODE, -1}, Case{gcSubGeomTarget::MODE_POINT, 7}, Case{3, 7}}) {
        SCOPED_TRACE(c.nMode);
        gcParticleSystemController sent(nullptr);
        sent.m_nTargetMode = c.nMode;
        sent.m_nTargetNode = c.nNode;
        // Entity and point are both set in every case, so the mode alone decides which of them is
        // written.
        sent.m_targetEntity = cHandleT<gcEntity>(pTarget);
        sent.m_targetPoint = cHandleT<ePoint>(&point);
        nBits[c.nMode & 3] = ReplicateOut(sent, gcReplicationVisitor::MODE_SAVE_WRITE, m_buffer);
        gcParticleSystemController received(nullptr);
        // The reader has to consume exactly the bits that were written, or whatever follows in a
        // stream would be read from the wrong position.
        EXPECT_EQ(ReplicateIn(received, gcReplicationVisitor::MODE_SAVE_READ, m_buffer), nBits[c.nMode & 3]);
        EXPECT_EQ(received.m_nTargetMode, c.nMode);
        // Point mode and mode 3 send from a controller whose node is 7, so a 7 here would mean
        // that the node had leaked into their group.
        EXPECT_EQ(received.m_nTargetNode, -1) << "only node mode carries the node, here -1";
        EXPECT_EQ(received.m_targetEntity.Get(), c.nMode == gcSubGeomTarget::MODE_NODE ? pTarget : nullptr);
    }
    // A mode that follows nothing sends the mode alone.
    EXPECT_LT(nBits[3], nBits[1]);
    EXPECT_LT(nBits[3], nBits[0]);
    cManager::Remove(&point);
}

// ---------------------------------------------------------------------------
// The configuration's block

class GeomCurveConfigFileTest : public ControllerTest {
protected:
    // Passes the bytes through a disc file, so that Read works on a real cFile. The result is
    // returned rather than checked, because some callers expect a failure.
    bool ReadInto(gcGeomCurveConfig& config, std::vector<uint8_t> const& bytes)
    {
        m_disc.PutFile("curve.bin", bytes);
        cFile file;
        EXPECT_TRUE(file.Open("curve.bin"));
        bool const bRead = config.Read(file, &m_pool);
        file.Close(false);
        return bRead;
    }
    TestDisc m_disc;
};

TEST_F(GeomCurveConfigFileTest, TheBlockRoundTripsAndABadIgnoredCountFailsTheRead)
{
    Owned<gcGeomCurveConfig> pSource(static_cast<gcGeomCurveConfig*>(gcGeomCurveConfig::New(&m_pool, nullptr)));
    EXPECT_TRUE(pSource->m_bControllable) << "curves are controllable by default";
    pSource->m_bCollide = true;
    pSource->m_nCollisionSegments = 6;
    pSource->m_nCollisionMask = 0xABCDu;
    pSource->m_bTouchSurfaces = true;
    ASSERT_TRUE(pSource->m_ignoredEntities.SetSize(2, gcDesiredEntityHelper()));
    pSource->m_ignoredEntities[0] = gcDesiredEntityHelper(gcDesiredEntityHelper::EntityParticipant1);
    // Taken before the action and the event parameters are added below, so these bytes hold the
    // simple form of the block; the damaged copies further down start from them.
    std::vector<uint8_t> bytes = m_disc.Written(*pSource);

    Owned<gcGeomCurveConfig> pRead(static_cast<gcGeomCurveConfig*>(gcGeomCurveConfig::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadInto(*pRead, bytes));
    EXPECT_TRUE(pRead->m_bCollide);
    EXPECT_EQ(pRead->m_nCollisionSegments, 6);
    EXPECT_EQ(pRead->m_nCollisionMask, 0xABCDu);
    EXPECT_TRUE(pRead->m_bTouchSurfaces);
    ASSERT_EQ(pRead->m_ignoredEntities.GetSize(), 2);
    EXPECT_EQ(pRead->m_ignoredEntities[0].m_nPrimary, gcDesiredEntityHelper::EntityParticipant1);

    pSource->m_onCollide.GetActions().SetFirst(static_cast<gcDoLog*>(gcDoLog::New(&m_pool, &pSource->m_onCollide)));
    pSource->m_eventParams.Set(gcDesiredEventParams::New(&m_pool, pSource.get()));
    gcGeomCurveConfig copy(nullptr);
    // The copy must own its parts: its event parameters are a different object from the source's,
    // so either configuration can be destroyed without the other.
    copy.AssignCopy(pSource.get());
    // The event keeps a GUID of its own; everything else writes the same.
    EXPECT_EQ(m_disc.Written(copy).size(), m_disc.Written(*pSource).size());
    EXPECT_NE(copy.m_onCollide.GetActions().GetFirst(), nullptr);
    EXPECT_NE(copy.m_eventParams.Get(), nullptr);
    EXPECT_NE(copy.m_eventParams.Get(), pSource->m_eventParams.Get());
    EXPECT_EQ(copy.m_ignoredEntities.GetSize(), 2);
    EXPECT_EQ(copy.m_nCollisionMask, 0xABCDu);

    // The count follows the mask (0x0000ABCD), touchSurfaces (1 byte) and
    // the key (an empty handle, 4 bytes, and the entry word).
    size_t nCount = bytes.size();
    // Looks for the mask's four bytes, highest first, and steps over them and the fields after
    // them: the count starts 4 + 1 + 4 + 4 = 13 bytes after the mask does. If nothing matches,
    // nCount keeps the block's size.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0xAB && bytes[i + 3] == 0xCD)
            nCount = i + 4 + 1 + 4 + 4;
    ASSERT_EQ(bytes[nCount + 3], 2);
    ASSERT_LT(nCount, bytes.size());
    // Only the count's highest byte changes and its low byte stays 2, giving 0xFF000002, which is
    // negative, and 0x01000002, which is 16777216 + 2. Both must be refused before the array is
    // sized.
    for (uint8_t nTop : {uint8_t{0xFF}, uint8_t{0x01}}) {
        SCOPED_TRACE(nTop);
        std::vector<uint8_t> bad = bytes;
        bad[nCount] = nTop; // -16777214, or 16777218 elements
        Owned<gcGeomCurveConfig> pBad(static_cast<gcGeomCurveConfig*>(gcGeomCurveConfig::New(&m_pool, nullptr)));
        EXPECT_FALSE(ReadInto(*pBad, bad));
        EXPECT_EQ(pBad->m_ignoredEntities.GetSize(), 0) << "nothing allocated";
    }
    std::vector<uint8_t> other = bytes;
    // The rest of the block is the one that was read successfully above, so this byte alone makes
    // the read fail.
    other[19] = 3;
    EXPECT_FALSE(ReadInto(*pRead, other)) << "version 3";
}

} // namespace
