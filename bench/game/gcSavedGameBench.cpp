// Saved games: a capture and a restore of a map holding two rooms, 100
// running timers and 100 enabled triggers, against a copy of the 114,688
// bytes of a save buffer (the floor: what a capture copies at its end);
// and the profile list over three profiles of four save files each against
// loading those fifteen files alone.
#include "bench/BenchHelpers.h"
#include "bench/game/BenchMap.h"
#include "core/cBuildInfo.h"
#include "core/cStr.h"
#include "game/gcGameSettings.h"
#include "platform/eMemCard.h"
#include "tests/fixtures/game/SaveStorage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSaveFiles = 4;
char const* const kProfiles[] = {"Ann", "Bob", "Cat"};

// The filled map with settings of one profile, the save files and one
// buffer, and a save storage.
class SavedGameScene : public BenchFilledMap {
public:
    SavedGameScene() : BenchFilledMap(gcConfig::gcMapRegionPreset_Small, 2, 100, 100)
    {
        gcGameSettings& settings = Game().m_settings;
        settings.m_profiles.SetSize(1);
        settings.m_saveHeaders.SetSize(kSaveFiles, gcSaveGameHeader{});
        settings.m_saveBuffers.SetSize(2, cArray<unsigned char>());
        settings.Reset(&gcGame::s_gamePool, false);
    }
    gcGameSettings& Settings() { return Game().m_settings; }

    SaveStorage m_storage;
};

void BM_SaveGameCapture(benchmark::State& state)
{
    SavedGameScene scene;
    gcGameSettings& settings = scene.Settings();
    for (auto _ : state) {
        settings.SaveGameCapture(0);
        settings.SaveGameCapture();
    }
    if (!settings.m_bufferValid[0])
        state.SkipWithError("no snapshot was taken");
}
BENCHMARK(BM_SaveGameCapture)->Apply(MinOfRuns);

void BM_SaveGameRestore(benchmark::State& state)
{
    SavedGameScene scene;
    gcGameSettings& settings = scene.Settings();
    settings.SaveGameCapture(0);
    settings.SaveGameCapture();
    for (auto _ : state) {
        settings.m_nRequestFlags |= gcGameSettings::s_nRestoreRequested;
        settings.m_nSlot = 0;
        settings.SaveGameRestore();
    }
    if (settings.m_nRequestFlags != 0)
        state.SkipWithError("the restore did not run");
}
BENCHMARK(BM_SaveGameRestore)->Apply(MinOfRuns);

// The floor: the copy of a whole buffer from the scratch area.
void BM_BufferCopyFloor(benchmark::State& state)
{
    std::vector<uint8_t> const scratch(16384 + 98304, 0x5A);
    std::vector<uint8_t> buffer(scratch.size());
    for (auto _ : state) {
        std::memcpy(buffer.data(), scratch.data(), scratch.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BufferCopyFloor)->Apply(MinOfRuns);

// Three profiles saved with their four save files each.
class ListScene : public SavedGameScene {
public:
    ListScene()
    {
        gcProfile& profile = *Settings().m_profiles[0];
        for (char const* pName : kProfiles) {
            std::memcpy(profile.m_szNewName, pName, std::strlen(pName) + 1);
            profile.Save(false, true, true);
        }
    }
};

void BM_ProfileList(benchmark::State& state)
{
    ListScene scene;
    gcGameSettings& settings = scene.Settings();
    for (auto _ : state)
        settings.ProfileList();
    if (settings.m_nProfileCount != 3)
        state.SkipWithError("the profiles were not listed");
}
BENCHMARK(BM_ProfileList)->Apply(MinOfRuns);

// The baseline: eMemCard::Load of the same fifteen files alone.
void BM_ProfileFilesLoadAlone(benchmark::State& state)
{
    ListScene scene;
    std::vector<uint8_t> profileData(gcProfile::s_nScratchSize);
    std::vector<uint8_t> saveData(gcGameSettings::s_nSaveScratchSize);
    for (auto _ : state) {
        for (char const* pName : kProfiles) {
            eMemCard::Load({pName, pName, cGetBuildId(), profileData.data(), 4096});
            for (int i = 0; i < kSaveFiles; ++i) {
                cStr file;
                file.Set("Save%i.sav", i + 1);
                eMemCard::Load({pName, file.Get(), cGetBuildId(), saveData.data(), 16384 + 98304});
            }
        }
    }
    if (eMemCard::s_status != eMemCard::eStatus_OK)
        state.SkipWithError("a file did not load");
}
BENCHMARK(BM_ProfileFilesLoadAlone)->Apply(MinOfRuns);

} // namespace
