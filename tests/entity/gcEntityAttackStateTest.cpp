// The attack state: the choice of the next chained attack, the active
// window and the references of its attacks in a bit stream.
#include "entity/gcEntityAttackState.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityCustomAttack.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

// Bit i of the cancelled mask rules out chained slot i, and an empty slot is passed over. With
// both slots filled, mask 0 gives the first, 1 the second and 3 none; mask 1 with an empty second
// slot also gives none.
TEST(EntityAttackState, TheNextChainedAttackIsTheFirstSlotNotCancelledAndTheRecordIsCleared)
{
    gcEntityAttack first(nullptr);
    gcEntityAttack second(nullptr);
    gcEntityAttack current(nullptr);
    struct Case {
        gcEntityAttack* pChained[2];
        uint32_t nCancelled;
        gcEntityAttack* pNext;
    } const cases[] = {
        {{&first, &second}, 0, &first},  {{&first, &second}, 1, &second}, {{nullptr, &second}, 0, &second},
        {{&first, &second}, 3, nullptr}, {{&first, nullptr}, 1, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nCancelled);
        gcEntityAttackState state;
        state.Clear();
        state.m_pCurrent = &current;
        // Pending starts as an attack that is never the expected answer, so a call that left it
        // alone would fail even where the result is null.
        state.m_pPending = &current;
        state.m_pChained[0] = c.pChained[0];
        state.m_pChained[1] = c.pChained[1];
        state.m_nCancelledChains = c.nCancelled;
        // Only the pointer is kept: any address marks the slot.
        state.m_pHits[3] = reinterpret_cast<cObject*>(&current);
        state.m_helperPositions[7][2] = 5.0f;
        gcEntityAnimationConfig* const pConfig = state.HandleNextChainedAttack(nullptr);
        // The configuration returned is a member of the chosen attack, compared by address, so it
        // is valid only as long as that attack lives.
        EXPECT_EQ(pConfig, c.pNext ? &c.pNext->m_animationConfig : nullptr);
        EXPECT_EQ(state.m_pPending, c.pNext);
        EXPECT_EQ(state.m_pCurrent, nullptr);
        EXPECT_EQ(state.m_pChained[0], nullptr);
        EXPECT_EQ(state.m_pChained[1], nullptr);
        EXPECT_EQ(state.m_nCancelledChains, 0u);
        EXPECT_EQ(state.m_pHits[3], nullptr);
        EXPECT_EQ(state.m_helperPositions[7][2], 5.0f) << "the helper positions are the controller's";
    }
}

namespace {

// Writes attack references into one small buffer and reads them back against a list of sets, which
// need not be the list they were written with.
class EntityAttackStateTest : public EntityRecordTest {
protected:
    gcEntityAttack* NewAttack() { return static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)); }
    // A set of nSize attacks.
    gcEntityAttackSet* NewSet(int nSize)
    {
        auto* pSet = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, nullptr));
        pSet->SetSize(nSize);
        for (int i = 0; i < nSize; ++i)
            pSet->m_attacks.Set(i, NewAttack());
        return pSet;
    }
    // The bits WriteAttack gives pAttack; the stream's bit count.
    int WrittenBits(cBaseArrayT<gcEntityAttackSet*> const& sets, gcEntityAttack const* pAttack)
    {
        // Each write starts at the first bit of m_buffer, and so does ReadBack, which therefore
        // sees the latest reference written. Reading leaves the buffer as it is, so one write can
        // be read several times.
        cOutStream stream(m_buffer, sizeof(m_buffer));
        gcEntityAttackState::WriteAttack(stream, sets, pAttack);
        return stream.m_nBitPos;
    }
    gcEntityAttack* ReadBack(cBaseArrayT<gcEntityAttackSet*> const& sets)
    {
        cInStream stream(m_buffer, sizeof(m_buffer));
        return gcEntityAttackState::ReadAttack(stream, sets);
    }

    uint8_t m_buffer[64] = {};
};

} // namespace

TEST(EntityAttackState, TheActiveWindowIsRoundedToFrameSteps)
{
    cTimeValue const saved = eConfigBase::s_updateTime;
    eConfigBase::s_updateTime = 20;
    gcEntityAttack attack(nullptr);
    attack.m_nActiveStart = 25;
    attack.m_nActiveEnd = 45;
    // 25 and 45 round to 20 and 40: 20 < t <= 40.
    for (auto [nTime, bIn] : {std::pair{20, false}, {21, true}, {30, true}, {40, true}, {41, false}})
        EXPECT_EQ(gcEntityAttackState::IsInActiveWindow(attack, nTime), bIn) << nTime;
    // Halves round up: 30 is a step and a half, 40.
    attack.m_nActiveStart = 30;
    // The end 45 also rounds to 40, which leaves 40 < t <= 40: an empty window.
    EXPECT_FALSE(gcEntityAttackState::IsInActiveWindow(attack, 40));
    eConfigBase::s_updateTime = 0;
    EXPECT_FALSE(gcEntityAttackState::IsInActiveWindow(attack, 40)) << "no frame step, no window";
    // The checks above are EXPECTs, which go on after a failure. A failing ASSERT would return
    // before this line and leave the step at 0 for later tests.
    eConfigBase::s_updateTime = saved;
}

