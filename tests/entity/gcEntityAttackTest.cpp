// Attacks, their helpers and sets: registration, defaults, the older block,
// versions, the attack search and copies.
#include "entity/gcEntityAttack.h"

#include "core/cEndian.h"
#include "entity/gcEntityCustomAttack.h"
#include "tests/fixtures/entity/EntityRecordFixture.h"
#include "tests/fixtures/game/SpelledFile.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Byte offset of the outermost block's version in the bytes Write gives. The tests store another
// big-endian number there to make a file of a different version without spelling it out.
constexpr size_t kVersionAt = 16;

// Makes attacks and sets from the fixture's pool; a set from NewSet has its slots but no attacks
// in them.
class EntityAttackTest : public EntityRecordTest {
protected:
    gcEntityAttack* NewAttack() { return static_cast<gcEntityAttack*>(gcEntityAttack::New(&m_pool, nullptr)); }
    gcEntityAttackSet* NewSet(int nSize)
    {
        auto* pSet = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&m_pool, nullptr));
        pSet->SetSize(nSize);
        return pSet;
    }
};

} // namespace

// The type ids, directory, extension and flags are literals here, so a change to the registration
// has to be made in this test too.
TEST_F(EntityAttackTest, TheClassesRegisterWithTheirDefaults)
{
    EXPECT_EQ(gcEntityAttack::Type()->GetTypeId(), 324u);
    EXPECT_EQ(gcEntityAttackHelper::Type()->GetTypeId(), 325u);
    EXPECT_EQ(gcEntityAttackSet::Type()->GetTypeId(), 327u);
    EXPECT_EQ(gcEntityAttackSet::Type()->GetParentType(), gcNamedSet::Type());
    EXPECT_EQ(gcEntityCustomAttack::Type()->GetTypeId(), 461u);
    EXPECT_STREQ(gcEntityCustomAttack::Type()->GetDataDir(), "CustomAttacks");
    EXPECT_STREQ(gcEntityCustomAttack::Type()->GetFileExt(), "cat");
    EXPECT_EQ(gcEntityCustomAttack::Type()->GetFlags(), 5u);

    Owned<gcEntityAttack> pAttack(NewAttack());
    EXPECT_EQ(pAttack->m_nCollisionMask, 0xFFFFFFFFu);
    EXPECT_STREQ(pAttack->m_onHit.GetEventName(), "OnHit");
    EXPECT_FALSE(pAttack->m_bCastOption);
    EXPECT_FALSE(pAttack->m_bTouchSurfaces);
    Owned<gcEntityAttackHelper> pHelper = Make<gcEntityAttackHelper>();
    EXPECT_EQ(pHelper->m_fRadius, 0.1f);
    EXPECT_FALSE(pHelper->m_bSearchAttached);
}

// The expected bytes are spelled by hand and used both ways, to check the writer and to feed the
// reader, so a mistake shared by the two cannot hide in a round trip.
TEST_F(EntityAttackTest, HelperBlockIsSpelledAndOnlyVersionTwoIsRead)
{
    Owned<gcEntityAttackHelper> pHelper = Make<gcEntityAttackHelper>();
    pHelper->m_fRadius = 0.5f;
    pHelper->m_bSearchAttached = true;
    SpelledFile s;
    s.Block(2, [](SpelledFile& h) {
        h.U32(20).Raw(std::vector<uint8_t>(20, 0)).U32(0);
        // The radius goes out as its float bits, 0x3F000000 for 0.5, and the flag as a single
        // byte.
        h.U32(std::bit_cast<uint32_t>(0.5f)).Raw({1});
    });
    // An empty block follows the object's own; the bytes are compared as a whole, so Write must
    // give it as well.
    s.Block(9, [](SpelledFile&) {});
    FileBytes const expected = s.Done();
    EXPECT_EQ(Write(*pHelper), expected);
    Owned<gcEntityAttackHelper> pBack = Make<gcEntityAttackHelper>();
    ASSERT_TRUE(Read(expected, *pBack));
    EXPECT_EQ(pBack->m_fRadius, 0.5f);
    EXPECT_TRUE(pBack->m_bSearchAttached);
    FileBytes other = expected;
    cStoreBigEndian(other.data() + kVersionAt, uint32_t{1});
    Owned<gcEntityAttackHelper> pRefused = Make<gcEntityAttackHelper>();
    EXPECT_FALSE(Read(other, *pRefused));
    // The radius is still the default, not the 0.5 in the file: a refused version must leave the
    // helper untouched.
    EXPECT_EQ(pRefused->m_fRadius, 0.1f);
}

