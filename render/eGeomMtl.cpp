/*
 * Holds, stores and copies the data that geometry materials have in common: the draw attributes
 * and two arrays of material handles. Write and Read go through the fields in the same order
 * inside one versioned block, so a change to one needs the same change in the other. Derived
 * classes copy through AssignGeomMtl, and GetOverrideMaterial picks a replacement from the first
 * array.
 */
#include "render/eGeomMtl.h"

#include "core/cManager.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kGeomMtlVersion = 7;
// Version 6 blocks have no cull byte.
constexpr unsigned int kOldestGeomMtlVersion = 6;
} // namespace

C_TYPE_DEFINE(eGeomMtl, eMaterial, .m_nTypeId = 18);

eGeomMtl::eGeomMtl(cBase* pOwner) : eMaterial(pOwner) {}

// The arrays go with their members, before the material base releases its
// data.
eGeomMtl::~eGeomMtl() = default;

void eGeomMtl::Write(cFile& file) const
{
    cWriteBlock block(file, kGeomMtlVersion);
    eMaterial::Write(file);
    block.Write(static_cast<char>(m_nDrawLayer));
    block.Write(static_cast<unsigned char>(m_nModeFlags));
    block.Write(static_cast<unsigned char>(m_nBinMask));
    block.Write(static_cast<unsigned char>(m_nCullMode));
    m_overrideMaterials.Write(block);
    m_passMaterials.Write(block);
    block.End();
}

bool eGeomMtl::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kGeomMtlVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the base block is not read from an unknown layout. Skip lets
    // the caller carry on behind this block.
    if ((nVersion != kOldestGeomMtlVersion && nVersion != kGeomMtlVersion) || !eMaterial::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    char nLayer;
    block.Read(nLayer);
    // The cast keeps negative layers whether plain char is signed or not: byte 0xFE becomes -2.
    m_nDrawLayer = static_cast<int8_t>(nLayer);
    block.Read(m_nModeFlags);
    block.Read(m_nBinMask);
    if (nVersion >= kGeomMtlVersion)
        block.Read(m_nCullMode);
    // A count the block cannot hold fails the file, skips the rest of the
    // block and leaves that array as it was.
    uint32_t const nFailures = file.GetFailureCount();
    // A bad count shows only as a rise in the file's failure count, hence the comparison with the
    // value saved before.
    m_overrideMaterials.Read(block);
    if (file.GetFailureCount() == nFailures)
        m_passMaterials.Read(block);
    return file.GetFailureCount() == nFailures;
}

void eGeomMtl::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    eMaterial::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (cArray<cHandleT<eMaterial>> const* pList : {&m_overrideMaterials, &m_passMaterials})
        for (int i = 0; i < pList->GetSize(); ++i)
            cVisitReference(nMask, this, (*pList)[i].Get(), pVisitor, pData, nFlags);
}

eGeomMtl const* eGeomMtl::GetOverrideMaterial(cType const*, int nIndex, eGeomMtl const* pMaterial,
                                              eGeomMtl const* pForced)
{
    // With two overrides, index 1 gives the second and index 2 gives null.
    if (pForced || nIndex < 0 || !pMaterial || nIndex >= pMaterial->m_overrideMaterials.GetSize())
        return nullptr;
    // The list holds handles to any eMaterial, so the cast turns away one that is not a geometry
    // material.
    return dcast<eGeomMtl const*>(pMaterial->m_overrideMaterials[nIndex].Get());
}

void eGeomMtl::AssignGeomMtl(eGeomMtl const& source)
{
    AssignMaterial(source);
    m_nModeFlags = source.m_nModeFlags;
    m_nBinMask = source.m_nBinMask;
    m_nCullMode = source.m_nCullMode;
    m_nDrawLayer = source.m_nDrawLayer;
    m_overrideMaterials = source.m_overrideMaterials;
    m_passMaterials = source.m_passMaterials;
}
