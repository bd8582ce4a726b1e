// The look-at controller: the slot of the model it switches and aims in
// each mode, its fall-back when a target goes, and its replication group.
#include "entity/controllers/gcLookAtController.h"

#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/entity/ReplicationPass.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"
#include "world/ePoint.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Slot = eModelLookAtController;

// Each test gets entities whose models share one small rig. The controllers under test are the
// ones the entities build from their templates, and the results are read from the model's look-at
// slot, where the controller leaves its target and flags.
class LookAtTest : public ControllerTest {
protected:
    // An entity of 4 nodes whose template lists one look-at controller
    // aiming slot nIndex of the model's one look-at slot.
    gcEntity* LookingEntity(uint32_t nId, int nIndex = 0)
    {
        // The model and the look-at template have to be in place before Entity() is called, since
        // the entity's partial controllers, which LookAt() indexes, come from this template.
        gcEntityTemplate* const pTemplate = Template(nId);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        auto* pLookAt = static_cast<gcLookAtControllerTemplate*>(gcLookAtControllerTemplate::New(&m_pool, pTemplate));
        pLookAt->m_nLookAtIndex = static_cast<int8_t>(nIndex);
        pTemplate->m_partialControllers.Add(pLookAt);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // Drops whatever the probes recorded up to this point, so a test starts with an empty
        // list.
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    static gcLookAtController& LookAt(gcEntity& entity)
    {
        // Index 0 and the cast hold because LookingEntity() adds exactly one partial controller
        // template, of the look-at kind.
        return *static_cast<gcLookAtController*>(entity.m_partialControllers[0]);
    }
    static Slot& SlotOf(gcEntity& entity) { return entity.GetModel().m_lookAtControllers[0]; }

    // Write and Read share one buffer, so a Read takes in the latest Write, and its mode has to be
    // the reading counterpart of the one used to write.
    int Write(gcLookAtController& controller, uint32_t nMode) { return ReplicateOut(controller, nMode, m_buffer); }
    int Read(gcLookAtController& controller, uint32_t nMode) { return ReplicateIn(controller, nMode, m_buffer); }

    model_animation::AnimatedModel m_rig{4, 0, 1};
    uint8_t m_buffer[128] = {};
};

TEST_F(LookAtTest, ActivationSwitchesTheSlotAndAnIndexOfMinusOneIsInert)
{
    gcEntity* const pEntity = LookingEntity(1);
    gcLookAtController& controller = LookAt(*pEntity);
    // The update flag is switched off first, so finding it set afterwards proves that activation
    // raised it.
    pEntity->GetModel().SetDynamicGeomFlagsOnOff(0, eDynamicGeom::DYN_NEEDS_UPDATE);
    controller.Activate(true);
    EXPECT_EQ(SlotOf(*pEntity).m_nFlags, Slot::FLAG_LOOK | Slot::FLAG_ACTIVE);
    EXPECT_TRUE(pEntity->GetModel().GetDynamicGeomFlags() & eDynamicGeom::DYN_NEEDS_UPDATE);
    // Switching off removes just the look flag. The slot stays active so that it can blend back.
    controller.Activate(false);
    EXPECT_EQ(SlotOf(*pEntity).m_nFlags, Slot::FLAG_ACTIVE) << "the blend-out clears the rest";

    gcEntity* const pInert = LookingEntity(2, -1);
    gcLookAtController& inert = LookAt(*pInert);
    inert.Activate(true);
    // A mode that would aim a real slot is chosen on purpose, so the slot's flags staying 0 shows
    // that the index of -1 stops both Activate and Update.
    inert.m_nLookAtMode = gcLookAtController::MODE_OWN_NODE;
    inert.Update(20);
    EXPECT_EQ(SlotOf(*pInert).m_nFlags, 0);
    EXPECT_EQ(Write(inert, gcReplicationVisitor::MODE_SAVE_WRITE), 3) << "only the partial base's group";
}

TEST_F(LookAtTest, EachModeAimsTheSlotAndALostTargetFallsBackToAngles)
{
    gcEntity* const pEntity = LookingEntity(1);
    gcLookAtController& controller = LookAt(*pEntity);
    controller.Activate(true);
    Slot& slot = SlotOf(*pEntity);

    // Mode 1: the target entity's node 2.
    gcEntity* const pTarget = LookingEntity(2);
    mOCS node = mOCS::Identity();
    node.position.Set(1.0f, 2.0f, 3.0f);
    // The node's transform is written straight into the model, so no animation has to run to pose
    // it.
    pTarget->GetModel().m_nodeTransforms[2] = node;
    controller.m_nLookAtMode = gcLookAtController::MODE_ENTITY_NODE;
    controller.m_lookAtEntity = cHandle(pTarget);
    controller.m_nLookAtNode = 2;
    controller.Update(20);
    EXPECT_EQ(slot.m_target.z, 3.0f);
    EXPECT_TRUE(slot.m_nFlags & Slot::FLAG_WORLD_TARGET);

    // The target goes: mode 0 at heading 0, pitch 0.
    cManager::Remove(pTarget);
    controller.Update(20);
    cManager::Add(pTarget);
    EXPECT_EQ(controller.m_nLookAtMode, gcLookAtController::MODE_ANGLES);
    EXPECT_EQ(controller.m_lookAtEntity.Get(), nullptr);
    EXPECT_EQ(slot.m_target.x, 0.0f);
    EXPECT_FALSE(slot.m_nFlags & Slot::FLAG_WORLD_TARGET);

    // Mode 2: a point's position.
    ePoint point(nullptr);
    point.m_frame.position.Set(-4.0f, 5.0f, 6.0f);
    cManager::Add(&point);
    controller.m_nLookAtMode = gcLookAtController::MODE_POINT;
    controller.m_lookAtTarget = cHandle(&point);
    controller.Update(20);
    // The point can go before the checks because the slot holds a position, not a reference to the
    // point.
    cManager::Remove(&point);
    EXPECT_EQ(slot.m_target.x, -4.0f);
    EXPECT_TRUE(slot.m_nFlags & Slot::FLAG_WORLD_TARGET);

    // Mode 3: a million units along the own node's forward axis; a node
    // the model does not have gives the model's own frame.
    mOCS turned = mOCS::Identity();
    // A heading of 90 turns the forward axis from +y to -x, so from (0, 0, 1) a million units
    // forward is (-1000000, 0, 1).
    turned.SetHPR(90.0f, 0.0f, 0.0f);
    turned.position.Set(0.0f, 0.0f, 1.0f);
    pEntity->GetModel().m_nodeTransforms[3] = turned;
    mOCS placed = mOCS::Identity();
    placed.position.Set(7.0f, 0.0f, 0.0f);
    pEntity->GetModel().PlaceAt(placed);
    struct Case {
        int16_t nNode;
        mVec3 expected;
    };
    // Node 3 ignores the model's own x of 7, so node transforms count as world frames. The rig has
    // 4 nodes, so 120 is out of range and the model's frame at (7, 0, 0), facing +y, gives (7,
    // 1000000, 0).
    for (Case const c : {Case{3, mVec3(-1.0e6f, 0.0f, 1.0f)}, Case{120, mVec3(7.0f, 1.0e6f, 0.0f)}}) {
        SCOPED_TRACE(c.nNode);
        controller.m_nLookAtMode = gcLookAtController::MODE_OWN_NODE;
        controller.m_nLookAtNode = c.nNode;
        controller.Update(20);
        // Floats near a million are 0.0625 apart, and a rounded cosine of 90 degrees is scaled by
        // a million too, so x and y need a wider tolerance than z.
        EXPECT_NEAR(slot.m_target.x, c.expected.x, 0.1f);
        EXPECT_NEAR(slot.m_target.y, c.expected.y, 0.1f);
        EXPECT_NEAR(slot.m_target.z, c.expected.z, 1e-3f);
    }
}

TEST_F(LookAtTest, TheGroupCarriesTheModesFieldsAndASavedGameAlsoRestoresTheCurrentAngles)
{
    gcEntity* const pSender = LookingEntity(1);
    gcLookAtController& sent = LookAt(*pSender);
    // Inactive over the network: the group is its presence bit and a 0.
    EXPECT_EQ(Write(sent, gcReplicationVisitor::MODE_NET_UPDATE_WRITE), 3 + 2);
    // The first 3 bits belong to the partial base. After them comes a presence bit of 1 and then
    // the 0 for inactive, which read as 0x1 with the lowest bit first.
    EXPECT_EQ(m_buffer[0] >> 3 & 0x3, 0x1);

    // Mode 3 sends the mode's two plain bits and the node.
    sent.Activate(true);
    sent.m_nLookAtMode = gcLookAtController::MODE_OWN_NODE;
    sent.m_nLookAtNode = 5;
    Write(sent, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    // Bits 3 and 4: presence and the look-at bit; 5-6 the mode (3); 7 the
    // shortcut's bit, 0 for a value other than 0 and 1; then the node.
    EXPECT_EQ(m_buffer[0] >> 3, 0x0F);
    EXPECT_EQ(m_buffer[1], 5);

    gcEntity* const pSaved = LookingEntity(2);
    gcEntity* const pNetwork = LookingEntity(3);
    sent.m_nLookAtMode = gcLookAtController::MODE_ANGLES;
    // In angle mode the slot's target holds heading and pitch rather than a position, and the
    // group takes its angles from there.
    SlotOf(*pSender).m_target.Set(45.0f, -30.0f, 0.0f);
    struct Case {
        gcEntity* pReceiver;
        uint32_t nWrite;
        uint32_t nRead;
        float fCurrent;
    };
    // Each case has a receiver of its own, so the network pass cannot inherit current angles from
    // the saved-game pass.
    for (Case const c :
         {Case{pSaved, gcReplicationVisitor::MODE_SAVE_WRITE, gcReplicationVisitor::MODE_SAVE_READ, 45.0f},
          Case{pNetwork, gcReplicationVisitor::MODE_NET_UPDATE_WRITE, gcReplicationVisitor::MODE_NET_UPDATE_READ,
               0.0f}}) {
        SCOPED_TRACE(c.nRead);
        gcLookAtController& received = LookAt(*c.pReceiver);
        // The receiver starts in another mode with an entity set, so the checks show that reading
        // replaces the mode and clears a target that the new mode does not use.
        received.m_nLookAtMode = gcLookAtController::MODE_POINT;
        received.m_lookAtEntity = cHandle(pSender);
        int const nBits = Write(sent, c.nWrite);
        EXPECT_EQ(Read(received, c.nRead), nBits);
        Slot const& slot = SlotOf(*c.pReceiver);
        EXPECT_EQ(received.m_nLookAtMode, gcLookAtController::MODE_ANGLES);
        EXPECT_EQ(received.m_lookAtEntity.Get(), nullptr);
        EXPECT_EQ(slot.m_target.x, 45.0f);
        EXPECT_EQ(slot.m_target.y, -30.0f);
        // Both passes deliver the target angles, but only the saved game also sets the current
        // ones, to 45 and -30. Over the network they stay at 0.
        EXPECT_EQ(slot.m_fHeading, c.fCurrent);
        EXPECT_EQ(slot.m_fPitch, c.fCurrent == 0.0f ? 0.0f : -30.0f);
    }
}

} // namespace
