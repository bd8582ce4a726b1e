// The partial body controller: configurations started on its layer of
// the model, the layer's weight, deactivation, the helpers of an attack,
// its replication group in network and full-state passes, its copy and
// its template block.
#include "entity/controllers/gcPartialBodyController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntityAttackState.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/entity/ReplicationPass.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using model_animation::AnimatedModel;
using model_animation::ClipRecipe;

// SetUp gives the model two layers, 0 and 1, so this is the last valid index and 2 is the first
// one outside.
constexpr int kLayer = 1;

// Entities of one test share the model template and the clip in m_rig, but each has a template of
// its own, so their configurations are different objects even at the same index. Write and Read
// share m_buffer: a Read decodes whatever the latest Write left there.
class PartialBodyTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_rig.modelTemplate.m_nPartialControllerCount = 2;
        ClipRecipe recipe = ClipRecipe::Still(2, {0, 64, 0});
        recipe.bPartial = true;
        recipe.bLooping = false;
        recipe.nFrames = 4;
        m_pClip = &m_rig.AddClip(recipe);
    }

    // An entity whose template lists one partial body controller on layer
    // nLayer, with two configurations of the partial clip (the second with
    // the reset flag) and, with bAttacks, an attack set.
    gcEntity* BodyEntity(uint32_t nId, int nLayer = kLayer, bool bAttacks = false)
    {
        // The template has to be complete before Entity() is called, because the entity makes its
        // partial controllers from the template's list. An entry added afterwards would have no
        // controller until another reset.
        gcEntityTemplate* const pTemplate = Template(nId);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        auto* pBody =
            static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&m_pool, pTemplate));
        pBody->m_stateMachine = cHandle(Machine(nId));
        // The index is signed and not checked here, so a test can pass -1 or 2 to get a controller
        // without a matching layer.
        pBody->m_nPartialAnimationIndex = static_cast<int16_t>(nLayer);
        auto* pSet = static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, pBody));
        pSet->SetSize(2);
        for (int j = 0; j < 2; ++j) {
            auto* pConfig = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, pSet));
            pConfig->m_animation = AnimatedModel::Handle(*m_pClip);
            // Configuration 0 carries no flag and configuration 1 the reset flag, so the index
            // alone selects the behaviour under test.
            pConfig->m_nAnimationFlags = j == 1 ? uint32_t{gcEntityAnimationConfig::ANIMATION_RESET_STATE} : 0u;
            pSet->m_configs.Set(j, pConfig);
        }
        pBody->m_animationConfigSets.Add(pSet);
        // The set is left empty. Tests that need an attack make one themselves and put its pointer
        // straight into the controller's attack state.
        if (bAttacks)
            pBody->m_attackSets.Add(static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, pBody)));
        pTemplate->m_partialControllers.Add(pBody);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // The record list is static and shared, so whatever was recorded while the entity was
        // being made is dropped here and a test sees just what follows.
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    static gcPartialBodyController& Body(gcEntity& entity)
    {
        // The cast holds because BodyEntity puts a single entry in the list, and that entry is a
        // partial body controller template.
        return *static_cast<gcPartialBodyController*>(entity.m_partialControllers[0]);
    }
    static gcEntityAnimationConfig const* Config(gcEntity& entity, int j)
    {
        // The result points into the entity's own template, so tests can compare it by address
        // with the controller's current and queued configuration.
        return Body(entity).GetBodyTemplate()->m_animationConfigSets[0]->m_configs[j];
    }
    // This looks at kLayer whatever layer the controller was built for. The result is null as long
    // as nothing has been started there.
    static eModelAnimationState* Layer(gcEntity& entity) { return entity.GetModel().GetPartialAnimationState(kLayer); }

    // The result is the number of bits written. Comparing it with the count from Read shows that
    // both directions walk the same fields.
    int Write(gcPartialBodyController& body, uint32_t nMode) { return ReplicateOut(body, nMode, m_buffer); }
    int Read(gcPartialBodyController& body, uint32_t nMode) { return ReplicateIn(body, nMode, m_buffer); }

    AnimatedModel m_rig{2};
    eAnimation* m_pClip = nullptr;
    uint8_t m_buffer[256] = {};
};

