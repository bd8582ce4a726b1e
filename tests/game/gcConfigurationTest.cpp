// The configuration container: its name, GUID and file, default records of
// this console's types, a round trip through its file, records of other
// types replaced at Reset, one container at a time, the order in which it
// deletes its records, and copies that own their records.
#include "game/gcConfiguration.h"

#include "core/cConfigBase.h"
#include "core/cFileSystem.h"
#include "core/cMemPool.h"
#include "core/cStr.h"
#include "game/gcConfig.h"
#include "game/gcGameGlobals.h"
#include "net/nwConfigBase.h"
#include "platform/eConfigBase.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestRecords.h"
#include "sample/StartUpDisc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using C = gcConfiguration;

// Each test has a global pool of its own: the program's is a bump
// allocator that start-up fills once, and gives nothing back.
class ConfigurationTest : public testing::Test {
protected:
    // The pool member is built before SetUp and destroyed after TearDown, so the global pointer
    // can name it for the whole test body. The earlier pointer is kept for TearDown to put back.
    void SetUp() override
    {
        m_pSavedGlobalPool = cMemPool::s_pGlobalPool;
        cMemPool::s_pGlobalPool = &m_globalPool;
    }
    void TearDown() override
    {
        // The globals and the container go while s_pGlobalPool still names this test's pool, since
        // Initialize places the globals there. Deleting null does nothing, so tests that make
        // neither pass here too. The checks then show that destruction has cleared the statics of
        // the container and of its four records, so nothing leaks into the next test.
        delete gcGameGlobals::s_pInstance;
        delete C::s_pInstance;
        EXPECT_EQ(C::s_pInstance, nullptr);
        EXPECT_EQ(cConfigBase::s_pInstance, nullptr);
        EXPECT_EQ(eConfigBase::s_pInstance, nullptr);
        EXPECT_EQ(nwConfigBase::s_pInstance, nullptr);
        EXPECT_EQ(gcConfig::s_pInstance, nullptr);
        cMemPool::s_pGlobalPool = m_pSavedGlobalPool;
    }

    // Saves pContainer as the container's file and loads a new container
    // (the current one) from it.
    C* SaveAndLoad(C* pContainer)
    {
        // Callers go on with the returned pointer alone: Create makes the new container the
        // current one, and TearDown deletes just that one.
        EXPECT_TRUE(pContainer->Save());
        C* pLoaded = C::Create();
        EXPECT_TRUE(pLoaded->Load());
        return pLoaded;
    }

    // A failed ASSERT returns from this helper, not from the calling test, so the caller carries
    // on after it. The types are compared exactly because a record of a related type, such as
    // cConfigGC in the core slot, must not pass.
    static void ExpectConsoleRecords(C const& container)
    {
        ASSERT_NE(container.m_pCoreConfig, nullptr);
        EXPECT_TRUE(container.m_pCoreConfig->IsExactlyA(cConfigWii::Type()));
        EXPECT_TRUE(container.m_pEngineConfig->IsExactlyA(eConfigWii::Type()));
        EXPECT_TRUE(container.m_pNetworkConfig->IsExactlyA(nwConfigBase::Type()));
        ASSERT_NE(container.m_pGameConfig, nullptr);
        EXPECT_EQ(cConfigBase::s_pInstance, container.m_pCoreConfig);
        EXPECT_EQ(eConfigBase::s_pInstance, container.m_pEngineConfig);
        EXPECT_EQ(nwConfigBase::s_pInstance, container.m_pNetworkConfig);
        EXPECT_EQ(gcConfig::s_pInstance, container.m_pGameConfig);
    }

    cDynamicMemPool m_globalPool{"ConfigurationTest global", 64 * 1024, 0};
    cMemPool* m_pSavedGlobalPool = nullptr;
    TestDisc m_disc;
};

TEST_F(ConfigurationTest, ANewContainerIsNamedForThePlatformWithDefaultRecords)
{
    C* pContainer = C::Create();
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(C::s_pInstance, pContainer);
    EXPECT_EQ(pContainer->GetType()->GetTypeId(), 440u);
    EXPECT_STREQ(pContainer->GetName(), "gc");
    EXPECT_EQ(pContainer->GetGUID(), (cGUID{1, 1}));
    cStr name;
    pContainer->GetRelativeFilename(&name);
    // The path is searched for within the name rather than compared with it, so text around it
    // does not matter.
    EXPECT_EQ(std::string(name.Get()).find(kStartUpConfigurationPath) != std::string::npos, true) << name.Get();
    ExpectConsoleRecords(*pContainer);
    EXPECT_EQ(static_cast<nwConfigBase*>(pContainer->m_pNetworkConfig)->m_nPort, 9876);
}

