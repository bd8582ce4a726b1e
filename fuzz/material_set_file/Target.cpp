// A model material set read from its file in the pool of a factory with a
// material group and a material-set group, so that its handle records
// resolve there (materials load from their own files or become
// placeholders).
//
// Input: the file. What was read is exercised: every handle resolves to a
// material or to nothing, the reference walk visits the set, and a copy
// holds the same handles. Everything is deleted: the pool must be as it was.
#include "fuzz/material_set_file/FuzzMaterial.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/TestFactory.h"

namespace {

constexpr char const* kInputPath = "MaterialSets/fuzz.ms";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz material sets", 1u << 20, 0);
    return s_pool;
}

void Exercise(eModelMtlSet& set, cMemPool& pool)
{
    for (int i = 0; i < set.m_materials.GetSize(); ++i)
        if (eMaterial* pMaterial = set.m_materials[i].Get())
            FuzzCheck(pMaterial->GetHandle() == set.m_materials[i].m_nHandle, "a handle resolves to another object");
    int nVisits = 0;
    set.VisitReferences(
        0, nullptr, [](cBase*, cBase*, void* p) { ++*static_cast<int*>(p); }, &nVisits, 0);
    eModelMtlSet* pCopy = new (&pool) eModelMtlSet(nullptr);
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(&set);
    FuzzCheck(pCopy->m_materials.GetSize() == set.m_materials.GetSize(), "a copy of another size");
    for (int i = 0; i < set.m_materials.GetSize(); ++i)
        FuzzCheck(pCopy->m_materials[i] == set.m_materials[i], "a copy holds other handles");
    delete pCopy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = TestFactory::Create(&pool, {kFuzzMaterialGroup, kFuzzMaterialSetGroup});
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        cFile file;
        if (file.Open(kInputPath)) {
            eModelMtlSet* pSet = new (&pool) eModelMtlSet(nullptr);
            FuzzCheck(pSet != nullptr, "the set cannot be made");
            int const nBefore = pSet->m_materials.GetSize();
            bool const bRead = pSet->Read(file, &pool);
            FuzzCheck(bRead || pSet->m_materials.GetSize() == nBefore || file.HasFailed(),
                      "a refused set changed its list");
            file.Close(false);
            Exercise(*pSet, pool);
            delete pSet;
        }
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
