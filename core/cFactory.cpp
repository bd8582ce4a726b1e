#include "core/cFactory.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGroup.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cOwnFileLoad.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"

#include <optional>

namespace {

constexpr unsigned int kFactoryVersion = 1;

// The factory's groups, with their count.
struct GroupArray {
    cGroup** m_ppGroups;
    int m_nCount;
};

GroupArray GroupsOf(cFactory& factory)
{
    int nCount = 0;
    cGroup** ppGroups = factory.GetGroups(&nCount);
    return {ppGroups, ppGroups ? nCount : 0};
}

// Calls f on every non-null group in array order.
template <class F>
void ForEachGroup(cFactory& factory, F f)
{
    GroupArray const groups = GroupsOf(factory);
    for (int i = 0; i < groups.m_nCount; ++i)
        if (groups.m_ppGroups[i])
            f(groups.m_ppGroups[i]);
}

// Calls f on every non-null contained factory in array order.
template <class F>
void ForEachContained(cFactory& factory, F f)
{
    int nCount = 0;
    cFactory** ppContained = factory.GetContainedFactories(&nCount);
    for (int i = 0; ppContained && i < nCount; ++i)
        if (ppContained[i])
            f(ppContained[i]);
}

bool IsExternal(cType const* pType) { return (pType->GetFlags() & cType::s_nExternalFlag) != 0; }

// Ends the block scope of a creation that gave no object. A reservation that
// nothing was carved from is given back (the address form frees its chunk);
// one that the refused member was carved from went with that member when its
// group destroyed it.
void EndFailedBlock(std::optional<cMemBlockAllocation>& block)
{
    void* const pReserved = block && block->GetSize() == 0 ? block->GetMemory() : nullptr;
    block.reset();
    if (pReserved) {
        cMemBlockAllocation release(pReserved, false);
    }
}

} // namespace

C_TYPE_DEFINE(cFactory, cObject, .m_nTypeId = 5);

cFactory& cFactory::operator=(cFactory const& source)
{
    cObject::operator=(source);
    m_nFactoryFlags = source.m_nFactoryFlags;
    m_nMarkMask = source.m_nMarkMask;
    return *this;
}

void cFactory::Write(cFile& file) const
{
    cWriteBlock block(file, kFactoryVersion);
    cObject::Write(file);
    block.End();
}

bool cFactory::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kFactoryVersion, true);
    if (block.GetVersion() != kFactoryVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    return true;
}

void cFactory::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    ForEachGroup(*this, [&](cGroup* pGroup) { cVisitReference(nMask, this, pGroup, pVisitor, pData, nFlags); });
}

void cFactory::OnNameChanged()
{
    if (cMemPool* pPool = cMemPool::GetPoolFromPtr(this))
        pPool->SetName(GetName());
}

bool cFactory::Load()
{
    // Whether the own file will replace the members: it exists and is not a
    // pack (a pack adds to them).
    bool bReplaces;
    {
        cStr name;
        GetFilename(&name);
        cFile file;
        bReplaces = file.Open(name.Get()) && !file.IsPack();
        file.Close(false);
    }
    if (bReplaces)
        RemoveAllMembers();
    LoadLocalized();
    m_bGroupsEmptied = bReplaces;
    bool const bLoaded = cObject::Load();
    m_bGroupsEmptied = false;
    return bLoaded;
}

bool cFactory::AllowParentCreate() const { return false; }

cFactory** cFactory::GetContainedFactories(int* pCount)
{
    *pCount = 0;
    return nullptr;
}

void cFactory::Clean(bool bKeep)
{
    // No member comes or goes between the marking and the deleting.
    cLockRef lock(m_groupLock, true);
    ClearVisitedReferences(cObject::FLAG_REFERENCE_MARKS);
    MarkForClean(m_nMarkMask);
    DeleteMarkedForClean(m_nMarkMask, bKeep);
}

