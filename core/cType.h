#pragma once
// The run-time record of one persistent class and the registry of all of them.
//
// Data files store a numeric type id to say which class an object is; record
// i of the registry describes type id i: how to create an object of the class,
// where its object files live and whether it is stored in files of its own.
// A record counts as registered when the id stored in it equals its index, so
// a blank record is free, except record 0 (id 0 is never used for a class).
//
// The table is constant-initialised static storage: classes register from
// static initialisers of any source file, in any order, and the table has no
// constructor of its own that could run after them and wipe their records.
#include <cstdint>

class cBase;
class cMemPool;

// Creates an object of exactly one class in a pool (first argument), owned by
// the second argument; null when the pool gives no memory.
using cNewFunc = cBase* (*)(cMemPool*, cBase*);

class cType {
public:
    // Number of records; registered ids lie between 1 and 1,023.
    static constexpr unsigned int s_nNumTypes = 1024;

    // Type flag bit 0: objects of the class are stored one per file of their
    // own. The other bits (2, 4, 8, 128) are stored and inherited only.
    static constexpr uint32_t s_nExternalFlag = 0x1;

    // A blank record: id 0, no names, no creation function, no parent.
    constexpr cType() = default;

    // Registers the type id if it is free (the first registration of an id
    // wins) and returns its record (record 0, unchanged, for an id of 1,024
    // or more, which no class uses); the arguments are class name, short name
    // (only cBase gives them), type id, parent record, creation function, data
    // folder and file extension (null: the parent's) and flags (0: the
    // parent's).
    static cType const* InitializeType(char const* pClassName, char const* pShortName, unsigned int nTypeId,
                                 cType const* pParent, cNewFunc pNewFunc, char const* pDataDir,
                                 char const* pFileExt, unsigned int nFlags);

    // Fills this record from the same arguments, inheriting from the parent
    // what they leave out.
    void Initialize(char const* pClassName, char const* pShortName, unsigned int nTypeId, cType const* pParent,
                    cNewFunc pNewFunc, char const* pDataDir, char const* pFileExt, unsigned int nFlags);

    // True when pType is this record or one of its ancestors; false for null.
    bool IsDerivedFrom(cType const* pType) const;

    // The record of the base class; null for cBase and for blank records.
    cType const* GetParentType() const { return m_pParent; }

    uint32_t GetFlags() const { return m_nFlags; }
    uint32_t GetTypeId() const { return m_nTypeId; }
    char const* GetClassName() const { return m_pClassName; }
    char const* GetShortName() const { return m_pShortName; }
    cNewFunc GetNewFunc() const { return m_pNewFunc; }
    char const* GetDataDir() const { return m_pDataDir; }
    char const* GetFileExt() const { return m_pFileExt; }

    // The registry: s_nNumTypes records indexed by type id. Ids read from
    // data files are tested against s_nNumTypes before the table is indexed.
    static cType* s_types;
    // Set by the first registration.
    static bool s_bInitialized;

private:
    uint32_t m_nFlags = 0;
    uint32_t m_nTypeId = 0;
    char const* m_pClassName = nullptr;
    char const* m_pShortName = nullptr;
    cNewFunc m_pNewFunc = nullptr;
    char const* m_pDataDir = nullptr;
    char const* m_pFileExt = nullptr;
    cType const* m_pParent = nullptr;
};
