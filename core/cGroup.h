#pragma once
// The members of one class inside a factory, in a ring in the order they
// were added. Every member is registered with the object manager, and its
// owner is the group. Each resource class has its own concrete group class,
// which names the class it manages.
#include "core/cBase.h"

class cObject;
struct cGUID;

class cGroup : public cBase {
public:
    static cType const* s_pType;
    // Type id 4, parent cBase, abstract.
    static cType const* Type();
    static cNewFunc GetNewFunc() { return nullptr; }

    // Owned by its factory; bInternal is true when the managed class is not
    // external, as the concrete group's creation function finds it.
    cGroup(cBase* pOwner, bool bInternal);
    // Deletes every member.
    ~cGroup() override;

    cType const* GetType() const override;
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

    // A new member of the source's class in pPool under guid, with the
    // source's platform and keep flags and a copy of its state (AssignCopy);
    // null when the class cannot be created or the manager is full.
    cObject* CopyObject(cObject const* pSource, cGUID const& guid, cMemPool* pPool);
    // Makes the object a member: it joins the ring, gets the GUID and the
    // group as owner, FLAG_PLATFORM when bPlatform, FLAG_KEEP when bKeep or
    // the group is internal, and is registered. False, with the ring as it
    // was, when the object manager is full.
    bool AddObject(cObject* pObject, cGUID const& guid, bool bPlatform, bool bKeep);
    // Deletes every member, in ring order.
    void RemoveAll();

    bool IsInternal() const { return m_bInternal; }
    // The head of the ring of members; null when the group is empty.
    cObject* GetMembers() const { return m_pMembers; }

private:
    // A member's destructor takes it out of the ring.
    friend class cObject;

    bool m_bInternal;
    cObject* m_pMembers;
};
