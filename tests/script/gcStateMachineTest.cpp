// State machines and states: sub-handles, the state table (inherited and
// own slots, overrides, built once, not before the base is loaded), the
// derived-state search, names, the rebinding of base states, chains that
// come back on themselves, handler order and the file blocks.
#include "script/gcStateMachine.h"

#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "script/gcStateHandler.h"
#include "tests/fixtures/script/StateMachineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Adds the name listing the table tests compare against; the machines, states and pairs come from
// helpers inherited from the state machine fixture.
class StateTableTest : public StateMachineTest {
protected:
    // The states the table's entries name, as names ("-" for empty).
    static std::vector<std::string> Table(gcStateMachine const& machine)
    {
        std::vector<std::string> names;
        for (int i = 0; i < machine.GetVTableSize(); ++i) {
            gcStatePair pair;
            // Each entry is fetched as a pair and then resolved, so a slot without a state comes
            // back as null and is listed as "-".
            machine.GetVTableEntry(i).Get(&pair);
            gcState const* pState = pair.GetSubObject(0);
            // The call is qualified because the state's own GetName gives the name of the root it
            // overrides. Through that, an override X of B would be listed as "B" and no override
            // could be told from its base.
            names.push_back(pState ? std::string(pState->cNamed::GetName()) : "-");
        }
        return names;
    }
};

TEST_F(StateTableTest, ASubHandleNamesAStateOnlyWithItsWholeId)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pIdle = State(*pMachine, "Idle");
    // Takes slot 1, so Idle is slot 0 and the machine has two slots in all.
    EmptySlot(*pMachine);
    struct Case {
        uint32_t nWord;
        // An id holds the slot index in its low 16 bits and a tag in its high 16 bits, and both
        // must match. Flipping bit 16 of Idle's id still points at slot 0 but with another tag;
        // 0x00070001 is slot 1 and 0x00070005 is slot 5 of a machine with two.
        bool bNames;
    } const cases[] = {
        {pIdle->m_nId, true}, {0, false}, {pIdle->m_nId ^ 0x10000u, false}, // stale tag
        {0x00070001u, false},                                               // empty slot
        {0x00070005u, false},                                               // beyond the states
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nWord);
        cSubHandleT<gcState> const subHandle{c.nWord};
        EXPECT_EQ(pMachine->GetSubObject(subHandle, 0) != nullptr, c.bNames);
        EXPECT_EQ(pMachine->IsValid(subHandle, 0), c.bNames);
        // The pair must agree with the machine on the same word: it gives index 0 for Idle, and -1
        // rather than a guess from the low bits for each word that is refused.
        gcStatePair const pair{cHandleT<gcStateMachine>(pMachine), subHandle};
        EXPECT_EQ(pair.GetSubObjectIndex(0), c.bNames ? 0 : -1);
    }
}

TEST_F(StateTableTest, TablesMapEverySlotToTheStateThatImplementsIt)
{
    // M1: A, B, C.  M0 derives: X overrides B, Y and Z both override C (the
    // lower slot wins), W is new, then an empty slot.
    gcStateMachine* pBase = Machine(1);
    gcState* pA = State(*pBase, "A");
    gcState* pB = State(*pBase, "B");
    gcState* pC = State(*pBase, "C");
    // The base is built while it has no parent, so its table is simply its own three slots in
    // order.
    pBase->BuildVTable();
    EXPECT_EQ(Table(*pBase), (std::vector<std::string>{"A", "B", "C"}));

    gcStateMachine* pDerived = Machine(2, pBase);
    State(*pDerived, "X", Pair(pB));
    State(*pDerived, "Y", Pair(pC));
    State(*pDerived, "Z", Pair(pC));
    State(*pDerived, "W");
    EmptySlot(*pDerived);
    pDerived->BuildVTable();
    // The three inherited slots come first, then the five own slots. B's slot becomes X and C's
    // becomes Y, the first of its two overrides; Z loses that contest but still has its own slot,
    // and the empty slot keeps its place so that later indices would not shift.
    EXPECT_EQ(Table(*pDerived), (std::vector<std::string>{"A", "X", "Y", "X", "Y", "Z", "W", "-"}));
    (void)pA;

    // Built once: a second call, and a change of the data, leave it.
    std::vector<std::string> const built = Table(*pDerived);
    // State 3 is W. Were the table worked out again with W overriding A, slot 0 would change from
    // A to W, so an equal table shows that the second call did nothing.
    pDerived->m_states[3]->SetBaseState(Pair(pA));
    pDerived->BuildVTable();
    EXPECT_EQ(Table(*pDerived), built);
}

