#pragma once
// What the game snapshot target and its seeds share: one game, made on first
// use and kept to the end, holding three variables and two external
// variables, with the engine step of 10 ticks; and the visitor modes an
// input picks.
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "script/gcConstant.h"
#include "tests/fixtures/game/TestGame.h"

#include <vector>

// Made on first use, after the pools the game lives in, so that it ends
// before them.
class FuzzSnapshotGame {
public:
    FuzzSnapshotGame()
    {
        eConfigBase::s_updateTime = 10;
        m_pGame = m_game.Get();
        FuzzCheck(m_pGame != nullptr, "the game cannot be made");
        for (uint32_t i = 1; i <= 5; ++i) {
            cType const* pType = i <= 3 ? gcVariable::Type() : gcExternalVariable::Type();
            cObject* pObject = m_pGame->CreateObject(pType, cGUID(0x4B560000u, i), false, 0, true);
            FuzzCheck(pObject != nullptr, "a variable cannot be made");
            if (i <= 3)
                m_variables.push_back(static_cast<gcVariable*>(pObject));
            else
                m_external.push_back(static_cast<gcExternalVariable*>(pObject));
        }
    }

    // The values of every variable in group order, then the scale.
    std::vector<float> Values() const
    {
        std::vector<float> values;
        for (gcVariable const* p : m_variables)
            values.push_back(p->GetValue());
        for (gcExternalVariable const* p : m_external)
            values.push_back(p->GetValue());
        values.push_back(gcConfig::s_fUpdateTimeScale);
        return values;
    }

    TestGame m_game;
    gcGame* m_pGame = nullptr;
    std::vector<gcVariable*> m_variables;
    std::vector<gcExternalVariable*> m_external;
};

inline FuzzSnapshotGame& FuzzGame()
{
    static FuzzSnapshotGame s_game;
    return s_game;
}

// The input's first byte: bit 0 set a network update, else a saved game.
inline uint32_t FuzzReadMode(uint8_t nChoice)
{
    return nChoice & 1 ? gcReplicationVisitor::MODE_NET_UPDATE_READ : gcReplicationVisitor::MODE_SAVE_READ;
}

inline uint32_t FuzzWriteMode(uint32_t nReadMode)
{
    return nReadMode == gcReplicationVisitor::MODE_SAVE_READ ? gcReplicationVisitor::MODE_SAVE_WRITE
                                                             : gcReplicationVisitor::MODE_NET_UPDATE_WRITE;
}

// Replicate into pBuffer with a visitor of the write mode; the bytes used.
inline int FuzzWriteSnapshot(uint32_t nWriteMode, uint8_t* pBuffer, int nCapacity)
{
    cOutStream out(pBuffer, nCapacity);
    ReplicateGame(*FuzzGame().m_pGame, nWriteMode, out);
    FuzzCheck(!out.m_bOverflow, "a snapshot of five values overflows");
    return (out.m_nBitPos + 7) / 8;
}
