/*
 * Registers objects in a fixed slot table and, under the same lock, in bins by key. Add stores the
 * handle in the object, and Remove and GetNext later take the slot index back out of it. The walk
 * follows slot order, which differs from registration order once the search has wrapped.
 */
#include "core/cManager.h"

#include "core/cAssert.h"
#include "core/cLock.h"
#include "core/cObject.h"
#include "core/cRand.h"

constinit std::atomic<cObject*> cManager::s_pInstances[cManager::s_nNumSlots] = {};
constinit std::atomic<uint32_t> cManager::s_nHandles[cManager::s_nNumSlots] = {};
constinit int32_t cManager::s_nNextAvailable = 0;
constinit cObject* cManager::s_bins[cManager::s_nNumBins] = {};
constinit cObject* cManager::s_p3WayLight = nullptr;
constinit cObject* cManager::s_pLight = nullptr;

namespace {

// The first free slot in [nBegin, nEnd), or -1. Called under the lock, the
// only place where slots are written.
int FindFreeSlot(std::atomic<cObject*> const* pSlots, int nBegin, int nEnd)
{
    for (int i = nBegin; i < nEnd; ++i)
        if (!pSlots[i].load(std::memory_order_relaxed))
            return i;
    return -1;
}

uint32_t KeyOf(cObject const* pObject) { return cObjectKey(pObject->GetGUID()).m_nKey; }

} // namespace

cLock& cManager::GetLock()
{
    // Built by the first call, so it is ready even if another file's static constructor gets here
    // first.
    static cLock s_lock;
    return s_lock;
}

bool cManager::Add(cObject* pObject)
{
    cAssert(pObject);
    cLockRef lock(GetLock(), true);
    // After slot 8,191 was filled the position is 8,192: this range is then empty and the second
    // search covers the whole table.
    int nSlot = FindFreeSlot(s_pInstances, s_nNextAvailable, s_nNumSlots);
    if (nSlot < 0)
        nSlot = FindFreeSlot(s_pInstances, 0, s_nNextAvailable);
    if (nSlot < 0)
        return false;
    s_nNextAvailable = nSlot + 1;

    // The shift drops the draw's upper half: draw 0x12345678 and slot 5 give 0x56790005.
    uint32_t const nHandle = (cIRand() | 1u) << 16 | static_cast<uint32_t>(nSlot);
    pObject->m_nHandle = nHandle;
    s_pInstances[nSlot].store(pObject, std::memory_order_release);
    s_nHandles[nSlot].store(nHandle, std::memory_order_release);

    cObject::JoinRing(s_bins[KeyOf(pObject) & 0xFF], pObject, &cObject::m_keyLinks);
    return true;
}

void cManager::Remove(cObject* pObject)
{
    cLockRef lock(GetLock(), true);
    // The mask lets through values up to 65,535, hence the bound check before the table is
    // indexed.
    int const nSlot = static_cast<int>(pObject->m_nHandle & s_nSlotMask);
    // Only the occupant frees its slot: the object keeps its handle value, so
    // a second Remove (the destructor after an explicit one) must not
    // unregister the slot's next occupant.
    if (nSlot < s_nNumSlots && s_pInstances[nSlot].load(std::memory_order_relaxed) == pObject) {
        s_nHandles[nSlot].store(0, std::memory_order_release);
        s_pInstances[nSlot].store(nullptr, std::memory_order_release);
    }
    // The bin is worked out again from the GUID, which must therefore not change while the object
    // is registered.
    cObject::LeaveRing(s_bins[KeyOf(pObject) & 0xFF], pObject, &cObject::m_keyLinks);
}

cObject* cManager::Find(cObjectKey const& key)
{
    if (key.m_nKey == 0)
        return nullptr;
    cLockRef lock(GetLock(), true);
    cObject* const pHead = s_bins[key.m_nKey & 0xFF];
    cObject* pObject = pHead;
    if (pObject) {
        do {
            // A bin mixes keys with the same low byte, such as 0x112 and 0x212, so the whole key
            // is compared.
            if (KeyOf(pObject) == key.m_nKey)
                return pObject;
            pObject = pObject->m_keyLinks.m_pNext;
        } while (pObject != pHead);
    }
    return nullptr;
}

cObject* cManager::FirstFrom(int nSlot)
{
    for (int i = nSlot; i < s_nNumSlots; ++i)
        if (cObject* pObject = s_pInstances[i].load(std::memory_order_acquire))
            return pObject;
    return nullptr;
}

cObject* cManager::GetFirst() { return FirstFrom(0); }

cObject* cManager::GetNext(cObject const* pObject)
{
    // From slot 8,191 the search starts past the table and gives null.
    return FirstFrom(static_cast<int>(pObject->m_nHandle & s_nSlotMask) + 1);
}
