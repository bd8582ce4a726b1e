#include "physics/dynamics/eSimulatedControllerTemplate.h"

#include "core/cFile.h"
#include "core/cObject.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicMesh.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eShape.h"

#include <cmath>

C_TYPE_DEFINE(eSimulatedControllerConfig, ePhysicsControllerConfig, .m_nTypeId = 574);
C_TYPE_DEFINE(eSimulatedControllerTemplate, ePhysicsControllerTemplate, .m_nTypeId = 560);

namespace {

constexpr unsigned int kConfigVersion = 7;
// The versions from which each later field of a configuration is stored.
constexpr unsigned int kContactFlagsVersion = 2;
constexpr unsigned int kNoRotationFlagVersion = 3;
constexpr unsigned int kFluidVersion = 4;
constexpr unsigned int kImmovableFlagVersion = 5;
// Up to this version a configuration holds an old mask; from it the flags
// are one word.
constexpr unsigned int kFlagWordVersion = 6;

constexpr unsigned int kTemplateVersion = 6;
// The older block that holds the first configuration's values.
constexpr unsigned int kValuesTemplateVersion = 5;

// The collision mask a template starts with: an old configuration's mask
// replaces only this.
constexpr uint32_t kDefaultMask = 1;

// The inverse of a positive finite value; 0 for anything else, and for a
// value so small that its inverse is no finite float.
float SafeInverse(float f)
{
    float const fInverse = std::isfinite(f) && f > 0.0f ? 1.0f / f : 0.0f;
    return std::isfinite(fInverse) ? fInverse : 0.0f;
}

} // namespace

// --- eSimulatedControllerConfig ----------------------------------------------

eSimulatedControllerConfig::eSimulatedControllerConfig(cBase* pOwner) : ePhysicsControllerConfig(pOwner) {}

eSimulatedControllerConfig::~eSimulatedControllerConfig() = default;

void eSimulatedControllerConfig::Write(cFile& file) const
{
    cWriteBlock block(file, kConfigVersion);
    ePhysicsControllerConfig::Write(file);
    for (float f : {m_fMass, m_fLinearScale, m_fAngularScale, m_fLinearScaleInFluid, m_fAngularScaleInFluid, m_fDrag,
                    m_fVerticalDrag, m_fBuoyancy})
        block.Write(f);
    block.Write(static_cast<unsigned int>(m_nFlags));
    block.End();
}

bool eSimulatedControllerConfig::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kConfigVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < 1 || nVersion > kConfigVersion || !ePhysicsControllerConfig::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    // Read into locals: a short block leaves the configuration as it was.
    float fMass = m_fMass, fLinear = m_fLinearScale, fAngular = m_fAngularScale;
    float fLinearFluid = m_fLinearScaleInFluid, fAngularFluid = m_fAngularScaleInFluid;
    float fDrag = m_fDrag, fVerticalDrag = m_fVerticalDrag, fBuoyancy = m_fBuoyancy;
    uint32_t nReadFlags = m_nFlags;
    block.Read(fMass);
    block.Read(fLinear);
    block.Read(fAngular);
    if (nVersion >= kFluidVersion) {
        block.Read(fLinearFluid);
        block.Read(fAngularFluid);
    }
    block.Read(fDrag);
    if (nVersion >= kFluidVersion)
        block.Read(fVerticalDrag);
    block.Read(fBuoyancy);
    unsigned int nOldMask = 0;
    bool const bOldMask = nVersion <= kFlagWordVersion;
    if (bOldMask)
        block.Read(nOldMask);
    if (nVersion >= kFlagWordVersion) {
        unsigned int nFlags = 0;
        block.Read(nFlags);
        nReadFlags = nFlags;
    } else {
        // One byte per flag, in the order the versions added them.
        auto readFlag = [&](uint32_t nFlag) {
            unsigned char nByte = 0;
            block.Read(nByte);
            if (nByte)
                nReadFlags |= nFlag;
        };
        if (nVersion >= kContactFlagsVersion) {
            readFlag(FLAG_REPORTS_CONTACTS);
            readFlag(FLAG_SENSOR_CONTACT);
        }
        if (nVersion >= kNoRotationFlagVersion)
            readFlag(FLAG_NO_ROTATION);
        if (nVersion >= kImmovableFlagVersion)
            readFlag(FLAG_IMMOVABLE);
        if (nVersion >= kFluidVersion)
            readFlag(FLAG_SPLIT_DRAG);
    }
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_fMass = fMass;
    m_fLinearScale = fLinear;
    m_fAngularScale = fAngular;
    m_fLinearScaleInFluid = fLinearFluid;
    m_fAngularScaleInFluid = fAngularFluid;
    m_fDrag = fDrag;
    m_fVerticalDrag = fVerticalDrag;
    m_fBuoyancy = fBuoyancy;
    m_nFlags = nReadFlags;
    // An old file kept the mask on each configuration; it stands for the
    // template's while that still has its default. An owner that is no
    // template has no mask to take it.
    if (bOldMask)
        if (auto* pTemplate = dcast<ePhysicsControllerTemplate*>(GetOwner());
            pTemplate && pTemplate->m_nCollisionMask == kDefaultMask)
            pTemplate->m_nCollisionMask = nOldMask;
    return true;
}

