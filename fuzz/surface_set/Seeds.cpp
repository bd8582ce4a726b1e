// Seeds of the surface set target, written by the set's own writer: no
// surfaces; one; four with an empty entry and a surface named twice; one
// surface the target's factory does not hold; and a set named where a
// surface belongs.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/surface_set/FuzzSurfaceSets.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "world/eSurfaceSet.h"

#include <vector>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz surface set seeds", 256 * 1024, 0);
    TestFactory* pFactory = FuzzSurfaceFactory(&pool);
    // One more surface than the target has, and a set.
    auto* pStranger = new (&pool) FuzzSurface();
    pFactory->Group(0)->AddObject(pStranger, FuzzSurfaceGuid(kFuzzSurfaces), false, false);
    cObject* pSet = pFactory->CreateObject(eSurfaceSet::Type(), cGUID(0x53535353, 1), false, 0, true);
    // Entries: a surface's GUID number, -1 for none, -2 for the set.
    struct Seed {
        char const* pName;
        std::vector<int> surfaces;
    } const all[] = {{"empty", {}},
                     {"one", {0}},
                     {"four", {2, -1, 1, 2}},
                     {"stranger", {static_cast<int>(kFuzzSurfaces), 0}},
                     {"set_as_surface", {-2, 1}}};
    for (Seed const& seed : all) {
        eSurfaceSet set(nullptr);
        set.m_surfaces.SetSize(static_cast<int>(seed.surfaces.size()), cHandleT<eSurface>());
        for (size_t i = 0; i < seed.surfaces.size(); ++i) {
            int const n = seed.surfaces[i];
            cObject* pObject = n == -2 ? pSet
                : n >= 0               ? pFactory->FindObject(eSurface::Type(), FuzzSurfaceGuid(n), false)
                                       : nullptr;
            set.m_surfaces[static_cast<int>(i)].m_nHandle = pObject ? pObject->GetHandle() : 0;
        }
        seeds.Add(seed.pName, FuzzSeeds::WriteFile([&](cFile& file) { set.Write(file); }));
    }
    pFactory->Clean(false);
    delete pFactory;
}
