// Room instances: their block, linking themselves and their environment to
// their room when read, unlinking when deleted, and copies.
#include "game/gcRoomInstance.h"

#include "core/cMemPool.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/game/GameEventProbe.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "world/eRoom.h"
#include "world/eRoomEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Checks how a room instance is stored and how it ties itself to its room. The fixture builds a
// factory for rooms, environments and room instances, and the tests create their objects through
// it. An instance holds handles to a room and an environment, while the room points back at the
// instance; Reset, which a read also brings about, sets that pointer, and deleting the instance
// clears it. Byte layouts are compared with a file spelled out by hand, and links are followed
// through reading, deletion and copying.
constexpr unsigned int kRooms = 541;
constexpr unsigned int kRoomEnvironments = 566;
// The id handed to the factory, not that of gcRoomInstance itself, which is 544. The region's list
// of group ids has 545 and 566 as well.
constexpr unsigned int kRoomInstances = 545;

class RoomInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pFactory.reset(TestFactory::Create(&m_pool, {kRooms, kRoomEnvironments, kRoomInstances}));
        ASSERT_NE(m_pFactory, nullptr);
    }

    template <class T>
    T* Create(uint32_t nFirst)
    {
        // The cast is unchecked; it holds because the type asked for is that of T. Callers vary
        // nFirst, as the second GUID word is fixed at 1.
        return static_cast<T*>(m_pFactory->CreateObject(T::Type(), cGUID(nFirst, 1), false, 0, false));
    }
    // Instances use the 0x51 range, clear of the rooms at 0x52 and the environments at 0x53.
    gcRoomInstance* Instance(uint32_t n) { return Create<gcRoomInstance>(0x51000000u + n); }
    bool Read(std::vector<uint8_t> const& bytes, gcRoomInstance& instance, unsigned int* pEnd = nullptr)
    {
        return ReadRecordFile(m_disc, bytes, instance, pEnd, &m_pool);
    }
    static int Count(gcEvent const& event)
    {
        int n = 0;
        for (gcExpression const* p = event.GetActions().GetFirst(); p; p = p->GetNext())
            ++n;
        return n;
    }

    TestDisc m_disc;
    // Declared before the factory that is created in it: members are destroyed in reverse order,
    // so the factory goes first.
    cDynamicMemPool m_pool{"Room instances", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
};

std::vector<uint8_t> SpelledInstance(uint32_t nVersion)
{
    // Both handles are null and the events differ only in their second GUID word, 1 and 2, so
    // events read in the wrong order would be noticed.
    return SpelledFile()
        .Block(nVersion,
               [](SpelledFile& b) { b.UnnamedObject().NoHandle().NoHandle().EmptyEvent(0xE0, 1).EmptyEvent(0xE0, 2); })
        .Done();
}

} // namespace

TEST_F(RoomInstanceTest, RegistersUnderItsIdInItsGroup)
{
    EXPECT_EQ(gcRoomInstance::Type()->GetTypeId(), 544u);
    EXPECT_EQ(gcRoomInstance::Type()->GetParentType(), cObject::Type());
    EXPECT_STREQ(gcRoomInstance::Type()->GetDataDir(), "RoomInstances");
    EXPECT_STREQ(gcRoomInstance::Type()->GetFileExt(), "rmi");
    EXPECT_EQ(gcRoomInstance::Type()->GetFlags(), 2u);
    EXPECT_EQ(gcRoomInstanceGroup(nullptr).GetManagedType(), gcRoomInstance::Type());
    gcRoomInstance* pInstance = Instance(1);
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->m_room.m_nHandle, 0u);
    EXPECT_EQ(pInstance->m_firstEvent.GetEventName(), nullptr);
    EXPECT_EQ(pInstance->m_secondEvent.GetOwner(), pInstance);
}

TEST_F(RoomInstanceTest, ItsBlockHoldsTheObjectBothHandlesAndBothEvents)
{
    std::vector<uint8_t> const bytes = SpelledInstance(1);
    gcRoomInstance* pInstance = Instance(1);
    unsigned int nEnd = 0;
    ASSERT_TRUE(Read(bytes, *pInstance, &nEnd));
    // The read ends behind the block, with the file's 4-byte trailer left over.
    EXPECT_EQ(nEnd, bytes.size() - 4);
    EXPECT_EQ(pInstance->m_firstEvent.GetGUID(), cGUID(0xE0, 1));
    EXPECT_EQ(pInstance->m_secondEvent.GetGUID(), cGUID(0xE0, 2));
    // Writing the instance again must give the same bytes, so neither direction can drop or
    // reorder a field unnoticed.
    EXPECT_EQ(WriteRecordFile(m_disc, *pInstance), bytes);

    // The versions on either side of 1. Both are refused, yet the block is skipped whole, so a
    // reader could go on behind it.
    for (uint32_t nVersion : {0u, 2u}) {
        std::vector<uint8_t> const other = SpelledInstance(nVersion);
        EXPECT_FALSE(Read(other, *pInstance, &nEnd)) << nVersion;
        EXPECT_EQ(nEnd, other.size() - 4) << nVersion;
    }
}

