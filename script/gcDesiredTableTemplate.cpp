/*
 * Registers the table-template reference and reads it in whichever of two stored forms the owner's
 * block version calls for.
 */
#include "script/gcDesiredTableTemplate.h"

#include "script/gcStatementBlocks.h"

C_TYPE_DEFINE(gcDesiredTableTemplate, gcDesiredObject, .m_nTypeId = 235);

bool gcDesiredTableTemplate::Read(cReadBlock& owner, unsigned int nOwnVersion)
{
    if (owner.GetVersion() >= nOwnVersion)
        return Read(owner.GetFile(), gcOwningPool(this));
    // The bare record holds only a handle, so the accessor and the primary are set here instead of
    // keeping former values.
    m_pRelationship.Set(nullptr);
    m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    m_handle = cHandleT<gcTableTemplate>();
    m_handle.Read(owner, gcOwningPool(this));
    return true;
}
