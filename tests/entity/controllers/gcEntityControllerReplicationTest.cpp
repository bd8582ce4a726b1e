// The compact animation references a controller replicates, against
// spelled-out bits, and the movement record.
#include "entity/controllers/gcEntityController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityAttackState.h"
#include "entity/gcEntityCustomAnimation.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class AnimationReferenceTest : public EntityRecordTest {
protected:
    void SetUp() override
    {
        EntityRecordTest::SetUp();
        m_pAttack.reset(static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)));
        m_attackState.Clear();
        m_attackState.m_pCurrent = m_pAttack.get();
    }
    void TearDown() override
    {
        m_sets.RemoveAll();
        m_pAttack.reset();
        EntityRecordTest::TearDown();
    }
    // Set nSet (sets are added up to it) with nEntries configurations.
    gcEntityAnimationConfigSet& Set(int nSet, int nEntries)
    {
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

class MovementRecordTest : public ControllerTest {};

} // namespace

TEST_F(AnimationReferenceTest, ASetEntryIsSpelledAsItsIndicesAndReadsBack)
{
    Set(2, 6);
    gcEntityAnimationConfig const* const pConfig = m_sets[2]->m_configs[5];
    // Not custom 0, in sets 1, set 2: 0 then 00010, entry 5: 0 then 000101.
    EXPECT_EQ(Write(pConfig), 15);
    EXPECT_EQ(m_buffer[0], 0x12);
    EXPECT_EQ(m_buffer[1], 0x0A);
    EXPECT_EQ(Read(m_sets, &m_attackState), pConfig);

    // A receiver without that set, or that entry, gets none.
    cBaseArrayT<gcEntityAnimationConfigSet*> fewer{nullptr};
    fewer.Add(static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&m_pool, nullptr)));
    EXPECT_EQ(Read(fewer, &m_attackState), nullptr);
    m_sets[2]->SetSize(5);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);
}

TEST_F(AnimationReferenceTest, ConfigurationsBeyondTheRecordsBoundsAreNotNamedByTheirLowBits)
{
    // Set 40 would be written as set 8 in five bits; entry 70 as entry 6.
    Set(40, 1);
    Set(8, 1);
    EXPECT_EQ(Write(m_sets[40]->m_configs[0]), 3) << "not custom, not in sets, not the attack's";
    EXPECT_EQ(m_buffer[0], 0x00);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);

    Set(0, 71);
    EXPECT_EQ(Write(m_sets[0]->m_configs[70]), 3);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);
}

TEST_F(AnimationReferenceTest, TheAttacksOwnConfigurationAndCustomAnimationsReadBackTyped)
{
    Set(0, 2);
    EXPECT_EQ(Write(&m_pAttack->m_animationConfig), 3);
    EXPECT_EQ(m_buffer[0], 0x04) << "0, 0, then the attack bit";
    EXPECT_EQ(Read(m_sets, &m_attackState), &m_pAttack->m_animationConfig);
    EXPECT_EQ(Read(m_sets, nullptr), nullptr) << "no attack state on the receiver";

    auto* pCustom = static_cast<gcEntityCustomAnimation*>(Object(gcEntityCustomAnimation::Type(), 1));
    auto* pOwned = static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&m_pool, pCustom));
    pCustom->m_pConfig.Set(pOwned);
    EXPECT_GT(Write(pOwned), 1);
    EXPECT_EQ(m_buffer[0] & 1, 1) << "the custom bit";
    EXPECT_EQ(Read(m_sets, &m_attackState), pOwned);

    // A key that names an object of another class names no animation.
    cOutStream out(m_buffer, sizeof(m_buffer));
    out.Write(1u, 1, false);
    cHandle(Animation(2, "Walk")).Write(out);
    EXPECT_EQ(Read(m_sets, &m_attackState), nullptr);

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
    frame.SetHPR(1.5707964f, 0.0f, 0.0f);
    frame.position.Set(100.5f, -20.25f, 9000.0f);
    pSender->SnapTo(frame, true);
    pSender->GetCommonControllerState()->m_velocity.Set(1.0f, 0.0f, -2.5f);

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    pSender->m_controllers[0]->WriteMovement(out, false);
    cInStream in(buffer, sizeof(buffer));
    pReceiver->m_controllers[0]->ReadMovement(in, false);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);

    mOCS const& placed = pReceiver->GetModel().GetLocalToWorld();
    EXPECT_EQ(placed.position.x, 100.5f);
    EXPECT_EQ(placed.position.y, -20.25f);
    EXPECT_EQ(placed.position.z, 8192.0f - 2.0f / 2048.0f) << "near the range's top, not wrapped below zero";
    float h = 0.0f, p = 0.0f, r = 0.0f;
    placed.GetHPR(&h, &p, &r);
    EXPECT_NEAR(h, 1.5707964f, 0.005f);
    mVec3 const& velocity = pReceiver->GetCommonControllerState()->m_velocity;
    EXPECT_EQ(velocity.x, 1.0f);
    EXPECT_EQ(velocity.z, -2.5f);
}
