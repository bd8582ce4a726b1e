// An entity's file block (gcEntity::Read, versions 13 to 15) read in the
// factory of the entity tests, into an entity holding marked fields.
//
// Input: the entity's file. Checks: the reads stay inside the bytes; a read
// that fails keeps no relationship overrides, and one of another version
// leaves the marked fields as they were; what read is walked and written and
// read back as the same bytes. Everything is deleted: the pool must be as
// it was.
#include "fuzz/entity_block/EntityBlockFuzz.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "entity/gcEntity.h"

namespace {

constexpr char const* kInputPath = "Entities/fuzz_entity_block.ent";
// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;
// The marks set before the read.
constexpr uint32_t kMarkedWord = 0x4D41524Bu;
constexpr uint8_t kMarkedSkin = 9;

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity blocks", 8u << 20, 0);
    return s_pool;
}

void NoVisit(cBase*, cBase*, void*) {}

void ClearMarks(cObject& object)
{
    object.SetFlags(static_cast<uint16_t>(object.GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
}

// True when the input's first block is of a version the reader takes (an
// input too short to hold one counts as such: it may fail anywhere).
bool KnownVersion(uint8_t const* pData, size_t nSize)
{
    if (nSize < kVersionAt + 4)
        return true;
    uint32_t const nVersion = cLoadBigEndian<uint32_t>(pData + kVersionAt);
    return nVersion >= gcEntity::s_nOldestVersion && nVersion <= gcEntity::s_nVersion;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = FuzzEntityBlockFactory(&pool);
        auto* pEntity = static_cast<gcEntity*>(gcEntity::New(&pool, nullptr));
        FuzzCheck(pEntity != nullptr, "the entity cannot be made");
        pEntity->m_nStoredWord = kMarkedWord;
        pEntity->m_nSkinIndex = kMarkedSkin;
        if (FuzzDisc::Read(kInputPath, *pEntity, &pool)) {
            ClearMarks(*pEntity);
            pEntity->VisitReferences(0x0200, nullptr, NoVisit, nullptr, 0);
            ClearMarks(*pEntity);
            FuzzCheckReadsBackAsNew(*pEntity, &pool);
        } else {
            FuzzCheck(pEntity->m_relationshipOverrides.GetSize() == 0, "a failed read keeps relationship overrides");
            FuzzCheck(KnownVersion(pData, nSize) ||
                          (pEntity->m_nStoredWord == kMarkedWord && pEntity->m_nSkinIndex == kMarkedSkin),
                      "a block of another version changes the entity");
        }
        delete pEntity;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
