// Enumerations, their entries, sub-handles and keys: registration, the
// lookups of named, indexed and forwarding enumerations, file blocks,
// copies and reference walks.
#include "script/gcEnumeration.h"

#include "core/cEndian.h"
#include "core/cRand.h"
#include "render/eLensFlare.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/script/EnumerationFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Sub = cSubHandleT<gcEnumerationEntry>;

// The word holds the index in its low 16 bits and the magic in its high 16 bits: 0x10007 is index
// 7 with magic 1.
Sub S(uint32_t n) { return Sub{n}; }

// Builds the key a query should return: the handle of the enumeration that was asked, with the raw
// entry word.
gcEnumerationEntryKey Key(gcEnumeration const* pEnumeration, uint32_t nWord)
{
    return {cHandleT<gcEnumeration>(pEnumeration), Sub{nWord}};
}

// The 28-byte block form of the empty name.
BigEndianBytes& EmptyName(BigEndianBytes& b)
{
    // A length word of 4 bytes, 20 zero bytes and two 16-bit zeros make up the 28.
    b.U32(20);
    for (int i = 0; i < 20; ++i)
        b.U8(0);
    return b.U16(0).U16(0);
}

// A callback for the reference walk; pData must point to the vector that collects the edges.
void RecordEdge(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<std::pair<cBase*, cBase*>>*>(pData)->emplace_back(pFrom, pTo);
}

std::string EntryName(gcEnumeration const& enumeration, int nIndex)
{
    // The preset text stays in place when GetEntryName writes nothing, which tells that case from
    // an empty or placeholder name.
    char buffer[32] = "untouched";
    enumeration.GetEntryName(nIndex, buffer);
    return buffer;
}

} // namespace

TEST_F(EnumerationTest, RegistersItsClassesAndStartsEmpty)
{
    // The hand-built version 1 block further down stores this id ahead of its entry to name the
    // class to create.
    EXPECT_EQ(gcEnumerationEntry::Type()->GetTypeId(), 170u);
    EXPECT_EQ(gcEnumerationEntry::Type()->GetParentType(), cNamed::Type());
    EXPECT_EQ(gcEnumeration::Type()->GetTypeId(), 171u);
    EXPECT_EQ(gcEnumeration::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcEnumeration::Type()->GetDataDir(), "Enumerations");
    EXPECT_STREQ(gcEnumeration::Type()->GetFileExt(), "enu");
    EXPECT_EQ(gcEnumeration::Type()->GetFlags(), 5u);
    gcEnumerationGroup group(nullptr);
    EXPECT_EQ(group.GetManagedType(), gcEnumeration::Type());

    gcEnumerationEntry entry(nullptr);
    EXPECT_EQ(entry.m_nFlags, gcEnumerationEntry::FLAG_REPLICATED);
    EXPECT_EQ(entry.m_subHandle.m_nSubHandle, 0u);
    // GetFlag is true as soon as one of the asked bits is set: the new entry has bit 0x01 but not
    // 0x02, so asking for 0x03 succeeds.
    EXPECT_TRUE(entry.GetFlag(0x03));
    EXPECT_FALSE(entry.GetFlag(0x02));
    gcEnumeration enumeration(nullptr);
    EXPECT_EQ(enumeration.m_nEnumFlags, 0);
    EXPECT_EQ(enumeration.m_nCount, 0);
    EXPECT_EQ(enumeration.m_forward.m_nHandle, 0u);
    EXPECT_EQ(enumeration.GetSize(), 0);
    EXPECT_FALSE(enumeration.IsIndexed());
}

TEST_F(EnumerationTest, SubHandleMagicIsOddFromOneDrawOrOne)
{
    uint32_t nDraw;
    {
        // This scope takes the draw in advance. The second IRandAt goes back to the same seed and
        // counter, so Create must get the same number.
        IRandAt at(0x1234, 77);
        nDraw = cIRand();
    }
    IRandAt at(0x1234, 77);
    Sub fresh;
    // The index has a bit above the low 16, which must be cut off and not run into the magic:
    // 0x10005 becomes 5.
    fresh.Create(0x10005, false);
    // The magic is 15 bits of the draw with the lowest bit forced on. A draw of 0x8004 would give
    // 0x0004|1 = 5 and the word 0x00050005. Being odd, the magic is never 0, so even index 0
    // yields a nonzero word.
    EXPECT_EQ(fresh.m_nSubHandle, 5u | ((nDraw & 0x7FFFu) | 1u) << 16);
    EXPECT_EQ(nIRandCounter.load(), 78u);

    Sub clear;
    clear.Create(7, true);
    EXPECT_EQ(clear.m_nSubHandle, 0x10007u);
    EXPECT_EQ(nIRandCounter.load(), 78u) << "magic 1 draws nothing";
}

