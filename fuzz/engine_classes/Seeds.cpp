// Seeds of the engine-classes target: every creatable class's fresh object
// as its own writer writes it (an object class's file as its Save writes
// it), in each of the three ways.
#include "fuzz/engine_classes/EngineClasses.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cBase.h"
#include "core/cFile.h"
#include "core/cObject.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/TestFactory.h"

#include <string>

namespace {

// An object class's file as its Save writes it; another class's record.
FuzzBytes OwnFile(cBase& object)
{
    auto* pFileObject = dcast<cObject*>(&object);
    // The target reads a class that isn't a cObject through its Read, so the bare written record
    // is its whole file.
    if (!pFileObject)
        return FuzzDisc::Written(object);
    FuzzDiscWriting writing;
    // Must precede Save and GetFilename: the target sets the same GUID before Load, and the file's
    // name derives from it.
    pFileObject->SetGUID(kFuzzEngineGuid);
    FuzzCheck(pFileObject->Save(), "a seed object cannot save itself");
    cStr path;
    pFileObject->GetFilename(&path);
    FuzzBytes bytes = FuzzDisc::Get(path.Get());
    FuzzDisc::Remove(path.Get());
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cMemPool& pool = FuzzEnginePool();
    TestFactory* pFactory = TestFactory::Create(&pool, {});
    for (unsigned int nId = 1; nId < cType::s_nNumTypes; ++nId) {
        cType const* pType = FuzzCreatableType(nId);
        // The search moves forward past ids that cannot be created, so if 5 cannot and 6 can,
        // asking for 5 yields 6. Skipping the mismatch seeds class 6 once, on its own turn.
        if (pType->GetTypeId() != nId)
            continue;
        cBase* pObject = pType->GetNewFunc()(&pool, nullptr);
        if (pObject == nullptr)
            continue;
        auto Input = [nId](FuzzEngineWay way, FuzzBytes const& file) {
            // High byte first, as the target reassembles it: id 300 (0x012C) becomes 01 2C. The
            // way is 0 to 2, so the target's modulo 3 leaves it unchanged.
            FuzzBytes bytes = {static_cast<uint8_t>(nId >> 8), static_cast<uint8_t>(nId), static_cast<uint8_t>(way)};
            bytes.insert(bytes.end(), file.begin(), file.end());
            return bytes;
        };
        std::string const name = "type" + std::to_string(nId);
        seeds.Add(name + "-file", Input(FuzzEngineWay::OwnFile, OwnFile(*pObject)));
        seeds.Add(name + "-inline", Input(FuzzEngineWay::Inline, FuzzSeeds::WriteFile([pObject](cFile& file) {
                                              // The same 1 that the target passes to its
                                              // cReadBlock.
                                              cWriteBlock holder(file, 1);
                                              pObject->Write(file);
                                          })));
        seeds.Add(name + "-member", Input(FuzzEngineWay::Member, FuzzSeeds::WriteFile([pObject](cFile& file) {
                                              cWriteBlock holder(file, 1);
                                              // Unlike the bare record above, this goes through
                                              // WriteBase, since the target starts from a null
                                              // object and lets ReadBase create it.
                                              holder.WriteBase(pObject);
                                          })));
        delete pObject;
    }
    delete pFactory;
}
