// The configurations of physics controller templates, read as the model
// template reads them, and the constraints and motors they create.
//
// Input: the file, then a choice byte (FuzzPhysicsTemplate.h): a base
// controller template block (its controller, constraint and motor
// configurations as polymorphic members of their arrays, each created by
// its stored type id and refused when of another class), a body-to-world
// constraint configuration, a simple motor configuration, a constraint
// block followed by a motor block, or a simulated, rigid-body, biped or
// keyframed controller template or configuration. Each template and
// configuration that read is copied (the copy must hold the same fields and
// members), written and read back (the same again); one that failed keeps
// the fields its class reads into locals first. Every simulated
// configuration's mass data, derived for its mass, must be finite and not
// negative. Each constraint and motor configuration creates its instance
// class, which is initialised on a two-sub-body controller (sub-body 0 with
// a body, 1 without) and applied over several steps, moving and tilted,
// with mass and immovable; an index outside the sub-bodies must leave it
// without a sub-body. Everything is deleted: the pool must be as it was.
#include "fuzz/physics_template/FuzzPhysicsTemplate.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "physics/dynamics/eBipedControllerTemplate.h"
#include "physics/dynamics/eBodyWorldConstraint.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimpleMotor.h"
#include "physics/dynamics/eSimulatedController.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using namespace fuzz_physics_template;

cMemPool& fuzz_physics_template::Pool()
{
    static cDynamicMemPool s_pool("Fuzz physics template", 1u << 20, 0);
    return s_pool;
}

namespace {

constexpr char const* kInputPath = "Fuzz/physics_template.bin";
constexpr float kStep = 1.0f / 60.0f;

// The smallest simulated controller: every sub-body operation acts on the
// sub-bodies' bodies directly, with the controller's own mass data, so that
// constraints and motors see a sub-body whatever its state carries.
class Controller : public eSimulatedController {
public:
    Controller() : eSimulatedController(nullptr) {}
    void GetVelocity(int nBody, mVec3 const& point, mVec3* pVelocity) const override
    {
        eRigidBodyState const* pBody = Body(nBody);
        if (!pBody) {
            pVelocity->Set(0.0f, 0.0f, 0.0f);
            return;
        }
        mVec3 spin, arm;
        spin.XformVec(pBody->m_angularVelocity, pBody->m_localToWorld);
        arm.Sub(point, pBody->m_localToWorld.position);
        pVelocity->Cross(spin, arm);
        pVelocity->AddScaled(pBody->m_linearVelocity, 1.0f);
    }
    void GetVelocity(int nBody, mVec3* pLinear, mVec3* pAngular) const override
    {
        eRigidBodyState const* pBody = Body(nBody);
        *pLinear = pBody ? pBody->m_linearVelocity : mVec3(0.0f, 0.0f, 0.0f);
        *pAngular = pBody ? pBody->m_angularVelocity : mVec3(0.0f, 0.0f, 0.0f);
    }
    void GetInvMass(int nBody, float* pInvMass, mVec3* pInvInertia) const override
    {
        bool const bBody = Body(nBody) != nullptr;
        *pInvMass = bBody ? m_fInvMass : 0.0f;
        *pInvInertia = bBody ? m_invInertia : mVec3(0.0f, 0.0f, 0.0f);
    }
    void ApplyImpulse(int nBody, mVec3 const& linear, mVec3 const& angular) override
    {
        if (eRigidBodyState* pBody = Body(nBody)) {
            pBody->m_linearVelocity.AddScaled(linear, 1.0f);
            pBody->m_angularVelocity.AddScaled(angular, 1.0f);
        }
    }
    void AssignCopy(cBase const*) override {}
    void Activate(eDynamicModel*) override {}
    void Deactivate(eDynamicModel*) override {}
    void PostUpdate(mOCS*, eDynamicModel*) const override {}
    float GetColliderHeight() const override { return 0.0f; }
    void GetLocalToWorld(int nBody, mOCS* pFrame) const override
    {
        eRigidBodyState const* pBody = Body(nBody);
        *pFrame = pBody ? pBody->m_localToWorld : mOCS::Identity();
    }
    void GetPosition(int nBody, mVec3* pPosition) const override
    {
        eRigidBodyState const* pBody = Body(nBody);
        *pPosition = pBody ? pBody->m_localToWorld.position : mVec3(0.0f, 0.0f, 0.0f);
    }
    void SetPosition(int nBody, mVec3 const& position) override
    {
        if (eRigidBodyState* pBody = Body(nBody))
            pBody->m_localToWorld.position = position;
    }
    void ApplyForce(int, mVec3 const&, mVec3 const&) override {}
    void ApplyPositionedImpulse(int, mVec3 const&, mVec3 const&) override {}
    void ApplyPositionedForce(int, mVec3 const&, mVec3 const&) override {}

