// An object file loaded through cObject::Load from the disc folder: the file
// lies where the object's class, GUID and folder flags put it, its header is
// read alone (cObject::GetFileInfo), then the object loads itself.
//
// Input: the object file, then (FuzzParts) one choice byte (Object.h). The
// object is a file object on its own, or a texture or an entity made in the
// groups of a factory (so that an entity's handle records resolve there).
// What was read is exercised (name, flags, file names, the handles an entity
// holds) and everything is deleted: the pool must be as it was.
#include "fuzz/object/Object.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cFilename.h"
#include "core/cLanguage.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"
#include "tests/fixtures/TestObjects.h"

#include <cstring>

namespace {

constexpr unsigned int kTextureGroup = 11;
constexpr unsigned int kEntityGroup = 141;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz objects", 1u << 20, 0);
    return s_pool;
}

void Exercise(cObject& object)
{
    FuzzCheck(object.GetFlags() & cObject::FLAG_LOADED, "an opened file leaves the object unflagged");
    FuzzCheck(std::strlen(object.GetName()) <= 19, "a name longer than 19 characters");
    char name[32];
    object.GetName(name);
    cStr filename;
    object.GetFilename(&filename);
    object.GetRelativeFilename(&filename);
    for (int i = 0; i < object.GetNumExternalDependencies() && i < 4; ++i) {
        cFilename dependency;
        object.GetExternalDependency(i, &dependency);
    }
    if (auto* pEntity = dcast<TestEntity*>(&object)) {
        for (cHandle const* pHandle : {&pEntity->m_texture, &pEntity->m_other})
            if (cObject* pTarget = pHandle->Get())
                FuzzCheck(pTarget->GetHandle() == pHandle->m_nHandle, "a handle resolves to another object");
    }
    FuzzCheck(!object.IsEditable(), "an object on the read-only disc is editable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzParts const parts(pData, nSize, 2);
    std::string_view const choiceText = parts.Part(1);
    uint8_t const nChoice = choiceText.empty() ? 0 : static_cast<uint8_t>(choiceText[0]);
    uint8_t const nClass = nChoice & 3;
    bool const bPlatform = nChoice & kFuzzObjectPlatform;
    bool const bLanguage = nChoice & kFuzzObjectLanguage;
    cLanguage::cLanguages const savedLanguage = cLanguage::s_languages[0];
    cLanguage::s_languages[0] = static_cast<cLanguage::cLanguages>(nChoice >> 4);

    cMemPool& pool = Pool();
    cStr path;
    FuzzPoolCheck check(pool);
    {
        TestFactory* pFactory = TestFactory::Create(&pool, {kTextureGroup, kEntityGroup});
        cObject* pObject = nullptr;
        cObject* pOwn = nullptr;
        if (nClass == kFuzzObjectTexture)
            pObject = pFactory->CreateObject(TestTexture::Type(), kFuzzObjectGuid, bPlatform, 0, true);
        else if (nClass == kFuzzObjectEntity)
            pObject = pFactory->CreateObject(TestEntity::Type(), kFuzzObjectGuid, bPlatform, 0, true);
        else if ((pObject = pOwn = new (&pool) TestFileObject(nullptr)))
            pOwn->SetGUID(kFuzzObjectGuid);
        FuzzCheck(pObject != nullptr, "the object cannot be made");
        pObject->SetFlags(static_cast<uint16_t>((bPlatform ? cObject::FLAG_PLATFORM : 0) |
                                                (bLanguage ? cObject::FLAG_LANGUAGE : 0) | pObject->GetFlags()));
        pObject->GetFilename(&path);
        FuzzDisc::Put(path.Get(), reinterpret_cast<uint8_t const*>(parts.Part(0).data()), parts.Part(0).size());

        cObject::cFileInfo info{};
        bool const bInfo = cObject::GetFileInfo(path.Get(), &info);
        bool const bLoaded = pObject->Load();
        FuzzCheck(!bLoaded || bInfo, "an object loads from a file whose header does not read");
        cFile probe;
        if (probe.Open(path.Get()))
            Exercise(*pObject);
        probe.Close(false);
        pFactory->Clean(false);
        delete pOwn;
        delete pFactory;
    }
    cLanguage::s_languages[0] = savedLanguage;
    FuzzDisc::Remove(path.Get());
    return 0;
}