TEST_F(StateTableTest, AMachineWhoseBaseIsNotLoadedKeepsAnUnbuiltTable)
{
    gcStateMachine* pBase = Machine(1);
    State(*pBase, "A");
    // Only the loaded flag is cleared; the base still holds its state A. What stops the build is
    // therefore the flag and not a lack of data.
    pBase->SetFlags(pBase->GetFlags() & ~cObject::FLAG_LOADED);
    gcStateMachine* pDerived = Machine(2, pBase);
    State(*pDerived, "X");
    pDerived->BuildVTable();
    // Size 0 means unbuilt, not built and empty, which is why a later call can still fill the
    // table. A table of X alone would be wrong for good, since a built table is not built again.
    EXPECT_EQ(pDerived->GetVTableSize(), 0);
    EXPECT_EQ(pBase->GetVTableSize(), 0);
    // Marks the base as loaded again, so the next BuildVTable gets past the check that stopped the
    // first.
    pBase->SetLoadResult(true);
    // The base's own BuildVTable is never called in this test, yet its slot A must appear ahead of
    // X.
    pDerived->BuildVTable();
    EXPECT_EQ(Table(*pDerived), (std::vector<std::string>{"A", "X"}));
}

TEST_F(StateTableTest, FindDerivedStateFindsTheMostDerivedImplementation)
{
    // M2: R, S.  M1: R1 overrides R.  M0: R0 overrides R1, T is new.
    gcStateMachine* p2 = Machine(1);
    gcState* pR = State(*p2, "R");
    gcState* pS = State(*p2, "S");
    gcStateMachine* p1 = Machine(2, p2);
    // Each override names the state directly above it, so getting from R to R0 takes two steps.
    gcState* pR1 = State(*p1, "R1", Pair(pR));
    gcStateMachine* p0 = Machine(3, p1);
    gcState* pR0 = State(*p0, "R0", Pair(pR1));
    gcState* pT = State(*p0, "T");
    // The answer depends on the machine asked: R gives R0 from p0, R1 from p1 and R itself from
    // p2. T belongs to p0, which is not among p1's ancestors, so p1 gives the empty pair, as does
    // a word naming slot 9, which p0 does not have.
    struct Case {
        gcStateMachine const* pMachine;
        gcStatePair state;
        gcStatePair expected;
    } const cases[] = {
        {p0, Pair(pT), Pair(pT)},      {p0, Pair(pR), Pair(pR0)},
        {p0, Pair(pR1), Pair(pR0)},    {p0, Pair(pS), Pair(pS)},
        {p1, Pair(pR), Pair(pR1)},     {p2, Pair(pR), Pair(pR)},
        {p1, Pair(pT), gcStatePair()}, {p0, gcStatePair{cHandleT<gcStateMachine>(p0), {0x00090000u}}, gcStatePair()},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.pMachine->FindDerivedState(c.state), c.expected);
    // Every override shows its root's name.
    EXPECT_STREQ(pR0->GetName(), "R");
    // One more than the longest name, for the terminator.
    char name[cName::s_nMaxLength + 1];
    // The overload that fills a buffer must follow the chain to the root in the same way as the
    // one that returns a pointer.
    pR1->GetName(name);
    EXPECT_STREQ(name, "R");
    EXPECT_STREQ(pT->GetName(), "T");
}