cGroup* cFactory::FindGroup(cType const* pType)
{
    if (!pType)
        return nullptr;
    GroupArray const groups = GroupsOf(*this);
    for (int i = 0; i < groups.m_nCount; ++i) {
        cGroup* pGroup = groups.m_ppGroups[i];
        if (pGroup && pType->IsDerivedFrom(pGroup->GetManagedType()))
            return pGroup;
    }
    cFactory* pParent = AllowParentCreate() ? GetParentFactory() : nullptr;
    return pParent ? pParent->FindGroup(pType) : nullptr;
}

cObject* cFactory::FindObject(cType const* pType, cGUID const& guid, bool bParents) const
{
    // The group array is the factory's own, reached through a non-const
    // virtual; looking does not change it.
    if (cGroup* pGroup = const_cast<cFactory*>(this)->FindGroup(pType))
        if (cObject* pObject = pGroup->FindObject(guid))
            return pObject;
    cFactory const* pParent = bParents ? GetParentFactory() : nullptr;
    return pParent ? pParent->FindObject(pType, guid, true) : nullptr;
}

cObject* cFactory::LoadObject(cType const* pType, cGUID const& guid, unsigned int nBlockSize, cFile* pFile, bool bKeep)
{
    cGroup* pGroup = FindGroup(pType);
    if (!pGroup)
        return nullptr;
    cMemPool* pPool = cMemPool::GetPoolFromPtr(pGroup);
    // The object and everything it allocates while it is read sit in one
    // block; the bytes it used are its block size for the next write.
    std::optional<cMemBlockAllocation> block(std::in_place, pPool, nBlockSize, false);
    cObject* pObject = pGroup->CreateObject(pType, guid, pPool, false, bKeep);
    if (!pObject) {
        EndFailedBlock(block);
        return nullptr;
    }
    if (!(pFile && pFile->IsPack()) && IsExternal(pType)) {
        cLoadOwnFile(*pObject);
    } else if (!pFile) {
        // Only an inline record could give an object of this class its data.
        cAssert(pFile);
        pObject->SetLoadResult(false);
    } else {
        // A damaged record can fail the file after its reader has returned
        // (its blocks close later).
        uint32_t const nFailures = pFile->GetFailureCount();
        pObject->SetLoadResult(pObject->Read(*pFile, pPool) && pFile->GetFailureCount() == nFailures);
    }
    pObject->SetBlockSize(block->GetSize());
    return pObject;
}

cObject* cFactory::CreateObject(cType const* pType, cGUID const& guid, bool bPlatform, unsigned int nBlockSize,
                                bool bKeep)
{
    cGroup* pGroup = FindGroup(pType);
    if (!pGroup)
        return nullptr;
    cMemPool* pPool = cMemPool::GetPoolFromPtr(pGroup);
    std::optional<cMemBlockAllocation> block;
    // Without a recorded size the object takes ordinary chunks: it must not
    // be carved from the block of an object being loaded meanwhile (a
    // placeholder met in that object's record), whose deletion would free
    // it under a live member.
    std::optional<cMemBlockSuspend> suspend;
    if (nBlockSize != 0)
        block.emplace(pPool, nBlockSize, false);
    else if (pPool)
        suspend.emplace(pPool);
    cObject* pObject = pGroup->CreateObject(pType, guid, pPool, bPlatform, bKeep);
    if (!pObject)
        EndFailedBlock(block);
    return pObject;
}

cObject* cFactory::CopyObject(cObject const* pSource, cGUID const& guid)
{
    cGroup* pGroup = FindGroup(pSource->GetType());
    return pGroup ? pGroup->CopyObject(pSource, guid, cMemPool::GetPoolFromPtr(pGroup)) : nullptr;
}

void cFactory::WriteGroups(cWriteBlock& block) const
{
    GroupArray const groups = GroupsOf(const_cast<cFactory&>(*this));
    block.Write(groups.m_nCount);
    for (int i = 0; i < groups.m_nCount; ++i) {
        cGroup const* pGroup = groups.m_ppGroups[i];
        block.Write(static_cast<unsigned char>(pGroup ? 1 : 0));
        if (!pGroup)
            continue;
        block.Write(static_cast<unsigned int>(pGroup->GetType()->GetTypeId()));
        pGroup->Write(block.GetFile());
    }
}

