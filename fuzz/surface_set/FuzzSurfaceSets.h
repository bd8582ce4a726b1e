#pragma once
// What the surface set target and its seeds share: the groups of the
// target's factory (surfaces and surface sets) and the surfaces made in it
// under known GUIDs, so that the seeds' handle records resolve there.
#include "core/cGUID.h"
#include "core/cGroup.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurface.h"

inline constexpr unsigned int kFuzzSurfaceGroup = 58;
inline constexpr unsigned int kFuzzSurfaceSetGroup = 60;
inline constexpr uint32_t kFuzzSurfaces = 3;

inline cGUID FuzzSurfaceGuid(uint32_t n) { return cGUID(0x53530000 + n, 0x5F); }

// The surface class is abstract; this one adds nothing, so its records
// carry the surface's own class id (57).
class FuzzSurface : public eSurface {
public:
    FuzzSurface() : eSurface(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

// A factory in pPool with the two groups and kFuzzSurfaces surfaces; the
// surfaces are deleted with the factory's groups.
inline TestFactory* FuzzSurfaceFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {kFuzzSurfaceGroup, kFuzzSurfaceSetGroup});
    if (!pFactory)
        return nullptr;
    for (uint32_t i = 0; i < kFuzzSurfaces; ++i) {
        auto* pSurface = new (pPool) FuzzSurface();
        if (pSurface && !pFactory->Group(0)->AddObject(pSurface, FuzzSurfaceGuid(i), false, false))
            delete pSurface;
    }
    return pFactory;
}
