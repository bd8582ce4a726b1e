#include "core/cFactory.h"

#include "core/cDynamicMemAllocator.h"
#include "core/cFile.h"
#include "core/cGroup.h"
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cStr.h"
#include "core/cWriteBlock.h"
#include "sdk/dvd.h"
#include "tests/fixtures/AssertCatcher.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/core/TestResources.h"
#include "tests/fixtures/TestObjects.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr unsigned int kTextures = 11;
constexpr unsigned int kPoints = 68;
constexpr unsigned int kEntities = 141;

cName MakeName(char const* pText)
{
    cName name;
    name.Set("%s", pText);
    return name;
}

int CountRegistered()
{
    int n = 0;
    for (cObject* p = cManager::GetFirst(); p; p = cManager::GetNext(p))
        ++n;
    return n;
}

std::vector<uint32_t> GuidsOf(cGroup const* pGroup)
{
    std::vector<uint32_t> guids;
    if (cObject* pHead = pGroup ? pGroup->GetMembers() : nullptr) {
        cObject* p = pHead;
        do {
            guids.push_back(p->GetGUID().m_nFirst);
            p = p->GetGroupLinks().m_pNext;
        } while (p != pHead);
    }
    return guids;
}

TestEntity* AddEntity(cFactory* pFactory, cGUID guid, uint32_t nValue = 0)
{
    auto* pEntity = static_cast<TestEntity*>(pFactory->CreateObject(TestEntity::Type(), guid, false, 0, false));
    EXPECT_NE(pEntity, nullptr);
    if (pEntity)
        pEntity->m_nValue = nValue;
    return pEntity;
}

TestTexture* AddTexture(cFactory* pFactory, cGUID guid, uint32_t nValue = 0)
{
    auto* pTexture = static_cast<TestTexture*>(pFactory->CreateObject(TestTexture::Type(), guid, false, 0, true));
    EXPECT_NE(pTexture, nullptr);
    if (pTexture)
        pTexture->m_nValue = nValue;
    return pTexture;
}

class FactoryTest : public testing::Test {
protected:
    FileSettings m_settings;
    TestDisc m_disc;
    cDynamicMemPool m_pool{"FactoryTest", 1024 * 1024, 0};
    cDynamicMemPool m_otherPool{"FactoryTest.other", 1024 * 1024, 0};
};

// The group of a class or of a class it derives from, here or, when the
// factory allows it, in a parent; objects are found in parents either way.
TEST_F(FactoryTest, GroupsAndObjectsOfParentFactories)
{
    auto pMap = Own(TestFactory::Create(&m_pool, {kTextures, kEntities}));
    auto pRegion = Own(TestFactory::Create(&m_otherPool, {kEntities}, pMap.get()));
    EXPECT_EQ(pRegion->GetParentFactory(), pMap.get());
    EXPECT_EQ(cFactory::GetParentFactory(pMap->Group(0)), pMap.get());
    EXPECT_EQ(pMap->GetParentFactory(), nullptr);

    EXPECT_EQ(pMap->FindGroup(TestTexture::Type()), pMap->Group(0));
    EXPECT_EQ(pMap->FindGroup(TestTextureBase::Type()), pMap->Group(0));
    EXPECT_EQ(pMap->FindGroup(TestObject::Type()), nullptr);
    EXPECT_EQ(pMap->FindGroup(nullptr), nullptr);
    EXPECT_EQ(pRegion->FindGroup(TestEntity::Type()), pRegion->Group(0));
    EXPECT_EQ(pRegion->FindGroup(TestTexture::Type()), nullptr);

    TestTexture* pTexture = AddTexture(pMap.get(), cGUID(0x11, 1));
    EXPECT_EQ(pRegion->CreateObject(TestTexture::Type(), cGUID(0x12, 1), false, 0, false), nullptr);
    EXPECT_EQ(pRegion->FindObject(TestTexture::Type(), cGUID(0x11, 1), true), pTexture);
    EXPECT_EQ(pRegion->FindObject(TestTexture::Type(), cGUID(0x11, 1), false), nullptr);

    pRegion->m_bAllowParentCreate = true;
    EXPECT_EQ(pRegion->FindGroup(TestTexture::Type()), pMap->Group(0));
    cObject* pCreated = pRegion->CreateObject(TestTexture::Type(), cGUID(0x12, 1), false, 0, false);
    ASSERT_NE(pCreated, nullptr);
    EXPECT_EQ(pCreated->GetOwner(), pMap->Group(0));
    EXPECT_EQ(pCreated->GetFlags() & (cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED), 0);
}

