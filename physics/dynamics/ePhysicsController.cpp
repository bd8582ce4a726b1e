/*
 * Supplies what concrete controllers inherit: serialisation as a versioned block with no payload,
 * assignment of the two borrowed pointers, and optional hooks that do nothing until overridden.
 */
#include "physics/dynamics/ePhysicsController.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kControllerVersion = 1;
} // namespace

C_TYPE_DEFINE(ePhysicsController, cBase, .m_nTypeId = 562);

ePhysicsController::ePhysicsController(cBase* pOwner) : cBase(pOwner) {}

ePhysicsController::~ePhysicsController() = default;

void ePhysicsController::Write(cFile& file) const
{
    eWriteNestedBlock(file, kControllerVersion, [](cWriteBlock&) {});
}

bool ePhysicsController::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kControllerVersion, [](cReadBlock&) { return true; });
}

ePhysicsController& ePhysicsController::operator=(ePhysicsController const& source)
{
    // cBase's assignment is not called, so the target keeps the owner it was constructed with.
    m_pTemplate = source.m_pTemplate;
    m_pModel = source.m_pModel;
    return *this;
}

void ePhysicsController::ApplyUnembedImpulse(int, mVec3 const&) {}

void ePhysicsController::SnapConstraints() {}

void ePhysicsController::OnSnappedTo() {}

uint32_t ePhysicsController::GetCollisionMask() const { return 0; }

// The mask is dropped here, so GetCollisionMask above still returns 0.
void ePhysicsController::SetCollisionMask(uint32_t) {}
