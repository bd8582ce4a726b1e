#include "physics/dynamics/eSimpleMotor.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/ePhysics.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/physics/ConfigBlockChecks.h"
#include "tests/fixtures/physics/SubBodyRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace {

constexpr float kStep = 1.0f / 60.0f;

cName Name(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

// Floats a step of rounding apart at most.
bool WithinOneRounding(float a, float b) { return a == b || std::nextafter(a, b) == b; }

class SimpleMotorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_rig.IsReady()); }

    // A motor of the configuration, initialised on the rig's controller.
    eSimpleMotor& Motor()
    {
        m_motor.Initialize(&m_config, &m_rig.Controller());
        return m_motor;
    }

    SubBodyRig m_rig;
    eSimpleMotorConfig m_config{nullptr};
    eSimpleMotor m_motor{nullptr};
};

// Velocity mode: the body-frame spin becomes axis x speed x h whatever it
// was, off-axis components included, in any orientation; the linear
// velocity is left alone and a sleeping body wakes.
TEST_F(SimpleMotorTest, VelocityModeSetsTheSpinToAxisTimesSpeedTimesStep)
{
    m_config.m_bVelocityMode = true;
    float const fTarget = 1.0f * 45.0f * kStep;
    struct Case {
        mVec3 m_spin;
        float m_fTurn;
        bool m_bAsleep;
    };
    Case const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.0f, false},      {{3.0f, -2.0f, 7.0f}, 0.0f, false},
        {{0.0f, 0.0f, 0.75f}, 0.0f, false},     {{-1000.0f, 5.0f, -40.0f}, 70.0f, false},
        {{0.5f, 0.25f, -0.125f}, 30.0f, false}, {{0.0f, 0.0f, 0.0f}, 0.0f, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_spin.x << " " << c.m_spin.y << " " << c.m_spin.z << " turned "
                                        << c.m_fTurn);
        m_rig.SetFrame(SubBodyRig::TurnedAboutX(c.m_fTurn));
        m_rig.SetVelocity({1.0f, 2.0f, 3.0f}, c.m_spin);
        if (c.m_bAsleep)
            m_rig.State().Sleep();
        Motor().Apply(kStep);
        mVec3 const& w = m_rig.Body().m_angularVelocity;
        EXPECT_EQ(w.x, 0.0f);
        EXPECT_EQ(w.y, 0.0f);
        EXPECT_TRUE(WithinOneRounding(w.z, fTarget)) << w.z << " against " << fTarget;
        EXPECT_NEAR(w.z, 0.75f, 1e-6f);
        EXPECT_FALSE(m_rig.Body().HasFlags(eRigidBodyState::FLAG_ASLEEP));
        if (!c.m_bAsleep) {
            EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 1.0f);
            EXPECT_EQ(m_rig.Body().m_linearVelocity.z, 3.0f);
        }
    }
    // Another axis and speed: the spin follows the axis.
    m_config.m_axis = mVec3(0.0f, 0.6f, 0.8f);
    m_config.m_fSpeed = -10.0f;
    m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {9.0f, 9.0f, 9.0f});
    Motor().Apply(0.5f);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 0.0f);
    EXPECT_NEAR(m_rig.Body().m_angularVelocity.y, -3.0f, 1e-6f);
    EXPECT_NEAR(m_rig.Body().m_angularVelocity.z, -4.0f, 1e-6f);
}

