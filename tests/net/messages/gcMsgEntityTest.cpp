// The entity messages: state that creates a missing dynamic entity or
// updates a known one (and what it skips), the simulated state's relay, the
// destroy rules, the acknowledgement of an entity the receiver lacks, the
// encodings of move-to and send-message, spawn and control.
#include "net/messages/gcMsgAckEntityState.h"
#include "net/messages/gcMsgAssignEntityControl.h"
#include "net/messages/gcMsgAttachEntity.h"
#include "net/messages/gcMsgEntityDestroy.h"
#include "net/messages/gcMsgEntityMoveTo.h"
#include "net/messages/gcMsgEntitySendMessage.h"
#include "net/messages/gcMsgEntitySpawn.h"
#include "net/messages/gcMsgReceive.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "tests/fixtures/net/GameMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class EntityMessagesTest : public GameMessages {
protected:
    // A state payload as a peer writes it for an entity this console may
    // not have: forced bit, key, dynamic bit, the template's handle, then
    // one group (presence bit and a byte) when nValue is not negative, else
    // zero bits, which an entity of the template reads as no group present.
    std::vector<uint8_t> StatePayload(bool bForced, uint32_t nKey, cHandle const& templateHandle, int nValue = -1)
    {
        uint8_t bytes[64] = {};
        cOutStream out(bytes, sizeof bytes);
        out.Write(bForced ? 1u : 0u, 1, false);
        cObjectKey{cGUID(nKey, 0)}.Write(out);
        out.Write(templateHandle.Get() ? 1u : 0u, 1, false);
        if (templateHandle.Get())
            templateHandle.Write(out);
        if (nValue >= 0) {
            out.Write(1u, 1, false);
            out.Write(unsigned(nValue), 8, false);
        } else {
            out.Write(0u, 32, false);
            out.Write(0u, 32, false);
        }
        return TwoPeers::Bytes(out);
    }
    cHandle TemplateHandle() const { return cHandle(m_pTemplate); }
};

TEST_F(EntityMessagesTest, AStateForAnUnknownDynamicEntityCreatesItOwnedByTheSendersSide)
{
    struct Case {
        bool bClient;
        bool bForced;
        int nOwner;
    } const kCases[] = {
        {false, true, 2}, // the host side: the sender's slot (B is slot 1) + 1
        {true, false, 0}, // a client: the server's
    };
    uint32_t nKey = 0x5120;
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.bClient);
        c.bClient ? BeClient() : BeServer();
        // A client's own id is the server's to give; never the server's 0.
        gcNetGame::s_nServerClientId = c.bClient ? 5 : 0;
        nwConnectionHandle const hFrom = c.bClient ? A() : B();
        std::vector<uint8_t> const payload = StatePayload(c.bForced, ++nKey, TemplateHandle());
        gcMsgUpdateEntityState& msg = Receive<gcMsgUpdateEntityState>(payload, hFrom);
        gcEntity* const pEntity = msg.m_entity.Get();
        ASSERT_NE(pEntity, nullptr);
        EXPECT_EQ(pEntity->GetGUID(), cGUID(nKey, 0));
        EXPECT_TRUE(pEntity->IsDynamic());
        EXPECT_EQ(pEntity->GetTemplate().Get(), m_pTemplate);
        EXPECT_EQ(pEntity->GetNetClientId(), c.nOwner);
        EXPECT_EQ((pEntity->m_nFlags & gcEntity::FLAG_STATE_CONFIRMED) != 0, c.bForced);
        EXPECT_LE(m_nBitsRead, static_cast<int>(payload.size()) * 8) << "its groups fit in the payload";
        // The same key again finds that entity.
        EXPECT_EQ(Receive<gcMsgUpdateEntityState>(payload, hFrom).m_entity.Get(), pEntity);
    }
}

