/*
 * Stores, copies and walks lists of material handles. Each derived set wraps its parent's block in
 * one of its own, so a read goes down through the model, geometry and base levels to the object
 * part and the handles, and a failure at the bottom returns false through each level. Reference
 * visits go through the same list, and the cull bits are gathered from it on each call, with
 * nothing cached.
 */
#include "render/eMaterialSet.h"

#include "core/cReferenceWalk.h"
#include "render/eGeomMtl.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kSetVersion = 1;
} // namespace

C_TYPE_DEFINE(eMaterialSet, cObject, .m_nTypeId = 35, .m_pDataDir = "MaterialSets", .m_pFileExt = "ms", .m_nFlags = 5);
C_TYPE_DEFINE(eGeomMtlSet, eMaterialSet, .m_nTypeId = 36);
C_TYPE_DEFINE(eModelMtlSet, eGeomMtlSet, .m_nTypeId = 37);
C_TYPE_DEFINE(eMaterialXboxSettings, cBase, .m_nTypeId = 486);

// ---------------------------------------------------------------------------
// eMaterialSet

eMaterialSet::eMaterialSet(cBase* pOwner) : cObject(pOwner) {}

eMaterialSet::~eMaterialSet() = default;

void eMaterialSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSetVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_materials.Write(block);
    });
}

bool eMaterialSet::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSetVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // A count the block cannot hold fails the file and leaves the list
        // as it was.
        uint32_t const nFailures = file.GetFailureCount();
        m_materials.Read(block);
        // The object part has already been read by now, so false here does not mean that the whole
        // set is unchanged.
        return file.GetFailureCount() == nFailures;
    });
}

void eMaterialSet::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                   void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The set itself is passed as the referrer of each material, while the object part above gets
    // the caller's pFrom.
    for (int i = 0; i < m_materials.GetSize(); ++i)
        cVisitReference(nMask, this, m_materials[i].Get(), pVisitor, pData, nFlags);
}

void eMaterialSet::AssignMaterialSet(eMaterialSet const& source)
{
    cObject::operator=(source);
    // Copies handles, not materials, so both sets then refer to the same materials.
    m_materials = source.m_materials;
}

// ---------------------------------------------------------------------------
// eGeomMtlSet

eGeomMtlSet::eGeomMtlSet(cBase* pOwner) : eMaterialSet(pOwner) {}

eGeomMtlSet::~eGeomMtlSet() = default;

void eGeomMtlSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSetVersion, [&](cWriteBlock&) { eMaterialSet::Write(file); });
}

bool eGeomMtlSet::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSetVersion, [&](cReadBlock&) { return eMaterialSet::Read(file, pPool); });
}

// ---------------------------------------------------------------------------
// eModelMtlSet

eModelMtlSet::eModelMtlSet(cBase* pOwner) : eGeomMtlSet(pOwner) {}

eModelMtlSet::~eModelMtlSet() = default;

void eModelMtlSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSetVersion, [&](cWriteBlock&) { eGeomMtlSet::Write(file); });
}

bool eModelMtlSet::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSetVersion, [&](cReadBlock&) { return eGeomMtlSet::Read(file, pPool); });
}

void eModelMtlSet::AssignCopy(cBase const* pSource)
{
    // A source of another type leaves this set as it was.
    if (auto const* pSet = dcast<eModelMtlSet const*>(pSource))
        AssignMaterialSet(*pSet);
}

// ---------------------------------------------------------------------------
// eMaterialXboxSettings

void eMaterialXboxSettings::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSetVersion, [](cWriteBlock&) {});
}

bool eMaterialXboxSettings::Read(cFile& file, cMemPool*)
{
    return eReadNestedBlock(file, kSetVersion, [](cReadBlock&) { return true; });
}

uint8_t eMaterialSet::GetCullBits() const
{
    auto const bitsOf = [](cHandleT<eMaterial> const& handle) -> uint8_t {
        eGeomMtl const* pMaterial = dcast<eGeomMtl const*>(handle.Get());
        return pMaterial ? pMaterial->m_nBinMask : 0;
    };
    uint8_t nBits = 0;
    for (int i = 0; i < m_materials.GetSize(); ++i) {
        eGeomMtl const* pMaterial = dcast<eGeomMtl const*>(m_materials[i].Get());
        // An entry that is no geometry material has no pass list to look at, so the whole entry is
        // passed over.
        if (!pMaterial)
            continue;
        nBits |= pMaterial->m_nBinMask;
        // Pass materials are followed one level only: their own pass lists are not searched. A
        // material with mask 0x1 and passes with 0x4 and 0x1 gives 0x5.
        for (int j = 0; j < pMaterial->m_passMaterials.GetSize(); ++j)
            nBits |= bitsOf(pMaterial->m_passMaterials[j]);
    }
    return nBits;
}
