#include "core/cGroup.h"

#include "core/cFactory.h"
#include "core/cFile.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"

#include <cstring>

namespace {

constexpr unsigned int kGroupVersion = 2;
// Groups this small are searched along the ring; the index starts with
// the member that reaches it.
constexpr uint32_t kIndexThreshold = 8;
constexpr uint32_t kIndexMinCapacity = 16;
// Far beyond the object manager's 8,192 slots; keeps the table's byte
// count inside 32 bits.
constexpr uint32_t kIndexMaxCapacity = 1u << 24;
constexpr uint32_t kNeverRetry = UINT32_MAX;

// Deletes an object inside a block scope of its own memory block, so that
// everything it allocated in that block goes with it (and the block, when
// the object was the first thing carved from it). The object's pool is
// looked up once, for the scope and for its storage alike: a group's
// deletion (a region's release) runs this for every member, and the lookup
// walks the ring of pools.
void DestroyMember(cBase* pObject)
{
    cMemPool* const pPool = cMemPool::GetPoolFromPtr(pObject);
    if (!pPool) {
        // No pool holds it: delete gives it back where it came from.
        delete pObject;
        return;
    }
    cMemBlockAllocation scope(pObject, pPool);
    // What delete would give back: the most derived object's storage.
    void* const pStorage = dynamic_cast<void*>(pObject);
    pObject->~cBase();
    pPool->GetAllocator()->Free(pStorage);
}

// Calls f on every member in ring order; the successor is taken before f
// runs, so f may destroy the member it is given (and only that one).
template <class F>
void ForEachMember(cObject* pHead, F f)
{
    if (!pHead)
        return;
    cObject* const pLast = pHead->GetGroupLinks().m_pPrev;
    cObject* pMember = pHead;
    while (pMember) {
        cObject* pNext = pMember == pLast ? nullptr : pMember->GetGroupLinks().m_pNext;
        f(pMember);
        pMember = pNext;
    }
}

// Holds the group lock of the factory that owns a group for its scope; a
// group outside any factory has no lock and is used by one thread.
class cMembersLock {
public:
    explicit cMembersLock(cGroup const* pGroup)
    {
        cFactory const* pFactory = cFactory::GetParentFactory(pGroup);
        m_pLock = pFactory ? &pFactory->GetGroupLock() : nullptr;
        if (m_pLock)
            m_pLock->Lock();
    }
    ~cMembersLock()
    {
        if (m_pLock)
            m_pLock->Unlock();
    }
    cMembersLock(cMembersLock const&) = delete;
    cMembersLock& operator=(cMembersLock const&) = delete;

private:
    cLock* m_pLock;
};

bool SameGUID(cGUID const& a, cGUID const& b) { return a.m_nFirst == b.m_nFirst && a.m_nSecond == b.m_nSecond; }

// The home slot of a GUID in an index of nCapacity slots (a power of two).
uint32_t HomeSlot(cGUID const& guid, uint32_t nCapacity)
{
    uint64_t x = uint64_t{guid.m_nFirst} << 32 | guid.m_nSecond;
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x) & (nCapacity - 1);
}

// The object a creation function made, when it is an object; anything else
// cannot be a member and is deleted again.
cObject* NewMember(cType const* pType, cMemPool* pPool, cGroup* pGroup)
{
    cNewFunc pNew = pType ? pType->GetNewFunc() : nullptr;
    cBase* pNewBase = pNew ? pNew(pPool, pGroup) : nullptr;
    cObject* pObject = dcast<cObject*>(pNewBase);
    if (pNewBase && !pObject)
        DestroyMember(pNewBase);
    return pObject;
}

void AddFlags(cObject* pObject, uint16_t nFlags)
{
    pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() | nFlags));
}

// Reads (byte not 0, handle record) pairs up to a byte 0 and gives every
// object a record resolves to nFlag. False when the file failed meanwhile.
bool ReadHandleList(cReadBlock& block, cMemPool* pPool, uint16_t nFlag)
{
    cFile const& file = block.GetFile();
    // Reads past a damaged block's end give zeros, which end the list.
    uint32_t const nFailures = file.GetFailureCount();
    for (;;) {
        unsigned char nMore = 0;
        block.Read(nMore);
        if (nMore == 0 || file.GetFailureCount() != nFailures)
            break;
        cHandle handle;
        handle.Read(block, pPool);
        if (cObject* pObject = handle.Get())
            AddFlags(pObject, nFlag);
    }
    return file.GetFailureCount() == nFailures;
}

} // namespace

C_TYPE_DEFINE(cGroup, cBase, .m_nTypeId = 4);

cGroup::cGroup(cBase* pOwner, bool bInternal)
    : cBase(pOwner), m_bInternal(bInternal), m_pMembers(nullptr), m_pIndex(nullptr), m_nIndexCapacity(0),
      m_nIndexCount(0), m_nNextOrder(0), m_nMemberCount(0), m_nIndexRetryAt(kIndexThreshold)
{
}

