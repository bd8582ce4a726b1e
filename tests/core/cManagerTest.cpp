#include "core/cManager.h"

#include "core/cHandle.h"
#include "core/cMemPool.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// GUIDs whose keys no other test uses: a first word from 0x7E000000 up.
cGUID UniqueGuid(uint32_t n) { return cGUID(0x7E000000 + n, 0x00C0FFEE); }

TestObject* MakeObject(cMemPool* pPool, cGUID const& guid)
{
    TestObject* pObject = static_cast<TestObject*>(TestObject::New(pPool, nullptr));
    EXPECT_NE(pObject, nullptr);
    pObject->SetGUID(guid);
    return pObject;
}

uint32_t SlotOf(cObject const* pObject) { return pObject->GetHandle() & 0xFFFF; }

int CountRegistered()
{
    int n = 0;
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p))
        ++n;
    return n;
}

// Fills the object manager's table with objects of its own; whatever was
// registered before stays.
class FullManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_nBefore = CountRegistered();
        for (uint32_t i = 0;; ++i) {
            TestObject* pObject = MakeObject(TestObjectPool(), UniqueGuid(i));
            if (!cManager::Add(pObject)) {
                m_pRefused = pObject;
                break;
            }
            m_objects.push_back(pObject);
        }
    }
    void TearDown() override
    {
        for (TestObject* pObject : m_objects)
            delete pObject;
        delete m_pRefused;
    }

    // Deletes one of the objects filling the table; returns its slot.
    uint32_t Free(size_t nIndex)
    {
        uint32_t const nSlot = SlotOf(m_objects[nIndex]);
        delete m_objects[nIndex];
        m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(nIndex));
        return nSlot;
    }
    // Registers a new object, which the fixture then owns.
    TestObject* Register()
    {
        TestObject* pObject = MakeObject(TestObjectPool(), UniqueGuid(0x10000 + m_nExtra++));
        EXPECT_TRUE(cManager::Add(pObject));
        m_objects.push_back(pObject);
        return pObject;
    }
    // The index of the fixture's object in a slot.
    size_t IndexInSlot(uint32_t nSlot) const
    {
        auto it =
            std::find_if(m_objects.begin(), m_objects.end(), [&](TestObject const* p) { return SlotOf(p) == nSlot; });
        EXPECT_NE(it, m_objects.end()) << "slot " << nSlot << " is not the test's";
        return static_cast<size_t>(it - m_objects.begin());
    }

    int m_nBefore = 0;
    std::vector<TestObject*> m_objects;
    TestObject* m_pRefused = nullptr;
    uint32_t m_nExtra = 0;
};

TEST_F(FullManagerTest, TheObjectPastTheLastSlotIsRefused)
{
    // Started from an empty manager, the refused object is the 8,193rd.
    EXPECT_EQ(m_nBefore + static_cast<int>(m_objects.size()), 8192);
    ASSERT_NE(m_pRefused, nullptr);
    EXPECT_EQ(m_pRefused->GetHandle(), 0u);
    EXPECT_EQ(cManager::Find(cObjectKey(m_pRefused->GetGUID())), nullptr);
    EXPECT_FALSE(cManager::Add(m_pRefused));
    EXPECT_EQ(m_pRefused->GetHandle(), 0u);
}

TEST_F(FullManagerTest, HandlesHaveOddTagsAndTheWalkFollowsTheSlots)
{
    std::vector<bool> seen(cManager::s_nNumSlots);
    for (TestObject const* pObject : m_objects) {
        uint32_t const nHandle = pObject->GetHandle();
        EXPECT_EQ((nHandle >> 16) & 1, 1u) << std::hex << nHandle;
        uint32_t const nSlot = nHandle & 0xFFFF;
        ASSERT_LT(nSlot, 8192u);
        EXPECT_FALSE(seen[nSlot]) << "slot " << nSlot << " given twice";
        seen[nSlot] = true;
        EXPECT_EQ(cHandle(pObject).Get(), pObject);
        EXPECT_EQ(cManager::Find(cObjectKey(pObject->GetGUID())), pObject);
    }
    int nWalked = 0;
    int nLastSlot = -1;
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p)) {
        EXPECT_GT(static_cast<int>(SlotOf(p)), nLastSlot);
        nLastSlot = static_cast<int>(SlotOf(p));
        ++nWalked;
    }
    EXPECT_EQ(nWalked, 8192);
    EXPECT_EQ(nLastSlot, 8191);
}

