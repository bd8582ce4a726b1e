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
#include "tests/fixtures/core/TestResources.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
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