cGroup::~cGroup()
{
    RemoveAll();
    IndexRelease();
}

void cGroup::Write(cFile& file) const
{
    cWriteBlock block(file, kGroupVersion);
    cMembersLock lock(this);
    ForEachMember(m_pMembers, [&](cObject* pMember) {
        if (!(pMember->GetFlags() & cObject::FLAG_KEEP))
            return;
        block.Write(static_cast<unsigned char>(1));
        // The record counts as held by the group: its members are embedded
        // when they share the group's pool.
        cHandle(pMember).Write(block, this);
    });
    block.Write(static_cast<unsigned char>(0));
    block.End();
}

bool cGroup::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kGroupVersion, true);
    if (block.GetVersion() != kGroupVersion) {
        block.Skip();
        return false;
    }
    return ReadHandleList(block, pPool, cObject::FLAG_KEEP);
}

bool cGroup::ReadLocalized(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, 0, true);
    ReadHandleList(block, pPool, cObject::FLAG_LANGUAGE);
    return true;
}

void cGroup::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                             unsigned int nFlags)
{
    if (pVisitor)
        pVisitor(pFrom, this, pData);
    if ((nFlags & s_nWalkForClean) && IsManagedTypeExternal())
        return;
    cMembersLock lock(this);
    ForEachMember(m_pMembers,
                  [&](cObject* pMember) { cVisitReference(nMask, this, pMember, pVisitor, pData, nFlags); });
}

cObject* cGroup::CreateObject(cType const* pType, cGUID const& guid, cMemPool* pPool, bool bPlatform, bool bKeep)
{
    cObject* pObject = NewMember(pType, pPool, this);
    if (!pObject)
        return nullptr;
    if (!AddObject(pObject, guid, bPlatform, bKeep)) {
        DestroyMember(pObject);
        return nullptr;
    }
    return pObject;
}

cObject* cGroup::CopyObject(cObject const* pSource, cGUID const& guid, cMemPool* pPool)
{
    cObject* pCopy = NewMember(pSource->GetType(), pPool, this);
    if (!pCopy)
        return nullptr;
    uint16_t const nFlags = pSource->GetFlags();
    if (!AddObject(pCopy, guid, (nFlags & cObject::FLAG_PLATFORM) != 0, (nFlags & cObject::FLAG_KEEP) != 0)) {
        DestroyMember(pCopy);
        return nullptr;
    }
    pCopy->AssignCopy(pSource);
    return pCopy;
}

bool cGroup::AddObject(cObject* pObject, cGUID const& guid, bool bPlatform, bool bKeep)
{
    cMembersLock lock(this);
    cObject::JoinRing(m_pMembers, pObject, &cObject::m_groupLinks);
    pObject->m_guid = guid;
    pObject->SetOwner(this);
    if (bPlatform)
        pObject->m_nFlags |= cObject::FLAG_PLATFORM;
    if (bKeep || m_bInternal)
        pObject->m_nFlags |= cObject::FLAG_KEEP;
    if (!cManager::Add(pObject)) {
        cObject::LeaveRing(m_pMembers, pObject, &cObject::m_groupLinks);
        return false;
    }
    ++m_nMemberCount;
    IndexAdd(pObject);
    return true;
}

cObject* cGroup::FindObject(cGUID const& guid) const
{
    // Under the lock: the index is never rebuilt (nor its table freed) while
    // it is probed.
    cMembersLock lock(this);
    if (m_pIndex) {
        // Repeated GUIDs: the member added first is first in the ring.
        cIndexEntry const* pFound = nullptr;
        uint32_t const nMask = m_nIndexCapacity - 1;
        for (uint32_t i = HomeSlot(guid, m_nIndexCapacity); m_pIndex[i].m_pObject; i = (i + 1) & nMask) {
            cIndexEntry const& entry = m_pIndex[i];
            if (SameGUID(entry.m_pObject->GetGUID(), guid) && (!pFound || entry.m_nOrder < pFound->m_nOrder))
                pFound = &entry;
        }
        return pFound ? pFound->m_pObject : nullptr;
    }
    if (cObject* pMember = m_pMembers) {
        do {
            if (SameGUID(pMember->GetGUID(), guid))
                return pMember;
            pMember = pMember->m_groupLinks.m_pNext;
        } while (pMember != m_pMembers);
    }
    return nullptr;
}

void cGroup::RemoveAll()
{
    cMembersLock lock(this);
    ForEachMember(m_pMembers, DestroyMember);
}

void cGroup::ClearVisitedReferences(unsigned int nMask)
{
    cMembersLock lock(this);
    uint16_t const nKeep = static_cast<uint16_t>(~(nMask & cObject::FLAG_REFERENCE_MARKS));
    ForEachMember(m_pMembers, [&](cObject* pMember) { pMember->m_nFlags &= nKeep; });
}

