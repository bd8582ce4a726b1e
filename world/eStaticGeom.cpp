/*
 * Wraps the eGeom block in a versioned block of its own and adds no fields, so reading, writing
 * and assignment pass straight to eGeom, and a failure there becomes the result of Read.
 */
#include "world/eStaticGeom.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kStaticGeomVersion = 1;
} // namespace

C_TYPE_DEFINE(eStaticGeom, eGeom, .m_nTypeId = 26);

eStaticGeom::eStaticGeom(cBase* pOwner) : eGeom(pOwner) {}

eStaticGeom::~eStaticGeom() = default;

eStaticGeom& eStaticGeom::operator=(eStaticGeom const& source)
{
    eGeom::operator=(source);
    return *this;
}

void eStaticGeom::Write(cFile& file) const
{
    eWriteNestedBlock(file, kStaticGeomVersion, [&](cWriteBlock&) { eGeom::Write(file); });
}

bool eStaticGeom::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kStaticGeomVersion, [&](cReadBlock&) { return eGeom::Read(file, pPool); });
}
