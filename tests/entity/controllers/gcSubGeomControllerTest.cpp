// Sub-geometry configurations and their controllers: which controller the
// entity's reset makes, keeps or replaces, the per-frame fade, and the
// opacity and model groups.
#include "entity/controllers/gcSubGeomController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcSubGeomConfigs.h"
#include "models/eDynamicModel.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

class SubGeomControllerTest : public ControllerTest {
protected:
    // Appends a configuration of class T for the rig's model to the template.
    template <class T>
    T* Config(gcEntityTemplate& entityTemplate, bool bControllable, bool bResolves = true)
    {
        auto* pConfig = static_cast<T*>(T::New(&m_pool, &entityTemplate));
        if (bResolves)
            pConfig->m_geomTemplate = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        pConfig->m_bControllable = bControllable;
        entityTemplate.m_geomConfigs.Add(pConfig);
        return pConfig;
    }
    // An entity whose template has one controllable dynamic-model
    // configuration.
    gcEntity* ModelEntity(uint32_t nId)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Config<gcDynamicModelConfig>(*pTemplate, true);
        return Entity(nId, *pTemplate);
    }
    static gcSubGeomController& Controller(gcEntity& entity) { return *entity.m_subGeomControllers[0]; }

    // Writes pController's groups in mode nMode (a network update not in
    // full state, or a saved game) into m_buffer; the bits written.
    int Write(gcSubGeomController& controller, uint32_t nMode)
    {
        std::fill(std::begin(m_buffer), std::end(m_buffer), uint8_t{0});
        cOutStream out(m_buffer, sizeof(m_buffer));
        gcReplicationVisitor visitor(nMode);
        if (nMode == gcReplicationVisitor::MODE_SAVE_WRITE)
            visitor.SetMemCardStream(&out);
        else
            visitor.SetNetStream(&out, 0, false, false);
        controller.Replicate(&visitor);
        return out.m_nBitPos;
    }
    // Reads m_buffer into pController; the bits read.
    int Read(gcSubGeomController& controller)
    {
        cInStream in(m_buffer, sizeof(m_buffer));
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
        visitor.SetNetStream(&in, 0, false, false);
        controller.Replicate(&visitor);
        return in.m_nBitPos;
    }

    model_animation::AnimatedModel m_rig{3};
    uint8_t m_buffer[32] = {};
};

} // namespace

TEST_F(SubGeomControllerTest, EachConfigurationClassGetsItsControllerOnlyWhenControllable)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Config<gcDynamicModelConfig>(*pTemplate, true);
    Config<gcGeomTrailConfig>(*pTemplate, true);
    Config<gcShadowConfig>(*pTemplate, true);
    Config<gcParticleSystemConfig>(*pTemplate, true);
    Config<gcEntityGeomConfig>(*pTemplate, true);
    Config<gcDynamicModelConfig>(*pTemplate, false);
    Config<gcDynamicModelConfig>(*pTemplate, true, false);
    pTemplate->m_geomConfigs.Add(nullptr);
    gcEntity* const pEntity = Entity(1, *pTemplate);

    struct Expected {
        cType const* pController;
        char const* pWhy;
    };
    Expected const expected[] = {
        {gcDynamicModelController::Type(), "dynamic model"},
        {gcGeomTrailController::Type(), "trail"},
        {gcShadowController::Type(), "shadow"},
        {gcParticleSystemController::Type(), "particle system"},
        {nullptr, "the base configuration names none"},
        {nullptr, "not controllable"},
        {nullptr, "the template does not resolve: no instance"},
        {nullptr, "no configuration"},
    };
    ASSERT_EQ(pEntity->m_subGeomControllers.GetSize(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].pWhy);
        gcSubGeomController const* const pController = pEntity->m_subGeomControllers[i];
        if (!expected[i].pController) {
            EXPECT_EQ(pController, nullptr);
            continue;
        }
        ASSERT_NE(pController, nullptr);
        EXPECT_TRUE(pController->IsExactlyA(expected[i].pController));
        EXPECT_EQ(pController->GetOwner(), pEntity);
        EXPECT_EQ(pController->m_pConfig, pTemplate->m_geomConfigs[i]);
        EXPECT_EQ(pController->m_pGeom, pEntity->m_subGeoms[i]);
        EXPECT_EQ(pController->m_fOpacity, 1.0f);
        EXPECT_EQ(pController->m_fOpacityStep, 0.0f);
    }
}

