// The game globals: the factory and its two built-in enumerations, their
// entries and keys (the same in every run), the block that is read only at
// version 1, destruction, and a pool too small to hold them.
#include "game/gcGameGlobals.h"

#include "core/cMemPool.h"
#include "game/gcStateMessages.h"
#include "net/nwConnection.h"
#include "script/gcEnumeration.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/game/RecordFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using G = gcGameGlobals;

class GameGlobalsTest : public testing::Test {
protected:
    // Some tests delete the globals themselves or never get any, and deleting null is then
    // harmless. The pool has to lose its factory along with them.
    void TearDown() override
    {
        delete G::s_pInstance;
        EXPECT_EQ(G::s_pInstance, nullptr);
        EXPECT_EQ(m_pool.GetFactory(), nullptr);
    }
    // New returns null when the globals do not fit, and the cast passes that null on to the
    // caller.
    G* Create() { return static_cast<G*>(G::New(&m_pool, nullptr)); }

    // The entry words of an enumeration's keys, index by index.
    static std::vector<uint32_t> Keys(gcEnumeration const& enumeration)
    {
        std::vector<uint32_t> keys;
        for (int i = 0; i < enumeration.GetSize(); ++i)
            keys.push_back(enumeration.Get(i).m_subHandle.m_nSubHandle);
        return keys;
    }

    // The 64 KiB hold the globals with both enumerations, and hold them again once the first set
    // is deleted.
    cDynamicMemPool m_pool{"GameGlobalsTest", 64 * 1024, 0};
    TestDisc m_disc;
};

TEST_F(GameGlobalsTest, IsTheFactoryOfItsPoolWithOneGroup)
{
    G* pGlobals = Create();
    ASSERT_NE(pGlobals, nullptr);
    EXPECT_EQ(G::s_pInstance, pGlobals);
    EXPECT_EQ(pGlobals->GetType()->GetTypeId(), 198u);
    EXPECT_STREQ(pGlobals->GetName(), "GameInternal");
    EXPECT_EQ(pGlobals->GetGUID(), (cGUID{1, 1}));
    EXPECT_EQ(m_pool.GetFactory(), pGlobals);
    int nCount = 0;
    cGroup** ppGroups = pGlobals->GetGroups(&nCount);
    ASSERT_EQ(nCount, 1);
    // Looking up the group by the enumeration type has to find the single group that GetGroups
    // lists.
    EXPECT_EQ(pGlobals->FindGroup(gcEnumeration::Type()), ppGroups[0]);
}

TEST_F(GameGlobalsTest, TheEnumerationsHaveFixedKeysInEveryRun)
{
    struct Case {
        // A pointer to member lets one loop check both handles.
        cHandleT<gcEnumeration> G::*pHandle;
        char const* pName;
        cGUID guid;
        int nEntries;
    };
    Case const kCases[] = {
        {&G::m_events, "Events", {1, 2}, gcStateMessages::gcSystemMessage_Count},
        {&G::m_connectionErrors, "ConnectionErrors", {1, 3}, nwConnection::nwConnectionError_Count},
    };
    std::vector<uint32_t> firstRun[2];
    // The globals are made, deleted and made again in the same pool. A key that depended on
    // addresses or on a running counter would differ in the second round.
    for (int nRun = 0; nRun < 2; ++nRun) {
        G* pGlobals = Create();
        ASSERT_NE(pGlobals, nullptr);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(kCases[c].pName);
            gcEnumeration const* pEnumeration = (pGlobals->*kCases[c].pHandle).Get();
            ASSERT_NE(pEnumeration, nullptr);
            EXPECT_STREQ(pEnumeration->GetName(), kCases[c].pName);
            EXPECT_EQ(pEnumeration->GetGUID(), kCases[c].guid);
            EXPECT_TRUE(pEnumeration->GetFlags() & cObject::FLAG_NOT_EDITABLE);
            EXPECT_TRUE(pEnumeration->NeedsClearMagic());
            EXPECT_FALSE(pEnumeration->IsIndexed());
            ASSERT_EQ(pEnumeration->GetSize(), kCases[c].nEntries);
            for (int i = 0; i < kCases[c].nEntries; ++i) {
                gcEnumerationEntry const* pEntry = pEnumeration->m_entries[i];
                ASSERT_NE(pEntry, nullptr);
                EXPECT_STREQ(pEntry->GetName(), "???");
                EXPECT_EQ(pEntry->m_nFlags, 0x01);
                // The low half of the word is the index and the high half is 1: entry 5 has
                // 0x10005 and entry 48 has 0x10030.
                EXPECT_EQ(pEnumeration->Get(i).m_subHandle.m_nSubHandle, uint32_t(i) | 0x10000u) << i;
            }
            if (nRun == 0)
                firstRun[c] = Keys(*pEnumeration);
            else
                EXPECT_EQ(Keys(*pEnumeration), firstRun[c]);
        }
        // The first globals must be gone before the next round, since the pool has one factory and
        // the class one instance.
        delete pGlobals;
    }
}

