// Partial controllers: made and kept by the entity's reset, switched on and
// off with their messages only under local control, their per-frame
// machine run, and their replication group.
#include "entity/controllers/gcPartialEntityController.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcPartialEntityControllerTemplate.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/entity/ControllerFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Marks in the probe's record list for the hooks, so that their order
// against the messages shows.
constexpr int kOnActivated = -10;
// The marks are negative so that they cannot be confused with the message numbers expected in
// these tests, such as 2, 4 or 11.
constexpr int kOnDeactivated = -11;

// The hooks write into the same list as the message probe and under the controller's own
// m_stateInfo. MessagesTo() therefore returns hooks and messages as one sequence, in the order in
// which they happened.
class HookedPartialController : public gcPartialEntityController {
    C_TYPE(HookedPartialController)

public:
    explicit HookedPartialController(cBase* pOwner) : gcPartialEntityController(pOwner) {}
    void OnActivated() override { gcTestMessageProbe::s_records.push_back({&m_stateInfo, kOnActivated}); }
    void OnDeactivated() override { gcTestMessageProbe::s_records.push_back({&m_stateInfo, kOnDeactivated}); }
};

class HookedPartialTemplate : public gcPartialEntityControllerTemplate {
    C_TYPE(HookedPartialTemplate)

public:
    explicit HookedPartialTemplate(cBase* pOwner) : gcPartialEntityControllerTemplate(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // The entity's reset makes the controller of a slot from this type, which is how the hooked
    // class gets into an ordinary entity.
    cType const* GetInstanceType() const override { return HookedPartialController::Type(); }
};

class PartialControllerTest : public ControllerTest {
protected:
    // A template with one partial controller running pMachine, and an
    // entity of it.
    gcEntity* EntityWithPartial(uint32_t nId, gcStateMachine* pMachine)
    {
        // The partial template is added before the entity is made, since the entity's reset builds
        // its controllers from this list.
        gcEntityTemplate* const pTemplate = Template(nId);
        auto* pPartial = static_cast<HookedPartialTemplate*>(HookedPartialTemplate::New(&m_pool, pTemplate));
        pPartial->m_stateMachine = cHandle(pMachine);
        pTemplate->m_partialControllers.Add(pPartial);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        // Records from making the entity are dropped, so expected sequences begin with the test's
        // own calls.
        gcTestMessageProbe::s_records.clear();
        return pEntity;
    }
    static gcPartialEntityController& Partial(gcEntity& entity) { return *entity.m_partialControllers[0]; }
    // The machine in its initial state, as after the first activation.
    static gcPartialEntityController& Entered(gcEntity& entity)
    {
        // A reset leaves the initial state in m_pendingState. Moving it over by hand sends no
        // messages and leaves no change pending, so a following Update shows just what a settled
        // machine does.
        gcStateInfo& info = Partial(entity).m_stateInfo;
        info.m_currentState = info.m_pendingState;
        info.m_pendingState = gcStatePair();
        return Partial(entity);
    }
};

} // namespace

C_TYPE_DEFINE(HookedPartialController, gcPartialEntityController, .m_nTypeId = 1012);
C_TYPE_DEFINE(HookedPartialTemplate, gcPartialEntityControllerTemplate, .m_nTypeId = 1013);

