// The list subscribers: saved games and profiles numbered from 1 over the
// current game's settings, attaching and leaving their rings; the generic
// list's value slots, its capacity, removals of held and unheld items, the
// index encoding without slots, and the blocks.
#include "script/values/gcGenericSubscriber.h"

#include "game/gcGameSettings.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/game/TestGame.h"
#include "tests/fixtures/script/StringFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Tests how list subscribers translate between row indices and item pointers, and how their counts
// follow the items added and removed. The items are not addresses: Item packs a 32-bit number into
// a pointer, FloatItem the bits of a float. Saved game and profile subscribers take their rows
// from the current game's settings, which GameSubscriberTest provides, while the generic one works
// on its own m_values, sized through Generic. The block tests compare with bytes put together by
// hand.
void* Item(uint32_t nBits) { return reinterpret_cast<void*>(uintptr_t{nBits}); }
// 5.0 becomes 0x40A00000. The bits of 0.0 are all zero, so its item is the null pointer.
void* FloatItem(float f) { return Item(std::bit_cast<uint32_t>(f)); }

class SubscriberTest : public StringTest {
protected:
    template <class T>
    Owned<T> Make()
    {
        return Owned<T>(static_cast<T*>(T::New(&m_pool, nullptr)));
    }
    // A capacity of 0 selects the other encoding, in which an item is its index plus one instead
    // of a float's bits.
    Owned<gcGenericSubscriber> Generic(int nCapacity)
    {
        Owned<gcGenericSubscriber> p = Make<gcGenericSubscriber>();
        EXPECT_TRUE(p->m_values.SetSize(nCapacity, 0.0f));
        return p;
    }
    // Reads the first m_nCount items back through GetItem and undoes FloatItem, so the result is
    // meaningful only for a list with value slots.
    static std::vector<float> Held(gcGenericSubscriber const& subscriber)
    {
        std::vector<float> values;
        for (int i = 0; i < subscriber.m_nCount; ++i)
            values.push_back(
                std::bit_cast<float>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(subscriber.GetItem(i)))));
        return values;
    }
};

class GameSubscriberTest : public SubscriberTest {
protected:
    void SetUp() override
    {
        SubscriberTest::SetUp();
        m_game.emplace();
        ASSERT_NE(m_game->Get(), nullptr);
    }
    void TearDown() override
    {
        // A test may already have ended the game itself; resetting an empty optional does nothing.
        m_game.reset();
        SubscriberTest::TearDown();
    }
    gcGameSettings& Settings() { return m_game->Get()->m_settings; }

    // Optional, so that the game can start in SetUp, after the base fixture, and end before it or
    // in the middle of a test.
    std::optional<TestGame> m_game;
};

} // namespace

TEST_F(GameSubscriberTest, SavedGamesAreNumberedFromOne)
{
    // Three headers give the items 1 to 3 at the indices 0 to 2; index 3 and index -1 have none.
    ASSERT_TRUE(Settings().m_saveHeaders.SetSize(3, gcSaveGameHeader{}));
    Owned<gcSaveGameSubscriber> p = Make<gcSaveGameSubscriber>();
    EXPECT_FALSE(p->IsModifiable());
    EXPECT_EQ(p->GetItem(2), Item(3));
    EXPECT_EQ(p->GetItem(3), nullptr);
    EXPECT_EQ(p->GetItem(-1), nullptr);
    EXPECT_EQ(p->GetIndex(Item(3)), 2);
    EXPECT_EQ(p->GetIndex(nullptr), -1);

    // Attaching links the subscriber into the ring of the settings and also reports the games that
    // are already there, which is why the count rises from 0 to 3.
    p->Attach();
    EXPECT_TRUE(p->m_bAttached);
    EXPECT_EQ(p->m_nCount, 3) << "each saved game reported";
    EXPECT_EQ(p->m_nSelected, 0);
    EXPECT_EQ(Settings().m_pSaveGameSubscribers, p.get());
    // Detaching undoes both: the ring is empty again and the count returns to 0.
    p->Detach();
    EXPECT_EQ(Settings().m_pSaveGameSubscribers, nullptr);
    EXPECT_EQ(p->m_pPrev, nullptr);
    EXPECT_EQ(p->m_nCount, 0);
    EXPECT_FALSE(p->m_bAttached);
}

