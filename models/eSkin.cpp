/*
 * Stores, copies and walks a skin's two lists of set handles. Write and Read go through the same
 * nested-block helpers and must keep one order: object part, material sets, surface sets. Copying
 * a skin copies its handles, so both skins then refer to the same sets.
 */
#include "models/eSkin.h"

#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kSkinVersion = 1;
} // namespace

C_TYPE_DEFINE(eSkin, cObject, .m_nTypeId = 69, .m_pDataDir = "Skins", .m_pFileExt = "skn", .m_nFlags = 5);

eSkin::eSkin(cBase* pOwner) : cObject(pOwner) {}

eSkin::~eSkin() = default;

void eSkin::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSkinVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_materialSets.Write(block);
        m_surfaceSets.Write(block);
    });
}

bool eSkin::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSkinVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // A count the block cannot hold fails the file (and leaves that
        // list as it was); the skin fails with it.
        uint32_t const nFailures = file.GetFailureCount();
        // Success is judged by the file's failure count, so it is checked after each list; a bad
        // first list stops the read before the second is touched.
        m_materialSets.Read(block);
        if (file.GetFailureCount() != nFailures)
            return false;
        // The material sets have been replaced by now, so a false result from here does not mean
        // an unchanged skin.
        m_surfaceSets.Read(block);
        return file.GetFailureCount() == nFailures;
    });
}

void eSkin::AssignCopy(cBase const* pSource)
{
    auto const* pSkin = dcast<eSkin const*>(pSource);
    if (!pSkin || pSkin == this)
        return;
    cObject::operator=(*pSkin);
    m_materialSets = pSkin->m_materialSets;
    m_surfaceSets = pSkin->m_surfaceSets;
}

void eSkin::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                            unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // This skin is reported as the referrer of its sets, whereas the object part above is passed
    // the caller's pFrom.
    for (int i = 0; i < m_materialSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_materialSets[i].Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_surfaceSets.GetSize(); ++i)
        cVisitReference(nMask, this, m_surfaceSets[i].Get(), pVisitor, pData, nFlags);
}