// What a load leaves on the object: FLAG_LOADED always, FLAG_NOT_LOADED
// when its data could not be read, from its own file or from the record in
// the file being read.
TEST_F(FactoryTest, LoadObjectRecordsTheOutcome)
{
    auto pWriter = Own(TestFactory::Create(&m_otherPool, {kTextures, kEntities}));
    AddTexture(pWriter.get(), cGUID(0x21, 1), 5)->Save();
    {
        TestEntity record(nullptr);
        record.m_nValue = 9;
        cFile file;
        ASSERT_TRUE(file.Create("e.bin"));
        record.Write(file);
        file.Close(false);
    }
    pWriter.reset();
    std::vector<uint8_t> const good = m_disc.GetFile("e.bin");
    std::vector<uint8_t> badVersion = good;
    badVersion[19] = 9;
    std::vector<uint8_t> badMarker = good;
    badMarker[good.size() - 8] = 0;

    struct Case {
        char const* pWhat;
        cType const* pType;
        cGUID guid;
        std::vector<uint8_t> const* pFile;
        uint16_t nFlags;
        uint32_t nValue;
    };
    Case const cases[] = {
        {"own file", TestTexture::Type(), cGUID(0x21, 1), nullptr, cObject::FLAG_LOADED, 5},
        {"own file missing", TestTexture::Type(), cGUID(0x22, 1), nullptr,
         cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED, 0},
        {"inline record", TestEntity::Type(), cGUID(0x23, 1), &good, cObject::FLAG_LOADED, 9},
        {"inline record of another version", TestEntity::Type(), cGUID(0x24, 1), &badVersion,
         cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED, 0},
        {"inline record damaged", TestEntity::Type(), cGUID(0x25, 1), &badMarker,
         cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED, 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        auto pFactory = Own(TestFactory::Create(&m_pool, {kTextures, kEntities}));
        cFile file;
        if (c.pFile) {
            m_disc.PutFile("e.bin", *c.pFile);
            ASSERT_TRUE(file.Open("e.bin"));
        }
        cObject* pObject = pFactory->LoadObject(c.pType, c.guid, 512, c.pFile ? &file : nullptr, false);
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetFlags() & ~cObject::FLAG_KEEP, c.nFlags);
        EXPECT_GT(pObject->GetBlockSize(), 0u);
        EXPECT_EQ(pFactory->FindObject(c.pType, c.guid, false), pObject);
        if (auto* pTexture = dcast<TestTexture*>(pObject)) {
            EXPECT_EQ(pTexture->m_nValue, c.nValue);
        }
        if (auto* pEntity = dcast<TestEntity*>(pObject)) {
            EXPECT_EQ(pEntity->m_nValue, c.nValue);
        }
        file.Close(false);
        pFactory.reset();
    }
    // An internal class without a file has no record to read: a caller's
    // error, and a failed load.
    auto pFactory = Own(TestFactory::Create(&m_pool, {kEntities}));
    AssertCatcher asserts;
    cObject* pObject = pFactory->LoadObject(TestEntity::Type(), cGUID(0x40, 1), 0, nullptr, false);
    EXPECT_EQ(asserts.Count(), 1);
    ASSERT_NE(pObject, nullptr);
    EXPECT_NE(pObject->GetFlags() & cObject::FLAG_NOT_LOADED, 0);
    EXPECT_EQ(pFactory->LoadObject(TestTexture::Type(), cGUID(0x41, 1), 0, nullptr, false), nullptr);
}