TEST_F(EnumerationTest, IndexedEnumerationMakesKeysFromTheIndex)
{
    // This enumeration has a count of five but no stored entries, so its answers are computed from
    // the index.
    gcEnumeration* pEnum = Indexed(1, 5);
    // No range test: index 7 of five entries is still index 7 with magic 1.
    EXPECT_EQ(pEnum->Get(7), Key(pEnum, 0x10007));
    EXPECT_EQ(pEnum->GetSize(), 5);
    EXPECT_TRUE(pEnum->IsIndexed());

    struct Case {
        uint32_t nWord;
        int nOffset;
        bool bValid;
        uint32_t nHandleWord;
    } const cases[] = {
        {0x10007, 0, false, 0x10007},                          // beyond the count
        {0x10002, 2, true, 0x10004},                           // index 4, the last
        {0x10002, 3, false, 0x10005},                          // one past the count
        {0x50002, 0, true, 0x10002},                           // the magic plays no part
        {0x10002, -2, true, 0x10000}, {0x10002, -3, false, 0}, // below 0
        {0, 0, false, 0x10000},                                // 0 is never valid, but names index 0 plus the offset
        {0, 3, false, 0x10003},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nWord << " + " << std::dec << c.nOffset);
        // Validity needs a nonzero word and an index plus offset from 0 to 4: 2+2=4 passes, 2+3=5
        // does not.
        EXPECT_EQ(pEnum->IsValid(S(c.nWord), c.nOffset), c.bValid);
        // There is no stored entry behind an index, so even a valid key gives no object.
        EXPECT_EQ(pEnum->GetSubObject(S(c.nWord), c.nOffset), nullptr);
        // The key is less strict than IsValid: past the count it still names the index, and only a
        // negative sum gives the zero word, as in 2-3=-1.
        EXPECT_EQ(pEnum->GetSubObjectHandle(S(c.nWord), c.nOffset), Key(pEnum, c.nHandleWord));
    }
    // Index 2 plus the largest int does not fit in an int, so the sum must not be allowed to turn
    // into a small or negative index.
    EXPECT_FALSE(pEnum->IsValid(S(0x10002), 0x7FFFFFFF)) << "a huge offset wraps nowhere";

    EXPECT_EQ(EntryName(*pEnum, 3), "3");
    EXPECT_EQ(EntryName(*pEnum, -4), "-4");
    EXPECT_FALSE(pEnum->IsEntryReplicated(0));
    pEnum->m_nEnumFlags |= gcEnumeration::FLAG_REPLICATED_ENTRIES;
    EXPECT_TRUE(pEnum->IsEntryReplicated(99)) << "one answer for every index";
}