TEST_F(GameGlobalsTest, TheLastSystemMessageIs48)
{
    G* pGlobals = Create();
    gcEnumeration const* pEvents = pGlobals->m_events.Get();
    ASSERT_NE(pEvents, nullptr);
    gcEnumerationKey const last = pEvents->Get(gcStateMessages::gcSystemMessage_UIMouseExit);
    EXPECT_EQ(pEvents->GetSubObject(last.m_subHandle, 0), pEvents->m_entries[48]);
    EXPECT_FALSE(pEvents->IsValid(last.m_subHandle, 1));
    // Index 49 is one past the last entry and gives the word 0. No entry can have that word, as
    // theirs all carry 0x10000.
    EXPECT_EQ(pEvents->Get(49).m_subHandle.m_nSubHandle, 0u);
}

TEST_F(GameGlobalsTest, DestructionTakesTheEnumerationsAlong)
{
    G* pGlobals = Create();
    // This copy of the handle outlives the globals. It must give null afterwards instead of a
    // pointer to the deleted enumeration.
    cHandleT<gcEnumeration> const events = pGlobals->m_events;
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    delete pGlobals;
    EXPECT_EQ(G::s_pInstance, nullptr);
    EXPECT_EQ(events.Get(), nullptr);
    // The test asks only that some memory comes back, not how much.
    EXPECT_LT(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

TEST_F(GameGlobalsTest, APoolTooSmallLeavesNoGlobals)
{
    cDynamicMemPool small("GameGlobalsSmall", 2048, 0);
    unsigned int const nUsed = small.GetAllocator()->GetUsedSize();
    // Creation has to undo whatever it had begun: the instance, the pool's factory and the used
    // size must all be as they were before the call.
    EXPECT_EQ(G::New(&small, nullptr), nullptr);
    EXPECT_EQ(G::s_pInstance, nullptr);
    EXPECT_EQ(small.GetFactory(), nullptr);
    EXPECT_EQ(small.GetAllocator()->GetUsedSize(), nUsed);
}

TEST_F(GameGlobalsTest, TheBlockHoldsTheFactoryRecordAndOnlyVersion1Reads)
{
    G* pGlobals = Create();
    std::vector<uint8_t> const bytes = WriteRecordFile(m_disc, *pGlobals);
    // Block version 1 at the file's first block, then the factory's own
    // block of version 1.
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 1u);
    // The inner block starts 12 bytes after the outer one, directly behind the outer version word
    // at byte 16. Its own version is again 8 bytes past its marker, at byte 28.
    EXPECT_EQ(BigEndianWordAt(bytes, 20), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 28), 1u);
    EXPECT_TRUE(ReadRecordFile(m_disc, bytes, *pGlobals));
    EXPECT_STREQ(pGlobals->GetName(), "GameInternal");

    BigEndianBytes version2;
    version2.FileHeader().BlockBegin(28, 2).U32(7).U32(8).BlockEnd().FileTrailer();
    unsigned int nEnd = 0;
    // The outer version is 2, so the read has to fail. Its two words, 7 and 8, are filler at bytes
    // 20 and 24, and the end at 32 lies past both.
    EXPECT_FALSE(ReadRecordFile(m_disc, version2, *pGlobals, &nEnd));
    EXPECT_EQ(nEnd, 32u);
}

} // namespace
