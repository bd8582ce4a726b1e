// The compact animation references a controller replicates, against
// spelled-out bits, and the movement record.
#include "entity/controllers/gcEntityController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityCustomAnimation.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Write and Read share m_buffer, so a Read decodes the reference written last. The receiver's sets
// and attack state are passed to Read, which lets a test give it fewer sets or no attack than the
// writer had.
class AnimationReferenceTest : public EntityRecordTest {
protected:
    // The base class is set up first, since the attack is made from m_pool. The attack is then
    // made current, which gives the attack state a configuration of its own to refer to.
    void SetUp() override
    {
        EntityRecordTest::SetUp();
        m_pAttack.reset(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));
        m_attackState.Clear();
        m_attackState.m_pCurrent = m_pAttack.get();
    }
    // Undoes SetUp in reverse: what was made from m_pool goes before the base class is torn down.
    void TearDown() override
    {
        m_sets.RemoveAll();
        m_pAttack.reset();
        EntityRecordTest::TearDown();
    }
    // Set nSet (sets are added up to it) with nEntries configurations.
    gcEntityAnimationConfigSet& Set(int nSet, int nEntries)
    {
        // Indices count from 0, so Set(2, 6) on an empty list adds sets 0, 1 and 2. A set that
        // exists already is kept and only resized and refilled.
        while (m_sets.GetSize() <= nSet)
            m_sets.Add(static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, nullptr)));
        gcEntityAnimationConfigSet& set = *m_sets[nSet];
        set.SetSize(nEntries);
        for (int j = 0; j < nEntries; ++j)
            set.m_configs.Set(j, gcEntityAnimationConfig::New(&m_pool, nullptr));
        return set;
    }
    // Writes the reference of pConfig; the bits written.
    int Write(gcEntityAnimationConfig const* pConfig)
    {
        // Clears what an earlier, longer reference left behind, so that whole bytes can be
        // compared with spelled-out values.
        std::fill(std::begin(m_buffer), std::end(m_buffer), uint8_t{0});
        cOutStream out(m_buffer, sizeof(m_buffer));
        gcEntityController::WriteAnimation(out, pConfig, m_sets, &m_attackState);
        return out.m_nBitPos;
    }
    gcEntityAnimationConfig const* Read(cBaseArrayT<gcEntityAnimationConfigSet*> const& sets,
                                        gcEntityAttackState const* pAttackState)
    {
        cInStream in(m_buffer, sizeof(m_buffer));
        return gcEntityController::ReadAnimation(in, sets, pAttackState);
    }

    cBaseArrayT<gcEntityAnimationConfigSet*> m_sets{nullptr};
    Owned<gcEntityAttack> m_pAttack;
    gcEntityAttackState m_attackState;
    uint8_t m_buffer[32] = {};
};

// Adds nothing to the controller fixture; it gives the movement tests a suite name of their own.
class MovementRecordTest : public ControllerTest {};

// Write stores a controller's group in m_buffer, and Read feeds the same bytes to a controller,
// from the first bit each time, so one written group can be read by several receivers or twice by
// the same one.
class ControllerGroupTest : public ControllerTest {
protected:
    // An entity whose template has two simple controllers, the first one
    // current, and one animation set of two configurations.
    gcEntity* TwoControllers(uint32_t nId)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        // Only the first controller's template gets the animation set, so an animation index in
        // these tests belongs to controller 0. Both controllers are added before the entity is
        // made from the template.
        AnimationSet(*Controller<gcSimpleControllerTemplate>(*pTemplate));
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        return pEntity;
    }
    // An animation set of two configurations added to the template's.
    gcEntityAnimationConfigSet* AnimationSet(gcEntityControllerTemplate& controllerTemplate)
    {
        // The set is created with the controller template as its parent and also added to the
        // template's list below; a reference names it by its position in that list.
        auto* pSet =
            static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, &controllerTemplate));
        pSet->SetSize(2);
        for (int j = 0; j < 2; ++j)
            pSet->m_configs.Set(j, gcEntityAnimationConfig::New(&m_pool, nullptr));
        controllerTemplate.m_animationConfigSets.Add(pSet);
        return pSet;
    }
    // Takes configuration j, 0 or 1, from the entity's own template. Two entities from
    // TwoControllers have separate templates, so the same j gives different pointers on sender and
    // receiver.
    static gcEntityAnimationConfig const* Config(gcEntity& entity, int j)
    {
        return entity.m_controllers[0]->m_pControllerTemplate->m_animationConfigSets[0]->m_configs[j];
    }
    // Writes controller's group in a network update (not full state) into
    // m_buffer; the bits written.
    int Write(gcEntityController& controller)
    {
        std::fill(std::begin(m_buffer), std::end(m_buffer), uint8_t{0});
        cOutStream out(m_buffer, sizeof(m_buffer));
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
        visitor.SetNetStream(&out, 0, false, false);
        controller.Replicate(&visitor);
        // The stream ends with this call, so its CRC is kept for the test that compares two
        // groups.
        m_nCRC = out.m_nCRC;
        return out.m_nBitPos;
    }
    // Returns the bits consumed; a count other than the one Write returned means that the two
    // directions disagree on the group's layout.
    int Read(gcEntityController& controller)
    {
        cInStream in(m_buffer, sizeof(m_buffer));
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
        visitor.SetNetStream(&in, 0, false, false);
        controller.Replicate(&visitor);
        return in.m_nBitPos;
    }

    uint8_t m_buffer[64] = {};
    uint32_t m_nCRC = 0;
};

} // namespace

