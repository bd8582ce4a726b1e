#pragma once
// References to one string of a string table, as scripts and data hold
// them, and the script text that gives the referenced string's text.
// References resolve anew at every use and cache nothing: outside a
// running script every one resolves to nothing, a fixed key included.
//
//   gcDesiredStringHelper: where the string comes from (a fixed text key,
//       or a string or string table the running event carries).
//   gcDesiredString (533): that source, or an accessor naming a string
//       table, moved by a computed offset.
//   gcStringTableValue (379): the text of the referenced string.
//
// File blocks:
// - the key source, a nested block of version 1 (not examined on reading):
//   the primary (s32), the table's reference record, the string's
//   sub-handle (u32).
// - gcDesiredString, version 1 (read: exactly 1): the reference base block
//   (gcDesiredObject), the key source, the offset slot (gcDesiredValue).
//   Owners that stored the reference inline before it had a block of its
//   own hold, in place of that block: the table's reference record, the
//   sub-handle (u32) and the offset slot; the primary is then the fixed key.
// - gcStringTableValue, version 3 (read: 2 and 3): the string value block,
//   then the reference's block (version 2: the inline form).
#include "core/cTypeRegistration.h"
#include "script/gcDesiredObject.h"
#include "script/gcLValue.h"
#include "script/gcStringTable.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;

// Appends a text key's name: the table's handle name (cHandle::GetName),
// then, when the table resolves and the string is found, "." and the
// string's name. bDetail adds, when the table resolves and the string is
// not found, ".<none>" for a sub-handle of 0 and ".???" for any other.
void gcAppendStringKeyText(char* pBuffer, gcStringKey const& key, bool bDetail);

class gcDesiredStringHelper {
public:
    using gcPrimary = gcDesiredObjectHelper::gcPrimary;

    // The string the primary gives with nOffset, or null. Null whenever no
    // script runs; the fixed key gives its table's string nOffset places
    // after the keyed one; an event object that is a string is the result
    // (the offset ignored); one that is a string table gives its string at
    // position nOffset (possibly an empty slot). The flag changes nothing.
    gcString* GetString(int nOffset, bool bValidate) const;

    // The key-source block nested inside outer.
    void Write(cWriteBlock& outer) const;
    // Reads that block from inside outer, its version untested; handles
    // resolve in the factory of pPool.
    void Read(cReadBlock& outer, cMemPool* pPool);
    // Appends "???" for a primary other than the fixed key; else the key's
    // name, the table's handle name alone when the string is not found.
    void GetText(char* pBuffer) const;

    int32_t m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    // The string of PrimaryHandle.
    gcStringKey m_key;
};

class gcDesiredString : public gcDesiredObject {
    // Type id 533, parent gcDesiredObject, created by New.
    C_TYPE(gcDesiredString)

public:
    // The fixed key {0, 0}, no accessor, no offset.
    explicit gcDesiredString(cBase* pOwner) : gcDesiredObject(pOwner), m_offset(this) {}
    // The accessor and the offset become copies of the source's, in the
    // pool that owns this reference; the key source is copied.
    gcDesiredString& operator=(gcDesiredString const& source);

    void Write(cFile& file) const override;
    // Exactly version 1 with a readable base block; else skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Reads the reference from its owner's block: its own block when the
    // owner's version is nMinVersion or more, else the inline form. False
    // when the read fails.
    bool ReadHandle(cReadBlock& owner, unsigned int nMinVersion);
    void AssignCopy(cBase const* pSource) override;
    // The reference and its accessor, the fixed key's table, the offset.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The string: the offset value is evaluated first (truncated toward
    // zero, 0 without one); with an accessor, the string at that position
    // of the table it names (null outside the table); else the key source's
    // string with that offset.
    gcString* Get(bool bValidate) const;
    cBase* GetObject(bool bValidate) const override { return Get(bValidate); }
    // The key source's text (nothing with an accessor), then " + " and the
    // offset value's text when there is one.
    void GetText(char* pBuffer) const override;
    cType const* GetDesiredType() const override { return gcString::Type(); }

    gcDesiredStringHelper m_source;
    // The optional offset, in strings.
    gcDesiredValue m_offset;
};

class gcStringTableValue : public gcStringValue {
    // Type id 379, parent gcStringValue, created by New.
    C_TYPE(gcStringTableValue)

public:
    using gcStringValue::Get;

    explicit gcStringTableValue(cBase* pOwner) : gcStringValue(pOwner), m_string(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The reference's name.
    void GetName(char* pBuffer) const override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the embedded reference's walk.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The referenced string's text, cut to nCapacity - 1 characters; the
    // empty text without a string or a text.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // {the string's table (0 when its parent is not a table), its
    // sub-handle}; {0, 0} without a string.
    void Get(gcStringKey* pEntry) const override;

    gcDesiredString m_string;
};
