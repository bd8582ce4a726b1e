#pragma once
// References to enumeration entries, as scripts and data hold them: where
// the key comes from when the script runs (a fixed key, a key the running
// script's stack data carries, or the enumeration of an object the event
// carries), optionally replaced by its enumeration's first or last entry
// and moved by a computed offset; and the script value that gives the
// referenced entry's index. References resolve anew at every use and cache
// nothing.
//
// File blocks:
// - the key source (gcDesiredEnumerationEntryHelper), a nested block of
//   version 1 (not examined on reading): kind (i8), selector (i8), the key
//   (the enumeration's reference record, the entry word as u32).
// - gcDesiredEnumerationEntry, version 5: the key source, then the offset
//   slot (gcDesiredValue). Versions 3 and 4 hold the key source inline
//   instead: a u32 whose low byte is the kind (selector 0), the reference
//   record, the entry word. Versions 3 to 5 are read.
// - gcValEnumerationEntry, version 1: the value block, then the
//   reference's block.
// A key read to an enumeration with FLAG_CLEAR_MAGIC is normalised to
// magic 1 (bits 16 to 30 of the entry word cleared, bit 16 set), whatever
// word was stored, 0 included: such enumerations are built at start-up, so
// stored magics are of another run.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;

// Where a reference's key comes from, and which entry of its enumeration.
class gcDesiredEnumerationEntryHelper {
public:
    // Kinds: the source of the key.
    enum : int8_t {
        KIND_NONE = 0,          // {0, 0}
        KIND_FIXED = 1,         // the stored key
        KIND_STACK_KEY_1 = 2,   // the running script's first enumeration-key slot
        KIND_STACK_KEY_2 = 3,   // its second
        KIND_INITIATOR = 4,     // the event's initiator object
        KIND_PARTICIPANT_1 = 5, // its participants 1 to 3: 5 to 7
        KIND_TEMP_OBJECT_1 = 8, // the stack data's temporary objects 1 to 5: 8 to 12
        KIND_TEMP_OBJECT_5 = 12,
    };
    // Selectors: 0 keeps the key; 1 takes its enumeration's first entry;
    // any other value its last.
    enum : int8_t {
        SELECT_KEY = 0,
        SELECT_FIRST = 1,
    };

    // The key the kind and selector give (Kinds): an object kind gives
    // {its handle, 0} when the object is an enumeration, else {0, 0}; the
    // script kinds give {0, 0} when no script runs. A selector other than 0
    // then replaces a key whose enumeration resolves with that
    // enumeration's Get of index 0 (selector 1) or of its size - 1.
    void Get(gcEnumerationKey* pKey) const;

    // The key-source record as a nested block inside outer.
    void Write(cWriteBlock& outer) const;
    // Reads the key source from the owner's block: the nested record when
    // the block's version is nMinVersion or more, else the inline form;
    // then normalises a key of a clear-magic enumeration. Handles resolve in
    // the factory of the pool that owns this key source.
    void ReadHandle(cReadBlock& block, unsigned int nMinVersion);
    // Appends the display text: "???" for a kind other than 1 (".???" after
    // it with a selector); for the fixed key the enumeration's name as its
    // handle gives it, then, when it resolves, "." and the entry's name,
    // "<%i>" with the index of an indexed one, "???" for a word that is not
    // valid, or "<any>" (bAnyForNone) or "<none>" for a word of 0; with a
    // selector ".???" follows the name instead.
    void GetText(char* pBuffer, bool bAnyForNone) const;

    int8_t m_nKind = KIND_FIXED;
    int8_t m_nSelector = SELECT_KEY;
    // The key of KIND_FIXED.
    gcEnumerationKey m_key;
};

class gcDesiredEnumerationEntry : public cBase {
    // Type id 421, parent cBase, created by New.
    C_TYPE(gcDesiredEnumerationEntry)

public:
    // A fixed key of {0, 0}, no offset.
    explicit gcDesiredEnumerationEntry(cBase* pOwner) : cBase(pOwner), m_offset(this) {}
    // Copies the key source; the offset becomes a copy of the source's, in
    // the pool that owns this reference (empty when the source has none).
    gcDesiredEnumerationEntry& operator=(gcDesiredEnumerationEntry const& source);

    void Write(cFile& file) const override;
    // Versions 3 to 5; another version skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Reads this reference's block from the file of the owner's block, in
    // the pool that owns the reference.
    bool Read(cReadBlock& owner);
    void AssignCopy(cBase const* pSource) override;
    // The reference, the fixed key's enumeration and the offset value.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The key every user resolves the reference to: {0, 0} for kind 0 (the
    // offset is not evaluated); otherwise the key source's key, moved by the
    // offset value (truncated toward zero) through its enumeration's
    // GetSubObjectHandle, {0, 0} when that enumeration does not resolve.
    void Get(gcEnumerationKey* pKey) const;
    // Appends the key source's text, then " + " and the offset value's
    // rendering when there is one.
    void GetText(char* pBuffer, bool bAnyForNone) const;
    // For an optional enumeration part after other text: false, appending
    // nothing, for kind 0 and for a fixed key (selector 0) that is not
    // valid; else appends ", " (bSeparator), "Enum=" (bPrefix) and GetText
    // with "<none>" for none, and returns true.
    bool GetTextEx(char* pBuffer, bool bSeparator, bool bPrefix) const;

    gcDesiredEnumerationEntryHelper m_source;
    // The optional offset, in entries.
    gcDesiredValue m_offset;
};

class gcValEnumerationEntry : public gcValue {
    // Type id 341, parent gcValue, created by New.
    C_TYPE(gcValEnumerationEntry)

public:
    explicit gcValEnumerationEntry(cBase* pOwner) : gcValue(pOwner), m_entry(this) {}

    void Write(cFile& file) const override;
    // Exactly version 1 holding a valid value block; else skips: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    // The value, then the embedded reference's walk.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The index of the referenced entry when its key is valid, else -1.
    float Evaluate() const override;
    // The reference's text, "<none>" for none.
    void GetText(char* pBuffer) const override;

    gcDesiredEnumerationEntry m_entry;
};
