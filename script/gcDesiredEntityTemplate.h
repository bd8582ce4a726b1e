#pragma once
// The entity-template reference: names an entity template either through
// an embedded entity reference (the template of the entity it selects,
// tried first), through the relationship accessor, or by a generic primary
// and handle (in practice a fixed template). Nothing resolves outside a
// running frame; nothing is cached.
//
// Block, version 2 (read: exactly 2 with a readable base block): the
// reference base block, the primary block (its version untested), the
// entity reference as a polymorphic member (all ones when none).
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "script/gcDesiredEntity.h"
#include "script/gcDesiredObject.h"

#include <cstdint>

class gcEntityTemplate;

class gcDesiredEntityTemplate : public gcDesiredObject {
    // Type id 422, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredEntityTemplate)

public:
    // No accessor, the fixed handle primary, no handle, no entity
    // reference. An entity reference read or copied in gets this
    // reference's owner as its owner.
    explicit gcDesiredEntityTemplate(cBase* pOwner)
        : gcDesiredObject(pOwner), m_nPrimary(gcDesiredObjectHelper::PrimaryHandle), m_pEntity(pOwner)
    {
    }
    // The accessor (a copy), the primary and handle, and a copy of the
    // entity reference, each made in this reference's pool.
    gcDesiredEntityTemplate& operator=(gcDesiredEntityTemplate const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The copy of a source of this class (or one derived from it); another
    // class changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The reference and its accessor, the handle's object, then the entity
    // reference.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cBase* GetObject(bool bValidate) const override;
    // With an entity reference: "( ", its text, " ).Template"; nothing with
    // an accessor; else the handle's name for PrimaryHandle, "???" for any
    // other primary.
    void GetText(char* pBuffer) const override;
    cType const* GetDesiredType() const override;
    // With exact false: the template has a relationship set for the key's
    // enumeration; with exact true, also its default for the key's slot
    // lies inside the stored defaults and names a live object.
    bool HasRelationship(gcEnumerationKey const& key, bool bExact) const override;
    bool HasCategory(gcEnumerationKey const& key) const override;
    // The template's default objects of the set, at most nMax: their number.
    int GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const override;

    // The template of the entity reference's entity (resolved with
    // validation, whatever bValidate) when there is an entity reference;
    // else through the accessor; else the primary's object when it is a
    // template.
    gcEntityTemplate* Get(bool bValidate) const;

    // A gcDesiredObjectHelper::gcPrimary value.
    int32_t m_nPrimary;
    // The fixed template of PrimaryHandle; 0 when none.
    cHandle m_handle;
    cBasePtrT<gcDesiredEntity> m_pEntity;
};
