// The entities' network side of the life cycle: the messages to all peers,
// and the housekeeping around full-screen cinematics (what a client spawned
// or the server confirmed while the cinematic played).
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"

void gcEntity::SendToPeers(nwMsg const& msg, nwConnectionHandle hExcept, nwConnection::nwSendMethod nMethod)
{
    if (gcNetGame::IsHostSide())
        gcNetGame::SendToAll(nMethod, msg, 1, hExcept);
    else if (gcNetGame::s_nFlags & gcNetGame::s_nClient)
        gcNetGame::SendToServer(nMethod, msg, 1);
}

void gcEntity::OnFullscreenCinematicStarting()
{
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nClient))
        return;
    for (gcEntity* pEntity = s_pFirstEntity; pEntity; pEntity = pEntity->GetNextInRing())
        if (pEntity->IsDynamic())
            pEntity->m_nFlags &= ~FLAG_STATE_CONFIRMED;
}

void gcEntity::OnFullscreenCinematicStarted()
{
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nClient))
        return;
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        if (pEntity->IsDynamic() && pEntity->m_nNetClientId == 0 && !(pEntity->m_nFlags & FLAG_STATE_CONFIRMED))
            pEntity->Destroy(0);
        pEntity = pNext;
    }
}

void gcEntity::OnFullscreenCinematicEnded()
{
    if (!(gcNetGame::s_nFlags & gcNetGame::s_nRunning))
        return;
    bool const bClient = (gcNetGame::s_nFlags & gcNetGame::s_nClient) != 0;
    for (gcEntity* pEntity = s_pFirstEntity; pEntity;) {
        gcEntity* const pNext = pEntity->GetNextInRing();
        if (pEntity->m_nFlags & FLAG_CINEMATIC_SPAWN) {
            // The host keeps what hangs below its own entities only; a
            // client keeps what it attached to one it already had.
            bool bSurvives = !bClient;
            for (gcEntity const* pAncestor = pEntity->m_pParent; pAncestor; pAncestor = pAncestor->m_pParent) {
                bool const bLocal = pAncestor->IsLocallyControlled();
                if (!bClient && !bLocal) {
                    bSurvives = false;
                    break;
                }
                if (bClient && bLocal && !(pAncestor->m_nFlags & FLAG_CINEMATIC_SPAWN)) {
                    bSurvives = true;
                    break;
                }
            }
            if (bSurvives)
                pEntity->m_nFlags &= ~FLAG_CINEMATIC_SPAWN;
            else
                pEntity->Destroy(0);
        }
        pEntity = pNext;
    }
    RemoveAllInactive();
}