TEST_F(EntityMessagesTest, AKnownEntitysGroupsGoOutForcedOnceAndAreReadIntoItWithTheConfirmedFlag)
{
    BeServer();
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    entity.m_nValue = 7;
    // A's entity (A is slot 0), whose state A may send.
    entity.m_nNetClientId = 1;
    // Towards A, the client in slot 0, whose history the groups keep.
    gcMsgUpdateEntityState const forced(cHandleT<gcEntity>(&entity), true);
    std::vector<uint8_t> const payload = Write(forced, A());
    ASSERT_FALSE(payload.empty());
    ++gcReplicationGroup::s_nUpdateCount;
    EXPECT_TRUE(Write(gcMsgUpdateEntityState(cHandleT<gcEntity>(&entity), false), A()).empty())
        << "unchanged and not forced: not sent";
    entity.m_nValue = 0;
    Receive<gcMsgUpdateEntityState>(payload, A());
    EXPECT_EQ(entity.m_nValue, 7u);
    EXPECT_TRUE(entity.m_nFlags & gcEntity::FLAG_STATE_CONFIRMED);
    // Gone, or with a negative client id: nothing is sent.
    entity.m_nNetClientId = -1;
    EXPECT_TRUE(Write(forced, A()).empty());
    EXPECT_TRUE(Write(gcMsgUpdateEntityState(), A()).empty());
}

TEST_F(EntityMessagesTest, AStateIsSkippedWholeForAnOwnedMismatchedOrMissingEntityOrAClosedGate)
{
    BeServer();
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    uint32_t const nKey = 0x42;
    struct Case {
        char const* pWhat;
        uint32_t nEntityFlags;
        bool bDynamic;
        uint32_t nMapStateOff;
        bool bFromConnection;
        int nOwner; // the entity's network client id; B, the sender, is 2
    } const kCases[] = {
        {"mode 0 and controlled here", gcEntity::FLAG_NET_OWNED, false, 0, true, 0},
        {"another console's entity", 0, false, 0, true, 1},
        {"another template", 0, true, 0, true, 2},
        {"the map does not run", 0, false, gcMap::STATE_RUNNING, true, 2},
        {"no connection", 0, false, 0, false, 2},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        entity.m_nNetClientId = static_cast<int8_t>(c.nOwner);
        entity.m_nFlags |= c.nEntityFlags;
        m_pMap->ClearStateBits(c.nMapStateOff);
        entity.m_nValue = 3;
        std::vector<uint8_t> const payload = StatePayload(false, nKey, c.bDynamic ? TemplateHandle() : cHandle(), 9);
        EXPECT_EQ(Receive<gcMsgUpdateEntityState>(payload, c.bFromConnection ? B() : 0).m_entity.Get(), nullptr);
        EXPECT_EQ(entity.m_nValue, 3u);
        EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8) << "the payload is skipped whole";
        entity.m_nFlags &= ~c.nEntityFlags;
        m_pMap->SetStateBits(c.nMapStateOff);
    }
    // None of the above: the group is read.
    entity.m_nNetClientId = 2;
    Receive<gcMsgUpdateEntityState>(StatePayload(false, nKey, cHandle(), 9), B());
    EXPECT_EQ(entity.m_nValue, 9u);
}

TEST_F(EntityMessagesTest, TheHostRelaysASimulatedStateForcedToAllButItsSender)
{
    BeServer();
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    entity.m_nValue = 5;
    // B's entity: B, the client in slot 1, announces it.
    entity.m_nNetClientId = 2;
    gcMsgUpdateEntityStateSimulated const simulated{cHandleT<gcEntity>(&entity)};
    EXPECT_TRUE(simulated.m_bForced);
    EXPECT_EQ(simulated.GetType().GetId(), 23);
    std::vector<uint8_t> const payload = Write(simulated, B());
    Receive<gcMsgUpdateEntityStateSimulated>(payload, B());
    EXPECT_EQ(TwoPeers::Summaries(m_pPeers->A()), (std::vector<std::string>{"0:23"}));
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->B()).empty());
    // A client applies it and relays nothing.
    BeClient();
    TwoPeers::Clear(m_pPeers->A());
    Receive<gcMsgUpdateEntityStateSimulated>(payload, A());
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->A()).empty());
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->B()).empty());
}

