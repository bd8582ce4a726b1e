#pragma once
// The members of one class inside a factory, in a ring in the order they
// were added (new members join at the tail). Every member is registered
// with the object manager, and its owner is the group. Each resource class
// has its own concrete group class (cTypedGroup.h), which names the class it
// manages.
//
// Group record (Write), inside the concrete group's own block: a block of
// version 2 holding, for every member kept with the group (FLAG_KEEP) in
// ring order, a byte 1 and the member's handle record (cHandle.h), then a
// byte 0.
//
// Lookup by GUID: beside the ring the group keeps an index of its members
// by GUID, so that loading a factory, which looks up every reference it
// reads, does not walk the ring once per reference. The index is an open
// hash table taken from the group's own pool (outside any block allocation
// of an object being loaded), so a pool reset that runs no destructors takes
// it with the group; a group in no pool, or whose index cannot be had, walks
// the ring instead. Either way a lookup answers the first member in ring
// order that has the GUID.
//
// Threads: adding, removing, searching and walking the members hold the
// group lock of the factory that owns the group (cFactory.h), so a lookup on
// one thread never probes an index that another thread is rebuilding or has
// freed. A group that no factory owns takes no lock.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cObject;
struct cGUID;

class cGroup : public cBase {
public:
    // Type id 4, parent cBase, abstract.
    C_ABSTRACT_TYPE(cGroup)

    // Owned by its factory; bInternal is true when the managed class is not
    // external, as the concrete group's creation function finds it.
    cGroup(cBase* pOwner, bool bInternal);
    // Deletes every member, then releases the index.
    ~cGroup() override;
    // Members belong to one group: groups are copied through Copy, and the
    // copy starts empty (see the concrete groups' AssignCopy).
    cGroup& operator=(cGroup const&) = delete;

    // The group record (see above).
    void Write(cFile& file) const override;
    // Reads a group record: every handle it holds is resolved in the factory
    // of pPool and its object kept with its group. False, with the file
    // behind the record, for a version other than 2 or a damaged record.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Tells the visitor of the group, then walks the members in ring order
    // (members already carrying a bit of the mask are only reported). With
    // walk flag bit 0 (a marking pass for cleaning) the members of an
    // external group are not walked: they are not roots.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Slot 12, AssignCopy, stays pure: a concrete group copies another group
    // of its own class.
    // Slot 13: the type record of the class the group manages.
    virtual cType const* GetManagedType() const = 0;
    // Slot 14: the folder of that class's object files.
    virtual char const* GetDataDirectory() const = 0;
    // Slot 15: the file extension of that class.
    virtual char const* GetFileExtension() const = 0;
    // Slot 16: bit 0 of the managed class's flags.
    virtual bool IsManagedTypeExternal() const = 0;

    // A new member of class pType (its creation function) in pPool under
    // guid, added with the platform and keep flags; null when the class
    // cannot be created or the manager is full.
    cObject* CreateObject(cType const* pType, cGUID const& guid, cMemPool* pPool, bool bPlatform, bool bKeep);
    // A new member of the source's class in pPool under guid, with the
    // source's platform and keep flags and a copy of its state (AssignCopy);
    // null when the class cannot be created or the manager is full.
    cObject* CopyObject(cObject const* pSource, cGUID const& guid, cMemPool* pPool);
    // Makes the object a member: it joins the ring, gets the GUID and the
    // group as owner, FLAG_PLATFORM when bPlatform, FLAG_KEEP when bKeep or
    // the group is internal, and is registered. False, with the ring as it
    // was, when the object manager is full.
    bool AddObject(cObject* pObject, cGUID const& guid, bool bPlatform, bool bKeep);
    // The first member in ring order with both GUID words equal; null when
    // none.
    cObject* FindObject(cGUID const& guid) const;
    // Deletes every member, in ring order.
    void RemoveAll();
    // One group's part of a localized file: a block of (byte not 0, handle
    // record) pairs ended by a byte 0; every object a record resolves to in
    // the factory of pPool gets FLAG_LANGUAGE. Always true.
    static bool ReadLocalized(cFile& file, cMemPool* pPool);

    // Clears the mask's bits inside the reference marks on every member.
    void ClearVisitedReferences(unsigned int nMask);
    // Members of an external group: unless bKeep, the mask's reference marks
    // are taken off each; a member left without any mark is then deleted
    // (unless bKeep). Internal groups are never cleaned. Always true.
    bool Clean(unsigned int nMask, bool bKeep);

    bool IsInternal() const { return m_bInternal; }
    // For a factory whose group keeps its members itself although their
    // class has files of its own (the game's external variables).
    void SetInternal(bool bInternal) { m_bInternal = bInternal; }
    // The head of the ring of members; null when the group is empty.
    cObject* GetMembers() const { return m_pMembers; }

private:
    // A member's destructor takes it out of the ring and the index.
    friend class cObject;

    // One slot of the index: a member and its place in the order of
    // addition (which is the ring order); null when the slot is free.
    struct cIndexEntry {
        cObject* m_pObject;
        uint64_t m_nOrder;
    };

    // Takes a member out of the ring and the index.
    void RemoveMember(cObject* pObject);
    // Enters a new member (already in the ring) into the index, growing or
    // rebuilding it as needed.
    void IndexAdd(cObject* pObject);
    // Takes a member out of the index.
    void IndexErase(cObject const* pObject);
    // Replaces the index by one of nCapacity slots (a power of two) holding
    // every member in ring order; without memory there is no index.
    void IndexRebuild(uint32_t nCapacity);
    // Releases the index's table; lookups then walk the ring.
    void IndexRelease();

    bool m_bInternal;
    cObject* m_pMembers;
    // The index: nCapacity slots (0 without an index), the members entered,
    // the next order number, and the member count at which an index that
    // could not be had is tried again.
    cIndexEntry* m_pIndex;
    uint32_t m_nIndexCapacity;
    uint32_t m_nIndexCount;
    uint64_t m_nNextOrder;
    uint32_t m_nMemberCount;
    uint32_t m_nIndexRetryAt;
};
