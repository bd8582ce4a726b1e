// The message actions: their stored forms through the family checks (the
// send action's version 6 flag byte), the arguments a receiver gets (the
// children evaluated once, first; the sender's Initiator as Participant1),
// send and post, the forwarding table on a recording transport, and the
// partial controllers each given the same arguments.
#include "actions/gcDoEntitySendMessage.h"

#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "entity/controllers/gcSimpleController.h"
#include "game/gcStateMessages.h"
#include "net/gcNetGame.h"
#include "script/gcStateInfo.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/entity/ControllerFixture.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Send = gcDoEntitySendMessage;
using Partial = gcDoEntitySendPartialControllerMessage;

// A partial controller template of the tests, keyed as they choose.
class KeyedPartialTemplate : public gcPartialEntityControllerTemplate {
    C_TYPE(KeyedPartialTemplate)

public:
    explicit KeyedPartialTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}
    // Entities built from this template get plain gcPartialEntityController instances, so the
    // tests exercise the base controller and not a subclass of their own.
    cType const* GetInstanceType() const override { return gcPartialEntityController::Type(); }
    // Left empty, so a copy made through it takes over neither the state machine nor the key. The
    // tests set both fields on each template directly.
    void AssignCopy(cBase const*) override {}
};

} // namespace

C_TYPE_DEFINE(KeyedPartialTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 1001);

namespace {

// What a receiver saw, taken when the machine's handler ran.
struct Delivery {
    // The pointers and floats are copied out during the handler, because the event frame they come
    // from is current only while it runs. The floats compare exactly, which works since the tests
    // use small whole numbers.
    cBase* pInitiator;
    cBase* pParticipant1;
    std::array<float, 4> params;
    bool operator==(Delivery const&) const = default;
};
// Kept at file scope because the probe's hook is a plain function pointer and has no fixture to
// reach. SetUp clears it so that one test's deliveries do not count in the next.
std::vector<Delivery> s_deliveries;

// Runs as gcTestMessageProbe::s_pOnRecord each time a machine handles the message, and notes the
// event as the receiver sees it. The state number it is handed is not needed.
void RecordDelivery(int)
{
    gcEventParams const* const pParams = gcEvent::GetCurParams();
    gcEventStackData* const pData = gcEvent::GetCurStackData();
    s_deliveries.push_back({pParams->m_pInitiator,
                            pParams->m_pParticipants[0],
                            {pData->m_fParams[0], pData->m_fParams[1], pData->m_fParams[2], pData->m_fParams[3]}});
    // Nothing a receiver writes into its frame reaches the next one.
    pData->m_fParams[0] = -1.0f;
}

// The one message the fixture's machines are built to handle. Action() sends the same one, so a
// delivery always finds a handler.
constexpr int kMessage = gcStateMessages::gcSystemMessage_FollowPath;

// Sets up one entity whose primary controller records messages, and a running event with two other
// entities in it. Because all three are distinct, a test can tell which one ended up as Initiator
// or Participant1.
class MessageTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        gcEntityTemplate* const pTemplate = Template(1);
        Controller<gcSimpleControllerTemplate>(*pTemplate, Machine(1, {kMessage}));
        m_pEntity = Entity(1, *pTemplate);
        m_pEntity->SetLoadResult(true);
        m_pEntity->SetPrimaryController(0, true);
        // The records are cleared after the controller has been made primary, so nothing recorded
        // while it was being set up counts as a delivery.
        gcTestMessageProbe::s_records.clear();
        gcTestMessageProbe::s_pOnRecord = RecordDelivery;
        s_deliveries.clear();
        m_pMap = Entity(3, *pTemplate);
        m_pOther = Entity(4, *pTemplate);
        m_frame.m_params.m_pInitiator = m_pMap;
        m_frame.m_params.m_pParticipants[0] = m_pOther;
        // The message queue is static state of gcEntity. Both stream positions and the count go
        // back to zero together, since a count that disagrees with the streams would make a drain
        // read entries that are not there.
        gcEntity::s_msgQueueStream1.m_nBitPos = gcEntity::s_msgQueueStream2.m_nBitPos = 0;
        gcEntity::s_nMsgQueue = 0;
    }
    void TearDown() override
    {
        // The forwarding test changes these flags for each case and leaves them set, so they are
        // put back here, also when an assertion ends a test early.
        gcNetGame::s_nFlags = 0;
        gcEntity::s_msgQueueStream1.m_nBitPos = gcEntity::s_msgQueueStream2.m_nBitPos = 0;
        gcEntity::s_nMsgQueue = 0;
        ControllerTest::TearDown();
    }

    // Builds an action that addresses m_pEntity by handle and sends kMessage. The handle is needed
    // because the frame's Initiator is m_pMap, not the receiver. T must have the m_entity and
    // m_message fields, and a Partial still needs its m_controllerKey set by the caller.
    template <class T>
    Owned<T> Action()
    {
        Owned<T> pAction(static_cast<T*>(T::New(&m_pool, nullptr)));
        pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
        pAction->m_entity.m_entity.m_handle = cHandleT<gcEntity>(m_pEntity);
        pAction->m_message.m_source.m_key = gcStateInfo::GetSystemMessage(kMessage);
        return pAction;
    }
    // Children 0 and 2 set to literals that count their evaluations.
    std::array<gcTestLiteral*, 2> Arguments(gcExpression& action)
    {
        std::array<gcTestLiteral*, 2> literals{};
        for (int i = 0; i < 2; ++i) {
            literals[i] = static_cast<gcTestLiteral*>(gcTestLiteral::New(&m_pool, &action));
            literals[i]->m_fValue = 5.0f + i;
            // For i = 0 child 0 gets 5.0, and for i = 1 child 2 gets 6.0. Children 1 and 3 stay
            // empty, so a receiver should see {5, 0, 6, 0}, which shows that gaps keep their
            // positions and read as zero.
            action.SetChild(2 * i, literals[i]);
        }
        return literals;
    }

    TestFrame m_frame;
    gcEntity* m_pEntity = nullptr;
    // The running event's Initiator and Participant1.
    cBase* m_pMap = nullptr;
    cBase* m_pOther = nullptr;
};

} // namespace