// A factory record of another version is refused and passed over.
TEST_F(FactoryTest, FactoryRecordOfAnotherVersionIsPassedOver)
{
    BigEndianBytes bytes;
    bytes.FileHeader().BlockBegin(24, 2).U32(0x12345678).BlockEnd().U32(0x5EE5EE5E);
    m_disc.PutFile("f.bin", bytes);
    auto pFactory = Own(TestFactory::Create(&m_pool, {kEntities}));
    cFile file;
    ASSERT_TRUE(file.Open("f.bin"));
    EXPECT_FALSE(pFactory->cFactory::Read(file, &m_pool));
    EXPECT_EQ(file.GetCurrentPos(), 28u);
    EXPECT_FALSE(file.HasFailed());
    file.Close(false);
}

TEST_F(FactoryTest, DeleteGroupsClearsEverySlot)
{
    auto pFactory = Own(TestFactory::Create(&m_pool, {kTextures, 0, kEntities}));
    AddEntity(pFactory.get(), cGUID(0x51, 1));
    int const nDestroyed = TestEntity::s_nDestroyed;
    pFactory->DeleteGroups();
    EXPECT_EQ(TestEntity::s_nDestroyed, nDestroyed + 1);
    int nCount = 0;
    cGroup** ppGroups = pFactory->GetGroups(&nCount);
    ASSERT_EQ(nCount, 3);
    for (int i = 0; i < nCount; ++i)
        EXPECT_EQ(ppGroups[i], nullptr);
    pFactory->DeleteGroups();
}

// The pools outlive the factories that name them: a factory that ends
// leaves no pool naming it (its own and any other it named), and a pool
// that names another factory keeps it.
TEST_F(FactoryTest, AFactoryThatEndsLeavesNoPoolNamingIt)
{
    cDynamicMemPool own("Own", 64 * 1024, 0);
    cDynamicMemPool companion("Companion", 16 * 1024, 0);
    cDynamicMemPool other("Other", 64 * 1024, 0);
    auto pOther = Own(TestFactory::Create(&other, {}));
    TestFactory* pFactory = TestFactory::Create(&own, {kEntities});
    ASSERT_NE(pFactory, nullptr);
    companion.SetFactory(pFactory);
    ASSERT_EQ(own.GetFactory(), pFactory);
    delete pFactory;
    EXPECT_EQ(own.GetFactory(), nullptr);
    EXPECT_EQ(companion.GetFactory(), nullptr);
    EXPECT_EQ(other.GetFactory(), pOther.get());
}

TEST_F(FactoryTest, RenamingNamesThePool)
{
    cDynamicMemPool pool("Unnamed", 64 * 1024, 0);
    auto pFactory = Own(TestFactory::Create(&pool, {}));
    pFactory->GenerateName("Level");
    EXPECT_STREQ(pool.GetName(), pFactory->GetName());
    char const* pName = pFactory->GetName();
    EXPECT_EQ(pool.GetNameHash(),
              crc32(0, reinterpret_cast<Bytef const*>(pName), static_cast<uInt>(std::strlen(pName))));
}

// The groups section, written by one factory and read by another: stored
// groups are matched by position, and exactly the stored count of entries
// is consumed.
class GroupsSectionTest : public FactoryTest {
protected:
    static constexpr uint32_t kSentinel = 0x5EE5EE5E;

    // A writer with one kept texture (saved as its own file) and two
    // entities in the groups it has.
    void Write(std::initializer_list<unsigned int> groups, bool bPack)
    {
        cFile::s_bWritePack = bPack;
        cFile::s_bWriteObjectList = true;
        TestFactory* pWriter = TestFactory::Create(&m_otherPool, groups);
        if (pWriter->FindGroup(TestTexture::Type())) {
            TestTexture* pTexture = AddTexture(pWriter, cGUID(0x11, 2));
            pTexture->SetBlockSize(256);
            ASSERT_TRUE(pTexture->Save());
        }
        if (pWriter->FindGroup(TestEntity::Type())) {
            AddEntity(pWriter, cGUID(0x21, 2))->SetBlockSize(256);
            AddEntity(pWriter, cGUID(0x22, 2))->SetBlockSize(256);
        }
        cFile file;
        ASSERT_TRUE(file.Create("s.bin"));
        {
            cWriteBlock block(file, 1);
            pWriter->WriteGroups(block);
            block.Write(kSentinel);
        }
        file.Close(false);
        delete pWriter;
        cFile::s_bWritePack = false;
    }

