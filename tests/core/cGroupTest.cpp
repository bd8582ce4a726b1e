#include "core/cGroup.h"
#include "core/cLock.h"

#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "core/cTypedGroup.h"
#include "core/cWriteBlock.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kTextures = 11;
constexpr unsigned int kEntities = 141;

std::vector<cObject*> Ring(cGroup const& group)
{
    std::vector<cObject*> members;
    if (cObject* pHead = group.GetMembers()) {
        cObject* p = pHead;
        do {
            members.push_back(p);
            p = p->GetGroupLinks().m_pNext;
        } while (p != pHead);
    }
    return members;
}

// What a lookup must answer: the first member in ring order with the GUID.
cObject* FirstInRing(cGroup const& group, cGUID guid)
{
    for (cObject* p : Ring(group))
        if (p->GetGUID().m_nFirst == guid.m_nFirst && p->GetGUID().m_nSecond == guid.m_nSecond)
            return p;
    return nullptr;
}

// A file of nCount entity records, one after the other, at pPath.
void WriteEntityRecords(char const* pPath, int nCount)
{
    cFile file;
    ASSERT_TRUE(file.Create(pPath));
    TestEntity record(nullptr);
    for (int i = 0; i < nCount; ++i)
        record.Write(file);
    file.Close(false);
}

class GroupTest : public testing::Test {
protected:
    void SetUp() override { m_pFactory = TestFactory::Create(&m_pool, {kTextures, kEntities}); }
    void TearDown() override { delete m_pFactory; }

    cGroup& Textures() const { return *m_pFactory->Group(0); }
    cGroup& Entities() const { return *m_pFactory->Group(1); }

    TestEntity* NewEntity(cMemPool* pPool) { return static_cast<TestEntity*>(TestEntity::New(pPool, nullptr)); }

    cDynamicMemPool m_pool{"GroupTest", 1024 * 1024, 0};
    TestFactory* m_pFactory = nullptr;
};

TEST_F(GroupTest, AddedObjectsJoinTheRingWithTheirFlags)
{
    struct Case {
        bool bInternal;
        bool bPlatform;
        bool bKeep;
        uint16_t nFlags;
    };
    Case const cases[] = {
        {false, false, false, 0},
        {false, true, false, cObject::FLAG_PLATFORM},
        {false, false, true, cObject::FLAG_KEEP},
        {true, false, false, cObject::FLAG_KEEP},
        {true, true, false, cObject::FLAG_PLATFORM | cObject::FLAG_KEEP},
    };
    std::vector<cObject*> added[2];
    uint32_t n = 0;
    for (Case const& c : cases) {
        cGroup& group = c.bInternal ? Entities() : Textures();
        cObject* pObject = c.bInternal ? static_cast<cObject*>(NewEntity(&m_pool))
                                       : static_cast<cObject*>(TestTexture::New(&m_pool, nullptr));
        cGUID const guid(0x100 + ++n, 1);
        ASSERT_TRUE(group.AddObject(pObject, guid, c.bPlatform, c.bKeep));
        added[c.bInternal].push_back(pObject);
        EXPECT_EQ(pObject->GetFlags(), c.nFlags);
        EXPECT_EQ(pObject->GetOwner(), &group);
        EXPECT_EQ(pObject->GetGUID().m_nFirst, guid.m_nFirst);
        EXPECT_EQ(cHandle(pObject).Get(), pObject);
        EXPECT_EQ(group.FindObject(guid), pObject);
    }
    EXPECT_EQ(Ring(Textures()), added[0]);
    EXPECT_EQ(Ring(Entities()), added[1]);
}

TEST_F(GroupTest, CopyTakesTheStateAndTheFlagsUnderANewGUID)
{
    auto* pSource = static_cast<TestTexture*>(TestTexture::New(&m_pool, nullptr));
    ASSERT_TRUE(Textures().AddObject(pSource, cGUID(0x201, 1), true, true));
    pSource->m_nValue = 17;
    pSource->SetFlags(static_cast<uint16_t>(pSource->GetFlags() | cObject::FLAG_MAP_RECORD));

    auto* pCopy = static_cast<TestTexture*>(Textures().CopyObject(pSource, cGUID(0x202, 1), &m_pool));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetType(), TestTexture::Type());
    EXPECT_EQ(pCopy->m_nValue, 17u);
    EXPECT_EQ(pCopy->GetGUID().m_nFirst, 0x202u);
    EXPECT_EQ(pCopy->GetFlags(), cObject::FLAG_PLATFORM | cObject::FLAG_KEEP | cObject::FLAG_MAP_RECORD);
    EXPECT_EQ(Ring(Textures()), (std::vector<cObject*>{pSource, pCopy}));
    // A class without a creation function cannot be copied.
    EXPECT_EQ(Textures().CreateObject(TestTextureBase::Type(), cGUID(0x203, 1), &m_pool, false, false), nullptr);
}

