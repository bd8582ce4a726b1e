// The readers of a map's placed objects and records: a static instance, a
// room instance, a game surface or a lighting configuration read from its
// block (a leading byte picks which, modulo 4; the rest is the file) in a
// factory that holds a geometry template, a room and a room environment.
//
// What read writes bytes that read back into a new object. A static
// instance's geometry, when it has one, is its own; it enters the current
// map's world (twice, counted once) and leaves it again, and a copy takes
// its frame. A room instance whose room resolves is that room's instance
// until it is deleted. A lighting configuration's float 3 is 1.0.
// Everything is deleted: the pools must be as they were.
#include "fuzz/map_objects/FuzzMapObjects.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "game/gcLightingConfig.h"
#include "game/gcMap.h"
#include "game/gcRoomInstance.h"
#include "game/gcStaticInstance.h"
#include "game/gcSurface.h"
#include "tests/fixtures/GeomRing.h"
#include "world/eGeom.h"
#include "world/eRoom.h"
#include "world/eWorld.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr char kPath[] = "object.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz map objects", 2u << 20, 0);
    return s_pool;
}
cMemPool& MapPool()
{
    static cDynamicMemPool s_pool("Fuzz map", 2u << 20, 0);
    return s_pool;
}

bool SameFrame(mOCS const& a, mOCS const& b)
{
    auto same = [](mVec3 const& u, mVec3 const& v) {
        // NaNs from a file compare unequal to themselves: compare the bits.
        return std::memcmp(&u, &v, sizeof(mVec3)) == 0;
    };
    return same(a.position, b.position) && same(a.right, b.right) && same(a.forward, b.forward) && same(a.up, b.up);
}

void ExerciseActivation(gcStaticInstance& instance)
{
    eGeom* const pGeom = instance.GetGeom();
    FuzzPoolCheck check(MapPool());
    gcMap* pMap = cNewAligned<gcMap>(&MapPool(), nullptr, gcConfig::gcMapRegionPreset_Regions);
    FuzzCheck(pMap != nullptr, "the map cannot be made");
    eWorld* const pWorld = pMap->GetWorld();
    constexpr unsigned int kOn = eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE;
    instance.Activate(true);
    instance.Activate(true);
    if (pGeom) {
        FuzzCheck(pGeom->m_pWorld == pWorld && (pGeom->GetGeomFlags() & kOn) == kOn,
                  "an activated geometry is not in the map's world");
        int const nIn = TimesInGeomRing(pWorld->GetGeomRing(), pGeom) +
            TimesInGeomRing(pWorld->GetBinRing(eWorld::BIN_DECALS), pGeom);
        FuzzCheck(nIn <= 1, "an activated geometry is linked twice");
    }
    instance.Activate(false);
    if (pGeom) {
        FuzzCheck(!pGeom->m_pWorld && (pGeom->GetGeomFlags() & kOn) == 0, "a deactivated geometry keeps its world");
        FuzzCheck(TimesInGeomRing(pWorld->GetGeomRing(), pGeom) == 0 &&
                      TimesInGeomRing(pWorld->GetBinRing(eWorld::BIN_DECALS), pGeom) == 0,
                  "a deactivated geometry is still linked");
    }
    delete pMap;
}

void StaticInstance(cMemPool& pool)
{
    auto* pInstance = static_cast<gcStaticInstance*>(gcStaticInstance::New(&pool, nullptr));
    FuzzCheck(pInstance != nullptr, "the instance cannot be made");
    bool const bRead = FuzzDisc::Read(kPath, *pInstance, &pool);
    FuzzCheck(!pInstance->GetGeom() || pInstance->GetGeom()->GetOwner() == pInstance,
              "the instance's geometry is not its own");
    if (bRead)
        FuzzCheckReadsBackAsNew(*pInstance, &pool);
    ExerciseActivation(*pInstance);

    auto* pCopy = static_cast<gcStaticInstance*>(gcStaticInstance::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "the copy cannot be made");
    pCopy->AssignCopy(pInstance);
    FuzzCheck(!pCopy->m_bWorldBin, "a copy took the world bin");
    if (pCopy->GetGeom() && pInstance->GetGeom())
        FuzzCheck(SameFrame(pCopy->GetGeom()->GetLocalToWorld(), pInstance->GetGeom()->GetLocalToWorld()),
                  "a copy's geometry is elsewhere");
    delete pCopy;
    delete pInstance;
}

void RoomInstance(cMemPool& pool)
{
    auto* pInstance = static_cast<gcRoomInstance*>(gcRoomInstance::New(&pool, nullptr));
    FuzzCheck(pInstance != nullptr, "the instance cannot be made");
    bool const bRead = FuzzDisc::Read(kPath, *pInstance, &pool);
    eRoom* const pRoom = pInstance->m_room.Get();
    if (bRead) {
        FuzzCheck(!pRoom || pRoom->m_pRoomInstance == pInstance, "a read instance is not its room's");
        FuzzCheckReadsBackAsNew(*pInstance, &pool);
    }
    delete pInstance;
    FuzzCheck(!pRoom || pRoom->m_pRoomInstance != pInstance, "a deleted instance is still its room's");
}

template <class T>
void Record(cMemPool& pool)
{
    T* pRecord = static_cast<T*>(T::New(&pool, nullptr));
    FuzzCheck(pRecord != nullptr, "the record cannot be made");
    if (FuzzDisc::Read(kPath, *pRecord, &pool)) {
        if constexpr (std::is_same_v<T, gcLightingConfig>)
            FuzzCheck(pRecord->m_fValue3 == 1.0f, "float 3 read as other than 1.0");
        FuzzCheckReadsBackAsNew(*pRecord, &pool);
    }
    delete pRecord;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    FuzzPoolCheck check(pool);
    TestFactory* pFactory = FuzzMapObjectsFactory(&pool);
    FuzzCheck(pFactory != nullptr, "the factory cannot be made");
    FuzzDisc::Put(kPath, pData + 1, nSize - 1);
    switch (pData[0] % kFuzzMapObjectKinds) {
    case kFuzzStaticInstance: StaticInstance(pool); break;
    case kFuzzRoomInstance: RoomInstance(pool); break;
    case kFuzzGameSurface: Record<gcSurface>(pool); break;
    default: Record<gcLightingConfig>(pool); break;
    }
    FuzzDisc::Remove(kPath);
    delete pFactory;
    return 0;
}
