// The reference walk through factories, groups and the objects that hold
// references, and the clean passes built on its marks.
#include "core/cReferenceWalk.h"

#include "core/cFactory.h"
#include "core/cGroup.h"
#include "core/cMemPool.h"
#include "core/cThread.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr unsigned int kTextures = 11;
constexpr unsigned int kEntities = 141;

class ReferenceWalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pMap = TestFactory::Create(&m_mapPool, {kTextures, kEntities});
        m_pRegion = TestFactory::Create(&m_regionPool, {kTextures, kEntities}, m_pMap);
        m_pMap->AddContained(m_pRegion);
    }
    void TearDown() override
    {
        delete m_pRegion;
        delete m_pMap;
    }

    static TestTexture* Texture(TestFactory* pFactory, uint32_t n)
    {
        return static_cast<TestTexture*>(pFactory->CreateObject(TestTexture::Type(), cGUID(n, 7), false, 0, true));
    }
    static TestEntity* Entity(TestFactory* pFactory, uint32_t n, cObject const* pTexture = nullptr)
    {
        auto* pEntity =
            static_cast<TestEntity*>(pFactory->CreateObject(TestEntity::Type(), cGUID(n, 8), false, 0, false));
        pEntity->m_texture = cHandle(pTexture);
        return pEntity;
    }
    static bool Exists(TestFactory* pFactory, cType const* pType, uint32_t n, uint32_t nSecond = 7)
    {
        return pFactory->FindObject(pType, cGUID(n, nSecond), false) != nullptr;
    }

    cDynamicMemPool m_mapPool{"ReferenceWalkTest.map", 4 * 1024 * 1024, 0};
    cDynamicMemPool m_regionPool{"ReferenceWalkTest.region", 256 * 1024, 0};
    TestFactory* m_pMap = nullptr;
    TestFactory* m_pRegion = nullptr;
};

// A full clean keeps what the internal groups of the factory and of its
// contained factories reach, and the internal members themselves.
TEST_F(ReferenceWalkTest, FullCleanDeletesWhatNothingReaches)
{
    TestTexture* pUsedByMap = Texture(m_pMap, 1);
    Texture(m_pMap, 2);
    TestTexture* pUsedByRegion = Texture(m_pMap, 3);
    Texture(m_pRegion, 4);
    Entity(m_pMap, 11, pUsedByMap);
    Entity(m_pMap, 12);
    Entity(m_pRegion, 13, pUsedByRegion);

    m_pMap->Clean(false);
    EXPECT_TRUE(Exists(m_pMap, TestTexture::Type(), 1));
    EXPECT_FALSE(Exists(m_pMap, TestTexture::Type(), 2));
    EXPECT_TRUE(Exists(m_pMap, TestTexture::Type(), 3));
    EXPECT_FALSE(Exists(m_pRegion, TestTexture::Type(), 4));
    EXPECT_TRUE(Exists(m_pMap, TestEntity::Type(), 11, 8));
    EXPECT_TRUE(Exists(m_pMap, TestEntity::Type(), 12, 8));
    EXPECT_TRUE(Exists(m_pRegion, TestEntity::Type(), 13, 8));
    EXPECT_EQ(pUsedByMap->GetFlags() & cObject::FLAG_REFERENCE_MARKS, 0x0800);
}

// Keeping spares the factory's own groups, never its contained factories.
TEST_F(ReferenceWalkTest, KeepingCleansOnlyTheContainedFactories)
{
    Texture(m_pMap, 1);
    Texture(m_pRegion, 2);
    m_pMap->Clean(true);
    EXPECT_TRUE(Exists(m_pMap, TestTexture::Type(), 1));
    EXPECT_FALSE(Exists(m_pRegion, TestTexture::Type(), 2));
}

// Releasing one user's mark deletes the members that no other user holds;
// every clean starts by clearing all seven marks.
TEST_F(ReferenceWalkTest, ReleasingOneMark)
{
    struct Case {
        uint16_t nMarks;
        bool bStays;
        uint16_t nMarksAfter;
    };
    Case const cases[] = {{0x0400, false, 0}, {0x0C00, true, 0x0800}, {0x0000, false, 0}, {0x8200, true, 0x8200}};
    std::vector<TestTexture*> textures;
    for (uint32_t i = 0; i < 4; ++i) {
        textures.push_back(Texture(m_pMap, 20 + i));
        textures[i]->SetFlags(static_cast<uint16_t>(textures[i]->GetFlags() | cases[i].nMarks));
    }
    TestEntity* pUnmarked = Entity(m_pMap, 30);
    EXPECT_TRUE(m_pMap->CleanGroups(0x0400, false));
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(Exists(m_pMap, TestTexture::Type(), 20 + i), cases[i].bStays);
        if (cases[i].bStays) {
            EXPECT_EQ(textures[i]->GetFlags() & cObject::FLAG_REFERENCE_MARKS, cases[i].nMarksAfter);
        }
    }
    EXPECT_TRUE(Exists(m_pMap, TestEntity::Type(), 30, 8));

    // With keep, marks stay and nothing goes.
    textures[1]->SetFlags(static_cast<uint16_t>(textures[1]->GetFlags() | 0x0400));
    EXPECT_TRUE(m_pMap->CleanGroups(0x0C00, true));
    EXPECT_EQ(textures[1]->GetFlags() & cObject::FLAG_REFERENCE_MARKS, 0x0C00);
    m_pMap->ClearVisitedReferences(0xFFFFFFFF);
    EXPECT_EQ(textures[1]->GetFlags(), cObject::FLAG_KEEP);
    EXPECT_EQ(pUnmarked->GetFlags(), cObject::FLAG_KEEP);
}

