#pragma once
// An object that owns the run-time objects of one loadable unit of content
// (the game, a map, a region, a streamed cinematic) through typed groups,
// one group per managed class. Objects are created, copied and found
// through the factory by type and GUID.
#include "core/cObject.h"

#include <cstdint>

class cGroup;

class cFactory : public cObject {
public:
    static cType const* s_pType;
    // Type id 5, parent cObject, abstract.
    static cType const* Type();
    static cNewFunc GetNewFunc() { return nullptr; }

    // No constructor of its own: a concrete factory sets both fields in
    // its constructor.
    using cObject::cObject;

    cType const* GetType() const override;

    // Whether a type that none of this factory's groups manages is looked
    // for in the parent factory (false here).
    virtual bool AllowParentCreate() const;
    // The factory's array of group pointers (entries may be null; the array
    // belongs to the factory) and its length in *pCount.
    virtual cGroup** GetGroups(int* pCount) = 0;

    // The group that manages the type or a class it derives from, here or,
    // when AllowParentCreate, in a parent factory; null when none.
    cGroup* FindGroup(cType const* pType);
    // A copy of pSource under guid, made by the group of its class; null
    // when no group manages the class or the copy cannot be made.
    cObject* CopyObject(cObject const* pSource, cGUID const& guid);
    // The first owner up the owner chain, starting with the owner, that is
    // a factory; null when none.
    cFactory* GetParentFactory() const { return GetParentFactory(this); }
    static cFactory* GetParentFactory(cBase const* pObject);

protected:
    // Bit 0: objects of this factory's pool may be embedded into packs
    // written from other pools.
    uint32_t m_nFactoryFlags = 0;
    // The reference-mark bit that this factory's clean pass uses.
    uint32_t m_nMarkMask = 0;
};