TEST_F(StateTableTest, ResetRebindsBaseStatesWithoutTouchingTheTable)
{
    gcStateMachine* p2 = Machine(1);
    gcState* pR = State(*p2, "R");
    gcStateMachine* p1 = Machine(2, p2);
    gcState* pR1 = State(*p1, "R1", Pair(pR));
    gcStateMachine* p0 = Machine(3, p1);
    // Names R loosely: Reset binds it to R1, the override in the base's
    // ancestry; a state naming no machine gets the base's handle.
    gcState* pR0 = State(*p0, "R0", Pair(pR));
    gcState* pLoose = State(*p0, "Loose");
    // Names no machine but keeps a nonzero word, so the handle and the word can be checked apart
    // after Reset.
    pLoose->SetBaseState(gcStatePair{cHandleT<gcStateMachine>(), {0x00050000u}});
    // Built before Reset on purpose of comparison: Reset is about to change the pairs that the
    // table was derived from.
    p0->BuildVTable();
    std::vector<std::string> const built = Table(*p0);
    p0->Reset(&m_pool, true);
    // R0 named R, two machines up. The nearest implementation seen from the base p1 is R1, so that
    // becomes the base state.
    EXPECT_EQ(pR0->GetBaseStatePair(), Pair(pR1));
    EXPECT_EQ(pLoose->GetBaseStatePair().m_handle, cHandleT<gcStateMachine>(p1));
    // Only the missing machine is filled in; the state word passes through unchanged.
    EXPECT_EQ(pLoose->GetBaseStatePair().m_subHandle.m_nSubHandle, 0x00050000u);
    EXPECT_EQ(Table(*p0), built);
    // Without a base every base state is emptied.
    p2->m_states[0]->SetBaseState(Pair(pR1));
    p2->Reset(&m_pool, true);
    EXPECT_EQ(p2->m_states[0]->GetBaseStatePair(), gcStatePair());
}

TEST_F(StateTableTest, ChainsThatComeBackOnThemselvesEnd)
{
    // Machines in a ring, and states whose base states form a ring.
    gcStateMachine* pA = Machine(1);
    gcStateMachine* pB = Machine(2, pA);
    // The ring has to be closed afterwards, because pB needs pA to exist before it can take it as
    // its base.
    pA->SetBase(cHandleT<gcStateMachine>(pB));
    gcState* pSA = State(*pA, "SA");
    gcState* pSB = State(*pB, "SB");
    pSA->SetBaseState(Pair(pSB));
    pSB->SetBaseState(Pair(pSA));
    gcState* pSelf = State(*pA, "Self");
    // The shortest ring of all: a state that is its own base state.
    pSelf->SetBaseState(Pair(pSelf));

    // Each machine counts once: pA, then pB, and the walk stops on meeting pA again.
    EXPECT_EQ(pA->GetChainLength(), 2);
    pA->BuildVTable();
    // Only a nonempty table is asked for. In a ring neither machine is the root, so the test does
    // not settle which slots come first; what matters is that the build returns.
    EXPECT_GT(pA->GetVTableSize(), 0);
    pB->BuildVTable();
    // SA and SB override each other, so either could pass for the most derived one. The test asks
    // for some state, not a particular one.
    EXPECT_FALSE(pA->FindDerivedState(Pair(pSB)) == gcStatePair());
    gcStateMachine* pOther = Machine(3);
    gcState* pElsewhere = State(*pOther, "Elsewhere");
    // The search must also end when it can never succeed: pOther lies outside the ring, so no
    // machine in it holds the state.
    EXPECT_EQ(pA->FindDerivedState(Pair(pElsewhere)), gcStatePair());
    // There is no root to take a name from, so the test accepts whichever nonempty name the walk
    // stops at.
    EXPECT_STRNE(pSA->GetName(), "");
    EXPECT_STREQ(pSelf->GetName(), "Self");
    EXPECT_TRUE(gcStateDerivesFrom(Pair(pSA), Pair(pSB)));
    // Going round SA and SB never reaches Elsewhere, so the test for derivation must end by
    // noticing the ring and answer false.
    EXPECT_FALSE(gcStateDerivesFrom(Pair(pSA), Pair(pElsewhere)));
    // Nothing is checked afterwards; rebinding has to return even though both the machines and the
    // states form rings.
    pA->Reset(&m_pool, true);
}