TEST_F(ConfigurationTest, CreateTwiceLeavesTheSecond)
{
    C::Create();
    // The four record statics have to follow the second container. The checks below would fail if
    // replacing the first one left them null or pointing at its records.
    C* pSecond = C::Create();
    EXPECT_EQ(C::s_pInstance, pSecond);
    ExpectConsoleRecords(*pSecond);
}

TEST_F(ConfigurationTest, ARoundTripKeepsEveryRecordsStoredValues)
{
    C* pContainer = C::Create();
    // One value is changed in each of the four records, so a record that Save or Load passed over
    // would show up. The port, for instance, starts at 9876 and must come back as 1234.
    static_cast<cConfigWii*>(pContainer->m_pCoreConfig)->m_sTitle.Set("%s", "Round Trip");
    static_cast<eConfigWii*>(pContainer->m_pEngineConfig)->m_nMaxRemotes = 3;
    static_cast<nwConfigBase*>(pContainer->m_pNetworkConfig)->m_nPort = 1234;
    pContainer->m_pGameConfig->m_nRegionPoolSize = 0x80000;
    C* pLoaded = SaveAndLoad(pContainer);
    ExpectConsoleRecords(*pLoaded);
    EXPECT_STREQ(static_cast<cConfigWii*>(pLoaded->m_pCoreConfig)->m_sTitle.Get(), "Round Trip");
    EXPECT_EQ(static_cast<eConfigWii*>(pLoaded->m_pEngineConfig)->m_nMaxRemotes, 3);
    EXPECT_EQ(static_cast<nwConfigBase*>(pLoaded->m_pNetworkConfig)->m_nPort, 1234);
    EXPECT_EQ(pLoaded->m_pGameConfig->m_nRegionPoolSize, 0x80000u);
    // This size was never set by the test: it follows from the region pool size that was read.
    // With 0x80000 it is 0x400000 + 0x100000 = 0x500000.
    EXPECT_EQ(pLoaded->m_pGameConfig->m_nMapPoolSize[0], 0x400000u + 2 * 0x80000u);
}

TEST_F(ConfigurationTest, RecordsOfAnotherPlatformsTypesReadBackAsThisConsolesDefaults)
{
    C* pContainer = C::Create();
    // The container deletes whatever its pointers hold when it goes, so the old record has to be
    // deleted by hand before its pointer is overwritten.
    delete pContainer->m_pCoreConfig;
    auto* pGC = static_cast<cConfigGC*>(cConfigGC::New(cMemPool::GetPoolFromPtrOrFallback(pContainer), pContainer));
    pGC->m_sTitle.Set("%s", "Other Platform");
    pContainer->m_pCoreConfig = pGC;
    delete pContainer->m_pEngineConfig;
    // A plain eConfigBase stands in for eConfigWii. It is the family's base but not this console's
    // exact type, so it has to be replaced as well.
    pContainer->m_pEngineConfig = new (cMemPool::GetPoolFromPtrOrFallback(pContainer)) eConfigBase(pContainer);
    // The game record keeps its type, so its value must survive the load while the two records
    // beside it are replaced.
    pContainer->m_pGameConfig->m_nProfileDataSize = 1;
    C* pLoaded = SaveAndLoad(pContainer);
    ExpectConsoleRecords(*pLoaded);
    // The expected title is taken from a fresh cConfigWii, so the test holds whatever the default
    // is. The temporary lives until the whole statement ends, which covers the comparison.
    EXPECT_STREQ(static_cast<cConfigWii*>(pLoaded->m_pCoreConfig)->m_sTitle.Get(), cConfigWii(nullptr).m_sTitle.Get());
    EXPECT_EQ(pLoaded->m_pGameConfig->m_nProfileDataSize, 1);
}

TEST_F(ConfigurationTest, AMemberOfAnotherFamilyFailsTheReadAndLeavesThisConsolesRecords)
{
    C* pContainer = C::Create();
    delete pContainer->m_pCoreConfig;
    // A network record in the core slot differs from the case above: a core record of another
    // console is replaced and Load succeeds, while a record of another family makes Load return
    // false.
    pContainer->m_pCoreConfig = nwConfigBase::New(cMemPool::GetPoolFromPtrOrFallback(pContainer), pContainer);
    ASSERT_TRUE(pContainer->Save());
    C* pLoaded = C::Create();
    EXPECT_FALSE(pLoaded->Load());
    EXPECT_EQ(C::s_pInstance, pLoaded);
    ExpectConsoleRecords(*pLoaded);
}