// Three resets in a row: the first, run while the entity is made, fills the slot, the second finds
// the same template and keeps the object, and the third finds another template and replaces it.
TEST_F(PartialControllerTest, ResetMakesKeepsAndReplacesTheSlotsController)
{
    gcStateMachine* const pMachine = Machine(1);
    gcEntity* const pEntity = EntityWithPartial(1, pMachine);
    ASSERT_EQ(pEntity->m_partialControllers.GetSize(), 1);
    gcPartialEntityController* const pMade = pEntity->m_partialControllers[0];
    ASSERT_NE(pMade, nullptr);
    EXPECT_TRUE(pMade->IsExactlyA(HookedPartialController::Type()));
    EXPECT_EQ(pMade->GetOwner(), pEntity);
    gcEntityTemplate* const pTemplate = pEntity->m_template.Get();
    EXPECT_EQ(pMade->m_pPartialTemplate, pTemplate->m_partialControllers[0]);
    // Both flags are set, inactive and not yet activated. The first activation clears them to 0.
    EXPECT_EQ(pMade->m_nPartialFlags, 3);
    EXPECT_EQ(pMade->m_stateInfo.m_pMachine, pMachine);
    EXPECT_EQ(pMade->m_stateInfo.m_pendingState, pMachine->m_initialState);
    // A timer of -1 means that none is running.
    EXPECT_EQ(pMade->m_stateInfo.m_stateTimer.m_nTicks, -1);

    // A second reset keeps the object and starts it over.
    pMade->Activate(true);
    // The activation just before had cleared the flags, so the 3 expected below can only come from
    // this reset.
    pEntity->Reset(&m_pool, false);
    EXPECT_EQ(pEntity->m_partialControllers[0], pMade);
    EXPECT_EQ(pMade->m_nPartialFlags, 3);

    // Another template in the list gets a new controller; an empty entry
    // an empty slot.
    auto* pOther = static_cast<HookedPartialTemplate*>(HookedPartialTemplate::New(&m_pool, pTemplate));
    // The new template has the same class as the old one but names no machine. The controller's
    // template pointer and its null machine thus show which template the slot follows now. pMade
    // is not used after the next reset, as its object is replaced.
    pTemplate->m_partialControllers.Set(0, pOther);
    pTemplate->m_partialControllers.Add(nullptr);
    pEntity->Reset(&m_pool, false);
    ASSERT_EQ(pEntity->m_partialControllers.GetSize(), 2);
    ASSERT_NE(pEntity->m_partialControllers[0], nullptr);
    EXPECT_EQ(pEntity->m_partialControllers[0]->m_pPartialTemplate, pOther);
    EXPECT_EQ(pEntity->m_partialControllers[0]->m_stateInfo.m_pMachine, nullptr) << "no machine named";
    // The null entry keeps its place, so a controller's slot index stays equal to its template's
    // index in the list.
    EXPECT_EQ(pEntity->m_partialControllers[1], nullptr);
}

// Message 4 goes out with the first activation only, while 10 is repeated at later ones. The order
// is mirrored: switching on sends 10 before the hook, switching off calls the hook before 11.
// Requests that change nothing send nothing.
TEST_F(PartialControllerTest, ActivationSendsSelectedOnceAndHooksInOrder)
{
    struct Case {
        char const* pName;
        std::vector<bool> steps;
        std::vector<int> expected;
    };
    Case const cases[] = {
        {"on twice", {true, true}, {4, 10, kOnActivated}},
        {"on, off", {true, false}, {4, 10, kOnActivated, kOnDeactivated, 11}},
        {"on, off, on", {true, false, true}, {4, 10, kOnActivated, kOnDeactivated, 11, 10, kOnActivated}},
        {"off while inactive", {false}, {}},
    };
    uint32_t nId = 10;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // A new id gives each case a fresh entity that has never been activated; otherwise message
        // 4 would be absent from the second case on.
        ++nId;
        gcEntity* const pEntity = EntityWithPartial(nId, Machine(nId));
        gcPartialEntityController& partial = Partial(*pEntity);
        for (bool bOn : c.steps)
            partial.Activate(bOn);
        EXPECT_EQ(MessagesTo(partial.m_stateInfo), c.expected);
        // The last step decides the final state. The steps must not be empty, because back() of an
        // empty vector is undefined.
        EXPECT_EQ(partial.IsActive(), c.steps.back());
    }
}

TEST_F(PartialControllerTest, RemoteEntityCallsTheHooksButSendsNothing)
{
    gcEntity* const pEntity = EntityWithPartial(1, Machine(1));
    gcPartialEntityController& partial = Partial(*pEntity);
    // Control is taken away before the first activation, as the controller decides whether to send
    // messages when it is switched.
    RemoteOwner remote(*pEntity);
    ASSERT_FALSE(pEntity->IsLocallyControlled());
    partial.Activate(true);
    EXPECT_EQ(partial.m_nPartialFlags, 0) << "active and activated";
    // This Update lies between the two switches on purpose: a machine that ran would leave a 2
    // between the two marks.
    partial.Update(10);
    partial.Activate(false);
    EXPECT_EQ(MessagesTo(partial.m_stateInfo), (std::vector<int>{kOnActivated, kOnDeactivated}));
    // Only the inactive flag returns. Not yet activated stays cleared, which is why a later
    // activation does not count as the first.
    EXPECT_EQ(partial.m_nPartialFlags, gcPartialEntityController::PARTIAL_INACTIVE);
}