TEST_F(StateTableTest, AMatchedHandlerMovesOnePlaceForward)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pState = State(*pMachine, "S");
    // Handler i answers message i, so message 3 is found only at the last place.
    for (int i = 0; i < 4; ++i)
        Handler(*pState, Message(i), gcStateHandlerBase::KIND_HANDLED);
    gcStateInfo info;
    info.m_pMachine = pMachine;
    gcEventParams params;
    gcEventStackData data;
    float fResult = 0.0f;
    bool bFound = false;
    gcStateHandlerBase* pMoving = pState->m_handlers[3];
    // One handled message moves its handler up by one place: from 3 to 2, to 1, to 0. The fourth
    // has nowhere further to go and leaves it at 0. Code that keeps an index into m_handlers
    // across a call can therefore end up at another handler.
    for (int nExpected : {2, 1, 0, 0}) {
        EXPECT_TRUE(pState->ProcessMessage(Message(3), &info, params, data, &fResult, &bFound));
        EXPECT_EQ(pState->m_handlers[nExpected], pMoving);
    }
    EXPECT_TRUE(bFound);
    // Cleared because the earlier calls left it true, which would hide whether the next call
    // reports a match.
    bFound = false;
    // No handler answers message 7, so the call returns false and reports nothing found.
    EXPECT_FALSE(pState->ProcessMessage(Message(7), &info, params, data, &fResult, &bFound));
    EXPECT_FALSE(bFound);
}

TEST_F(StateTableTest, DefaultHandlersApplyByTheirIncludeAndExcludeLists)
{
    gcStateMachine* pBase = Machine(1);
    gcState* pA = State(*pBase, "A");
    gcState* pB = State(*pBase, "B");
    gcStateMachine* pDerived = Machine(2, pBase);
    gcState* pA1 = State(*pDerived, "A1", Pair(pA));
    auto* pHandler = Make<gcStateDefaultHandler>();
    auto const applies = [&](gcState const* pState) { return pHandler->AppliesIn(Pair(pState)); };
    // With both lists empty the handler applies everywhere, derived states included.
    EXPECT_TRUE(applies(pA) && applies(pB) && applies(pA1));
    pHandler->m_exclude.SetSize(1, Pair(pA));
    EXPECT_FALSE(applies(pA));
    // A1 is not in the list itself; it is shut out because it derives from A.
    EXPECT_FALSE(applies(pA1));
    EXPECT_TRUE(applies(pB));
    // With an include list the exclude list plays no part.
    pHandler->m_include.SetSize(1, Pair(pA));
    // A is still excluded at this point, so A1 passes only because the include list decides alone.
    EXPECT_TRUE(applies(pA1));
    // B is not excluded either, but a list of included states shuts out whatever does not derive
    // from one of them.
    EXPECT_FALSE(applies(pB));
    // The handler was never added to a machine, so the test has to delete it.
    delete pHandler;
}

// ---------------------------------------------------------------------------
// Blocks

