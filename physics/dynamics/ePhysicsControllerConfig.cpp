/*
 * Serialises three sibling configuration classes whose only stored field is a name. Each Write and
 * Read passes its own m_name to one shared pair of helpers, so the three block layouts cannot
 * drift apart.
 */
#include "physics/dynamics/ePhysicsControllerConfig.h"

#include "core/cStr.h"
#include "render/eNestedBlock.h"

namespace {

// One version serves all three classes, so raising it changes the block of each.
constexpr unsigned int kConfigVersion = 1;

// The block the three configurations share: the name alone.
void WriteNameBlock(cFile& file, cName const& name)
{
    eWriteNestedBlock(file, kConfigVersion, [&](cWriteBlock& block) { name.Write(block); });
}

// The name is taken only from a block that reads whole, so that a refused
// or damaged block leaves the configuration as it was.
bool ReadNameBlock(cFile& file, cName* pName)
{
    return eReadNestedBlock(file, kConfigVersion, [&](cReadBlock& block) {
        // The count belongs to the file and may already be above zero, so only a change during
        // this read means failure: 2 before and 2 after succeeds, 2 before and 3 after is refused.
        uint32_t const nFailures = file.GetFailureCount();
        cName name;
        name.Read(block);
        if (file.GetFailureCount() != nFailures)
            return false;
        *pName = name;
        return true;
    });
}

} // namespace

C_TYPE_DEFINE(ePhysicsControllerConfig, cBase, .m_nTypeId = 573);
C_TYPE_DEFINE(ePhysicsConstraintConfig, cBase, .m_nTypeId = 604);
C_TYPE_DEFINE(ePhysicsMotorConfig, cBase, .m_nTypeId = 608);

ePhysicsControllerConfig::ePhysicsControllerConfig(cBase* pOwner) : cBase(pOwner) {}

ePhysicsControllerConfig::~ePhysicsControllerConfig() = default;

void ePhysicsControllerConfig::Write(cFile& file) const { WriteNameBlock(file, m_name); }

bool ePhysicsControllerConfig::Read(cFile& file, cMemPool*) { return ReadNameBlock(file, &m_name); }

// No buffer size is passed, so the caller must provide room for the whole name and its terminator.
void ePhysicsControllerConfig::GetName(char* pBuffer) const { cStrCopy(pBuffer, m_name.Get()); }

ePhysicsConstraintConfig::ePhysicsConstraintConfig(cBase* pOwner) : cBase(pOwner) {}

ePhysicsConstraintConfig::~ePhysicsConstraintConfig() = default;

void ePhysicsConstraintConfig::Write(cFile& file) const { WriteNameBlock(file, m_name); }

bool ePhysicsConstraintConfig::Read(cFile& file, cMemPool*) { return ReadNameBlock(file, &m_name); }

void ePhysicsConstraintConfig::GetName(char* pBuffer) const { cStrCopy(pBuffer, m_name.Get()); }

ePhysicsMotorConfig::ePhysicsMotorConfig(cBase* pOwner) : cBase(pOwner) {}

ePhysicsMotorConfig::~ePhysicsMotorConfig() = default;

void ePhysicsMotorConfig::Write(cFile& file) const { WriteNameBlock(file, m_name); }

bool ePhysicsMotorConfig::Read(cFile& file, cMemPool*) { return ReadNameBlock(file, &m_name); }

void ePhysicsMotorConfig::GetName(char* pBuffer) const { cStrCopy(pBuffer, m_name.Get()); }