TEST_F(EnumerationTest, NamedEnumerationResolvesStoredSubHandlesOnly)
{
    // A fixed seed and counter make the entries' magics the same in each run.
    IRandAt at(0x5151, 0);
    gcEnumeration* pEnum = Named(1, {"Jump", nullptr, "Run"});
    gcEnumerationEntry* pJump = pEnum->m_entries[0];
    gcEnumerationEntry* pRun = pEnum->m_entries[2];
    uint32_t const nJump = pJump->m_subHandle.m_nSubHandle;
    uint32_t const nRun = pRun->m_subHandle.m_nSubHandle;
    // The empty slot in the middle still takes an index, so Run is 2 and not 1.
    EXPECT_EQ(nJump & 0xFFFFu, 0u);
    EXPECT_EQ(nRun & 0xFFFFu, 2u);
    EXPECT_EQ(nRun >> 16 & 1u, 1u) << "an odd magic";
    // The magic has 15 bits, so the top bit of the word is clear. The table below sets that bit to
    // get a word no entry holds.
    EXPECT_EQ(nRun >> 31, 0u);
    EXPECT_EQ(pEnum->GetSize(), 3);
    // A failed lookup still returns the asked enumeration's handle; the zero entry word is what
    // marks the failure.
    EXPECT_EQ(pEnum->Get(0), Key(pEnum, nJump));
    EXPECT_EQ(pEnum->Get(1), Key(pEnum, 0)) << "an empty slot";
    EXPECT_EQ(pEnum->Get(3), Key(pEnum, 0));
    EXPECT_EQ(pEnum->Get(-1), Key(pEnum, 0));

    // The word must first match the entry at its own index in full, and only then is the offset
    // added. The row with base 5 and offset -5 shows this: the sum 0 is a real entry, yet the
    // lookup fails because index 5 is beyond the three slots.
    struct Case {
        uint32_t nWord;
        int nOffset;
        gcEnumerationEntry* pObject;
        uint32_t nHandleWord;
    } const cases[] = {
        {nJump, 0, pJump, nJump},
        {nJump, 2, pRun, nRun},
        {nRun, -2, pJump, nJump},
        {nJump, 1, nullptr, 0},                      // onto the empty slot
        {nJump, 3, nullptr, 0},                      // to the size
        {nRun, -3, nullptr, 0},                      // below 0
        {nJump ^ 0x20000u, 0, nullptr, 0},           // another magic
        {nJump | 0x80000000u, 0, nullptr, 0},        // all 32 bits must match
        {(nJump & 0xFFFF0000u) | 5, -5, nullptr, 0}, // the base beyond the size
        {0, 0, nullptr, 0},
        {0, 2, nullptr, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nWord << " + " << std::dec << c.nOffset);
        EXPECT_EQ(pEnum->GetSubObject(S(c.nWord), c.nOffset), c.pObject);
        // In a named enumeration valid means that an entry object is found, unlike the indexed
        // case, where a valid key has none.
        EXPECT_EQ(pEnum->IsValid(S(c.nWord), c.nOffset), c.pObject != nullptr);
        EXPECT_EQ(pEnum->GetSubObjectHandle(S(c.nWord), c.nOffset), Key(pEnum, c.nHandleWord));
    }

    EXPECT_EQ(EntryName(*pEnum, 0), "Jump");
    // An empty slot inside the range gets a placeholder name, while an index outside the range
    // leaves the buffer alone.
    EXPECT_EQ(EntryName(*pEnum, 1), "<none>");
    EXPECT_EQ(EntryName(*pEnum, -1), "untouched");
    EXPECT_EQ(EntryName(*pEnum, 3), "untouched");

    // 0x04 replaces the default flags and lacks the replicated bit, so Run now answers like the
    // empty slot.
    pRun->m_nFlags = 0x04;
    EXPECT_TRUE(pEnum->IsEntryReplicated(0));
    EXPECT_FALSE(pEnum->IsEntryReplicated(1));
    EXPECT_FALSE(pEnum->IsEntryReplicated(2));
    EXPECT_FALSE(pEnum->IsEntryReplicated(3));
}

TEST_F(EnumerationTest, ReAddedEntryInvalidatesTheOldKeys)
{
    IRandAt at(0x0BAD, 40);
    gcEnumeration* pEnum = Named(1, {"A", "B"});
    gcEnumerationEntryKey const old = pEnum->Get(1);
    ASSERT_TRUE(gcEnumeration::IsValidKey(old));
    // Delete the last entry, then add another at the same index.
    ASSERT_TRUE(pEnum->m_entries.SetSize(1));
    // The new entry takes index 1 again, so only the magic can tell it from the deleted one.
    gcEnumerationEntryKey const renewed = AddEntry(*pEnum, "C");
    // With the low bit forced on, 14 bits of the magic vary, so two entries can draw the same one.
    // A change of seed or of the number of draws could make this line fail.
    ASSERT_NE(renewed.m_subHandle, old.m_subHandle) << "this seed draws another magic";
    EXPECT_EQ(renewed.m_subHandle.m_nSubHandle & 0xFFFFu, 1u);
    EXPECT_FALSE(gcEnumeration::IsValidKey(old));
    EXPECT_EQ(pEnum->GetSubObject(old.m_subHandle, 0), nullptr);
    EXPECT_TRUE(gcEnumeration::IsValidKey(renewed));
    EXPECT_EQ(pEnum->GetSubObject(renewed.m_subHandle, 0), pEnum->m_entries[1]);
}

