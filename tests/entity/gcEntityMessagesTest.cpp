// Queued entity messages: one record against its bits written out here,
// a record the queue has no room for dropped whole while later ones are
// kept, messages posted during a drain held for the next, records whose
// entity is gone skipped; network messages forwarded toward the machine
// that controls the entity; and the activation messages the current
// controller's machines receive.
#include "core/cInStream.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "script/gcStateInfo.h"
#include "net/messages/gcMsgEntityDestroy.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Bits as the stream lays them out: bit p is bit p % 8 of byte p / 8, each
// value least significant bit first.
class Bits {
public:
    // Appends the low nCount bits of nValue, adding a zero byte whenever the position moves past
    // the end. After Put(0, 1), Put(2, 16) sets only stream bit 2, so the first byte becomes 0x04.
    // nCount must not exceed 32, the width of the value being shifted.
    void Put(uint32_t nValue, int nCount)
    {
        for (int i = 0; i < nCount; ++i, ++m_nPos) {
            if (m_bytes.size() <= static_cast<size_t>(m_nPos / 8))
                m_bytes.push_back(0);
            if ((nValue >> i) & 1u)
                m_bytes[m_nPos / 8] = static_cast<uint8_t>(m_bytes[m_nPos / 8] | (1u << (m_nPos % 8)));
        }
    }
    // The short form of a 32-bit word: 1 then the bit for 0 and 1, else 0
    // then the word.
    void Short(uint32_t nValue)
    {
        // 0 and 1 take 2 bits, any other value 33: Short(0) appends 1, 0 and Short(5) appends a 0
        // followed by the 32 bits of 5.
        Put(nValue <= 1 ? 1u : 0u, 1);
        Put(nValue, nValue <= 1 ? 1 : 32);
    }
    std::vector<uint8_t> const& Bytes() const { return m_bytes; }
    int Position() const { return m_nPos; }

private:
    std::vector<uint8_t> m_bytes;
    int m_nPos = 0;
};

class EntityMessagesTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The queues are static members of gcEntity, so records left by an earlier test would
        // otherwise be counted and delivered in this one.
        EmptyQueues();
        m_pEntity = SelectedEntity(1, Machine(1, {6, 10, 11, 16}));
    }
    void TearDown() override
    {
        EmptyQueues();
        ControllerTest::TearDown();
    }
    // Rewinds both streams, since posting changes from one to the other when a drain begins.
    // s_pMsgQueue is left as it is, so a test may start on either stream and has to look at the
    // queue through that pointer.
    static void EmptyQueues()
    {
        gcEntity::s_msgQueueStream1.m_nBitPos = gcEntity::s_msgQueueStream2.m_nBitPos = 0;
        gcEntity::s_msgQueueStream1.m_bOverflow = gcEntity::s_msgQueueStream2.m_bOverflow = false;
        gcEntity::s_nMsgQueue = 0;
    }
    gcEntity* SelectedEntity(uint32_t nId, gcStateMachine* pMachine)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // Queued records name loaded objects only.
        pEntity->SetLoadResult(true);
        pEntity->SetPrimaryController(0, true);
        // Drops whatever selecting the controller recorded, so that a test sees only the messages
        // it causes itself. This also clears records of entities made earlier.
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    // Posts system message 16 with text and no location.
    static void PostFollowPath(gcEntity& entity, std::u16string const& text)
    {
        gcEventParams params;
        // params holds only a pointer to the text, so the copy must live until Post returns. It is
        // gone by the time the queue is drained, which works because the record carries the
        // characters themselves.
        std::u16string copy = text;
        params.m_pText = text.empty() ? nullptr : copy.data();
        entity.Post(false, gcEntity::DesiredStateMachineFirst,
                    gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_FollowPath), params,
                    gcEventStackData());
    }
    // The messages the entity's first machine received.
    std::vector<int> Received() const { return MessagesTo(m_pEntity->GetCurrentController()->m_stateInfos[0]); }

    gcEntity* m_pEntity = nullptr;
};

} // namespace

