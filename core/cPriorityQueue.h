#pragma once
// A fixed-capacity binary heap kept inside its owner: the collision polytope
// expansion keeps its candidate faces in one, nearest first, without
// allocating.
#include "core/cAssert.h"

// The heap order: a comes before b when a < b by T's less-than operator.
struct cPriorityQueueCompare {
    template <class T>
    static bool Compare(const T& a, const T& b)
    {
        return a < b;
    }
};

template <class T, int N, class TCompare>
class cPriorityQueue {
public:
    // An empty queue.
    cPriorityQueue() : m_nCount(0) {}

    // Adds value in heap order. A full queue refuses the value and returns
    // false instead of writing past its elements.
    bool Push(const T& value);

    // Takes the first value in order off the queue into *pTop; false, *pTop
    // untouched, when the queue is empty.
    bool Pop(T* pTop);

    // Empties the queue.
    void Clear() { m_nCount = 0; }

    // Number of values held.
    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // The value at heap index nIndex (0 is the first in order), 0 <= nIndex < count.
    const T& operator[](int nIndex) const
    {
        cAssert(nIndex >= 0 && nIndex < m_nCount);
        return m_elements[nIndex];
    }

private:
    T m_elements[N];
    int m_nCount;
};

template <class T, int N, class TCompare>
bool cPriorityQueue<T, N, TCompare>::Push(const T& value)
{
    if (m_nCount >= N)
        return false;
    int nIndex = m_nCount;
    ++m_nCount;
    // Sift up: only a strictly earlier value passes its parent, so equal
    // values keep the order in which they were pushed along one path.
    while (nIndex > 0) {
        int const nParent = (nIndex - 1) / 2;
        if (!TCompare::Compare(value, m_elements[nParent]))
            break;
        m_elements[nIndex] = m_elements[nParent];
        nIndex = nParent;
    }
    m_elements[nIndex] = value;
    return true;
}

template <class T, int N, class TCompare>
bool cPriorityQueue<T, N, TCompare>::Pop(T* pTop)
{
    if (m_nCount == 0)
        return false;
    *pTop = m_elements[0];
    --m_nCount;
    if (m_nCount == 0)
        return true;
    // Sift the last value down from the top: it trades places with the
    // earlier of its children (the left one when neither is earlier) for as
    // long as that child is strictly earlier than it.
    T const last = m_elements[m_nCount];
    int nIndex = 0;
    for (;;) {
        int nChild = 2 * nIndex + 1;
        if (nChild >= m_nCount)
            break;
        if (nChild + 1 < m_nCount && TCompare::Compare(m_elements[nChild + 1], m_elements[nChild]))
            ++nChild;
        if (!TCompare::Compare(m_elements[nChild], last))
            break;
        m_elements[nIndex] = m_elements[nChild];
        nIndex = nChild;
    }
    m_elements[nIndex] = last;
    return true;
}
