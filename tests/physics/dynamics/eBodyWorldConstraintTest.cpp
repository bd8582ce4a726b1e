#include "physics/dynamics/eBodyWorldConstraint.h"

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

void ExpectNear(mVec3 const& a, mVec3 const& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

bool IsFinite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class BodyWorldConstraintTest : public testing::Test {
protected:
    explicit BodyWorldConstraintTest(float fInvMass = 1.0f, mVec3 const& invInertia = {1.0f, 1.0f, 1.0f})
        : m_rig(fInvMass, invInertia)
    {
    }
    void SetUp() override { ASSERT_TRUE(m_rig.IsReady()); }

    // The constraint of the configuration, anchored where the body is now.
    eBodyWorldConstraint& Anchor()
    {
        m_constraint.Initialize(&m_config, &m_rig.Controller());
        return m_constraint;
    }
    // Moves the body (the anchor stays) and sets its velocities.
    void Move(mOCS const& frame, mVec3 const& linear = {0, 0, 0}, mVec3 const& angular = {0, 0, 0})
    {
        m_rig.SetFrame(frame);
        m_rig.SetVelocity(linear, angular);
    }
    mVec3 Point()
    {
        mVec3 p;
        p.Xform(m_config.m_anchor, m_rig.Body().m_localToWorld);
        return p;
    }

    SubBodyRig m_rig;
    eBodyWorldConstraintConfig m_config{nullptr};
    eBodyWorldConstraint m_constraint{nullptr};
};

// Initialize anchors the configured point where the body holds it (the
// anchor turned by the body's rows) and takes the mass data; a snap moves
// the anchor along with OnPositionChanged.
TEST_F(BodyWorldConstraintTest, TheWorldAnchorFollowsTheBodyOnlyWhenPlacedAnew)
{
    m_rig.Controller().Attach(&m_rig.Body(), 0, 0.25f, {1.0f, 2.0f, 3.0f});
    m_config.m_anchor = mVec3(0.0f, 2.0f, 0.0f);
    m_rig.SetFrame(SubBodyRig::TurnedAboutX(90.0f, {1.0f, 1.0f, 1.0f}));
    eBodyWorldConstraint& constraint = Anchor();
    EXPECT_EQ(constraint.m_pSubBody, &m_rig.State());
    EXPECT_EQ(constraint.m_fInvMass, 0.25f);
    EXPECT_EQ(constraint.m_invInertia.z, 3.0f);
    ExpectNear(constraint.m_worldAnchor, {1.0f, 1.0f, 3.0f}, 1e-6f);

    m_rig.SetFrame(SubBodyRig::TurnedAboutX(0.0f, {5.0f, 0.0f, 0.0f}));
    ExpectNear(constraint.m_worldAnchor, {1.0f, 1.0f, 3.0f}, 1e-6f);
    constraint.OnPositionChanged();
    ExpectNear(constraint.m_worldAnchor, {5.0f, 2.0f, 0.0f}, 1e-6f);
}

// The slack per world axis: an offset inside it is ignored, one beyond it
// is pulled back by what exceeds it, within one step. At the body's centre
// the point's velocity becomes exactly that.
TEST_F(BodyWorldConstraintTest, SlackIgnoresSmallOffsetsAndShortensLargeOnes)
{
    m_config.m_slack = mVec3(0.5f, 0.0f, 0.25f);
    struct Case {
        mVec3 m_offset;
        mVec3 m_velocity; // of the point after Apply
    };
    Case const cases[] = {
        {{0.4f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},          {{-0.4f, 0.0f, 0.2f}, {0.0f, 0.0f, 0.0f}},
        {{0.7f, 0.0f, 0.0f}, {-0.2f / kStep, 0.0f, 0.0f}}, {{-0.7f, 0.0f, 0.0f}, {0.2f / kStep, 0.0f, 0.0f}},
        {{0.4f, 0.3f, 0.0f}, {0.0f, -0.3f / kStep, 0.0f}}, {{0.0f, 0.0f, -0.5f}, {0.0f, 0.0f, 0.25f / kStep}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_offset.x << " " << c.m_offset.y << " " << c.m_offset.z);
        Move(mOCS::Identity());
        Anchor();
        mOCS moved = mOCS::Identity();
        moved.position = c.m_offset;
        Move(moved);
        EXPECT_TRUE(m_constraint.Apply(kStep));
        ExpectNear(m_rig.Body().m_linearVelocity, c.m_velocity, 1e-3f);
        ExpectNear(m_rig.Body().m_angularVelocity, {0.0f, 0.0f, 0.0f}, 1e-6f);
    }
}

// Off the centre the impulse turns the body as well: the point's velocity
// along the correction comes out as wanted (with what the body already
// did taken into account), and a point already moving as wanted is left.
TEST_F(BodyWorldConstraintTest, AnOffCentrePointIsCorrectedAlongTheMismatch)
{
    m_rig.Controller().Attach(&m_rig.Body(), 0, 1.0f, {0.5f, 2.0f, 1.0f});
    m_config.m_anchor = mVec3(1.0f, 0.5f, -0.25f);
    m_rig.SetFrame(SubBodyRig::TurnedAboutX(20.0f));
    Anchor();
    mOCS moved = SubBodyRig::TurnedAboutX(20.0f, {0.0f, 0.1f, 0.0f});
    mVec3 const wanted(0.0f, -0.1f / kStep, 0.0f);
    Move(moved, {1.0f, 0.0f, 0.5f}, {0.0f, 0.3f, 0.0f});
    mVec3 const before = m_rig.VelocityAt(Point());
    mVec3 n;
    n.Sub(before, wanted);
    n.Normalize();
    EXPECT_TRUE(m_constraint.Apply(kStep));
    mVec3 const after = m_rig.VelocityAt(Point());
    EXPECT_NEAR(after.Dot(n), wanted.Dot(n), 1e-3f);
    EXPECT_GT(std::fabs(m_rig.Body().m_angularVelocity.x), 0.0f);

    Move(moved, wanted, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(m_constraint.Apply(kStep));
    ExpectNear(m_rig.Body().m_linearVelocity, wanted, 1e-4f);
    ExpectNear(m_rig.Body().m_angularVelocity, {0.0f, 0.0f, 0.0f}, 1e-5f);
}

// The 45-degree limit on the body's z axis: inside it, or turning back,
// nothing happens; beyond it a turn further away is stopped (the lever
// point's velocity along the axis is removed) without pushing back.
TEST_F(BodyWorldConstraintTest, TheAngleLimitStopsOnlyFurtherTurningBeyondIt)
{
    m_config.m_bPositionEnabled = false;
    m_config.m_bAngleEnabled = true;
    Anchor();
    struct Case {
        float m_fTilt;
        float m_fSpin; // about x: positive turns further from world z
        bool m_bActs;
    };
    Case const cases[] = {
        {40.0f, 2.0f, false}, {44.0f, 5.0f, false}, {50.0f, -2.0f, false},
        {50.0f, 2.0f, true},  {120.0f, 0.5f, true}, {50.0f, 0.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_fTilt << " degrees, spin " << c.m_fSpin);
        Move(SubBodyRig::TurnedAboutX(c.m_fTilt), {0.0f, 0.0f, 0.0f}, {c.m_fSpin, 0.0f, 0.0f});
        EXPECT_TRUE(m_constraint.Apply(kStep));
        mVec3 const& w = m_rig.Body().m_angularVelocity;
        if (!c.m_bActs) {
            EXPECT_EQ(w.x, c.m_fSpin);
            EXPECT_EQ(m_rig.Body().m_linearVelocity.Dot(m_rig.Body().m_linearVelocity), 0.0f);
            continue;
        }
        // Less turning away, none towards the limit's other side.
        EXPECT_LT(w.x, c.m_fSpin);
        EXPECT_GE(w.x, 0.0f);
        mVec3 const& u = m_rig.Body().m_localToWorld.up;
        mVec3 t;
        t.Cross(u, mVec3(0.0f, 0.0f, 1.0f));
        mVec3 toAxis;
        toAxis.Cross(t, u);
        toAxis.Normalize();
        mVec3 lever;
        lever.AddScaled(m_rig.Body().m_localToWorld.position, toAxis, 100.0f);
        EXPECT_NEAR(m_rig.VelocityAt(lever).Dot(u), 0.0f, 1e-3f);
    }
}

// A sleeping sub-body is left alone: nothing applied, still asleep.
TEST_F(BodyWorldConstraintTest, ASleepingSubBodyIsLeftAlone)
{
    m_config.m_bAngleEnabled = true;
    Anchor();
    Move(SubBodyRig::TurnedAboutX(80.0f, {3.0f, 0.0f, 0.0f}));
    m_rig.State().Sleep();
    EXPECT_FALSE(m_constraint.Apply(kStep));
    EXPECT_TRUE(m_rig.Body().HasFlags(eRigidBodyState::FLAG_ASLEEP));
    EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 0.0f);
}

// A sub-body index the controller does not have, a configuration of
// another class or none, or no controller leave the constraint inert.
TEST_F(BodyWorldConstraintTest, AConstraintWithoutItsSubBodyIsInert)
{
    struct Case {
        char const* m_pName;
        int m_nSubBody;
        bool m_bConfig;
        bool m_bController;
    };
    Case const cases[] = {
        {"index past the sub-bodies", 1, true, true},
        {"negative index", -7, true, true},
        {"no configuration", 0, false, true},
        {"no controller", 0, true, false},
    };
    m_config.m_bAngleEnabled = true;
    m_config.m_anchor = mVec3(1.0f, 0.0f, 0.0f);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.m_pName);
        m_config.m_nSubBody = c.m_nSubBody;
        Move(mOCS::Identity());
        eBodyWorldConstraint constraint(nullptr);
        constraint.Initialize(c.m_bConfig ? &m_config : nullptr, c.m_bController ? &m_rig.Controller() : nullptr);
        EXPECT_EQ(constraint.m_pSubBody, nullptr);
        EXPECT_EQ(constraint.m_worldAnchor.x, 0.0f);
        Move(SubBodyRig::TurnedAboutX(80.0f, {3.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        EXPECT_FALSE(constraint.Apply(kStep));
        EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 0.0f);
        EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 1.0f);
    }
    // A sub-body without a body: no anchor, nothing applied.
    ASSERT_TRUE(m_rig.Controller().SetSubBodyCount(2));
    m_config.m_nSubBody = 1;
    eBodyWorldConstraint& constraint = Anchor();
    EXPECT_EQ(constraint.m_pSubBody, &m_rig.Controller().GetState(1));
    EXPECT_FALSE(constraint.Apply(kStep));
    // A body whose sub-body has no simulated configuration: nothing either.
    m_config.m_nSubBody = 0;
    Move(mOCS::Identity());
    Anchor();
    Move(SubBodyRig::TurnedAboutX(80.0f, {3.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    eSimulatedControllerConfig* const pKept = m_rig.State().m_pConfig;
    m_rig.State().m_pConfig = nullptr;
    EXPECT_FALSE(m_constraint.Apply(kStep));
    m_rig.State().m_pConfig = pKept;
    EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 0.0f);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 1.0f);
}

// The world's step applies motors only: a constraint its controller holds
// acts when called, never from the step.
TEST_F(BodyWorldConstraintTest, TheWorldsStepDoesNotApplyConstraints)
{
    cDynamicMemPool pool("BodyWorldConstraintTest", 64 * 1024, 0);
    TestSimulatedController& controller = m_rig.Controller();
    controller.m_bGravityDisabled = true;
    auto* pConstraint = new (&pool) eBodyWorldConstraint(&controller);
    ASSERT_TRUE(controller.m_constraints.Add(pConstraint));
    pConstraint->Initialize(&m_config, &controller);
    mOCS moved = mOCS::Identity();
    moved.position = mVec3(1.0f, 0.0f, 0.0f);
    Move(moved, {0.5f, 0.0f, 0.0f});
    m_rig.World().World().Update(cTimeValue(10));
    EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 0.5f);
    EXPECT_TRUE(pConstraint->Apply(kStep));
    EXPECT_LT(m_rig.Body().m_linearVelocity.x, 0.0f);
    controller.m_constraints.RemoveAll();
}

// An immovable sub-body gives K = 0 for both corrections: no impulse, and
// no infinities or NaNs in the velocities.
class ImmovableConstraintTest : public BodyWorldConstraintTest {
protected:
    ImmovableConstraintTest() : BodyWorldConstraintTest(0.0f, {0.0f, 0.0f, 0.0f}) {}
};

TEST_F(ImmovableConstraintTest, AnImmovableSubBodyTakesNoImpulse)
{
    m_config.m_bAngleEnabled = true;
    m_config.m_anchor = mVec3(0.5f, 0.0f, 0.0f);
    Anchor();
    EXPECT_EQ(m_constraint.m_fInvMass, 0.0f);
    Move(SubBodyRig::TurnedAboutX(70.0f, {2.0f, 0.0f, 0.0f}), {0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(m_constraint.Apply(kStep));
    EXPECT_TRUE(IsFinite(m_rig.Body().m_linearVelocity));
    EXPECT_TRUE(IsFinite(m_rig.Body().m_angularVelocity));
    EXPECT_EQ(m_rig.Body().m_linearVelocity.x, 0.5f);
    EXPECT_EQ(m_rig.Body().m_angularVelocity.x, 1.0f);
}

// A copy takes every field (but a copy another controller owns binds to
// that controller); a configuration copy its name and fields, and it
// creates constraints of this class.
TEST_F(BodyWorldConstraintTest, CopiesTakeEveryField)
{
    cDynamicMemPool pool("BodyWorldConstraintTest", 64 * 1024, 0);
    m_config.m_name = Name("Pin");
    m_config.m_limitAxis = mVec3(1.0f, 0.0f, 0.0f);
    m_config.m_anchor = mVec3(0.0f, 1.0f, 0.0f);
    m_config.m_slack = mVec3(0.1f, 0.2f, 0.3f);
    m_config.m_fAngleLimit = 10.0f;
    m_config.m_nSubBody = 3;
    m_config.m_bPositionEnabled = false;
    m_config.m_bAngleEnabled = true;
    Owned<cBase> pConfigCopy(m_config.Copy(&pool, nullptr));
    auto* pConfig = dcast<eBodyWorldConstraintConfig*>(pConfigCopy.get());
    ASSERT_NE(pConfig, nullptr);
    EXPECT_TRUE(pConfig->m_name == Name("Pin"));
    EXPECT_EQ(pConfig->m_limitAxis.x, 1.0f);
    EXPECT_EQ(pConfig->m_anchor.y, 1.0f);
    EXPECT_EQ(pConfig->m_slack.z, 0.3f);
    EXPECT_EQ(pConfig->m_fAngleLimit, 10.0f);
    EXPECT_EQ(pConfig->m_nSubBody, 3);
    EXPECT_FALSE(pConfig->m_bPositionEnabled);
    EXPECT_TRUE(pConfig->m_bAngleEnabled);
    ASSERT_EQ(pConfig->GetInstanceType(), eBodyWorldConstraint::Type());
    Owned<cBase> pMade(pConfig->GetInstanceType()->GetNewFunc()(&pool, nullptr));
    EXPECT_TRUE(pMade->IsExactlyA(eBodyWorldConstraint::Type()));

    m_config.m_nSubBody = 0;
    m_rig.SetFrame(SubBodyRig::TurnedAboutX(0.0f, {1.0f, 2.0f, 3.0f}));
    Anchor();
    Owned<cBase> pCopyBase(m_constraint.Copy(&pool, nullptr));
    auto* pCopy = dcast<eBodyWorldConstraint*>(pCopyBase.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_pConfig, &m_config);
    EXPECT_EQ(pCopy->m_pController, &m_rig.Controller());
    EXPECT_EQ(pCopy->m_pSubBody, &m_rig.State());
    EXPECT_EQ(pCopy->m_fInvMass, 1.0f);
    EXPECT_EQ(pCopy->m_invInertia.y, 1.0f);
    ExpectNear(pCopy->m_worldAnchor, {1.0f, 3.0f, 3.0f}, 1e-6f);

    // A copy owned by another simulated controller (a copied controller's)
    // holds that controller's sub-body, never the source's; none where that
    // controller lacks the index.
    TestSimulatedController* pOther = m_rig.World().AddController();
    ASSERT_TRUE(pOther->SetSubBodyCount(1));
    Owned<cBase> pOwnedBase(m_constraint.Copy(&pool, pOther));
    auto* pOwned = dcast<eBodyWorldConstraint*>(pOwnedBase.get());
    ASSERT_NE(pOwned, nullptr);
    EXPECT_EQ(pOwned->m_pConfig, &m_config);
    EXPECT_EQ(pOwned->m_pController, pOther);
    EXPECT_EQ(pOwned->m_pSubBody, &pOther->GetState(0));
    Owned<cBase> pBareBase(m_constraint.Copy(&pool, m_rig.World().AddController()));
    auto* pBare = dcast<eBodyWorldConstraint*>(pBareBase.get());
    ASSERT_NE(pBare, nullptr);
    EXPECT_EQ(pBare->m_pSubBody, nullptr);
    EXPECT_FALSE(pBare->Apply(kStep));
}

// The configuration block spelled out, version 1: the name block, limit
// axis, angle limit, anchor, slack, sub-body, the two bytes.
class BodyWorldConstraintConfigBlockTest : public testing::Test {
protected:
    static BigEndianBytes File(uint8_t nPosition, uint8_t nAngle)
    {
        cName const pin = Name("Pin");
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(112, 1);
        bytes.BlockBegin(60, 1).U32(20);
        for (char ch : std::string("Pin") + std::string(17, '\0'))
            bytes.U8(static_cast<uint8_t>(ch));
        bytes.U16(3).U16(pin.GetHash()).BlockEnd();
        for (float f : {1.0f, 0.0f, 0.0f, 30.0f, 0.5f, -1.0f, 2.0f, 0.25f, 0.5f, 0.75f})
            bytes.U32(std::bit_cast<uint32_t>(f));
        bytes.U32(1).U8(nPosition).U8(nAngle).Pad4().BlockEnd();
        bytes.BlockBegin(128, kMarkerBlockVersion).BlockEnd().FileTrailer();
        return bytes;
    }

    TestDisc m_disc;
    cDynamicMemPool m_pool{"BodyWorldConstraintConfigBlockTest", 64 * 1024, 0};
};

TEST_F(BodyWorldConstraintConfigBlockTest, VersionOneHoldsEveryFieldInFileOrder)
{
    struct Case {
        uint8_t m_nPosition;
        uint8_t m_nAngle;
    };
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{9, 0xFF}}) {
        SCOPED_TRACE(testing::Message() << int(c.m_nPosition) << " " << int(c.m_nAngle));
        m_disc.PutFile("c.bin", File(c.m_nPosition, c.m_nAngle));
        eBodyWorldConstraintConfig config(nullptr);
        EXPECT_TRUE(ReadMarkedFile(config, "c.bin", &m_pool));
        EXPECT_TRUE(config.m_name == Name("Pin"));
        ExpectNear(config.m_limitAxis, {1.0f, 0.0f, 0.0f}, 0.0f);
        EXPECT_EQ(config.m_fAngleLimit, 30.0f);
        ExpectNear(config.m_anchor, {0.5f, -1.0f, 2.0f}, 0.0f);
        ExpectNear(config.m_slack, {0.25f, 0.5f, 0.75f}, 0.0f);
        EXPECT_EQ(config.m_nSubBody, 1);
        EXPECT_EQ(config.m_bPositionEnabled, c.m_nPosition != 0);
        EXPECT_EQ(config.m_bAngleEnabled, c.m_nAngle != 0);
    }

    eBodyWorldConstraintConfig config(nullptr);
    config.m_name = Name("Pin");
    config.m_limitAxis = mVec3(1.0f, 0.0f, 0.0f);
    config.m_fAngleLimit = 30.0f;
    config.m_anchor = mVec3(0.5f, -1.0f, 2.0f);
    config.m_slack = mVec3(0.25f, 0.5f, 0.75f);
    config.m_nSubBody = 1;
    config.m_bPositionEnabled = false;
    config.m_bAngleEnabled = true;
    WriteMarkedFile("w.bin", [&](cFile& file) { config.Write(file); });
    EXPECT_EQ(m_disc.GetFile("w.bin"), File(0, 1).Get());
}

// Another version of the block or of the name block, and a block too short
// for its fields, fail at the block's end with the defaults kept.
TEST_F(BodyWorldConstraintConfigBlockTest, ARefusedOrShortBlockKeepsTheFields)
{
    for (size_t nAt : {kOuterVersionByte, kNestedVersionByte}) {
        eBodyWorldConstraintConfig config(nullptr);
        EXPECT_FALSE(ReadAltered(config, File(1, 1), nAt, 2, m_disc, &m_pool)) << nAt;
        EXPECT_EQ(config.m_fAngleLimit, 45.0f);
        EXPECT_FALSE(config.m_bAngleEnabled);
    }
    eBodyWorldConstraintConfig config(nullptr);
    ExpectShortBlockFails(
        config, 1,
        [](cFile& file, cWriteBlock& block) {
            eBodyWorldConstraintConfig(nullptr).ePhysicsConstraintConfig::Write(file);
            mVec3 const axis(1.0f, 0.0f, 0.0f);
            block.Write(3, &axis.x);
            block.Write(5.0f);
        },
        &m_pool);
    EXPECT_EQ(config.m_fAngleLimit, 45.0f);
    EXPECT_EQ(config.m_limitAxis.z, 1.0f);
}

// The constraint's block: version 1 around the base constraint's empty
// version-1 block; either version other than 1 fails at the block's end.
TEST_F(BodyWorldConstraintConfigBlockTest, TheConstraintBlockNestsAnEmptyBaseBlock)
{
    eBodyWorldConstraint constraint(nullptr);
    ExpectEmptyNestedBlocks(constraint, m_disc, &m_pool);
}

} // namespace
