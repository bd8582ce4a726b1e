#pragma once
// A named object with a persistent identity: its GUID, its flags, the
// object manager's handle by which the rest of the system refers to it, its
// places in its group's member ring and in the manager's key ring, and the
// size of the memory block it was loaded into.
//
// Objects of external classes (type flag 0x1) live in files of their own,
// named after the GUID below the class's data folder, optionally below the
// platform folder ("gc") and the text language's folder ("eng", "fre", ...):
//   <data dir>/<class dir>/[gc/][fre/]0000001A0000002B.<ext>
// An object file, inside the file frame (header, trailer):
//   outer block, version 1
//     header block, version 2: position u32, save stamp u32, GUID (2 x u32),
//       name (28 bytes), type id u32, user data u32, block size u32
//     the object's record (its Write)
//     dependency block, version 1: only in files written for target
//       platform 0, never for this console's files (platform id 8)
#include "core/cGUID.h"
#include "core/cName.h"
#include "core/cNamed.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cFilename;
class cGroup;
class cManager;
class cStr;

class cObject : public cNamed {
public:
    // Object flags (the 16-bit field).
    enum : uint16_t {
        FLAG_FROM_PACK = 0x0001,      // the current data came from a pack
        FLAG_PLATFORM = 0x0002,       // the file lies below the platform folder
        FLAG_KEEP = 0x0004,           // kept with its group: the group writes it
        FLAG_NOT_LOADED = 0x0008,     // a placeholder or a failed load: never saved, not editable
        FLAG_LOADED = 0x0010,         // a load was attempted (also when it failed)
        FLAG_NOT_EDITABLE = 0x0020,   // stored in the record
        FLAG_MAP_RECORD = 0x0040,     // stored in the record; carried by operator=
        FLAG_LANGUAGE = 0x0080,       // the file lies below the language folder
        FLAG_LANGUAGE_DATA = 0x0100,  // the companion file lies below a language folder
        FLAG_REFERENCE_MARKS = 0xFE00 // one bit per user of the reference walk
    };
    // The flags that the object record stores.
    static constexpr uint16_t s_nStoredFlags = FLAG_NOT_EDITABLE | FLAG_MAP_RECORD;

    // What an object file's header tells without loading the object. A
    // default-constructed one is cleared.
    struct cFileInfo {
        cGUID m_guid;
        cName m_name;
        uint32_t m_nTypeId = 0;
        uint16_t m_nSaveStamp = 0;
        uint32_t m_nBlockSize = 0;
        uint32_t m_nUserData = 0;
    };

    // A place in a circular doubly linked ring of objects; both links are
    // null while the object is in no ring.
    struct cRingLinks {
        cObject* m_pNext = nullptr;
        cObject* m_pPrev = nullptr;
    };

    // Type id 3, parent cNamed, abstract, no folder, no extension, flags 0.
    C_ABSTRACT_TYPE(cObject)

    // Owned by pOwner; empty name, null GUID, every other field 0.
    explicit cObject(cBase* pOwner);
    // A registered object leaves its group's ring and the object manager.
    ~cObject() override;

    // Copies the name and adds the source's FLAG_MAP_RECORD; nothing else.
    cObject& operator=(cObject const& source);

    // A copy made by the factory of pPool (its factory link) under a new
    // GUID, in that factory's group for the class; pOwner is not used. Null
    // when pPool is null or has no factory, or the factory cannot copy.
    cBase* Copy(cMemPool* pPool, cBase* pOwner) const override;
    // Nothing.
    void SetDirty() override {}
    // False for FLAG_NOT_EDITABLE, FLAG_NOT_LOADED or a class that is not
    // external; else whether the file system can write the object's file.
    bool IsEditable() const override;
    // The object record: a block of version 2 holding the named record and
    // the flags that s_nStoredFlags keeps, as a u16.
    void Write(cFile& file) const override;
    // Reads versions 1 and 2 (flags from version 2 on, ORed in whole over
    // the flags without s_nStoredFlags); FLAG_FROM_PACK when the file is a
    // pack. Another version, or a named record that fails, is skipped: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // cBase's visit, then, when registered, the mask's bits inside
    // FLAG_REFERENCE_MARKS join the flags.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Slot 14: writes the object's own file. True without writing for
    // FLAG_NOT_LOADED; false when the file cannot be created (always on
    // the console's disc).
    virtual bool Save();
    // Slot 15: reads the object's own file: false when it cannot be opened
    // (nothing changes), else the record's result; a damaged file counts as
    // a failed record. Every attempt that opens the file takes the header's
    // save stamp and sets FLAG_LOADED.
    virtual bool Load();
    // Slot 16: the path of the n-th raw companion file (nothing here).
    virtual void GetExternalDependency(int nIndex, cFilename* pPath) const;
    // Slot 17: the number of raw companion files (0 here).
    virtual int GetNumExternalDependencies() const;
    // Slot 18: the user data stored in the file header (0 here).
    virtual uint32_t GetUserData() const;