class StateMachineBlockTest : public StateTableTest {
protected:
    // A machine with a base, two states (one overriding, an empty slot
    // between), a function and a default handler.
    gcStateMachine* Sample()
    {
        gcStateMachine* pBase = Machine(1);
        gcState* pRoot = State(*pBase, "Root");
        pBase->BuildVTable();
        gcStateMachine* pMachine = Machine(2, pBase);
        gcState* pOver = State(*pMachine, "Over", Pair(pRoot));
        EmptySlot(*pMachine);
        gcState* pNew = State(*pMachine, "New");
        // New sits in slot 2, behind the empty slot, so this pair stays right only if empty slots
        // survive writing and reading.
        pMachine->m_initialState = Pair(pNew);
        // Gives Over a single handler whose target is a pair into this same machine, which is what
        // the copy test later expects to be repointed.
        ChangeTo(*pOver, Message(1), pNew);
        Function(*pMachine, "Fn", 5);
        gcStateDefaultHandler* pDefault = Default(*pMachine, Message(2), gcStateHandlerBase::KIND_HANDLED);
        pDefault->m_exclude.SetSize(1, Pair(pNew));
        return pMachine;
    }
};

TEST_F(StateMachineBlockTest, AMachineReadsBackWithItsStatesAndTable)
{
    gcStateMachine* pSource = Sample();
    gcStateMachine* pRead = Machine(9);
    ASSERT_TRUE(RoundTrip(*pSource, *pRead));
    EXPECT_EQ(pRead->GetBaseHandle(), pSource->GetBaseHandle());
    EXPECT_EQ(pRead->m_initialState, pSource->m_initialState);
    ASSERT_EQ(pRead->m_states.GetSize(), 3);
    // The gap must come back as a null element. Closing it up would move New to slot 1, while its
    // id and the pairs naming it still say 2.
    EXPECT_EQ(pRead->m_states[1], nullptr);
    EXPECT_EQ(pRead->m_states[0]->m_nId, pSource->m_states[0]->m_nId);
    EXPECT_EQ(pRead->m_states[0]->GetBaseStatePair(), pSource->m_states[0]->GetBaseStatePair());
    // The state's own stored name, not the name of a root.
    EXPECT_STREQ(pRead->m_states[2]->cNamed::GetName(), "New");
    ASSERT_EQ(pRead->m_states[0]->m_handlers.GetSize(), 1);
    // The array holds handlers by their base class, so the read has to recreate the concrete class
    // that was written.
    EXPECT_EQ(pRead->m_states[0]->m_handlers[0]->GetType(), gcStateHandler::Type());
    EXPECT_EQ(pRead->m_functions.GetSize(), 1);
    ASSERT_EQ(pRead->m_defaultHandlers.GetSize(), 1);
    EXPECT_EQ(pRead->m_defaultHandlers[0]->m_exclude.GetSize(), 1);
    // The table was built by the read: the base's slot names the override.
    EXPECT_EQ(Table(*pRead), (std::vector<std::string>{"Over", "Over", "-", "New"}));
}

TEST_F(StateMachineBlockTest, TheHeaderListIsWrittenAsTheFormatSays)
{
    gcStateMachine* pMachine = Machine(1);
    // 0x1234 is the tag half of the id. With slot 0 in the low half the id is 0x12340000, stored
    // big-endian as the bytes 12 34 00 00.
    State(*pMachine, "A", gcStatePair(), 0x1234);
    EmptySlot(*pMachine);
    std::vector<uint8_t> bytes;
    WriteMarkedFile("machine.bin", [&](cFile& file) { pMachine->Write(file); });
    bytes = m_disc.GetFile("machine.bin");
    // Version 4, then after the object record: count 2, present 1, id,
    // the base state's empty reference record and sub-handle, absent 0.
    std::vector<uint8_t> const marker = {0xBB, 0xBB, 0xBB, 0xBB};
    auto const block = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_LE(block + 12, bytes.end());
    // The begin marker takes bytes 0 to 3 and the block's end position bytes 4 to 7, so the
    // version is at 8 to 11.
    EXPECT_EQ(std::vector<uint8_t>(block + 8, block + 12), (std::vector<uint8_t>{0, 0, 0, 4}));
    std::vector<uint8_t> const header = {0x00, 0x00, 0x00, 0x02, 0x01, 0x12, 0x34, 0x00, 0x00};
    auto const at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end());
    ASSERT_NE(at, bytes.end());
}

