/*
 * Stores, loads and copies a set of sprite materials by wrapping the parent set's block in a
 * versioned block of its own.
 */
#include "render/eSpriteMtlSet.h"

#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kSpriteMtlSetVersion = 1;
} // namespace

C_TYPE_DEFINE(eSpriteMtlSet, eMaterialSet, .m_nTypeId = 41);

eSpriteMtlSet::eSpriteMtlSet(cBase* pOwner) : eMaterialSet(pOwner) {}

eSpriteMtlSet::~eSpriteMtlSet() = default;

void eSpriteMtlSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSpriteMtlSetVersion, [&](cWriteBlock&) { eMaterialSet::Write(file); });
}

bool eSpriteMtlSet::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSpriteMtlSetVersion, [&](cReadBlock&) { return eMaterialSet::Read(file, pPool); });
}

void eSpriteMtlSet::AssignCopy(cBase const* pSource)
{
    // A source of another class fails the cast, and the set keeps its list.
    if (auto const* pSet = dcast<eSpriteMtlSet const*>(pSource))
        AssignMaterialSet(*pSet);
}
