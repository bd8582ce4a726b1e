// Seeds of the object target: object files saved by the objects themselves
// (cObject::Save), for each class the target loads, with and without the
// platform and language folders, in an ordinary file, a pack, and a file of
// target platform 0 (which carries a dependency block after the record).
#include "fuzz/object/Object.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cLanguage.h"
#include "core/cMemPool.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"
#include "tests/fixtures/TestObjects.h"

#include <string>

namespace {

cName Named(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

FuzzBytes Input(FuzzBytes const& file, uint8_t nChoice) { return FuzzParts::Join({file, FuzzBytes{nChoice}}); }

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz object seeds", 256 * 1024, 0);
    cLanguage::cLanguages const savedLanguage = cLanguage::s_languages[0];
    {
        TestFileObject object;
        object.SetGUID(kFuzzObjectGuid);
        object.SetName(Named("Crate"));
        object.m_nValue = 0x11223344;
        object.m_nUserData = 0xC0FFEE;
        seeds.Add("file-object", Input(FuzzSeeds::Saved(object), kFuzzObjectFileObject));
        // Target platform 0: the dependency block lists the object and its
        // two companion files.
        object.m_nDependencies = 2;
        cFile::s_nTargetPlatformId = 0;
        cFile::s_bWriteObjectList = true;
        seeds.Add("dependencies", Input(FuzzSeeds::Saved(object), kFuzzObjectFileObject));
        cFile::s_nTargetPlatformId = 8;
        cFile::s_bWriteObjectList = false;
        cFile::s_bWritePack = true;
        seeds.Add("pack", Input(FuzzSeeds::Saved(object), kFuzzObjectFileObject));
        cFile::s_bWritePack = false;
        object.SetFlags(cObject::FLAG_PLATFORM | cObject::FLAG_LANGUAGE | cObject::FLAG_NOT_EDITABLE);
        cLanguage::s_languages[0] = cLanguage::cLanguages_French;
        seeds.Add("platform-french",
                  Input(FuzzSeeds::Saved(object),
                        kFuzzObjectFileObject | kFuzzObjectPlatform | kFuzzObjectLanguage |
                            (cLanguage::cLanguages_French << 4)));
        cLanguage::s_languages[0] = savedLanguage;
    }
    {
        // A texture and an entity of a factory's groups; the entity refers to
        // the texture and to itself.
        cFile::s_bWriteObjectList = true;
        TestFactory* pFactory = TestFactory::Create(&pool, {11, 141});
        auto* pTexture =
            static_cast<TestTexture*>(pFactory->CreateObject(TestTexture::Type(), cGUID{0x7E1, 0x200}, false, 0, true));
        pTexture->SetName(Named("Stone"));
        auto* pEntity =
            static_cast<TestEntity*>(pFactory->CreateObject(TestEntity::Type(), kFuzzObjectGuid, false, 0, true));
        pEntity->SetName(Named("Door"));
        pEntity->m_texture = cHandle(pTexture);
        pEntity->m_other = cHandle(pEntity);
        pEntity->m_nValue = 42;
        seeds.Add("entity", Input(FuzzSeeds::Saved(*pEntity), kFuzzObjectEntity));
        auto* pOwnTexture =
            static_cast<TestTexture*>(pFactory->CreateObject(TestTexture::Type(), kFuzzObjectGuid, false, 0, true));
        pOwnTexture->m_nValue = 9;
        seeds.Add("texture", Input(FuzzSeeds::Saved(*pOwnTexture), kFuzzObjectTexture));
        delete pFactory;
    }
}