TEST_F(EnumerationTest, ClearMagicEntriesHaveTheSameKeysInEveryRun)
{
    gcEnumeration* pEnum = Enumeration(1);
    pEnum->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC | gcEnumeration::FLAG_INDEXED;
    uint32_t const nDraws = nIRandCounter.load();
    // With the magic fixed at 1 the words are 0x10000, 0x10001 and 0x10002, whatever state the
    // random counter is in.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(AddEntry(*pEnum, "E"), Key(pEnum, 0x10000u | i));
    // A null entry takes slot 3 as well but has no sub-handle, so its key carries the zero word.
    EXPECT_EQ(AddEntry(*pEnum, nullptr), Key(pEnum, 0));
    EXPECT_EQ(nIRandCounter.load(), nDraws);
    EXPECT_EQ(pEnum->m_entries.GetSize(), 4) << "AddNew ignores the indexed flag";
    EXPECT_EQ(pEnum->m_entries[2]->GetOwner(), pEnum);
}

TEST_F(EnumerationTest, ForwardedQueriesCarryTheAskedEnumerationsHandle)
{
    // The chain runs from pFront through pMiddle to pTarget, and only pTarget has entries.
    gcEnumeration* pTarget = Named(1, {"A", "B"});
    gcEnumeration* pMiddle = Enumeration(2);
    gcEnumeration* pFront = Enumeration(3);
    pMiddle->m_forward = cHandleT<gcEnumeration>(pTarget);
    pFront->m_forward = cHandleT<gcEnumeration>(pMiddle);
    uint32_t const nB = pTarget->m_entries[1]->m_subHandle.m_nSubHandle;

    EXPECT_EQ(pFront->GetSize(), 2);
    // The entry word comes from the end of the chain but the handle from the front, so a caller
    // keeps working with the enumeration it asked.
    EXPECT_EQ(pFront->Get(1), Key(pFront, nB));
    EXPECT_EQ(pFront->GetSubObjectHandle(pTarget->Get(0).m_subHandle, 1), Key(pFront, nB));
    EXPECT_TRUE(gcEnumeration::IsValidKey(Key(pFront, nB)));
    EXPECT_EQ(pFront->GetSubObject(S(nB), 0), pTarget->m_entries[1]);
    EXPECT_EQ(EntryName(*pFront, 1), "B");

    // Added at the chain's end with its magic rule, not the asker's.
    pFront->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC;
    // The counter starts at 3 and must end at 4: the new entry draws its magic although pFront
    // carries the clear-magic flag.
    IRandAt at(0x77, 3);
    gcEnumerationEntryKey const key = AddEntry(*pFront, "C");
    EXPECT_EQ(key.m_handle.m_nHandle, pFront->GetHandle());
    EXPECT_EQ(pTarget->m_entries.GetSize(), 3);
    EXPECT_EQ(key.m_subHandle, pTarget->m_entries[2]->m_subHandle);
    EXPECT_NE(key.m_subHandle.m_nSubHandle >> 16, 0u);
    EXPECT_EQ(nIRandCounter.load(), 4u);
    EXPECT_EQ(pFront->m_entries.GetSize(), 0);

    // Turning the target into an indexed one makes its count of 9 the answer; its three stored
    // entries no longer decide the size.
    pTarget->m_nEnumFlags = gcEnumeration::FLAG_INDEXED | gcEnumeration::FLAG_REPLICATED_ENTRIES;
    pTarget->m_nCount = 9;
    EXPECT_TRUE(pFront->IsIndexed());
    EXPECT_TRUE(pFront->HasReplicatedEntries());
    EXPECT_TRUE(pFront->IsEntryReplicated(4));
    EXPECT_EQ(pFront->GetSize(), 9);
    EXPECT_EQ(pFront->Get(8), Key(pFront, 0x10008));

    // A target that goes away: the enumeration answers from its own fields.
    pMiddle->m_forward = cHandleT<gcEnumeration>();
    EXPECT_FALSE(pFront->IsIndexed());
    // pFront still forwards to pMiddle, which now ends the chain and has neither entries nor a
    // count.
    EXPECT_EQ(pFront->GetSize(), 0);
}

