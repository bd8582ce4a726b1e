#pragma once
// An object that owns the run-time objects of one loadable unit of content
// (the game, a map, a region, a loading screen, a streamed cinematic)
// through typed groups, one group per managed class. Objects are created,
// loaded, copied and found through the factory by type and GUID. The
// concrete factories (the game framework's) create their groups in their
// constructors, record themselves as the factory of their pool, and delete
// their groups with DeleteGroups before they end.
//
// Factory file: the object file of the factory (cObject.h) whose record is
// the concrete factory's block holding the factory record (a block of
// version 1 holding the cObject record), the groups section and the
// concrete factory's own fields. Groups section, raw inside that block,
// big-endian:
//   count            i32   the length of the factory's group array
//   count times:     u8    1 when the slot held a group, 0 when null
//                    u32   the group's own class id (only when present)
//                          the group's record (only when present)
// Stored groups are matched to the factory's array by position: a stored
// group that does not match the group at the current position (another
// class, another pool, or no group there) is skipped whole and the position
// stays, so the next stored group is tried against the same group.
//
// Localized file (<data dir>/<class dir>/<language>/<GUID>.loc): the file
// header, then one block of (byte not 0, group part) pairs ended by a byte
// 0; each group part is cGroup::ReadLocalized's block.
//
// Threads: the loader thread searches a factory's groups (and, through the
// parent chain, its parents') and adds members while the main thread adds
// and removes members of the same groups. Every group operation that adds,
// removes, searches or walks members holds the group lock of the factory
// that owns the group, and a clean holds it throughout; a search of the
// parents takes each parent's lock in turn, never two at once, so that a
// clean (parent first, then its contained factories) cannot deadlock with
// it. The lock is recursive: a member's destructor run by a clean leaves its
// group under the lock the clean holds.
#include "core/cLock.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class cGroup;
class cReadBlock;
class cWriteBlock;

class cFactory : public cObject {
public:
    // Factory flags bit 0: objects that live in this factory's pool may be
    // embedded into packs written from other pools.
    static constexpr uint32_t s_nEmbedInPacksFlag = 0x1;
    // The mark mask every concrete factory starts with.
    static constexpr uint32_t s_nDefaultMarkMask = 0x0800;

    // Type id 5, parent cObject, abstract.
    C_ABSTRACT_TYPE(cFactory)

    // No constructor of its own: a concrete factory sets both fields in
    // its constructor.
    using cObject::cObject;
    // The concrete factory has deleted its groups (DeleteGroups); every
    // pool that names this factory (its own, its companions, the pools it
    // took for its content) forgets it, since they outlive it.
    ~cFactory() override;
    // Copies the cObject part, then both fields.
    cFactory& operator=(cFactory const& source);

    // The factory record: a block of version 1 holding the cObject record.
    void Write(cFile& file) const override;
    // Reads the factory record: version 1 only; another version, or a
    // cObject record that fails, moves to the block's end and gives false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part (the visitor, then the factory's own mark when it is
    // registered), then every group in array order.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // The factory's pool takes the factory's name and its CRC-32 as hash.
    void OnNameChanged() override;
    // Reads the localized file, then the factory's own file; the result is
    // the latter's. When the own file replaces the groups' members (it is
    // not a pack), the groups are emptied before the localized file adds
    // its objects, so that those survive for the own file to refer to.
    bool Load() override;

    // Slot 19: whether a type that none of this factory's groups manages is
    // looked up, created and loaded in the parent factory (false here).
    virtual bool AllowParentCreate() const;
    // Slot 20: the factory's array of group pointers (entries may be null;
    // the array belongs to the factory and its slots may be cleared through
    // it) and its length in *pCount.
    virtual cGroup** GetGroups(int* pCount) = 0;
    // Slot 21: the factories this one contains (entries may be null) and
    // their count in *pCount; none here.
    virtual cFactory** GetContainedFactories(int* pCount);
    // Slot 22: full clean with the factory's own mark mask: every mark on
    // the factory, its members and its contained factories is cleared, what
    // the factory and its contained factories reach is marked, and (unless
    // bKeep) the members of external groups left unmarked are deleted; the
    // contained factories are cleaned with deletion either way.
    virtual void Clean(bool bKeep);