TEST_F(AnimationReferenceTest, ASetEntryIsSpelledAsItsIndicesAndReadsBack)
{
    Set(2, 6);
    gcEntityAnimationConfig const* const pConfig = m_sets[2]->m_configs[5];
    // Not custom 0, in sets 1, set 2: 0 then 00010, entry 5: 0 then 000101.
    EXPECT_EQ(Write(pConfig), 15);
    // Bits fill a byte from the low end: 0, 1, 0 and then 2 in five bits give 0x12. In the next
    // byte a 0 and then 5 in six bits give 0x0A.
    EXPECT_EQ(m_buffer[0], 0x12);
    EXPECT_EQ(m_buffer[1], 0x0A);
    EXPECT_EQ(Read(m_sets, &m_attackState), pConfig);

    // A receiver without that set, or that entry, gets none.
    cBaseArrayT<gcEntityAnimationConfigSet*> fewer{nullptr};
    // This list holds set 0 alone, while the buffer still names set 2.
    fewer.Add(static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, nullptr)));
    EXPECT_EQ(Read(fewer, &m_attackState), nullptr);
    // Five entries are numbered 0 to 4, so entry 5 in the buffer is now one past the end.
    m_sets[2]->SetSize(5);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);
}

TEST_F(AnimationReferenceTest, ConfigurationsBeyondTheRecordsBoundsAreNotNamedByTheirLowBits)
{
    // Set 40 would be written as set 8 in five bits; entry 70 as entry 6.
    Set(40, 1);
    // Gives set 8 a real entry 0. If 40 were cut to its low five bits, 40 - 32 = 8, the read below
    // would find this configuration instead of none.
    Set(8, 1);
    EXPECT_EQ(Write(m_sets[40]->m_configs[0]), 3) << "not custom, not in sets, not the attack's";
    EXPECT_EQ(m_buffer[0], 0x00);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);

    // 71 entries make 70 the last index. Cut to six bits it would be 70 - 64 = 6, which exists in
    // this set too, so a wrong name would not read back as null.
    Set(0, 71);
    EXPECT_EQ(Write(m_sets[0]->m_configs[70]), 3);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);
}

