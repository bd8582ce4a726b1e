// Seeds of the game snapshot target: the snapshots the game writes of its
// own states, as a saved game and as a network update: values plain,
// fractional, at the ends of fixed point and on the shortcuts, time scales
// that round, and a scale no gameplay step can hold.
#include "fuzz/game_snapshot/FuzzGameSnapshot.h"

#include <initializer_list>
#include <string>

namespace {

FuzzBytes Capture(uint32_t nReadMode, std::initializer_list<float> values, float fScale)
{
    FuzzSnapshotGame& game = FuzzGame();
    auto pValue = values.begin();
    for (gcVariable* p : game.m_variables)
        p->SetValue(*pValue++);
    for (gcExternalVariable* p : game.m_external)
        p->SetValue(*pValue++);
    gcConfig::SetUpdateTimeScale(fScale);
    FuzzBytes bytes(65);
    bytes[0] = nReadMode == gcReplicationVisitor::MODE_SAVE_READ ? 0 : 1;
    int const nUsed = FuzzWriteSnapshot(FuzzWriteMode(nReadMode), bytes.data() + 1, 64);
    bytes.resize(static_cast<size_t>(nUsed) + 1);
    gcConfig::SetUpdateTimeScale(1.0f);
    return bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    for (uint32_t nMode : {gcReplicationVisitor::MODE_SAVE_READ, gcReplicationVisitor::MODE_NET_UPDATE_READ}) {
        std::string const prefix = nMode == gcReplicationVisitor::MODE_SAVE_READ ? "save_" : "net_";
        seeds.Add(prefix + "plain", Capture(nMode, {1.0f, 2.0f, 3.0f, -4.0f, 5.0f}, 1.0f));
        seeds.Add(prefix + "fractions", Capture(nMode, {0.1f, -0.75f, 1234.5f, 0.0f, 1.0f}, 0.25f));
        seeds.Add(prefix + "ends", Capture(nMode, {-65536.0f, 65535.99f, 0.0f, -0.0005f, 100000.0f}, -0.25f));
        seeds.Add(prefix + "huge_scale", Capture(nMode, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1e30f));
    }
}
