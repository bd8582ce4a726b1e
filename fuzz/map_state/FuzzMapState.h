#pragma once
// What the map state and region file targets and their seeds share: a
// running map whose one region-set group holds {A, B} and {C, A} (A, B and
// C the region indices 0 to 2) and two variables, with its region-state
// store sized and the check of the store's invariant; and, for the map
// state target, region A with two triggers and a timer, out of the map's
// slots, entering the map's world, and the visitor modes an input picks.
#include "fuzz/map_file/FuzzMap.h"
#include "fuzz/region/FuzzRegions.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcConstant.h"

inline constexpr cGUIDT<gcRegion> kFuzzRegionA{0xA, 1}, kFuzzRegionB{0xB, 2}, kFuzzRegionC{0xC, 3};

// The map above in the pool, of the preset; running until the caller
// clears the state bit, and current until it is deleted.
inline gcMap* FuzzNewMapOfRegionSets(cMemPool& pool,
                                     gcConfig::gcMapRegionPreset nPreset = gcConfig::gcMapRegionPreset_Regions)
{
    gcMap* pMap = FuzzNewMap(pool, nPreset);
    gcRegionSetGroup* pGroup =
        FuzzNewRegionSetGroup(pool, pMap, {{kFuzzRegionA, kFuzzRegionB}, {kFuzzRegionC, kFuzzRegionA}});
    FuzzCheck(pMap->m_regionSetGroups.Add(pGroup), "the region-set group cannot be added");
    pMap->Reset(&pool, false);
    for (uint32_t i = 1; i <= 2; ++i)
        FuzzCheck(pMap->CreateObject(gcVariable::Type(), cGUID{0x7A, i}, false, 0, false) != nullptr,
                  "a variable cannot be made");
    pMap->SetStateBits(gcMap::STATE_RUNNING);
    return pMap;
}

// The region-state store's invariant: used bytes within the buffer, every
// offset none or below the used bytes, each state's size inside what is
// used.
inline void FuzzCheckRegionStore(gcMap const& map)
{
    int const nUsed = map.m_nRegionStatesUsed;
    FuzzCheck(nUsed >= 0 && nUsed <= map.m_regionStates.GetSize(), "the used bytes leave the buffer");
    for (int i = 0; i < map.m_regionStateOffsets.GetSize(); ++i) {
        int const nOffset = map.m_regionStateOffsets[i];
        FuzzCheck(nOffset >= -1 && nOffset < nUsed, "an offset leaves the used bytes");
        int const nSize = map.GetRegionStateSize(i);
        FuzzCheck(nOffset < 0 ? nSize == -1 : nSize > 0 && nOffset + nSize <= nUsed,
                  "a state's size leaves the used bytes");
    }
}

class FuzzMapState {
public:
    FuzzMapState(cMemPool& mapPool, cMemPool& regionPool)
    {
        m_pMap = FuzzNewMapOfRegionSets(mapPool);
        m_pRegion = static_cast<gcRegion*>(gcRegion::New(&regionPool, nullptr));
        FuzzCheck(m_pRegion != nullptr, "the region cannot be made");
        m_pRegion->SetGUID(kFuzzRegionA);
        m_pRegion->SetWorld(m_pMap->GetWorld());
        FuzzAddRegionContent(*m_pRegion);
        m_pRegion->AddToWorld();
    }
    ~FuzzMapState()
    {
        m_pMap->ClearStateBits(gcMap::STATE_RUNNING);
        m_pRegion->RemoveFromWorld();
        delete m_pRegion;
        delete m_pMap;
    }
    FuzzMapState(FuzzMapState const&) = delete;
    FuzzMapState& operator=(FuzzMapState const&) = delete;

    // The map's Replicate with a visitor of the mode over the stream: a
    // network mode's visitor gets it as a forced network stream towards no
    // connection, any other as a saved game's.
    template <class Stream>
    void Replicate(uint32_t nMode, Stream& stream)
    {
        gcReplicationVisitor visitor(nMode);
        if (nMode & gcReplicationVisitor::MODE_NET_MASK)
            visitor.SetNetStream(&stream, 0, true, false);
        else
            visitor.SetMemCardStream(&stream);
        m_pMap->Replicate(&visitor);
    }

    gcMap* m_pMap = nullptr;
    gcRegion* m_pRegion = nullptr;
};

// The input's first byte: bit 0 set a network update, else a saved game.
inline uint32_t FuzzMapReadMode(uint8_t nChoice)
{
    return nChoice & 1 ? gcReplicationVisitor::MODE_NET_UPDATE_READ : gcReplicationVisitor::MODE_SAVE_READ;
}

inline uint32_t FuzzMapWriteMode(uint32_t nReadMode)
{
    return nReadMode == gcReplicationVisitor::MODE_SAVE_READ ? gcReplicationVisitor::MODE_SAVE_WRITE
                                                             : gcReplicationVisitor::MODE_NET_UPDATE_WRITE;
}