TEST_F(EnumerationTest, ForwardRingsFindNothingAndEnd)
{
    gcEnumeration* pA = Named(1, {"A"});
    gcEnumeration* pB = Named(2, {"B"});
    gcEnumeration* pSelf = Named(3, {"S"});
    gcEnumeration* pTail = Enumeration(4);
    pA->m_forward = cHandleT<gcEnumeration>(pB);
    pB->m_forward = cHandleT<gcEnumeration>(pA);
    pSelf->m_forward = cHandleT<gcEnumeration>(pSelf);
    // A chain that runs into a ring.
    pTail->m_forward = cHandleT<gcEnumeration>(pA);
    for (gcEnumeration* pEnum : {pA, pB, pSelf, pTail}) {
        // Apart from pTail, the word belongs to the enumeration's own first entry and would be
        // valid without the forward, so the failures below come from the ring. pTail has no entry
        // and uses index 0 with magic 1.
        uint32_t const nWord = pEnum->m_entries.GetSize() ? pEnum->m_entries[0]->m_subHandle.m_nSubHandle : 0x10000u;
        EXPECT_EQ(pEnum->GetSize(), 0);
        EXPECT_FALSE(pEnum->IsIndexed());
        EXPECT_EQ(pEnum->Get(0), Key(pEnum, 0));
        EXPECT_FALSE(pEnum->IsValid(S(nWord), 0));
        EXPECT_EQ(pEnum->GetSubObject(S(nWord), 0), nullptr);
        EXPECT_EQ(pEnum->GetSubObjectHandle(S(nWord), 0), Key(pEnum, 0));
        EXPECT_FALSE(pEnum->IsEntryReplicated(0));
        EXPECT_FALSE(pEnum->HasReplicatedEntries());
        EXPECT_EQ(EntryName(*pEnum, 0), "untouched");
        EXPECT_EQ(AddEntry(*pEnum, "X"), Key(pEnum, 0)) << "nowhere to store it: the entry is deleted";
    }
    // Four additions were tried, yet the entry from the start is still the only one in each list.
    EXPECT_EQ(pA->m_entries.GetSize(), 1);
    EXPECT_EQ(pB->m_entries.GetSize(), 1);
}

TEST_F(EnumerationTest, HandleWordsOfAnotherClassNameNoEnumeration)
{
    // The factory is replaced by one that also manages the flare's group. This comes before any
    // object is made, since the objects below must belong to the new factory.
    m_pFactory->Clean(false);
    m_pFactory.reset(TestFactory::Create(&m_pool, {s_nEnumerationGroup, 412}));
    cObject* pFlare = m_pFactory->CreateObject(eLensFlare::Type(), cGUID(0x4C460001u, 1), false, 0, true);
    ASSERT_NE(pFlare, nullptr);
    gcEnumeration* pEnum = Named(1, {"A"});

    gcEnumerationEntryKey foreign;
    // The raw word is assigned directly, so the typed handle names an object of the wrong class
    // and Get has to notice it.
    foreign.m_handle.m_nHandle = pFlare->GetHandle();
    foreign.m_subHandle = pEnum->m_entries[0]->m_subHandle;
    EXPECT_EQ(foreign.Get(), nullptr);
    EXPECT_FALSE(gcEnumeration::IsValidKey(foreign));

    // A forward word naming the flare forwards nowhere.
    pEnum->m_forward.m_nHandle = pFlare->GetHandle();
    // The enumeration answers from its own entries here, whereas a ring of forwards finds nothing.
    EXPECT_EQ(pEnum->GetSize(), 1);
    EXPECT_EQ(EntryName(*pEnum, 0), "A");
    EXPECT_TRUE(gcEnumeration::IsValidKey(pEnum->Get(0)));

    gcEnumerationEntryKey stale = pEnum->Get(0);
    // Flipping one bit in the upper half leaves a word that no longer matches the enumeration's
    // current handle.
    stale.m_handle.m_nHandle ^= 0x10000u;
    EXPECT_FALSE(gcEnumeration::IsValidKey(stale));
}

