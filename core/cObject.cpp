/*
 * Gives an object identified by a GUID its own file: builds the file's name from type, GUID and
 * flags, then writes or reads the contents. Save puts a header block, the object's record and, for
 * one target platform, a dependency block inside one outer block; Load reads the header and record
 * in that order, and GetFileInfo stops after the header. The flag word links these steps, since
 * loading, saving, copying and reference visits leave bits there that later calls test. A non-zero
 * handle marks an object that the destructor must take out of its group and the manager. The ring
 * helpers at the end are independent of the file code.
 */
#include "core/cObject.h"

#include "core/cAssert.h"
#include "core/cBuildInfo.h"
#include "core/cFactory.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cFilename.h"
#include "core/cGroup.h"
#include "core/cLanguage.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"

namespace {

// Versions of the records and blocks of an object file.
constexpr unsigned int kObjectVersion = 2;
constexpr unsigned int kOuterVersion = 1;
constexpr unsigned int kHeaderVersion = 2;
constexpr unsigned int kDependencyVersion = 1;
// Header blocks carry the block size from this version on.
constexpr unsigned int kHeaderBlockSizeVersion = 2;
// The target platform whose files get a dependency block.
constexpr uint32_t kDependencyPlatform = 0;
// The type id that marks a dependency entry of a raw companion file.
constexpr uint32_t kRawFileEntry = 0xFFFFFFFF;

// Folder texts of classes without a folder or an extension are empty.
char const* OrEmpty(char const* pText) { return pText ? pText : ""; }

// The folder of the current text language: "eng", "fre", ..., "???".
char const* TextLanguageFolder()
{
    return cLanguage::GetLanguageShortName(static_cast<cLanguage::cLanguages>(cLanguage::s_languages[0]));
}

// An object file name below an explicit data directory (the file-name rules
// of BuildFilename).
void BuildFilenameIn(char const* pDataDir, cType const* pType, cGUID const& guid, bool bPlatform, bool bLanguage,
                     cStr* pName)
{
    // With data directory "data", class folder "x" and both flags set, the name becomes
    // data/x/platform/language/guid.ext; the platform folder comes before the language folder.
    pName->Set("%s/%s/", pDataDir, OrEmpty(pType->GetDataDir()));
    if (bPlatform)
        pName->Append("%s/", cGetPlatformName(cGetCurrentPlatform()));
    if (bLanguage)
        pName->Append("%s/", TextLanguageFolder());
    char text[17];
    guid.GetText(text);
    pName->Append("%s.%s", text, OrEmpty(pType->GetFileExt()));
}

// The 256-byte block form of a path text: the text, its terminator, zeros.
void WritePath(cWriteBlock& block, char const* pPath)
{
    // Goes through "%s" so that a '%' in the path stays a plain character.
    cStr const path("%s", pPath);
    path.Write(block);
}

// The dependency block of a file written for target platform 0: the objects
// of the file's written-object list with their raw companion files. The
// header's first field is patched to where this block's writer began.
void WriteDependencies(cFile& file, unsigned int nHeaderPos)
{
    // Taken before the writer below is constructed, so the header points at the start of the
    // block's frame, not at its content.
    unsigned int const nStart = file.GetCurrentPos();
    cWriteBlock block(file, kDependencyVersion);
    unsigned int const nContent = file.GetCurrentPos();
    // Steps back to overwrite the header's first word, then returns to the content position;
    // without the second move the count would land inside the header.
    file.SetCurrentPos(nHeaderPos);
    block.Write(nStart);
    file.SetCurrentPos(nContent);

    // The count stands before the entries, so a first pass computes it: an object with two
    // companion files adds 3. Both passes skip the same non-objects, and
    // GetNumExternalDependencies must answer alike in each, or the count would not match the
    // entries.
    int const nObjects = file.GetNumWrittenObjects();
    cBase* const* ppObjects = file.GetWrittenObjects();
    unsigned int nCount = 0;
    for (int i = 0; i < nObjects; ++i)
        if (cObject const* pObject = dcast<cObject const*>(ppObjects[i]))
            nCount += 1 + static_cast<unsigned int>(pObject->GetNumExternalDependencies());
    block.Write(nCount);

    // The names start with "./": every name built meanwhile, the companion
    // files' included, sees the data directory ".".
    cStr const dataDir = cFile::s_dataDir;
    cFile::s_dataDir.Set(".");
    for (int i = 0; i < nObjects; ++i) {
        cObject const* pObject = dcast<cObject const*>(ppObjects[i]);
        if (!pObject)
            continue;
        block.Write(pObject->GetType()->GetTypeId());
        block.Write(pObject->GetGUID());
        cStr name;
        pObject->GetFilename(&name);
        WritePath(block, name.Get());
        for (int n = 0; n < pObject->GetNumExternalDependencies(); ++n) {
            block.Write(kRawFileEntry);
            // Two zero words take the place of the GUID, so a companion file's entry has the same
            // layout as an object's.
            block.Write(0u);
            block.Write(0u);
            cFilename path;
            pObject->GetExternalDependency(n, &path);
            WritePath(block, path.Get());
        }
    }
    // Restored only after the last name is built, because GetFilename reads the shared directory.
    cFile::s_dataDir = dataDir;
    block.End();
}

} // namespace

