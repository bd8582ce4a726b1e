/*
 * Keeps two fixed stocks of room links and recycles them through a circular free ring. Each
 * manager allocates its array once in the constructor; after that Take unlinks the head and Return
 * appends, so neither allocates. The first call to a Get builds that manager and sets its
 * s_pLinkMgr, which is null until then.
 */
#include "world/eRoomLink.h"

#include "core/cMemAllocator.h"

#include <cstring>

constinit eRoomGeomLinkMgr* eRoomGeomLinkMgr::s_pLinkMgr = nullptr;
constinit eRoomVolumeLinkMgr* eRoomVolumeLinkMgr::s_pLinkMgr = nullptr;

namespace {
// The pools hold the array and the allocator's own bookkeeping.
constexpr unsigned int kPoolSlack = 256;

cMemPool& GeomLinkPool()
{
    // Built during the manager's constructor, so it is destroyed after the manager, whose
    // destructor still frees into it. With 8-byte pointers a link is 48 bytes: 1000 * 48 + 256 =
    // 48256.
    static cStaticMemPool s_linkPool("GeomLinkManager", eRoomGeomLinkMgr::s_nNumLinks * sizeof(eRoomLink) + kPoolSlack,
                                     0);
    return s_linkPool;
}

cMemPool& VolumeLinkPool()
{
    static cStaticMemPool s_linkPool("VolumeLinkManager",
                                     eRoomVolumeLinkMgr::s_nNumLinks * sizeof(eRoomLink) + kPoolSlack, 0);
    return s_linkPool;
}
} // namespace

eRoomLinkMgr::eRoomLinkMgr(cMemPool& pool, int nLinks)
    : m_pPool(&pool), m_pLinks(nullptr), m_nLinks(0), m_pFree(nullptr)
{
    void* pMemory = pool.GetAllocator()->Malloc(static_cast<unsigned int>(nLinks * sizeof(eRoomLink)),
                                                alignof(eRoomLink), __FILE__, __LINE__);
    // Without memory the manager stays at zero links with an empty ring, and the destructor skips
    // the free.
    if (!pMemory)
        return;
    std::memset(pMemory, 0, nLinks * sizeof(eRoomLink));
    m_pLinks = static_cast<eRoomLink*>(pMemory);
    m_nLinks = nLinks;
    for (int i = 0; i < nLinks; ++i)
        eRoomRingAppend(m_pFree, &m_pLinks[i]);
}

eRoomLinkMgr::~eRoomLinkMgr()
{
    if (m_pLinks)
        m_pPool->GetAllocator()->Free(m_pLinks);
}

eRoomLink* eRoomLinkMgr::Take()
{
    eRoomLink* pLink = m_pFree;
    eRoomRingRemove(m_pFree, pLink);
    return pLink;
}

void eRoomLinkMgr::Return(eRoomLink* pLink)
{
    *pLink = eRoomLink{};
    // Must follow the clear, which would otherwise wipe the ring pointers set here.
    eRoomRingAppend(m_pFree, pLink);
}

int eRoomLinkMgr::CountFree() const
{
    if (!m_pFree)
        return 0;
    int n = 0;
    eRoomLink const* pLink = m_pFree;
    // The ring has no null end, so the walk stops on meeting the head again; a single link counts
    // as 1.
    do {
        ++n;
        pLink = pLink->m_pRoomNext;
    } while (pLink != m_pFree);
    return n;
}

eRoomGeomLinkMgr::eRoomGeomLinkMgr() : eRoomLinkMgr(GeomLinkPool(), s_nNumLinks) { s_pLinkMgr = this; }

eRoomGeomLinkMgr& eRoomGeomLinkMgr::Get()
{
    static eRoomGeomLinkMgr s_mgr;
    return s_mgr;
}

eRoomVolumeLinkMgr::eRoomVolumeLinkMgr() : eRoomLinkMgr(VolumeLinkPool(), s_nNumLinks) { s_pLinkMgr = this; }

eRoomVolumeLinkMgr& eRoomVolumeLinkMgr::Get()
{
    static eRoomVolumeLinkMgr s_mgr;
    return s_mgr;
}