TEST_F(EntityMessagesTest, DestroyIsTheKeyAndTheHostKeepsAPlayersEntityAndRelaysTheOthers)
{
    EXPECT_EQ(Write(gcMsgEntityDestroy(cObjectKey{cGUID(0x42, 0)})), (std::vector<uint8_t>{0x84, 0, 0, 0, 0}));
    EXPECT_EQ(Write(gcMsgEntityDestroy(cObjectKey{cGUID(1, 0)})), (std::vector<uint8_t>{0x03}));

    BeServer();
    gcEntity* const pPlayers = m_pTemplate->CreateDynamicInstance(cGUID(0x61, 0), -1, 2);
    gcEntity* const pCrate = m_pTemplate->CreateDynamicInstance(cGUID(0x62, 0), -1, 2);
    ASSERT_TRUE(pPlayers && pCrate);
    pPlayers->SetPlayerIndex(1);
    Receive<gcMsgEntityDestroy>(Write(gcMsgEntityDestroy(cObjectKey(pPlayers->GetGUID()))), B());
    EXPECT_FALSE(pPlayers->m_nFlags & gcEntity::FLAG_DESTROYING);
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->A()).empty()) << "nor relayed";

    Receive<gcMsgEntityDestroy>(Write(gcMsgEntityDestroy(cObjectKey(pCrate->GetGUID()))), B());
    EXPECT_TRUE(pCrate->m_nFlags & gcEntity::FLAG_DESTROYING);
    EXPECT_EQ(TwoPeers::Summaries(m_pPeers->A()), (std::vector<std::string>{"2:22"}));
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->B()).empty());
}

TEST_F(EntityMessagesTest, AnEntityControlledHereIsNotDestroyedOnAPeersWord)
{
    BeClient();
    gcNetGame::s_nServerClientId = 3;
    gcEntity* const pOwn = m_pTemplate->CreateDynamicInstance(cGUID(0x63, 0), -1, 3);
    ASSERT_NE(pOwn, nullptr);
    Receive<gcMsgEntityDestroy>(Write(gcMsgEntityDestroy(cObjectKey(pOwn->GetGUID()))), A());
    EXPECT_FALSE(pOwn->m_nFlags & gcEntity::FLAG_DESTROYING);
}

TEST_F(EntityMessagesTest, AnAcknowledgementForAnUnknownEntityAnswersOneDestroyToItsSender)
{
    BeServer();
    std::vector<uint8_t> payload;
    {
        GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
        // Nothing to acknowledge yet: the bytes as they would go.
        payload = Write(gcMsgAckEntityState(cHandleT<gcEntity>(&entity)), B(), true);
        ASSERT_FALSE(payload.empty());
        // Known here: no answer.
        Receive<gcMsgAckEntityState>(payload, B());
        EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->B()).empty());
    }
    Receive<gcMsgAckEntityState>(payload, B());
    std::vector<TwoPeers::Queued> const sent = TwoPeers::QueuedOn(m_pPeers->B());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_nSendMethod, 2);
    EXPECT_EQ(sent[0].m_nTypeId, 22);
    EXPECT_EQ(sent[0].m_payload, (std::vector<uint8_t>{0x84, 0, 0, 0, 0}));
    EXPECT_TRUE(TwoPeers::Summaries(m_pPeers->A()).empty());
}

TEST_F(EntityMessagesTest, MoveToCarriesPositionsInSteps0f1Over2048AndAnglesInQuarterDegrees)
{
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    gcMsgEntityMoveTo move;
    move.m_entity = cHandleT<gcEntity>(&entity);
    move.m_frame.SetHPR(1.0f, -30.0f, 0.0f);
    move.m_frame.position = {0.3f, -5.0f, 8191.0f};
    std::vector<uint8_t> const payload = Write(move);
    gcMsgEntityMoveTo const& got = Receive<gcMsgEntityMoveTo>(payload, B());
    EXPECT_EQ(got.m_frame.position.x, 614.0f / 2048.0f);
    EXPECT_EQ(got.m_frame.position.y, -5.0f);
    EXPECT_EQ(got.m_frame.position.z, 8191.0f);
    float fHeading = 0, fPitch = 0, fRoll = 0;
    got.m_frame.GetHPR(&fHeading, &fPitch, &fRoll);
    EXPECT_NEAR(fHeading, 1.0f, 1e-4f);
    EXPECT_NEAR(fPitch, -30.0f, 1e-4f);
    // Offline the entity is controlled here: it snaps to the frame.
    mVec3 const at = entity.UpdatePosition();
    EXPECT_EQ(at.x, 614.0f / 2048.0f);
    // The entity's key, the kind, three positions, then 1.0 and 0.0 in their
    // 2-bit short forms and -30 in 12 bits.
    EXPECT_EQ(m_nBitsRead, 33 + 2 + 3 * 25 + 2 + 12 + 2);
}

