// Every registered class that can be created, read from outside bytes in
// each of the three ways a data file holds an object: as a file of its own
// (an object class through cObject::Load from the file its class and GUID
// name, header and all; another class through its Read), as an inline
// record inside its holder's block, and as a polymorphic member created from
// the type id the file stores. Among them the classes no other
// target names (the sprite material set, the sound record, the biped
// controller) and every class a later reader adds.
//
// Input: the type id (big-endian 16 bits, taken modulo the registry's size
// and then moved to the next creatable class), a byte that picks the way
// (modulo 3: own file, inline record, polymorphic member; for a member the
// stored type id chooses the class), then the file. The object is created
// by its class's creation function in a pool that has a factory, read, and
// deleted: the pool must be as it was.
#include "fuzz/engine_classes/EngineClasses.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cBase.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cObject.h"
#include "core/cStr.h"
#include "core/cReadBlock.h"
#include "tests/fixtures/TestFactory.h"

namespace {

constexpr char kPath[] = "Fuzz/object.dat";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 3)
        return 0;
    cType const* pType = FuzzCreatableType(static_cast<unsigned int>(pData[0] << 8 | pData[1]));
    if (pType == nullptr)
        return 0;
    FuzzEngineWay const way = static_cast<FuzzEngineWay>(pData[2] % 3);
    cMemPool& pool = FuzzEnginePool();
    cStr path(kPath);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = TestFactory::Create(&pool, {});
        cBase* pObject = way == FuzzEngineWay::Member ? nullptr : pType->GetNewFunc()(&pool, nullptr);
        auto* pFileObject = dcast<cObject*>(pObject);
        if (pFileObject && way == FuzzEngineWay::OwnFile) {
            pFileObject->SetGUID(kFuzzEngineGuid);
            pFileObject->GetFilename(&path);
        }
        FuzzDisc::Put(path.Get(), pData + 3, nSize - 3);
        cFile file;
        if (pFileObject && way == FuzzEngineWay::OwnFile) {
            pFileObject->Load();
        } else if (file.Open(path.Get())) {
            switch (way) {
            case FuzzEngineWay::OwnFile: pObject->Read(file, &pool); break;
            case FuzzEngineWay::Inline: {
                cReadBlock holder(file, 1, true);
                pObject->Read(file, &pool);
                break;
            }
            case FuzzEngineWay::Member: {
                cReadBlock holder(file, 1, true);
                holder.ReadBase(&pool, nullptr, pObject);
                break;
            }
            }
        }
        file.Close(false);
        delete pObject;
        delete pFactory;
    }
    FuzzDisc::Remove(path.Get());
    return 0;
}