TEST_F(RoomInstanceTest, ReadingLinksTheRoomWhichKeepsItsEnvironmentAfterTheInstance)
{
    eRoom* pRoom = Create<eRoom>(0x52000001);
    auto* pEnvironment = Create<eRoomEnvironment>(0x53000001);
    ASSERT_NE(pRoom, nullptr);
    ASSERT_NE(pEnvironment, nullptr);
    gcRoomInstance* pSource = Instance(1);
    pSource->m_room = cHandleT<eRoom>(pRoom);
    pSource->m_environment = cHandleT<eRoomEnvironment>(pEnvironment);
    // Written while nothing is linked; setting the handles alone does not touch the room.
    std::vector<uint8_t> const written = WriteRecordFile(m_disc, *pSource);
    EXPECT_EQ(pRoom->m_pRoomInstance, nullptr) << "nothing links before a Reset";

    // A second instance reads the first one's file, so the room's pointer shows which of the two
    // was linked.
    gcRoomInstance* pRead = Instance(2);
    ASSERT_TRUE(Read(written, *pRead));
    EXPECT_EQ(pRead->m_room.Get(), pRoom);
    EXPECT_EQ(pRoom->m_pRoomInstance, pRead);
    EXPECT_EQ(pRoom->m_environment.Get(), pEnvironment);
    EXPECT_EQ(pRoom->GetEnvironment(false), pEnvironment);

    // Deletion takes back the room's pointer to the instance but not the environment, which the
    // room now holds through a handle of its own.
    delete pRead;
    EXPECT_EQ(pRoom->m_pRoomInstance, nullptr);
    EXPECT_EQ(pRoom->m_environment.Get(), pEnvironment);
}

TEST_F(RoomInstanceTest, ARoomThatDoesNotResolveIsLeftAlone)
{
    eRoom* pRoom = Create<eRoom>(0x52000001);
    gcRoomInstance* pInstance = Instance(1);
    pInstance->m_room = cHandleT<eRoom>(pRoom);
    pInstance->Reset(&m_pool, false);
    ASSERT_EQ(pRoom->m_pRoomInstance, pInstance);
    // The room goes first, while the instance is still linked to it. Its handle must then resolve
    // to nothing, or the calls below would write into freed memory.
    delete pRoom;
    // Neither a Reset nor the instance's end reaches the deleted room.
    pInstance->Reset(&m_pool, false);
    delete pInstance;
}

TEST_F(RoomInstanceTest, ACopyTakesTheHandlesAndOwnActionsAndLeavesTheOriginalLinked)
{
    eRoom* pRoom = Create<eRoom>(0x52000001);
    gcRoomInstance* pSource = Instance(1);
    pSource->m_room = cHandleT<eRoom>(pRoom);
    pSource->Reset(&m_pool, false);
    AppendStatement(pSource->m_secondEvent.GetActions(), new (&m_pool) gcTestEventProbe(pSource));
    gcRoomInstance* pCopy = Instance(2);
    // The copy starts with an action that its source lacks, to show that copying replaces the list
    // and does not add to it.
    AppendStatement(pCopy->m_firstEvent.GetActions(), new (&m_pool) gcTestEventProbe(pCopy));
    pCopy->AssignCopy(pSource);
    EXPECT_EQ(pCopy->m_room.Get(), pRoom);
    EXPECT_EQ(Count(pCopy->m_firstEvent), 0);
    ASSERT_EQ(Count(pCopy->m_secondEvent), 1);
    // Different statement objects, so that deleting the copy cannot take the source's action with
    // it.
    EXPECT_NE(pCopy->m_secondEvent.GetActions().GetFirst(), pSource->m_secondEvent.GetActions().GetFirst());
    // The copy has the same room handle, but the room points at the source. The copy's end must
    // therefore leave that pointer as it is.
    delete pCopy;
    EXPECT_EQ(pRoom->m_pRoomInstance, pSource);
    EXPECT_EQ(Count(pSource->m_secondEvent), 1);
}