TEST_F(GameSubscriberTest, ProfilesAttachIntoTheirRingAndDetachMovesTheHead)
{
    ASSERT_TRUE(Settings().m_profileHeaders.SetSize(3, gcProfileHeader{}));
    // There are three header slots but only two profiles, and the count decides: index 1 gives
    // item 2, index 2 gives null.
    Settings().m_nProfileCount = 2;
    Owned<gcProfileSubscriber> pFirst = Make<gcProfileSubscriber>();
    Owned<gcProfileSubscriber> pSecond = Make<gcProfileSubscriber>();
    pFirst->Attach();
    pSecond->Attach();
    EXPECT_EQ(pFirst->m_nCount, 2);
    EXPECT_EQ(pFirst->m_nSelected, 0);
    EXPECT_EQ(pSecond->GetItem(1), Item(2));
    EXPECT_EQ(pSecond->GetItem(2), nullptr);
    // The second subscriber joined the ring without taking the head from the first.
    EXPECT_EQ(Settings().m_pProfileSubscribers, pFirst.get());
    EXPECT_EQ(Settings().m_pSaveGameSubscribers, nullptr) << "the other list's ring";

    pFirst->Detach();
    EXPECT_EQ(Settings().m_pProfileSubscribers, pSecond.get()) << "the head moves on";
    pSecond->Detach();
    EXPECT_EQ(Settings().m_pProfileSubscribers, nullptr);

    // Without a game nothing is numbered and a linked subscriber only loses
    // its links.
    pFirst->Attach();
    // The game goes while pFirst is still linked, so this Detach has no settings whose head it
    // could move.
    m_game.reset();
    EXPECT_EQ(pFirst->GetItem(0), nullptr);
    pFirst->Detach();
    EXPECT_EQ(pFirst->m_pNext, nullptr);
}