TEST_F(EntityMessagesTest, ARecordHasTheBitsOfItsFields)
{
    gcEnumerationKey const key = gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_FollowPath);
    mOCS location = mOCS::Identity();
    location.position.Set(1.5f, -2.0f, 0.0f);
    char16_t text[] = u"Hi";
    gcEventParams params;
    // Only the first participant is set. In the expected bits it follows the empty initiator, and
    // the two zeros after it are the participants left empty.
    params.m_pParticipants[0] = m_pEntity;
    params.m_pLocation = &location;
    params.m_pText = text;
    gcEventStackData stackData;
    stackData.m_fParams[1] = 1.0f;
    stackData.m_fParams[2] = 2.5f;
    stackData.m_enumParams[1] = key;
    m_pEntity->Post(true, gcEntity::DesiredStateMachineSecond, key, params, stackData);
    ASSERT_EQ(gcEntity::s_nMsgQueue, 1);

    // A record names an object by 32 bits, the two halves of its GUID combined with exclusive or,
    // and not by its address.
    auto const keyOf = [](cObject const* pObject) {
        return pObject->GetGUID().m_nFirst ^ pObject->GetGUID().m_nSecond;
    };
    uint32_t const nEntity = keyOf(m_pEntity);
    uint32_t const nEvents = keyOf(key.Get());
    uint32_t const nEntry = key.m_subHandle.m_nSubHandle;
    // These three must exceed 1 so that they take the 33-bit form. A 0 would also look the same as
    // the empty participants and the empty key.
    ASSERT_GT(nEntity, 1u);
    ASSERT_GT(nEvents, 1u);
    ASSERT_GT(nEntry, 1u);
    Bits bits;
    bits.Short(nEntity);
    bits.Put(1, 1); // handlers first
    bits.Short(1);  // selector
    bits.Short(nEvents);
    bits.Short(nEntry);
    bits.Short(0); // no initiator given
    bits.Short(nEntity);
    bits.Short(0);
    bits.Short(0);
    bits.Put(1, 1);                                         // a location
    bits.Put(3072, 25);                                     // 1.5 x 2^11
    // Coordinates are 25-bit two's complement with 11 fraction bits: -4096 becomes 2^25 - 4096 =
    // 0x1FFF000. The range is therefore -8192 to just under 8192.
    bits.Put(static_cast<uint32_t>(-4096) & 0x1FFFFFF, 25); // -2 x 2^11
    bits.Put(0, 25);
    for (int i = 0; i < 3; ++i)
        bits.Put(0x3, 2); // heading, pitch and roll 0: short, 1 meaning 0.0
    bits.Put(0, 1);       // length 2, not short
    bits.Put(2, 16);
    bits.Put(u'H', 16);
    bits.Put(u'i', 16);
    // The four float parameters 0.0, 1.0, 2.5 and 0.0. Here the bit after the short flag is 0 for
    // 0.0 and 1 for 1.0, unlike the angles above, where 1 stands for 0.0.
    bits.Put(0x1, 2); // 0.0
    bits.Put(0x3, 2); // 1.0
    bits.Put(0, 1);
    // Put sends the lowest byte first, so the constant is written reversed to give the stream
    // bytes 40 20 00 00.
    bits.Put(0x00002040u, 32); // 2.5 (0x40200000), its bytes big-endian
    bits.Put(0x1, 2);
    bits.Short(0); // first key empty
    bits.Short(0);
    // The second key, stored like the message itself as the key of its enumeration followed by the
    // entry.
    bits.Short(nEvents);
    bits.Short(nEntry);
    // A record is filled up with zero bits to a whole byte. The fields above come to 381 bits, and
    // (381 + 7) & ~7 = 384, so 3 bits are added and the record takes 48 bytes.
    int const nPadded = (bits.Position() + 7) & ~7;
    bits.Put(0, nPadded - bits.Position());

    // Must be looked at before the drain, which moves s_pMsgQueue to the other stream.
    cOutStream const& queue = *gcEntity::s_pMsgQueue;
    ASSERT_EQ(queue.m_nBitPos, nPadded);
    std::vector<uint8_t> const written(queue.m_pBuffer, queue.m_pBuffer + nPadded / 8);
    EXPECT_EQ(written, bits.Bytes());

    gcEntity::ProcessQueuedMessages();
    EXPECT_EQ(MessagesTo(m_pEntity->GetCurrentController()->m_stateInfos[0]), std::vector<int>{})
        << "selector 1: the second machine only";
}

