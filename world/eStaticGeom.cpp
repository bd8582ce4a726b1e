#include "world/eStaticGeom.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

namespace {
constexpr unsigned int kStaticGeomVersion = 1;
} // namespace

C_TYPE_DEFINE(eStaticGeom, eGeom, .m_nTypeId = 26);

eStaticGeom::eStaticGeom(cBase* pOwner) : eGeom(pOwner) {}

eStaticGeom::~eStaticGeom() = default;

void eStaticGeom::Write(cFile& file) const
{
    cWriteBlock block(file, kStaticGeomVersion);
    eGeom::Write(file);
    block.End();
}

bool eStaticGeom::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kStaticGeomVersion, true);
    if (block.GetVersion() != kStaticGeomVersion || !eGeom::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}