// Torque mode adds k x a - k / (2 s h) x (w + (a.w) a) to the body-frame
// torque: along the axis k (1 - p / (s h)), driving the spin towards s h and
// braking beyond it; across the axis a damping of k / (2 s h). The
// velocities are not touched, the torque accumulates, a sleeping body wakes.
TEST_F(SimpleMotorTest, TorqueModeDrivesTheSpinTowardsSpeedTimesStep)
{
    m_config.m_fStrength = 0.2f;
    float const fTarget = 45.0f * kStep;
    struct Case {
        mVec3 m_spin;
        float m_fAlong; // expected torque along the axis (z)
    };
    Case const cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.2f},  {{0.0f, 0.0f, 0.375f}, 0.1f}, {{0.0f, 0.0f, 0.75f}, 0.0f},
        {{0.0f, 0.0f, 1.5f}, -0.2f}, {{2.0f, -1.0f, 0.75f}, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_spin.x << " " << c.m_spin.y << " " << c.m_spin.z);
        m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, c.m_spin);
        m_rig.State().m_torque.Set(0.0f, 0.0f, 0.0f);
        Motor().Apply(kStep);
        mVec3 const& t = m_rig.State().m_torque;
        float const fDamping = 0.2f / (2.0f * fTarget);
        EXPECT_NEAR(t.z, c.m_fAlong, 1e-5f);
        EXPECT_NEAR(t.x, -fDamping * c.m_spin.x, 1e-5f);
        EXPECT_NEAR(t.y, -fDamping * c.m_spin.y, 1e-5f);
        EXPECT_EQ(m_rig.Body().m_angularVelocity.z, c.m_spin.z);
    }

    m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    m_rig.State().Sleep();
    m_rig.State().m_torque.Set(0.0f, 0.0f, 1.0f);
    Motor().Apply(kStep);
    EXPECT_NEAR(m_rig.State().m_torque.z, 1.2f, 1e-6f);
    EXPECT_FALSE(m_rig.Body().HasFlags(eRigidBodyState::FLAG_ASLEEP));
    EXPECT_FALSE(m_rig.Controller().m_bListedAsSleeping);
}

// The torque divides by s x h: a speed of 0 from data, or a zero step,
// gives no torque at all rather than infinities.
TEST_F(SimpleMotorTest, NoTorqueWhenSpeedTimesStepIsZero)
{
    struct Case {
        float m_fSpeed;
        float m_fStep;
    };
    for (Case c : {Case{0.0f, kStep}, Case{45.0f, 0.0f}, Case{-0.0f, kStep}}) {
        SCOPED_TRACE(testing::Message() << c.m_fSpeed << " " << c.m_fStep);
        m_config.m_fSpeed = c.m_fSpeed;
        m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
        m_rig.State().m_torque.Set(0.0f, 0.0f, 0.0f);
        Motor().Apply(c.m_fStep);
        EXPECT_EQ(m_rig.State().m_torque.x, 0.0f);
        EXPECT_EQ(m_rig.State().m_torque.y, 0.0f);
        EXPECT_EQ(m_rig.State().m_torque.z, 0.0f);
    }
}

// A disabled motor changes nothing; the script's switch takes effect at the
// next Apply. Each Initialize starts from the configuration's state.
TEST_F(SimpleMotorTest, TheEnabledSwitchGatesApply)
{
    m_config.m_bVelocityMode = true;
    m_config.m_bEnabled = false;
    eSimpleMotor& motor = Motor();
    EXPECT_FALSE(motor.m_bEnabled);
    m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    motor.Apply(kStep);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 1.0f);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.z, 3.0f);

    motor.m_bEnabled = true;
    motor.Apply(kStep);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 0.0f);
    EXPECT_NEAR(m_rig.Body().m_angularVelocity.z, 0.75f, 1e-6f);

    m_config.m_bEnabled = true;
    motor.m_bEnabled = false;
    motor.Initialize(&m_config, &m_rig.Controller());
    EXPECT_TRUE(motor.m_bEnabled);
    EXPECT_EQ(motor.m_pSubBody, &m_rig.State());
    EXPECT_EQ(motor.m_pController, &m_rig.Controller());
    EXPECT_EQ(motor.m_pConfig, &m_config);
}

