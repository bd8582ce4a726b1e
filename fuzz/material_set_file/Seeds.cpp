// Seeds of the material-set target: model material sets written by their
// own writer with no materials, one, and three (one of them named twice and
// one slot empty), their materials living in a factory's material group.
#include "fuzz/material_set_file/FuzzMaterial.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "render/eMaterialSet.h"
#include "tests/fixtures/TestFactory.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz material set seeds", 256 * 1024, 0);
    TestFactory* pFactory = TestFactory::Create(&pool, {kFuzzMaterialGroup, kFuzzMaterialSetGroup});
    cObject* materials[2];
    for (uint32_t i = 0; i < 2; ++i) {
        materials[i] = pFactory->CreateObject(FuzzMaterial::Type(), cGUID(0x4D410000 + i, 0x77), false, 0, true);
        cName name;
        name.Set("mat%u", i);
        materials[i]->SetName(name);
    }
    struct Seed {
        char const* pName;
        std::vector<int> slots;
    } const all[] = {{"empty", {}}, {"one", {0}}, {"three", {1, -1, 1, 0}}};
    for (Seed const& seed : all) {
        eModelMtlSet* pSet = static_cast<eModelMtlSet*>(
            pFactory->CreateObject(eModelMtlSet::Type(), cGUID(0x4D530001, 0x77), false, 0, true));
        pSet->m_materials.SetSize(static_cast<int>(seed.slots.size()), cHandleT<eMaterial>());
        for (size_t i = 0; i < seed.slots.size(); ++i)
            if (seed.slots[i] >= 0)
                pSet->m_materials[static_cast<int>(i)] =
                    cHandleT<eMaterial>(static_cast<eMaterial const*>(materials[seed.slots[i]]));
        seeds.Add(seed.pName, FuzzSeeds::WriteFile([&](cFile& file) { pSet->Write(file); }));
        delete pSet;
    }
    pFactory->Clean(false);
    delete pFactory;
}
