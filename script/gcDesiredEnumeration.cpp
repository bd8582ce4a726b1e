/*
 * Stores and loads a reference to an enumeration as the base part followed by the primary and its
 * handle, and inherits its resolution from the shared template.
 */
#include "script/gcDesiredEnumeration.h"

#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 1;

} // namespace

C_TYPE_DEFINE(gcDesiredEnumeration, gcDesiredObject, .m_nTypeId = 705);

void gcDesiredEnumeration::Write(cFile& file) const
{
    gcWriteNested<gcDesiredObject>(*this, file, kVersion, [&](cWriteBlock& block) { WritePrimary(block); });
}

bool gcDesiredEnumeration::Read(cFile& file, cMemPool* pPool)
{
    return gcReadNested<gcDesiredObject>(*this, file, pPool, kVersion, [&](cReadBlock& block) { ReadPrimary(block); });
}