// A sub-body index the controller does not have, a configuration of
// another class or none, or no controller leave the motor inert.
TEST_F(SimpleMotorTest, AMotorWithoutItsSubBodyIsInert)
{
    struct Case {
        char const* m_pName;
        int m_nSubBody;
        bool m_bConfig;
        bool m_bController;
    };
    Case const cases[] = {
        {"index past the sub-bodies", 1, true, true},
        {"far past them", 100000, true, true},
        {"negative index", -1, true, true},
        {"no configuration", 0, false, true},
        {"no controller", 0, true, false},
    };
    for (bool bVelocityMode : {true, false}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.m_pName << (bVelocityMode ? ", velocity mode" : ", torque mode"));
            m_config.m_bVelocityMode = bVelocityMode;
            m_config.m_nSubBody = c.m_nSubBody;
            eSimpleMotor motor(nullptr);
            motor.Initialize(c.m_bConfig ? &m_config : nullptr, c.m_bController ? &m_rig.Controller() : nullptr);
            EXPECT_EQ(motor.m_pSubBody, nullptr);
            motor.m_bEnabled = true;
            m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
            m_rig.State().m_torque.Set(0.0f, 0.0f, 0.0f);
            motor.Apply(kStep);
            EXPECT_EQ(m_rig.Body().m_angularVelocity.z, 3.0f);
            EXPECT_EQ(m_rig.State().m_torque.z, 0.0f);
        }
    }
    // A sub-body without a body takes no torque either.
    ASSERT_TRUE(m_rig.Controller().SetSubBodyCount(2));
    m_config.m_bVelocityMode = false;
    m_config.m_nSubBody = 1;
    eSimpleMotor& motor = Motor();
    ASSERT_EQ(motor.m_pSubBody, &m_rig.Controller().GetState(1));
    motor.Apply(kStep);
    EXPECT_EQ(m_rig.Controller().GetState(1).m_torque.z, 0.0f);
    // Nor does a body whose sub-body lost its simulated configuration: it
    // stays asleep, its torque untouched, in either mode.
    for (bool bVelocityMode : {false, true}) {
        SCOPED_TRACE(bVelocityMode ? "velocity mode" : "torque mode");
        m_config.m_bVelocityMode = bVelocityMode;
        m_config.m_nSubBody = 0;
        m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
        m_rig.State().m_torque.Set(0.0f, 0.0f, 0.0f);
        m_rig.State().Sleep();
        eSimpleMotor& bare = Motor();
        eSimulatedControllerConfig* const pKept = m_rig.State().m_pConfig;
        m_rig.State().m_pConfig = nullptr;
        bare.Apply(kStep);
        m_rig.State().m_pConfig = pKept;
        EXPECT_EQ(m_rig.State().m_torque.z, 0.0f);
        EXPECT_TRUE(m_rig.Body().HasFlags(eRigidBodyState::FLAG_ASLEEP));
        m_rig.State().WakeUp();
    }
}

// The world calls a linked motor every substep with the substep's length,
// so an active controller's velocity motor leaves the body spinning at
// axis x speed x substep after the world's step.
TEST_F(SimpleMotorTest, TheWorldAppliesALinkedMotorEachSubstep)
{
    m_config.m_bVelocityMode = true;
    eSimpleMotor& motor = Motor();
    ePhysics& world = m_rig.World().World();
    world.AddMotor(&motor);
    m_rig.SetVelocity({0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f});
    m_rig.Controller().m_bGravityDisabled = true;
    // One frame of 10 ticks (1/60 s) in three substeps.
    world.SetSubstepCount(3);
    world.Update(cTimeValue(10));
    world.RemoveMotor(&motor);
    EXPECT_EQ(motor.m_pUpdateNext, nullptr);
    mVec3 const& w = m_rig.Body().m_angularVelocity;
    EXPECT_EQ(w.x, 0.0f);
    EXPECT_NEAR(w.z, 0.25f, 1e-6f);
}

