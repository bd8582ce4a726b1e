// Seeds of the map state target, as the map writes them: a saved game and
// a network update of a map whose region A left the world once (its state
// stored) with one trigger switched and the variables set.
#include "fuzz/map_state/FuzzMapState.h"

#include <vector>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool mapPool("Fuzz map state seeds", 4u << 20, 0);
    cDynamicMemPool regionPool("Fuzz map state seed region", 1u << 20, 0);
    FuzzMapState state(mapPool, regionPool);
    float fValue = 1.25f;
    ForEachMember<gcVariable>(*state.m_pMap, [&fValue](gcVariable& variable) {
        variable.SetValue(fValue);
        fValue = -fValue * 3.0f;
    });
    ForEachMember<gcTrigger>(*state.m_pRegion, [](gcTrigger& trigger) { trigger.Activate(!trigger.IsEnabled()); });
    state.m_pRegion->RemoveFromWorld();
    state.m_pRegion->AddToWorld();
    for (uint32_t nWriteMode : {gcReplicationVisitor::MODE_SAVE_WRITE, gcReplicationVisitor::MODE_NET_UPDATE_WRITE}) {
        std::vector<uint8_t> buffer(size_t(1) << 18);
        cOutStream out(buffer.data(), int(buffer.size()));
        state.Replicate(nWriteMode, out);
        buffer.resize(size_t(out.m_nBitPos + 7) / 8);
        bool const bNet = nWriteMode == gcReplicationVisitor::MODE_NET_UPDATE_WRITE;
        seeds.Add(bNet ? "map_state_net" : "map_state_save", FuzzPrefixed(bNet ? 1 : 0, buffer));
    }
}