using Visit = std::pair<cBase const*, cBase const*>;

void Record(cBase* pFrom, cBase* pTo, void* pData)
{
    static_cast<std::vector<Visit>*>(pData)->emplace_back(pFrom, pTo);
}

// Every reference is reported to the visitor; each object is walked once
// per mask, so a cycle ends at the first object met twice.
TEST_F(ReferenceWalkTest, VisitorMeetsEveryReferenceAndEachObjectOnce)
{
    TestTexture* pTexture = Texture(m_pMap, 1);
    TestEntity* pFirst = Entity(m_pMap, 11, pTexture);
    TestEntity* pSecond = Entity(m_pMap, 12);
    pFirst->m_other = cHandle(pSecond);
    pSecond->m_other = cHandle(pFirst);
    cGroup* pTextures = m_pMap->Group(0);
    cGroup* pEntities = m_pMap->Group(1);
    std::vector<Visit> const expected = {
        {nullptr, m_pMap},  {m_pMap, pTextures}, {pTextures, pTexture}, {m_pMap, pEntities},  {pEntities, pFirst},
        {pFirst, pTexture}, {pFirst, pSecond},   {pSecond, pFirst},     {pEntities, pSecond},
    };
    for (unsigned int nMask : {0x1000u, 0x2000u}) {
        SCOPED_TRACE(nMask);
        std::vector<Visit> visits;
        m_pMap->VisitReferences(nMask, nullptr, Record, &visits, 0);
        EXPECT_EQ(visits, expected);
        EXPECT_EQ(pSecond->GetFlags() & cObject::FLAG_REFERENCE_MARKS, nMask == 0x1000u ? 0x1000 : 0x3000);
    }
    // In a marking pass for cleaning, members of external groups are no
    // roots: the texture is reached through the entity only.
    std::vector<Visit> visits;
    m_pMap->VisitReferences(0x4000, nullptr, Record, &visits, s_nWalkForClean);
    EXPECT_EQ(visits,
              (std::vector<Visit>{{nullptr, m_pMap},
                                  {m_pMap, pTextures},
                                  {m_pMap, pEntities},
                                  {pEntities, pFirst},
                                  {pFirst, pTexture},
                                  {pFirst, pSecond},
                                  {pSecond, pFirst},
                                  {pEntities, pSecond}}));
}

// Only bits inside the reference marks are set or cleared, whatever the
// mask.
TEST_F(ReferenceWalkTest, MasksTouchOnlyTheReferenceMarks)
{
    TestEntity* pEntity = Entity(m_pMap, 11);
    pEntity->SetFlags(static_cast<uint16_t>(pEntity->GetFlags() | cObject::FLAG_LOADED));
    m_pMap->VisitReferences(0xFFFFFFFF, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(pEntity->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED | cObject::FLAG_REFERENCE_MARKS);
    m_pMap->ClearVisitedReferences(0x01FF | 0x0200);
    EXPECT_EQ(pEntity->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED | 0xFC00);
}

// The walk is recursive: a chain of references as long as the manager
// allows is walked on a thread like the loader, which holds the depth.
class WalkThread : public cThread {
public:
    explicit WalkThread(cFactory* pFactory) : cThread(THREAD_PRIORITY_LOW, 0x8000, nullptr, 0), m_pFactory(pFactory) {}
    void Run() override { m_pFactory->MarkForClean(0x0800); }

private:
    cFactory* m_pFactory;
};

TEST_F(ReferenceWalkTest, LongChainIsWalkedOnAThread)
{
    constexpr uint32_t kLength = 8000;
    std::vector<TestEntity*> chain;
    for (uint32_t i = 0; i < kLength; ++i) {
        chain.push_back(Entity(m_pMap, 1000 + i));
        ASSERT_NE(chain.back(), nullptr) << i;
        if (i > 0)
            chain[i - 1]->m_other = cHandle(chain[i]);
    }
    WalkThread thread(m_pMap);
    thread.Start();
    thread.WaitForFinish();
    for (TestEntity* pEntity : chain)
        ASSERT_EQ(pEntity->GetFlags() & cObject::FLAG_REFERENCE_MARKS, 0x0800);
}

} // namespace