    // The object's file name (BuildFilename with its class, its GUID,
    // FLAG_PLATFORM and FLAG_LANGUAGE).
    void GetFilename(cStr* pName) const;
    // The same with the data directory left out.
    void GetRelativeFilename(cStr* pName) const;
    // Writes the header block with a new save stamp; returns the absolute
    // position of its first field.
    unsigned int WriteHeader(cFile& file);
    // Whether the flags carry a bit of nMask inside FLAG_REFERENCE_MARKS.
    bool WasReferenceVisited(unsigned int nMask) const;
    // Records the outcome of a load attempt: FLAG_LOADED, and FLAG_NOT_LOADED
    // set when the object's data could not be read and cleared when it was.
    void SetLoadResult(bool bLoaded);

    // Reads a header block into the file information; a header of version
    // 1 leaves the block size as it was.
    static void ReadHeader(cFile& file, cFileInfo* pInfo);
    // The header of the object file at pPath; false when the file cannot be
    // opened or its header cannot be read.
    static bool GetFileInfo(char const* pPath, cFileInfo* pInfo);
    // The file name of an object of a class and GUID, below the platform
    // folder and the text language's folder when asked.
    static void BuildFilename(cType const* pType, cGUID const& guid, bool bPlatform, bool bLanguage, cStr* pName);
    // The localized file name of a factory of a class and GUID:
    // <data dir>/<class dir>/<language>/<GUID>.loc.
    static void GetLocalizedFilename(cType const* pType, cGUID const& guid, cStr* pName);
    // Sets the name to the GUID's 16-character text and returns true; the
    // class and the flags are not used.
    static bool GetNameFromGUID(cGUID const& guid, cType const* pType, bool bPlatform, bool bLanguage, cName* pName);
    // Whether pObject goes away when pPool is reset (its address lies in the
    // pool's arena, unless the pool is retired) or when a clean pass releases
    // nMask (the reference marks of pObject, or of its first owner that is
    // an object, are set and all inside nMask).
    static bool WillBeDeleted(cBase const* pObject, cMemPool const* pPool, unsigned int nMask);

    cGUID const& GetGUID() const { return m_guid; }
    // Before registration only: the manager files the object by its GUID.
    void SetGUID(cGUID const& guid);
    uint16_t GetFlags() const { return m_nFlags; }
    void SetFlags(uint16_t nFlags) { m_nFlags = nFlags; }
    uint16_t GetSaveStamp() const { return m_nSaveStamp; }
    // Bytes of the memory block the object was loaded into.
    uint32_t GetBlockSize() const { return m_nBlockSize; }
    void SetBlockSize(uint32_t nSize) { m_nBlockSize = nSize; }
    // The object manager's handle; 0 while not registered.
    uint32_t GetHandle() const { return m_nHandle; }
    // The next and previous members of the group's ring.
    cRingLinks const& GetGroupLinks() const { return m_groupLinks; }

private:
    friend class cGroup;
    friend class cManager;

    // Joins the ring at rpHead at its tail (a first member becomes the head
    // and its own neighbours), through the links named by pLinks.
    static void JoinRing(cObject*& rpHead, cObject* pObject, cRingLinks cObject::*pLinks);
    // Leaves the ring, when the object is in one: the head moves on when it
    // is the object, and a ring of one becomes empty.
    static void LeaveRing(cObject*& rpHead, cObject* pObject, cRingLinks cObject::*pLinks);

    cGUID m_guid;
    uint16_t m_nFlags;
    uint16_t m_nSaveStamp;
    uint32_t m_nBlockSize;
    uint32_t m_nHandle;
    cRingLinks m_groupLinks;
    cRingLinks m_keyLinks;
};
