// The game's map switching: finding a map in the list, loading a map in place
// of the current one (pools sized per preset, the current one left alone, a
// failed load leaving none, the scene lights bound by exact class) and
// deleting it.
#include "core/cManager.h"
#include "core/cTypeRegistration.h"
#include "effects/eDynamicPointLight.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "world/e3WayLight.h"

#include <gtest/gtest.h>

namespace {

// A light of a class derived from the dynamic point light: never the map's.
class TestDerivedPointLight : public eDynamicPointLight {
    C_TYPE(TestDerivedPointLight)

public:
    using eDynamicPointLight::eDynamicPointLight;
};

} // namespace

C_TYPE_DEFINE(TestDerivedPointLight, eDynamicPointLight, .m_nTypeId = 970);

namespace {

using GameMapsTest = GameWithMaps;

TEST_F(GameMapsTest, AMapIndexIsItsFirstEntryAndTheZeroGuidIsNone)
{
    gcGame& game = Game();
    cGUIDT<gcMap> const a{1, 2}, b{1, 3}, zero;
    ASSERT_TRUE(game.m_maps.SetSize(4, zero));
    game.m_maps[0] = a;
    game.m_maps[1] = b;
    game.m_maps[2] = a;
    game.m_maps[3] = zero;
    struct Case {
        cGUIDT<gcMap> guid;
        int32_t nIndex;
    } const kCases[] = {{a, 0}, {b, 1}, {zero, -1}, {cGUIDT<gcMap>{1, 4}, -1}, {cGUIDT<gcMap>{2, 2}, -1}};
    for (Case const& c : kCases)
        EXPECT_EQ(game.GetMapIndex(c.guid), c.nIndex) << c.guid.m_nFirst << " " << c.guid.m_nSecond;
}

TEST_F(GameMapsTest, ALoadedMapHasItsPresetsPoolsAndIsCurrent)
{
    gcConfig const& config = *m_config;
    // The large preset's pools (128 MB and more) do not fit the console's
    // heaps.
    int const kPresets = gcConfig::gcMapRegionPreset_Large;
    // Saving builds a map too: all files first, then one map at a time.
    for (int nPreset = 0; nPreset < kPresets; ++nPreset)
        SaveMap(cGUID{7, uint32_t(nPreset + 1)}, static_cast<gcConfig::gcMapRegionPreset>(nPreset));
    for (int nPreset = 0; nPreset < kPresets; ++nPreset) {
        SCOPED_TRACE(nPreset);
        auto const preset = static_cast<gcConfig::gcMapRegionPreset>(nPreset);
        cGUIDT<gcMap> const guid{7, uint32_t(nPreset + 1)};
        EXPECT_EQ(gcMap::GetPreset(guid), preset);
        gcMap* pMap = Game().LoadMap(guid, false);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(gcMap::Get(), pMap);
        EXPECT_EQ(pMap->GetGUID(), guid);
        EXPECT_EQ(pMap->GetRegionPreset(), preset);
        EXPECT_EQ(pMap->GetOwner(), &Game());
        EXPECT_EQ(cMemPool::GetPoolFromPtr(pMap), &Game().m_mapPool);
        EXPECT_EQ(Game().m_mapPool.GetAllocator()->GetNominalSize(), config.m_nMapPoolSize[preset] & ~0xFFu);
        EXPECT_EQ(Game().m_mapVideoPool.GetAllocator()->GetNominalSize(), config.m_nMapVideoPoolSize[preset] & ~0xFFu);
        EXPECT_EQ(Game().m_mapAudioPool.GetAllocator()->GetNominalSize(), config.m_nMapAudioPoolSize[preset] & ~0xFFu);
        // Not handed to the game until the loader's caller takes it.
        EXPECT_TRUE(pMap->GetState() & gcMap::STATE_NOT_HANDED_OVER);
    }
}

TEST_F(GameMapsTest, TheCurrentMapIsReturnedUntouched)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Small);
    gcMap* pMap = Game().LoadMap(guid, false);
    ASSERT_NE(pMap, nullptr);
    uint8_t const* pArena = Game().m_mapPool.GetAllocator()->GetBase();
    unsigned int const nUsed = Game().m_mapPool.GetAllocator()->GetUsedSize();
    eDynamicPointLight light(nullptr);
    cManager::SetLight(&light);

    EXPECT_EQ(Game().LoadMap(guid, true), pMap);
    EXPECT_EQ(gcMap::Get(), pMap);
    EXPECT_EQ(Game().m_mapPool.GetAllocator()->GetBase(), pArena);
    EXPECT_EQ(Game().m_mapPool.GetAllocator()->GetUsedSize(), nUsed);
    EXPECT_EQ(cManager::GetLight(), &light);
    cManager::SetLight(nullptr);
}

