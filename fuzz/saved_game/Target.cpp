// A saved game through gcGameSettings::SaveGameLoadFile and SaveGameRestore:
// the snapshot in the storage's container with a valid CRC as "Save1.sav"
// of the current profile, loaded into buffer 0 and restored into the
// running map (fuzz/support/FuzzSaveGames.h).
//
// Input: the settings' shape byte (fuzz/support/FuzzSaveGames.h), then the
// snapshot (cut or zero-filled to the buffer size). Checks: the file loads
// into the buffer; a snapshot of another map the game lists asks for that
// map with an odd stamp and the restore goes on after the map change, one
// of a map the game does not list changes nothing; one of this map
// restores, and a capture after it, restored and captured again, gives the
// same snapshot.
#include "fuzz/support/FuzzSaveGames.h"

#include "core/cEndian.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <cstring>

namespace {

void Restore(gcGameSettings& settings, int nSlot)
{
    settings.m_nRequestFlags |= gcGameSettings::s_nRestoreRequested;
    settings.m_nSlot = nSlot;
    settings.SaveGameRestore();
    FuzzCheck(!(settings.m_nRequestFlags & gcGameSettings::s_nRestoreRunning), "a restore is left running");
    FuzzCheck(gcEvent::s_nEnableEvents == 1, "a restore leaves the events off");
}

void Capture(gcGameSettings& settings, int nSlot)
{
    settings.SaveGameCapture(nSlot);
    settings.SaveGameCapture();
    FuzzCheck(settings.m_nRequestFlags == 0, "a capture is left requested");
    FuzzCheck(settings.m_bufferValid[nSlot], "a restored game cannot be captured");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzSaveGame& game = FuzzSaveGames();
    game.Begin(pData[0]);
    gcMap& map = game.Map();
    gcGameSettings& settings = game.Settings();
    int32_t const nBufferSize = settings.GetFirstBufferSize();
    std::vector<uint8_t> snapshot(static_cast<size_t>(nBufferSize));
    std::copy_n(pData + 1, std::min(nSize - 1, snapshot.size()), snapshot.begin());
    FuzzCheck(FuzzSaveGame::Store("Profile1", "Save1.sav", snapshot.data(), nBufferSize),
              "the storage refuses a save file");
    settings.SaveGameLoadFile(0, 0);
    FuzzCheck(settings.m_bufferValid[0] && BufferBytes(settings.m_saveBuffers[0]) == snapshot,
              "a stored save file does not load whole");

    gcGame::gcMapRequest const before = game.Game().m_mapRequest;
    cGUID const saved(cLoadBigEndian<uint32_t>(&snapshot[4]), cLoadBigEndian<uint32_t>(&snapshot[8]));
    Restore(settings, 0);
    if (saved != s_map) {
        gcGame::gcMapRequest const& request = game.Game().m_mapRequest;
        if (saved == s_otherMap) {
            FuzzCheck(cGUID(request.m_map) == s_otherMap && (request.m_nStamp & 1) &&
                          (settings.m_nRequestFlags & gcGameSettings::s_nRestoreAfterMapChange) &&
                          (map.GetState() & gcMap::STATE_END_REQUESTED),
                      "a snapshot of another map does not ask for it");
        } else {
            FuzzCheck(request.m_nStamp == before.m_nStamp && cGUID(request.m_map) == cGUID(before.m_map) &&
                          settings.m_nRequestFlags == 0 && !(map.GetState() & gcMap::STATE_END_REQUESTED),
                      "a snapshot of a map the game does not list changed the game");
        }
        map.ClearStateBits(gcMap::STATE_END_REQUESTED);
        game.Game().m_mapRequest = before;
        for (auto& region : gcMap::s_initialRegionsToLoad)
            region = cGUIDT<gcRegion>();
        settings.m_nRequestFlags = 0;
        return 0;
    }
    FuzzCheck(settings.m_nRequestFlags == 0, "a restore in the same map leaves a request");
    Capture(settings, 1);
    Restore(settings, 1);
    Capture(settings, 0);
    FuzzCheck(BufferBytes(settings.m_saveBuffers[0]) == BufferBytes(settings.m_saveBuffers[1]),
              "a restored capture captures as another snapshot");
    gcPlayer::s_players[0].m_nPlayTime = 0;
    return 0;
}
