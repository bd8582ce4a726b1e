// A factory file with internal and external groups, handle records and
// placeholders, loaded with cFactory::Load (its localized file first, then
// its own file), walked, cleaned and deleted, as a map and its region are.
//
// Input: the files of Level.h, each a part (FuzzParts), stored where the
// factories and textures look for them. The level loads first, then the
// region, which finds, creates and loads in its parent's groups. Every
// member is then walked (its name, flags and the handles an entity holds,
// which must resolve to registered objects), both factories are cleaned,
// walked again and deleted: the pools must be as they were and no object
// may stay registered.
#include "fuzz/factory/Level.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cGroup.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "tests/fixtures/TestFactory.h"

#include <cstring>

namespace {

cMemPool& LevelPool()
{
    static cDynamicMemPool s_pool("Fuzz level", 2u << 20, 0);
    return s_pool;
}

cMemPool& RegionPool()
{
    static cDynamicMemPool s_pool("Fuzz region", 1u << 20, 0);
    return s_pool;
}

int CountRegistered()
{
    int n = 0;
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p))
        ++n;
    return n;
}

// The part as the file at the path; a part the input lacks is no file.
void Put(FuzzParts const& parts, int nPart, cStr const& path)
{
    if (nPart < parts.Count())
        FuzzDisc::Put(path.Get(), parts.Part(nPart));
    else
        FuzzDisc::Remove(path.Get());
}

// Every member of every group: what was read is used as the game uses it.
void Walk(TestFactory& factory)
{
    int nGroups = 0;
    cGroup** ppGroups = factory.GetGroups(&nGroups);
    for (int g = 0; g < nGroups; ++g) {
        cGroup* pGroup = ppGroups[g];
        if (!pGroup)
            continue;
        cObject* pHead = pGroup->GetMembers();
        cObject* pMember = pHead;
        int nMembers = 0;
        while (pMember) {
            FuzzCheck(pMember->GetOwner() == pGroup, "a member is owned by another group");
            FuzzCheck(pMember->GetHandle() != 0 && cHandle(pMember).Get() == pMember, "a member is not registered");
            FuzzCheck(std::strlen(pMember->GetName()) <= 19, "a member's name is longer than 19 characters");
            FuzzCheck(factory.FindObject(pMember->GetType(), pMember->GetGUID(), false) != nullptr,
                      "a member is not found by its GUID");
            if (auto* pEntity = dcast<TestEntity*>(pMember)) {
                for (cHandle const* pHandle : {&pEntity->m_texture, &pEntity->m_other})
                    if (cObject* pTarget = pHandle->Get())
                        FuzzCheck(pTarget->GetHandle() == pHandle->m_nHandle, "a handle resolves to another object");
            }
            FuzzCheck(++nMembers <= cManager::s_nNumSlots, "a group's ring does not close");
            pMember = pMember->GetGroupLinks().m_pNext;
            if (pMember == pHead)
                break;
        }
    }
}

// Known faults, mended elsewhere, that this target steps around until then
// (fuzz/README.md lists them). Set FUZZ_FACTORY_KNOWN_FAULTS to 0 to fuzz
// without the detour.
#ifndef FUZZ_FACTORY_KNOWN_FAULTS
#define FUZZ_FACTORY_KNOWN_FAULTS 1
#endif

// Whether the input holds something that reaches a known fault: a handle
// record of the entity class (internal) with embed 0 and block size 0, whose
// placeholder is carved into the block of the object being loaded; or a
// record of the abstract texture class (10), whose failed creation keeps its
// block reserved. Every byte offset counts, so no such record slips past.
bool ReachesKnownFault(uint8_t const* pData, size_t nSize)
{
    auto u16 = [&](size_t i) { return static_cast<unsigned>(pData[i] << 8 | pData[i + 1]); };
    auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
    for (size_t i = 0; i + 4 <= nSize; ++i) {
        unsigned const nType = u16(i);
        if (nType == TestTextureBase::s_nTypeId)
            return true;
        if (nType != TestEntity::s_nTypeId)
            continue;
        bool const bSized = u16(i + 2) >= 1;
        size_t const nEmbed = i + 4 + 8 + (bSized ? 4 : 0) + 28;
        bool const bZeroSize = !bSized || (i + 16 <= nSize && u32(i + 12) == 0);
        // A pack stores no name: the embed byte may sit 28 bytes earlier.
        for (size_t nAt : {nEmbed, nEmbed - 28})
            if (bZeroSize && nAt < nSize && pData[nAt] == 0)
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (FUZZ_FACTORY_KNOWN_FAULTS && ReachesKnownFault(pData, nSize))
        return 0;
    FuzzParts const parts(pData, nSize, kFuzzLevelParts);
    int const nRegistered = CountRegistered();
    {
        FuzzPoolCheck levelCheck(LevelPool());
        FuzzPoolCheck regionCheck(RegionPool());
        TestFactory* pLevel = TestFactory::Create(&LevelPool(), {kFuzzTextureGroup, kFuzzEntityGroup});
        TestFactory* pRegion = TestFactory::Create(&RegionPool(), {kFuzzEntityGroup}, pLevel);
        FuzzCheck(pLevel && pRegion, "the factories cannot be made");
        pLevel->SetGUID(kFuzzLevelGuid);
        pRegion->SetGUID(kFuzzRegionGuid);
        pRegion->m_bAllowParentCreate = true;
        pLevel->AddContained(pRegion);

        cStr path;
        pLevel->GetFilename(&path);
        Put(parts, kFuzzLevelPart, path);
        cObject::GetLocalizedFilename(pLevel->GetType(), kFuzzLevelGuid, &path);
        Put(parts, kFuzzLocalizedPart, path);
        pRegion->GetFilename(&path);
        Put(parts, kFuzzRegionPart, path);
        for (int i = 0; i < kFuzzTextureFiles; ++i) {
            cObject::BuildFilename(TestTexture::Type(), cGUID{kFuzzTextureFirst, static_cast<uint32_t>(i)}, false,
                                   false, &path);
            Put(parts, kFuzzFirstTexturePart + i, path);
        }

        pLevel->Load();
        pRegion->Load();
        Walk(*pLevel);
        Walk(*pRegion);
        pLevel->Clean(false);
        Walk(*pLevel);
        Walk(*pRegion);
        delete pRegion;
        delete pLevel;
    }
    FuzzCheck(CountRegistered() == nRegistered, "objects stay registered after their factories are deleted");
    return 0;
}