TEST_F(SubGeomControllerTest, ASecondResetKeepsTheControllerAndAChangedConfigurationGetsANewOne)
{
    gcEntity* const pEntity = ModelEntity(1);
    gcSubGeomController* const pFirst = pEntity->m_subGeomControllers[0];
    ASSERT_NE(pFirst, nullptr);
    pFirst->m_fOpacity = 0.5f;
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_subGeomControllers[0], pFirst);
    EXPECT_EQ(pFirst->m_fOpacity, 0.5f) << "its reset changes nothing";

    gcEntityTemplate* const pTemplate = pEntity->m_template.Get();
    auto* pShadow = static_cast<gcShadowConfig*>(gcShadowConfig::New(&m_pool, pTemplate));
    pShadow->m_geomTemplate = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
    pShadow->m_bControllable = true;
    pTemplate->m_geomConfigs.Set(0, pShadow);
    pEntity->Reset(&m_pool, false);
    ASSERT_NE(pEntity->m_subGeomControllers[0], nullptr);
    EXPECT_TRUE(pEntity->m_subGeomControllers[0]->IsExactlyA(gcShadowController::Type()));
    EXPECT_EQ(pEntity->m_subGeomControllers[0]->m_pConfig, pShadow);

    pTemplate->m_geomConfigs.Set(0, nullptr);
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_subGeomControllers[0], nullptr) << "no configuration, no controller";
}

TEST_F(SubGeomControllerTest, AFadeEndsExactlyAtItsTargetWithTheStepCleared)
{
    struct Case {
        float fFrom;
        float fTarget;
        float fStep;
        int nFrames;
    };
    // Steps that do not divide the distance evenly overshoot on the last
    // frame without the clamp.
    Case const cases[] = {{1.0f, 0.0f, -1.0f / 3.0f, 3}, {1.0f, 0.0f, -0.3f, 4}, {0.2f, 0.9f, 0.25f, 3}};
    gcEntity* const pEntity = ModelEntity(1);
    gcSubGeomController& controller = Controller(*pEntity);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fStep);
        controller.m_fOpacity = c.fFrom;
        controller.m_fOpacityTarget = c.fTarget;
        controller.m_fOpacityStep = c.fStep;
        for (int i = 0; i < c.nFrames; ++i) {
            EXPECT_NE(controller.m_fOpacityStep, 0.0f) << "still fading before frame " << i;
            controller.m_pGeom->m_fOpacityScale = 0.5f;
            controller.Update(1);
        }
        EXPECT_EQ(controller.m_fOpacity, c.fTarget);
        EXPECT_EQ(controller.m_fOpacityStep, 0.0f);
        EXPECT_FLOAT_EQ(controller.m_pGeom->m_fOpacityScale, 0.5f * c.fTarget) << "the entity's fade times ours";
    }
}

