// The file form of a handle: the reference record that an object writes into
// its block for every handle it holds, and its reader, which restores a live
// handle by finding, loading or creating the referenced object in the
// factory of the pool being loaded.
//
// Record, raw fields inside the enclosing block, big-endian, no alignment:
//   type id     i16   the referenced object's class; -1 for none
//   version     u16   1
//   GUID        2 x u32                 (type id not negative)
//   block size  u32                     (version 1 or later)
//   name        28 bytes, cName's block form (the file is not a pack)
//   embed       u8                      (type id not negative)
//   object      the object's own record (embed 1 and stored inline)
// A handle that does not resolve is stored as FF FF FF FF and nothing else.
//
// The embed byte, by the first rule that applies:
//   not a pack, external class         1, no record (the object has a file)
//   not new in this file               0
//   a pack, another pool, and the factory of the object's pool does not
//     let its objects be embedded      0
//   localized object (FLAG_LANGUAGE or FLAG_LANGUAGE_DATA) and the file's
//     pack-localized setting off       0
//   same pool or external              1, the record follows
//   otherwise                          0
// An object is new in a file when the file keeps a written-object list and
// the object enters it here; without a list nothing is new, so only the
// external objects of files that are not packs carry embed 1.
#include "core/cHandle.h"

#include "core/cFactory.h"
#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cName.h"
#include "core/cOwnFileLoad.h"
#include "core/cReadBlock.h"
#include "core/cType.h"
#include "core/cWriteBlock.h"

#include <optional>

namespace {

constexpr unsigned short kRecordVersion = 1;
// The record version from which the block size is stored.
constexpr unsigned short kBlockSizeVersion = 1;
constexpr short kNullTypeId = -1;
constexpr unsigned short kNullVersion = 0xFFFF;

bool IsExternal(cType const* pType) { return (pType->GetFlags() & cType::s_nExternalFlag) != 0; }

// Whether objects of the pool's factory may be embedded into packs written
// from other pools; a pool without a factory does not allow it.
bool PoolAllowsEmbedding(cMemPool const* pPool)
{
    cFactory const* pFactory = pPool ? pPool->GetFactory() : nullptr;
    return pFactory && (pFactory->GetFactoryFlags() & cFactory::s_nEmbedInPacksFlag);
}

// The embed rules (see the top of this file).
bool EmbedsRecord(cFile const& file, cObject const* pObject, bool bNew, cMemPool const* pHolderPool)
{
    bool const bPack = file.IsPack();
    bool const bExternal = IsExternal(pObject->GetType());
    cMemPool const* pObjectPool = cMemPool::GetPoolFromPtr(pObject);
    bool const bSamePool = pObjectPool && pObjectPool == pHolderPool;
    if (!bNew)
        return false;
    if (bPack && !bSamePool && !PoolAllowsEmbedding(pObjectPool))
        return false;
    if ((pObject->GetFlags() & (cObject::FLAG_LANGUAGE | cObject::FLAG_LANGUAGE_DATA)) && !file.IsPackLocalized())
        return false;
    return bSamePool || bExternal;
}

void WriteRecord(cWriteBlock& block, cObject* pObject, cMemPool const* pHolderPool)
{
    if (!pObject) {
        block.Write(kNullTypeId);
        block.Write(kNullVersion);
        return;
    }
    cFile& file = block.GetFile();
    block.Write(static_cast<short>(pObject->GetType()->GetTypeId()));
    block.Write(kRecordVersion);
    block.Write(pObject->GetGUID());
    block.Write(static_cast<unsigned int>(pObject->GetBlockSize()));
    if (!file.IsPack())
        pObject->GetNameRecord().Write(block);
    bool const bNew = file.EnterWrittenObject(pObject);
    if (!file.IsPack() && IsExternal(pObject->GetType())) {
        block.Write(static_cast<unsigned char>(1));
        return;
    }
    bool const bEmbed = EmbedsRecord(file, pObject, bNew, pHolderPool);
    block.Write(static_cast<unsigned char>(bEmbed ? 1 : 0));
    if (bEmbed)
        pObject->Write(file);
}

// Steps over the referenced object's inline record: its header, to its end
// offset, its end marker.
void SkipInlineRecord(cFile& file) { cReadBlock(file, 0, true).Skip(); }

} // namespace

void cHandle::Write(cWriteBlock& block) const { WriteRecord(block, Get(), cMemPool::GetPoolFromPtr(this)); }

void cHandle::Write(cWriteBlock& block, void const* pHolder) const
{
    WriteRecord(block, Get(), cMemPool::GetPoolFromPtr(pHolder));
}

void cHandle::Read(cReadBlock& block, cMemPool* pPool)
{
    cFile& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    short nTypeId = 0;
    unsigned short nVersion = 0;
    block.Read(nTypeId);
    block.Read(nVersion);
    if (nTypeId < 0)
        return;
    if (static_cast<unsigned int>(nTypeId) >= cType::s_nNumTypes) {
        // No class can have such an id, so whether the object's record
        // follows is unknowable: the enclosing record cannot be read on.
        file.SetFailed();
        block.Skip();
        return;
    }
    cGUID guid;
    block.Read(guid);
    unsigned int nBlockSize = 0;
    if (nVersion >= kBlockSizeVersion)
        block.Read(nBlockSize);
    bool const bPack = file.IsPack();
    cName name;
    if (!bPack)
        name.Read(block);
    unsigned char nEmbed = 0;
    block.Read(nEmbed);
    if (file.GetFailureCount() != nFailures)
        return;

    cFactory* pFactory = pPool ? pPool->GetFactory() : nullptr;
    cType const* pType = &cType::s_types[nTypeId];
    bool const bLocal = bPack || !IsExternal(pType);
    cObject* pObject = pFactory ? pFactory->FindObject(pType, guid, true) : nullptr;
    bool bCreated = false;
    if (pObject) {
        // Never read a second time: it keeps its name and data. An object
        // whose own file could not be opened for want of a slot is loaded
        // now, outside the block of the object being read.
        if (nEmbed == 1 && bLocal) {
            SkipInlineRecord(file);
        } else if (nEmbed == 1 && cIsOwnFileLoadWaiting(*pObject)) {
            std::optional<cMemBlockSuspend> suspend;
            if (cMemPool* pObjectPool = cMemPool::GetPoolFromPtr(pObject))
                suspend.emplace(pObjectPool);
            cLoadOwnFile(*pObject);
        }
    } else if (nEmbed == 1) {
        if (pFactory && (!bPack || nBlockSize != 0))
            pObject = pFactory->LoadObject(pType, guid, nBlockSize, &file, false);
        if (!pObject && bLocal)
            SkipInlineRecord(file);
        bCreated = pObject != nullptr;
    } else if (nEmbed == 0 && bLocal && (!bPack || nBlockSize != 0) && pFactory) {
        pObject = pFactory->CreateObject(pType, guid, false, nBlockSize, true);
        if (pObject)
            pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() | cObject::FLAG_NOT_LOADED));
        bCreated = pObject != nullptr;
    }
    if (bCreated && (pObject->GetFlags() & cObject::FLAG_NOT_LOADED))
        pObject->SetName(name);
    if (pObject)
        m_nHandle = pObject->GetHandle();
}

void cHandle::SkipRead(cReadBlock& block, cMemPool* pPool)
{
    cHandle discarded;
    discarded.Read(block, pPool);
}
