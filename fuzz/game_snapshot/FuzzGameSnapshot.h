#pragma once
// What the game snapshot target and its seeds share: one game, made on first
// use and kept to the end, holding three variables and two external variables, with
// the engine step of 10 ticks; and the visitor modes an input picks.
#include "fuzz/support/FuzzSupport.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eConfigBase.h"
#include "script/gcConstant.h"

#include <vector>

// Made on first use, after the pools the game lives in, so that it ends
// before them.
class FuzzSnapshotGame {
public:
    FuzzSnapshotGame() : m_engine(nullptr), m_config(nullptr)
    {
        eConfigBase::s_updateTime = 10;
        gcGame::s_gamePool.GetAllocator()->AllocPoolMemory(m_config.m_nGamePoolSize, nullptr);
        m_pGame = static_cast<gcGame*>(gcGame::New(&gcGame::s_gamePool, nullptr));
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
    ~FuzzSnapshotGame()
    {
        delete m_pGame;
        gcGame::s_gamePool.GetAllocator()->FreePoolMemory();
    }
    FuzzSnapshotGame(FuzzSnapshotGame const&) = delete;
    FuzzSnapshotGame& operator=(FuzzSnapshotGame const&) = delete;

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

    eConfigWii m_engine;
    gcConfig m_config;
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
    gcReplicationVisitor visitor(nWriteMode);
    if (nWriteMode & gcReplicationVisitor::MODE_NET_MASK)
        visitor.SetNetStream(&out, 0, true, false);
    else
        visitor.SetMemCardStream(&out);
    FuzzGame().m_pGame->Replicate(&visitor);
    FuzzCheck(!out.m_bOverflow, "a snapshot of five values overflows");
    return (out.m_nBitPos + 7) / 8;
}