TEST_F(EnumerationTest, ResetDerivesTheReplicatedFlagUnlessForwarding)
{
    gcEnumeration* pEnum = Named(1, {"A", nullptr, "B"});
    pEnum->m_entries[0]->m_nFlags = 0;
    pEnum->m_entries[2]->m_nFlags = 0;
    pEnum->m_nEnumFlags = gcEnumeration::FLAG_REPLICATED_ENTRIES | gcEnumeration::FLAG_CLEAR_MAGIC;
    // Reset works the replicated flag out from the entries, passing over the empty slot. No entry
    // is replicated now, so the flag goes, while the clear-magic flag stays.
    pEnum->Reset(&m_pool, false);
    EXPECT_EQ(pEnum->m_nEnumFlags, gcEnumeration::FLAG_CLEAR_MAGIC);
    pEnum->m_entries[2]->m_nFlags = gcEnumerationEntry::FLAG_REPLICATED;
    pEnum->Reset(&m_pool, false);
    // One replicated entry is enough; the first still has flags 0.
    EXPECT_TRUE(pEnum->HasReplicatedEntries());

    gcEnumeration* pForward = Enumeration(2);
    pForward->m_forward = cHandleT<gcEnumeration>(pEnum);
    // pForward has no entries of its own, so deriving the flag from them would clear it.
    pForward->m_nEnumFlags = gcEnumeration::FLAG_REPLICATED_ENTRIES;
    pForward->Reset(&m_pool, false);
    EXPECT_EQ(pForward->m_nEnumFlags, gcEnumeration::FLAG_REPLICATED_ENTRIES) << "a live forward changes nothing";
}

TEST_F(EnumerationTest, EntryBlockHasTheStoredLayout)
{
    gcEnumerationEntry entry(nullptr);
    entry.m_subHandle = S(0x00350002);
    entry.m_nFlags = 0x81;
    BigEndianBytes expected;
    // The first number of a block is the file position of its end marker. With 8 bytes of file
    // header, 12 for each block start and 28 for the name, the inner block ends at 8+12+12+28=60.
    // Its end marker, the word and the padded flag byte take 4 bytes each, which gives 72.
    expected.FileHeader().BlockBegin(72, 2).BlockBegin(60, 1);
    EmptyName(expected).BlockEnd().U32(0x00350002).U8(0x81).Pad4().BlockEnd();
    // The file's closing block is empty: it starts at 76, after the end marker at 72, and its 12
    // start bytes lead to 88.
    expected.BlockBegin(88, 9).BlockEnd().FileTrailer();
    FileBytes const bytes = Write([&](cFile& file) { entry.Write(file); });
    EXPECT_EQ(bytes, expected.Get());

    gcEnumerationEntry back(nullptr);
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_EQ(back.m_subHandle, S(0x00350002));
    EXPECT_EQ(back.m_nFlags, 0x81);

    // The versions on both sides of the written version 2 must be refused.
    for (uint32_t nVersion : {1u, 3u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + 16, nVersion);
        gcEnumerationEntry refused(nullptr);
        EXPECT_FALSE(Read(other, refused)) << nVersion;
        // A refused block leaves the entry as it was constructed.
        EXPECT_EQ(refused.m_subHandle, S(0));
    }
}

TEST_F(EnumerationTest, VersionOneBlockKeepsFlagsAndCountThenResets)
{
    BigEndianBytes b;
    // Three nested starts: the enumeration, its base object part and the name inside that. The
    // name ends at 8+3*12+28=72; after its end marker the padded 16-bit field brings the base part
    // to 80.
    b.FileHeader().BlockBegin(160, 1).BlockBegin(80, 2).BlockBegin(72, 1);
    EmptyName(b).BlockEnd().U16(0).Pad4().BlockEnd();
    // The list is a count of 1, the class id and then the entry's own block in version 2.
    b.U32(1).U32(170).BlockBegin(156, 2).BlockBegin(144, 1);
    EmptyName(b).BlockEnd().U32(0x10000).U8(gcEnumerationEntry::FLAG_REPLICATED).Pad4().BlockEnd();
    b.BlockEnd().BlockBegin(176, 9).BlockEnd().FileTrailer();

    Owned<gcEnumeration> pNew(static_cast<gcEnumeration*>(gcEnumeration::New(&m_pool, nullptr)));
    ASSERT_TRUE(Read(b.Get(), *pNew));
    // Version 1 stores no enumeration flags. This one comes from Reset, which finds the replicated
    // entry and no forward.
    EXPECT_EQ(pNew->m_nEnumFlags, gcEnumeration::FLAG_REPLICATED_ENTRIES);
    EXPECT_EQ(pNew->m_nCount, 0);
    ASSERT_EQ(pNew->m_entries.GetSize(), 1);
    EXPECT_EQ(pNew->m_entries[0]->m_subHandle, S(0x10000));

    gcEnumeration* pOther = Enumeration(9);
    Owned<gcEnumeration> pOld(static_cast<gcEnumeration*>(gcEnumeration::New(&m_pool, nullptr)));
    // These values are set before the read so that the test can see a version 1 block leave them
    // alone.
    pOld->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
    pOld->m_nCount = 4;
    pOld->m_forward = cHandleT<gcEnumeration>(pOther);
    ASSERT_TRUE(Read(b.Get(), *pOld));
    EXPECT_EQ(pOld->m_nEnumFlags, gcEnumeration::FLAG_INDEXED);
    EXPECT_EQ(pOld->m_nCount, 4);
    EXPECT_EQ(pOld->m_forward.Get(), pOther) << "before version 3 the forward handle stays; no Reset change";
}