void eSimulatedControllerConfig::MakeImmovable()
{
    m_fInvMass = 0.0f;
    m_invInertia.Set(0.0f, 0.0f, 0.0f);
}

void eSimulatedControllerConfig::SetMassData(mVec3 const& inertia)
{
    float const fInvMass = HasFlag(FLAG_IMMOVABLE) ? 0.0f : SafeInverse(m_fMass);
    // A body without a usable mass cannot turn either.
    if (fInvMass == 0.0f && !HasFlag(FLAG_IMMOVABLE)) {
        MakeImmovable();
        return;
    }
    m_fInvMass = fInvMass;
    if (HasFlag(FLAG_NO_ROTATION)) {
        m_invInertia.Set(0.0f, 0.0f, 0.0f);
        return;
    }
    m_invInertia.Set(HasFlag(FLAG_NO_ROTATION_X) ? 0.0f : SafeInverse(inertia.x),
                     HasFlag(FLAG_NO_ROTATION_Y) ? 0.0f : SafeInverse(inertia.y),
                     HasFlag(FLAG_NO_ROTATION_Z) ? 0.0f : SafeInverse(inertia.z));
}

// --- eSimulatedControllerTemplate --------------------------------------------

eSimulatedControllerTemplate::eSimulatedControllerTemplate(cBase* pOwner) : ePhysicsControllerTemplate(pOwner) {}

eSimulatedControllerTemplate::~eSimulatedControllerTemplate() = default;

void eSimulatedControllerTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    ePhysicsControllerTemplate::Write(file);
    block.Write(m_fGravityFactor);
    block.End();
}

bool eSimulatedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if ((nVersion != kValuesTemplateVersion && nVersion != kTemplateVersion) ||
        !ePhysicsControllerTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    if (nVersion == kTemplateVersion) {
        float fFactor = m_fGravityFactor;
        block.Read(fFactor);
        if (file.GetFailureCount() != nFailures) {
            block.Skip();
            return false;
        }
        m_fGravityFactor = fFactor;
        return true;
    }
    float fMass = 0.0f, fLinear = 0.0f, fAngular = 0.0f, fFactor = 0.0f, fDrag = 0.0f, fBuoyancy = 0.0f;
    unsigned int nMask = 0;
    for (float* p : {&fMass, &fLinear, &fAngular, &fFactor, &fDrag, &fBuoyancy})
        block.Read(*p);
    block.Read(nMask);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_fGravityFactor = fFactor;
    m_nCollisionMask = nMask;
    // The first configuration's share goes nowhere when there is none.
    if (eSimulatedControllerConfig* pFirst = GetConfig(0)) {
        pFirst->m_fMass = fMass;
        pFirst->m_fLinearScale = fLinear;
        pFirst->m_fAngularScale = fAngular;
        pFirst->m_fDrag = fDrag;
        pFirst->m_fBuoyancy = fBuoyancy;
    }
    return true;
}

eSimulatedControllerTemplate& eSimulatedControllerTemplate::operator=(eSimulatedControllerTemplate const& source)
{
    if (this == &source)
        return *this;
    ePhysicsControllerTemplate::operator=(source);
    m_mesh = source.m_mesh;
    m_fGravityFactor = source.m_fGravityFactor;
    return *this;
}

eSimulatedControllerConfig* eSimulatedControllerTemplate::GetConfig(int i) const
{
    if (i < 0 || i >= m_controllerConfigs.GetSize())
        return nullptr;
    return dcast<eSimulatedControllerConfig*>(m_controllerConfigs[i]);
}

void eSimulatedControllerTemplate::SetMesh(cHandleT<eMesh> mesh)
{
    if (mesh == m_mesh)
        return;
    m_mesh = mesh;
    eMesh* const pMesh = mesh.Get();
    // Only a dynamic mesh has collision shapes.
    auto const* pDynamic = dcast<eDynamicMesh const*>(pMesh);
    bool const bUsable = pDynamic && !(pMesh->GetFlags() & cObject::FLAG_NOT_LOADED);
    for (int i = 0; i < m_controllerConfigs.GetSize(); ++i) {
        eSimulatedControllerConfig* const pConfig = GetConfig(i);
        if (!pConfig)
            continue;
        int const nShape = bUsable ? pDynamic->GetCollisionShapeIndex(pConfig->m_name) : -1;
        eShape const* const pShape =
            nShape >= 0 && nShape < pDynamic->m_shapes.GetSize() ? pDynamic->m_shapes[nShape] : nullptr;
        // A triangle mesh has no mass of its own: it is immovable scenery.
        if (!pShape || pShape->IsA(eMeshShape::Type())) {
            pConfig->MakeImmovable();
            continue;
        }
        mVec3 inertia(0.0f, 0.0f, 0.0f);
        if (!pConfig->HasFlag(eSimulatedControllerConfig::FLAG_NO_ROTATION))
            pShape->GetInertialTensor(pConfig->m_fMass, &inertia);
        pConfig->SetMassData(inertia);
    }
}