TEST_F(EntityAttackTest, AVersionFiveAttackReadsTheNewerFieldsAsDefaults)
{
    // Version 5: an empty configuration, window 10 to 20, no helpers, an
    // empty "OnHit", mask 0x0F.
    SpelledFile s;
    s.Block(5, [](SpelledFile& a) {
        a.Block(5, [](SpelledFile& c) {
            c.NoHandle().U32(0).U32(0).U32(0xFFFFFFFFu).U32(0);
            c.Block(1, [](SpelledFile& channel) { channel.U32(0xFFFFFFFFu); });
        });
        // Window start, window end, then the number of helpers, here none.
        a.U32(10).U32(20).U32(0);
        a.EmptyEvent(0x11, 0x22);
        a.U32(0x0F);
    });
    s.Block(9, [](SpelledFile&) {});
    Owned<gcEntityAttack> pAttack(NewAttack());
    // Both flags are false by default, so they are set first: only a read that resets what version
    // 5 lacks can turn them back.
    pAttack->m_bCastOption = true;
    pAttack->m_bTouchSurfaces = true;
    ASSERT_TRUE(Read(s.Done(), *pAttack));
    EXPECT_EQ(pAttack->m_nActiveStart, 10);
    EXPECT_EQ(pAttack->m_nActiveEnd, 20);
    EXPECT_EQ(pAttack->m_nCollisionMask, 0x0Fu);
    EXPECT_EQ(pAttack->m_onHit.GetGUID(), cGUID(0x11, 0x22));
    EXPECT_FALSE(pAttack->m_bCastOption);
    EXPECT_FALSE(pAttack->m_bTouchSurfaces);
    // The key starts out different from an empty one, so the comparison holds only if Get
    // overwrites it.
    gcEnumerationKey key{cHandleT<gcEnumeration>(), cSubHandleT<gcEnumerationEntry>{1}};
    pAttack->m_hitKey.Get(&key);
    EXPECT_EQ(key, gcEnumerationKey());
}

TEST_F(EntityAttackTest, AVersionSixAttackRoundTripsAndVersionSevenIsSkipped)
{
    Owned<gcEntityAttack> pAttack(NewAttack());
    pAttack->m_animationConfig.m_animation = cHandleT<eAnimation>(Animation(1, "Swing"));
    pAttack->m_nActiveStart = 5;
    pAttack->m_nActiveEnd = 50;
    pAttack->m_nCollisionMask = 0x3;
    pAttack->m_bCastOption = true;
    pAttack->m_bTouchSurfaces = true;
    for (int i = 0; i < 2; ++i) {
        auto* pHelper = static_cast<gcEntityAttackHelper*>(gcEntityAttackHelper::New(&m_pool, nullptr));
        pHelper->m_node.Set("Fist%d", i);
        pAttack->m_helpers.Add(pHelper);
    }
    FileBytes const bytes = Write(*pAttack);
    Owned<gcEntityAttack> pBack(NewAttack());
    ASSERT_TRUE(Read(bytes, *pBack));
    // Writing the copy again compares all written fields at once, including those without a check
    // of their own.
    EXPECT_EQ(Write(*pBack), bytes);
    EXPECT_TRUE(pBack->m_bCastOption);
    EXPECT_TRUE(pBack->m_bTouchSurfaces);
    ASSERT_EQ(pBack->m_helpers.GetSize(), 2);
    EXPECT_STREQ(pBack->m_helpers[1]->m_node.Get(), "Fist1");
    EXPECT_STREQ(pBack->m_animationConfig.m_animation->GetName(), "Swing");

    // The versions next to the accepted 5 and 6. The body stays that of version 6, so the number
    // alone decides, and the attack must keep its empty helper list and full mask.
    for (uint32_t nVersion : {4u, 7u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + kVersionAt, nVersion);
        Owned<gcEntityAttack> pRefused(NewAttack());
        EXPECT_FALSE(Read(other, *pRefused)) << nVersion;
        EXPECT_EQ(pRefused->m_helpers.GetSize(), 0) << nVersion;
        EXPECT_EQ(pRefused->m_nCollisionMask, 0xFFFFFFFFu) << nVersion;
    }

    Owned<gcEntityAttack> pCopy(NewAttack());
    pCopy->AssignCopy(pAttack.get());
    EXPECT_EQ(pCopy->m_nActiveEnd, 50);
    ASSERT_EQ(pCopy->m_helpers.GetSize(), 2);
    // The copy gets helper objects of its own, whereas the animation is a handle and both attacks
    // refer to the same one.
    EXPECT_NE(pCopy->m_helpers[0], pAttack->m_helpers[0]);
    EXPECT_EQ(pCopy->m_animationConfig.m_animation, pAttack->m_animationConfig.m_animation);
}