TEST_F(SubGeomControllerTest, TheOpacityGroupSendsTheStepThenTheOpacityOrTheTarget)
{
    gcEntity* const pEntity = ModelEntity(1);
    gcSubGeomController& controller = Controller(*pEntity);
    // The model's top flags clear: its group is one bit after its presence.
    controller.m_pGeom->m_nGeomFlags &= ~0xE0;

    // Not fading at 0.25: present, step 0 (shortcut 1, 1), opacity 256 in
    // 12 bits (shortcut 0 first); the model group: present, no flags.
    controller.m_fOpacity = 0.25f;
    controller.m_fOpacityTarget = 0.25f;
    EXPECT_EQ(Write(controller, gcReplicationVisitor::MODE_NET_UPDATE_WRITE), 16 + 2);
    EXPECT_EQ(m_buffer[0], 0x07);
    EXPECT_EQ(m_buffer[1], 0x10);
    EXPECT_EQ(m_buffer[2] & 0x3, 0x1);

    // In mid-fade: the step -0.25 (0xF00 in 12 bits) and the target 0.
    controller.m_fOpacity = 0.75f;
    controller.m_fOpacityTarget = 0.0f;
    controller.m_fOpacityStep = -0.25f;
    EXPECT_EQ(Write(controller, gcReplicationVisitor::MODE_NET_UPDATE_WRITE), 1 + 13 + 2 + 2);
    EXPECT_EQ(m_buffer[0], 0x01 | (0x00 << 2));
    EXPECT_EQ(m_buffer[1], 0x3C | 0x40 | 0x80) << "step bits 8..11 set, then the target's shortcut 1, 1";

    // A receiver keeps its own opacity and fades on by itself.
    gcEntity* const pReceiver = ModelEntity(2);
    gcSubGeomController& received = Controller(*pReceiver);
    received.m_fOpacity = 0.6f;
    EXPECT_EQ(Read(received), 18);
    EXPECT_EQ(received.m_fOpacityStep, -0.25f);
    EXPECT_EQ(received.m_fOpacityTarget, 0.0f);
    EXPECT_EQ(received.m_fOpacity, 0.6f);

    // A step beyond the range is sent as the largest of its sign, not
    // wrapped to the other sign.
    controller.m_fOpacityStep = 3.0f;
    Write(controller, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    Read(received);
    EXPECT_FLOAT_EQ(received.m_fOpacityStep, 2047.0f / 1024.0f);
}

TEST_F(SubGeomControllerTest, TheModelGroupCarriesTheTopFlagsAndTheScaleAtLeastItsFloor)
{
    gcEntity* const pEntity = ModelEntity(1);
    gcSubGeomController& controller = Controller(*pEntity);
    eGeom& sent = *controller.m_pGeom;
    gcEntity* const pReceiver = ModelEntity(2);
    gcSubGeomController& received = Controller(*pReceiver);
    eGeom& model = *received.m_pGeom;
    int const nOpacityBits = 1 + 2 + 2;

    struct Case {
        uint8_t nSentFlags;
        float fSentScale;
        uint8_t nExpectedFlags;
        float fExpectedScale;
        int nBits;
    };
    // The receiver starts from flags 0x6B (0x60 on top) and scale 3.
    Case const cases[] = {
        {0x00, 2.0f, 0x6B, 3.0f, 2},                 // all clear: one bit, the model untouched
        {0xA5, 2.5f, 0xAB, 2.5f, 2 + 8 + 1 + 21},    // top bits taken, the others kept
        {0x20, 0.0f, 0x2B, 0.00001f, 2 + 8 + 1 + 1}, // scale 0: the shortcut, raised to the floor
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.nSentFlags));
        sent.m_nGeomFlags = c.nSentFlags;
        sent.m_fScale = c.fSentScale;
        model.m_nGeomFlags = 0x6B;
        model.m_fScale = 3.0f;
        EXPECT_EQ(Write(controller, gcReplicationVisitor::MODE_NET_UPDATE_WRITE), nOpacityBits + c.nBits);
        Read(received);
        EXPECT_EQ(model.m_nGeomFlags, c.nExpectedFlags);
        EXPECT_EQ(model.m_fScale, c.fExpectedScale);
    }
}

TEST_F(SubGeomControllerTest, TheEntitysFinalUpdateStepsTheControllerOnceItsStartTimePassed)
{
    gcEntity* const pEntity = ModelEntity(1);
    gcSubGeomController& controller = Controller(*pEntity);
    controller.m_fOpacityTarget = 0.0f;
    controller.m_fOpacityStep = -0.25f;
    pEntity->m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
    pEntity->Activate(true);
    gcEntity::UpdateAll(20);
    gcEntity::UpdateAll(20);
    EXPECT_EQ(controller.m_fOpacity, 0.5f) << "one step per frame";
    pEntity->Activate(false);
    gcEntity::RemoveAllInactive();
}