TEST_F(FullManagerTest, AFreedSlotIsTakenWhereverTheSearchStands)
{
    uint32_t const nSlot = Free(IndexInSlot(5));
    ASSERT_EQ(nSlot, 5u);
    ASSERT_TRUE(cManager::Add(m_pRefused));
    EXPECT_EQ(SlotOf(m_pRefused), 5u);
    m_objects.push_back(m_pRefused);
    m_pRefused = nullptr;
}

TEST_F(FullManagerTest, TheSearchResumesAfterTheLastSlotTaken)
{
    // With slot a the only free one, a new object takes it and the search
    // moves on to a + 1.
    uint32_t const a = 100;
    Free(IndexInSlot(a));
    TestObject* pFirst = Register();
    ASSERT_EQ(SlotOf(pFirst), a);
    // Freeing a again and a + 1: the next object gets a + 1, not a...
    Free(m_objects.size() - 1);
    Free(IndexInSlot(a + 1));
    EXPECT_EQ(SlotOf(Register()), a + 1);
    // ...and only when nothing is free from there to the last slot does the
    // search start again from 0 and find a.
    EXPECT_EQ(SlotOf(Register()), a);
    EXPECT_FALSE(cManager::Add(m_pRefused));
}

TEST_F(FullManagerTest, AStaleHandleResolvesToNothingOnceItsSlotIsReused)
{
    size_t const nIndex = IndexInSlot(4000);
    cHandle const stale(m_objects[nIndex]);
    Free(nIndex);
    EXPECT_EQ(stale.Get(), nullptr);
    EXPECT_EQ(stale.operator->(), nullptr);
    TestObject* pNewer = Register();
    ASSERT_EQ(SlotOf(pNewer), 4000u);
    // Tags are random: in the rare case that the new one repeats the old,
    // take the slot once more.
    while (pNewer->GetHandle() == stale.m_nHandle) {
        Free(m_objects.size() - 1);
        pNewer = Register();
    }
    EXPECT_EQ(stale.Get(), nullptr);
    EXPECT_EQ(stale.operator->(), pNewer);
    EXPECT_STREQ(stale.GetName(), "[???]");
    EXPECT_EQ(cHandle(pNewer).Get(), pNewer);
}

class ManagerTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (TestObject* pObject : m_objects)
            delete pObject;
    }
    TestObject* Register(cGUID const& guid)
    {
        TestObject* pObject = MakeObject(TestObjectPool(), guid);
        EXPECT_TRUE(cManager::Add(pObject));
        m_objects.push_back(pObject);
        return pObject;
    }
    void Delete(TestObject* pObject)
    {
        m_objects.erase(std::find(m_objects.begin(), m_objects.end(), pObject));
        delete pObject;
    }

    std::vector<TestObject*> m_objects;
};

TEST_F(ManagerTest, FindReturnsTheFirstRegisteredOfEqualKeys)
{
    uint32_t const nKey = 0x5A5A1300;
    cObjectKey const key(cGUID(nKey, 0));
    // Same bin (low byte 0x00), another key: it becomes the bin's head.
    TestObject* pOther = Register(cGUID(0x5A5A2300, 0));
    TestObject* pA = Register(cGUID(1, nKey ^ 1));
    TestObject* pB = Register(cGUID(nKey ^ 2, 2));
    TestObject* pC = Register(cGUID(nKey, 0));
    EXPECT_EQ(cManager::Find(key), pA);
    EXPECT_EQ(cManager::Find(cObjectKey(pOther->GetGUID())), pOther);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x5A5A3300, 0))), nullptr);

    Delete(pOther); // the head of the bin
    EXPECT_EQ(cManager::Find(key), pA);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x5A5A2300, 0))), nullptr);
    Delete(pA);
    EXPECT_EQ(cManager::Find(key), pB);
    Delete(pC);
    EXPECT_EQ(cManager::Find(key), pB);
    Delete(pB); // the bin's last object
    EXPECT_EQ(cManager::Find(key), nullptr);
    TestObject* pD = Register(cGUID(nKey ^ 4, 4));
    EXPECT_EQ(cManager::Find(key), pD);
}