// The first Update takes the timer from 15 to 5 and sends only message 2. The second takes it from
// 5 to -5, so message 3 for the expired timer comes first and then 2 again.
TEST_F(PartialControllerTest, UpdateRunsTheMachineWithItsStateTimer)
{
    gcEntity* const pEntity = EntityWithPartial(1, Machine(1));
    gcPartialEntityController& partial = Entered(*pEntity);
    partial.m_stateInfo.m_stateTimer = 15;
    partial.Update(10);
    EXPECT_EQ(MessagesTo(partial.m_stateInfo), (std::vector<int>{2}));
    partial.Update(10);
    EXPECT_EQ(MessagesTo(partial.m_stateInfo), (std::vector<int>{2, 3, 2})) << "the timer ran out";
    // The overshoot is kept: 5 less 10 ticks gives -5, not 0 and not the -1 of a stopped timer.
    EXPECT_EQ(partial.m_stateInfo.m_stateTimer.m_nTicks, -5);

    // A pending change with no timer running waits.
    gcTestMessageProbe::s_records.clear();
    // The updates above each sent a 2. With this flag set that message is left out, so the list
    // stays empty unless the stopped timer wrongly fires.
    partial.m_stateInfo.m_nFlags |= gcStateInfo::s_nNoUpdateHandler;
    partial.m_stateInfo.m_stateTimer = -1;
    partial.Update(10);
    EXPECT_TRUE(MessagesTo(partial.m_stateInfo).empty());
}

TEST_F(PartialControllerTest, ReplicationBitsAndReadActivation)
{
    gcEntity* const pSender = EntityWithPartial(1, Machine(1));
    gcPartialEntityController& sent = Partial(*pSender);
    // Activating the sender first also clears its not yet activated flag, which gives the third
    // bit its value of 0.
    sent.Activate(true);

    // A network update, not full state: presence, active, not yet
    // activated; no state record.
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof(buffer));
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    writer.SetNetStream(&out, 0, false, false);
    sent.Replicate(&writer);
    EXPECT_EQ(out.m_nBitPos, 3);
    // The first bit written is the lowest: presence adds 1, active adds 2 and the cleared third
    // bit nothing, which makes 3.
    EXPECT_EQ(buffer[0] & 0x7, 0x3) << "present 1, active 1, not yet activated 0";

    // The receiver takes the second bit before activating: no selected
    // message.
    gcEntity* const pReceiver = EntityWithPartial(2, Machine(2));
    gcPartialEntityController& received = Entered(*pReceiver);
    cInStream in(buffer, sizeof(buffer));
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_NET_UPDATE_READ);
    reader.SetNetStream(&in, 0, false, false);
    received.Replicate(&reader);
    // The reader has to stop where the writer did, or the next group in the stream would be
    // misread.
    EXPECT_EQ(in.m_nBitPos, 3);
    EXPECT_TRUE(received.IsActive());
    EXPECT_EQ(MessagesTo(received.m_stateInfo), (std::vector<int>{10, kOnActivated}));

    // A saved game carries the state record too, and reads it back.
    sent.m_stateInfo.m_stateTimer = 42;
    uint8_t saved[64] = {};
    cOutStream capture(saved, sizeof(saved));
    gcReplicationVisitor saver(gcReplicationVisitor::MODE_SAVE_WRITE);
    saver.SetMemCardStream(&capture);
    sent.Replicate(&saver);
    // More than the three flag bits were written, so the state record follows them.
    EXPECT_GT(capture.m_nBitPos, 3);
    gcEntity* const pRestored = EntityWithPartial(3, Machine(3));
    cInStream restore(saved, sizeof(saved));
    gcReplicationVisitor loader(gcReplicationVisitor::MODE_SAVE_READ);
    loader.SetMemCardStream(&restore);
    Partial(*pRestored).Replicate(&loader);
    EXPECT_EQ(restore.m_nBitPos, capture.m_nBitPos);
    EXPECT_TRUE(Partial(*pRestored).IsActive());
    // The timer stands at -1 after the entity's reset, so 42 can only come from the saved record.
    EXPECT_EQ(Partial(*pRestored).m_stateInfo.m_stateTimer.m_nTicks, 42);
}

// The entity is active in both frames and only the partial controller's own state differs, so a
// missing message 2 is due to that state alone.
TEST_F(PartialControllerTest, TheEntitysFrameUpdatesOnlyActivePartialControllers)
{
    gcEntity* const pEntity = EntityWithPartial(1, Machine(1));
    gcPartialEntityController& partial = Entered(*pEntity);
    // The first-update flag is cleared so that both calls of UpdateAll are ordinary frames.
    pEntity->m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
    pEntity->Activate(true);
    gcEntity::UpdateAll(20);
    EXPECT_TRUE(MessagesTo(partial.m_stateInfo).empty()) << "inactive";
    partial.Activate(true);
    // This drops the activation's own messages, leaving just those of the next frame.
    gcTestMessageProbe::s_records.clear();
    gcEntity::UpdateAll(20);
    EXPECT_EQ(MessagesTo(partial.m_stateInfo), (std::vector<int>{2}));
    // UpdateAll works across entities, not just on this one. The entity is therefore switched off
    // and removed before the test ends, so that it is not carried into another test.
    pEntity->Activate(false);
    gcEntity::RemoveAllInactive();
}