// A reference is one bit for present, one for custom and one for found, then the set and attack
// indices. Set 0, attack 1 takes 3 + 2 + 2 = 7 bits; set 2, attack 3 takes 3 + 6 + 7 = 16, as the
// indices are 5 and 6 bits wide with one bit more for the long form.
TEST_F(EntityAttackStateTest, AttackReferencesNameASetSlotOrACustomAttackAndReadBack)
{
    cBaseArrayT<gcEntityAttackSet*> sets(nullptr);
    sets.Add(NewSet(2));
    sets.Add(NewSet(4));
    sets.Add(NewSet(4));
    // An attack that no set holds still counts as present, so it costs all three leading bits but
    // reads back as null, while a null attack stops after the first bit.
    Owned<gcEntityAttack> pStray(NewAttack());
    struct Case {
        char const* pName;
        gcEntityAttack const* pAttack;
        int nBits;
        gcEntityAttack const* pRead;
    } const cases[] = {
        // Present, not custom, found, then the indices with the shortcut: 0
        // and 1 in two bits, others in one more than their width.
        {"set 0, attack 1", sets[0]->m_attacks[1], 3 + 2 + 2, sets[0]->m_attacks[1]},
        {"set 2, attack 3", sets[2]->m_attacks[3], 3 + 6 + 7, sets[2]->m_attacks[3]},
        {"in no set", pStray.get(), 3, nullptr},
        {"none", nullptr, 1, nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Bits left by a longer case before could otherwise pass for part of this one.
        std::fill(std::begin(m_buffer), std::end(m_buffer), 0);
        EXPECT_EQ(WrittenBits(sets, c.pAttack), c.nBits);
        EXPECT_EQ(ReadBack(sets), c.pRead);
    }
    // Read against fewer sets or attacks, a reference finds nothing.
    WrittenBits(sets, sets[2]->m_attacks[3]);
    // The reference names set 2, attack 3. With a single set the set index is already out of
    // range.
    cBaseArrayT<gcEntityAttackSet*> fewer(nullptr);
    fewer.Add(NewSet(1));
    EXPECT_EQ(ReadBack(fewer), nullptr);
    // Now there are three sets, so set 2 exists, but it holds one attack and index 3 is out of
    // range. Both indices need their own check.
    fewer.Add(NewSet(1));
    fewer.Add(NewSet(1));
    EXPECT_EQ(ReadBack(fewer), nullptr);
}

// The set index has 5 bits and the attack index 6, so 31 and 63 are the highest that fit. Cut to
// those widths, 70 would become 70 - 64 = 6 and 33 would become 33 - 32 = 1, naming a wrong attack
// instead of none.
TEST_F(EntityAttackStateTest, AnAttackBeyondWhatAReferenceCanNameIsWrittenAsNotFound)
{
    // Attack 70 of set 0, and attack 0 of set 33: their low bits would name
    // attack 6 and set 1.
    cBaseArrayT<gcEntityAttackSet*> sets(nullptr);
    sets.Add(NewSet(71));
    // These 33 sets follow set 0, which makes 33 the last index.
    for (int i = 1; i < 34; ++i)
        sets.Add(NewSet(1));
    for (gcEntityAttack const* pAttack : {sets[0]->m_attacks[70], sets[33]->m_attacks[0]}) {
        EXPECT_EQ(WrittenBits(sets, pAttack), 3);
        EXPECT_EQ(ReadBack(sets), nullptr);
    }
    // Set 31 needs the long form of 6 bits, while attack 0 fits the short form of 2.
    EXPECT_EQ(WrittenBits(sets, sets[31]->m_attacks[0]), 3 + 6 + 2) << "set 31 is the last nameable";
    EXPECT_EQ(ReadBack(sets), sets[31]->m_attacks[0]);
}

// The order in the stream is current, pending, then on request both chained slots and two
// cancelled bits. The reader has to know whether chains were written, as the test does here.
TEST_F(EntityAttackStateTest, TheStateWritesCurrentAndPendingAndWithChainsTheChainsAndTheirCancelledBits)
{
    cBaseArrayT<gcEntityAttackSet*> sets(nullptr);
    sets.Add(NewSet(3));
    Owned<gcEntityCustomAttack> pCustom(
        static_cast<gcEntityCustomAttack*>(gcEntityCustomAttack::New(&m_pool, nullptr)));
    gcEntityAttackState state;
    state.Clear();
    state.m_pCurrent = sets[0]->m_attacks[2];
    // A custom attack goes by its owner's handle: one not registered reads
    // back as none.
    state.m_pPending = pCustom->m_pAttack.Get();
    ASSERT_NE(state.m_pPending, nullptr);
    // Slot 0 stays null from Clear, so the first chained reference reads as none and the second
    // must not move up into its place.
    state.m_pChained[1] = sets[0]->m_attacks[0];
    // The value 2 sets only the bit of slot 1; a cancelled slot is still written with its attack.
    state.m_nCancelledChains = 2;
    for (bool bWithChains : {false, true}) {
        SCOPED_TRACE(bWithChains);
        cOutStream out(m_buffer, sizeof(m_buffer));
        state.Write(out, sets, bWithChains);
        cInStream in(m_buffer, sizeof(m_buffer));
        EXPECT_EQ(gcEntityAttackState::ReadAttack(in, sets), state.m_pCurrent);
        EXPECT_EQ(gcEntityAttackState::ReadAttack(in, sets), nullptr);
        if (bWithChains) {
            EXPECT_EQ(gcEntityAttackState::ReadAttack(in, sets), nullptr);
            EXPECT_EQ(gcEntityAttackState::ReadAttack(in, sets), state.m_pChained[1]);
            unsigned int nCancelled = 0;
            in.Read(nCancelled, 2, false);
            EXPECT_EQ(nCancelled, 2u);
        }
        // Equal positions show that the reads took exactly the bits written, so whatever follows
        // the state in a stream would start at the right bit.
        EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    }
}
