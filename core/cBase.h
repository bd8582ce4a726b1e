#pragma once
// The root of every persistent object, the type tests built on the registry's
// parent links, and the cast that uses them.
//
// Every persistent class below cBase registers through the helper of
// core/cTypeRegistration.h: `C_TYPE(X)` (or `C_ABSTRACT_TYPE(X)`,
// `C_TYPE_CUSTOM_NEW(X)`) in the class body and
// `C_TYPE_DEFINE(X, Parent, .m_nTypeId = N, ...)` once in its source; that
// header says what they give. cBase itself is the root: it registers by hand
// with the only class names of the registry ("cBase", "Base") and no parent.
#include "core/cPoolObject.h"
#include "core/cType.h"

#include <type_traits>

class cFile;

// Objects live in pools: `new (pPool) X(pOwner)` takes the storage from the
// pool's allocator (null when it is full), and `delete` returns it to the pool
// that owns the address, or to the MEM2 heap (cPoolObject).
class cBase : public cPoolObject {
public:
    static cType const* s_pType;
    // The record of cBase: "cBase", "Base", type id 1, no parent.
    static cType const* Type();
    // cBase is not created by type id.
    static cNewFunc GetNewFunc() { return nullptr; }

    explicit cBase(cBase* pOwner = nullptr) : m_pOwner(pOwner) {}
    // Objects are copied through Copy and AssignCopy, never constructed as copies.
    cBase(cBase const&) = delete;
    // Copies nothing: an object keeps its own owner.
    cBase& operator=(cBase const&) { return *this; }

    // Slot 0: the record of the object's own class.
    virtual cType const* GetType() const;
    // Slot 1: a new object of the same class in pPool, owned by pOwner, with
    // this object's state (AssignCopy); null when creation gives none.
    virtual cBase* Copy(cMemPool* pPool, cBase* pOwner) const;
    // Slot 2: nothing; no class of the system does more.
    virtual void SetDirty() {}
    // Slot 3: false.
    virtual bool IsEditable() const { return false; }
    // Slot 4: writes the object's record to the file (cBase writes nothing).
    virtual void Write(cFile& file) const;
    // Slot 5: reads the object's record; pPool receives what the record
    // creates. False when the stored record cannot be read (cBase reads
    // nothing and returns true).
    virtual bool Read(cFile& file, cMemPool* pPool);
    // Slot 6: nothing in cBase.
    virtual void Reset(cMemPool* pPool, bool bFlag);
    // Slot 7: stores the object's name in the caller's buffer (cBase: "").
    virtual void GetName(char* pBuffer) const;
    // Slot 8: null; no class of the system overrides it.
    virtual void* GetProperties() const { return nullptr; }
    // Slot 9: nothing to release; deletion returns the memory to the pool
    // that owns it.
    virtual ~cBase() = default;
    // Slot 10: told that pPool is being reset (flags in the second argument).
    virtual void OnMemPoolReset(cMemPool const* pPool, unsigned int nFlags);
    // Slot 11: the reference walk. Calls pVisitor(pFrom, this, pData) when a
    // visitor is given; mark mask first, walk flags last.
    virtual void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                 unsigned int nFlags);
    // Slot 12: copies the state of pSource, an object of the same class.
    // Every concrete class implements it.
    virtual void AssignCopy(cBase const* pSource) = 0;

    // The owning object (a group, a factory, a containing object) or null.
    cBase* GetOwner() const { return m_pOwner; }
    // Gives the object a new owner (a group taking in a member).
    void SetOwner(cBase* pOwner) { m_pOwner = pOwner; }

    // True when the object's type is pType or derives from it; false for null.
    bool IsA(cType const* pType) const { return GetType()->IsDerivedFrom(pType); }
    // True when the object's type is pType itself.
    bool IsExactlyA(cType const* pType) const { return GetType() == pType; }
    // The nearest owner, starting with this object's owner (never the object
    // itself), whose type derives from pType; null when none or pType is null.
    cBase* GetFirstOwner(cType const* pType) const;

private:
    cBase* m_pOwner;
};

// The object as a T (dcast<T*>(p)), or null when p is null or its type does
// not derive from T's. Registers T on first use.
template <class TPtr>
TPtr dcast(cBase* pObject)
{
    static_assert(std::is_pointer_v<TPtr>, "dcast<T*>: the target is a pointer type");
    using T = std::remove_cv_t<std::remove_pointer_t<TPtr>>;
    return pObject && pObject->IsA(T::Type()) ? static_cast<TPtr>(pObject) : nullptr;
}

template <class TPtr>
TPtr dcast(cBase const* pObject)
{
    static_assert(std::is_pointer_v<TPtr>, "dcast<T const*>: the target is a pointer type");
    using T = std::remove_cv_t<std::remove_pointer_t<TPtr>>;
    return pObject && pObject->IsA(T::Type()) ? static_cast<TPtr>(pObject) : nullptr;
}