TEST_F(StateMachineBlockTest, AHeaderCountBeyondTheBlockFailsTheReadCleanly)
{
    gcStateMachine* pSource = Sample();
    WriteMarkedFile("machine.bin", [&](cFile& file) { pSource->Write(file); });
    std::vector<uint8_t> bytes = m_disc.GetFile("machine.bin");
    // The sample has three slots and the first is present, so its header list starts with the
    // count 3 and the byte 1.
    std::vector<uint8_t> const count = {0x00, 0x00, 0x00, 0x03, 0x01};
    auto const at = std::search(bytes.begin(), bytes.end(), count.begin(), count.end());
    ASSERT_NE(at, bytes.end());
    // Changing the top byte turns the count 3 into 0x7F000003, over two billion entries, far more
    // than the bytes in the block could hold.
    at[0] = 0x7F;
    m_disc.PutFile("machine.bin", bytes);
    gcStateMachine* pRead = Machine(9);
    EXPECT_FALSE(ReadBeforeMarker("machine.bin", *pRead, &m_pool));
    // The states array must not have been sized from the damaged count.
    EXPECT_EQ(pRead->m_states.GetSize(), 0);
}

TEST_F(StateMachineBlockTest, AStatePairThatNamesAnotherClassNamesNoState)
{
    gcStateMachine* pMachine = Machine(1);
    gcState* pState = State(*pMachine, "A");
    // The initial state names the message enumeration with a state's id.
    pMachine->m_initialState = gcStatePair{cHandleT<gcStateMachine>(), {pState->m_nId}};
    // The raw word is set because the typed handle is made from a state machine; this puts a live
    // object of another class behind it.
    pMachine->m_initialState.m_handle.m_nHandle = m_pMessages->GetHandle();
    gcStateMachine* pRead = Machine(9);
    // A reference to the wrong class is no reading error: the machine loads, and the pair merely
    // resolves to nothing.
    ASSERT_TRUE(RoundTrip(*pMachine, *pRead));
    EXPECT_EQ(pRead->m_initialState.Get(), nullptr);
    EXPECT_EQ(pRead->m_initialState.GetSubObject(0), nullptr);
    // Zeroed because the function appends to the text already in the buffer.
    char text[gcExpression::s_nTextCapacity] = {};
    gcAppendStatePairText(text, pRead->m_initialState);
    // Both outcomes are accepted. If the read kept the handle word, the text shows a machine that
    // can't be resolved; if it cleared the word, the pair counts as empty.
    EXPECT_STREQ(text, pRead->m_initialState.m_handle.m_nHandle ? "[???]" : "<none>");
}

TEST_F(StateMachineBlockTest, AVersionThreeBlockHasNoHeaderList)
{
    gcStateMachine* pSource = Sample();
    WriteMarkedFile("machine.bin", [&](cFile& file) {
        cWriteBlock block(file, 3);
        // Qualified so that only the object record is written. The machine's own Write would put a
        // whole version 4 block here.
        pSource->cObject::Write(file);
        pSource->GetBaseHandle().Write(block);
        pSource->m_initialState.Write(block);
        // In version 3 the array follows the initial state directly, with no list of ids and base
        // states before it.
        pSource->m_states.Write(block);
        pSource->m_functions.Write(block);
        pSource->m_defaultHandlers.Write(block);
        block.End();
    });
    gcStateMachine* pRead = Machine(9);
    ASSERT_TRUE(ReadBeforeMarker("machine.bin", *pRead, &m_pool));
    ASSERT_EQ(pRead->m_states.GetSize(), 3);
    // The ids and base states can come only from the states' own records here, as this block has
    // no other place for them.
    EXPECT_EQ(pRead->m_states[0]->m_nId, pSource->m_states[0]->m_nId);
    EXPECT_EQ(pRead->m_states[0]->GetBaseStatePair(), pSource->m_states[0]->GetBaseStatePair());
    EXPECT_EQ(pRead->m_initialState, pSource->m_initialState);
    // Slot 0 is inherited from Root and shows its override Over; the other three are the machine's
    // own slots, Over, the gap and New.
    EXPECT_EQ(Table(*pRead), (std::vector<std::string>{"Over", "Over", "-", "New"}));
}