TEST_F(GameMapsTest, AMapThatDoesNotLoadLeavesNoMapAndFreshPools)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Small);
    ASSERT_NE(Game().LoadMap(guid, false), nullptr);

    EXPECT_EQ(Game().LoadMap(cGUIDT<gcMap>{}, false), nullptr);
    EXPECT_NE(gcMap::Get(), nullptr) << "the zero GUID changes nothing";

    // A missing file reads as preset 0: the previous map is gone and the
    // pools hold preset 0's sizes, empty.
    EXPECT_EQ(Game().LoadMap(cGUIDT<gcMap>{7, 9}, false), nullptr);
    EXPECT_EQ(gcMap::Get(), nullptr);
    EXPECT_EQ(Game().m_mapPool.GetAllocator()->GetNominalSize(),
              m_config->m_nMapPoolSize[gcConfig::gcMapRegionPreset_Regions] & ~0xFFu);
    EXPECT_EQ(Game().m_mapPool.GetFactory(), nullptr);
    EXPECT_EQ(Game().m_mapVideoPool.GetFactory(), nullptr);
    EXPECT_EQ(Game().m_mapAudioPool.GetFactory(), nullptr);
}

TEST_F(GameMapsTest, APresetOutsideTheTableInAMapHeaderCountsAsUnreadable)
{
    // The header's user data is outside input: preset 7 has no pool sizes.
    cGUIDT<gcMap> const guid{7, 7};
    SaveMap(guid, static_cast<gcConfig::gcMapRegionPreset>(7));
    EXPECT_EQ(gcMap::GetPreset(guid), gcConfig::gcMapRegionPreset_Regions);
    gcMap* pMap = Game().LoadMap(guid, false);
    ASSERT_NE(pMap, nullptr);
    EXPECT_EQ(pMap->GetRegionPreset(), gcConfig::gcMapRegionPreset_Regions);
    EXPECT_EQ(gcMap::GetPreset(cGUIDT<gcMap>{7, 8}), gcConfig::gcMapRegionPreset_Regions);
}

// A live light of the class, registered with the object manager.
template <class T>
struct LiveLight {
    explicit LiveLight(uint32_t nGuid) : light(nullptr)
    {
        light.SetGUID(cGUID{0x4C, nGuid});
        EXPECT_TRUE(cManager::Add(&light));
    }
    T light;
};

TEST_F(GameMapsTest, TheLastLightOfEachExactClassInTheWalkBecomesCurrent)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Small);
    {
        LiveLight<eDynamicPointLight> first(1);
        LiveLight<e3WayLight> threeWay(2);
        LiveLight<eDynamicPointLight> second(3);
        // Registered last, so later in the walk than both point lights.
        LiveLight<TestDerivedPointLight> derived(4);
        ASSERT_LT(first.light.GetHandle() & 0xFFFF, second.light.GetHandle() & 0xFFFF);
        ASSERT_LT(second.light.GetHandle() & 0xFFFF, derived.light.GetHandle() & 0xFFFF);
        cManager::SetLight(&derived.light);

        ASSERT_NE(Game().LoadMap(guid, false), nullptr);
        EXPECT_EQ(cManager::GetLight(), &second.light);
        EXPECT_EQ(cManager::Get3WayLight(), &threeWay.light);
        Game().DeleteMap();
    }
    // Without lights both are cleared.
    ASSERT_NE(Game().LoadMap(guid, false), nullptr);
    EXPECT_EQ(cManager::GetLight(), nullptr);
    EXPECT_EQ(cManager::Get3WayLight(), nullptr);
}

TEST_F(GameMapsTest, DeleteMapLeavesNoneAndToleratesNone)
{
    cGUIDT<gcMap> const guid{7, 1};
    SaveMap(guid, gcConfig::gcMapRegionPreset_Small);
    ASSERT_NE(Game().LoadMap(guid, false), nullptr);
    Game().DeleteMap();
    EXPECT_EQ(gcMap::Get(), nullptr);
    Game().DeleteMap();
    EXPECT_EQ(gcMap::Get(), nullptr);
}

} // namespace
