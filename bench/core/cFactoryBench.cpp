// Loading a factory file of 800 and of 8,000 objects: the time must grow
// linearly with the number of objects. Every object is an internal entity
// whose record sits inline in the factory's entity group and which refers
// to the entity before it, so the load looks up every member by GUID twice
// (its group record, the reference to it). Items are objects: the time per
// item is the load time per object; the complexity line fits the times of
// both sizes to a multiple of N.
#include "bench/BenchHelpers.h"
#include "core/cFactory.h"
#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cTypeRegistration.h"
#include "core/cTypedGroup.h"
#include "core/cWriteBlock.h"

#include <benchmark/benchmark.h>

namespace {

// Stands in for the entity class (its id and registration values), so
// that the entity group manages it.
class BenchEntity : public cObject {
public:
    C_TYPE(BenchEntity)

    explicit BenchEntity(cBase* pOwner) : cObject(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Write(cFile& file) const override
    {
        cWriteBlock block(file, 1);
        cObject::Write(file);
        m_previous.Write(block);
        block.Write(m_nValue);
    }
    bool Read(cFile& file, cMemPool* pPool) override
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1 || !cObject::Read(file, pPool)) {
            block.Skip();
            return false;
        }
        m_previous = cHandle();
        m_previous.Read(block, pPool);
        block.Read(m_nValue);
        return true;
    }

    cHandle m_previous;
    unsigned int m_nValue = 0;
};
C_TYPE_DEFINE(BenchEntity, cObject, .m_nTypeId = 140, .m_pDataDir = "Entities", .m_pFileExt = "ent");

// A factory with an entity group; its record holds the factory record and
// the groups section.
class BenchFactory : public cFactory {
public:
    C_ABSTRACT_TYPE(BenchFactory)

    explicit BenchFactory(cMemPool* pPool) : cFactory(nullptr)
    {
        m_nFactoryFlags = s_nEmbedInPacksFlag;
        m_nMarkMask = s_nDefaultMarkMask;
        m_pGroups[0] = static_cast<cGroup*>(gcEntityGroup::New(pPool, this));
        pPool->SetFactory(this);
    }
    ~BenchFactory() override { DeleteGroups(); }

    void AssignCopy(cBase const*) override {}
    cGroup** GetGroups(int* pCount) override
    {
        *pCount = 1;
        return m_pGroups;
    }
    void Write(cFile& file) const override
    {
        cWriteBlock block(file, 1);
        cFactory::Write(file);
        WriteGroups(block);
    }
    bool Read(cFile& file, cMemPool* pPool) override
    {
        cReadBlock block(file, 1, true);
        if (block.GetVersion() != 1 || !cFactory::Read(file, pPool)) {
            block.Skip();
            return false;
        }
        ReadGroups(block, pPool);
        return true;
    }

private:
    cGroup* m_pGroups[1] = {};
};
C_TYPE_DEFINE(BenchFactory, cFactory, .m_nTypeId = 821, .m_pDataDir = "Factories", .m_pFileExt = "fac",
              .m_nFlags = cType::s_nExternalFlag);

cMemPool* BenchPool()
{
    static cDynamicMemPool s_pool("Factory bench", 16u << 20, 0);
    return &s_pool;
}

cGUID FactoryGuid(int nObjects) { return cGUID(0xFAC70000 + static_cast<uint32_t>(nObjects), 1); }

// Writes the factory file of nObjects entities.
void WriteFactory(int nObjects)
{
    bool const bList = cFile::s_bWriteObjectList;
    // Inline records need the written-object list.
    cFile::s_bWriteObjectList = true;
    BenchFactory* pFactory = new (BenchPool()) BenchFactory(BenchPool());
    pFactory->SetGUID(FactoryGuid(nObjects));
    BenchEntity* pPrevious = nullptr;
    for (int i = 0; i < nObjects; ++i) {
        auto* pEntity = static_cast<BenchEntity*>(pFactory->CreateObject(
            BenchEntity::Type(), cGUID(0xE0000000 + static_cast<uint32_t>(i), 0x5EED), false, 0, false));
        pEntity->m_nValue = static_cast<unsigned int>(i);
        pEntity->m_previous = cHandle(pPrevious);
        pPrevious = pEntity;
    }
    pFactory->Save();
    delete pFactory;
    cFile::s_bWriteObjectList = bList;
}

int CountRegistered()
{
    int n = 0;
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p))
        ++n;
    return n;
}

void BM_cFactory_Load(benchmark::State& state)
{
    int const nObjects = static_cast<int>(state.range(0));
    BenchDisc();
    int const nBefore = CountRegistered();
    if (nBefore + nObjects > cManager::s_nNumSlots) {
        state.SkipWithError("the object manager has no room for the factory");
        return;
    }
    WriteFactory(nObjects);
    for (auto _ : state) {
        BenchFactory* pFactory = new (BenchPool()) BenchFactory(BenchPool());
        pFactory->SetGUID(FactoryGuid(nObjects));
        bool const bLoaded = pFactory->Load();
        state.PauseTiming();
        if (!bLoaded || CountRegistered() - nBefore != nObjects)
            state.SkipWithError("the factory did not load");
        delete pFactory;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nObjects);
    state.SetComplexityN(nObjects);
}
BENCHMARK(BM_cFactory_Load)->Arg(800)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