TEST_F(ActionFamilyTest, EntityMessages)
{
    auto const fillKey = [](gcDesiredEnumerationEntry& entry, uint32_t nWord) {
        entry.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_2;
        entry.m_source.m_key.m_subHandle.m_nSubHandle = nWord;
    };
    // Fills the first and last argument slots and leaves 1 and 2 empty. The expected texts list
    // just 2.000 and 4.000, with nothing printed for the gap.
    auto const fillArguments = [](gcExpression& action, ActionFamilyTest& test) {
        action.SetChild(0, test.Literal(2.0f, action));
        action.SetChild(3, test.Literal(4.0f, action));
    };
    // Each row gives the text of a fresh action, a function that fills it, and the text expected
    // afterwards. The parameter block set in both rows does not appear in the text, so only the
    // stored form can show that it survives.
    CheckFamily({
        {"gcDoEntitySendMessage", 128, 10, "<Initiator>.SendLowLevelMessage( <none> )",
         [&](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Send&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             fillKey(a.m_message, 7);
             fillArguments(a, test);
             a.m_pParams.Set(gcDesiredEventParams::New(test.Pool(), &a));
             a.m_nStateMachine = 3;
             a.m_nDelivery = Send::DeliveryPostNet;
         },
         "<Participant2>.PostHighLowLevelNetMessage( ???, 2.000, 4.000 )", 2},
        {"gcDoEntitySendPartialControllerMessage", 128, 10,
         "<Initiator>.SendPartialControllerMessage( <none>, <none> )",
         [&](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Partial&>(base);
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer1;
             fillKey(a.m_controllerKey, 3);
             fillKey(a.m_message, 9);
             fillArguments(a, test);
             a.m_pParams.Set(gcDesiredEventParams::New(test.Pool(), &a));
         },
         "<Player1>.SendPartialControllerMessage( ???, ???, 2.000, 4.000 )", 2},
    });
}

