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

    // Number of values held.
    int GetCount() const { return m_nCount; }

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
