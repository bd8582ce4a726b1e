// Seeds of the skin target: skins written by their own writer with no sets,
// one material set, and four material-set entries (one set named twice, one
// slot empty) with two surface-set entries (one empty); the sets live in a
// factory's material-set and surface-set groups; and a skin naming a set
// whose recorded block size takes nearly all of the target's pool.
#include "fuzz/skin/FuzzSkinSets.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "models/eSkin.h"
#include "world/eSurfaceSet.h"
#include "tests/fixtures/TestFactory.h"

#include <vector>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz skin seeds", 256 * 1024, 0);
    TestFactory* pFactory =
        TestFactory::Create(&pool, {kFuzzSkinMaterialSetGroup, kFuzzSkinSurfaceSetGroup, kFuzzSkinGroup});
    cObject* sets[2];
    cObject* surfaceSets[2];
    for (uint32_t i = 0; i < 2; ++i) {
        sets[i] = pFactory->CreateObject(eModelMtlSet::Type(), cGUID(0x534B0000 + i, 0x77), false, 0, true);
        surfaceSets[i] = pFactory->CreateObject(eSurfaceSet::Type(), cGUID(0x53530000 + i, 0x77), false, 0, true);
        cName name;
        name.Set("set%u", i);
        sets[i]->SetName(name);
        name.Set("surfaces%u", i);
        surfaceSets[i]->SetName(name);
    }
    struct Seed {
        char const* pName;
        std::vector<int> materials, surfaces;
    } const all[] = {{"empty", {}, {}}, {"one", {0}, {}}, {"three_two", {1, -1, 1, 0}, {0, -1}}};
    for (Seed const& seed : all) {
        eSkin skin(nullptr);
        skin.m_materialSets.SetSize(static_cast<int>(seed.materials.size()), cHandleT<eMaterialSet>());
        for (size_t i = 0; i < seed.materials.size(); ++i)
            if (seed.materials[i] >= 0)
                skin.m_materialSets[static_cast<int>(i)] =
                    cHandleT<eMaterialSet>(static_cast<eMaterialSet const*>(sets[seed.materials[i]]));
        skin.m_surfaceSets.SetSize(static_cast<int>(seed.surfaces.size()), cHandleT<eSurfaceSet>());
        for (size_t i = 0; i < seed.surfaces.size(); ++i)
            if (seed.surfaces[i] >= 0)
                skin.m_surfaceSets[static_cast<int>(i)] =
                    cHandleT<eSurfaceSet>(static_cast<eSurfaceSet const*>(surfaceSets[seed.surfaces[i]]));
        seeds.Add(seed.pName, FuzzSeeds::WriteFile([&](cFile& file) { skin.Write(file); }));
    }
    // The block a placeholder of this set takes: what the target's pool
    // (1 MiB) has left after its factory, but for less than a skin takes.
    constexpr unsigned int kLargeBlock = 0x10C9C0;
    sets[0]->SetBlockSize(kLargeBlock);
    eSkin skin(nullptr);
    skin.m_materialSets.SetSize(2, cHandleT<eMaterialSet>(static_cast<eMaterialSet const*>(sets[0])));
    seeds.Add("large_block", FuzzSeeds::WriteFile([&](cFile& file) { skin.Write(file); }));
    pFactory->Clean(false);
    delete pFactory;
}
