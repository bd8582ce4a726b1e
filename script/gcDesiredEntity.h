#pragma once
// Entity references: how a script names the entity it acts on. The selector
// (gcDesiredEntityHelper) picks an entity from the running frame (the
// event's objects, a player's entity, a fixed handle, the map's manager
// entity) and steps from it through at most two hops (parent, originator);
// the reference (gcDesiredEntity) adds the optional relationship accessor,
// which takes over when set, and a relationship key that moves on to the
// entity's related object. Nothing resolves outside a running frame, fixed
// handles and players included, and nothing is cached.
//
// The entity primaries are numbered apart from the generic ones of
// gcDesiredObjectHelper (here the fixed handle is 9 and the iterator 10):
// stored references depend on both tables.
//
// File blocks:
// - the selector block, version 2, nested in its owner's block: primary,
//   first hop, second hop (8 bits each), the handle's record. Its version
//   is never tested.
// - the entity reference block, version 3 (read: exactly 3): the reference
//   base block, the selector block, the relationship key's own block. The
//   key's read result is ignored.
// - a selector array is no block: its owner writes the count (s32) and one
//   selector block per element (cArray<gcDesiredEntityHelper>). A count
//   that is negative or needs more bytes than are left in the owner's block
//   (each selector block takes at least s_nMinBlockBytes) fails the file
//   and leaves the array as it was; so does a count whose storage the pool
//   cannot give.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDesiredObject.h"

#include <cstdint>

class gcEntity;

class gcDesiredEntityHelper {
public:
    // Where the entity comes from. Values outside 0 to 21 give null.
    enum gcPrimary : int8_t {
        EntityNone = 0,
        EntityInitiator = 1,
        EntityParticipant1 = 2,
        EntityParticipant2 = 3,
        EntityParticipant3 = 4,
        // The entities of players 0 to 3.
        EntityPlayer1 = 5,
        EntityPlayer2 = 6,
        EntityPlayer3 = 7,
        EntityPlayer4 = 8,
        EntityHandle = 9,
        EntityIterator = 10,
        EntityTempObject1 = 11,
        EntityTempObject2 = 12,
        // The entity of the player whose index is temporary value 1 to 3.
        EntityPlayerTemp1 = 13,
        EntityPlayerTemp2 = 14,
        EntityPlayerTemp3 = 15,
        EntityTempObject3 = 16,
        EntityTempObject4 = 17,
        EntityTempObject5 = 18,
        // The same with temporary values 4 and 5.
        EntityPlayerTemp4 = 19,
        EntityPlayerTemp5 = 20,
        // The current map's manager entity.
        EntityMap = 21,
    };
    // A step from an entity; any other value leaves the entity as it is.
    enum gcRelationship : int8_t {
        RelationSelf = 0,
        RelationParent = 1,
        RelationOriginator = 2,
    };

    // The bytes a stored selector block takes at the least: header 12,
    // three bytes and a handle record of 4 padded to 8, end marker 4.
    static constexpr unsigned int s_nMinBlockBytes = 24;

    // No handle.
    gcDesiredEntityHelper(gcPrimary ePrimary = EntityInitiator, gcRelationship eFirst = RelationSelf,
                          gcRelationship eSecond = RelationSelf)
        : m_nPrimary(ePrimary), m_nFirstHop(eFirst), m_nSecondHop(eSecond)
    {
    }

    // The primary's entity from the running frame (null without one),
    // passed through Validate when bValidate, then the hops: the second only
    // after a first that is not RelationSelf.
    gcEntity* Get(bool bValidate) const;
    // Rejects nothing: returns pEntity, inactive or not.
    gcEntity* Validate(gcEntity* pEntity) const { return pEntity; }
    // Appends the primary's text (the handle's name for EntityHandle), then
    // "." and each hop's text up to the first RelationSelf.
    void GetText(char* pBuffer) const;
    // The primary's text; "?" outside the table and for EntityHandle, whose
    // text is the handle's name.
    static char const* GetPrimaryText(gcPrimary ePrimary);

    // The selector block inside outer.
    void Write(cWriteBlock& outer) const;
    // Reads a selector block from inside outer whatever its version; the
    // handle is cleared, then resolved in the factory of pPool.
    void Read(cReadBlock& outer, cMemPool* pPool);
    // Follows the fixed entity, when the handle resolves, from pFrom.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) const;

    int8_t m_nPrimary;
    int8_t m_nFirstHop;
    int8_t m_nSecondHop;
    // The entity of EntityHandle; 0 when none.
    cHandleT<gcEntity> m_handle;
};

// A selector block is the least one element of a selector array can take.
template <>
struct cArrayStoredSize<gcDesiredEntityHelper> {
    static constexpr unsigned int s_nMin = gcDesiredEntityHelper::s_nMinBlockBytes;
};

class gcDesiredEntity : public gcDesiredObject {
    // Type id 301, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredEntity)

public:
    using gcPrimary = gcDesiredEntityHelper::gcPrimary;
    using gcRelationship = gcDesiredEntityHelper::gcRelationship;

    // No accessor, the selector given (the initiator itself by default), a
    // fixed key of {0, 0}: no relationship.
    explicit gcDesiredEntity(cBase* pOwner, gcPrimary ePrimary = gcDesiredEntityHelper::EntityInitiator,
                             gcRelationship eFirst = gcDesiredEntityHelper::RelationSelf,
                             gcRelationship eSecond = gcDesiredEntityHelper::RelationSelf)
        : gcDesiredObject(pOwner), m_entity(ePrimary, eFirst, eSecond), m_relation(this)
    {
    }
    // The accessor (a copy, in this reference's pool), the selector and the
    // key with a copy of its index value.
    gcDesiredEntity& operator=(gcDesiredEntity const& source);

    // The entity reference block.
    void Write(cFile& file) const override;
    // Exactly version 3 with a readable base block; otherwise skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The same block inside an owner's block, read in the pool that owns
    // this reference.
    void Write(cWriteBlock& owner) const { Write(owner.GetFile()); }
    bool Read(cReadBlock& owner);
    // The copy of a source of this class (or one derived from it); another
    // class changes nothing.
    void AssignCopy(cBase const* pSource) override;
    // The reference and its accessor, the fixed entity, then the key.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cBase* GetObject(bool bValidate) const override;
    // Nothing with an accessor; else the selector's text, then the key's
    // text as "[%s]" when it has one.
    void GetText(char* pBuffer) const override;
    cType const* GetDesiredType() const override;
    // With exact false: the entity's template has a relationship set for
    // the key's enumeration; with exact true, also the key's slot holds an
    // object.
    bool HasRelationship(gcEnumerationKey const& key, bool bExact) const override;
    bool HasCategory(gcEnumerationKey const& key) const override;
    // The entity's objects of the set, at most nMax, into ppOut: their
    // number (0 without an entity or set).
    int GetRelationships(cHandleT<gcEnumeration> enumeration, int nMax, cObject** ppOut) const override;

    // Through the accessor when set (returned as it gives it); else the
    // selector's entity, moved on to its related object when the key names
    // a relationship (null unless that object is an entity).
    gcEntity* Get(bool bValidate) const;

    gcDesiredEntityHelper m_entity;
    // The relationship key; a fixed key of {0, 0} names none.
    gcDesiredEnumerationEntry m_relation;
};