TEST_F(AnimationReferenceTest, TheAttacksOwnConfigurationAndCustomAnimationsReadBackTyped)
{
    Set(0, 2);
    EXPECT_EQ(Write(&m_pAttack->m_animationConfig), 3);
    // The attack bit is the third one, bit 2, hence 0x04.
    EXPECT_EQ(m_buffer[0], 0x04) << "0, 0, then the attack bit";
    EXPECT_EQ(Read(m_sets, &m_attackState), &m_pAttack->m_animationConfig);
    // The bits are the same as before; only the receiver differs, and it has to give no animation
    // instead of reaching through a null state.
    EXPECT_EQ(Read(m_sets, nullptr), nullptr) << "no attack state on the receiver";

    auto* pCustom = static_cast<gcEntityCustomAnimation*>(Object(gcEntityCustomAnimation::Type(), 1));
    // The configuration has the custom animation as its parent and is in none of m_sets, so it has
    // no indices; the reference names the custom animation by its key.
    auto* pOwned = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, pCustom));
    pCustom->m_pConfig.Set(pOwned);
    EXPECT_GT(Write(pOwned), 1);
    EXPECT_EQ(m_buffer[0] & 1, 1) << "the custom bit";
    EXPECT_EQ(Read(m_sets, &m_attackState), pOwned);

    // A key that names an object of another class names no animation.
    cOutStream out(m_buffer, sizeof(m_buffer));
    // Spells a custom reference by hand: the custom bit, then a key. The key belongs to a plain
    // animation, so the reader has to check the class of the object it finds before taking a
    // configuration from it.
    out.Write(1u, 1, false);
    cHandle(Animation(2, "Walk")).Write(out);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);

    // No configuration is written as the same three zero bits as one that can't be named, so the
    // reader gets null for both.
    EXPECT_EQ(Write(nullptr), 3);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);
}

TEST_F(MovementRecordTest, TheMovementRecordPlacesTheReceiverAndClampsFarPositions)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    gcEntity* const pSender = Entity(1, *pTemplate);
    gcEntity* const pReceiver = Entity(2, *pTemplate);
    mOCS frame = mOCS::Identity();
    // SetHPR takes degrees: the heading is about 1.57, not a quarter turn. In quarter degrees it
    // is sent as 1.5, which is 0.07 off and within the 0.125 allowed below.
    frame.SetHPR(1.5707964f, 0.0f, 0.0f);
    // x and y are whole multiples of 1/2048 and have to come back exactly. z lies beyond the
    // record's range of 8192.
    frame.position.Set(100.5f, -20.25f, 9000.0f);
    pSender->SnapTo(frame, true);
    pSender->GetCommonControllerState()->m_velocity.Set(1.0f, 0.0f, -2.5f);

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    pSender->m_controllers[0]->WriteMovement(out, false);
    cInStream in(buffer, sizeof(buffer));
    pReceiver->m_controllers[0]->ReadMovement(in, false);
    // Both sides have to stop at the same bit, or whatever follows the record in a stream would be
    // read out of step.
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);

    mOCS const& placed = pReceiver->GetModel().GetLocalToWorld();
    EXPECT_EQ(placed.position.x, 100.5f);
    EXPECT_EQ(placed.position.y, -20.25f);
    // The clamped value is two steps of 1/2048 below 8192, about 8191.999.
    EXPECT_EQ(placed.position.z, 8192.0f - 2.0f / 2048.0f) << "near the range's top, not wrapped below zero";
    float h = 0.0f, p = 0.0f, r = 0.0f;
    placed.GetHPR(&h, &p, &r);
    EXPECT_NEAR(h, 1.5707964f, 0.125f) << "degrees, to the record's quarter degree";
    mVec3 const& velocity = pReceiver->GetCommonControllerState()->m_velocity;
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(velocity.z, -2.5f);
}

