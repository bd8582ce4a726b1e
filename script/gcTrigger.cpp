/*
 * Loads, saves, copies and switches a trigger, whose enabled state is the in-world flag of its
 * volume. Activate turns the design data (kind and target) into the volume's type bits and owner
 * filter, links or unlinks the volume, and then lets the entities react. Write and Read must go
 * through the same fields in the same order, and a read that fails skips the rest of its block.
 */
#include "script/gcTrigger.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "entity/gcEntity.h"
#include "game/gcMap.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 4;
// The oldest version read: it has no reserved word.
constexpr unsigned int kFirstVersion = 3;

} // namespace

C_TYPE_DEFINE(gcTrigger, cObject, .m_nTypeId = 155, .m_pDataDir = "Triggers", .m_pFileExt = "trg");

gcTrigger::gcTrigger(cBase* pOwner)
    : cObject(pOwner), m_onEnter(this, "OnEnter"), m_onInside(this, "OnInside"), m_onExit(this, "OnExit"),
      m_volume(this)
{
}

void gcTrigger::Write(cFile& file) const
{
    cWriteBlock block(file, kVersion);
    cObject::Write(file);
    block.Write(m_bActiveAtStart);
    m_onEnter.Write(file);
    m_onInside.Write(file);
    m_onExit.Write(file);
    m_volume.Write(file);
    block.Write(static_cast<int>(m_nKind));
    m_target.Write(block);
    m_categories.Write(block);
    block.Write(static_cast<unsigned int>(m_nReserved));
}

bool gcTrigger::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The short-circuit lets cObject::Read run only once the version fits, so a block of unknown
    // layout changes no field.
    if (nVersion < kFirstVersion || nVersion > kVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    uint32_t const nFailures = file.GetFailureCount();
    cMemPool* const pOwnPool = gcOwningPool(this);
    unsigned char nActiveAtStart = 0;
    block.Read(nActiveAtStart);
    m_bActiveAtStart = nActiveAtStart != 0;
    bool bRead = m_onEnter.Read(file, pOwnPool);
    // The read stands before bRead so that it runs even after an earlier failure; with the
    // operands swapped, && would leave this event unread and the following fields would start at
    // the wrong place.
    bRead = m_onInside.Read(file, pOwnPool) && bRead;
    bRead = m_onExit.Read(file, pOwnPool) && bRead;
    bRead = m_volume.Read(file, pOwnPool) && bRead;
    int nKind = 0;
    block.Read(nKind);
    m_nKind = nKind;
    m_target = cHandle();
    m_target.Read(block, pOwnPool);
    // A count the block cannot hold fails the file and moves it past the
    // rest of the block, the list left as it was.
    m_categories.Read(block);
    // Has to come before the reserved word: once a bad count has moved the file to the block's
    // end, a further read would take bytes of whatever follows.
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    if (nVersion >= kVersion) {
        unsigned int nReserved = 0;
        block.Read(nReserved);
        m_nReserved = nReserved;
    }
    if (!bRead || file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    return true;
}

void gcTrigger::AssignCopy(cBase const* pSource)
{
    // The cast is not checked, so pSource has to be a gcTrigger.
    auto const* p = static_cast<gcTrigger const*>(pSource);
    cObject::operator=(*p);
    m_onEnter = p->m_onEnter;
    m_onInside = p->m_onInside;
    m_onExit = p->m_onExit;
    m_categories = p->m_categories;
    m_nReserved = p->m_nReserved;
    m_bActiveAtStart = p->m_bActiveAtStart;
    m_nKind = p->m_nKind;
    m_target = p->m_target;
    m_volume = p->m_volume;
}

void gcTrigger::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (gcEvent const* pEvent : {&m_onEnter, &m_onInside, &m_onExit})
        pEvent->GetActions().VisitReferences(nMask, this, pVisitor, pData, nFlags);
    for (int i = 0; i < m_categories.GetSize(); ++i)
        cVisitReference(nMask, this, m_categories[i].Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_target.Get(), pVisitor, pData, nFlags);
    m_volume.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

void gcTrigger::Activate(bool bOn)
{
    if (bOn == IsEnabled())
        return;
    if (bOn) {
        // Without a current map the volume stays in its world.
        gcMap const* const pMap = gcMap::Get();
        if (pMap && m_volume.m_pWorld != pMap->GetWorld()) {
            m_volume.m_pWorld = pMap->GetWorld();
            m_volume.SetLocalToWorld(m_volume.GetLocalToWorld());
        }
        m_volume.SetVolumeFlagsOnOff(eVolume::FLAG_IN_WORLD, 0);
        // A change to m_nKind or m_target on an enabled trigger does not reach the volume until
        // the trigger is disabled and enabled again. Kind 4 gives mask 4, which meets a player's
        // query (bits 2 and 4) but not another entity's (bit 2).
        switch (m_nKind) {
        case KindNone:
        case KindPlayer:
            m_volume.m_nTypeMask = static_cast<uint8_t>(m_nKind);
            m_volume.m_pOwnerFilter = nullptr;
            break;
        case KindEntity:
            m_volume.m_nTypeMask = KindEntity;
            // A target that no longer resolves leaves the volume open to
            // every entity.
            m_volume.m_pOwnerFilter = m_target.Get();
            break;
        default: break;
        }
    } else {
        m_volume.SetVolumeFlagsOnOff(0, eVolume::FLAG_IN_WORLD);
    }
    // By now the flag, mask and filter are final, so IsEnabled and the volume already show the new
    // state to the entities that react.
    gcEntity::HandleTriggerActivation(this, bOn);
}