    float m_fInvMass = 1.0f;
    mVec3 m_invInertia{1.0f, 1.0f, 1.0f};

private:
    eRigidBodyState* Body(int nBody) const
    {
        return nBody >= 0 && nBody < GetSubBodyCount() ? GetState(nBody).m_pBody : nullptr;
    }
};

// The controller with its one body, moving and tilted 60 degrees about x.
struct Rig {
    Controller* m_pController;
    eRigidBodyState m_body;
    // Makes sub-body 0 usable; the mass data are the controller's.
    SimulatedConfig m_config;

    Rig() : m_pController(new (&Pool()) Controller())
    {
        FuzzCheck(m_pController->SetSubBodyCount(2), "the sub-bodies cannot be had");
        m_body.m_nFlags = eRigidBodyState::FLAG_SIMULATED;
        m_body.m_pController = m_pController;
        m_body.m_localToWorld = mOCS::Identity();
        m_body.m_localToWorld.forward = mVec3(0.0f, 0.5f, 0.8660254f);
        m_body.m_localToWorld.up = mVec3(0.0f, -0.8660254f, 0.5f);
        m_body.m_localToWorld.position = mVec3(1.0f, -2.0f, 3.0f);
        m_pController->GetState(0).m_pBody = &m_body;
        m_pController->GetState(0).m_pConfig = &m_config;
        SetMass(1.0f, mVec3(1.0f, 2.0f, 0.5f));
    }
    ~Rig() { delete m_pController; }
    Rig(Rig const&) = delete;
    Rig& operator=(Rig const&) = delete;

