// The map's replicated state read from a saved game or a network update:
// the region base's lists, the region-state store (used bytes, offsets and
// the buffer, checked by the store when read) and the map's variables. The
// store read must hold its invariant (used bytes within the buffer, every
// offset none or below the used bytes, each state's size inside what is
// used); its states then replay into a test region leaving and entering the
// world, and capturing and clearing keep the invariant. What was read,
// written again and read back writes the same bytes.
//
// Input: a byte whose bit 0 picks a network update (else a saved game),
// then the stream.
#include "fuzz/map_state/FuzzMapState.h"

#include <vector>

namespace {

cMemPool& MapPool()
{
    static cDynamicMemPool s_pool("Fuzz map state", 4u << 20, 0);
    return s_pool;
}

cMemPool& RegionPool()
{
    static cDynamicMemPool s_pool("Fuzz map state region", 1u << 20, 0);
    return s_pool;
}

std::vector<uint8_t> Written(FuzzMapState& state, uint32_t nMode)
{
    std::vector<uint8_t> buffer(size_t(1) << 18);
    cOutStream out(buffer.data(), int(buffer.size()));
    state.Replicate(nMode, out);
    FuzzCheck(!out.m_bOverflow, "the map's state overflows its buffer");
    buffer.resize(size_t(out.m_nBitPos + 7) / 8);
    return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    uint32_t const nMode = FuzzMapReadMode(pData[0]);
    FuzzPoolCheck mapCheck(MapPool());
    FuzzPoolCheck regionCheck(RegionPool());
    {
        FuzzMapState state(MapPool(), RegionPool());
        gcMap& map = *state.m_pMap;
        cInStream in(pData + 1, int(nSize - 1));
        state.Replicate(nMode, in);
        FuzzCheckRegionStore(map);

        // The states replay into the region and come back from it.
        state.m_pRegion->RemoveFromWorld();
        FuzzCheckRegionStore(map);
        state.m_pRegion->AddToWorld();
        map.ClearRegionState(kFuzzRegionB);
        FuzzCheckRegionStore(map);

        std::vector<uint8_t> const first = Written(state, FuzzMapWriteMode(nMode));
        cInStream again(first.data(), int(first.size()));
        state.Replicate(nMode, again);
        FuzzCheckRegionStore(map);
        FuzzCheck(Written(state, FuzzMapWriteMode(nMode)) == first, "what read back writes other bytes");
    }
    return 0;
}
