/*
 * Builds the factory object that holds the game's built-in enumerations, one for system messages
 * and one for connection errors, sized from the matching C++ enumerations. New constructs the
 * object and CreateContents fills it; if any part fails, New deletes the whole and returns null.
 * The constructor publishes the object in s_pInstance and the destructor withdraws it.
 */
#include "game/gcGameGlobals.h"

#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "game/gcStateMessages.h"
#include "net/nwConnection.h"
#include "script/gcEnumeration.h"

constinit gcGameGlobals* gcGameGlobals::s_pInstance = nullptr;

C_TYPE_DEFINE(gcGameGlobals, cFactory, .m_nTypeId = 198, .m_pDataDir = "", .m_pFileExt = "");

// One instance at a time is assumed: a second would take over s_pInstance, and destroying either
// would clear it.
gcGameGlobals::gcGameGlobals(cBase* pOwner) : cFactory(pOwner)
{
    m_nMarkMask = s_nDefaultMarkMask;
    s_pInstance = this;
    cName name;
    name.Set("%s", "GameInternal");
    SetName(name);
    SetGUID(s_guid);
}

cBase* gcGameGlobals::New(cMemPool* pPool, cBase* pOwner)
{
    gcGameGlobals* pGlobals = new (pPool) gcGameGlobals(pOwner);
    // A constructor cannot return failure, so the contents are made in this second step. The
    // delete also resets s_pInstance, so no half-built object stays reachable.
    if (pGlobals && !pGlobals->CreateContents(pPool)) {
        delete pGlobals;
        pGlobals = nullptr;
    }
    return pGlobals;
}

// Any failure returns an empty handle, which CreateContents detects. A count of 3 gives entries in
// slots 0, 1 and 2, with sub-handles created from the same numbers.
template <class T>
cHandleT<gcEnumeration> gcGameGlobals::CreateEnumeration(T nCount, char const* pName, cGUID const& guid)
{
    auto* pEnumeration = static_cast<gcEnumeration*>(CreateObject(gcEnumeration::Type(), guid, false, 0, false));
    if (!pEnumeration)
        return {};
    cName name;
    name.Set("%s", pName);
    pEnumeration->SetName(name);
    pEnumeration->SetFlags(pEnumeration->GetFlags() | FLAG_NOT_EDITABLE);
    pEnumeration->m_nEnumFlags |= gcEnumeration::FLAG_CLEAR_MAGIC;
    // The entries' array is sized once for the count: the global pool is a
    // bump allocator, where an array grown one slot at a time (as appending
    // grows it) would leave every old array behind. Each entry then takes
    // the slot and the sub-handle that appending would give it: its index
    // with magic 1.
    if (!pEnumeration->m_entries.SetSize(static_cast<int>(nCount)))
        return {};
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // Entries all share this placeholder name; their index tells them apart.
    name.Set("%s", "???");
    for (int i = 0; i < static_cast<int>(nCount); ++i) {
        auto* pEntry = static_cast<gcEnumerationEntry*>(gcEnumerationEntry::New(pPool, pEnumeration));
        if (!pEntry)
            return {};
        pEntry->SetName(name);
        pEntry->m_nFlags = gcEnumerationEntry::FLAG_REPLICATED;
        pEntry->m_subHandle.Create(i, pEnumeration->NeedsClearMagic());
        pEnumeration->m_entries.Set(i, pEntry);
    }
    // Complete as made: streams (queued messages, replication) resolve its
    // handle as that of a loaded object.
    pEnumeration->SetLoadResult(true);
    return cHandleT<gcEnumeration>(pEnumeration);
}

// The template's body is in this source file, so another enumeration type used from elsewhere
// needs its own line here.
template cHandleT<gcEnumeration> gcGameGlobals::CreateEnumeration(gcStateMessages::gcSystemMessage, char const*,
                                                                  cGUID const&);
template cHandleT<gcEnumeration> gcGameGlobals::CreateEnumeration(nwConnection::nwConnectionError, char const*,
                                                                  cGUID const&);

bool gcGameGlobals::CreateContents(cMemPool* pPool)
{
    pPool->SetFactory(this);
    m_pGroups[0] = static_cast<cGroup*>(gcEnumerationGroup::New(pPool, this));
    if (!m_pGroups[0])
        return false;
    m_events = CreateEnumeration(gcStateMessages::gcSystemMessage_Count, "Events", s_eventsGUID);
    m_connectionErrors =
        CreateEnumeration(nwConnection::nwConnectionError_Count, "ConnectionErrors", s_connectionErrorsGUID);
    // Both enumerations are attempted before either is tested, so a failure of the first shows
    // only here.
    return m_events.Get() && m_connectionErrors.Get();
}

gcGameGlobals::~gcGameGlobals()
{
    // The groups go first, so code run by their deletion still finds s_pInstance.
    DeleteGroups();
    s_pInstance = nullptr;
}

void gcGameGlobals::Write(cFile& file) const
{
    cWriteBlock block(file, 1);
    cFactory::Write(file);
}

// Mirrors Write: the block holds the factory's data alone, and anything added to one must be added
// to the other in the same place.
bool gcGameGlobals::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 1, 1,
                               [this, &file, pPool](cReadBlock&, unsigned int) { return cFactory::Read(file, pPool); });
}

void gcGameGlobals::AssignCopy(cBase const* pSource)
{
    // Goes straight to cObject's assignment, past cFactory's, so this object keeps its own two
    // enumeration handles. A source of another type is ignored.
    if (auto const* pGlobals = dcast<gcGameGlobals const*>(pSource); pGlobals && pGlobals != this)
        cObject::operator=(*pGlobals);
}

void gcGameGlobals::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                    void* pData, unsigned int nFlags)
{
    cFactory::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // These two handles are reported with this object as the referrer, not pFrom. A handle added
    // to the class needs a line here, or the walk misses it.
    cVisitReference(nMask, this, m_events.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_connectionErrors.Get(), pVisitor, pData, nFlags);
}

cGroup** gcGameGlobals::GetGroups(int* pCount)
{
    *pCount = 1;
    // Hands out the member array itself, so callers see and can change the live slot.
    return m_pGroups;
}