    // Reads the section into pReader's groups that live in pPool; the
    // reader stands at the sentinel afterwards.
    void Read(TestFactory* pReader, cMemPool* pPool)
    {
        cFile file;
        ASSERT_TRUE(file.Open("s.bin"));
        {
            cReadBlock block(file, 1, true);
            pReader->ReadGroups(block, pPool);
            unsigned int nSentinel = 0;
            block.Read(nSentinel);
            EXPECT_EQ(nSentinel, kSentinel);
        }
        EXPECT_FALSE(file.HasFailed());
        file.Close(false);
    }
};

TEST_F(GroupsSectionTest, StoredGroupsAreMatchedByPosition)
{
    using Guids = std::vector<uint32_t>;
    Guids const textures{0x11};
    Guids const entities{0x21, 0x22};
    Guids const none;
    struct Case {
        char const* pWhat;
        std::initializer_list<unsigned int> written;
        std::initializer_list<unsigned int> read;
        bool bPack;
        bool bOtherPool;
        Guids first;
        Guids second;
    };
    Case const cases[] = {
        {"[A, X, B] into [A, B]",
         {kTextures, kPoints, kEntities},
         {kTextures, kEntities},
         false,
         false,
         textures,
         entities},
        {"[B] into [A, B]: B stays empty", {kEntities}, {kTextures, kEntities}, false, false, none, none},
        {"more entries than groups",
         {kTextures, kEntities, kPoints},
         {kTextures, kEntities},
         false,
         false,
         textures,
         entities},
        {"a null slot written", {0, kEntities}, {kTextures, kEntities}, false, false, none, entities},
        {"a null slot read", {kTextures, kEntities}, {0, kEntities}, false, false, none, none},
        {"groups in another pool", {kTextures, kEntities}, {kTextures, kEntities}, false, true, none, none},
        {"a pack adds to the members",
         {kTextures, kEntities},
         {kTextures, kEntities},
         true,
         false,
         textures,
         Guids{0x99, 0x21, 0x22}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Write(c.written, c.bPack);
        auto pReader = Own(TestFactory::Create(&m_pool, c.read));
        if (pReader->Group(1))
            AddEntity(pReader.get(), cGUID(0x99, 2))->SetBlockSize(0);
        cDynamicMemPool elsewhere("GroupsSectionTest.elsewhere", 64 * 1024, 0);
        Read(pReader.get(), c.bOtherPool ? &elsewhere : &m_pool);
        EXPECT_EQ(GuidsOf(pReader->Group(0)), c.first);
        EXPECT_EQ(GuidsOf(pReader->Group(1)), c.second);
        pReader.reset();
    }
}

TEST_F(GroupsSectionTest, DamagedCountsFailCleanly)
{
    struct Case {
        char const* pWhat;
        uint32_t nCount;
        bool bFails;
    };
    for (Case c : {Case{"negative", 0x80000000u, false}, Case{"beyond the block", 0x7FFFFFFFu, true},
                   Case{"more entries than the block holds", 5u, true}}) {
        SCOPED_TRACE(c.pWhat);
        // Two null slots stored, then the block's end.
        BigEndianBytes bytes;
        bytes.FileHeader().BlockBegin(28, 1).U32(c.nCount).U8(0).U8(0).Pad4().BlockEnd();
        m_disc.PutFile("s.bin", bytes);
        auto pReader = Own(TestFactory::Create(&m_pool, {kTextures, kEntities}));
        AddEntity(pReader.get(), cGUID(0x99, 2));
        cFile file;
        ASSERT_TRUE(file.Open("s.bin"));
        {
            cReadBlock block(file, 1, true);
            pReader->ReadGroups(block, &m_pool);
            if (!c.bFails)
                block.Skip();
        }
        EXPECT_EQ(file.HasFailed(), c.bFails);
        EXPECT_EQ(GuidsOf(pReader->Group(1)), std::vector<uint32_t>{});
        file.Close(false);
        pReader.reset();
    }
}

// The level every file test writes: a factory with an external group of
// two textures (one used by an entity, one used by nothing) and an
// internal group of two entities that refer to each other.
constexpr cGUID kLevel{0x1E7E1, 0x100};
constexpr cGUID kUsedTexture{0x7E1, 0x200};
constexpr cGUID kUnusedTexture{0x7E2, 0x200};
constexpr cGUID kFirstEntity{0xE1, 0x300};
constexpr cGUID kSecondEntity{0xE2, 0x300};

void WriteLevel()
{
    FileSettings settings;
    // Internal objects are embedded only in a file that keeps a written-
    // object list.
    cFile::s_bWriteObjectList = true;
    cDynamicMemPool pool("Level writer", 512 * 1024, 0);
    auto pLevel = Own(TestFactory::Create(&pool, {kTextures, kEntities}));
    pLevel->SetGUID(kLevel);
    pLevel->SetName(MakeName("Level"));
    TestTexture* pUsed = AddTexture(pLevel.get(), kUsedTexture, 101);
    pUsed->SetName(MakeName("Used"));
    TestTexture* pUnused = AddTexture(pLevel.get(), kUnusedTexture, 102);
    pUnused->SetName(MakeName("Unused"));
    TestEntity* pFirst = AddEntity(pLevel.get(), kFirstEntity, 201);
    TestEntity* pSecond = AddEntity(pLevel.get(), kSecondEntity, 202);
    pFirst->SetName(MakeName("First"));
    pFirst->m_texture = cHandle(pUsed);
    pFirst->m_other = cHandle(pSecond);
    pSecond->m_other = cHandle(pFirst);
    EXPECT_TRUE(pUsed->Save());
    EXPECT_TRUE(pUnused->Save());
    EXPECT_TRUE(pLevel->Save());
}

constexpr char const* kLevelPath = "Factories/0001E7E100000100.fac";
constexpr char const* kDiscVariable = "FACTORY_TEST_DISC";

// Runs the test binary again with a test filter and the disc folder in
// the environment; the child's exit status.
int RunFreshProcess(char const* pFilter, std::string const& disc)
{
    std::string filter = std::string("--gtest_filter=") + pFilter;
    std::string variable = std::string(kDiscVariable) + "=" + disc;
    std::vector<char*> env;
    for (char** p = environ; *p; ++p)
        env.push_back(*p);
    env.push_back(variable.data());
    env.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The level's file is written here and read back by a process that has
// never seen its objects.
TEST(FactoryFile, WrittenFileIsReadBackInAFreshProcess)
{
    TestDisc disc;
    WriteLevel();
    ASSERT_FALSE(disc.GetFile(kLevelPath).empty());
    EXPECT_EQ(RunFreshProcess("FactoryFileReader.*", disc.Path().string()), 0);
}

TEST(FactoryFileReader, ReadsTheLevelResolvesItsHandlesAndCleans)
{
    char const* pDisc = std::getenv(kDiscVariable);
    if (!pDisc)
        GTEST_SKIP() << "run by FactoryFile.WrittenFileIsReadBackInAFreshProcess";
    // Nothing is registered yet: no object of the writer is in this process.
    EXPECT_EQ(cManager::GetFirst(), nullptr);
    ASSERT_TRUE(DVDHostSetRoot(pDisc));
    cDynamicMemPool pool("Level reader", 512 * 1024, 0);
    auto pLevel = Own(TestFactory::Create(&pool, {kTextures, kEntities}));
    pLevel->SetGUID(kLevel);
    ASSERT_TRUE(pLevel->Load());
    EXPECT_TRUE(pLevel->m_bLastRead);
    EXPECT_STREQ(pLevel->GetName(), "Level");

    auto* pUsed = static_cast<TestTexture*>(pLevel->FindObject(TestTexture::Type(), kUsedTexture, false));
    auto* pUnused = static_cast<TestTexture*>(pLevel->FindObject(TestTexture::Type(), kUnusedTexture, false));
    auto* pFirst = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), kFirstEntity, false));
    auto* pSecond = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), kSecondEntity, false));
    ASSERT_TRUE(pUsed && pUnused && pFirst && pSecond);
    EXPECT_EQ(pUsed->m_nValue, 101u);
    EXPECT_EQ(pUnused->m_nValue, 102u);
    EXPECT_STREQ(pUsed->GetName(), "Used");
    EXPECT_EQ(pFirst->m_nValue, 201u);
    EXPECT_EQ(pSecond->m_nValue, 202u);
    EXPECT_STREQ(pFirst->GetName(), "First");
    for (cObject* pObject : {static_cast<cObject*>(pUsed), static_cast<cObject*>(pUnused),
                             static_cast<cObject*>(pFirst), static_cast<cObject*>(pSecond)})
        EXPECT_EQ(pObject->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED) << pObject->GetName();

    EXPECT_EQ(pFirst->m_texture.Get(), pUsed);
    EXPECT_EQ(pFirst->m_other.Get(), pSecond);
    EXPECT_EQ(pSecond->m_other.Get(), pFirst);
    EXPECT_EQ(pSecond->m_texture.Get(), nullptr);

    int const nDestroyed = TestTexture::s_nDestroyed;
    pLevel->Clean(false);
    EXPECT_EQ(TestTexture::s_nDestroyed, nDestroyed + 1);
    EXPECT_EQ(pLevel->FindObject(TestTexture::Type(), kUnusedTexture, false), nullptr);
    EXPECT_EQ(pLevel->FindObject(TestTexture::Type(), kUsedTexture, false), pUsed);
    EXPECT_EQ(pFirst->m_texture.Get(), pUsed);
}