// Copies: a configuration copies its name and fields; a motor its
// configuration, state, controller and sub-body, but not the ring links of
// the source (a copy is in no ring, and unlinking it must not cut the
// source out of the world's ring), and a copy another controller owns
// binds to that controller.
TEST_F(SimpleMotorTest, CopiesTakeEveryFieldButTheRingLinks)
{
    cDynamicMemPool pool("SimpleMotorTest", 64 * 1024, 0);
    m_config.m_name = Name("Spin");
    m_config.m_axis = mVec3(1.0f, 0.0f, 0.0f);
    m_config.m_fSpeed = 12.0f;
    m_config.m_fStrength = 3.0f;
    m_config.m_nSubBody = 4;
    m_config.m_bEnabled = false;
    m_config.m_bVelocityMode = true;
    Owned<cBase> pConfigCopy(m_config.Copy(&pool, nullptr));
    auto* pConfig = dcast<eSimpleMotorConfig*>(pConfigCopy.get());
    ASSERT_NE(pConfig, nullptr);
    EXPECT_TRUE(pConfig->m_name == Name("Spin"));
    EXPECT_EQ(pConfig->m_axis.x, 1.0f);
    EXPECT_EQ(pConfig->m_fSpeed, 12.0f);
    EXPECT_EQ(pConfig->m_fStrength, 3.0f);
    EXPECT_EQ(pConfig->m_nSubBody, 4);
    EXPECT_FALSE(pConfig->m_bEnabled);
    EXPECT_TRUE(pConfig->m_bVelocityMode);
    EXPECT_EQ(pConfig->GetInstanceType(), eSimpleMotor::Type());

    m_config.m_nSubBody = 0;
    eSimpleMotor& motor = Motor();
    motor.m_bEnabled = true;
    ePhysics& world = m_rig.World().World();
    eSimpleMotor other(nullptr);
    world.AddMotor(&other);
    world.AddMotor(&motor);
    Owned<cBase> pMotorCopy(motor.Copy(&pool, nullptr));
    auto* pCopy = dcast<eSimpleMotor*>(pMotorCopy.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_pConfig, &m_config);
    EXPECT_TRUE(pCopy->m_bEnabled);
    EXPECT_EQ(pCopy->m_pController, &m_rig.Controller());
    EXPECT_EQ(pCopy->m_pSubBody, &m_rig.State());
    EXPECT_EQ(pCopy->m_pUpdateNext, nullptr);
    EXPECT_EQ(pCopy->m_pUpdatePrev, nullptr);
    EXPECT_EQ(motor.m_pUpdateNext, &other);
    EXPECT_EQ(other.m_pUpdateNext, &motor);
    world.RemoveMotor(&motor);
    world.RemoveMotor(&other);

    // A copy owned by another simulated controller (a copied controller's)
    // drives that controller's sub-body, never the source's; none where that
    // controller lacks the index.
    TestSimulatedController* pOther = m_rig.World().AddController();
    ASSERT_TRUE(pOther->SetSubBodyCount(1));
    Owned<cBase> pOwnedBase(motor.Copy(&pool, pOther));
    auto* pOwned = dcast<eSimpleMotor*>(pOwnedBase.get());
    ASSERT_NE(pOwned, nullptr);
    EXPECT_EQ(pOwned->m_pConfig, &m_config);
    EXPECT_EQ(pOwned->m_pController, pOther);
    EXPECT_EQ(pOwned->m_pSubBody, &pOther->GetState(0));
    Owned<cBase> pBareBase(motor.Copy(&pool, m_rig.World().AddController()));
    auto* pBare = dcast<eSimpleMotor*>(pBareBase.get());
    ASSERT_NE(pBare, nullptr);
    EXPECT_EQ(pBare->m_pSubBody, nullptr);
}

// The configuration block spelled out. Version 3 (as written) holds both
// bytes; version 2 lacks velocity mode, version 1 enabled too, and what
// they lack keeps its default. Any non-zero byte is true.
class SimpleMotorConfigBlockTest : public testing::Test {
protected:
    // A data file with one configuration block of nVersion named "Drive":
    // axis (0, 1, 0), speed 30, strength 0.5, sub-body 2, then the bytes
    // the version holds; the marker block follows.
    static BigEndianBytes File(unsigned int nVersion, uint8_t nEnabled, uint8_t nVelocityMode)
    {
        uint32_t const nEnd = nVersion == 1 ? 88 : 92;
        cName const drive = Name("Drive");
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(nEnd, nVersion);
        bytes.BlockBegin(60, 1).U32(20);
        for (char ch : std::string("Drive") + std::string(15, '\0'))
            bytes.U8(static_cast<uint8_t>(ch));
        bytes.U16(5).U16(drive.GetHash()).BlockEnd();
        for (float f : {0.0f, 1.0f, 0.0f, 30.0f, 0.5f})
            bytes.U32(std::bit_cast<uint32_t>(f));
        bytes.U32(2);
        if (nVersion >= 2)
            bytes.U8(nEnabled);
        if (nVersion >= 3)
            bytes.U8(nVelocityMode);
        // Padding is not a field: a reader that took it for velocity mode
        // would see true.
        if (nVersion == 2)
            bytes.U8(0xAA);
        bytes.Pad4().BlockEnd();
        bytes.BlockBegin(nEnd + 4 + 12, kMarkerBlockVersion).BlockEnd().FileTrailer();
        return bytes;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"SimpleMotorConfigBlockTest", 64 * 1024, 0};
};

