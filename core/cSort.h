#pragma once
// The in-place sort that the draw queue and the table query share: a
// quicksort on an explicit stack of pending ranges, allocating nothing. The
// pivot is the median of the first, middle and last element and is tracked
// as the partition swaps it; elements equal to it are skipped from the
// lower part's end; the larger part waits on the stack while the smaller
// goes next, so 30 pending ranges always suffice; ranges of 8 or fewer
// elements go to the short sort. It is not stable: data and tests rely on
// the exact order it leaves equal elements in.
//
// compare(a, b) is negative when a sorts first, 0 for a tie, positive
// otherwise.

// Exchanges two whole elements.
template <class T>
void cSwap(T& a, T& b)
{
    T const t = a;
    a = b;
    b = t;
}

// Sorts pLo..pHi (both included): the greatest element (the first of equal
// greatest, scanning from the front) moves to the end, and the range
// shortens by one, until one element is left.
template <class T, class Compare>
void cShortSort(T* pLo, T* pHi, Compare const& compare)
{
    while (pHi > pLo) {
        T* pMax = pLo;
        for (T* p = pLo + 1; p <= pHi; ++p)
            if (compare(*p, *pMax) > 0)
                pMax = p;
        cSwap(*pMax, *pHi);
        --pHi;
    }
}

// The pending ranges of cQuickSort, and the largest range the short sort
// takes.
inline constexpr int s_nSortStackSize = 30;
inline constexpr int s_nShortSortRange = 8;

// Sorts the nCount elements at pFirst (nothing below 2).
template <class T, class Compare>
void cQuickSort(T* pFirst, int nCount, Compare const& compare)
{
    if (nCount < 2)
        return;
    T* pLoStack[s_nSortStackSize];
    T* pHiStack[s_nSortStackSize];
    int nStack = 0;
    T* pLo = pFirst;
    T* pHi = pFirst + nCount - 1;
    for (;;) {
        long const nSize = pHi - pLo + 1;
        if (nSize <= s_nShortSortRange) {
            cShortSort(pLo, pHi, compare);
        } else {
            T* pMid = pLo + nSize / 2;
            if (compare(*pLo, *pMid) > 0)
                cSwap(*pLo, *pMid);
            if (compare(*pLo, *pHi) > 0)
                cSwap(*pLo, *pHi);
            if (compare(*pMid, *pHi) > 0)
                cSwap(*pMid, *pHi);

            // Partition around the element at pMid, following it when it is
            // swapped.
            T* pLoGuy = pLo;
            T* pHiGuy = pHi;
            for (;;) {
                if (pMid > pLoGuy) {
                    do {
                        ++pLoGuy;
                    } while (pLoGuy < pMid && compare(*pLoGuy, *pMid) <= 0);
                }
                if (pMid <= pLoGuy) {
                    do {
                        ++pLoGuy;
                    } while (pLoGuy <= pHi && compare(*pLoGuy, *pMid) <= 0);
                }
                do {
                    --pHiGuy;
                } while (pHiGuy > pMid && compare(*pHiGuy, *pMid) > 0);
                if (pHiGuy < pLoGuy)
                    break;
                cSwap(*pLoGuy, *pHiGuy);
                if (pMid == pHiGuy)
                    pMid = pLoGuy;
            }
            // Elements equal to the pivot are skipped from the lower part's
            // end.
            ++pHiGuy;
            if (pMid < pHiGuy) {
                do {
                    --pHiGuy;
                } while (pHiGuy > pMid && compare(*pHiGuy, *pMid) == 0);
            }
            if (pMid >= pHiGuy) {
                do {
                    --pHiGuy;
                } while (pHiGuy > pLo && compare(*pHiGuy, *pMid) == 0);
            }

            // The smaller part next; the larger waits on the stack. Ranges of
            // one element are dropped.
            if (pHiGuy - pLo >= pHi - pLoGuy) {
                if (pLo < pHiGuy) {
                    pLoStack[nStack] = pLo;
                    pHiStack[nStack] = pHiGuy;
                    ++nStack;
                }
                if (pLoGuy < pHi) {
                    pLo = pLoGuy;
                    continue;
                }
            } else {
                if (pLoGuy < pHi) {
                    pLoStack[nStack] = pLoGuy;
                    pHiStack[nStack] = pHi;
                    ++nStack;
                }
                if (pLo < pHiGuy) {
                    pHi = pHiGuy;
                    continue;
                }
            }
        }
        if (--nStack < 0)
            return;
        pLo = pLoStack[nStack];
        pHi = pHiStack[nStack];
    }
}
