#pragma once
// The entries by which a map or region offers streamed cinematics: a
// gcStreamedCinematicConfig names one package with its initiator and how it
// plays; a gcStreamedCinematicConfigGroup is a named list of them. Maps and
// regions hold arrays of such groups.
//
// gcStreamedCinematicConfig block, version 3 (the only one read):
//   GUID    the package
//   handle  the initiator
//   bool    full-screen
//   GUID    second GUID (stored and copied; nothing uses it)
//   bool    chainable
// gcStreamedCinematicConfigGroup block, version 1 (the only one read): the
// named record, then the entries as a base array.
#include "core/cBaseArray.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "core/cNamed.h"
#include "core/cTypeRegistration.h"

class gcStreamedCinematic;

class gcStreamedCinematicConfig : public cBase {
public:
    // Type id 446 under cBase, no folder.
    C_TYPE(gcStreamedCinematicConfig)

    static constexpr unsigned int s_nVersion = 3;

    // Both GUIDs zero, no initiator, both flags false.
    explicit gcStreamedCinematicConfig(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    // Another version is skipped: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name of the loaded package of this entry's GUID (slot 1's when
    // both are), else the name made from the GUID.
    void GetName(char* pBuffer) const override;
    // The initiator.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Every field, from another entry only.
    void AssignCopy(cBase const* pSource) override;

    cGUIDT<gcStreamedCinematic> m_cinematic;
    cGUID m_secondGUID;
    // The object that becomes the Initiator of the package's cinematic.
    cHandle m_initiator;
    // Plays full screen: the instance's parameter is then 1.0, else 0.0.
    bool m_bFullscreen = false;
    // Handed to the package when it is created; a chainable package may
    // follow the previous one seamlessly and is double-buffered.
    bool m_bChainable = false;
};

class gcStreamedCinematicConfigGroup : public cNamed {
public:
    // Type id 276 under cNamed, no folder.
    C_TYPE(gcStreamedCinematicConfigGroup)

    static constexpr unsigned int s_nVersion = 1;

    // Empty name, no entries.
    explicit gcStreamedCinematicConfigGroup(cBase* pOwner) : cNamed(pOwner), m_entries(this) {}

    void Write(cFile& file) const override;
    // Another version, or a named record that does not read, is skipped:
    // false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The name and a deep copy of the entries, from another group only.
    void AssignCopy(cBase const* pSource) override;
    // The entries.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The first entry whose package GUID equals both words of guid; null
    // when none.
    gcStreamedCinematicConfig* FindStreamedCinematic(cGUIDT<gcStreamedCinematic> const& guid) const;

    cBaseArrayT<gcStreamedCinematicConfig*> m_entries;
};