// Every truncation and every flipped byte of the level's file: the load
// fails (every cut does) or succeeds, never reads outside the file, and
// everything it created goes with the factory.
TEST_F(FactoryTest, DamagedLevelFilesFailCleanly)
{
    int const nRegistered = CountRegistered();
    WriteLevel();
    std::vector<uint8_t> const good = m_disc.GetFile(kLevelPath);
    ASSERT_GT(good.size(), 100u);
    auto load = [&](std::vector<uint8_t> const& bytes) {
        m_disc.PutFile(kLevelPath, bytes);
        auto pLevel = Own(TestFactory::Create(&m_pool, {kTextures, kEntities}));
        pLevel->SetGUID(kLevel);
        bool const bLoaded = pLevel->Load();
        pLevel->Clean(false);
        pLevel.reset();
        return bLoaded;
    };
    EXPECT_TRUE(load(good));
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    // Readers never look at the trailer: only cuts into the outer block fail.
    for (size_t n = 0; n + 4 < good.size(); ++n) {
        std::vector<uint8_t> const cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(load(cut)) << n << " bytes";
    }
    for (size_t i = 8; i < good.size(); ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xFF;
        load(flipped);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
    EXPECT_EQ(CountRegistered(), nRegistered);
}

// The objects of the localized file exist before the factory's own file
// refers to them: Load empties the groups first, not after.
TEST_F(FactoryTest, LoadKeepsTheLocalizedObjects)
{
    cFile::s_bWriteObjectList = true;
    {
        auto pWriter = Own(TestFactory::Create(&m_otherPool, {kTextures, kEntities}));
        pWriter->SetGUID(kLevel);
        TestEntity* pLocal = AddEntity(pWriter.get(), cGUID(0xC1, 1), 55);
        pLocal->SetFlags(static_cast<uint16_t>(pLocal->GetFlags() | cObject::FLAG_LANGUAGE));
        TestEntity* pMain = AddEntity(pWriter.get(), cGUID(0xC2, 1), 66);
        pMain->m_other = cHandle(pLocal);
        // The factory's own file: the localized entity is not embedded.
        ASSERT_TRUE(pWriter->Save());
        // The localized file, whose writer embeds localized objects.
        cFile::s_bWritePackLocalized = true;
        cStr name;
        cObject::GetLocalizedFilename(TestFactory::Type(), kLevel, &name);
        cFile file;
        ASSERT_TRUE(file.Create(name.Get()));
        {
            cWriteBlock block(file, 1);
            block.Write(static_cast<unsigned char>(1));
            {
                cWriteBlock part(file, 1);
                part.Write(static_cast<unsigned char>(1));
                cHandle(pLocal).Write(part, pWriter->Group(1));
                part.Write(static_cast<unsigned char>(0));
            }
            block.Write(static_cast<unsigned char>(0));
        }
        file.Close(false);
        pWriter.reset();
    }

    auto pLevel = Own(TestFactory::Create(&m_pool, {kTextures, kEntities}));
    pLevel->SetGUID(kLevel);
    AddEntity(pLevel.get(), cGUID(0x99, 1));
    ASSERT_TRUE(pLevel->Load());
    EXPECT_EQ(GuidsOf(pLevel->Group(1)), (std::vector<uint32_t>{0xC1, 0xC2}));
    auto* pLocal = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), cGUID(0xC1, 1), false));
    auto* pMain = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), cGUID(0xC2, 1), false));
    ASSERT_TRUE(pLocal && pMain);
    EXPECT_EQ(pLocal->m_nValue, 55u);
    EXPECT_EQ(pLocal->GetFlags(), cObject::FLAG_KEEP | cObject::FLAG_LOADED | cObject::FLAG_LANGUAGE);
    EXPECT_EQ(pMain->m_other.Get(), pLocal);
}