void cFactory::ReadGroups(cReadBlock& block, cMemPool* pPool)
{
    cFile& file = block.GetFile();
    GroupArray const groups = GroupsOf(*this);
    int nStored = 0;
    block.Read(nStored);
    if (!file.IsPack() && !m_bGroupsEmptied)
        RemoveAllMembers();
    uint32_t const nFailures = file.GetFailureCount();
    int p = 0;
    for (int i = 0; i < nStored; ++i) {
        if (file.GetFailureCount() != nFailures)
            return;
        // Every entry takes a byte at least: a count beyond the block's end
        // is damage.
        if (file.GetCurrentPos() >= block.GetEndOffset()) {
            file.SetFailed();
            return;
        }
        unsigned char nPresent = 0;
        block.Read(nPresent);
        if (nPresent == 0) {
            ++p;
            continue;
        }
        unsigned int nTypeId = 0;
        block.Read(nTypeId);
        cGroup* pCandidate = p < groups.m_nCount ? groups.m_ppGroups[p] : nullptr;
        if (pCandidate && pCandidate->GetType()->GetTypeId() == nTypeId &&
            cMemPool::GetPoolFromPtr(pCandidate) == pPool) {
            pCandidate->Read(file, pPool);
            ++p;
        } else {
            cReadBlock(file, 0, true).Skip();
        }
    }
}

cFactory::~cFactory() { cMemPool::ForgetFactory(this); }

void cFactory::DeleteGroups()
{
    GroupArray const groups = GroupsOf(*this);
    for (int i = 0; i < groups.m_nCount; ++i) {
        delete groups.m_ppGroups[i];
        groups.m_ppGroups[i] = nullptr;
    }
}

void cFactory::LoadLocalized()
{
    cStr name;
    GetLocalizedFilename(GetType(), GetGUID(), &name);
    LoadLocalized(name.Get());
}

void cFactory::LoadLocalized(char const* pPath)
{
    // A factory may have no localized file: only one that is there is
    // opened, since a file opened and missing is named as a damaged disc.
    cFile file;
    if (!cFileSystem::Exists(pPath) || !file.Open(pPath)) {
        file.Close(false);
        return;
    }
    {
        cReadBlock block(file, 0, true);
        cMemPool* pPool = cMemPool::GetPoolFromPtr(this);
        for (;;) {
            unsigned char nMore = 0;
            block.Read(nMore);
            if (nMore == 0 || file.HasFailed())
                break;
            cGroup::ReadLocalized(file, pPool);
        }
    }
    file.Close(true);
}

cFactory* cFactory::GetParentFactory(cBase const* pObject)
{
    return pObject ? static_cast<cFactory*>(pObject->GetFirstOwner(Type())) : nullptr;
}

void cFactory::ClearVisitedReferences(unsigned int nMask)
{
    SetFlags(static_cast<uint16_t>(GetFlags() & ~(nMask & FLAG_REFERENCE_MARKS)));
    ForEachGroup(*this, [&](cGroup* pGroup) { pGroup->ClearVisitedReferences(nMask); });
    ForEachContained(*this, [&](cFactory* pFactory) { pFactory->ClearVisitedReferences(nMask); });
}

void cFactory::MarkForClean(unsigned int nMask)
{
    VisitReferences(nMask, nullptr, nullptr, nullptr, s_nWalkForClean);
    ForEachContained(*this, [&](cFactory* pFactory) { pFactory->MarkForClean(nMask); });
}

void cFactory::DeleteMarkedForClean(unsigned int nMask, bool bKeep)
{
    ForEachContained(*this, [&](cFactory* pFactory) { pFactory->DeleteMarkedForClean(nMask, false); });
    // With mask 0 no mark is taken off: exactly the members without any
    // mark go.
    CleanGroups(0, bKeep);
}

bool cFactory::CleanGroups(unsigned int nMask, bool bKeep)
{
    ForEachGroup(*this, [&](cGroup* pGroup) { pGroup->Clean(nMask, bKeep); });
    return true;
}

void cFactory::RemoveAllMembers()
{
    ForEachGroup(*this, [](cGroup* pGroup) { pGroup->RemoveAll(); });
}
