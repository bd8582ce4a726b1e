#pragma once
// A record that holds one field of every form a block can store, in any
// order and number: the block target reads it, and its seed writer writes
// it. Its block (version 1) is a list of (u8 kind, value) pairs ended by a
// kind 0; the kinds are eBlockField. Version 2 is a version the reader does
// not know (it skips the block and fails); any other version too. Type id
// 1010 (ids from 1000 on are free for tests and tools).
#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cBaseArray.h"
#include "core/cGUID.h"
#include "core/cName.h"
#include "core/cStr.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

enum class eBlockField : uint8_t {
    End = 0,
    Bool,
    Char,
    UChar,
    Short,
    UShort,
    WideChar,
    Int,
    UInt,
    Float,
    Guid,
    BoolRun, // u16 count, then the values (the array forms of cReadBlock)
    CharRun,
    UCharRun,
    ShortRun,
    UShortRun,
    WideCharRun,
    IntRun,
    FloatRun,
    Text,          // cStr's 256 bytes
    Name,          // cName's 28 bytes
    UCharArray,    // cArray<unsigned char>: i32 count, elements
    ShortArray,    // cArray<short>
    WideCharArray, // cArray<char16_t>
    FloatArray,    // cArray<float>
    NameArray,     // cArray<cName>
    TextArrays,    // cArray<cArray<char>>
    Objects,       // cBaseArray: i32 count, a polymorphic member per slot
    Member,        // a polymorphic member (into the record's one member)
    SkippedMember, // a polymorphic member stepped over (SkipBase)
    Nested,        // a nested record of this class (its own block)
    SkipRest,      // the reader stops here and skips to the block's end
    Count
};

class FuzzBlockRecord : public cBase {
    C_TYPE(FuzzBlockRecord)

    static constexpr unsigned int s_nTypeId = 1010;

    explicit FuzzBlockRecord(cBase* pOwner);
    ~FuzzBlockRecord() override;
    FuzzBlockRecord(FuzzBlockRecord const&) = delete;
    FuzzBlockRecord& operator=(FuzzBlockRecord const&) = delete;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // A deep copy; members are copied with their own Copy.
    void AssignCopy(cBase const* pSource) override;

    // One stored field.
    struct sField : cPoolObject {
        eBlockField m_eKind = eBlockField::End;
        // Scalars, as the bits of their value.
        uint32_t m_nBits = 0;
        cGUID m_guid;
        // Runs: the count and the values' bits.
        cArray<uint32_t> m_run;
        cStr m_text;
        cName m_name;
        cArray<unsigned char> m_uchars;
        cArray<short> m_shorts;
        cArray<char16_t> m_wides;
        cArray<float> m_floats;
        cArray<cName> m_names;
        cArray<cArray<char>> m_texts;
        // Nested: owned.
        FuzzBlockRecord* m_pNested = nullptr;
        sField* m_pNext = nullptr;
    };

    // Appends a field of a kind (its values set by the caller) in the
    // record's pool; null when the pool is full.
    sField* AddField(eBlockField eKind);

    uint32_t m_nVersion = 1;
    sField* m_pFirst = nullptr;
    sField* m_pLast = nullptr;
    // The record's polymorphic member (owned, may be null) and its objects.
    cBase* m_pMember = nullptr;
    cBaseArray m_objects;
    // Whether AssignCopy could copy every member.
    bool m_bCopiedWhole = true;

private:
    void RemoveFields();
};

// The record's pool (1 MiB, free-list allocator), made on first use.
cMemPool* FuzzBlockPool();