// With every slot of the manager in use a new member is refused and the
// ring stays as it was.
TEST_F(GroupTest, AFullManagerLeavesTheRingAsItWas)
{
    TestEntity* pFirst =
        static_cast<TestEntity*>(Entities().CreateObject(TestEntity::Type(), cGUID(0x301, 1), &m_pool, false, false));
    ASSERT_NE(pFirst, nullptr);
    std::vector<Owned<TestObject>> fillers;
    for (uint32_t i = 0;; ++i) {
        auto pObject = Own(static_cast<TestObject*>(TestObject::New(TestObjectPool(), nullptr)));
        pObject->SetGUID(cGUID(0x7D000000 + i, 0x5EED));
        if (!cManager::Add(pObject.get()))
            break;
        fillers.push_back(std::move(pObject));
    }
    int const nDestroyed = TestEntity::s_nDestroyed;
    EXPECT_EQ(Entities().CreateObject(TestEntity::Type(), cGUID(0x302, 1), &m_pool, false, false), nullptr);
    EXPECT_EQ(TestEntity::s_nDestroyed, nDestroyed + 1);
    auto pRefused = Own(NewEntity(&m_pool));
    EXPECT_FALSE(Entities().AddObject(pRefused.get(), cGUID(0x303, 1), false, false));
    EXPECT_EQ(pRefused->GetHandle(), 0u);
    EXPECT_EQ(Ring(Entities()), (std::vector<cObject*>{pFirst}));
    EXPECT_EQ(Entities().FindObject(cGUID(0x303, 1)), nullptr);
}

// Random additions and deletions over a few GUIDs, many of them repeated:
// every lookup answers the first member in ring order, through the index of
// a group in a pool and along the ring of a group in none.
TEST_F(GroupTest, LookupAnswersTheFirstMemberInRingOrder)
{
    gcEntityGroup unpooled(nullptr);
    cGroup* groups[] = {&Entities(), &unpooled};
    std::mt19937 random(12345);
    std::vector<cObject*> members[2];
    auto guidOf = [](uint32_t n) { return cGUID(0x400 + n, 0x400 - n); };
    for (int step = 0; step < 3000; ++step) {
        uint32_t const nGuid = random() % 40;
        bool const bAdd = members[0].size() < 12 || random() % 3 != 0;
        size_t const nVictim = members[0].empty() ? 0 : random() % members[0].size();
        for (int g = 0; g < 2; ++g) {
            if (bAdd) {
                cObject* pObject = NewEntity(&m_pool);
                ASSERT_TRUE(groups[g]->AddObject(pObject, guidOf(nGuid), false, false));
                members[g].push_back(pObject);
            } else {
                delete members[g][nVictim];
                members[g].erase(members[g].begin() + static_cast<std::ptrdiff_t>(nVictim));
            }
        }
        for (uint32_t n = 0; n < 40; n += 7)
            for (int g = 0; g < 2; ++g)
                ASSERT_EQ(groups[g]->FindObject(guidOf(n)), FirstInRing(*groups[g], guidOf(n)))
                    << "step " << step << " group " << g;
    }
    EXPECT_EQ(Ring(Entities()), members[0]);
}