TEST_F(ManagerTest, KeyZeroFindsNothing)
{
    Register(cGUID(0x5A5A0042, 0x5A5A0042)); // equal words: key 0
    EXPECT_EQ(cManager::Find(cObjectKey()), nullptr);
}

TEST_F(ManagerTest, RemoveFreesOnlyTheObjectsOwnSlot)
{
    TestObject* pObject = Register(cGUID(0x5A5A0050, 1));
    uint32_t const nHandle = pObject->GetHandle();
    cManager::Remove(pObject);
    // The object keeps its handle value; a second Remove (here from the
    // destructor) leaves the slot's next occupant alone.
    EXPECT_EQ(pObject->GetHandle(), nHandle);
    EXPECT_EQ(cHandle(pObject).Get(), nullptr);
    EXPECT_EQ(cManager::Find(cObjectKey(pObject->GetGUID())), nullptr);
    TestObject* pOther = Register(cGUID(0x5A5A0051, 1));
    cManager::Remove(pObject);
    EXPECT_EQ(cHandle(pOther).Get(), pOther);
    EXPECT_EQ(cManager::Find(cObjectKey(pOther->GetGUID())), pOther);
}

// The loader thread registers and unregisters objects while another thread
// resolves handles without a lock: a handle resolves to its own object or to
// nothing, never to another one, and live handles always resolve. Objects
// are deleted only after both threads are done.
TEST(cManagerThreadTest, ResolutionRacingRegistrationNeverYieldsAnotherObject)
{
    cDynamicMemPool pool("Manager race", 16u << 20, cMemAllocator::FLAG_THREAD_SAFE);
    constexpr int kStable = 64;
    constexpr int kChurn = 60000;
    constexpr int kWindow = 256;
    // Deleted when the test ends, after the loader thread has been joined.
    std::vector<Owned<TestObject>> stable;
    for (int i = 0; i < kStable; ++i) {
        stable.push_back(Own(MakeObject(&pool, UniqueGuid(0x20000 + i))));
        ASSERT_TRUE(cManager::Add(stable.back().get()));
    }
    std::vector<Owned<TestObject>> churn;
    for (int i = 0; i < kChurn; ++i)
        churn.push_back(Own(MakeObject(&pool, UniqueGuid(0x30000 + i))));
    std::vector<std::atomic<uint32_t>> published(kChurn);
    std::atomic<int> nPublished{0};
    std::atomic<bool> bDone{false};

    std::thread loader([&] {
        for (int i = 0; i < kChurn; ++i) {
            cManager::Add(churn[i].get());
            published[i].store(churn[i]->GetHandle(), std::memory_order_release);
            nPublished.store(i + 1, std::memory_order_release);
            if (i >= kWindow)
                cManager::Remove(churn[i - kWindow].get());
        }
        bDone.store(true);
    });

    int nWrong = 0;
    int nStableLost = 0;
    uint32_t nProbe = 1;
    while (!bDone.load()) {
        int const n = nPublished.load(std::memory_order_acquire);
        for (int k = 0; k < 64 && n > 0; ++k) {
            nProbe = nProbe * 1664525u + 1013904223u;
            uint32_t const nHandle = published[nProbe % n].load(std::memory_order_acquire);
            cHandle handle;
            handle.m_nHandle = nHandle;
            cObject const* pObject = handle.Get();
            if (pObject && pObject->GetHandle() != nHandle)
                ++nWrong;
        }
        TestObject const* pStable = stable[nProbe % kStable].get();
        if (cHandle(pStable).Get() != pStable)
            ++nStableLost;
    }
    loader.join();
    EXPECT_EQ(nWrong, 0);
    EXPECT_EQ(nStableLost, 0);
}

} // namespace