TEST_F(StateMachineBlockTest, OtherVersionsAreSkipped)
{
    // The versions just outside 3 and 4, which the tests above read.
    for (unsigned int nVersion : {2u, 5u}) {
        SCOPED_TRACE(nVersion);
        WriteMarkedFile("machine.bin", [&](cFile& file) {
            cWriteBlock block(file, nVersion);
            // Gives the block a body, so a reader that refuses the version has something to skip.
            block.Write(0);
            block.End();
        });
        gcStateMachine* pRead = Machine(9 + nVersion);
        EXPECT_FALSE(ReadBeforeMarker("machine.bin", *pRead, &m_pool));
        // The same file is offered to a lone state, whose reader has to refuse these versions as
        // well.
        auto* pState = Make<gcState>();
        EXPECT_FALSE(ReadBeforeMarker("machine.bin", *pState, &m_pool));
        delete pState;
    }
}

TEST_F(StateMachineBlockTest, ACopyOwnsCopiesAndRepointsPairsToItsMachine)
{
    gcStateMachine* pSource = Sample();
    gcStateMachine* pCopy = Machine(9);
    pCopy->AssignCopy(pSource);
    ASSERT_EQ(pCopy->m_states.GetSize(), 3);
    EXPECT_NE(pCopy->m_states[0], pSource->m_states[0]);
    // The owner must be the copy; left at the source, a copied state would refer to a machine that
    // can be deleted before it.
    EXPECT_EQ(pCopy->m_states[0]->GetOwner(), pCopy);
    gcStateHandlerBase const* pHandler = pCopy->m_states[0]->m_handlers[0];
    // The source's handler targets a state of the source. Left alone, the copied handler would
    // send the copy into a state of another machine.
    EXPECT_EQ(pHandler->m_target.Get(), pCopy);
    // Only the machine half of the pair changes. The state word stays that of New in slot 2, which
    // works because copied states keep their ids and places.
    EXPECT_EQ(pHandler->m_target.m_subHandle,
              pSource->m_states[2]->m_nId == 0 ? cSubHandleT<gcState>{}
                                               : cSubHandleT<gcState>{pSource->m_states[2]->m_nId});
    EXPECT_EQ(pCopy->GetVTableSize(), pSource->GetVTableSize());
}

TEST_F(StateMachineBlockTest, PairTextsNameMachineAndState)
{
    gcStateMachine* pMachine = Machine(1);
    cName name;
    name.Set("Guard");
    pMachine->SetName(name);
    gcState* pState = State(*pMachine, "Idle");
    EmptySlot(*pMachine);
    cHandleT<gcStateMachine> const handle(pMachine);
    struct Case {
        gcStatePair pair;
        char const* pText;
    } const cases[] = {
        {Pair(pState), "Guard.Idle"},
        {gcStatePair{handle, {0}}, "Guard.<none>"},
        {gcStatePair{handle, {0x00070001u}}, "Guard.???"},
        {gcStatePair(), "<none>"},
    };
    for (Case const& c : cases) {
        // A fresh zeroed buffer for each case, since the text is appended.
        char text[gcExpression::s_nTextCapacity] = {};
        gcAppendStatePairText(text, c.pair);
        EXPECT_STREQ(text, c.pText);
    }
}

} // namespace
