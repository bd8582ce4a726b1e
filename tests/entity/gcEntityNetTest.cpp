// The entity messages an entity sends itself: the full state to a new
// owner, the announcements to a newly connected machine, the simulated
// state of its first update and the attach message of a hand-over.
#include "entity/gcEntity.h"

#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Summaries = std::vector<std::string>;

class EntityNetTest : public GameMessages {
protected:
    // A loaded entity of the map's template in the map's world.
    gcEntity* Entity(uint32_t nId)
    {
        auto* const pEntity =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID{0x4E00 + nId, 3}, false, 0, true));
        EXPECT_NE(pEntity, nullptr);
        pEntity->SetLoadResult(true);
        pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        pEntity->Reset(cMemPool::GetPoolFromPtr(pEntity), false);
        pEntity->AddToWorld(m_pMap->GetWorld());
        return pEntity;
    }
    // The client id of the machine behind connection B.
    int ClientB() const { return static_cast<int>(B() & 0xFFu) + 1; }
    Summaries SentToB() const { return TwoPeers::Summaries(m_pPeers->B()); }
    void ClearB() { TwoPeers::Clear(m_pPeers->B()); }
};

} // namespace

TEST_F(EntityNetTest, ANewOwnerIsSentTheStateOfTheEntityAndItsChildren)
{
    BeServer();
    gcEntity* const pParent = Entity(1);
    gcEntity* const pChild = Entity(2);
    pParent->Activate(true);
    pChild->AttachToParent(pParent, -1, true);
    ClearB();
    pParent->SetNetClientId(ClientB(), B());
    EXPECT_EQ(pParent->GetNetClientId(), ClientB());
    EXPECT_EQ(pChild->GetNetClientId(), ClientB());
    EXPECT_EQ(SentToB(), (Summaries{"2:17", "2:17"}));

    // No connection, or the start state: only the ids change.
    ClearB();
    pParent->SetNetClientId(0, 0);
    gcNetGame::s_nFlags |= gcNetGame::s_nStartState;
    pParent->SetNetClientId(1, B());
    EXPECT_EQ(pChild->GetNetClientId(), 1);
    EXPECT_TRUE(SentToB().empty());
}

TEST_F(EntityNetTest, ANewMachineHearsOfSpawnedPlayerAndSimulatedEntities)
{
    BeServer();
    gcEntity* const pSpawned = Entity(1);
    gcEntity* const pLocal = Entity(2);
    gcEntity* const pPlayer = Entity(3);
    gcEntity* const pItsOwn = Entity(4);
    gcEntity* const pRider = Entity(5);
    gcEntity* const pSimulated = Entity(6);
    gcEntity* const pReliable = Entity(7);
    pSpawned->m_nFlags |= gcEntity::FLAG_DYNAMIC;
    pLocal->m_nFlags |= gcEntity::FLAG_DYNAMIC | gcEntity::FLAG_NET_LOCAL;
    for (gcEntity* pEntity : {pPlayer, pItsOwn, pRider}) {
        pEntity->m_nFlags |= gcEntity::FLAG_NET_OWNED;
        pEntity->Activate(true);
    }
    pPlayer->SetPlayerIndex(0);
    // A child counts through an ancestor whose player index is above 0.
    pRider->AttachToParent(pItsOwn, -1, true);
    // The new machine's own player entity is not told back to it.
    pItsOwn->SetPlayerIndex(1);
    pItsOwn->m_nNetClientId = static_cast<int8_t>(ClientB());
    pSimulated->m_nFlags |= gcEntity::FLAG_NET_SIMULATED;
    pReliable->m_nFlags |= gcEntity::FLAG_NET_SIMULATED | gcEntity::FLAG_NET_MODE_3;
    ClearB();

    gcEntity::InitialNetUpdate(B());
    // Method by method: the unreliable states and simulated state, then
    // the reliable spawn and simulated state.
    EXPECT_EQ(SentToB(), (Summaries{"0:17", "0:17", "0:23", "2:6", "2:23"}));

    // A client tells only of what it controls. B's slot keeps what it was
    // just sent: forgotten, so that the states go out again.
    ClearB();
    gcEntity::ResetNetConnection(static_cast<int>(B() & 0xFFu));
    BeClient();
    gcNetGame::s_nServerClientId = 5;
    pSpawned->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
    pSimulated->m_nFlags &= ~gcEntity::FLAG_NET_SIMULATED;
    pReliable->m_nFlags &= ~gcEntity::FLAG_NET_SIMULATED;
    pPlayer->m_nNetClientId = 5;
    gcEntity::InitialNetUpdate(B());
    EXPECT_EQ(SentToB(), (Summaries{"0:17"}));
    pLocal->m_nFlags &= ~gcEntity::FLAG_DYNAMIC;
    // No connection: nothing.
    gcEntity::InitialNetUpdate(0);
}

TEST_F(EntityNetTest, ASimulatedEntityAnnouncesItselfOnceToEveryPeer)
{
    BeServer();
    gcEntity* const pEntity = Entity(1);
    pEntity->m_nFlags |= gcEntity::FLAG_NET_SIMULATED | gcEntity::FLAG_NET_MODE_3;
    pEntity->Activate(true);
    ClearB();
    TwoPeers::Clear(m_pPeers->A());
    gcEntity::UpdateAll(20);
    gcEntity::UpdateAll(20);
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_SIMULATED_SENT);
    EXPECT_EQ(SentToB(), (Summaries{"2:23"}));
    EXPECT_EQ(TwoPeers::Summaries(m_pPeers->A()), (Summaries{"2:23"}));
}

TEST_F(EntityNetTest, AHandOverGivesTheChildToTheParentsOwnerAndSendsItTheAttachment)
{
    BeServer();
    gcEntity* const pParent = Entity(1);
    gcEntity* const pChild = Entity(2);
    pParent->m_nNetClientId = static_cast<int8_t>(ClientB());
    pParent->Activate(true);
    pChild->m_nFlags |= gcEntity::FLAG_NET_OWNED;
    pChild->Activate(true);
    ClearB();
    pChild->AttachToParent(pParent, 3, true);
    EXPECT_EQ(pChild->GetNetClientId(), ClientB());
    EXPECT_EQ(pChild->GetParent(), pParent);
    EXPECT_EQ(pChild->GetModel().GetParent(), nullptr) << "the parent's owner attaches the model";
    EXPECT_EQ(SentToB(), (Summaries{"2:17", "2:26"}));
}
