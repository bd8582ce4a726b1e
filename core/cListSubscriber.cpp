#include "core/cListSubscriber.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"

namespace {

// Calls pHandler on every subscriber of the ring. The next subscriber is
// taken before each call, so a handler may detach its own subscriber; the
// walk ends at the end of the ring, at the head read again after the call
// (when the head detaches itself, its next becomes the head and ends it), or
// at a subscriber that points to itself.
template <class Handler>
void ForEach(cListSubscriber*& rpHead, Handler pHandler)
{
    for (cListSubscriber* p = rpHead; p;) {
        cListSubscriber* pNext = p->m_pNext;
        pHandler(p);
        if (!pNext || pNext == rpHead || pNext == p)
            break;
        p = pNext;
    }
}

} // namespace

C_TYPE_DEFINE(cListSubscriber, cBase, .m_nTypeId = 391);

cListSubscriber::cListSubscriber(cBase* pOwner)
    : cBase(pOwner), m_pPrev(nullptr), m_pNext(nullptr), m_bAttached(false), m_nSelected(-1), m_nFirstVisible(-1),
      m_nCount(0), m_nNumVisible(0)
{
}

cListSubscriber::~cListSubscriber()
{
    // A subscriber still in its source's ring would leave the source calling
    // freed memory; the owner detaches it before destroying it.
    cAssert(!m_bAttached && !m_pPrev && !m_pNext);
}

void cListSubscriber::Write(cFile& file) const { cWriteBlock block(file, 1); }

bool cListSubscriber::Read(cFile& file, cMemPool*)
{
    uint32_t const nFailures = file.GetFailureCount();
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1) {
            block.Skip();
            return false;
        }
    }
    // The block's checks end when it closes.
    return file.GetFailureCount() == nFailures;
}

void cListSubscriber::GetName(char* pBuffer) const { cStrCopy(pBuffer, GetType()->GetShortName()); }

bool cListSubscriber::IsModifiable() const { return false; }

void cListSubscriber::Attach() { m_bAttached = true; }

void cListSubscriber::Detach()
{
    if (!m_bAttached)
        return;
    ClearView();
    m_bAttached = false;
}

void cListSubscriber::OnAdded(void*)
{
    ++m_nCount;
    if (m_nSelected < 0) {
        m_nSelected = 0;
        m_nFirstVisible = 0;
    }
}

void cListSubscriber::OnRemoved(void* pItem)
{
    // -1 (an item the subclass does not know) lies before every valid index.
    int const nRemoved = GetIndex(pItem);
    if (nRemoved < m_nFirstVisible)
        --m_nFirstVisible;
    --m_nCount;
    int nSelected = nRemoved < m_nSelected ? m_nSelected - 1 : m_nSelected;
    if (m_nCount == 0) {
        ClearView();
        return;
    }
    if (nSelected > m_nCount - 1)
        nSelected = m_nCount - 1;
    if (nSelected < 0)
        nSelected = 0;
    m_nSelected = nSelected;
    ShowSelection();
}

void cListSubscriber::OnCleared() { ClearView(); }

void cListSubscriber::Select(int nIndex)
{
    if (m_nCount == 0) {
        m_nSelected = -1;
        m_nFirstVisible = -1;
        return;
    }
    if (nIndex > m_nCount - 1)
        nIndex = m_nCount - 1;
    if (nIndex < 0)
        nIndex = 0;
    m_nSelected = nIndex;
    ShowSelection();
}

void cListSubscriber::ShowSelection()
{
    int const nSelected = m_nSelected;
    int nFirst = m_nFirstVisible;
    int const nVisible = m_nNumVisible;
    // Below the first row, the selection becomes the first row; past the last
    // row, or when the rows from the first run past the end of the list, it
    // becomes the last row (never before the list's start).
    if (nSelected < nFirst) {
        nFirst = nSelected;
    } else if (nSelected >= nFirst + nVisible || m_nCount - nFirst < nVisible) {
        nFirst = nSelected - nVisible + 1;
        if (nFirst < 0)
            nFirst = 0;
    }
    m_nFirstVisible = nFirst;
}

void cListSubscriber::ClearView()
{
    m_nSelected = -1;
    m_nFirstVisible = -1;
    m_nCount = 0;
}

void cListSubscriber::NotifyAdd(cListSubscriber*& rpHead, void* pItem)
{
    ForEach(rpHead, [pItem](cListSubscriber* p) { p->OnAdded(pItem); });
}

void cListSubscriber::NotifyRemove(cListSubscriber*& rpHead, void* pItem)
{
    ForEach(rpHead, [pItem](cListSubscriber* p) { p->OnRemoved(pItem); });
}

void cListSubscriber::NotifyClear(cListSubscriber*& rpHead)
{
    ForEach(rpHead, [](cListSubscriber* p) { p->OnCleared(); });
}

void cListSubscriber::Link(cListSubscriber*& rpHead, cListSubscriber* pSubscriber)
{
    // Linking a member again would tie the ring into a knot.
    cAssert(!IsInRing(rpHead, pSubscriber));
    if (!rpHead) {
        pSubscriber->m_pPrev = pSubscriber;
        pSubscriber->m_pNext = pSubscriber;
        rpHead = pSubscriber;
        return;
    }
    cListSubscriber* pTail = rpHead->m_pPrev;
    pSubscriber->m_pPrev = pTail;
    pSubscriber->m_pNext = rpHead;
    pTail->m_pNext = pSubscriber;
    rpHead->m_pPrev = pSubscriber;
}

void cListSubscriber::Unlink(cListSubscriber*& rpHead, cListSubscriber* pSubscriber)
{
    // A copy of a linked subscriber carries its source's links; its
    // neighbours are the source's and must not be joined around it.
    if (IsInRing(rpHead, pSubscriber)) {
        if (rpHead == pSubscriber)
            rpHead = pSubscriber->m_pNext;
        pSubscriber->m_pPrev->m_pNext = pSubscriber->m_pNext;
        pSubscriber->m_pNext->m_pPrev = pSubscriber->m_pPrev;
        if (rpHead == pSubscriber)
            rpHead = nullptr;
    }
    pSubscriber->m_pPrev = nullptr;
    pSubscriber->m_pNext = nullptr;
}

bool cListSubscriber::IsInRing(cListSubscriber const* pHead, cListSubscriber const* pSubscriber)
{
    // Only members are visited, never the links of the subscriber asked about,
    // which may be stale.
    for (cListSubscriber const* p = pHead; p; p = p->m_pNext) {
        if (p == pSubscriber)
            return true;
        if (p->m_pNext == pHead)
            break;
    }
    return false;
}

void cListSubscriber::CopyListState(cListSubscriber const& source)
{
    m_pPrev = source.m_pPrev;
    m_pNext = source.m_pNext;
    m_bAttached = source.m_bAttached;
    m_nSelected = source.m_nSelected;
    m_nFirstVisible = source.m_nFirstVisible;
    m_nCount = source.m_nCount;
    m_nNumVisible = source.m_nNumVisible;
}
