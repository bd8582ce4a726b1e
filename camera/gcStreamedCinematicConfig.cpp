/*
 * Saves, loads, copies and names the entries that offer streamed cinematics, and walks the objects
 * they refer to. Each Read takes its values in the order the matching Write put them down and
 * accepts s_nVersion alone, so a change of field order has to be made in both and needs a new
 * version number. A group nests its entries inside its own block through m_entries, and the lookup
 * by GUID searches that array.
 */
#include "camera/gcStreamedCinematicConfig.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cName.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"

#include <cstring>

C_TYPE_DEFINE(gcStreamedCinematicConfig, cBase, .m_nTypeId = 446);
C_TYPE_DEFINE(gcStreamedCinematicConfigGroup, cNamed, .m_nTypeId = 276);

void gcStreamedCinematicConfig::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    block.Write(static_cast<cGUID const&>(m_cinematic));
    m_initiator.Write(block);
    block.Write(m_bFullscreen);
    block.Write(m_secondGUID);
    block.Write(m_bChainable);
}

bool gcStreamedCinematicConfig::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, s_nVersion, s_nVersion, [&](cReadBlock& block, unsigned int) {
        block.Read(static_cast<cGUID&>(m_cinematic));
        // A handle's Read assigns only when it resolves, so without this reset an object read a
        // second time could keep the initiator of its earlier contents.
        m_initiator = {};
        m_initiator.Read(block, pPool);
        block.Read(m_bFullscreen);
        block.Read(m_secondGUID);
        block.Read(m_bChainable);
        return true;
    });
}

void gcStreamedCinematicConfig::GetName(char* pBuffer) const
{
    // The empty string doubles as the not-found mark: a match whose own name is empty also falls
    // through to the name made from the GUID.
    pBuffer[0] = '\0';
    // There is no break on a match, so a later slot with the same GUID overwrites the buffer. Null
    // slots are passed over.
    for (gcStreamedCinematic const* pPackage : gcStreamedCinematic::s_pStreamedCinematics)
        if (pPackage && pPackage->GetGUID() == m_cinematic)
            pPackage->GetName(pBuffer);
    if (pBuffer[0] == '\0') {
        cName name;
        cObject::GetNameFromGUID(m_cinematic, gcStreamedCinematic::Type(), false, false, &name);
        // No length is passed in, so the caller's buffer must have room for the whole name.
        std::strcpy(pBuffer, name.Get());
    }
}

void gcStreamedCinematicConfig::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_initiator.Get(), pVisitor, pData, nFlags);
}

void gcStreamedCinematicConfig::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcStreamedCinematicConfig const*>(pSource);
    if (!pOther || pOther == this)
        return;
    m_cinematic = pOther->m_cinematic;
    m_secondGUID = pOther->m_secondGUID;
    m_initiator = pOther->m_initiator;
    m_bFullscreen = pOther->m_bFullscreen;
    m_bChainable = pOther->m_bChainable;
}

void gcStreamedCinematicConfigGroup::Write(cFile& file) const
{
    cWriteBlock block(file, s_nVersion);
    cNamed::Write(file);
    m_entries.Write(block);
}

bool gcStreamedCinematicConfigGroup::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, s_nVersion, s_nVersion, [&](cReadBlock& block, unsigned int) {
        // The name comes first in the block; if it fails, the old entries stay as they were.
        if (!cNamed::Read(file, pPool))
            return false;
        m_entries.Read(block);
        return true;
    });
}

void gcStreamedCinematicConfigGroup::AssignCopy(cBase const* pSource)
{
    auto const* pOther = dcast<gcStreamedCinematicConfigGroup const*>(pSource);
    if (!pOther || pOther == this)
        return;
    cNamed::AssignCopy(pOther);
    m_entries = pOther->m_entries;
}

void gcStreamedCinematicConfigGroup::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                     void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                     unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_entries.GetSize(); ++i)
        cVisitReference(nMask, this, m_entries[i], pVisitor, pData, nFlags);
}

gcStreamedCinematicConfig*
gcStreamedCinematicConfigGroup::FindStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid) const
{
    // The null test runs before the GUID comparison, so empty slots are skipped.
    for (int i = 0; i < m_entries.GetSize(); ++i)
        if (gcStreamedCinematicConfig* pEntry = m_entries[i]; pEntry && pEntry->m_cinematic == guid)
            return pEntry;
    return nullptr;
}