C_TYPE_DEFINE(cObject, cNamed, .m_nTypeId = 3);

cObject::cObject(cBase* pOwner) : cNamed(pOwner), m_nFlags(0), m_nSaveStamp(0), m_nBlockSize(0), m_nHandle(0) {}

// An object without a handle skips both removals. The owner's type is checked first because an
// owner need not be a group.
cObject::~cObject()
{
    if (m_nHandle == 0)
        return;
    cBase* pOwner = GetOwner();
    if (pOwner && pOwner->IsA(cGroup::Type()))
        static_cast<cGroup*>(pOwner)->RemoveMember(this);
    cManager::Remove(this);
}

// Takes the name and can only add the map-record flag, never clear it. GUID, handle, save stamp
// and block size stay the target's own.
cObject& cObject::operator=(cObject const& source)
{
    cNamed::operator=(source);
    m_nFlags |= source.m_nFlags & FLAG_MAP_RECORD;
    return *this;
}

// The copy is made by the pool's factory under a fresh GUID; without a pool, or with a pool that
// has no factory, the result is null.
cBase* cObject::Copy(cMemPool* pPool, cBase*) const
{
    cFactory* pFactory = pPool ? pPool->GetFactory() : nullptr;
    return pFactory ? pFactory->CopyObject(this, cGUID::Generate()) : nullptr;
}

bool cObject::IsEditable() const
{
    if (m_nFlags & (FLAG_NOT_EDITABLE | FLAG_NOT_LOADED))
        return false;
    if (!(GetType()->GetFlags() & cType::s_nExternalFlag))
        return false;
    // The file system is asked last, once the flags alone have not settled the answer.
    cStr name;
    GetFilename(&name);
    return !cFileSystem::IsReadOnly(name.Get());
}

void cObject::Write(cFile& file) const
{
    cWriteBlock block(file, kObjectVersion);
    cNamed::Write(file);
    block.Write(static_cast<unsigned short>(m_nFlags & s_nStoredFlags));
    block.End();
}

// Version 1 records end after the name, so the flags then stay as they were. Any other unknown
// version, or a name that fails to read, skips the rest of the block.
bool cObject::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kObjectVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if ((nVersion != 1 && nVersion != 2) || !cNamed::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    if (nVersion >= 2) {
        unsigned short nStored = 0;
        block.Read(nStored);
        // The stored bits are cleared first, so the file can turn a flag off as well as on.
        m_nFlags = static_cast<uint16_t>((m_nFlags & ~s_nStoredFlags) | nStored);
    }
    if (file.IsPack())
        m_nFlags |= FLAG_FROM_PACK;
    return true;
}

void cObject::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Leaves marks that WasReferenceVisited and WillBeDeleted test later; objects without a handle
    // stay unmarked.
    if (m_nHandle != 0)
        m_nFlags |= static_cast<uint16_t>(nMask & FLAG_REFERENCE_MARKS);
}

bool cObject::Save()
{
    // An object whose load failed has no contents worth writing; reporting success here leaves its
    // existing file untouched.
    if (m_nFlags & FLAG_NOT_LOADED)
        return true;
    cStr name;
    GetFilename(&name);
    cFile file;
    if (!file.Create(name.Get())) {
        file.Close(false);
        return false;
    }
    // Entered before anything is written, so that the object is in the list WriteDependencies
    // walks.
    file.EnterWrittenObject(this);
    {
        // The inner scope ends the outer block before the file is closed. The dependency block
        // comes last because it patches the header and lists what writing the record has entered.
        cWriteBlock outer(file, kOuterVersion);
        unsigned int const nHeaderPos = WriteHeader(file);
        Write(file);
        if (cFile::s_nTargetPlatformId == kDependencyPlatform)
            WriteDependencies(file, nHeaderPos);
        m_nFlags &= ~FLAG_FROM_PACK;
        outer.End();
    }
    file.Close(false);
    return true;
}

