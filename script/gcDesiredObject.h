#pragma once
// Object references: the small persistent objects by which statements and
// values name the objects they act on. A reference is resolved afresh at
// every use, in the interpreter frame that is running then, and caches
// nothing: through its relationship accessor when it has one, otherwise
// through its primary (a slot of the running frame, or a fixed handle).
//
//   gcDesiredObject (300): the base, holding the optional accessor.
//   gcDesiredObjectHelper: the resolver of the generic primaries.
//   gcDesiredObjectT<Desired, Helper, T>: a reference bound to the target
//       class T, with the generic primary and handle; each concrete class
//       (Desired) registers itself with gcDesiredObject as parent.
//
// File blocks:
// - the reference base block, version 1 (read: exactly 1): the accessor as
//   a polymorphic member (all ones when there is none). Only
//   gcObjectRelationships are kept from a file.
// - the primary block, version 3, nested after it in the concrete class's
//   block: the primary (s32) and the handle's record. Its version is never
//   tested.
// - the generic reference block of gcDesiredObjectT, of the concrete
//   class's own version (1 unless it says otherwise; read: exactly that
//   one): the reference base block, then the primary block.
//
// Texts are appended to a caller's buffer through gcExpression::AppendText,
// so a buffer holds gcExpression::s_nTextCapacity characters.
#include "core/cBase.h"
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "entity/gcObjectRelationship.h"
#include "script/gcEnumeration.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;

class gcDesiredObject : public cBase {
    // Type id 300, parent cBase, never created by type id.
    C_ABSTRACT_TYPE(gcDesiredObject)

public:
    // No accessor.
    explicit gcDesiredObject(cBase* pOwner) : cBase(pOwner), m_pRelationship(this) {}
    // Replaces the accessor with a copy of the source's, made in the pool
    // that owns this reference (empty when the source has none).
    gcDesiredObject& operator=(gcDesiredObject const& source);

    // The reference base block.
    void Write(cFile& file) const override;
    // Exactly version 1; otherwise skips the block: false. The accessor is
    // created in the pool that owns this reference.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Appends "( ", the reference's text, " )": the target classes register
    // no display name to go before them.
    void GetName(char* pBuffer) const override;
    // The reference, then its accessor.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The designated object, or null. bValidate goes on to the accessor.
    virtual cBase* GetObject(bool bValidate) const = 0;
    // Appends the reference's script text.
    virtual void GetText(char* pBuffer) const = 0;
    // The class the reference designates.
    virtual cType const* GetDesiredType() const = 0;
    // Questions about the designated object's relationships and categories;
    // only entity and entity-template references answer them.
    virtual bool HasRelationship(gcEnumerationKey const&, bool) const { return false; }
    virtual bool HasCategory(gcEnumerationKey const&) const { return false; }
    virtual int GetRelationships(cHandleT<gcEnumeration>, int, cObject**) const { return 0; }

    // The optional accessor; when set, it decides what the reference names.
    cBasePtrT<gcObjectRelationship> m_pRelationship;

protected:
    // The shared parts of gcDesiredObjectT's generic primary form.
    // Follows the handle's object, when it resolves, from this reference.
    void VisitHandle(unsigned int nMask, cHandle handle, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                     unsigned int nFlags);
    // Nothing when bAccessor; the handle's name for PrimaryHandle; else
    // pPrimaryText.
    static void AppendPrimaryText(char* pBuffer, bool bAccessor, int32_t nPrimary, cHandle handle,
                                  char const* pPrimaryText);
    // The primary block (gcDesiredObjectHelper), read in the pool that owns
    // this reference.
    void ReadPrimaryBlock(cReadBlock& outer, int32_t& rnPrimary, cHandle& rHandle);
    // The generic reference block of version nVersion around the primary
    // block.
    void WriteGeneric(cFile& file, unsigned int nVersion, int32_t nPrimary, cHandle handle) const;
    bool ReadGeneric(cFile& file, cMemPool* pPool, unsigned int nVersion, int32_t& rnPrimary, cHandle& rHandle);
};

class gcDesiredObjectHelper {
public:
    // The generic primaries. The order is not the frame's: the fixed handle
    // sits between the first and the second temporary object, and stored
    // references depend on these numbers.
    enum gcPrimary : int32_t {
        PrimaryNone = 0,
        PrimaryInitiator = 1,
        PrimaryParticipant1 = 2,
        PrimaryParticipant2 = 3,
        PrimaryParticipant3 = 4,
        PrimaryIterator = 5,
        PrimaryTempObject1 = 6,
        PrimaryHandle = 7,
        PrimaryTempObject2 = 8,
        PrimaryTempObject3 = 9,
        PrimaryTempObject4 = 10,
        PrimaryTempObject5 = 11,
    };

