#pragma once
// A fixed number of owned child positions of one class, each possibly empty
// (the values of a case, the arguments of a log statement, the operands of
// an operator). Block form: one polymorphic member per position, in order,
// without a count; a member not of the positions' class is deleted and
// leaves its position empty.
#include "core/cBasePtr.h"
#include "script/gcStatementBlocks.h"

#include <array>
#include <utility>

template <class T, int N>
class gcChildSlots {
public:
    static constexpr int s_nCount = N;

    // N empty positions of pOwner.
    explicit gcChildSlots(cBase* pOwner) : m_slots(Make(pOwner, std::make_index_sequence<N>())) {}
    gcChildSlots(gcChildSlots const&) = delete;
    // Deep copies, in the pool that owns these positions.
    gcChildSlots& operator=(gcChildSlots const& source)
    {
        for (int i = 0; i < N; ++i)
            m_slots[i] = source.m_slots[i];
        return *this;
    }

    // Position i, null when empty or outside the positions.
    T* Get(int i) const { return i >= 0 && i < N ? m_slots[i].Get() : nullptr; }
    // Stores pChild at position i (outside the positions: nothing); what was
    // there is released, not deleted.
    void Replace(int i, T* pChild)
    {
        if (i < 0 || i >= N)
            return;
        m_slots[i].Release();
        if (pChild)
            m_slots[i].Set(pChild);
    }

    void Write(cWriteBlock& block) const
    {
        for (cBasePtrT<T> const& slot : m_slots)
            slot.Write(block);
    }
    void Read(cReadBlock& block, cMemPool* pPool)
    {
        for (cBasePtrT<T>& slot : m_slots)
            slot.Read(block, pPool);
    }
    // Visits each present child with pFrom as its holder.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) const
    {
        for (cBasePtrT<T> const& slot : m_slots)
            gcVisitChild(slot.Get(), nMask, pFrom, pVisitor, pData, nFlags);
    }

private:
    template <size_t... I>
    static std::array<cBasePtrT<T>, N> Make(cBase* pOwner, std::index_sequence<I...>)
    {
        return {((void)I, cBasePtrT<T>(pOwner))...};
    }

    std::array<cBasePtrT<T>, N> m_slots;
};
