#include "models/eGeomTemplate.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

namespace {
constexpr unsigned int kGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eGeomTemplate, cObject, .m_nTypeId = 32, .m_pDataDir = "GeomTemplates", .m_pFileExt = "gt",
              .m_nFlags = 5);

eGeomTemplate::eGeomTemplate(cBase* pOwner) : cObject(pOwner) {}

void eGeomTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kGeomTemplateVersion);
    cObject::Write(file);
    block.End();
}

bool eGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kGeomTemplateVersion, true);
    if (block.GetVersion() != kGeomTemplateVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}