bool cObject::Load()
{
    cStr name;
    GetFilename(&name);
    cFile file;
    if (!file.Open(name.Get())) {
        file.Close(false);
        return false;
    }
    bool bRead;
    {
        cReadBlock outer(file, kOuterVersion, true);
        cFileInfo info;
        ReadHeader(file, &info);
        // Cleared before Read, which sets it again when this file comes from a pack.
        m_nFlags &= ~FLAG_FROM_PACK;
        bRead = Read(file, cMemPool::GetPoolFromPtr(this));
        // Whatever follows the record (a dependency block) is passed over.
        outer.Skip();
        // Done even when the record failed: FLAG_LOADED says that a load took place, and the
        // return value says whether it worked.
        m_nSaveStamp = info.m_nSaveStamp;
        m_nFlags |= FLAG_LOADED;
    }
    file.Close(true);
    // A damaged file fails the record even where its reader reported
    // success: its blocks close after the reader has returned.
    return bRead && !file.HasFailed();
}

// A count of n makes WriteDependencies ask for indices 0 to n - 1, so the count of 0 below means
// it does not call this one.
void cObject::GetExternalDependency(int, cFilename*) const {}

int cObject::GetNumExternalDependencies() const { return 0; }

uint32_t cObject::GetUserData() const { return 0; }

void cObject::GetFilename(cStr* pName) const
{
    BuildFilename(GetType(), m_guid, (m_nFlags & FLAG_PLATFORM) != 0, (m_nFlags & FLAG_LANGUAGE) != 0, pName);
}

void cObject::GetRelativeFilename(cStr* pName) const
{
    // Built below an empty data directory directly: the shared one is left
    // alone, so other threads may build names meanwhile.
    BuildFilenameIn("", GetType(), m_guid, (m_nFlags & FLAG_PLATFORM) != 0, (m_nFlags & FLAG_LANGUAGE) != 0, pName);
}

unsigned int cObject::WriteHeader(cFile& file)
{
    cWriteBlock block(file, kHeaderVersion);
    // The first field initially holds its own position, and keeps it unless WriteDependencies
    // replaces it through the returned value.
    unsigned int const nPos = file.GetCurrentPos();
    block.Write(nPos);
    // Each save draws a new stamp from the low 16 bits of a fresh GUID's second word: 0x1234ABCD
    // gives 0xABCD. It is stored as 32 bits and narrowed again on reading.
    m_nSaveStamp = static_cast<uint16_t>(cGUID::Generate().m_nSecond);
    block.Write(static_cast<unsigned int>(m_nSaveStamp));
    block.Write(m_guid);
    m_name.Write(block);
    block.Write(GetType()->GetTypeId());
    block.Write(GetUserData());
    block.Write(m_nBlockSize);
    block.End();
    return nPos;
}

bool cObject::WasReferenceVisited(unsigned int nMask) const { return (m_nFlags & nMask & FLAG_REFERENCE_MARKS) != 0; }

// Both outcomes count as loaded; a failure also sets FLAG_NOT_LOADED, which makes Save skip the
// object and IsEditable refuse it.
void cObject::SetLoadResult(bool bLoaded)
{
    m_nFlags |= FLAG_LOADED;
    if (bLoaded)
        m_nFlags &= ~FLAG_NOT_LOADED;
    else
        m_nFlags |= FLAG_NOT_LOADED;
}

// The reads must keep the order of WriteHeader. The position word is consumed only to reach the
// fields behind it.
void cObject::ReadHeader(cFile& file, cFileInfo* pInfo)
{
    cReadBlock block(file, kHeaderVersion, true);
    unsigned int nPosition = 0;
    unsigned int nStamp = 0;
    block.Read(nPosition);
    block.Read(nStamp);
    pInfo->m_nSaveStamp = static_cast<uint16_t>(nStamp);
    block.Read(pInfo->m_guid);
    pInfo->m_name.Read(block);
    unsigned int nTypeId = 0;
    unsigned int nUserData = 0;
    block.Read(nTypeId);
    block.Read(nUserData);
    pInfo->m_nTypeId = nTypeId;
    pInfo->m_nUserData = nUserData;
    // For an older header the caller's m_nBlockSize keeps the value it had.
    if (block.GetVersion() >= kHeaderBlockSizeVersion) {
        unsigned int nBlockSize = 0;
        block.Read(nBlockSize);
        pInfo->m_nBlockSize = nBlockSize;
    }
}