// The index is taken from the group's pool outside the block of the object
// being loaded: it neither counts in that object's block size nor goes with
// that object when it is deleted.
TEST_F(GroupTest, IndexStaysOutsideTheBlocksOfLoadedObjects)
{
    TestDisc disc;
    WriteEntityRecords("e.bin", 40);
    cFile file;
    ASSERT_TRUE(file.Open("e.bin"));
    std::vector<cObject*> loaded;
    for (uint32_t i = 0; i < 40; ++i) {
        cObject* pObject = m_pFactory->LoadObject(TestEntity::Type(), cGUID(0x500 + i, 1), 4096, &file, false);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetFlags() & cObject::FLAG_NOT_LOADED, 0);
        loaded.push_back(pObject);
    }
    file.Close(false);
    for (cObject* pObject : loaded)
        EXPECT_EQ(pObject->GetBlockSize(), loaded[0]->GetBlockSize());
    // The loads that built the index (the eighth member) and grew it.
    for (size_t i : {32u, 16u, 8u, 7u}) {
        delete loaded[i];
        loaded.erase(loaded.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (cObject* pObject : loaded)
        EXPECT_EQ(Entities().FindObject(pObject->GetGUID()), pObject);
}

// Deleting a group gives every member's storage back to the pool that
// holds it: members loaded in blocks of the group's pool (the whole block
// goes), members made in it without a block, and members made in another
// pool; none stays registered.
TEST_F(GroupTest, DeletingAGroupGivesEachMemberBackToItsOwnPool)
{
    TestDisc disc;
    WriteEntityRecords("e.bin", 10);
    cDynamicMemPool other("GroupTest.other", 256 * 1024, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
        unsigned int const nOtherUsed = other.GetAllocator()->GetUsedSize();
        TestFactory* pFactory = TestFactory::Create(&m_pool, {kEntities});
        ASSERT_NE(pFactory, nullptr);
        cFile file;
        ASSERT_TRUE(file.Open("e.bin"));
        std::vector<cObject*> members;
        for (uint32_t i = 0; i < 10; ++i)
            members.push_back(pFactory->LoadObject(TestEntity::Type(), cGUID(0x700 + i, 3), 4096, &file, false));
        file.Close(false);
        for (uint32_t i = 0; i < 10; ++i) {
            members.push_back(pFactory->CreateObject(TestEntity::Type(), cGUID(0x800 + i, 3), false, 0, false));
            members.push_back(
                pFactory->Group(0)->CreateObject(TestEntity::Type(), cGUID(0x900 + i, 3), &other, false, false));
        }
        for (cObject* pMember : members)
            ASSERT_NE(pMember, nullptr);
        EXPECT_EQ(cMemPool::GetPoolFromPtr(members.back()), &other);
        delete pFactory;
        EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
        EXPECT_EQ(other.GetAllocator()->GetUsedSize(), nOtherUsed);
        for (cObject* pObject = cManager::GetFirst(); pObject; pObject = cManager::GetNext(pObject))
            EXPECT_EQ(std::find(members.begin(), members.end(), pObject), members.end());
    }
}

// A pool reset runs no destructors: the index, in the group's pool, goes
// with it, and nothing of it was taken from elsewhere.
TEST_F(GroupTest, PoolResetTakesTheIndexWithTheGroup)
{
    cDynamicMemPool pool("GroupTest.reset", 512 * 1024, 0);
    cMemAllocator const* pFallback = cMemPool::GetFallbackPool()->GetAllocator();
    unsigned int const nFallbackUsed = pFallback->GetUsedSize();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestFactory* pFactory = TestFactory::Create(&pool, {kEntities});
        std::vector<cObject*> members;
        for (uint32_t i = 0; i < 300; ++i)
            members.push_back(pFactory->CreateObject(TestEntity::Type(), cGUID(0x600 + i, 2), false, 0, false));
        for (uint32_t i = 0; i < 300; ++i)
            ASSERT_EQ(pFactory->Group(0)->FindObject(cGUID(0x600 + i, 2)), members[i]);
        EXPECT_EQ(pFallback->GetUsedSize(), nFallbackUsed);
        // The game unregisters what it releases; the memory goes at once.
        for (cObject* pMember : members)
            cManager::Remove(pMember);
        pool.SetFactory(nullptr);
        pool.GetAllocator()->Reset();
    }
}

// A group whose pool cannot give the index finds its members along the
// ring.
TEST_F(GroupTest, LookupWithoutAnIndexWalksTheRing)
{
    cStaticMemPool tiny("GroupTest.tiny", 1024, 0);
    auto pGroup = Own(static_cast<cGroup*>(gcEntityGroup::New(&tiny, nullptr)));
    ASSERT_NE(pGroup, nullptr);
    while (tiny.GetAllocator()->Malloc(16, 4, __FILE__, __LINE__)) {}
    std::vector<cObject*> members;
    for (uint32_t i = 0; i < 64; ++i) {
        cObject* pObject = NewEntity(&m_pool);
        ASSERT_TRUE(pGroup->AddObject(pObject, cGUID(0x700 + i % 50, 3), false, false));
        members.push_back(pObject);
    }
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(pGroup->FindObject(cGUID(0x700 + i, 3)), members[i]);
    delete members[3];
    EXPECT_EQ(pGroup->FindObject(cGUID(0x703, 3)), members[53]);
}