TEST_F(EntityMessagesTest, MoveToAndSendMessageGoOnFromTheHostButNotBack)
{
    BeServer();
    gcEntity* const pCrate = m_pTemplate->CreateDynamicInstance(cGUID(0x62, 0), -1, 1);
    ASSERT_NE(pCrate, nullptr);
    gcMsgEntityMoveTo move;
    move.m_entity = cHandleT<gcEntity>(pCrate);
    move.m_nKind = gcMsgEntityMoveTo::s_nKindLerp;
    move.m_target = cHandleT<gcEntity>(pCrate);
    move.m_nNode = 700; // names no node: the receiver's model frame stands for it
    gcMsgEntitySendMessage send;
    send.m_entity = cHandleT<gcEntity>(pCrate);
    for (nwMsg const* pMsg : {static_cast<nwMsg const*>(&move), static_cast<nwMsg const*>(&send)}) {
        SCOPED_TRACE(pMsg->GetType().GetName());
        int const nId = pMsg->GetType().GetId();
        std::vector<uint8_t> const payload = Write(*pMsg);
        // The entity belongs to the client on slot 0 (A): from B it goes on
        // to A; from A it goes nowhere.
        for (nwConnectionHandle const hFrom : {B(), A()}) {
            TwoPeers::Clear(m_pPeers->A());
            nId == 25 ? (void)Receive<gcMsgEntityMoveTo>(payload, hFrom)
                      : (void)Receive<gcMsgEntitySendMessage>(payload, hFrom);
            EXPECT_EQ(TypesTo(m_pPeers->A()), hFrom == B() ? std::vector<int>{nId} : std::vector<int>{});
            EXPECT_TRUE(TypesTo(m_pPeers->B()).empty());
        }
    }
}

TEST_F(EntityMessagesTest, SendMessageResetsTheFrameDataAndKeepsTheFirst127CharactersOfItsText)
{
    GroupEntity entity(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    std::u16string const text(200, u'x');
    std::u16string mutableText = text;
    gcMsgEntitySendMessage send;
    send.m_entity = cHandleT<gcEntity>(&entity);
    send.m_nSelector = 3;
    send.m_stackData.m_fParams[2] = 2.5f;
    send.m_params.m_pText = mutableText.data();
    std::vector<uint8_t> const payload = Write(send);
    m_buffer.m_nUsed = 0;
    gcMsgEntitySendMessage& got = Receive<gcMsgEntitySendMessage>(payload, B());
    EXPECT_EQ(std::u16string(got.m_sText), text.substr(0, 127));
    EXPECT_EQ(got.m_nSelector, 3u);
    EXPECT_EQ(got.m_stackData.m_fParams[2], 2.5f);
    EXPECT_EQ(got.m_stackData.m_fResult, 0.0f);
    EXPECT_EQ(got.m_params.m_pLocation, nullptr) << "no location was sent";
    EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8 - (8 - m_nBitsRead % 8) % 8);
}

TEST_F(EntityMessagesTest, SpawnMakesTheEntityOfAKnownTemplateOnce)
{
    BeClient();
    gcEntity* const pSource = m_pTemplate->CreateDynamicInstance(cGUID(0x71, 0), -1, 0);
    ASSERT_NE(pSource, nullptr);
    std::vector<uint8_t> const payload = Write(gcMsgEntitySpawn(cHandleT<gcEntity>(pSource)));
    // The template's key, 0x7F, then the entity's, each after a 0 bit.
    EXPECT_EQ(payload, (std::vector<uint8_t>{0xFE, 0, 0, 0, 0xC4, 0x01, 0, 0, 0}));
    EXPECT_EQ(Receive<gcMsgEntitySpawn>(payload, A()).m_entity.Get(), pSource);
    pSource->Destroy(0);
    gcEntity::RemoveAllInactive();
    gcEntity* const pMade = Receive<gcMsgEntitySpawn>(payload, A()).m_entity.Get();
    ASSERT_NE(pMade, nullptr);
    EXPECT_EQ(pMade->GetGUID(), cGUID(0x71, 0));
    EXPECT_EQ(pMade->GetNetClientId(), 0);
    EXPECT_TRUE(Write(gcMsgEntitySpawn()).empty());
}