// Writes the action at version 6 and reads it back, once for each kind of post. That version holds
// a single flag byte for the delivery, so just one of the two can come back as it was.
TEST_F(ActionFamilyTest, AVersion6ForwardByteReadsAsTheNetworkPost)
{
    gcActionClass const* const pEntry = FindClass("gcDoEntitySendMessage");
    ASSERT_NE(pEntry, nullptr);
    Owned<Send> const pSource(static_cast<Send*>(New(*pEntry)));
    for (int32_t nDelivery : {Send::DeliveryPostNet, Send::DeliveryPost}) {
        SCOPED_TRACE(nDelivery);
        pSource->m_nDelivery = nDelivery;
        std::vector<uint8_t> const bytes = WrittenAt(*pEntry, *pSource, 6);
        Owned<Send> const pRead(static_cast<Send*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(bytes, *pRead));
        // Version 6 ends with the state-machine word and the byte: the
        // action's outer block closes after the byte and its padding.
        size_t const nEnd = bytes.size() - 12 - 4 - 4 - 4;
        // The tail taken off above is 24 bytes, and the flag is followed by three bytes of
        // padding. With 100 bytes written, nEnd would be 76, the flag bytes[72] and the padding
        // bytes[73] to bytes[75].
        EXPECT_EQ(bytes[nEnd - 4], nDelivery == Send::DeliveryPostNet ? 1 : 0);
        if (nDelivery == Send::DeliveryPostNet) {
            EXPECT_EQ(pRead->m_nDelivery, Send::DeliveryPostNet);
            EXPECT_EQ(Text(*pRead), "<Initiator>.PostLowLevelNetMessage( <none> )");
        } else
            EXPECT_EQ(pRead->m_nDelivery, Send::DeliverySend) << "only the forwarding post has a byte of its own";
    }
}

TEST_F(MessageTest, TheReceiverGetsTheChildrenOnceAndTheSenderAsParticipant1)
{
    Owned<Send> const pAction = Action<Send>();
    std::array<gcTestLiteral*, 2> const literals = Arguments(*pAction);
    pAction->m_nDelivery = Send::DeliverySend;
    pAction->Evaluate();
    ASSERT_EQ(s_deliveries.size(), 1u);
    // The receiver itself becomes the Initiator, and m_pMap, the Initiator of the running event,
    // moves to Participant1. The running Participant1, m_pOther, is not passed on.
    EXPECT_EQ(s_deliveries[0], (Delivery{m_pEntity, m_pMap, {5.0f, 0.0f, 6.0f, 0.0f}}));
    for (gcTestLiteral const* pLiteral : literals)
        EXPECT_EQ(pLiteral->m_nEvaluations, 1);

    // Posted: queued for the next drain, delivered with the same arguments.
    s_deliveries.clear();
    // Neither post may reach the handler during Evaluate. With no network flags set,
    // DeliveryPostNet has no peer to forward to and queues just like DeliveryPost, which makes two
    // entries.
    for (int32_t nDelivery : {Send::DeliveryPost, Send::DeliveryPostNet}) {
        pAction->m_nDelivery = nDelivery;
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
    }
    EXPECT_TRUE(s_deliveries.empty());
    EXPECT_EQ(gcEntity::s_nMsgQueue, 2) << "outside a network game the third delivery posts only";
    gcEntity::ProcessQueuedMessages();
    ASSERT_EQ(s_deliveries.size(), 2u);
    // Checks the second delivery, since the handler has by then written -1.0 into the first one's
    // frame. Finding 5.0 here shows that each queued message carries its own arguments.
    EXPECT_EQ(s_deliveries[1].params, (std::array<float, 4>{5.0f, 0.0f, 6.0f, 0.0f}));
}

// With an empty handle both actions return 0.0 and leave the children alone, so the entity has to
// be looked up before any argument is evaluated.
TEST_F(MessageTest, NoEntityDeliversAndEvaluatesNothing)
{
    Owned<Send> const pSend = Action<Send>();
    Owned<Partial> const pPartial = Action<Partial>();
    for (gcAction* pAction : {static_cast<gcAction*>(pSend.get()), static_cast<gcAction*>(pPartial.get())}) {
        std::array<gcTestLiteral*, 2> const literals = Arguments(*pAction);
        pSend->m_entity.m_entity.m_handle = cHandleT<gcEntity>();
        pPartial->m_entity.m_entity.m_handle = cHandleT<gcEntity>();
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_EQ(literals[0]->m_nEvaluations, 0);
    }
    EXPECT_TRUE(s_deliveries.empty());
}