TEST_F(EntityMessagesTest, ARecordWithoutRoomIsDroppedWholeAndLaterOnesKept)
{
    // Each long record takes more than half of the queue.
    std::u16string const longText(2500, u'x');
    // The text alone takes 2500 x 16 = 40000 bits, or 5000 bytes. The first record fits, and the
    // second finds too little room left.
    PostFollowPath(*m_pEntity, longText);
    ASSERT_EQ(gcEntity::s_nMsgQueue, 1);
    int32_t const nAfterFirst = gcEntity::s_pMsgQueue->m_nBitPos;
    PostFollowPath(*m_pEntity, longText);
    EXPECT_EQ(gcEntity::s_nMsgQueue, 1);
    EXPECT_EQ(gcEntity::s_pMsgQueue->m_nBitPos, nAfterFirst) << "rolled back to the record's start";
    // The overflow mark must go together with the dropped record, so that the short record after
    // it is accepted.
    EXPECT_FALSE(gcEntity::s_pMsgQueue->m_bOverflow);
    PostFollowPath(*m_pEntity, u"short");
    EXPECT_EQ(gcEntity::s_nMsgQueue, 2);
    gcEntity::ProcessQueuedMessages();
    // The first long record and the short one. The dropped record leaves no partial bits behind
    // that would upset reading the short one.
    EXPECT_EQ(Received(), (std::vector<int>{16, 16}));
}

TEST_F(EntityMessagesTest, PostsDuringADrainArriveAtTheNext)
{
    // Static so that the hook below can use them without a capture. They keep their values between
    // runs of the test, hence the assignments that follow.
    static gcEntity* s_pPoster = nullptr;
    static int s_nPosts = 0;
    s_pPoster = m_pEntity;
    s_nPosts = 0;
    // Posts again from inside the delivery, but only for the first message 16. Without the count
    // each delivery would post another message and the last drain would never be empty.
    gcTestMessageProbe::s_pOnRecord = [](int nMessage) {
        if (nMessage == 16 && s_nPosts++ == 0)
            PostFollowPath(*s_pPoster, u"");
    };
    PostFollowPath(*m_pEntity, u"");
    // The drain reads one stream while the hook's post goes to the other, so it ends after one
    // message even though a new one came in meanwhile.
    gcEntity::ProcessQueuedMessages();
    EXPECT_EQ(Received(), std::vector<int>{16});
    EXPECT_EQ(gcEntity::s_nMsgQueue, 1) << "the repost waits in the other queue";
    gcTestMessageProbe::s_records.clear();
    gcEntity::ProcessQueuedMessages();
    EXPECT_EQ(Received(), std::vector<int>{16});
    gcTestMessageProbe::s_records.clear();
    gcEntity::ProcessQueuedMessages();
    EXPECT_TRUE(Received().empty());
}