TEST_F(SimpleMotorConfigBlockTest, VersionsOneToThreeReadWhatTheyHold)
{
    struct Case {
        unsigned int m_nVersion;
        uint8_t m_nEnabled;
        uint8_t m_nVelocityMode;
        bool m_bEnabled;
        bool m_bVelocityMode;
    };
    Case const cases[] = {
        {1, 0, 0, true, false}, {2, 0, 0, false, false},  {2, 7, 0, true, false},
        {3, 0, 1, false, true}, {3, 1, 0x80, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.m_nVersion);
        m_disc.PutFile("m.bin", File(c.m_nVersion, c.m_nEnabled, c.m_nVelocityMode));
        eSimpleMotorConfig config(nullptr);
        EXPECT_TRUE(ReadMarkedFile(config, "m.bin", &m_pool));
        EXPECT_TRUE(config.m_name == Name("Drive"));
        EXPECT_EQ(config.m_axis.x, 0.0f);
        EXPECT_EQ(config.m_axis.y, 1.0f);
        EXPECT_EQ(config.m_axis.z, 0.0f);
        EXPECT_EQ(config.m_fSpeed, 30.0f);
        EXPECT_EQ(config.m_fStrength, 0.5f);
        EXPECT_EQ(config.m_nSubBody, 2);
        EXPECT_EQ(config.m_bEnabled, c.m_bEnabled);
        EXPECT_EQ(config.m_bVelocityMode, c.m_bVelocityMode);
    }
}

TEST_F(SimpleMotorConfigBlockTest, TheWriterWritesVersionThree)
{
    eSimpleMotorConfig config(nullptr);
    config.m_name = Name("Drive");
    config.m_axis = mVec3(0.0f, 1.0f, 0.0f);
    config.m_fSpeed = 30.0f;
    config.m_fStrength = 0.5f;
    config.m_nSubBody = 2;
    config.m_bEnabled = false;
    config.m_bVelocityMode = true;
    WriteMarkedFile("w.bin", [&](cFile& file) { config.Write(file); });
    EXPECT_EQ(m_disc.GetFile("w.bin"), File(3, 0, 1).Get());
}

// Another version of the block, or of the nested name block, and a block
// too short for its fields, fail at the block's end with the fields kept.
TEST_F(SimpleMotorConfigBlockTest, ARefusedOrShortBlockKeepsTheFields)
{
    struct Case {
        size_t m_nAt;
        uint8_t m_nVersion;
    };
    for (Case c : {Case{kOuterVersionByte, 0}, Case{kOuterVersionByte, 4}, Case{kNestedVersionByte, 2}}) {
        SCOPED_TRACE(testing::Message() << c.m_nAt << ": " << int(c.m_nVersion));
        eSimpleMotorConfig config(nullptr);
        EXPECT_FALSE(ReadAltered(config, File(3, 0, 1), c.m_nAt, c.m_nVersion, m_disc, &m_pool));
        EXPECT_EQ(config.m_fSpeed, 45.0f);
        EXPECT_FALSE(config.m_bVelocityMode);
    }
    // A version-3 block that stops after the strength: the sub-body and the
    // two bytes would cross its end.
    eSimpleMotorConfig config(nullptr);
    ExpectShortBlockFails(
        config, 3,
        [](cFile& file, cWriteBlock& block) {
            eSimpleMotorConfig(nullptr).ePhysicsMotorConfig::Write(file);
            mVec3 const axis(1.0f, 0.0f, 0.0f);
            block.Write(3, &axis.x);
            block.Write(5.0f);
            block.Write(6.0f);
        },
        &m_pool);
    EXPECT_EQ(config.m_fSpeed, 45.0f);
    EXPECT_EQ(config.m_axis.z, 1.0f);
}

// The motor's block: version 1 around the base motor's empty version-1
// block; either version other than 1 fails at the block's end.
TEST_F(SimpleMotorConfigBlockTest, TheMotorBlockNestsAnEmptyBaseBlock)
{
    eSimpleMotor motor(nullptr);
    ExpectEmptyNestedBlocks(motor, m_disc, &m_pool);
}

} // namespace