TEST_F(MessageTest, TheForwardingPostGoesToThePeersByTheDeliveryRule)
{
    TwoPeers peers;
    // Both connections are marked ready, so an empty summary in the table comes from the delivery
    // rule and not from the state of a connection.
    peers.A().m_nSendMask = peers.B().m_nSendMask = nwConnection::s_nSendMaskReady;
    Owned<Send> const pAction = Action<Send>();
    pAction->m_nDelivery = Send::DeliveryPostNet;
    uint32_t const kServer = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    uint32_t const kClient = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    uint32_t const kBuffered = gcNetGame::s_nStartState;
    struct Case {
        char const* pWhat;
        uint32_t nNetFlags;
        uint32_t nEntityFlags;
        // The client id given to the entity as its owner. It is compared with the local id, which
        // is 3 in the client cases and 0 otherwise.
        int nClient;
        std::vector<std::string> toA;
        std::vector<std::string> toB;
        bool bPosted;
    };
    std::vector<std::string> const kSent = {"2:24"};
    // On a server, an entity of client 2 goes to peer B alone, and a shared one goes to both peers
    // and is posted too. A client sends to peer A only, and posts only what it owns. Buffering
    // also sends messages that would have stayed here, while the local-only flag stops all
    // sending, even for an entity with another owner's id.
    Case const cases[] = {
        {"no network game", 0, 0, 0, {}, {}, true},
        {"server, owned here", kServer, 0, 0, {}, {}, true},
        {"server, owned by client 2", kServer, 0, 2, {}, kSent, false},
        {"server, shared", kServer, gcEntity::FLAG_NET_SIMULATED, 0, kSent, kSent, true},
        {"server, local only", kServer, gcEntity::FLAG_NET_LOCAL, 2, {}, {}, true},
        {"server, buffered, owned here", kServer | kBuffered, 0, 0, kSent, kSent, true},
        {"server, buffered, local only", kServer | kBuffered, gcEntity::FLAG_NET_LOCAL, 0, {}, {}, true},
        {"client, owned by the server", kClient, 0, 0, kSent, {}, false},
        {"client, owned here", kClient, 0, 3, {}, {}, true},
        {"client, buffered, owned here", kClient | kBuffered, 0, 3, kSent, {}, true},
        {"client, buffered, local only", kClient | kBuffered, gcEntity::FLAG_NET_LOCAL, 3, {}, {}, true},
    };
    uint32_t const nFlags = m_pEntity->m_nFlags;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        gcNetGame::s_nFlags = c.nNetFlags;
        // Client cases run as client 3, so nClient 3 means owned here and 0 means owned by the
        // server. The other cases run as id 0, where 0 means owned here.
        gcNetGame::s_nServerClientId = c.nNetFlags & gcNetGame::s_nClient ? 3 : 0;
        m_pEntity->m_nFlags = nFlags | c.nEntityFlags;
        m_pEntity->m_nNetClientId = static_cast<int8_t>(c.nClient);
        // The count is reset without draining, so the check below sees just this case's post. The
        // stream positions keep growing until TearDown.
        gcEntity::s_nMsgQueue = 0;
        EXPECT_EQ(pAction->Evaluate(), 0.0f);
        EXPECT_EQ(TwoPeers::Summaries(peers.A()), c.toA);
        EXPECT_EQ(TwoPeers::Summaries(peers.B()), c.toB);
        EXPECT_EQ(gcEntity::s_nMsgQueue, c.bPosted ? 1 : 0) << "posted only where the entity is controlled";
        TwoPeers::Clear(peers.A());
        TwoPeers::Clear(peers.B());
    }
    m_pEntity->m_nFlags = nFlags;
    m_pEntity->m_nNetClientId = 0;
    gcNetGame::s_nServerClientId = 0;
}

