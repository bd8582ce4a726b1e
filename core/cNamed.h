#pragma once
// A persistent object with a name (at most 19 characters, see cName).
//
// Record: one block of version 1 holding the name's 28-byte block form, so
// a named record is 44 bytes with its block frame.
#include "core/cBase.h"
#include "core/cName.h"
#include "core/cTypeRegistration.h"

class cNamed : public cBase {
    // Type id 2, parent cBase, created by New, no folder, no extension, flags 0.
    C_TYPE(cNamed)

    // An empty name.
    explicit cNamed(cBase* pOwner = nullptr) : cBase(pOwner) {}
    ~cNamed() override = default;

    // Copies the name only; the owner stays.
    cNamed& operator=(cNamed const& source);

    // The named record: a block of version 1 holding the name.
    void Write(cFile& file) const override;
    // Reads the named record: version 1 gives the name, OnNameChanged and
    // true; any other version is skipped and gives false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name's text, terminator included, into the buffer (at least
    // 20 characters).
    void GetName(char* pBuffer) const override;
    // Slot 12: copies the name of a named source; a source that is not a
    // named object is a programmer error and copies nothing.
    void AssignCopy(cBase const* pSource) override;
    // Slot 13: called after the name has been read or generated; nothing
    // here.
    virtual void OnNameChanged();

    // The name's text.
    char const* GetName() const { return m_name.Get(); }
    cName const& GetNameRecord() const { return m_name; }
    // Replaces the name (a reader giving a placeholder its stored name);
    // OnNameChanged is not called.
    void SetName(cName const& name) { m_name = name; }

    // Names the object after pBase: its trailing decimal digits dropped, at
    // most 17 characters of the rest kept, and two random digits appended
    // ("Crate12" may give "Crate07"); then OnNameChanged.
    void GenerateName(char const* pBase);

protected:
    cName m_name;
};
