#pragma once
// The game globals: a small factory named "GameInternal" that lives for the
// whole run and owns the two enumerations the program itself defines,
// "Events" (the 49 system messages, gcStateMessages::gcSystemMessage) and
// "ConnectionErrors" (the 11 connection errors,
// nwConnection::nwConnectionError). Code names a system message or an error
// by its index: entry i's key is i with magic 1 in every run, so the keys
// of scripts and data compare with them.
//
// Stored form (it is never a file of its own): one block of version 1
// holding the factory record. Only version 1 is read.
#include "core/cFactory.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"

class gcEnumeration;

class gcGameGlobals : public cFactory {
public:
    // Type id 198 under cFactory, no folder or extension; New builds the
    // whole globals object (see below).
    C_TYPE_CUSTOM_NEW(gcGameGlobals)

    static constexpr cGUID s_guid{1, 1};
    static constexpr cGUID s_eventsGUID{1, 2};
    static constexpr cGUID s_connectionErrorsGUID{1, 3};

    // The one globals object; null when there is none.
    static gcGameGlobals* s_pInstance;

    // New: the globals object in pPool, named "GameInternal", GUID {1, 1},
    // the factory of its pool, with its group of enumerations and the two
    // enumerations; the new object is s_pInstance. Null (nothing left
    // behind) when the pool cannot hold all of it.

    // Deletes the group with both enumerations and clears s_pInstance.
    ~gcGameGlobals() override;

    // An enumeration of nCount entries, all named "???" with flags 0x01, in
    // the globals' group: named pName with the GUID, not editable, its keys
    // made with magic 1. Its handle; an empty handle when the pool could not
    // hold it whole.
    template <class T>
    cHandleT<gcEnumeration> CreateEnumeration(T nCount, char const* pName, cGUID const& guid);

    // The factory record inside a block of version 1.
    void Write(cFile& file) const override;
    // Version 1 only; another version, or a factory record that fails, is
    // skipped and gives false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the object part from other globals only.
    void AssignCopy(cBase const* pSource) override;
    // The factory's walk (its group), then the two enumerations.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The one group, count 1.
    cGroup** GetGroups(int* pCount) override;

    cHandleT<gcEnumeration> m_events;
    cHandleT<gcEnumeration> m_connectionErrors;
    // The group of the two enumerations, owned.
    cGroup* m_pGroups[1] = {nullptr};

private:
    explicit gcGameGlobals(cBase* pOwner);
    // Creates the group and the two enumerations; false when the pool could
    // not hold them.
    bool CreateContents(cMemPool* pPool);
};