TEST_F(MessageTest, EachPartialControllerWithTheKeyGetsTheSameArguments)
{
    // A second entity whose template has three partial controllers, two of
    // them with the key.
    gcEnumerationKey const keyA{cHandleT<gcEnumeration>(), {0x10001}};
    gcEnumerationKey const keyB{cHandleT<gcEnumeration>(), {0x10002}};
    gcEntityTemplate* const pTemplate = Template(2);
    gcStateMachine* const pMachine = Machine(2, {kMessage});
    // The key order A, B, A puts a controller without the wanted key between the two that have it,
    // so a walk that stopped at the first match or the first mismatch would fail.
    for (gcEnumerationKey const& key : {keyA, keyB, keyA}) {
        auto* const pPartial = static_cast<KeyedPartialTemplate*>(KeyedPartialTemplate::New(&m_pool, pTemplate));
        pPartial->m_stateMachine = cHandle(pMachine);
        pPartial->m_key = key;
        pTemplate->m_partialControllers.Add(pPartial);
    }
    gcEntity* const pEntity = Entity(2, *pTemplate);
    for (int i = 0; i < pEntity->m_partialControllers.GetSize(); ++i) {
        gcStateInfo& info = pEntity->m_partialControllers[i]->m_stateInfo;
        // The test makes the pending state current by hand, so that each controller is in its
        // machine's state when the message arrives.
        info.m_currentState = info.m_pendingState;
    }
    Owned<Partial> const pAction = Action<Partial>();
    pAction->m_entity.m_entity.m_handle = cHandleT<gcEntity>(pEntity);
    std::array<gcTestLiteral*, 2> const literals = Arguments(*pAction);

    pAction->m_controllerKey.m_source.m_key = keyA;
    pAction->Evaluate();
    // Unlike the plain send, Participant1 here is m_pOther, straight from the running event, and
    // not the sender's Initiator. The Initiator is still the receiving entity.
    Delivery const expected{pEntity, m_pOther, {5.0f, 0.0f, 6.0f, 0.0f}};
    EXPECT_EQ(s_deliveries, (std::vector<Delivery>{expected, expected}))
        << "the running Participant1 kept, each controller from the same frame";
    // Two controllers received the message but the child ran once, so the arguments are evaluated
    // before the walk and not for each controller.
    EXPECT_EQ(literals[0]->m_nEvaluations, 1);

    s_deliveries.clear();
    pAction->m_controllerKey.m_source.m_key = gcEnumerationKey{cHandleT<gcEnumeration>(), {0x10003}};
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "no controller with the key";
    pAction->m_controllerKey.m_source.m_key = gcEnumerationKey{};
    EXPECT_EQ(pAction->Evaluate(), 1.0f) << "the empty key addresses none";
    EXPECT_TRUE(s_deliveries.empty());
}

TEST_F(MessageTest, SendingAllocatesNothing)
{
    Owned<Send> const pAction = Action<Send>();
    Arguments(*pAction);
    // This first send comes before the measurement, so anything allocated just once does not
    // count. The vector of deliveries may still grow, as it does not use m_pool.
    pAction->Evaluate();
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    for (int i = 0; i < 4; ++i)
        pAction->Evaluate();
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
    // One send before the measurement and four after it. All five arrive during Evaluate because
    // the default delivery is the direct send.
    EXPECT_EQ(s_deliveries.size(), 5u);
}

TEST_F(ActionFamilyTest, AMemberOfAnotherClassThanItsSlotsIsLeftOut)
{
    // A number stored where the parameter block belongs, and an argument
    // that is a number: only the argument is kept.
    Owned<Send> const pSource(static_cast<Send*>(Send::New(&m_pool, nullptr)));
    // The slot accepts the number while the action is being built. The class is checked on
    // reading, which drops this member and must still consume its bytes, or the fields after it
    // would be read from the wrong place.
    pSource->m_pParams.Set(Number(3.0f, pSource.get()));
    pSource->SetChild(1, Number(4.0f, pSource.get()));
    Owned<Send> const pRead(static_cast<Send*>(Send::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(Written(*pSource), *pRead));
    EXPECT_EQ(pRead->m_pParams.Get(), nullptr);
    ASSERT_NE(pRead->GetChild(1), nullptr);
    EXPECT_EQ(pRead->GetChild(1)->Evaluate(), 4.0f);
    EXPECT_EQ(pRead->m_nDelivery, Send::DeliverySend) << "the fields after it read in place";
}
