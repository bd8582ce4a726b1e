#pragma once
// What the map state target and its seeds share: a map whose one
// region-set group holds {A, B} and {C, A} (A, B and C the region indices 0
// to 2) and two variables, and region A with two triggers and a timer, out
// of the map's slots, entering the map's world; the visitor modes an input
// picks.
#include "fuzz/map_file/FuzzMap.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcRegion.h"
#include "game/gcRegionSet.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcConstant.h"
#include "script/gcTimer.h"
#include "script/gcTrigger.h"

inline constexpr cGUIDT<gcRegion> kFuzzRegionA{0xA, 1}, kFuzzRegionB{0xB, 2}, kFuzzRegionC{0xC, 3};

class FuzzMapState {
public:
    FuzzMapState(cMemPool& mapPool, cMemPool& regionPool)
    {
        m_pMap = FuzzNewMap(mapPool);
        auto* pGroup = new (&mapPool) gcRegionSetGroup(m_pMap);
        FuzzCheck(pGroup != nullptr && m_pMap->m_regionSetGroups.Add(pGroup), "the region-set group cannot be made");
        for (auto const& regions : {std::pair{kFuzzRegionA, kFuzzRegionB}, std::pair{kFuzzRegionC, kFuzzRegionA}}) {
            auto* pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&mapPool, pGroup));
            FuzzCheck(pSet != nullptr, "a region set cannot be made");
            pSet->m_regions[0] = regions.first;
            pSet->m_regions[1] = regions.second;
            pGroup->m_sets.Add(pSet);
        }
        m_pMap->Reset(&mapPool, false);
        for (uint32_t i = 1; i <= 2; ++i)
            FuzzCheck(m_pMap->CreateObject(gcVariable::Type(), cGUID{0x7A, i}, false, 0, false) != nullptr,
                      "a variable cannot be made");
        m_pMap->SetStateBits(gcMap::STATE_RUNNING);

        m_pRegion = static_cast<gcRegion*>(gcRegion::New(&regionPool, nullptr));
        FuzzCheck(m_pRegion != nullptr, "the region cannot be made");
        m_pRegion->SetGUID(kFuzzRegionA);
        m_pRegion->SetWorld(m_pMap->GetWorld());
        for (uint32_t i = 0; i < 2; ++i) {
            auto* pTrigger =
                static_cast<gcTrigger*>(m_pRegion->CreateObject(gcTrigger::Type(), cGUID{0x72, i}, false, 0, false));
            FuzzCheck(pTrigger != nullptr, "a trigger cannot be made");
            pTrigger->m_bActiveAtStart = i == 0;
        }
        auto* pTimer = static_cast<gcTimer*>(m_pRegion->CreateObject(gcTimer::Type(), cGUID{0x71, 1}, false, 0, false));
        FuzzCheck(pTimer != nullptr, "the timer cannot be made");
        pTimer->m_nFlags |= gcTimer::FLAG_START_WITH_REGION;
        pTimer->m_duration = 600;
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