TEST_F(EnumerationTest, RoundTripsAndRefusesDamage)
{
    gcEnumeration* pTarget = Enumeration(2);
    gcEnumeration* pSource = Named(1, {"A", nullptr, "B"});
    pSource->m_entries[2]->m_nFlags = 0x05;
    // The two entries get different flags, neither of them the default, so a mix-up or a lost
    // value would show.
    pSource->m_entries[0]->m_nFlags = 0;
    pSource->m_nEnumFlags = gcEnumeration::FLAG_CLEAR_MAGIC;
    pSource->m_nCount = 3;
    pSource->m_forward = cHandleT<gcEnumeration>(pTarget);

    Owned<gcEnumeration> pBack(static_cast<gcEnumeration*>(gcEnumeration::New(&m_pool, nullptr)));
    ASSERT_TRUE(RoundTrip(*pSource, *pBack));
    ASSERT_EQ(pBack->m_entries.GetSize(), 3);
    EXPECT_STREQ(pBack->m_entries[0]->GetName(), "A");
    EXPECT_EQ(pBack->m_entries[0]->m_subHandle, pSource->m_entries[0]->m_subHandle);
    EXPECT_EQ(pBack->m_entries[0]->GetOwner(), pBack.get());
    // The empty slot is stored too; dropping it would move B to index 1, away from the index in
    // its sub-handle.
    EXPECT_EQ(pBack->m_entries[1], nullptr);
    EXPECT_EQ(pBack->m_entries[2]->m_nFlags, 0x05);
    // Stored raw; with a live forward Reset leaves the flags alone.
    EXPECT_EQ(pBack->m_nEnumFlags, gcEnumeration::FLAG_CLEAR_MAGIC);
    EXPECT_EQ(pBack->m_nCount, 3);
    EXPECT_EQ(pBack->m_forward.Get(), pTarget);

    FileBytes const bytes = Write([&](cFile& file) { pSource->Write(file); });
    // Versions 1 to 3 are accepted, so the values just outside that range are tried.
    for (uint32_t nVersion : {0u, 4u}) {
        FileBytes other = bytes;
        cStoreBigEndian(other.data() + 16, nVersion);
        gcEnumeration refused(nullptr);
        EXPECT_FALSE(Read(other, refused)) << nVersion;
        EXPECT_EQ(refused.m_entries.GetSize(), 0);
    }

    // An entry count beyond the block fails the read, the file moving on.
    uint32_t const nCountAt = cLoadBigEndian<uint32_t>(bytes.data() + 24) + 4;
    // Byte 24 holds the end position of the first inner block, and 4 more bytes skip its end
    // marker. The check makes sure this really is the entry count before it is overwritten.
    ASSERT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + nCountAt), 3u);
    FileBytes huge = bytes;
    // The false count is positive even as a signed number, so it has to be caught by comparing it
    // with the block's size.
    cStoreBigEndian(huge.data() + nCountAt, 0x00FFFFFFu);
    gcEnumeration damaged(nullptr);
    EXPECT_FALSE(Read(huge, damaged));
    EXPECT_EQ(damaged.m_entries.GetSize(), 0);

    // An object of another class where an entry belongs fails the read.
    gcEnumeration wrong(nullptr);
    // Calling the untyped base array's Add gets a cNamed into a list that is typed for entries.
    wrong.m_entries.cBaseArray::Add(cNamed::New(&m_pool, &wrong));
    gcEnumeration refused(nullptr);
    EXPECT_FALSE(RoundTrip(wrong, refused));
}