bool cGroup::Clean(unsigned int nMask, bool bKeep)
{
    if (!IsManagedTypeExternal())
        return true;
    cMembersLock lock(this);
    uint16_t const nKeep = static_cast<uint16_t>(~(nMask & cObject::FLAG_REFERENCE_MARKS));
    ForEachMember(m_pMembers, [&](cObject* pMember) {
        if (!bKeep)
            pMember->m_nFlags &= nKeep;
        if (!(pMember->m_nFlags & cObject::FLAG_REFERENCE_MARKS) && !bKeep)
            DestroyMember(pMember);
    });
    return true;
}

void cGroup::RemoveMember(cObject* pObject)
{
    cMembersLock lock(this);
    cObject::cRingLinks const& links = pObject->m_groupLinks;
    if (!links.m_pNext || !links.m_pPrev)
        return;
    cObject::LeaveRing(m_pMembers, pObject, &cObject::m_groupLinks);
    --m_nMemberCount;
    IndexErase(pObject);
}

void cGroup::IndexAdd(cObject* pObject)
{
    if (!m_pIndex) {
        if (m_nMemberCount >= m_nIndexRetryAt) {
            uint32_t nCapacity = kIndexMinCapacity;
            while (nCapacity < 2 * m_nMemberCount && nCapacity < kIndexMaxCapacity)
                nCapacity *= 2;
            IndexRebuild(nCapacity);
        }
        return;
    }
    // At most half full, so every probe ends at a free slot.
    if (2 * (m_nIndexCount + 1) > m_nIndexCapacity) {
        IndexRebuild(m_nIndexCapacity < kIndexMaxCapacity ? 2 * m_nIndexCapacity : 0);
        return;
    }
    uint32_t const nMask = m_nIndexCapacity - 1;
    uint32_t i = HomeSlot(pObject->GetGUID(), m_nIndexCapacity);
    while (m_pIndex[i].m_pObject)
        i = (i + 1) & nMask;
    m_pIndex[i] = {pObject, m_nNextOrder++};
    ++m_nIndexCount;
}

void cGroup::IndexErase(cObject const* pObject)
{
    if (!m_pIndex)
        return;
    uint32_t const nMask = m_nIndexCapacity - 1;
    uint32_t i = HomeSlot(pObject->GetGUID(), m_nIndexCapacity);
    while (m_pIndex[i].m_pObject != pObject) {
        if (!m_pIndex[i].m_pObject)
            return;
        i = (i + 1) & nMask;
    }
    // Backward shift: every entry after the hole whose home slot does not
    // lie between the hole and itself moves into the hole, so that no probe
    // stops early at a free slot.
    for (uint32_t j = (i + 1) & nMask; m_pIndex[j].m_pObject; j = (j + 1) & nMask) {
        uint32_t const nHome = HomeSlot(m_pIndex[j].m_pObject->GetGUID(), m_nIndexCapacity);
        bool const bStays = i <= j ? (i < nHome && nHome <= j) : (i < nHome || nHome <= j);
        if (bStays)
            continue;
        m_pIndex[i] = m_pIndex[j];
        i = j;
    }
    m_pIndex[i] = {nullptr, 0};
    --m_nIndexCount;
}

void cGroup::IndexRebuild(uint32_t nCapacity)
{
    IndexRelease();
    // The table lives in the group's pool, never in the host heap: a pool
    // reset that runs no destructors takes it with the group.
    cMemPool* pPool = cMemPool::GetPoolFromPtr(this);
    if (!pPool || nCapacity == 0) {
        m_nIndexRetryAt = kNeverRetry;
        return;
    }
    void* pTable;
    {
        // Not part of the block of an object being loaded, whose block size
        // it would inflate and whose deletion would free it.
        cMemBlockSuspend suspend(pPool);
        pTable = pPool->GetAllocator()->Malloc(nCapacity * static_cast<uint32_t>(sizeof(cIndexEntry)),
                                               alignof(cIndexEntry), __FILE__, __LINE__);
    }
    if (!pTable) {
        // Tried again once the group has doubled.
        m_nIndexRetryAt = 2 * m_nMemberCount;
        return;
    }
    std::memset(pTable, 0, nCapacity * sizeof(cIndexEntry));
    m_pIndex = static_cast<cIndexEntry*>(pTable);
    m_nIndexCapacity = nCapacity;
    uint32_t const nMask = nCapacity - 1;
    ForEachMember(m_pMembers, [&](cObject* pMember) {
        uint32_t i = HomeSlot(pMember->GetGUID(), nCapacity);
        while (m_pIndex[i].m_pObject)
            i = (i + 1) & nMask;
        m_pIndex[i] = {pMember, m_nNextOrder++};
        ++m_nIndexCount;
    });
}

void cGroup::IndexRelease()
{
    if (m_pIndex)
        cMemPool::FreeToOwner(m_pIndex);
    m_pIndex = nullptr;
    m_nIndexCapacity = 0;
    m_nIndexCount = 0;
}
