/*
 * Turns one sub-body of a simulated controller about an axis. Initialize takes the configuration
 * and finds the sub-body, and Apply then acts on it with the step's length. In velocity mode Apply
 * corrects the spin at once through the controller; otherwise it adds a damped torque to the
 * sub-body's accumulator. The configuration holds the axis, speed, strength and mode, and motors
 * only point to it.
 */
#include "physics/dynamics/eSimpleMotor.h"

#include "core/cReadBlock.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedConstraint.h"
#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"

namespace {

constexpr unsigned int kConfigVersion = 3;
constexpr unsigned int kEnabledVersion = 2;
constexpr unsigned int kVelocityModeVersion = 3;
constexpr unsigned int kMotorVersion = 1;

} // namespace

C_TYPE_DEFINE(eSimpleMotorConfig, ePhysicsMotorConfig, .m_nTypeId = 611);
C_TYPE_DEFINE(eSimpleMotor, eSimulatedMotor, .m_nTypeId = 610);

// --- eSimpleMotorConfig ------------------------------------------------------

eSimpleMotorConfig::eSimpleMotorConfig(cBase* pOwner) : ePhysicsMotorConfig(pOwner) {}

eSimpleMotorConfig::~eSimpleMotorConfig() = default;

void eSimpleMotorConfig::Write(cFile& file) const
{
    // Read takes the fields in this same order, so a new field goes at the end under a new
    // version.
    eWriteNestedBlock(file, kConfigVersion, [&](cWriteBlock& block) {
        ePhysicsMotorConfig::Write(file);
        // Three floats are written from x on, which relies on the axis components lying next to
        // each other.
        block.Write(3, &m_axis.x);
        block.Write(m_fSpeed);
        block.Write(m_fStrength);
        block.Write(static_cast<int>(m_nSubBody));
        block.Write(m_bEnabled);
        block.Write(m_bVelocityMode);
    });
}

bool eSimpleMotorConfig::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kConfigVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is checked first, so the base class reads nothing from a block of an unknown
    // version.
    if (nVersion < 1 || nVersion > kConfigVersion || !ePhysicsMotorConfig::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Counted after the base read, so only failures of the fields below matter. They go into
    // locals first, and a failed read leaves this class's members as they were.
    uint32_t const nFailures = file.GetFailureCount();
    mVec3 axis;
    float fSpeed = 0.0f;
    float fStrength = 0.0f;
    int nSubBody = 0;
    // Flags that an older block lacks keep their present values: version 1 has neither, version 2
    // only the enabled flag.
    bool bEnabled = m_bEnabled;
    bool bVelocityMode = m_bVelocityMode;
    block.Read(3, &axis.x);
    block.Read(fSpeed);
    block.Read(fStrength);
    block.Read(nSubBody);
    if (nVersion >= kEnabledVersion)
        block.Read(bEnabled);
    if (nVersion >= kVelocityModeVersion)
        block.Read(bVelocityMode);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_axis = axis;
    m_fSpeed = fSpeed;
    m_fStrength = fStrength;
    m_nSubBody = nSubBody;
    m_bEnabled = bEnabled;
    m_bVelocityMode = bVelocityMode;
    return true;
}

void eSimpleMotorConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<eSimpleMotorConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    ePhysicsMotorConfig::operator=(*pConfig);
    m_axis = pConfig->m_axis;
    m_fSpeed = pConfig->m_fSpeed;
    m_fStrength = pConfig->m_fStrength;
    m_nSubBody = pConfig->m_nSubBody;
    m_bEnabled = pConfig->m_bEnabled;
    m_bVelocityMode = pConfig->m_bVelocityMode;
}

cType const* eSimpleMotorConfig::GetInstanceType() const { return eSimpleMotor::Type(); }

// --- eSimpleMotor ------------------------------------------------------------

eSimpleMotor::eSimpleMotor(cBase* pOwner) : eSimulatedMotor(pOwner) {}

eSimpleMotor::~eSimpleMotor() = default;