// Two weights are kept apart here. The layer's own blend depends on the reset flag: 0 for
// configuration 0, 1 for configuration 1. The controller's weight of 0.25 goes to the layer's
// influence in both cases.
TEST_F(PartialBodyTest, AQueuedConfigurationStartsOnTheLayerAtFullBlendOnlyWithTheResetFlag)
{
    for (int j : {0, 1}) {
        SCOPED_TRACE(j);
        gcEntity* const pEntity = BodyEntity(static_cast<uint32_t>(1 + j));
        gcPartialBodyController& body = Body(*pEntity);
        body.Activate(true);
        body.m_fWeight = 0.25f;
        // Queuing is done by setting the pointer. The next Update makes it the current
        // configuration and starts its clip on the layer.
        body.m_pQueuedAnimationConfig = Config(*pEntity, j);
        body.Update(20);
        EXPECT_EQ(body.m_pAnimationConfig, Config(*pEntity, j));
        ASSERT_NE(Layer(*pEntity), nullptr);
        EXPECT_EQ(Layer(*pEntity)->m_clip.Get(), m_pClip);
        EXPECT_EQ(Layer(*pEntity)->m_fWeight, j == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(Layer(*pEntity)->m_fInfluence, 0.25f) << "the controller's weight";
    }
}

// The two values lie just below and just above the valid range of 0 to 1. The controller must
// neither index the model's layers with them nor use up the queued configuration.
TEST_F(PartialBodyTest, ALayerIndexOutsideTheModelsLayersAdvancesNothing)
{
    for (int nLayer : {-1, 2}) {
        SCOPED_TRACE(nLayer);
        gcEntity* const pEntity = BodyEntity(nLayer < 0 ? 1 : 2, nLayer);
        gcPartialBodyController& body = Body(*pEntity);
        body.Activate(true);
        body.m_pQueuedAnimationConfig = Config(*pEntity, 0);
        body.Update(20);
        // The configuration is still queued and was never made current: Update gives up on the
        // layer before it touches the queue.
        EXPECT_EQ(body.m_pAnimationConfig, nullptr);
        EXPECT_EQ(body.m_pQueuedAnimationConfig, Config(*pEntity, 0));
        // Both real layers are checked, which also rules out that -1 or 2 was clamped to a
        // neighbouring index.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(pEntity->GetModel().GetPartialAnimationState(i), nullptr);
    }
}

// One configuration is playing and the other is waiting when the controller is switched off, so
// both pointers are non-null beforehand and the two null checks mean something.
TEST_F(PartialBodyTest, DeactivationSwitchesTheLayerOffAndForgetsBothConfigurations)
{
    gcEntity* const pEntity = BodyEntity(1);
    gcPartialBodyController& body = Body(*pEntity);
    body.Activate(true);
    body.m_pQueuedAnimationConfig = Config(*pEntity, 0);
    body.Update(20);
    body.m_pQueuedAnimationConfig = Config(*pEntity, 1);
    body.Activate(false);
    EXPECT_EQ(body.m_pAnimationConfig, nullptr);
    EXPECT_EQ(body.m_pQueuedAnimationConfig, nullptr);
    // The layer is checked in the model itself, as clearing the controller's pointers alone would
    // leave the clip running.
    EXPECT_EQ(pEntity->GetModel().m_partialControllers[kLayer].m_nActive, 0);
}

// Ten helpers are offered for eight slots. The two left over must be dropped without writing past
// the end of m_helperPositions.
TEST_F(PartialBodyTest, AnAttackWithMoreHelpersThanSlotsStoresTheFirstEight)
{
    gcEntity* const pEntity = BodyEntity(1, kLayer, true);
    gcPartialBodyController& body = Body(*pEntity);
    ASSERT_NE(body.m_pAttackState, nullptr);
    Owned<gcEntityAttack> pAttack(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));
    for (int i = 0; i < 10; ++i)
        pAttack->m_helpers.Add(static_cast<gcEntityAttackHelper*>(gcEntityAttackHelper::New(&m_pool, pAttack.get())));
    mOCS frame = mOCS::Identity();
    frame.position.Set(3.0f, 4.0f, 5.0f);
    // The helpers keep their defaults, so their positions coincide with the model's. An x of 3 in
    // a slot therefore means that the slot was filled from the placed model.
    pEntity->GetModel().PlaceAt(frame);
    for (auto& slot : body.m_pAttackState->m_helperPositions)
        std::fill(std::begin(slot), std::end(slot), -1.0f);
    // The attack is made current by hand, without a machine starting it. The slots were set to -1
    // before, so one that Update skips would still show -1 instead of 3.
    body.m_pAttackState->m_pCurrent = pAttack.get();
    body.Activate(true);
    body.Update(20);
    for (auto const& slot : body.m_pAttackState->m_helperPositions)
        EXPECT_EQ(slot[0], 3.0f);
    // The attack belongs to pAttack, which goes out of scope with the test while the entity lives
    // on in the fixture. The state is cleared while the attack still exists, and before the copy
    // is made.
    body.m_pAttackState->Clear();

    // A copy owns an attack state of its own.
    gcPartialBodyController copy(pEntity);
    copy.AssignCopy(&body);
    ASSERT_NE(copy.m_pAttackState, nullptr);
    EXPECT_NE(copy.m_pAttackState, body.m_pAttackState);
    // The template is shared by address, in contrast to the attack state.
    EXPECT_EQ(copy.m_pPartialTemplate, body.m_pPartialTemplate);
}