TEST_F(EntityMessagesTest, ControlComesOnlyFromTheServerAndAttachRidesTheChildOnTheParent)
{
    GroupEntity parent(cGUID{0x40, 0x2}, m_pMap->GetWorld());
    GroupEntity child(cGUID{0x50, 0x2}, m_pMap->GetWorld());
    child.m_nNetClientId = 4;
    std::vector<uint8_t> const control = Write(gcMsgAssignEntityControl(cHandleT<gcEntity>(&child)));
    child.m_nNetClientId = 1;
    BeServer();
    Receive<gcMsgAssignEntityControl>(control, B());
    EXPECT_EQ(child.GetNetClientId(), 1) << "a client's word at the host";
    BeClient();
    Receive<gcMsgAssignEntityControl>(control, B());
    EXPECT_EQ(child.GetNetClientId(), 1) << "not the server's connection";
    Receive<gcMsgAssignEntityControl>(control, A());
    EXPECT_EQ(child.GetNetClientId(), 4);

    child.m_nNetClientId = parent.m_nNetClientId;
    Receive<gcMsgAttachEntity>(
        Write(gcMsgAttachEntity(cHandleT<gcEntity>(&child), cHandleT<gcEntity>(&parent), -200, false)), A());
    EXPECT_EQ(child.m_pParent, &parent);
    EXPECT_EQ(child.m_nParentNode, -200);
    child.Detach(false, false);
}

// A peer is outside input: a client's entity message is a claim about an
// entity, taken only where the client may speak for it.
TEST_F(EntityMessagesTest, SpawnsActOnlyOnAClientAndFromItsServer)
{
    BeClient();
    gcEntity* const pSource = m_pTemplate->CreateDynamicInstance(cGUID(0x73, 0), -1, 0);
    ASSERT_NE(pSource, nullptr);
    std::vector<uint8_t> const payload = Write(gcMsgEntitySpawn(cHandleT<gcEntity>(pSource)));
    pSource->Destroy(0);
    gcEntity::RemoveAllInactive();
    struct Case {
        char const* pWhat;
        bool bClient;
        bool bFromServer;
        bool bMade;
    } const kCases[] = {
        {"a client's spawn at the host", false, false, false},
        {"a client's spawn from another connection", true, false, false},
        {"the server's spawn at its client", true, true, true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pWhat);
        c.bClient ? BeClient() : BeServer();
        Receive<gcMsgEntitySpawn>(payload, c.bFromServer ? A() : B());
        EXPECT_EQ(gcMsgReceive::FindEntity(cObjectKey(cGUID(0x73, 0))) != nullptr, c.bMade);
        if (!c.bMade) {
            EXPECT_EQ(m_nBitsRead, static_cast<int>(payload.size()) * 8) << "skipped whole";
        }
    }
}

TEST_F(EntityMessagesTest, TheEntitiesAPeerMakesAreBoundedAndGoWithItsConnection)
{
    BeServer();
    nwConnectionHandle const hB = B();
    int nMade = 0;
    for (uint32_t nKey = 0x9000; nKey < 0x9000 + 40; ++nKey)
        nMade +=
            Receive<gcMsgUpdateEntityState>(StatePayload(true, nKey, TemplateHandle()), hB).m_entity.Get() != nullptr;
    EXPECT_EQ(nMade, gcEntity::s_nMaxEntitiesPerPeer);
    EXPECT_EQ(gcEntity::CountMadeFor(hB), gcEntity::s_nMaxEntitiesPerPeer);
    // Another peer's and the host's own entities are not held back.
    gcEntity* const pForA =
        Receive<gcMsgUpdateEntityState>(StatePayload(true, 0x9100, TemplateHandle()), A()).m_entity.Get();
    ASSERT_NE(pForA, nullptr);
    gcEntity* const pOwn = m_pTemplate->CreateDynamicInstance(cGUID(0x9200, 0), -1, 0);
    ASSERT_NE(pOwn, nullptr);

    // B leaves: what was made for it goes with it, at the network game's
    // next update.
    nwSocket::GetSocket(nwNetwork::GetGameSocket())->DestroyConnection(hB);
    gcNetGame::Update(cTimeValue(0));
    int nDestroyed = 0;
    for (uint32_t nKey = 0x9000; nKey < 0x9000 + 40; ++nKey)
        if (gcEntity const* pEntity = gcMsgReceive::FindEntity(cObjectKey(cGUID(nKey, 0))))
            nDestroyed += (pEntity->m_nFlags & gcEntity::FLAG_DESTROYING) != 0;
    EXPECT_EQ(nDestroyed, gcEntity::s_nMaxEntitiesPerPeer);
    EXPECT_FALSE(pForA->m_nFlags & gcEntity::FLAG_DESTROYING);
    EXPECT_FALSE(pOwn->m_nFlags & gcEntity::FLAG_DESTROYING);
}

