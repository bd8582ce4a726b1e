/*
 * Supplies what constraints share, an empty versioned block, and turns a sub-body index into the
 * state that constraints and motors bind to.
 */
#include "physics/dynamics/eSimulatedConstraint.h"

#include "physics/dynamics/eSimulatedController.h"
#include "render/eNestedBlock.h"

namespace {

constexpr unsigned int kConstraintVersion = 1;

} // namespace

C_TYPE_DEFINE(eSimulatedConstraint, cBase, .m_nTypeId = 606);

eSimulatedConstraint::eSimulatedConstraint(cBase* pOwner) : cBase(pOwner) {}

eSimulatedConstraint::~eSimulatedConstraint() = default;

void eSimulatedConstraint::Write(cFile& file) const
{
    eWriteNestedBlock(file, kConstraintVersion, [](cWriteBlock&) {});
}

bool eSimulatedConstraint::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kConstraintVersion, [](cReadBlock&) { return true; });
}

eSimulatedState* eFindSubBody(eSimulatedController* pController, int nIndex)
{
    if (!pController || nIndex < 0 || nIndex >= pController->GetSubBodyCount())
        return nullptr;
    // This points into the controller's state array, so a later resize of that array can leave it
    // dangling; whoever keeps it must be bound again.
    return &pController->GetState(nIndex);
}
