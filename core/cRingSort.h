#pragma once
// Sorting of rings: circular doubly linked lists threaded through two
// member links of their records.

// Sorts the ring at pHead by before(a, b), a strict order, with a bottom-up
// merge sort in which a tie takes the record of the second run first (so
// equal records do not keep their order). The links are rewritten in
// place; returns the new head, the first record (null for an empty ring).
template <class T, T* T::*Next, T* T::*Prev, class TBefore>
T* cSortRing(T* pHead, TBefore before)
{
    if (!pHead)
        return nullptr;
    // Open the ring into a list through the next links.
    T* pList = pHead;
    (pHead->*Prev)->*Next = nullptr;
    for (int nRun = 1;; nRun *= 2) {
        T* pTail = nullptr;
        T* pFirst = pList;
        pList = nullptr;
        int nMerges = 0;
        while (pFirst) {
            ++nMerges;
            T* pSecond = pFirst;
            int nFirst = 0;
            while (pSecond && nFirst < nRun) {
                pSecond = pSecond->*Next;
                ++nFirst;
            }
            int nSecond = nRun;
            while (nFirst > 0 || (nSecond > 0 && pSecond)) {
                T* pTake;
                // The first run gives its record only when strictly
                // before: a tie takes the second run's.
                if (nFirst == 0 || (nSecond > 0 && pSecond && !before(*pFirst, *pSecond))) {
                    pTake = pSecond;
                    pSecond = pSecond->*Next;
                    --nSecond;
                } else {
                    pTake = pFirst;
                    pFirst = pFirst->*Next;
                    --nFirst;
                }
                if (pTail)
                    pTail->*Next = pTake;
                else
                    pList = pTake;
                pTail = pTake;
            }
            pFirst = pSecond;
        }
        pTail->*Next = nullptr;
        if (nMerges <= 1)
            break;
    }
    // Close the ring again, rebuilding the back links.
    T* pPrev = nullptr;
    for (T* p = pList; p; p = p->*Next) {
        p->*Prev = pPrev;
        pPrev = p;
    }
    pList->*Prev = pPrev;
    pPrev->*Next = pList;
    return pList;
}
