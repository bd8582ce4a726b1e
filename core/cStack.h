#pragma once
// A fixed-capacity stack kept inside its owner: the traversal walks of the
// collision iterators hold their pending work in one on their own frame, so
// it allocates nothing.
#include "core/cAssert.h"

template <class T, int N>
class cStack {
public:
    // An empty stack.
    cStack() : m_nCount(0) {}

    // True when nothing is on the stack.
    bool IsEmpty() const { return m_nCount == 0; }

    // Copies value onto the top. A full stack refuses the value and returns
    // false, so an overflowing walk loses work instead of memory.
    bool Push(const T& value);

    // Copies the top value to *pOut and removes it; the stack must not be empty.
    void Pop(T* pOut);

private:
    T m_elements[N];
    int m_nCount;
};

template <class T, int N>
bool cStack<T, N>::Push(const T& value)
{
    if (m_nCount >= N)
        return false;
    m_elements[m_nCount] = value;
    ++m_nCount;
    return true;
}

template <class T, int N>
void cStack<T, N>::Pop(T* pOut)
{
    cAssert(m_nCount > 0);
    --m_nCount;
    *pOut = m_elements[m_nCount];
}