TEST_F(ConfigurationTest, InitializeFailsWithoutTheFileAndReadsTheStartUpDisc)
{
    // The fixture's own disc has no configuration file. The second TestDisc, filled by
    // WriteStartUpDisc, supplies it for the calls that follow.
    EXPECT_FALSE(C::Initialize());
    TestDisc disc;
    ASSERT_TRUE(WriteStartUpDisc(disc.Path()));
    EXPECT_TRUE(C::Initialize());
    ExpectConsoleRecords(*C::s_pInstance);
    // The globals are made anew in the global pool.
    gcGameGlobals* pGlobals = gcGameGlobals::s_pInstance;
    ASSERT_NE(pGlobals, nullptr);
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pGlobals), cMemPool::s_pGlobalPool);
    // This call runs with a container and globals already in place, and has to succeed all the
    // same.
    EXPECT_TRUE(C::Initialize());
    EXPECT_NE(gcGameGlobals::s_pInstance, nullptr);
}

// Without the globals no system message has a key: start-up fails rather
// than going on without them.
TEST_F(ConfigurationTest, InitializeFailsWhenTheGlobalsDoNotFit)
{
    TestDisc disc;
    ASSERT_TRUE(WriteStartUpDisc(disc.Path()));
    // The 4096 bytes here are too few for the globals, where the fixture's 64 KiB are enough. The
    // container exists even so, which places the failure after its creation.
    cDynamicMemPool small("ConfigurationTest small global", 4096, 0);
    cMemPool::s_pGlobalPool = &small;
    EXPECT_FALSE(C::Initialize());
    ASSERT_NE(C::s_pInstance, nullptr);
    EXPECT_EQ(gcGameGlobals::s_pInstance, nullptr);
    // The small pool ends with this body, before TearDown runs, so the container is deleted while
    // the global pointer still names a live pool. TearDown then deletes null.
    delete C::s_pInstance;
}

TEST_F(ConfigurationTest, ACopyOwnsCopiesOfTheRecords)
{
    C* pSource = C::Create();
    pSource->m_pGameConfig->m_nGamePoolSize = 42;
    {
        // The copy lives on the stack in a scope of its own, so its destructor has run before the
        // source is looked at again.
        C copy(nullptr);
        copy.AssignCopy(pSource);
        EXPECT_NE(copy.m_pGameConfig, pSource->m_pGameConfig);
        EXPECT_NE(copy.m_pCoreConfig, pSource->m_pCoreConfig);
        EXPECT_EQ(copy.m_pGameConfig->m_nGamePoolSize, 42u);
        EXPECT_TRUE(copy.m_pCoreConfig->IsExactlyA(cConfigWii::Type()));
    }
    // The copy deleted only its own records.
    EXPECT_EQ(pSource->m_pGameConfig->m_nGamePoolSize, 42u);
    // TearDown deletes the container through the static, so it is pointed at the source again
    // whatever the copy's lifetime did to it.
    C::s_pInstance = pSource;
}

// Records that note their deletion.
class DeletionRecorder : public cBase {
public:
    DeletionRecorder(std::string* pLog, char cName) : m_pLog(pLog), m_cName(cName) {}
    ~DeletionRecorder() override { *m_pLog += m_cName; }
    void AssignCopy(cBase const*) override {}

private:
    std::string* m_pLog;
    char m_cName;
};
// The game slot takes a gcConfig pointer while the other three accept a cBase, so the game
// recorder needs a class of its own.
class GameDeletionRecorder : public gcConfig {
public:
    explicit GameDeletionRecorder(std::string* pLog) : gcConfig(nullptr), m_pLog(pLog) {}
    ~GameDeletionRecorder() override { *m_pLog += 'g'; }

private:
    std::string* m_pLog;
};

TEST_F(ConfigurationTest, DeletesTheGameNetworkEngineAndCoreRecordsInThatOrder)
{
    std::string log;
    C* pContainer = C::Create();
    cMemPool* pPool = TestRecordPool();
    // The real records are deleted first, since overwriting the pointers would leave them without
    // an owner.
    delete pContainer->m_pCoreConfig;
    delete pContainer->m_pEngineConfig;
    delete pContainer->m_pNetworkConfig;
    delete pContainer->m_pGameConfig;
    pContainer->m_pCoreConfig = new (pPool) DeletionRecorder(&log, 'c');
    pContainer->m_pEngineConfig = new (pPool) DeletionRecorder(&log, 'e');
    pContainer->m_pNetworkConfig = new (pPool) DeletionRecorder(&log, 'n');
    pContainer->m_pGameConfig = new (pPool) GameDeletionRecorder(&log);
    // The container is deleted inside the body because the recorders write to the local log, which
    // is gone by the time TearDown runs.
    delete pContainer;
    EXPECT_EQ(log, "gnec");
}

} // namespace