// Only members kept with the group are written; reading a record keeps
// what it resolves with the group.
TEST_F(GroupTest, RecordHoldsTheKeptMembers)
{
    TestDisc disc;
    FileSettings settings;
    cFile::s_bWriteObjectList = true;
    cObject* pKept = m_pFactory->CreateObject(TestTexture::Type(), cGUID(0x801, 4), false, 0, true);
    ASSERT_NE(m_pFactory->CreateObject(TestTexture::Type(), cGUID(0x802, 4), false, 0, false), nullptr);
    ASSERT_TRUE(pKept->Save());
    cObject* pEntity = m_pFactory->CreateObject(TestEntity::Type(), cGUID(0x803, 4), false, 0, false);
    {
        cFile file;
        ASSERT_TRUE(file.Create("g.bin"));
        Textures().Write(file);
        Entities().Write(file);
        file.Close(false);
    }
    cDynamicMemPool pool("GroupTest.read", 256 * 1024, 0);
    auto pReader = Own(TestFactory::Create(&pool, {kTextures, kEntities}));
    cFile file;
    ASSERT_TRUE(file.Open("g.bin"));
    EXPECT_TRUE(pReader->Group(0)->Read(file, &pool));
    EXPECT_TRUE(pReader->Group(1)->Read(file, &pool));
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);

    std::vector<cObject*> textures = Ring(*pReader->Group(0));
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]->GetGUID().m_nFirst, pKept->GetGUID().m_nFirst);
    EXPECT_EQ(textures[0]->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED);
    std::vector<cObject*> entities = Ring(*pReader->Group(1));
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(entities[0]->GetGUID().m_nFirst, pEntity->GetGUID().m_nFirst);
    EXPECT_EQ(entities[0]->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED);
}

// The loader searches a map's groups through a region's parent chain while
// the main thread creates and removes members of the same group: the ring
// changes and the GUID index is rebuilt (and its old table freed) as the
// group grows, under the searches. A member that stays is found every time.
TEST(GroupThreads, SearchesThroughTheParentWhileMembersComeAndGo)
{
    constexpr uint32_t kMembers = 2000;
    constexpr cGUID kResident{0x5E, 1};
    for (int nRound = 0; nRound < 6; ++nRound) {
        SCOPED_TRACE(nRound);
        cDynamicMemPool mapPool("GroupThreads.map", 2u << 20, 0);
        cDynamicMemPool regionPool("GroupThreads.region", 64u << 10, 0);
        TestFactory* pMap = TestFactory::Create(&mapPool, {kTextures, kEntities});
        TestFactory* pRegion = TestFactory::Create(&regionPool, {kEntities}, pMap);
        cObject* pResident = pMap->CreateObject(TestEntity::Type(), kResident, false, 0, false);
        ASSERT_NE(pResident, nullptr);
        std::atomic<bool> bDone{false};
        std::atomic<int> nMissed{0};
        std::atomic<int> nSearches{0};
        std::thread loader([&] {
            for (uint32_t i = 0; !bDone.load(); ++i) {
                if (pRegion->FindObject(TestEntity::Type(), kResident, true) != pResident)
                    ++nMissed;
                // Members that come and go: found or not, never a stale one.
                // A found member is read under its group's lock, which its
                // deletion waits for: once the lock is released, the pointer
                // FindObject gave is the caller's to guard.
                {
                    cLockRef hold(pMap->GetGroupLock(), true);
                    cObject* pFound = pRegion->FindObject(TestEntity::Type(), cGUID(0x1000 + i % kMembers, 1), true);
                    if (pFound && pFound->GetGUID().m_nFirst != 0x1000 + i % kMembers)
                        ++nMissed;
                }
                ++nSearches;
            }
        });
        std::vector<cObject*> members;
        for (uint32_t i = 0; i < kMembers; ++i) {
            members.push_back(pMap->CreateObject(TestEntity::Type(), cGUID(0x1000 + i, 1), false, 0, false));
            ASSERT_NE(members.back(), nullptr);
            // Every third member goes again at once, the rest at the end.
            if (i % 3 == 2) {
                delete members.back();
                members.pop_back();
            }
        }
        for (cObject* pMember : members)
            delete pMember;
        // The searcher has run meanwhile at least once more.
        for (int nSeen = nSearches.load(); nSearches.load() < nSeen + 2;)
            std::this_thread::yield();
        bDone = true;
        loader.join();
        EXPECT_EQ(nMissed.load(), 0);
        delete pRegion;
        delete pMap;
    }
}

} // namespace
