#pragma once
// The owning pointer of one word: it holds an object (the word is the
// object's address, low bit clear) or, when empty, remembers the owner that a
// new object will get (the word is the owner's address with the low bit set).
// Objects are at least 4-byte aligned, so the low bit is free.
#include "core/cBase.h"

#include <cstdint>
#include <type_traits>

class cReadBlock;
class cWriteBlock;

class cBasePtr {
public:
    // An empty pointer that remembers pOwner.
    explicit cBasePtr(cBase* pOwner);
    // Deletes the held object.
    ~cBasePtr();
    // A pointer has an owner of its own: construct one, then assign.
    cBasePtr(cBasePtr const&) = delete;

    // Replaces the held object by a deep copy (Copy) of the source's, made in
    // the pool that owns this pointer's memory (the fallback pool when none
    // does) and owned by this pointer's owner. An empty source leaves this
    // pointer empty with its own owner.
    cBasePtr& operator=(cBasePtr const& source);

    // Makes the pointer hold pObject, which it owns from now on, deleting the
    // object it held before; null empties it and keeps the owner.
    void Set(cBase* pObject);

    // The held object, null when empty.
    operator cBase*() const { return IsEmpty() ? nullptr : reinterpret_cast<cBase*>(m_nWord); }
    // Compares the held object (null when empty) with pObject. A template, so
    // that a pointer to a derived class matches it exactly instead of tying
    // with the built-in comparison through the conversion above.
    template <class T>
    requires std::is_base_of_v<cBase, std::remove_cv_t<T>>
    bool operator!=(T* pObject) const { return static_cast<cBase const*>(*this) != static_cast<cBase const*>(pObject); }

    // The held object's owner, or the remembered one when empty.
    cBase* GetOwner() const;

    // Gives up the held object without deleting it (the caller takes it
    // over) and becomes empty with its owner; null when empty already.
    cBase* Release();

    // Block form: one polymorphic member, the held object or none.
    void Write(cWriteBlock& block) const;
    // Reads one polymorphic member with the held object as candidate (read
    // in place when it is of the stored class), created in pPool with this
    // pointer's owner. A member not of class pType (or derived from it) is
    // deleted and leaves the pointer empty, as a member that gives nothing
    // does. False when the member is refused or its read fails.
    bool Read(cReadBlock& block, cMemPool* pPool, cType const* pType);

private:
    bool IsEmpty() const { return (m_nWord & 1) != 0; }
    // Deletes the held object, keeping its owner in the empty form.
    void Clear();

    uintptr_t m_nWord;
};

// The typed form that members declare: cBasePtrT<gcExpression> m_pValue.
template <class T>
class cBasePtrT : public cBasePtr {
public:
    explicit cBasePtrT(cBase* pOwner) : cBasePtr(pOwner) {}

    cBasePtrT& operator=(cBasePtrT const& source)
    {
        cBasePtr::operator=(source);
        return *this;
    }

    // The held object, null when empty.
    T* operator->() const { return static_cast<T*>(static_cast<cBase*>(*this)); }
    T* Get() const { return static_cast<T*>(static_cast<cBase*>(*this)); }

    // Reads a member of class T (cBasePtr::Read).
    bool Read(cReadBlock& block, cMemPool* pPool) { return cBasePtr::Read(block, pPool, T::Type()); }
};