bool cObject::GetFileInfo(char const* pPath, cFileInfo* pInfo)
{
    cFile file;
    if (!file.Open(pPath))
        return false;
    {
        cReadBlock outer(file, kOuterVersion, false);
        ReadHeader(file, pInfo);
        // Closed without reading further: the outer block finds the file
        // closed and consumes nothing.
        file.Close(false);
    }
    // Asked after the outer block has ended, so a failure noted while it closes counts too; pInfo
    // may already be filled when this gives false.
    return !file.HasFailed();
}

void cObject::BuildFilename(cType const* pType, cGUID const& guid, bool bPlatform, bool bLanguage, cStr* pName)
{
    BuildFilenameIn(cFile::s_dataDir.Get(), pType, guid, bPlatform, bLanguage, pName);
}

// Differs from BuildFilename in that the language folder is always present, the platform folder
// never is, and the extension is fixed.
void cObject::GetLocalizedFilename(cType const* pType, cGUID const& guid, cStr* pName)
{
    char text[17];
    guid.GetText(text);
    pName->Set("%s/%s/%s/%s.loc", cFile::s_dataDir.Get(), OrEmpty(pType->GetDataDir()), TextLanguageFolder(), text);
}

// The name is simply the GUID's 16-character text, which fits within a name's 19, so this cannot
// fail.
bool cObject::GetNameFromGUID(cGUID const& guid, cType const*, bool, bool, cName* pName)
{
    char text[17];
    guid.GetText(text);
    pName->Set("%s", text);
    return true;
}

bool cObject::WillBeDeleted(cBase const* pObject, cMemPool const* pPool, unsigned int nMask)
{
    if (!pObject)
        return false;
    // First case: the object lies in the arena of the given pool. A retired pool does not count,
    // and the answer then rests on the marks.
    if (pPool) {
        cMemAllocator const* pAllocator = pPool->GetAllocator();
        if (!(pAllocator->GetFlags() & cMemAllocator::FLAG_RETIRED)) {
            cLockRef lock(pAllocator->GetLock(), pAllocator->IsThreadSafe());
            if (pAllocator->Contains(pObject))
                return true;
        }
    }
    if (nMask == 0)
        return false;
    // Marks exist only on cObjects, so anything else is judged by its nearest cObject owner.
    cBase const* pHolder = pObject->IsA(Type()) ? pObject : pObject->GetFirstOwner(Type());
    if (!pHolder)
        return false;
    unsigned int const nMarks = static_cast<cObject const*>(pHolder)->m_nFlags & FLAG_REFERENCE_MARKS;
    // True only when the holder is marked and every mark lies within nMask. With marks 1 and 2
    // set, mask 1 leaves 2 over and gives false, while mask 3 leaves nothing and gives true. An
    // unmarked holder gives false.
    return nMarks != 0 && (nMarks & ~nMask) == 0;
}

void cObject::SetGUID(cGUID const& guid)
{
    // The GUID has to be settled before the object receives its handle.
    cAssert(m_nHandle == 0);
    m_guid = guid;
}

// Appends at the tail of a circular list; pLinks selects which pair of links is used, so one
// object can be in several rings at once. It must not already be in this one. Joining C to A, B
// finds tail B through A's previous link, then sets B, C, A in a circle with the head still A.
void cObject::JoinRing(cObject*& rpHead, cObject* pObject, cRingLinks cObject::*pLinks)
{
    cRingLinks& links = pObject->*pLinks;
    if (!rpHead) {
        rpHead = pObject;
        links.m_pNext = pObject;
        links.m_pPrev = pObject;
        return;
    }
    cObject* pTail = (rpHead->*pLinks).m_pPrev;
    links.m_pNext = rpHead;
    links.m_pPrev = pTail;
    (pTail->*pLinks).m_pNext = pObject;
    (rpHead->*pLinks).m_pPrev = pObject;
}

void cObject::LeaveRing(cObject*& rpHead, cObject* pObject, cRingLinks cObject::*pLinks)
{
    cRingLinks& links = pObject->*pLinks;
    // Null links mean the object is not in this ring, so leaving twice is harmless.
    if (!links.m_pNext || !links.m_pPrev)
        return;
    // For a sole member the next object is itself, so the head still equals pObject after this
    // step; the last test recognises that and empties the ring.
    if (rpHead == pObject)
        rpHead = links.m_pNext;
    (links.m_pPrev->*pLinks).m_pNext = links.m_pNext;
    (links.m_pNext->*pLinks).m_pPrev = links.m_pPrev;
    links.m_pNext = nullptr;
    links.m_pPrev = nullptr;
    if (rpHead == pObject)
        rpHead = nullptr;
}