// A level whose entity A, loaded inline in a block of its own, refers to
// entity B, which the file does not hold (B is localized and its localized
// file is missing) and whose recorded block size is 0: B's placeholder is
// made while A's block is current, and must not be carved from it, so that
// either can be deleted first.
TEST_F(FactoryTest, APlaceholderMadeWhileAnObjectLoadsHasAChunkOfItsOwn)
{
    constexpr cGUID kA{0xA1, 0x400};
    constexpr cGUID kB{0xB1, 0x400};
    cFile::s_bWriteObjectList = true;
    {
        TestFactory* pWriter = TestFactory::Create(&m_otherPool, {kTextures, kEntities});
        pWriter->SetGUID(kLevel);
        TestEntity* pA = AddEntity(pWriter, kA, 1);
        TestEntity* pB = AddEntity(pWriter, kB, 2);
        pA->SetBlockSize(256);
        pB->SetBlockSize(0);
        pB->SetFlags(static_cast<uint16_t>(pB->GetFlags() | cObject::FLAG_LANGUAGE));
        pA->m_other = cHandle(pB);
        ASSERT_TRUE(pWriter->Save());
        delete pWriter;
    }
    auto* pAllocator = static_cast<cDynamicMemAllocator*>(m_pool.GetAllocator());
    for (bool bAFirst : {true, false}) {
        SCOPED_TRACE(bAFirst ? "A deleted first" : "B deleted first");
        unsigned int const nUsed = pAllocator->GetUsedSize();
        TestFactory* pLevel = TestFactory::Create(&m_pool, {kTextures, kEntities});
        pLevel->SetGUID(kLevel);
        ASSERT_TRUE(pLevel->Load());
        auto* pA = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), kA, false));
        auto* pB = static_cast<TestEntity*>(pLevel->FindObject(TestEntity::Type(), kB, false));
        ASSERT_TRUE(pA && pB);
        ASSERT_EQ(pA->m_other.Get(), pB);
        EXPECT_NE(pB->GetFlags() & cObject::FLAG_NOT_LOADED, 0);
        // Deleted as its group deletes a member: inside a scope of its own
        // block, so that the whole chunk goes with it.
        auto destroy = [](cObject* pObject) {
            cMemBlockAllocation scope(pObject, false);
            delete pObject;
        };
        cObject* const pFirst = bAFirst ? static_cast<cObject*>(pA) : pB;
        cObject* const pSecond = bAFirst ? static_cast<cObject*>(pB) : pA;
        cGUID const second = pSecond->GetGUID();
        destroy(pFirst);
        ASSERT_EQ(pAllocator->Validate().m_pError, nullptr);
        // Whatever takes the memory that was freed must not be the survivor.
        void* pReuse = pAllocator->Malloc(200, 4, __FILE__, __LINE__);
        ASSERT_NE(pReuse, nullptr);
        std::memset(pReuse, 0xCD, 200);
        EXPECT_EQ(pSecond->GetGUID().m_nFirst, second.m_nFirst);
        EXPECT_EQ(pLevel->FindObject(TestEntity::Type(), second, false), pSecond);
        pAllocator->Free(pReuse);
        destroy(pSecond);
        ASSERT_EQ(pAllocator->Validate().m_pError, nullptr);
        delete pLevel;
        EXPECT_EQ(pAllocator->GetUsedSize(), nUsed);
    }
}

} // namespace