// A frame read back from its record and written again gives the same bits,
// over the whole angle range: headings and rolls through +-180, pitches
// through +-90 (where heading and roll turn about one axis), and the angles
// between; the frame read back turns as the frame written, within the
// record's quarter degree.
TEST(FrameRecordTest, AFrameReadBackWritesTheSameBitsAndTurnsAsTheFrameWritten)
{
    // Besides the ends of the range, the list has values on or near the middle between two quarter
    // degrees, such as 179.875 between 179.75 and 180, where rounding can go either way.
    std::vector<float> turns = {-180.0f, -179.9f, -179.875f, -90.0f, -0.1f, 0.0f,
                                0.125f,  45.0f,   179.875f,  179.9f, 180.0f};
    // A step of 13.7 adds 27 headings that mostly fall between the quarter degrees; with the 11
    // above, 38 headings, 25 pitches and 38 rolls are combined.
    for (float f = -180.0f; f <= 180.0f; f += 13.7f)
        turns.push_back(f);
    std::vector<float> pitches = {-90.0f, -89.9f, -89.875f, -89.8f, 0.0f, 89.8f, 89.875f, 89.9f, 90.0f};
    for (float f = -90.0f; f <= 90.0f; f += 11.3f)
        pitches.push_back(f);
    // Returns only the bytes the frame took up, the last one rounded up, so comparing two results
    // compares their lengths as well.
    auto const bits = [](mOCS const& frame) {
        uint8_t buffer[32] = {};
        cOutStream out(buffer, sizeof(buffer));
        gcWriteFrame(out, frame);
        return std::vector<uint8_t>(buffer, buffer + (out.m_nBitPos + 7) / 8);
    };
    int nFailures = 0;
    for (float const h : turns)
        for (float const p : pitches)
            for (float const r : turns) {
                mOCS frame = mOCS::Identity();
                frame.SetHPR(h, p, r);
                // The position is the same for each frame and fits the record exactly, so a
                // difference in the bits comes from the angles.
                frame.position.Set(1.5f, -2.25f, 3.0f);
                std::vector<uint8_t> const first = bits(frame);
                std::vector<uint8_t> buffer = first;
                // Fills up with zeros to the size the frame was written in, so the reader has
                // bytes beyond the record's last one.
                buffer.resize(32);
                cInStream in(buffer.data(), static_cast<int>(buffer.size()));
                mOCS const back = gcReadFrame(in);
                bool const bSame = bits(back) == first;
                // Directions are compared instead of angles: at a pitch of 90 degrees many pairs
                // of heading and roll describe the same turn. Forward and up together fix the
                // whole orientation.
                float const fForward = back.forward.Dot(frame.forward);
                float const fUp = back.up.Dot(frame.up);
                // A quarter degree's step on each of three angles.
                bool const bTurns = fForward > 0.9998f && fUp > 0.9998f;
                // The counter goes up for each failing frame, but only the first ten are printed,
                // since one mistake could fail thousands of the combinations. The total is checked
                // after the loops.
                if ((!bSame || !bTurns) && ++nFailures <= 10)
                    ADD_FAILURE() << "h " << h << " p " << p << " r " << r << (bSame ? "" : ": other bits")
                                  << (bTurns ? "" : ": turned elsewhere");
            }
    EXPECT_EQ(nFailures, 0);
}

// An entity moved by the base movement record faces, on the receiver (a
// peer, or the game a save restores), where it faced on the sender.
TEST_F(MovementRecordTest, TheReceiverFacesWhereTheSenderFaced)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    gcEntity* const pSender = Entity(1, *pTemplate);
    gcEntity* const pReceiver = Entity(2, *pTemplate);
    // Heading, pitch and roll in degrees. 180 lies on the wrap, and the last two turn about all
    // three axes, so a mixed-up order of the angles would show.
    mVec3 const angles[] = {{90.0f, 0.0f, 0.0f},
                            {-135.0f, 0.0f, 0.0f},
                            {180.0f, 0.0f, 0.0f},
                            {30.0f, 45.0f, -60.0f},
                            {-10.0f, -80.0f, 170.0f}};
    for (mVec3 const& hpr : angles) {
        SCOPED_TRACE(testing::Message() << hpr.x << ", " << hpr.y << ", " << hpr.z);
        mOCS frame = mOCS::Identity();
        frame.SetHPR(hpr.x, hpr.y, hpr.z);
        pSender->SnapTo(frame, true);
        uint8_t buffer[64] = {};
        cOutStream out(buffer, sizeof(buffer));
        // true asks for the full state, the form a saved game uses, where the test of far
        // positions writes a network update.
        pSender->m_controllers[0]->WriteMovement(out, true);
        cInStream in(buffer, sizeof(buffer));
        pReceiver->m_controllers[0]->ReadMovement(in, true);
        float h = 0.0f, p = 0.0f, r = 0.0f;
        pReceiver->GetModel().GetLocalToWorld().GetHPR(&h, &p, &r);
        // 180 may come back as -180. The remainder brings the difference of -360 to 0, while a
        // plain comparison would fail. Pitch stays within 90 degrees and needs no such step.
        EXPECT_NEAR(std::remainder(h - hpr.x, 360.0f), 0.0f, 0.13f);
        // Rounding to quarter degrees is off by at most 0.125; 0.13 leaves a little room for float
        // error.
        EXPECT_NEAR(p, hpr.y, 0.13f);
        EXPECT_NEAR(std::remainder(r - hpr.z, 360.0f), 0.0f, 0.13f);
    }
}

