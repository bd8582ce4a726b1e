/*
 * Saves, loads and copies the biped controller's settings as versioned blocks in which the base
 * class's data comes first. Both readers run the same course: check the version, read the base,
 * read their own values into locals, and store these when the file's failure count has not grown.
 * A failed read skips the block and returns false with the derived fields as they were. Loading an
 * old configuration also reaches outside its own object, into the collision mask of the template
 * that owns it.
 */
#include "physics/dynamics/eBipedControllerTemplate.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "physics/dynamics/eBipedController.h"

namespace {

constexpr unsigned int kConfigVersion = 4;
// The oldest configuration read; before version 4 a collision mask follows
// the base block, and only from version 3 the mass.
constexpr unsigned int kOldestConfigVersion = 2;
constexpr unsigned int kConfigMassVersion = 3;
constexpr unsigned int kTemplateVersion = 4;
constexpr unsigned int kOldestTemplateVersion = 3;

} // namespace

C_TYPE_DEFINE(eBipedControllerConfig, ePhysicsControllerConfig, .m_nTypeId = 576);
C_TYPE_DEFINE(eBipedControllerTemplate, ePhysicsControllerTemplate, .m_nTypeId = 567);

// --- eBipedControllerConfig --------------------------------------------------

eBipedControllerConfig::eBipedControllerConfig(cBase* pOwner) : ePhysicsControllerConfig(pOwner) {}

eBipedControllerConfig::~eBipedControllerConfig() = default;

void eBipedControllerConfig::Write(cFile& file) const
{
    cWriteBlock block(file, kConfigVersion);
    ePhysicsControllerConfig::Write(file);
    // The order here is the file format: Read takes the values back in the same sequence, so a new
    // field needs a new version and a matching branch there.
    block.Write(m_fMass);
    block.End();
}

bool eBipedControllerConfig::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kConfigVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // Taken before the base is read, so the comparison further down covers every read of this
    // block, not just the mass.
    uint32_t const nFailures = file.GetFailureCount();
    if (nVersion < kOldestConfigVersion || nVersion > kConfigVersion || !ePhysicsControllerConfig::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    unsigned int nOldMask = 1;
    if (nVersion < kConfigVersion)
        block.Read(nOldMask);
    // Starts from the present value, so a version 2 block, which skips the read below, stores the
    // mass back unchanged.
    float fMass = m_fMass;
    if (nVersion >= kConfigMassVersion)
        block.Read(fMass);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    // Older files kept the mask per configuration; the template takes it
    // unless its own was set otherwise.
    if (nVersion < kConfigVersion) {
        // With several old configurations under one template the first mask other than 1 wins:
        // masks 1, 4 and 8 read in turn leave the template at 4. An owner of another type is left
        // alone.
        auto* pTemplate = dcast<ePhysicsControllerTemplate*>(GetOwner());
        if (pTemplate && pTemplate->m_nCollisionMask == 1)
            pTemplate->m_nCollisionMask = nOldMask;
    }
    m_fMass = fMass;
    return true;
}

void eBipedControllerConfig::AssignCopy(cBase const* pSource)
{
    auto const* pConfig = dcast<eBipedControllerConfig const*>(pSource);
    if (!pConfig || pConfig == this)
        return;
    ePhysicsControllerConfig::operator=(*pConfig);
    m_fMass = pConfig->m_fMass;
}

// --- eBipedControllerTemplate ------------------------------------------------

eBipedControllerTemplate::eBipedControllerTemplate(cBase* pOwner) : ePhysicsControllerTemplate(pOwner) {}

eBipedControllerTemplate::~eBipedControllerTemplate() = default;

void eBipedControllerTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    ePhysicsControllerTemplate::Write(file);
    block.Write(m_fGravityScale);
    block.Write(m_fSlopeLimit);
    block.End();
}

bool eBipedControllerTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    uint32_t const nFailures = file.GetFailureCount();
    if (nVersion < kOldestTemplateVersion || nVersion > kTemplateVersion ||
        !ePhysicsControllerTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Locals keep the pair together: if the slope limit cannot be read, the new gravity scale is
    // not stored either.
    float fGravityScale = m_fGravityScale;
    float fSlopeLimit = m_fSlopeLimit;
    block.Read(fGravityScale);
    block.Read(fSlopeLimit);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_fGravityScale = fGravityScale;
    m_fSlopeLimit = fSlopeLimit;
    return true;
}

void eBipedControllerTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eBipedControllerTemplate const*>(pSource);
    if (!pTemplate || pTemplate == this)
        return;
    ePhysicsControllerTemplate::operator=(*pTemplate);
    m_fGravityScale = pTemplate->m_fGravityScale;
    m_fSlopeLimit = pTemplate->m_fSlopeLimit;
}

void eBipedControllerTemplate::SetMesh(cHandleT<eMesh>) {}

cType const* eBipedControllerTemplate::GetInstanceType() const { return eBipedController::Type(); }