void eSimpleMotor::Write(cFile& file) const
{
    eWriteNestedBlock(file, kMotorVersion, [&](cWriteBlock&) { eSimulatedMotor::Write(file); });
}

bool eSimpleMotor::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kMotorVersion, [&](cReadBlock&) { return eSimulatedMotor::Read(file, pPool); });
}

void eSimpleMotor::AssignCopy(cBase const* pSource)
{
    auto const* pMotor = dcast<eSimpleMotor const*>(pSource);
    if (!pMotor || pMotor == this)
        return;
    // The copy points to the same configuration object as its source.
    m_pConfig = pMotor->m_pConfig;
    m_bEnabled = pMotor->m_bEnabled;
    m_pController = pMotor->m_pController;
    m_pSubBody = pMotor->m_pSubBody;
    // The copy a copied controller owns drives that controller's sub-body,
    // not the source's, which may be gone while the copy runs.
    if (auto* pOwner = dcast<eSimulatedController*>(GetOwner()); pOwner && pOwner != m_pController) {
        m_pController = pOwner;
        m_pSubBody = m_pConfig ? eFindSubBody(pOwner, m_pConfig->m_nSubBody) : nullptr;
    }
}

void eSimpleMotor::Initialize(ePhysicsMotorConfig* pConfig, eSimulatedController* pController)
{
    // A configuration of another class becomes null here, which leaves the motor disabled and
    // without a sub-body.
    m_pConfig = dcast<eSimpleMotorConfig*>(pConfig);
    m_pController = pController;
    m_pSubBody = nullptr;
    m_bEnabled = m_pConfig && m_pConfig->m_bEnabled;
    // Outside the controller's sub-bodies the motor drives nothing.
    if (m_pConfig)
        m_pSubBody = eFindSubBody(pController, m_pConfig->m_nSubBody);
}

void eSimpleMotor::Apply(float fStep)
{
    if (!m_bEnabled || !m_pConfig || !m_pController || !m_pSubBody)
        return;
    eSimpleMotorConfig const& config = *m_pConfig;
    int const nBody = config.m_nSubBody;
    mVec3 const& a = config.m_axis;
    float const s = config.m_fSpeed;
    mVec3 linear, omega;
    m_pController->GetVelocity(nBody, &linear, &omega);

    // The change is the target spin less the present one; the strength plays no part. With axis
    // (0, 0, 1), speed 30, step 0.1 and a spin of 1 about the axis, the target is 3 and the change
    // (0, 0, 2).
    if (config.m_bVelocityMode) {
        mVec3 change;
        change.Sub(mVec3(a.x * s * fStep, a.y * s * fStep, a.z * s * fStep), omega);
        m_pController->ApplyImpulse(nBody, mVec3(0.0f, 0.0f, 0.0f), change);
        return;
    }

    float const fTarget = s * fStep;
    // A speed of 0 from data (or a zero step) would divide by zero.
    if (fTarget == 0.0f)
        return;
    // Only a usable sub-body (a body and a simulated configuration) is
    // driven, as in velocity mode, where the controller checks it.
    if (!m_pSubBody->IsUsable())
        return;
    eRigidBodyState* const pBody = m_pSubBody->m_pBody;
    float const k = config.m_fStrength;
    float const p = a.Dot(omega);
    // The factor 2 matches the doubled axis part in spin, so for a unit axis the torque along it
    // is k times (1 - p / fTarget) and fades to 0 at the target.
    float const fDamping = k / (2.0f * fTarget);
    mVec3 spin;
    // The part along the axis counts twice, the rest once. With axis (1, 0, 0), omega (0.25, 1,
    // 0), strength 10 and target 0.5, spin is (0.5, 1, 0), the damping 10 and the torque (5, -10,
    // 0).
    spin.AddScaled(omega, a, p);
    mVec3 torque;
    torque.AddScaled(a, k, spin, -fDamping);
    // Added, not assigned, so that torques already gathered on the sub-body are kept.
    m_pSubBody->m_torque.AddScaled(torque, 1.0f);
    if (pBody->HasFlags(eRigidBodyState::FLAG_ASLEEP))
        m_pSubBody->WakeUp();
}