    // The object in the running frame's slot that ePrimary names, or the
    // live object of handle for PrimaryHandle; null for any other value, and
    // for every value (PrimaryHandle included) when no script runs or the
    // running item lacks parameters or stack data.
    static cBase* GetDesiredObject(gcPrimary ePrimary, cHandle handle);
    // The same object when its type is pType or derives from it, else null
    // (also for a null pType). The flag is not used.
    static cBase* GetDesiredObject(gcPrimary ePrimary, cHandle handle, cType const* pType, bool bValidate);
    // "???", for every primary.
    static char const* GetPrimaryText(gcPrimary ePrimary);

    // The primary block nested inside outer.
    static void WritePrimaryBlock(cWriteBlock& outer, int32_t nPrimary, cHandle handle);
    // Reads the primary block from inside outer, its version untested; the
    // handle is cleared first, then resolved in the factory of pPool.
    static void ReadPrimaryBlock(cReadBlock& outer, cMemPool* pPool, int32_t& rnPrimary, cHandle& rHandle);
};

// A reference bound to the target class T with the generic primary form:
// the primary and a handle, used only by PrimaryHandle. Helper resolves the
// primary (gcDesiredObjectHelper for the generic form). nBlockVersion is
// the version of the concrete class's block, part of its file format.
template <class Desired, class Helper, class T, unsigned int nBlockVersion = 1>
class gcDesiredObjectT : public gcDesiredObject {
public:
    using gcPrimary = gcDesiredObjectHelper::gcPrimary;

    // No accessor; ePrimary, no handle.
    gcDesiredObjectT(cBase* pOwner, gcPrimary ePrimary) : gcDesiredObject(pOwner), m_nPrimary(ePrimary) {}
    // The accessor (gcDesiredObject), the primary and the handle.
    gcDesiredObjectT& operator=(gcDesiredObjectT const& source)
    {
        if (&source != this) {
            gcDesiredObject::operator=(source);
            m_nPrimary = source.m_nPrimary;
            m_handle = source.m_handle;
        }
        return *this;
    }

    // The copy of a source of the concrete class (or one derived from it);
    // a source of another class changes nothing, since no field of another
    // class means the same.
    void AssignCopy(cBase const* pSource) override
    {
        if (auto const* pReference = dcast<Desired const*>(pSource))
            static_cast<Desired&>(*this) = *pReference;
    }
    // The reference and its accessor, then the handle's object when it
    // resolves (whatever the primary), which the reference keeps alive.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override
    {
        gcDesiredObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
        VisitHandle(nMask, m_handle, pVisitor, pData, nFlags);
    }

    // Through the accessor when set (the primary is not looked at), else
    // the primary; null unless the object is a T.
    cBase* GetObject(bool bValidate) const override
    {
        if (gcObjectRelationship const* pRelationship = m_pRelationship.Get())
            return pRelationship->Get(bValidate, T::Type());
        return Helper::GetDesiredObject(static_cast<gcPrimary>(m_nPrimary), m_handle, T::Type(), bValidate);
    }
    // The resolution as a T.
    T* Get(bool bValidate) const { return static_cast<T*>(GetObject(bValidate)); }
    // Nothing with an accessor; the handle's name for PrimaryHandle (see
    // cHandle::GetName); else the primary's text.
    void GetText(char* pBuffer) const override
    {
        AppendPrimaryText(pBuffer, m_pRelationship.Get() != nullptr, m_nPrimary, m_handle,
                          Helper::GetPrimaryText(static_cast<gcPrimary>(m_nPrimary)));
    }
    cType const* GetDesiredType() const override { return T::Type(); }

    // The generic reference block: nBlockVersion (read: exactly that, with
    // a readable base block), the reference base block, then the primary
    // block.
    void Write(cFile& file) const override { WriteGeneric(file, nBlockVersion, m_nPrimary, m_handle); }
    bool Read(cFile& file, cMemPool* pPool) override
    {
        return ReadGeneric(file, pPool, nBlockVersion, m_nPrimary, m_handle);
    }

    // The primary block nested inside outer.
    void WritePrimary(cWriteBlock& outer) const
    {
        gcDesiredObjectHelper::WritePrimaryBlock(outer, m_nPrimary, m_handle);
    }
    // Reads the primary block from inside outer (its version untested), the
    // handle resolved in the factory of the pool that owns this reference.
    void ReadPrimary(cReadBlock& outer) { ReadPrimaryBlock(outer, m_nPrimary, m_handle); }

    // A gcDesiredObjectHelper::gcPrimary value; any other resolves to null.
    int32_t m_nPrimary;
    // The fixed object of PrimaryHandle; 0 when none.
    cHandleT<T> m_handle;
};