    void SetMass(float fInvMass, mVec3 const& invInertia)
    {
        m_pController->m_fInvMass = fInvMass;
        m_pController->m_invInertia = invInertia;
        m_body.m_linearVelocity = mVec3(0.5f, 0.0f, -1.0f);
        m_body.m_angularVelocity = mVec3(2.0f, -0.5f, 0.25f);
        m_body.m_nFlags = eRigidBodyState::FLAG_SIMULATED;
    }
    bool HoldsSubBody(int nIndex) const { return nIndex >= 0 && nIndex < m_pController->GetSubBodyCount(); }
    eSimulatedState* StateOf(int nIndex) const { return &m_pController->GetState(nIndex); }
};

bool SameBytes(void const* a, void const* b, size_t n) { return std::memcmp(a, b, n) == 0; }

bool SameFields(eBodyWorldConstraintConfig const& a, eBodyWorldConstraintConfig const& b)
{
    return a.m_name == b.m_name && SameBytes(&a.m_limitAxis, &b.m_limitAxis, sizeof(mVec3)) &&
        SameBytes(&a.m_anchor, &b.m_anchor, sizeof(mVec3)) && SameBytes(&a.m_slack, &b.m_slack, sizeof(mVec3)) &&
        SameBytes(&a.m_fAngleLimit, &b.m_fAngleLimit, sizeof(float)) && a.m_nSubBody == b.m_nSubBody &&
        a.m_bPositionEnabled == b.m_bPositionEnabled && a.m_bAngleEnabled == b.m_bAngleEnabled;
}

bool SameFields(eSimpleMotorConfig const& a, eSimpleMotorConfig const& b)
{
    return a.m_name == b.m_name && SameBytes(&a.m_axis, &b.m_axis, sizeof(mVec3)) &&
        SameBytes(&a.m_fSpeed, &b.m_fSpeed, sizeof(float)) &&
        SameBytes(&a.m_fStrength, &b.m_fStrength, sizeof(float)) && a.m_nSubBody == b.m_nSubBody &&
        a.m_bEnabled == b.m_bEnabled && a.m_bVelocityMode == b.m_bVelocityMode;
}

// The stored fields of a simulated configuration; the mass data are derived
// and never stored.
bool SameFields(eSimulatedControllerConfig const& a, eSimulatedControllerConfig const& b)
{
    float const fa[] = {
        a.m_fMass, a.m_fLinearScale,  a.m_fAngularScale, a.m_fLinearScaleInFluid, a.m_fAngularScaleInFluid,
        a.m_fDrag, a.m_fVerticalDrag, a.m_fBuoyancy};
    float const fb[] = {
        b.m_fMass, b.m_fLinearScale,  b.m_fAngularScale, b.m_fLinearScaleInFluid, b.m_fAngularScaleInFluid,
        b.m_fDrag, b.m_fVerticalDrag, b.m_fBuoyancy};
    return a.m_name == b.m_name && SameBytes(fa, fb, sizeof(fa)) && a.m_nFlags == b.m_nFlags;
}

bool SameFields(eBipedControllerConfig const& a, eBipedControllerConfig const& b)
{
    return a.m_name == b.m_name && SameBytes(&a.m_fMass, &b.m_fMass, sizeof(float));
}

bool SameFields(eKeyframedControllerConfig const& a, eKeyframedControllerConfig const& b)
{
    return a.m_name == b.m_name;
}

// b is a of the same class, with the same fields.
template <class Config>
bool SameAs(cBase const* a, cBase const* b, bool* pSame)
{
    auto const* pA = dcast<Config const*>(a);
    if (!pA)
        return false;
    auto const* pB = dcast<Config const*>(b);
    *pSame = pB && SameFields(*pA, *pB);
    return true;
}

// Two members of a template's arrays: both none, or of one class with the
// same fields.
bool SameMember(cBase const* a, cBase const* b)
{
    if (!a || !b)
        return a == b;
    if (a->GetType() != b->GetType())
        return false;
    bool bSame = true;
    if (SameAs<eSimulatedControllerConfig>(a, b, &bSame) || SameAs<eBipedControllerConfig>(a, b, &bSame) ||
        SameAs<eKeyframedControllerConfig>(a, b, &bSame) || SameAs<eBodyWorldConstraintConfig>(a, b, &bSame) ||
        SameAs<eSimpleMotorConfig>(a, b, &bSame))
        return bSame;
    return true;
}

template <class T>
bool SameArray(cBaseArrayT<T*> const& a, cBaseArrayT<T*> const& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (!SameMember(a[i], b[i]))
            return false;
    return true;
}

bool SameFields(ePhysicsControllerTemplate const& a, ePhysicsControllerTemplate const& b)
{
    return a.m_nCollisionMask == b.m_nCollisionMask && SameArray(a.m_controllerConfigs, b.m_controllerConfigs) &&
        SameArray(a.m_constraintConfigs, b.m_constraintConfigs) && SameArray(a.m_motorConfigs, b.m_motorConfigs);
}

bool SameFields(eSimulatedControllerTemplate const& a, eSimulatedControllerTemplate const& b)
{
    return SameFields(static_cast<ePhysicsControllerTemplate const&>(a),
                      static_cast<ePhysicsControllerTemplate const&>(b)) &&
        a.m_mesh == b.m_mesh && SameBytes(&a.m_fGravityFactor, &b.m_fGravityFactor, sizeof(float));
}

bool SameFields(eBipedControllerTemplate const& a, eBipedControllerTemplate const& b)
{
    return SameFields(static_cast<ePhysicsControllerTemplate const&>(a),
                      static_cast<ePhysicsControllerTemplate const&>(b)) &&
        SameBytes(&a.m_fGravityScale, &b.m_fGravityScale, sizeof(float)) &&
        SameBytes(&a.m_fSlopeLimit, &b.m_fSlopeLimit, sizeof(float));
}

// A copy made by the class's own Copy; the abstract simulated classes are
// copied by their assignment into the target's subclasses.
template <class T>
T* CopyOf(T const& object)
{
    cBase* pCopy = object.Copy(&Pool(), nullptr);
    auto* pTyped = dcast<T*>(pCopy);
    if (!pTyped)
        delete pCopy;
    return pTyped;
}

SimulatedTemplate* CopyOf(SimulatedTemplate const& object)
{
    auto* pCopy = new (&Pool()) SimulatedTemplate();
    static_cast<eSimulatedControllerTemplate&>(*pCopy) = object;
    return pCopy;
}

SimulatedConfig* CopyOf(SimulatedConfig const& object)
{
    auto* pCopy = new (&Pool()) SimulatedConfig();
    static_cast<eSimulatedControllerConfig&>(*pCopy) = object;
    return pCopy;
}

// Copied, written and read back: the same fields each time.
template <class T>
void CopyAndReadBack(T const& object)
{
    T* pCopy = CopyOf(object);
    FuzzCheck(pCopy != nullptr, "an object that read cannot be copied");
    FuzzCheck(SameFields(*pCopy, object), "a copy holds other fields");
    delete pCopy;

    T back(nullptr);
    FuzzCheck(FuzzDisc::ReadBack(object, back, &Pool()), "an object that read does not read back");
    FuzzCheck(SameFields(back, object), "an object read back holds other fields");
}

// The configuration's instance, made by its creation function.
template <class Instance>
Instance* MakeInstance(cType const* pType)
{
    FuzzCheck(pType == Instance::Type() && pType->GetNewFunc(), "a configuration names another instance class");
    auto* pInstance = dcast<Instance*>(pType->GetNewFunc()(&Pool(), nullptr));
    FuzzCheck(pInstance != nullptr, "the instance cannot be made");
    return pInstance;
}

void Exercise(eBodyWorldConstraintConfig& config)
{
    CopyAndReadBack(config);
    Rig rig;
    auto* pConstraint = MakeInstance<eBodyWorldConstraint>(config.GetInstanceType());
    for (bool bImmovable : {false, true}) {
        rig.SetMass(bImmovable ? 0.0f : 1.0f, bImmovable ? mVec3(0.0f, 0.0f, 0.0f) : mVec3(1.0f, 2.0f, 0.5f));
        pConstraint->Initialize(&config, rig.m_pController);
        bool const bHeld = rig.HoldsSubBody(config.m_nSubBody);
        FuzzCheck(pConstraint->m_pSubBody == (bHeld ? rig.StateOf(config.m_nSubBody) : nullptr),
                  "a constraint holds a sub-body outside its controller");
        // Moved off its anchor, then turning.
        rig.m_body.m_localToWorld.position.AddScaled(mVec3(0.75f, -0.3f, 0.1f), 1.0f);
        for (int i = 0; i < 4; ++i)
            pConstraint->Apply(kStep);
        pConstraint->OnPositionChanged();
        pConstraint->Apply(kStep);
        if (bImmovable) {
            mVec3 const& v = rig.m_body.m_linearVelocity;
            FuzzCheck(v.x == 0.5f && v.y == 0.0f && v.z == -1.0f, "an immovable sub-body took an impulse");
        }
        rig.m_body.m_localToWorld.position.Set(1.0f, -2.0f, 3.0f);
    }
    eBodyWorldConstraint* pCopy = dcast<eBodyWorldConstraint*>(pConstraint->Copy(&Pool(), nullptr));
    FuzzCheck(pCopy && pCopy->m_pSubBody == pConstraint->m_pSubBody, "a constraint copy holds another sub-body");
    delete pCopy;
    delete pConstraint;
}

void Exercise(eSimpleMotorConfig& config)
{
    CopyAndReadBack(config);
    Rig rig;
    auto* pMotor = MakeInstance<eSimpleMotor>(config.GetInstanceType());
    for (bool bImmovable : {false, true}) {
        rig.SetMass(bImmovable ? 0.0f : 1.0f, bImmovable ? mVec3(0.0f, 0.0f, 0.0f) : mVec3(1.0f, 2.0f, 0.5f));
        pMotor->Initialize(&config, rig.m_pController);
        bool const bHeld = rig.HoldsSubBody(config.m_nSubBody);
        FuzzCheck(pMotor->m_pSubBody == (bHeld ? rig.StateOf(config.m_nSubBody) : nullptr),
                  "a motor holds a sub-body outside its controller");
        FuzzCheck(pMotor->m_bEnabled == config.m_bEnabled, "a motor starts in another state than its configuration");
        for (float fStep : {kStep, 0.0f, 0.5f})
            pMotor->Apply(fStep);
        pMotor->m_bEnabled = !pMotor->m_bEnabled;
        pMotor->Apply(kStep);
    }
    eSimpleMotor* pCopy = dcast<eSimpleMotor*>(pMotor->Copy(&Pool(), nullptr));
    FuzzCheck(pCopy && pCopy->m_pSubBody == pMotor->m_pSubBody && !pCopy->m_pUpdateNext && !pCopy->m_pUpdatePrev,
              "a motor copy holds another sub-body or ring links");
    delete pCopy;
    delete pMotor;
}

// Mass data derived from a configuration that read are never infinite,
// NaN or negative: for its mass with the inertia a sphere of that mass
// would have (2/5 m r^2, r = 1), and with inertia that is not positive and
// finite.
void CheckMassData(eSimulatedControllerConfig const& config)
{
    SimulatedConfig probe;
    static_cast<eSimulatedControllerConfig&>(probe) = config;
    float const fInertia = 0.4f * config.m_fMass;
    mVec3 const inertias[] = {mVec3(fInertia, fInertia, fInertia), mVec3(0.0f, -1.0f, std::nanf("")),
                              mVec3(INFINITY, 2.0f, 0.001f)};
    auto sound = [](float f) { return std::isfinite(f) && f >= 0.0f; };
    for (mVec3 const& inertia : inertias) {
        probe.SetMassData(inertia);
        FuzzCheck(sound(probe.m_fInvMass) && sound(probe.m_invInertia.x) && sound(probe.m_invInertia.y) &&
                      sound(probe.m_invInertia.z),
                  "mass data from a file gave an infinite, NaN or negative inverse");
    }
}

// A controller configuration that read: copied, written and read back; a
// simulated one's mass data sound.
template <class Config>
void ExerciseController(Config& config)
{
    CopyAndReadBack(config);
    if constexpr (std::is_base_of_v<eSimulatedControllerConfig, Config>)
        CheckMassData(config);
}

void Exercise(SimulatedConfig& config) { ExerciseController(config); }
void Exercise(eRigidBodyControllerConfig& config) { ExerciseController(config); }
void Exercise(eBipedControllerConfig& config) { ExerciseController(config); }
void Exercise(eKeyframedControllerConfig& config) { ExerciseController(config); }

// The members of a template that read: each owned by the template, the
// simulated configurations' mass data sound, the constraint and motor
// configurations exercised.
void ExerciseMembers(ePhysicsControllerTemplate& config)
{
    for (int i = 0; i < config.m_controllerConfigs.GetSize(); ++i) {
        ePhysicsControllerConfig* const pMember = config.m_controllerConfigs[i];
        FuzzCheck(!pMember || pMember->GetOwner() == &config, "a configuration of another owner");
        if (auto* pSimulated = dcast<eSimulatedControllerConfig*>(pMember))
            CheckMassData(*pSimulated);
    }
    for (int i = 0; i < config.m_constraintConfigs.GetSize(); ++i)
        if (auto* pConfig = dcast<eBodyWorldConstraintConfig*>(config.m_constraintConfigs[i]))
            Exercise(*pConfig);
    for (int i = 0; i < config.m_motorConfigs.GetSize(); ++i)
        if (auto* pConfig = dcast<eSimpleMotorConfig*>(config.m_motorConfigs[i]))
            Exercise(*pConfig);
}

// The base template block: a failed read leaves no configurations.
void ReadTemplate()
{
    Template config;
    bool const bRead = FuzzDisc::Read(kInputPath, config, &Pool());
    if (!bRead) {
        FuzzCheck(config.m_controllerConfigs.GetSize() == 0 && config.m_constraintConfigs.GetSize() == 0 &&
                      config.m_motorConfigs.GetSize() == 0,
                  "a template that failed to read kept configurations");
        return;
    }
    ExerciseMembers(config);
}

// What a template whose read failed keeps of its own fields (those its
// class reads into locals first); the members and the mask are not
// promised once the base block has read.
bool KeptOnFailure(eSimulatedControllerTemplate const& a, eSimulatedControllerTemplate const& fresh)
{
    return SameBytes(&a.m_fGravityFactor, &fresh.m_fGravityFactor, sizeof(float));
}

bool KeptOnFailure(eBipedControllerTemplate const& a, eBipedControllerTemplate const& fresh)
{
    return SameBytes(&a.m_fGravityScale, &fresh.m_fGravityScale, sizeof(float)) &&
        SameBytes(&a.m_fSlopeLimit, &fresh.m_fSlopeLimit, sizeof(float));
}

bool KeptOnFailure(ePhysicsControllerTemplate const&, ePhysicsControllerTemplate const&) { return true; }

// A controller template of a concrete class: its members exercised, then
// copied, written and read back as the same fields and members.
template <class T>
void ReadControllerTemplate()
{
    T config(nullptr);
    if (!FuzzDisc::Read(kInputPath, config, &Pool())) {
        T const fresh(nullptr);
        FuzzCheck(KeptOnFailure(config, fresh), "a template that failed to read changed its fields");
        return;
    }
    ExerciseMembers(config);
    CopyAndReadBack(config);
}

// A configuration that fails keeps its fields (but the name, which its
// nested block may have read): those of a fresh one.
template <class Config>
void ReadConfig()
{
    Config config(nullptr);
    if (FuzzDisc::Read(kInputPath, config, &Pool())) {
        Exercise(config);
        return;
    }
    Config const fresh(nullptr);
    Config* pKept = CopyOf(config);
    FuzzCheck(pKept != nullptr, "a configuration cannot be copied");
    pKept->m_name = fresh.m_name;
    bool const bKept = SameFields(*pKept, fresh);
    delete pKept;
    FuzzCheck(bKept, "a configuration that failed to read changed its fields");
}

// The constraint's and the motor's blocks hold nothing of their own.
void ReadObjects()
{
    cFile file;
    if (!file.Open(kInputPath))
        return;
    eBodyWorldConstraint constraint(nullptr);
    eSimpleMotor motor(nullptr);
    constraint.Read(file, &Pool());
    motor.Read(file, &Pool());
    file.Close(false);
    FuzzCheck(!constraint.m_pConfig && !constraint.m_pSubBody && !motor.m_pConfig && !motor.m_pSubBody &&
                  !motor.m_pUpdateNext,
              "a read gave a constraint or motor a binding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    uint8_t const nChoice = pData[nSize - 1] % CHOICE_COUNT;
    FuzzDisc::Put(kInputPath, pData, nSize - 1);
    {
        FuzzPoolCheck check(Pool());
        switch (nChoice) {
        case CHOICE_TEMPLATE: ReadTemplate(); break;
        case CHOICE_CONSTRAINT: ReadConfig<eBodyWorldConstraintConfig>(); break;
        case CHOICE_MOTOR: ReadConfig<eSimpleMotorConfig>(); break;
        case CHOICE_OBJECTS: ReadObjects(); break;
        case CHOICE_SIMULATED_TEMPLATE: ReadControllerTemplate<SimulatedTemplate>(); break;
        case CHOICE_SIMULATED_CONFIG: ReadConfig<SimulatedConfig>(); break;
        case CHOICE_RIGID_TEMPLATE: ReadControllerTemplate<eRigidBodyControllerTemplate>(); break;
        case CHOICE_RIGID_CONFIG: ReadConfig<eRigidBodyControllerConfig>(); break;
        case CHOICE_BIPED_TEMPLATE: ReadControllerTemplate<eBipedControllerTemplate>(); break;
        case CHOICE_BIPED_CONFIG: ReadConfig<eBipedControllerConfig>(); break;
        case CHOICE_KEYFRAMED_TEMPLATE: ReadControllerTemplate<eKeyframedControllerTemplate>(); break;
        default: ReadConfig<eKeyframedControllerConfig>(); break;
        }
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