TEST_F(SubscriberTest, GenericListHoldsNumbersUpToItsCapacity)
{
    Owned<gcGenericSubscriber> p = Generic(2);
    EXPECT_TRUE(p->IsModifiable());
    for (float f : {5.0f, 7.0f, 9.0f})
        p->OnAdded(FloatItem(f));
    EXPECT_EQ(p->m_nCount, 2);
    EXPECT_EQ(Held(*p), (std::vector<float>{5.0f, 7.0f})) << "the third item is ignored";
    // The search compares the stored numbers; 9.0 was refused for lack of a slot and so is not
    // found.
    EXPECT_EQ(p->GetIndex(FloatItem(7.0f)), 1);
    EXPECT_EQ(p->GetIndex(FloatItem(9.0f)), -1);
    EXPECT_EQ(p->GetItem(2), nullptr);

    Owned<gcGenericSubscriber> pZero = Generic(2);
    pZero->OnAdded(FloatItem(0.0f));
    EXPECT_EQ(pZero->m_nCount, 1) << "0.0 is stored";
    EXPECT_EQ(pZero->GetItem(0), nullptr) << "but reads as the null item";
    // -0.0 has the sign bit set, so its item differs from that of 0.0. It is found at index 0 only
    // because the values are compared as floats, not as bits.
    EXPECT_EQ(pZero->GetIndex(FloatItem(-0.0f)), 0) << "found by float equality";
    pZero->m_values[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(pZero->GetIndex(pZero->GetItem(0)), -1) << "NaN matches nothing";
}

TEST_F(SubscriberTest, GenericRemovalsShiftTheValuesDown)
{
    Owned<gcGenericSubscriber> p = Generic(4);
    for (float f : {5.0f, 7.0f, 5.0f})
        p->OnAdded(FloatItem(f));
    // Only the first match goes: 5, 7, 5 becomes 7, 5. The slots then hold 7, 5, 5, and the third
    // lies beyond the count.
    p->OnRemoved(FloatItem(5.0f));
    EXPECT_EQ(p->m_nCount, 2);
    EXPECT_EQ(Held(*p), (std::vector<float>{7.0f, 5.0f}));
    EXPECT_EQ(p->m_values[2], 5.0f) << "the last slot keeps its value";
    p->OnRemoved(FloatItem(5.0f));
    EXPECT_EQ(Held(*p), (std::vector<float>{7.0f}));

    // An item the list does not hold changes nothing: the count never goes
    // below the values held.
    Owned<gcGenericSubscriber> pEmpty = Generic(2);
    // Lowering the count here would make it -1, and the item added next would then not be counted
    // as the first.
    pEmpty->OnRemoved(FloatItem(3.0f));
    EXPECT_EQ(pEmpty->m_nCount, 0);
    pEmpty->OnAdded(FloatItem(1.0f));
    EXPECT_EQ(pEmpty->m_nCount, 1);
    EXPECT_EQ(Held(*pEmpty), (std::vector<float>{1.0f}));
    EXPECT_EQ(pEmpty->m_nSelected, 0);

    // The same holds without value slots: the count stops at 0.
    Owned<gcGenericSubscriber> pIndexed = Generic(0);
    pIndexed->OnRemoved(Item(1));
    EXPECT_EQ(pIndexed->m_nCount, 0);
}

TEST_F(SubscriberTest, GenericListWithoutSlotsNumbersEveryIndex)
{
    Owned<gcGenericSubscriber> p = Generic(0);
    // The one added to the index keeps row 0 from being the null item. No item has been added yet,
    // so the indices are not checked against the count.
    for (int i : {0, 1, 50, 100000})
        EXPECT_EQ(p->GetItem(i), Item(static_cast<uint32_t>(i) + 1)) << i;
    EXPECT_EQ(p->GetIndex(Item(51)), 50);
    for (int i = 0; i < 3; ++i)
        p->OnAdded(Item(static_cast<uint32_t>(i) + 1));
    EXPECT_EQ(p->m_nCount, 3) << "no capacity to stop it";
    // There are no values to search or shift here, so a removal only lowers the count.
    p->OnRemoved(Item(2));
    EXPECT_EQ(p->m_nCount, 2);
}

TEST_F(SubscriberTest, BlocksCarryTheCapacityOnly)
{
    Owned<gcGenericSubscriber> p = Generic(3);
    BigEndianBytes expected;
    // The version 2 block holds the base's version 1 block and then the capacity, 3. The values
    // themselves are not written.
    expected.FileHeader().BlockBegin(40, 2).BlockBegin(32, 1).BlockEnd().U32(3).BlockEnd();
    expected.BlockBegin(56, kMarkerBlockVersion).BlockEnd().FileTrailer();
    EXPECT_EQ(Write([&](cFile& file) { p->Write(file); }), expected.Get());

    // A new capacity keeps the values as far as both sizes go.
    Owned<gcGenericSubscriber> pRead = Generic(2);
    // These values are not in the file, so finding 6.0 after the read means that the resize kept
    // it; the third slot is new and starts at 0.0.
    pRead->m_values[0] = 4.0f;
    pRead->m_values[1] = 6.0f;
    ASSERT_TRUE(Read(expected.Get(), *pRead));
    EXPECT_EQ(pRead->m_values.GetSize(), 3);
    EXPECT_EQ(pRead->m_values[1], 6.0f);
    EXPECT_EQ(pRead->m_values[2], 0.0f);

    // Only version 2 with a capacity that can be allocated is read. A refused row must leave the
    // three slots it began with, so nSlotsAfter is 3 there, while a capacity of 0 is valid and
    // empties the list.
    struct Case {
        uint32_t nVersion;
        uint32_t nCapacity;
        bool bRead;
        int nSlotsAfter;
    } const cases[] = {
        {2, 0, true, 0},
        {2, 0xFFFFFFFFu, false, 3}, // negative
        {2, 0x7FFFFFFFu, false, 3}, // more than the pool gives
        {1, 1, false, 3},
        {3, 1, false, 3},
    };
    for (Case const& c : cases) {
        Owned<gcGenericSubscriber> pCase = Generic(3);
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(40, c.nVersion).BlockBegin(32, 1).BlockEnd().U32(c.nCapacity).BlockEnd();
        bytes.BlockBegin(56, kMarkerBlockVersion).BlockEnd().FileTrailer();
        EXPECT_EQ(Read(bytes.Get(), *pCase), c.bRead) << c.nVersion << " " << c.nCapacity;
        EXPECT_EQ(pCase->m_values.GetSize(), c.nSlotsAfter) << c.nVersion << " " << c.nCapacity;
    }

    // A block damaged after the capacity leaves the slots as they were.
    Owned<gcGenericSubscriber> pDamaged = Generic(3);
    BigEndianBytes damaged;
    // The extra word stands where the block should end, so the read fails only after the capacity
    // 5 has been read. The size must still be 3 afterwards, so a new capacity may take effect only
    // once the whole block has been accepted.
    damaged.FileHeader().BlockBegin(40, 2).BlockBegin(32, 1).BlockEnd().U32(5).U32(0xBEBEFEEFu);
    damaged.BlockBegin(56, kMarkerBlockVersion).BlockEnd().FileTrailer();
    m_disc.PutFile(s_pFile, damaged.Get());
    {
        cFile file;
        ASSERT_TRUE(file.Open(s_pFile));
        EXPECT_FALSE(pDamaged->Read(file, &m_pool));
        file.Close(false);
    }
    EXPECT_EQ(pDamaged->m_values.GetSize(), 3);

    // These two store nothing beyond the base's block, since their rows come from the game. No
    // game exists in this fixture, so writing and reading have to work without one.
    for (cType const* pType : {gcSaveGameSubscriber::Type(), gcProfileSubscriber::Type()}) {
        Owned<cBase> pSubscriber(pType->GetNewFunc()(&m_pool, nullptr));
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(36, 1).BlockBegin(32, 1).BlockEnd().BlockEnd();
        bytes.BlockBegin(52, kMarkerBlockVersion).BlockEnd().FileTrailer();
        EXPECT_EQ(Write([&](cFile& file) { pSubscriber->Write(file); }), bytes.Get()) << pType->GetClassName();
        EXPECT_TRUE(Read(bytes.Get(), *pSubscriber));
    }
}

TEST_F(SubscriberTest, CopiesTakeTheListStateAndValues)
{
    Owned<gcGenericSubscriber> p = Generic(2);
    p->OnAdded(FloatItem(2.5f));
    // The copy starts without slots, so it has to take over the capacity as well as the count and
    // the value.
    Owned<gcGenericSubscriber> pCopy = Generic(0);
    pCopy->AssignCopy(p.get());
    EXPECT_EQ(pCopy->m_nCount, 1);
    EXPECT_EQ(Held(*pCopy), (std::vector<float>{2.5f}));
    // Separate storage: a later change to one list does not reach the other.
    EXPECT_NE(pCopy->m_values.GetData(), p->m_values.GetData());
}
