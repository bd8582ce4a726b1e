// Seeds of the map-objects target, as the system's writers make them: a
// bare static instance, one of the factory's template with a scale and the
// world bin, a room instance of the factory's room and environment, a game
// surface and a lighting configuration.
#include "fuzz/map_objects/FuzzMapObjects.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "game/gcLightingConfig.h"
#include "game/gcRoomInstance.h"
#include "game/gcStaticInstance.h"
#include "game/gcSurface.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

namespace {

FuzzBytes Written(uint8_t nKind, cBase const& object)
{
    return FuzzPrefixed(nKind, FuzzSeeds::WriteFile([&](cFile& file) { object.Write(file); }));
}

template <class T>
T* Find(TestFactory& factory, cGUID const& guid)
{
    return static_cast<T*>(factory.FindObject(T::Type(), guid, false));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz map object seeds", 1u << 20, 0);
    TestFactory* pFactory = FuzzMapObjectsFactory(&pool);
    FuzzCheck(pFactory != nullptr, "the seeds' factory cannot be made");

    gcStaticInstance bare(nullptr);
    seeds.Add("static_instance_bare", Written(kFuzzStaticInstance, bare));
    gcStaticInstance placed(nullptr);
    placed.m_template = cHandleT<eGeomTemplate>(Find<FuzzInstanceTemplate>(*pFactory, FuzzTemplateGuid()));
    placed.m_fScale = 2.5f;
    placed.m_bWorldBin = true;
    placed.Reset(&pool, false);
    FuzzCheck(placed.GetGeom() != nullptr, "the seed's instance has no geometry");
    seeds.Add("static_instance_placed", Written(kFuzzStaticInstance, placed));

    gcRoomInstance room(nullptr);
    room.m_room = cHandleT<eRoom>(Find<eRoom>(*pFactory, FuzzRoomGuid()));
    room.m_environment = cHandleT<eRoomEnvironment>(Find<eRoomEnvironment>(*pFactory, FuzzRoomEnvironmentGuid()));
    seeds.Add("room_instance", Written(kFuzzRoomInstance, room));

    gcSurface surface(nullptr);
    surface.m_collisionMask = 6;
    surface.m_nPropertyIndex = 2;
    surface.m_fConveyorSpeed = 3.0f;
    seeds.Add("surface", Written(kFuzzGameSurface, surface));

    gcLightingConfig lighting(nullptr);
    lighting.m_fValue2 = 3.5f;
    lighting.m_nWord = 7;
    seeds.Add("lighting", Written(kFuzzLightingConfig, lighting));

    delete pFactory;
}
