#pragma once
// The reference that objects store instead of pointers: the 32-bit handle
// of a registered object (see cManager.h), 0 for none. Resolving it is one
// masked index into the manager's table and one comparison, without a lock;
// a handle whose object is gone resolves to nothing, never to freed memory.
//
// Stream form: the object key (GUID first word XOR second word), 0 for
// none; the reader accepts only a loaded object (FLAG_LOADED).
#include "core/cManager.h"
#include "core/cObject.h"
#include "core/cRand.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

#include <atomic>
#include <cstdint>

class cInStream;
class cMemPool;
class cOutStream;

class cHandle {
public:
    // The null handle.
    constexpr cHandle() = default;
    // The object's handle, or the null handle for null.
    explicit cHandle(cObject const* pObject) : m_nHandle(pObject ? pObject->GetHandle() : 0) {}

    // Checked resolution: the object registered under exactly this handle,
    // or null (null handle, free slot, slot reused by a newer object).
    cObject* Get() const
    {
        uint32_t const nSlot = m_nHandle & cManager::s_nSlotMask;
        if (m_nHandle == 0 || nSlot >= static_cast<uint32_t>(cManager::s_nNumSlots))
            return nullptr;
        if (cManager::s_nHandles[nSlot].load(std::memory_order_acquire) != m_nHandle)
            return nullptr;
        cObject* pObject = cManager::s_pInstances[nSlot].load(std::memory_order_acquire);
        // The slot may have changed hands between the two loads: the pointer
        // counts only if the handle is still this one.
        if (cManager::s_nHandles[nSlot].load(std::memory_order_acquire) != m_nHandle)
            return nullptr;
        return pObject;
    }
    // Unchecked resolution, for handles known to be live: the current
    // occupant of the handle's slot, null for the null handle or a free slot.
    cObject* operator->() const
    {
        uint32_t const nSlot = m_nHandle & cManager::s_nSlotMask;
        if (m_nHandle == 0 || nSlot >= static_cast<uint32_t>(cManager::s_nNumSlots))
            return nullptr;
        return cManager::s_pInstances[nSlot].load(std::memory_order_acquire);
    }

    // The object's name: "( Unnamed )" when it is empty, "<none>" for the
    // null handle, "[???]" for a handle that does not resolve.
    char const* GetName() const;

    // File form inside a block, the reference record (its layout and the
    // rules that embed the referenced object's record are in
    // cHandleRecord.cpp): the object's class, GUID, block size and name, or
    // FF FF FF FF for a handle that does not resolve. The object counts as
    // in the same pool when it shares this handle's pool.
    void Write(cWriteBlock& block) const;
    // The same for a temporary handle standing for one that pHolder holds:
    // the object counts as in the same pool when it shares pHolder's.
    void Write(cWriteBlock& block, void const* pHolder) const;
    // Reads a reference record and resolves it in the factory of pPool:
    // finds the object (also in the parent factories), loads it (from its
    // inline record or its own file) or creates a placeholder. The handle,
    // which the caller passes as 0, takes the object's handle; it is left
    // as it was when nothing resolves. A stored type id of 1,024 or more is
    // damage: the file fails and the rest of the enclosing block is skipped.
    void Read(cReadBlock& block, cMemPool* pPool);
    // Read into a throw-away handle, with every effect of Read; this handle
    // does not change.
    void SkipRead(cReadBlock& block, cMemPool* pPool);

    // Stream form: the key of the object the handle resolves to, 0 for none.
    void Write(cOutStream& stream) const;
    // Reads a key and takes the handle of the registered object with that
    // key when it is loaded, else 0.
    void Read(cInStream& stream);

    bool operator==(cHandle const& other) const = default;

    uint32_t m_nHandle = 0;
};

// A handle to an object of class T. It resolves only to an object of T or a
// class derived from it: a data file may name an object of another class
// where a T is expected, and that object is not a T.
template <class T>
class cHandleT : public cHandle {
public:
    constexpr cHandleT() = default;
    explicit cHandleT(T const* pObject) : cHandle(pObject) {}

    // Checked resolution (cHandle::Get), as a T.
    T* Get() const { return dcast<T*>(cHandle::Get()); }
    // Unchecked resolution (cHandle::operator->), as a T.
    T* operator->() const { return dcast<T*>(cHandle::operator->()); }
};

// A reference to an element inside an owning object (an enumeration's entry,
// a string table's string): the element's index in bits 0-15, an odd 15-bit
// magic in bits 16-30, bit 31 zero; 0 names nothing. The owner resolves it:
// a sub-handle counts only while the element at its index carries exactly
// the same word, so an element deleted and replaced at that index (with a
// new magic) does not answer to the old word.
template <class T>
struct cSubHandleT {
    uint32_t m_nSubHandle = 0;

    // Makes the sub-handle of the element at nIndex (its low 16 bits kept):
    // magic 1 when bClearMagic, so that the word is the same in every run;
    // else a fresh odd magic from one cIRand draw.
    void Create(int nIndex, bool bClearMagic)
    {
        uint32_t const nMagic = bClearMagic ? 1u : ((cIRand() & 0x7FFFu) | 1u);
        m_nSubHandle = (static_cast<uint32_t>(nIndex) & 0xFFFFu) | nMagic << 16;
    }

    bool operator==(cSubHandleT const& other) const = default;
};

// The handle of an owning object and the sub-handle of one of its elements,
// copied and compared word by word; both 0 name nothing.
//
// Block form: the owner's reference record, then the sub-handle as a u32.
template <class T, class S>
struct cHandlePairT {
    cHandleT<T> m_handle;
    S m_subHandle;

    // The owner, when the first word names a live object of class T; else
    // null.
    T* Get() const { return m_handle.Get(); }
    // The owner's element that the sub-handle names, moved by nOffset (the
    // owner's GetSubObject); null when the owner does not resolve.
    auto GetSubObject(int nOffset) const
    {
        T const* pOwner = Get();
        return pOwner ? pOwner->GetSubObject(m_subHandle, nOffset) : nullptr;
    }
    // The element's index moved by nOffset when the owner resolves and
    // holds it (the owner's IsValid), else -1.
    int GetSubObjectIndex(int nOffset) const
    {
        T const* pOwner = Get();
        if (!pOwner || !pOwner->IsValid(m_subHandle, nOffset))
            return -1;
        return static_cast<int>(int64_t{nOffset} + (m_subHandle.m_nSubHandle & 0xFFFFu));
    }

    void Write(cWriteBlock& block) const
    {
        m_handle.Write(block);
        block.Write(static_cast<unsigned int>(m_subHandle.m_nSubHandle));
    }
    // Reads the pair, the owner resolved in the factory of pPool; the
    // handle stays 0 when nothing resolves.
    void Read(cReadBlock& block, cMemPool* pPool)
    {
        m_handle = cHandleT<T>();
        m_handle.Read(block, pPool);
        unsigned int nSubHandle = 0;
        block.Read(nSubHandle);
        m_subHandle.m_nSubHandle = nSubHandle;
    }
    bool operator==(cHandlePairT const& other) const = default;
};
