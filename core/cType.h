#pragma once
// The run-time record of one persistent class and the registry of all of them.
//
// Data files store a numeric type id to say which class an object is; record
// i of the registry describes type id i: how to create an object of the class,
// where its object files live and whether it is stored in files of its own.
// A record counts as registered when the id stored in it equals its index, so
// a blank record is free, except record 0 (id 0 is never used for a class).
//
// The records of the system's classes are constant data (core/cTypeTable):
// they hold their parent, folder, extension and flags before any code runs,
// and a class's registration only adds its creation function. Ids that no
// class of the system uses stay free for classes registered at run time.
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
    // A registered record as the class table holds it, without a creation
    // function; fields in their stored order.
    constexpr cType(uint32_t nFlags, uint32_t nTypeId, char const* pClassName, char const* pShortName,
                    char const* pDataDir, char const* pFileExt, cType const* pParent)
        : m_nFlags(nFlags), m_nTypeId(nTypeId), m_pClassName(pClassName), m_pShortName(pShortName),
          m_pDataDir(pDataDir), m_pFileExt(pFileExt), m_pParent(pParent)
    {
    }

    // Registers a class and returns its record; the arguments are class name,
    // short name (only cBase gives them), type id, parent record, creation
    // function, data folder and file extension (null: the parent's) and flags
    // (0: the parent's). A free id is filled from the arguments. An id that is
    // registered already (every class of the table is) keeps its values and
    // gains the creation function if it has none yet; the values given must
    // be the record's (asserted). Id 0 returns the blank record 0 unchanged,
    // and an id of 1,024 or more asserts and returns it too.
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
    // True from the start: the table is ready before any code runs.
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