TEST_F(EnumerationTest, CopyOwnsItsEntriesAndWalkVisitsEntriesAndForward)
{
    gcEnumeration* pTarget = Enumeration(2);
    // The target starts without reference marks, so marks left from before cannot influence the
    // walk.
    pTarget->SetFlags(static_cast<uint16_t>(pTarget->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
    gcEnumeration* pSource = Named(1, {"A", nullptr, "B"});
    pSource->m_nEnumFlags = gcEnumeration::FLAG_INDEXED;
    pSource->m_nCount = 6;
    pSource->m_forward = cHandleT<gcEnumeration>(pTarget);

    std::vector<std::pair<cBase*, cBase*>> edges;
    pSource->VisitReferences(0x0400, nullptr, RecordEdge, &edges, 0);
    // The walk reports the start object with no source, then the entries in index order without
    // the empty slot, and the forward target last.
    std::vector<std::pair<cBase*, cBase*>> const expected = {
        {nullptr, pSource}, {pSource, pSource->m_entries[0]}, {pSource, pSource->m_entries[2]}, {pSource, pTarget}};
    EXPECT_EQ(edges, expected);

    gcEnumeration copy(nullptr);
    copy.AssignCopy(pSource);
    uint32_t const nB = pSource->m_entries[2]->m_subHandle.m_nSubHandle;
    // The source drops its entries before the copy is looked at, so a copy that merely shared them
    // would be caught. The word of B is saved first for that reason.
    ASSERT_TRUE(pSource->m_entries.SetSize(0));
    ASSERT_EQ(copy.m_entries.GetSize(), 3);
    EXPECT_EQ(copy.m_entries[0]->GetOwner(), &copy);
    EXPECT_STREQ(copy.m_entries[2]->GetName(), "B");
    // The copy keeps the stored word and does not draw a new magic.
    EXPECT_EQ(copy.m_entries[2]->m_subHandle, S(nB));
    EXPECT_EQ(copy.m_entries[1], nullptr);
    EXPECT_EQ(copy.m_nEnumFlags, gcEnumeration::FLAG_INDEXED);
    EXPECT_EQ(copy.m_nCount, 6);
    // The forward is carried over as a handle to the same target; the target itself is not copied.
    EXPECT_EQ(copy.m_forward.Get(), pTarget);
}

TEST_F(EnumerationTest, KeyBlockIsTheReferenceRecordThenTheEntryWord)
{
    BigEndianBytes expected;
    // An empty handle is stored as 0xFFFFFFFF, not as 0. With the two words of 4 bytes the block
    // ends at 8+12+4+4=28.
    expected.FileHeader().BlockBegin(28, 1).U32(0xFFFFFFFFu).U32(0x00370004).BlockEnd();
    expected.BlockBegin(44, 9).BlockEnd().FileTrailer();
    gcEnumerationEntryKey const none{cHandleT<gcEnumeration>(), S(0x00370004)};
    FileBytes const bytes = Write([&](cFile& file) {
        // The block closes when it goes out of scope at the end of the lambda, after the key has
        // been written.
        cWriteBlock block(file, 1);
        none.Write(block);
    });
    EXPECT_EQ(bytes, expected.Get());

    gcEnumeration* pEnum = Named(1, {"A"});
    gcEnumerationEntryKey const key = pEnum->Get(0);
    // The entry word starts as 7, so the final comparison fails unless the read replaces it.
    gcEnumerationEntryKey back{cHandleT<gcEnumeration>(pEnum), S(7)};
    ASSERT_TRUE(Read(Write([&](cFile& file) {
                         cWriteBlock block(file, 1);
                         key.Write(block);
                     }),
                     [&](cFile& file, cMemPool* pPool) {
                         cReadBlock block(file, 1, true);
                         back.Read(block, pPool);
                         // The key's read is judged by the file's failure state, which also covers
                         // a block start that was refused.
                         return !file.HasFailed();
                     }));
    EXPECT_EQ(back, key);
}