TEST_F(ControllerGroupTest, TheGroupsBitsForTheCurrentAndANonCurrentController)
{
    gcEntity* const pEntity = TwoControllers(1);
    gcEntityController& current = *pEntity->m_controllers[0];
    // Present, in use, no attack, no animation, time scale 1.0 (1, 0),
    // damping as the template's (1, 1, 1), opacity and target 1.0 (1, 1
    // each), step 0.0 (1, 0).
    EXPECT_EQ(Write(current), 15);
    // From the low end the first eight bits are 1, 1, 0, 0, 1, 0, 1, 1, which is 0xD3. The other
    // seven are six ones and a 0, which is 0x3F.
    EXPECT_EQ(m_buffer[0], 0xD3);
    EXPECT_EQ(m_buffer[1], 0x3F);

    gcEntityController& other = *pEntity->m_controllers[1];
    // The group ends after the in-use bit, so a controller that is not current costs two bits and
    // the reader expects nothing more.
    EXPECT_EQ(Write(other), 2) << "present, not in use";
    EXPECT_EQ(m_buffer[0], 0x01);
    EXPECT_EQ(Read(other), 2);

    struct Case {
        char const* pName;
        // A plain function pointer is enough, as the lambdas below capture nothing and get the
        // entity as their argument.
        void (*pChange)(gcEntity&);
        int nBits;
    };
    // The changes add up.
    Case const cases[] = {
        {"damping 0.3: 1 + 1 + 10", [](gcEntity& e) { e.GetCommonControllerState()->m_turnDamping[1] = 0.3f; }, 26},
        {"then opacity 0.25: 1 + 32", [](gcEntity& e) { e.m_controllers[0]->m_fOpacity = 0.25f; }, 26 + 31},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        c.pChange(*pEntity);
        EXPECT_EQ(Write(current), c.nBits);
        // Each case reads into a fresh entity, so nothing is left over from the case before. The
        // position in the array gives the ids 10 and 11, apart from the sender's 1.
        gcEntity* const pReceiver = TwoControllers(10 + static_cast<uint32_t>(&c - cases));
        EXPECT_EQ(Read(*pReceiver->m_controllers[0]), c.nBits);
    }
    gcEntity* const pReceiver = TwoControllers(20);
    // The buffer still holds the group of the last case, with both changes in it.
    Read(*pReceiver->m_controllers[0]);
    EXPECT_NEAR(pReceiver->GetCommonControllerState()->m_turnDamping[1], 0.3f, 1.0f / 256.0f);
    EXPECT_EQ(pReceiver->GetCommonControllerState()->m_turnDamping[0], 0.85f) << "a 1 bit keeps the reader's own";
    // Opacity travels as a full 32-bit float here, so it comes back exactly, unlike the damping.
    EXPECT_EQ(pReceiver->m_controllers[0]->m_fOpacity, 0.25f);
}

TEST_F(ControllerGroupTest, AReceivedAnimationIsQueuedWhenItsCounterOrConfigurationDiffers)
{
    gcEntity* const pSender = TwoControllers(1);
    gcEntityController& sent = *pSender->m_controllers[0];
    sent.m_pAnimationConfig = Config(*pSender, 1);
    // 8 needs four bits and the record has three, so only 8 - 8 = 0 arrives. Counters can
    // therefore be compared for being different, not for which is larger.
    sent.m_nAnimationCounter = 8;
    Write(sent);

    gcEntity* const pReceiver = TwoControllers(2);
    gcEntityController& received = *pReceiver->m_controllers[0];
    // The receiver already plays the configuration with the same indices, so the counter is the
    // only difference that can cause the queueing.
    received.m_pAnimationConfig = Config(*pReceiver, 1);
    received.m_nAnimationCounter = 7;
    Read(received);
    EXPECT_EQ(received.m_nAnimationCounter, 0) << "8 is sent in three bits as 0";
    EXPECT_EQ(received.m_pQueuedAnimationConfig, Config(*pReceiver, 1)) << "7 against 0: played again";
    EXPECT_EQ(received.m_pAnimationConfig, Config(*pReceiver, 1)) << "queued, not started";

    // The same counter and configuration queue nothing.
    received.m_pQueuedAnimationConfig = nullptr;
    // The first read left the counter at 0, which now equals the one in the buffer, so a repeated
    // update does not restart the animation.
    Read(received);
    EXPECT_EQ(received.m_pQueuedAnimationConfig, nullptr);
}