TEST_F(EntityMessagesTest, APeerMovesAttachesOrEndsNoPlayersEntityButItsOwnNorAnotherClientsEntity)
{
    BeServer();
    // The host's player (owner 0), A's player (owner 1: A is slot 0), a
    // crate of the host's and one of A's.
    GroupEntity hostPlayer(cGUID{0x81, 1}, m_pMap->GetWorld());
    GroupEntity aPlayer(cGUID{0x82, 1}, m_pMap->GetWorld());
    GroupEntity hostCrate(cGUID{0x83, 1}, m_pMap->GetWorld());
    GroupEntity aCrate(cGUID{0x84, 1}, m_pMap->GetWorld());
    hostPlayer.SetPlayerIndex(0);
    aPlayer.SetPlayerIndex(1);
    aPlayer.m_nNetClientId = aCrate.m_nNetClientId = 1;
    auto const snap = [&](gcEntity& entity, nwConnectionHandle hFrom) {
        entity.m_nFlags &= ~gcEntity::FLAG_SNAPPED;
        TwoPeers::Clear(m_pPeers->A());
        gcMsgEntityMoveTo move;
        move.m_entity = cHandleT<gcEntity>(&entity);
        Receive<gcMsgEntityMoveTo>(Write(move), hFrom);
        return (entity.m_nFlags & gcEntity::FLAG_SNAPPED) != 0 || !TypesTo(m_pPeers->A()).empty();
    };
    EXPECT_FALSE(snap(hostPlayer, B())) << "the host's player";
    EXPECT_FALSE(snap(aPlayer, B())) << "another client's player";
    EXPECT_TRUE(snap(hostCrate, B())) << "a request to the crate's owner";
    EXPECT_TRUE(snap(aCrate, B())) << "passed on to the crate's owner";

    auto const attach = [&](GroupEntity& child, GroupEntity& parent, nwConnectionHandle hFrom) {
        Receive<gcMsgAttachEntity>(
            Write(gcMsgAttachEntity(cHandleT<gcEntity>(&child), cHandleT<gcEntity>(&parent), -1, false)), hFrom);
        bool const bAttached = child.m_pParent == &parent;
        child.Detach(false, false);
        return bAttached;
    };
    EXPECT_FALSE(attach(hostPlayer, hostCrate, B()));
    EXPECT_FALSE(attach(aCrate, aPlayer, B())) << "A's crate is A's to hand over";
    // A hands its crate to the host's player: its state gives the crate to
    // the host first, then the attachment follows.
    aCrate.m_nNetClientId = 0;
    EXPECT_TRUE(attach(aCrate, hostPlayer, A()));

    aCrate.m_nNetClientId = 1;
    TwoPeers::Clear(m_pPeers->A());
    Receive<gcMsgEntityDestroy>(Write(gcMsgEntityDestroy(cObjectKey(aCrate.GetGUID()))), B());
    EXPECT_FALSE(aCrate.m_nFlags & gcEntity::FLAG_DESTROYING) << "only its owner ends it";
    EXPECT_TRUE(TypesTo(m_pPeers->A()).empty()) << "nor is it passed on";

    // On a client the server's word goes: it moves the client's own player
    // (a respawn, say).
    BeClient();
    gcNetGame::s_nServerClientId = 1;
    EXPECT_TRUE(snap(aPlayer, A()));
    EXPECT_FALSE(snap(aPlayer, B())) << "not the server's connection";
}

} // namespace