TEST_F(EntityMessagesTest, RecordsOfAGoneEntityOrMessageAreSkipped)
{
    gcEntity* const pOther = SelectedEntity(2, Machine(2, {16}));
    PostFollowPath(*pOther, u"");
    gcEventParams params;
    gcEnumerationKey stale = gcStateInfo::GetSystemMessage(gcStateMessages::gcSystemMessage_FollowPath);
    stale.m_subHandle.m_nSubHandle ^= 0x20000; // another magic
    m_pEntity->Post(false, gcEntity::DesiredStateMachineFirst, stale, params, gcEventStackData());
    PostFollowPath(*m_pEntity, u"");
    // Posting counts the stale message as well; whether the entity and the message still exist is
    // decided when the record is drained.
    EXPECT_EQ(gcEntity::s_nMsgQueue, 3);
    // The first record is now without its entity. The drain must still step over all of its bits,
    // and over those of the stale one, to find where the third begins.
    delete pOther;
    gcEntity::ProcessQueuedMessages();
    EXPECT_EQ(Received(), std::vector<int>{16}) << "only the last record is delivered";
}

TEST_F(EntityMessagesTest, TheCurrentControllerHearsActivationAndDeactivation)
{
    m_pEntity->Activate(true);
    m_pEntity->Activate(false);
    // Nothing drains the queue here, so both messages reached the machine during Activate itself:
    // 10 for switching on, 11 for switching off.
    EXPECT_EQ(Received(), (std::vector<int>{10, 11}));
}

TEST_F(EntityMessagesTest, DeliverForwardsTowardTheControllingMachineNeverBack)
{
    TwoPeers peers;
    // Both peers have joined: messages of mask 1 go to them.
    peers.A().m_nSendMask = peers.B().m_nSendMask = nwConnection::s_nSendMaskReady;
    nwConnectionHandle const hA = gcNetGame::s_hClientConnection;
    nwConnectionHandle const hB = nwSocket::GetSocket(nwNetwork::GetGameSocket())->GetConnection(1);
    // Each row sets up this machine's role and the entity's owner, and lists what A and B should
    // be sent. On a server an entity of client 2 belongs to connection 1, which is B, so a message
    // from A goes on to B while one from B itself goes nowhere.
    struct Case {
        uint32_t nNetFlags;
        uint32_t nEntityFlags;
        int nClient;
        nwConnectionHandle hFrom;
        std::vector<std::string> toA;
        std::vector<std::string> toB;
        char const* pWhat;
    } const cases[] = {
        {gcNetGame::s_nRunning | gcNetGame::s_nServer,
         gcEntity::FLAG_NET_SIMULATED,
         0,
         hB,
         {"2:22"},
         {},
         "simulated everywhere: the server passes it on to the others"},
        {gcNetGame::s_nRunning | gcNetGame::s_nClient, 0, 1, 0, {"2:22"}, {}, "a client: to the server"},
        {gcNetGame::s_nRunning | gcNetGame::s_nServer, 0, 2, hA, {}, {"2:22"}, "owned by client 2: connection 1"},
        {gcNetGame::s_nRunning | gcNetGame::s_nServer, 0, 2, hB, {}, {}, "it came from the owner"},
        {gcNetGame::s_nRunning | gcNetGame::s_nServer, 0, 0, hA, {}, {}, "the server's own"},
    };
    // The flags before any row, so that FLAG_NET_SIMULATED from the first row does not carry over
    // into the others.
    uint32_t const nFlags = m_pEntity->m_nFlags;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        gcNetGame::s_nFlags = c.nNetFlags;
        m_pEntity->m_nFlags = nFlags | c.nEntityFlags;
        m_pEntity->m_nNetClientId = static_cast<int8_t>(c.nClient);
        m_pEntity->Deliver(gcMsgEntityDestroy(cObjectKey(m_pEntity->GetGUID())), c.hFrom);
        EXPECT_EQ(TwoPeers::Summaries(peers.A()), c.toA);
        EXPECT_EQ(TwoPeers::Summaries(peers.B()), c.toB);
        // What was sent is cleared after each row, so the next one is compared with its own
        // messages only.
        TwoPeers::Clear(peers.A());
        TwoPeers::Clear(peers.B());
    }
    // The network flags are static and would otherwise still be set during teardown and in later
    // tests.
    gcNetGame::s_nFlags = 0;
    m_pEntity->m_nFlags = nFlags;
    m_pEntity->m_nNetClientId = 0;
}