TEST_F(ControllerGroupTest, GroupsDifferingOnlyInTheAnimationTimeShareTheirCRC)
{
    model_animation::AnimatedModel rig(2);
    gcEntity* const pEntity = TwoControllers(1);
    // The model is put on the template before Reset, and the primary controller is chosen after
    // it, so that the entity has an animation state whose time can be written.
    pEntity->m_template.Get()->m_model = cHandleT<eGeomTemplate>(&rig.modelTemplate);
    pEntity->Reset(&m_pool, false);
    pEntity->SetPrimaryController(0, true);
    gcEntityController& controller = *pEntity->m_controllers[0];
    controller.m_pAnimationConfig = Config(*pEntity, 0);
    // One animation playing.
    pEntity->GetModel().m_nLiveAnimations = 1;
    eModelAnimationState* const pState = pEntity->GetModel().GetAnimationState();
    ASSERT_NE(pState, nullptr);

    pState->m_nTimeWord = 2 * 100;
    int const nBits = Write(controller);
    // A copy is needed because the next Write replaces m_nCRC.
    uint32_t const nCRC = m_nCRC;
    pState->m_nTimeWord = 2 * 250;
    // The time changed from 200 to 500 in the state's word, yet the length stays the same: the
    // field has a fixed size and is written in both groups.
    EXPECT_EQ(Write(controller), nBits);
    EXPECT_EQ(m_nCRC, nCRC);
    // The counter-check: without it, a CRC that never changed would pass as well.
    controller.m_fOpacity = 0.5f;
    Write(controller);
    EXPECT_NE(m_nCRC, nCRC) << "another field still counts";
}

TEST_F(ControllerGroupTest, ASavedGameCarriesTheStateRecordsAndTheQueuedAnimation)
{
    gcStateMachine* const pMachine = Machine(1);
    gcEntityTemplate* const pTemplate = Template(1);
    gcEntityAnimationConfigSet* const pSet =
        AnimationSet(*Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine));
    // Both entities share one template, so a configuration has the same address on each side and
    // can be compared with pSet's entries directly.
    gcEntity* const pSender = Entity(1, *pTemplate);
    gcEntity* const pReceiver = Entity(2, *pTemplate);
    pSender->SetPrimaryController(0, true);
    pReceiver->SetPrimaryController(0, true);
    gcEntityController& sent = *pSender->m_controllers[0];
    // State timer, queued animation and its time are given distinct values, so a field restored
    // into another's place would show.
    sent.m_stateInfos[0].m_stateTimer = 90;
    sent.m_pQueuedAnimationConfig = pSet->m_configs[1];
    sent.m_queuedAnimationTime = 40;
    sent.m_pAnimationConfig = pSet->m_configs[0];

    cOutStream out(m_buffer, sizeof(m_buffer));
    gcReplicationVisitor saver(gcReplicationVisitor::MODE_SAVE_WRITE);
    // A saved game uses the save modes and the memory card stream where Write and Read of the
    // fixture use the network ones, so the visitor is built here by hand.
    saver.SetMemCardStream(&out);
    sent.Replicate(&saver);
    cInStream in(m_buffer, sizeof(m_buffer));
    gcReplicationVisitor loader(gcReplicationVisitor::MODE_SAVE_READ);
    loader.SetMemCardStream(&in);
    gcEntityController& restored = *pReceiver->m_controllers[0];
    restored.Replicate(&loader);
    // The saved form also has to be read to its last bit, including the state and queue fields
    // checked below.
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(restored.m_stateInfos[0].m_stateTimer.m_nTicks, 90);
    // A network update only queues a received animation; a loaded game makes it the current one at
    // once, so that the queue can hold the animation that was waiting when the game was saved.
    EXPECT_EQ(restored.m_pAnimationConfig, pSet->m_configs[0]) << "a full state starts it";
    EXPECT_EQ(restored.m_pQueuedAnimationConfig, pSet->m_configs[1]);
    EXPECT_EQ(restored.m_queuedAnimationTime.m_nTicks, 40);
}
