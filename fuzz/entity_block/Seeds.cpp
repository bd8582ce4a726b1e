// Seeds of the entity-block target, written by the entity's own writer: an
// entity with its fields, two state-machine overrides and two relationship
// override sets (one entry, none); the same as version 16; and the same with
// the count of override sets damaged (beyond the block) and a set's size
// negative.
#include "fuzz/entity_block/EntityBlockFuzz.h"

#include "core/cEndian.h"
#include "core/cMemPool.h"
#include "entity/gcEntity.h"

#include <algorithm>
#include <array>

namespace {

// Where the version of the file's first block lies.
constexpr size_t kVersionAt = 16;
// The second state-machine override's sub-handle: the override sets' count
// follows it.
constexpr uint32_t kLastSubHandle = 0x20005u;

// Where the count of override sets lies in the written bytes.
size_t SetsCountAt(FuzzBytes const& bytes)
{
    std::array<uint8_t, 4> word{};
    cStoreBigEndian(word.data(), kLastSubHandle);
    auto const it = std::search(bytes.begin(), bytes.end(), word.begin(), word.end());
    FuzzCheck(it != bytes.end() && bytes.end() - it >= 12, "the override sets cannot be found");
    return static_cast<size_t>(it - bytes.begin()) + word.size();
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz entity block seeds", 1u << 20, 0);
    TestFactory* pFactory = FuzzEntityBlockFactory(&pool);
    auto* pEntity = static_cast<gcEntity*>(gcEntity::New(&pool, nullptr));
    FuzzCheck(pEntity != nullptr, "a seed entity cannot be made");
    pEntity->m_nInitialController = 2;
    pEntity->m_nSkinIndex = 5;
    pEntity->m_nMaterialSet = 6;
    pEntity->m_nSurfaceSet = 7;
    pEntity->m_nStoredWord = 0xCAFEF00Du;
    pEntity->m_stateMachineOverrides[0].m_subHandle.m_nSubHandle = 0x10003u;
    pEntity->m_stateMachineOverrides[1].m_subHandle.m_nSubHandle = kLastSubHandle;
    pEntity->m_relationshipOverrides.SetSize(2, {});
    pEntity->m_relationshipOverrides[0].SetSize(1, cHandle());

    FuzzBytes const written = FuzzDisc::Written(*pEntity);
    seeds.Add("entity_v15", written);
    FuzzBytes v16 = written;
    cStoreBigEndian(v16.data() + kVersionAt, uint32_t{16});
    seeds.Add("entity_v16", v16);
    size_t const nSetsAt = SetsCountAt(written);
    FuzzBytes damaged = written;
    cStoreBigEndian(damaged.data() + nSetsAt, uint32_t{0x10000000u});
    seeds.Add("entity_sets_beyond_block", damaged);
    damaged = written;
    // The first set's size, after the sets' count.
    cStoreBigEndian(damaged.data() + nSetsAt + 4, static_cast<uint32_t>(-5));
    seeds.Add("entity_negative_set_size", damaged);

    delete pEntity;
    pFactory->Clean(false);
    delete pFactory;
}