// The controller is never activated, yet its fields are filled. A network update leaves them out
// and sends 5 bits in all, while a save has to keep them for later.
TEST_F(PartialBodyTest, AnInactiveControllerSendsOneZeroBitOverTheNetworkButItsWholeGroupInASave)
{
    gcEntity* const pSender = BodyEntity(1);
    gcPartialBodyController& sent = Body(*pSender);
    sent.m_pAnimationConfig = Config(*pSender, 0);
    sent.m_nAnimationCounter = 5;
    sent.m_fWeight = 0.5f;
    // The base group: presence, active, not yet activated; then this group:
    // presence, and the body bit 0.
    EXPECT_EQ(Write(sent, gcReplicationVisitor::MODE_NET_UPDATE_WRITE), 3 + 2);
    // Bits are packed from the lowest upwards. Shifting out the three bits of the base group
    // leaves presence in bit 0 and the body bit in bit 1, so 1 means present without a body.
    EXPECT_EQ(m_buffer[0] >> 3 & 0x3, 0x1);

    int const nSaved = Write(sent, gcReplicationVisitor::MODE_SAVE_WRITE);
    EXPECT_GT(nSaved, 5);
    gcEntity* const pReceiver = BodyEntity(2);
    gcPartialBodyController& received = Body(*pReceiver);
    // The reader must consume exactly the bits that were saved, otherwise whatever follows in the
    // stream would be read from the wrong position.
    EXPECT_EQ(Read(received, gcReplicationVisitor::MODE_SAVE_READ), nSaved);
    EXPECT_EQ(received.m_fWeight, 0.5f);
    EXPECT_EQ(received.m_nAnimationCounter, 5);
    EXPECT_EQ(received.m_pAnimationConfig, nullptr) << "an inactive reader leaves its layer alone";
    EXPECT_EQ(pReceiver->GetModel().GetPartialAnimationState(kLayer), nullptr);
}

// Sender and receiver hold different configuration objects at the same index of their own
// templates, and these count as the same configuration. The first pass uses equal counters and
// must queue nothing. The second raises the sender's counter to 1, which asks for the same
// animation to be played again.
TEST_F(PartialBodyTest, ANetworkReadQueuesOnlyAnotherConfigurationOrCounter)
{
    gcEntity* const pSender = BodyEntity(1, kLayer, true);
    gcEntity* const pReceiver = BodyEntity(2, kLayer, true);
    gcPartialBodyController& sent = Body(*pSender);
    gcPartialBodyController& received = Body(*pReceiver);
    sent.Activate(true);
    received.Activate(true);
    sent.m_pAnimationConfig = Config(*pSender, 1);
    received.m_pAnimationConfig = Config(*pReceiver, 1);
    Owned<gcEntityAttack> pAttack(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));
    // The pending attack is planted so that the effect of the sender's empty attack record can be
    // seen.
    received.m_pAttackState->m_pPending = pAttack.get();
    for (uint8_t nCounter : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(nCounter);
        sent.m_nAnimationCounter = nCounter;
        int const nBits = Write(sent, gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
        EXPECT_EQ(Read(received, gcReplicationVisitor::MODE_NET_UPDATE_READ), nBits);
        if (nCounter == 0) {
            EXPECT_EQ(received.m_pQueuedAnimationConfig, nullptr) << "same configuration, same counter";
            // The sender's empty attack record cleared the pending attack.
            received.m_pAttackState->m_pPending = pAttack.get();
            // A hit entry is planted for the second pass. It must be null once the raised counter
            // has been read.
            received.m_pAttackState->m_pHits[0] = pReceiver;
        } else {
            EXPECT_EQ(received.m_pQueuedAnimationConfig, Config(*pReceiver, 1)) << "queued again";
            EXPECT_EQ(received.m_pAttackState->m_pHits[0], nullptr) << "the attack state was cleared";
        }
        // The receiver takes over the counter in both passes, so the next update is compared with
        // the latest value.
        EXPECT_EQ(received.m_nAnimationCounter, nCounter);
    }
}

TEST_F(PartialBodyTest, TheTemplateBlockRoundTripsAndRefusesAnotherVersion)
{
    gcEntity* const pEntity = BodyEntity(1, 1, true);
    auto const& source = *Body(*pEntity).GetBodyTemplate();
    TestDisc disc;
    std::vector<uint8_t> bytes = disc.Written(source);
    // The same object takes both reads, and after the second only the returned result is checked.
    gcPartialBodyControllerTemplate read(nullptr);
    // The bytes go through a file on the test disc, which a second call overwrites. The result is
    // that of the template's Read, not of opening the file.
    auto const readBack = [&](std::vector<uint8_t> const& b) {
        disc.PutFile("body.bin", b);
        cFile file;
        EXPECT_TRUE(file.Open("body.bin"));
        bool const bRead = read.Read(file, &m_pool);
        file.Close(false);
        return bRead;
    };
    ASSERT_TRUE(readBack(bytes));
    EXPECT_EQ(read.m_nPartialAnimationIndex, 1);
    EXPECT_EQ(read.m_animationConfigSets.GetSize(), 1);
    EXPECT_EQ(read.m_attackSets.GetSize(), 1);
    // The version word of the outer block (after the file header and the
    // block's begin marker and end position).
    ASSERT_EQ(bytes[19], 3);
    // Only the low byte of the version word changes, from 3 to 2, so the refusal cannot come from
    // damaged contents. The assertion before it stops the test if the layout shifts and byte 19 is
    // no longer the version.
    bytes[19] = 2;
    EXPECT_FALSE(readBack(bytes));
}

} // namespace
