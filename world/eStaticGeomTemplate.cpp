#include "world/eStaticGeomTemplate.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

namespace {
constexpr unsigned int kStaticGeomTemplateVersion = 1;
} // namespace

C_TYPE_DEFINE(eStaticGeomTemplate, eGeomTemplate, .m_nTypeId = 33);

eStaticGeomTemplate::eStaticGeomTemplate(cBase* pOwner) : eGeomTemplate(pOwner) {}

eStaticGeomTemplate::~eStaticGeomTemplate() = default;

void eStaticGeomTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kStaticGeomTemplateVersion);
    eGeomTemplate::Write(file);
    block.End();
}

bool eStaticGeomTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kStaticGeomTemplateVersion, true);
    if (block.GetVersion() != kStaticGeomTemplateVersion || !eGeomTemplate::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}
