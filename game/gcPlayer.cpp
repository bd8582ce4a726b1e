#include "game/gcPlayer.h"

#include "core/cInStream.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcEvent.h"

#include <cstdio>
#include <cstring>

C_TYPE_DEFINE(gcPlayer, cBase, .m_nTypeId = 190);

namespace {

// The table comes after the type record's registration above.
gcPlayer s_playerList[gcPlayer::s_nNumPlayers] = {
    gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr),
    gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr), gcPlayer(nullptr),
};

// The interval, in update counts, at which a network update reconsiders a
// player group that a connection already holds.
constexpr int kReplicateInterval = 30;

} // namespace

gcPlayer* const gcPlayer::s_players = s_playerList;
int32_t gcPlayer::s_nDefaultController = -1;
int32_t gcPlayer::s_nLocalControllerId[s_nNumPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1};

gcPlayer::gcPlayer(cBase* pOwner) : cBase(pOwner)
{
    // Compared as addresses only: the table may still be under construction.
    auto const nAddress = reinterpret_cast<uintptr_t>(this);
    auto const nTable = reinterpret_cast<uintptr_t>(s_playerList);
    if (nAddress >= nTable && nAddress < nTable + sizeof(s_playerList))
        std::snprintf(m_sName, sizeof(m_sName), "Player%i", static_cast<int>((nAddress - nTable) / sizeof(gcPlayer)));
}

void gcPlayer::Reset()
{
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    for (int i = 0; i < s_nNumPlayers; ++i) {
        gcPlayer& player = s_playerList[i];
        if (bClient) {
            player.m_bLocal = false;
        } else {
            player.m_bLocal = true;
            player.m_hConnection = 0;
            player.m_bAssignmentPending = false;
            player.m_nClientController = -1;
        }
        player.m_bAssigning = false;
        player.m_nController = -1;
        player.m_nViewport = i;
        player.m_fJoinParam = 0.0f;
        player.m_entity = {};
    }
}

void gcPlayer::AssignCopy(cBase const* pSource)
{
    auto const* pPlayer = dcast<gcPlayer const*>(pSource);
    if (!pPlayer || pPlayer == this)
        return;
    m_entity = pPlayer->m_entity;
    std::memcpy(m_sName, pPlayer->m_sName, sizeof(m_sName));
    m_nController = pPlayer->m_nController;
    m_nClientController = pPlayer->m_nClientController;
    m_hConnection = pPlayer->m_hConnection;
    m_nPlayTime = pPlayer->m_nPlayTime;
    m_nViewport = pPlayer->m_nViewport;
    m_bLocal = pPlayer->m_bLocal;
    m_bAssignmentPending = pPlayer->m_bAssignmentPending;
    m_bAssigning = pPlayer->m_bAssigning;
    m_fJoinParam = pPlayer->m_fJoinParam;
    m_replicationGroup = pPlayer->m_replicationGroup;
}

void gcPlayer::Replicate(gcReplicationVisitor* pVisitor)
{
    --gcEvent::s_nEnableEvents;
    bool const bNetwork = (pVisitor->GetMode() & gcReplicationVisitor::MODE_NET_MASK) != 0;
    bool const bBuffered = (gcNetGame::s_nFlags & gcNetGame::s_nStartState) != 0;
    if (pVisitor->GetMode() & gcReplicationVisitor::MODE_WRITE) {
        if (cOutStream* pStream = pVisitor->BeginWrite(&m_replicationGroup, kReplicateInterval)) {
            // No entity is a dynamically created one yet.
            pStream->Write(0u, 1, false);
            m_entity.Write(*pStream);
            if (bNetwork) {
                auto const nLength = static_cast<unsigned>(std::strlen(m_sName));
                pStream->Write(nLength, 16, true);
                for (unsigned i = 0; i < nLength; ++i)
                    pStream->Write(static_cast<unsigned>(static_cast<uint8_t>(m_sName[i])), 8, false);
                if (bBuffered)
                    pStream->Write(0, 8, true);
            }
            pVisitor->EndWrite();
        }
    } else if (pVisitor->GetMode() & gcReplicationVisitor::MODE_READ) {
        if (cInStream* pStream = pVisitor->BeginRead(&m_replicationGroup)) {
            unsigned int nDynamic = 0;
            pStream->Read(nDynamic, 1, false);
            cHandleT<gcEntity> entity;
            if (nDynamic) {
                // Template and key are consumed; the entity cannot be made.
                cHandle templateHandle;
                templateHandle.Read(*pStream);
                cObjectKey key;
                key.Read(*pStream);
            } else {
                entity.Read(*pStream);
            }
            if (bNetwork) {
                unsigned int nLength = 0;
                pStream->Read(nLength, 16, true);
                for (unsigned i = 0; i < nLength; ++i) {
                    unsigned int nChar = 0;
                    pStream->Read(nChar, 8, false);
                    if (i < s_nNameSize)
                        m_sName[i] = static_cast<char>(nChar);
                }
                m_sName[nLength < s_nNameSize - 1 ? nLength : s_nNameSize - 1] = '\0';
                if (bBuffered) {
                    int nClientId = 0;
                    pStream->Read(nClientId, 8, true);
                }
            }
            m_entity = entity;
            pVisitor->EndRead();
        }
    }
    ++gcEvent::s_nEnableEvents;
}

void gcPlayer::MemCardReplicate(gcReplicationVisitor& visitor)
{
    for (int i = 0; i < s_nNumPlayers; ++i)
        s_players[i].Replicate(&visitor);
}