// The search goes by address and reports the lowest set index. The shared attack is in sets 0 and
// 2 at slot 1, and the answer is set 0, attack 1.
TEST_F(EntityAttackTest, GetAttackIndexFindsTheFirstSetHoldingTheAttack)
{
    cBaseArrayT<gcEntityAttackSet*> sets(nullptr);
    sets.Add(NewSet(2));
    // An empty entry is passed over but keeps its index, so the set after it is still number 2.
    sets.Add(nullptr);
    sets.Add(NewSet(3));
    gcEntityAttack* pShared = NewAttack();
    gcEntityAttack* pOnlyLast = NewAttack();
    sets[0]->m_attacks.Set(1, pShared);
    sets[2]->m_attacks.Set(0, NewAttack());
    sets[2]->m_attacks.Set(2, pOnlyLast);
    // The same object in a later set too (released from it below: an array
    // owns what it holds).
    sets[2]->m_attacks.Set(1, pShared);
    // Fresh from the same defaults as the others, yet a different object, so it must not be found.
    Owned<gcEntityAttack> pEqual(NewAttack());
    Owned<gcEntityCustomAttack> pCustom = Make<gcEntityCustomAttack>();
    struct Case {
        gcEntityAttack const* pAttack;
        bool bFound;
        int nSet;
        int nAttack;
    } const cases[] = {
        {pShared, true, 0, 1},         {pOnlyLast, true, 2, 2},
        {pEqual.get(), false, -1, -1}, {pCustom->m_pAttack.Get(), false, -1, -1},
        {nullptr, false, -1, -1},
    };
    for (Case const& c : cases) {
        // Starting at 99 shows that a failed search writes -1 to both indices rather than leaving
        // them. The null case also shows that the empty slots in the sets do not match a null
        // attack.
        int nSet = 99, nAttack = 99;
        EXPECT_EQ(gcEntityAttackSet::GetAttackIndex(sets, c.pAttack, &nSet, &nAttack), c.bFound);
        EXPECT_EQ(nSet, c.nSet);
        EXPECT_EQ(nAttack, c.nAttack);
    }
    // Only EXPECTs come before this, so a failing case still gets here; otherwise two arrays would
    // own the shared attack when they are destroyed.
    sets[2]->m_attacks.Release(1);
}

TEST_F(EntityAttackTest, ASetReadsItsAttacksAndFollowsItsEnumeration)
{
    gcEnumeration* pSlots = Indexed(1, 2);
    Owned<gcEntityAttackSet> pSet(NewSet(2));
    pSet->m_enumeration = cHandleT<gcEnumeration>(pSlots);
    pSet->m_attacks.Set(1, NewAttack());
    pSet->m_attacks[1]->m_nActiveEnd = 9;
    // The enumeration grows from 2 to 3 after the set was sized, so the set read back gains a
    // third, empty slot while the attack stays in slot 1.
    pSlots->m_nCount = 3;
    Owned<gcEntityAttackSet> pBack(NewSet(0));
    ASSERT_TRUE(RoundTrip(*pSet, *pBack));
    ASSERT_EQ(pBack->GetSize(), 3);
    EXPECT_EQ(pBack->m_attacks[0], nullptr);
    ASSERT_NE(pBack->m_attacks[1], nullptr);
    EXPECT_EQ(pBack->m_attacks[1]->m_nActiveEnd, 9);
    EXPECT_EQ(pBack->m_attacks[2], nullptr);

    FileBytes const bytes = Write(*pSet);
    // The number 2 has to be refused at either of the two offsets, each tried on a fresh copy of
    // the bytes, and the set must stay without slots.
    for (size_t nAt : {kVersionAt, kVersionAt + 12}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + nAt, uint32_t{2});
        Owned<gcEntityAttackSet> pRefused(NewSet(0));
        EXPECT_FALSE(Read(other, *pRefused)) << nAt;
        EXPECT_EQ(pRefused->GetSize(), 0) << nAt;
    }
}
