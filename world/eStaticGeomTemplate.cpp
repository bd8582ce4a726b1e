/*
 * Nests the eGeomTemplate block in a block with its own version and adds no fields, so static
 * templates can gain data later without a change to the parent's format; Read returns the parent's
 * result.
 */
#include "world/eStaticGeomTemplate.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kStaticGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eStaticGeomTemplate, eGeomTemplate, .m_nTypeId = 33);

eStaticGeomTemplate::eStaticGeomTemplate(cBase* pOwner) : eGeomTemplate(pOwner) {}

eStaticGeomTemplate::~eStaticGeomTemplate() = default;

void eStaticGeomTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kStaticGeomTemplateVersion, [&](cWriteBlock&) { eGeomTemplate::Write(file); });
}

bool eStaticGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kStaticGeomTemplateVersion,
                            [&](cReadBlock&) { return eGeomTemplate::Read(file, pPool); });
}