    // The group that manages the type or a class it derives from, the first
    // in array order, here or, when AllowParentCreate, in a parent factory;
    // null when none.
    cGroup* FindGroup(cType const* pType);
    // The member of that type's group with the GUID; with bParents the
    // parent factories are searched too. Null when none.
    cObject* FindObject(cType const* pType, cGUID const& guid, bool bParents) const;
    // Creates the object in its group, inside a block allocation of
    // nBlockSize bytes in the group's pool, and reads it from pFile (at its
    // position) when that is a pack or the class is not external, else
    // loads it from its own file. The object is flagged FLAG_LOADED, and
    // FLAG_NOT_LOADED when it could not be read (also a failed inline read);
    // its block size becomes the bytes the block counted. Null when no group
    // manages the type or the object cannot be created (the block is given
    // back).
    cObject* LoadObject(cType const* pType, cGUID const& guid, unsigned int nBlockSize, cFile* pFile, bool bKeep);
    // Creates an empty object in its group, inside a block allocation of
    // nBlockSize bytes when that is not 0, else outside any block the caller
    // has current (in ordinary chunks); neither read nor flagged loaded.
    // Null when no group manages the type or it cannot be created (the block
    // is given back).
    cObject* CreateObject(cType const* pType, cGUID const& guid, bool bPlatform, unsigned int nBlockSize, bool bKeep);
    // A copy of pSource under guid, made by the group of its class; null
    // when no group manages the class or the copy cannot be made.
    cObject* CopyObject(cObject const* pSource, cGUID const& guid);
    // The groups section of a factory file (see above).
    void WriteGroups(cWriteBlock& block) const;
    // Reads a groups section into the groups that live in pPool. When the
    // file is not a pack the groups are emptied first (unless Load has done
    // so); exactly the stored count of entries is consumed. A damaged
    // section fails the file.
    void ReadGroups(cReadBlock& block, cMemPool* pPool);
    // Deletes every group and clears its slot.
    void DeleteGroups();
    // Reads the factory's localized file (its class, GUID and the current
    // text language); a missing file is not an error.
    void LoadLocalized();
    // Reads the localized file at pPath into the groups of the factory of
    // this factory's pool.
    void LoadLocalized(char const* pPath);

    // The first owner up the owner chain, starting with the owner, that is
    // a factory; null when none.
    cFactory* GetParentFactory() const { return GetParentFactory(this); }
    static cFactory* GetParentFactory(cBase const* pObject);

    // Clears the mask's reference marks on the factory, every member of its
    // groups and, recursively, its contained factories.
    void ClearVisitedReferences(unsigned int nMask);
    // Marks with nMask what the factory reaches (a walk for cleaning), then
    // the same for every contained factory, depth first.
    void MarkForClean(unsigned int nMask);
    // Deletes the unmarked members of the external groups of the contained
    // factories (recursively, never keeping), then of this factory's unless
    // bKeep; no marks are taken off.
    void DeleteMarkedForClean(unsigned int nMask, bool bKeep);
    // cGroup::Clean with nMask and bKeep on every group of this factory
    // (contained factories are not visited). Always true.
    bool CleanGroups(unsigned int nMask, bool bKeep);

    // The lock of this factory's groups (see above).
    cLock& GetGroupLock() const { return m_groupLock; }

    uint32_t GetFactoryFlags() const { return m_nFactoryFlags; }
    // The reference mark of this factory's clean pass (one of 0x0200 to
    // 0x8000); the map gives each region it loads its own.
    uint32_t GetMarkMask() const { return m_nMarkMask; }
    void SetMarkMask(uint32_t nMask) { m_nMarkMask = nMask; }

protected:
    // Bit 0: s_nEmbedInPacksFlag.
    uint32_t m_nFactoryFlags = 0;
    // The reference-mark bit that this factory's clean pass uses.
    uint32_t m_nMarkMask = 0;

private:
    // Empties every group.
    void RemoveAllMembers();

    // Set while Load reads the factory's own file after it emptied the
    // groups itself: ReadGroups then leaves the localized members alone.
    bool m_bGroupsEmptied = false;
    // Held by the group operations on members (see above).
    mutable cLock m_groupLock;
};
