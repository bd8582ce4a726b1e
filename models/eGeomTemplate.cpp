#include "models/eGeomTemplate.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eGeomTemplate, cObject, .m_nTypeId = 32, .m_pDataDir = "GeomTemplates", .m_pFileExt = "gt",
              .m_nFlags = 5);

eGeomTemplate::eGeomTemplate(cBase* pOwner) : cObject(pOwner) {}

void eGeomTemplate::Write(cFile& file) const
{
    eWriteNestedBlock(file, kGeomTemplateVersion, [&](cWriteBlock&) { cObject::Write(file); });
}

bool eGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kGeomTemplateVersion, [&](cReadBlock&) { return cObject::Read(file, pPool); });
}
