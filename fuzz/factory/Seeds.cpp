// Seeds of the factory target: a level and its region saved by the
// factories themselves (cObject::Save, with a written-object list so that
// internal objects are stored inline), the textures saved to their own
// files, and a localized file written with the handle writer, as a tool
// writes one: the level's external group of textures, its internal group of
// entities referring to textures, to each other and to nothing, and a
// region whose entities refer to the level's objects.
#include "fuzz/factory/Level.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"

#include <vector>

namespace {

cName Named(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

TestTexture* AddTexture(TestFactory& factory, cGUID const& guid, uint32_t nValue)
{
    auto* p = static_cast<TestTexture*>(factory.CreateObject(TestTexture::Type(), guid, false, 0, true));
    p->m_nValue = nValue;
    return p;
}

TestEntity* AddEntity(TestFactory& factory, cGUID const& guid, char const* pName)
{
    auto* p = static_cast<TestEntity*>(factory.CreateObject(TestEntity::Type(), guid, false, 0, true));
    p->SetName(Named(pName));
    // As if loaded before: the records carry the size of its block.
    p->SetBlockSize(512);
    return p;
}

// The bytes of a disc file that a writer has just made.
FuzzBytes Take(cObject const& object)
{
    cStr path;
    object.GetFilename(&path);
    return FuzzDisc::Get(path.Get());
}

// The localized file: one group part holding the entities given, each by
// its handle record with its own record inline.
FuzzBytes LocalizedFile(std::vector<TestEntity*> const& entities)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock block(file, 1);
        block.Write(static_cast<unsigned char>(1));
        {
            cWriteBlock group(file, 1);
            for (TestEntity* pEntity : entities) {
                group.Write(static_cast<unsigned char>(1));
                group.Write(static_cast<unsigned char>(1));
                cHandle(pEntity).Write(group);
            }
            group.Write(static_cast<unsigned char>(0));
        }
        block.Write(static_cast<unsigned char>(0));
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool levelPool("Fuzz level seeds", 512 * 1024, 0);
    cDynamicMemPool regionPool("Fuzz region seeds", 256 * 1024, 0);
    std::vector<FuzzBytes> parts(kFuzzLevelParts);
    {
        FuzzDiscWriting writing;
        cFile::s_bWriteObjectList = true;
        TestFactory* pLevel = TestFactory::Create(&levelPool, {kFuzzTextureGroup, kFuzzEntityGroup});
        pLevel->SetGUID(kFuzzLevelGuid);
        pLevel->SetName(Named("Level"));
        TestTexture* pTextures[kFuzzTextureFiles];
        for (int i = 0; i < kFuzzTextureFiles; ++i) {
            pTextures[i] = AddTexture(*pLevel, cGUID{kFuzzTextureFirst, static_cast<uint32_t>(i)}, 100u + i);
            pTextures[i]->SetName(Named("Texture"));
            FuzzCheck(pTextures[i]->Save(), "a seed texture cannot be saved");
            parts[kFuzzFirstTexturePart + i] = Take(*pTextures[i]);
        }
        // A texture the level names but that has no file.
        TestTexture* pMissing = AddTexture(*pLevel, cGUID{0x7EF, 0}, 7);
        TestEntity* pFirst = AddEntity(*pLevel, cGUID{0xE1, 0x300}, "First");
        TestEntity* pSecond = AddEntity(*pLevel, cGUID{0xE2, 0x300}, "Second");
        TestEntity* pLonely = AddEntity(*pLevel, cGUID{0xE3, 0x300}, "Lonely");
        pFirst->m_texture = cHandle(pTextures[0]);
        pFirst->m_other = cHandle(pSecond);
        pSecond->m_texture = cHandle(pMissing);
        pSecond->m_other = cHandle(pFirst);
        pLonely->m_texture = cHandle(pTextures[2]);
        FuzzCheck(pLevel->Save(), "the seed level cannot be saved");
        parts[kFuzzLevelPart] = Take(*pLevel);

        // The region's entities refer to the level's objects.
        TestFactory* pRegion = TestFactory::Create(&regionPool, {kFuzzEntityGroup}, pLevel);
        pRegion->SetGUID(kFuzzRegionGuid);
        pRegion->SetName(Named("Region"));
        TestEntity* pGuard = AddEntity(*pRegion, cGUID{0xE9, 0x400}, "Guard");
        pGuard->m_texture = cHandle(pTextures[1]);
        pGuard->m_other = cHandle(pFirst);
        FuzzCheck(pRegion->Save(), "the seed region cannot be saved");
        parts[kFuzzRegionPart] = Take(*pRegion);

        // The localized entities refer to a texture of the level.
        cFile::s_bWritePackLocalized = true;
        TestEntity* pSign = AddEntity(*pLevel, cGUID{0xE5, 0x500}, "Sign");
        pSign->SetFlags(static_cast<uint16_t>(pSign->GetFlags() | cObject::FLAG_LANGUAGE));
        pSign->m_texture = cHandle(pTextures[1]);
        parts[kFuzzLocalizedPart] = LocalizedFile({pSign});
        delete pRegion;
        delete pLevel;
        FuzzDisc::Clear();
    }
    seeds.Add("level", FuzzParts::Join(parts));
    // The level alone: its textures and region are missing.
    seeds.Add("level-alone", parts[kFuzzLevelPart]);
    std::vector<FuzzBytes> withoutLocalized = parts;
    withoutLocalized[kFuzzLocalizedPart].clear();
    seeds.Add("no-localized", FuzzParts::Join(withoutLocalized));
}
