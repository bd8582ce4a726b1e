// The map's streamed-cinematic queue: what queueing ignores and keeps, the
// loader run with its hold and the network notices, a package dropped for
// one queued meanwhile, the chained test, and the queue's part of a saved
// game (layout, round trip while one plays, damaged or unloadable records).
// The loader thread builds the packages, so these tests run under the
// thread checker too.
#include "camera/gcCinematic.h"
#include "camera/gcCinematicInstance.h"
#include "camera/gcStreamedCinematic.h"
#include "camera/gcStreamedCinematicConfig.h"
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cThread.h"
#include "entity/gcEntity.h"
#include "game/gcBackgroundLoader.h"
#include "net/messages/gcMsgPlayCinematic.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Guid = cGUIDT<gcStreamedCinematic>;
constexpr Guid kA{0x5D, 1}, kB{0x5D, 2}, kFull{0x5D, 3}, kMissing{0x5D, 9};

constexpr uint32_t kQueueBits = gcMap::STATE_CINEMATIC_LOADING | gcMap::STATE_CINEMATIC_SELECTED |
    gcMap::STATE_CINEMATIC_NOT_STARTED | gcMap::STATE_CINEMATIC_ACTIVE | gcMap::STATE_CINEMATIC_LOAD_STARTED |
    gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_ENDING | gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED;

// The cinematic start messages a joined peer was sent (reliably), decoded
// field by field; reading them as received would act on them. A cinematic
// without events ends at once, and the notices of its end are left out.
std::vector<gcMsgPlayCinematic> SentTo(nwConnection const& peer)
{
    std::vector<gcMsgPlayCinematic> sent;
    for (TwoPeers::Queued const& queued : TwoPeers::QueuedOn(peer)) {
        EXPECT_EQ(queued.m_nSendMethod, 2);
        if (queued.m_nTypeId != gcMsgPlayCinematic::s_nTypeId)
            continue;
        cInStream in(queued.m_payload.data(), static_cast<int>(queued.m_payload.size()));
        gcMsgPlayCinematic& message = sent.emplace_back();
        in.Read(message.m_nPhase, 1, false);
        if (message.m_nPhase == 1) {
            message.m_streamedCinematic.Read(in);
            message.m_cinematic.Read(in);
            message.m_initiator.Read(in);
            unsigned int nBit = 0;
            in.Read(nBit, 1, false);
            message.m_bFullscreen = nBit != 0;
            in.Read(nBit, 1, false);
            message.m_bStreamed = nBit != 0;
            in.Read(message.m_fParameter, true);
        }
    }
    return sent;
}

gcStreamedCinematic* Buffer(int n) { return gcStreamedCinematic::s_pStreamedCinematics[n]; }

class MapCinematicsTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        GameWithMaps::SetUp();
        // kA and kB chainable, kFull full-screen; kMissing offered without
        // a file.
        for (Guid const& guid : {kA, kB, kFull})
            SaveStreamedCinematic(guid);
        gcMap& map = BuildMap(gcConfig::gcMapRegionPreset_Regions);
        m_pMap = &map;
        auto* pGroup = new (&Game().m_mapPool) gcStreamedCinematicConfigGroup(nullptr);
        for (Guid const& guid : {kA, kB, kFull, kMissing}) {
            auto* pConfig = new (&Game().m_mapPool) gcStreamedCinematicConfig(nullptr);
            pConfig->m_cinematic = guid;
            pConfig->m_bChainable = guid != kFull;
            pConfig->m_bFullscreen = guid == kFull;
            ASSERT_TRUE(pGroup->m_entries.Add(pConfig));
        }
        ASSERT_TRUE(map.m_cinematicConfigs.Add(pGroup));
        // A joined peer, to which the host side's cinematic messages go.
        m_peers.emplace();
        m_peers->B().m_nSendMask = 1;
    }
    void TearDown() override
    {
        m_peers.reset();
        gcBackgroundLoader* pLoader = gcBackgroundLoader::Get();
        WaitIdle();
        pLoader->m_pLoadedStreamedCinematic = nullptr;
        pLoader->PreLoad();
        Game().ResetLoadingCinematicPools();
        gcStreamedCinematic::s_nStreamedCinematic = 0;
        GameWithMaps::TearDown();
    }
    // The queue's part of a saved game, written or read as the map's
    // saved game does it.
    void Replicate(uint32_t nMode, cOutStream* pOut, cInStream* pIn)
    {
        gcReplicationVisitor visitor(nMode);
        if (pOut)
            visitor.SetMemCardStream(pOut);
        else
            visitor.SetMemCardStream(pIn);
        Map().MemCardReplicateStreamedCinematicLoad(visitor);
        Map().MemCardReplicateStreamedCinematic(visitor);
    }
    static void WaitIdle()
    {
        while (gcBackgroundLoader::Get()->IsRunning())
            cThread::Yield();
    }
    gcMap& Map() { return *m_pMap; }
    gcStreamedCinematicConfig* Config(Guid const& guid) { return Map().FindStreamedCinematic(guid); }
    // Frames until the loader has loaded the selected package (it is then
    // held): at most nFrames.
    bool FramesUntilLoaded(int nFrames = 10)
    {
        for (int i = 0; i < nFrames; ++i) {
            Map().HandleStreamedCinematicLoading();
            WaitIdle();
            if (gcBackgroundLoader::Get()->m_pLoadedStreamedCinematic)
                return true;
        }
        return false;
    }
    // Frames until the selected package has started; their number, or -1.
    int FramesUntilStarted(int nFrames = 100)
    {
        for (int i = 1; i <= nFrames; ++i) {
            Map().HandleStreamedCinematicLoading();
            WaitIdle();
            if (!(Map().GetState() & gcMap::STATE_CINEMATIC_NOT_STARTED))
                return i;
        }
        return -1;
    }

    gcMap* m_pMap = nullptr;
    std::optional<TwoPeers> m_peers;
};

TEST_F(MapCinematicsTest, QueueingTheSelectedQueuedOrPlayingCinematicChangesNothing)
{
    // Selected: not queued behind itself.
    Map().QueueStreamedCinematic(kA);
    ASSERT_EQ(Map().m_pStreamedCinematicConfig, Config(kA));
    uint32_t const nSelected =
        gcMap::STATE_CINEMATIC_ACTIVE | gcMap::STATE_CINEMATIC_NOT_STARTED | gcMap::STATE_CINEMATIC_SELECTED;
    EXPECT_EQ(Map().GetState() & kQueueBits, nSelected);
    Map().QueueStreamedCinematic(kA);
    EXPECT_TRUE(Map().m_queuedStreamedCinematic.IsNull());
    EXPECT_EQ(Map().GetState() & kQueueBits, nSelected);

    // Playing and queued: an interruptible current package is not cancelled
    // by queueing it or the queued one again, but is by another.
    Map().m_pStreamedCinematicConfig = nullptr;
    Map().ClearStateBits(gcMap::STATE_CINEMATIC_SELECTED | gcMap::STATE_CINEMATIC_NOT_STARTED);
    auto* pPlaying = new (&Game().m_loadingPool) gcStreamedCinematic(&Map(), false);
    ASSERT_NE(pPlaying, nullptr);
    pPlaying->SetGUID(kB);
    pPlaying->GetCinematic()->m_bInterruptible = true;
    gcStreamedCinematic::s_nStreamedCinematic = pPlaying->GetSlot();
    Map().m_queuedStreamedCinematic = kFull;
    Map().SetStateBits(gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    for (Guid const& guid : {kB, kFull}) {
        Map().QueueStreamedCinematic(guid);
        EXPECT_EQ(Buffer(pPlaying->GetSlot()), pPlaying);
        EXPECT_EQ(Map().m_queuedStreamedCinematic, kFull);
        EXPECT_TRUE(Map().GetState() & gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    }
    int const nSlot = pPlaying->GetSlot();
    Map().QueueStreamedCinematic(kA);
    EXPECT_EQ(Buffer(nSlot), nullptr);
    EXPECT_EQ(Map().m_queuedStreamedCinematic, kA);
}

TEST_F(MapCinematicsTest, AQueuedFullscreenCinematicStaysQueuedAndUnknownOnesAreIgnored)
{
    Map().SetStateBits(gcMap::STATE_CINEMATIC_ACTIVE);
    Map().QueueStreamedCinematic(kFull);
    EXPECT_EQ(Map().m_queuedStreamedCinematic, kFull);
    EXPECT_TRUE(Map().GetState() & gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    for (Guid const& guid : {kA, Guid{0x77, 7}}) {
        Map().QueueStreamedCinematic(guid);
        EXPECT_EQ(Map().m_queuedStreamedCinematic, kFull);
        EXPECT_TRUE(Map().GetState() & gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    }
    // A queued windowed one gives way.
    Map().m_queuedStreamedCinematic = kA;
    Map().ClearStateBits(gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    Map().QueueStreamedCinematic(kFull);
    EXPECT_EQ(Map().m_queuedStreamedCinematic, kFull);
}

TEST_F(MapCinematicsTest, ALoadedPackageIsHeldThirtyPollsUnlessARegionSetRequestWaits)
{
    for (bool bRegionRequest : {false, true}) {
        SCOPED_TRACE(bRegionRequest);
        Map().QueueStreamedCinematic(kA);
        ASSERT_TRUE(FramesUntilLoaded());
        gcBackgroundLoader* pLoader = gcBackgroundLoader::Get();
        gcStreamedCinematic* pLoaded = pLoader->m_pLoadedStreamedCinematic;
        EXPECT_EQ(Map().GetState() & (gcMap::STATE_CINEMATIC_LOADING | gcMap::STATE_CINEMATIC_LOAD_STARTED),
                  gcMap::STATE_CINEMATIC_LOADING | gcMap::STATE_CINEMATIC_LOAD_STARTED);
        int const nCurrent = gcStreamedCinematic::s_nStreamedCinematic;
        EXPECT_EQ(Buffer(1 - nCurrent), pLoaded);
        EXPECT_FALSE(Map().IsStreamedCinematicChained());
        // The announcement, then the start with the configuration.
        std::vector<gcMsgPlayCinematic> const sent = SentTo(m_peers->B());
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].m_nPhase, 0u);
        EXPECT_TRUE(sent[0].m_streamedCinematic.IsNull());
        EXPECT_FALSE(sent[0].m_bStreamed);
        EXPECT_EQ(sent[1].m_nPhase, 1u);
        EXPECT_EQ(sent[1].m_streamedCinematic, kA);
        EXPECT_FALSE(sent[1].m_bFullscreen);
        EXPECT_TRUE(sent[1].m_bStreamed);
        EXPECT_EQ(sent[1].m_fParameter, 0.0f);

        pLoader->m_bRegionRequest = bRegionRequest;
        int const nPollsBefore = pLoader->m_nPollCount;
        int const nFrames = FramesUntilStarted();
        if (bRegionRequest)
            EXPECT_EQ(nFrames, 1);
        else
            EXPECT_EQ(nFrames, 30 - nPollsBefore + 1);
        // Started: its buffer is current, the selection gone.
        EXPECT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 1 - nCurrent);
        EXPECT_EQ(Map().m_pStreamedCinematicConfig, nullptr);
        EXPECT_FALSE(Map().GetState() & (gcMap::STATE_CINEMATIC_LOADING | gcMap::STATE_CINEMATIC_SELECTED));
        EXPECT_EQ(pLoader->m_pLoadedStreamedCinematic, nullptr);
        // Its cinematic has no events yet and ended at once: the next frame
        // deletes the package.
        ASSERT_EQ(Buffer(1 - nCurrent), pLoaded);
        EXPECT_TRUE(pLoaded->GetNeedsDelete());
        Map().HandleStreamedCinematicLoading();
        EXPECT_EQ(Buffer(1 - nCurrent), nullptr);
        pLoader->m_bRegionRequest = false;
        Map().ClearStateBits(kQueueBits);
        TwoPeers::Clear(m_peers->B());
    }
}

// Whether the entity is in the ring of entities added to a world; compares
// addresses only, so the entity may be gone.
bool InWorldRing(gcEntity const* pEntity)
{
    for (gcEntity const* p = gcEntity::s_pFirstEntity; p; p = p->GetNextInRing())
        if (p == pEntity)
            return true;
    return false;
}

// A started package's entities enter the map's world and stay there while
// its cinematic plays; when the cinematic ends they leave with the package.
TEST_F(MapCinematicsTest, APackagesEntityIsInTheWorldWhileItPlaysAndLeavesWithIt)
{
    auto* pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(&Map(), false);
    ASSERT_NE(pPackage, nullptr);
    pPackage->SetGUID(kA);
    auto* pEntity = static_cast<gcEntity*>(pPackage->CreateObject(gcEntity::Type(), cGUID{0xE0, 1}, false, 0, true));
    ASSERT_NE(pEntity, nullptr);
    // One event a second in: the cinematic plays that long.
    auto* pEvent = new (&Game().m_loadingPool) gcCinematicEvent(pPackage->GetCinematic());
    ASSERT_NE(pEvent, nullptr);
    pEvent->m_time = cTimeValue::TICKS_PER_SECOND;
    ASSERT_TRUE(pPackage->GetCinematic()->m_events.Add(pEvent));
    int const nSlot = pPackage->GetSlot();
    Map().m_pStreamedCinematicConfig = Config(kA);
    Map().SetStateBits(gcMap::STATE_CINEMATIC_ACTIVE | gcMap::STATE_CINEMATIC_NOT_STARTED);
    EXPECT_FALSE(InWorldRing(pEntity));

    Map().HandleStreamedCinematicStart();
    ASSERT_EQ(gcStreamedCinematic::s_nStreamedCinematic, nSlot);
    gcCinematicInstance* const pInstance = pPackage->GetInstance();
    ASSERT_NE(pInstance, nullptr);
    EXPECT_TRUE(InWorldRing(pEntity));
    EXPECT_EQ(pEntity->GetModel().m_pWorld, Map().GetWorld());
    // Half a second in: it plays on, and a frame keeps the package.
    ASSERT_TRUE(pInstance->Update(cTimeValue::TICKS_PER_SECOND / 2));
    Map().HandleStreamedCinematicLoading();
    EXPECT_EQ(Buffer(nSlot), pPackage);
    EXPECT_TRUE(InWorldRing(pEntity));

    // Past its last event it ends, which destroys the entity; the next frame
    // deletes the package, and the entity leaves the world with it.
    bool bPlaying = true;
    for (int i = 0; i < 10 && bPlaying; ++i)
        bPlaying = pInstance->Update(cTimeValue::TICKS_PER_SECOND / 2);
    ASSERT_FALSE(bPlaying);
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_DESTROYING);
    Map().HandleStreamedCinematicLoading();
    EXPECT_EQ(Buffer(nSlot), nullptr);
    EXPECT_FALSE(InWorldRing(pEntity));
    Map().ClearStateBits(kQueueBits);
}

// Frames go on while the loader builds the package (no wait between them),
// full-screen ones too, which block once the loader has been polled 30
// times; repeated to vary where the loader is when a frame polls it.
TEST_F(MapCinematicsTest, FramesRunWhileTheLoaderBuildsThePackage)
{
    for (int nRun = 0; nRun < 20; ++nRun) {
        Guid const guid = nRun % 2 ? kFull : kA;
        SCOPED_TRACE(nRun);
        Map().QueueStreamedCinematic(guid);
        int const nCurrent = gcStreamedCinematic::s_nStreamedCinematic;
        int nFrames = 0;
        while ((Map().GetState() & gcMap::STATE_CINEMATIC_NOT_STARTED) && nFrames < 1000000) {
            Map().HandleStreamedCinematicLoading();
            ++nFrames;
            cThread::Yield();
        }
        ASSERT_FALSE(Map().GetState() & gcMap::STATE_CINEMATIC_NOT_STARTED);
        ASSERT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 1 - nCurrent);
        ASSERT_NE(Buffer(1 - nCurrent), nullptr);
        EXPECT_EQ(Buffer(1 - nCurrent)->GetGUID(), guid);
        EXPECT_EQ(SentTo(m_peers->B()).size(), 2u);
        // The ended package goes with the next frame.
        Map().HandleStreamedCinematicLoading();
        EXPECT_EQ(Buffer(1 - nCurrent), nullptr);
        Map().ClearStateBits(kQueueBits);
        TwoPeers::Clear(m_peers->B());
    }
}

TEST_F(MapCinematicsTest, AnInterruptibleLoadedPackageIsDroppedForOneQueuedMeanwhile)
{
    for (bool bInterruptible : {true, false}) {
        SCOPED_TRACE(bInterruptible);
        Map().QueueStreamedCinematic(kA);
        ASSERT_TRUE(FramesUntilLoaded());
        gcStreamedCinematic* pLoaded = gcBackgroundLoader::Get()->m_pLoadedStreamedCinematic;
        pLoaded->GetCinematic()->m_bInterruptible = bInterruptible;
        int const nSlot = pLoaded->GetSlot();
        // Queued behind the active one; the load running is left alone.
        Map().QueueStreamedCinematic(kB);
        ASSERT_EQ(Map().m_queuedStreamedCinematic, kB);
        ASSERT_EQ(Buffer(nSlot), pLoaded);
        int const nCurrent = gcStreamedCinematic::s_nStreamedCinematic;
        ASSERT_GT(FramesUntilStarted(), 0);
        if (bInterruptible) {
            // kA is gone without starting; kB is selected in its place and
            // then loads and starts.
            ASSERT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 1 - nCurrent);
            ASSERT_NE(Buffer(nSlot), nullptr);
            EXPECT_EQ(Buffer(nSlot)->GetGUID(), kB);
            EXPECT_TRUE(Map().m_queuedStreamedCinematic.IsNull());
        } else {
            EXPECT_EQ(Buffer(nSlot), pLoaded);
            EXPECT_EQ(Map().m_queuedStreamedCinematic, kB);
        }
        Map().HandleStreamedCinematicLoading();
        WaitIdle();
        Game().ResetLoadingCinematicPools();
        gcBackgroundLoader::Get()->PreLoad();
        Map().ClearStateBits(kQueueBits);
        Map().m_pStreamedCinematicConfig = nullptr;
        Map().m_queuedStreamedCinematic = cGUID();
    }
}

// The saved-game stream layout, spelled out: a package in buffer 1 (GUID kB,
// nothing of its own yet), index 1, bits 0x8000 and 0x200 among the seven,
// kA selected and kFull queued.
TEST_F(MapCinematicsTest, TheSavedQueueKeepsTheSevenBitsInTheirOrder)
{
    gcStreamedCinematic::s_nStreamedCinematic = 0;
    auto* pPackage = new (&Game().m_loadingPool) gcStreamedCinematic(&Map(), false);
    ASSERT_NE(pPackage, nullptr);
    pPackage->SetGUID(kB);
    gcStreamedCinematic::s_nStreamedCinematic = 1;
    Map().SetStateBits(gcMap::STATE_CINEMATIC_ENDING | gcMap::STATE_CINEMATIC_SELECTED |
                       gcMap::STATE_CINEMATIC_LOADING);
    Map().m_pStreamedCinematicConfig = Config(kA);
    Map().m_queuedStreamedCinematic = kFull;

    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    Replicate(gcReplicationVisitor::MODE_SAVE_WRITE, &out, nullptr);

    uint8_t expectedBuffer[64] = {};
    cOutStream expected(expectedBuffer, sizeof expectedBuffer);
    for (unsigned int nWord : {0u, 0u, 0x5Du, 2u})
        expected.Write(nWord, 32, true);
    expected.Write(0u, 1, false);
    expected.Write(1u, 1, false);
    expected.Write(0u, 1, false); // the package plays no instance
    expected.Write(1, 32, false);
    for (unsigned int nBit : {0u, 0u, 1u, 0u, 0u, 1u, 0u})
        expected.Write(nBit, 1, false);
    expected.Write(1u, 1, false);
    for (unsigned int nWord : {0x5Du, 1u, 0x5Du, 3u})
        expected.Write(nWord, 32, true);
    ASSERT_EQ(out.m_nBitPos, expected.m_nBitPos);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer),
              std::vector<uint8_t>(expectedBuffer, expectedBuffer + sizeof expectedBuffer));
}

TEST_F(MapCinematicsTest, ASaveTakenWhileOnePlaysRestoresItsBufferBitsSelectionAndQueue)
{
    // kA plays (started into buffer 1), kB is selected to chain, kFull
    // queued.
    Map().QueueStreamedCinematic(kA);
    Map().SetStateBits(gcMap::STATE_CINEMATIC_FULLSCREEN);
    gcBackgroundLoader::Get()->m_bRegionRequest = true;
    ASSERT_GT(FramesUntilStarted(), 0);
    gcBackgroundLoader::Get()->m_bRegionRequest = false;
    ASSERT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 1);
    ASSERT_NE(Buffer(1), nullptr);
    Map().m_pStreamedCinematicConfig = Config(kB);
    Map().SetStateBits(gcMap::STATE_CINEMATIC_SELECTED | gcMap::STATE_CINEMATIC_ENDING |
                       gcMap::STATE_FULLSCREEN_CINEMATIC_QUEUED);
    Map().m_queuedStreamedCinematic = kFull;
    uint32_t const nSaved = Map().GetState() & kQueueBits;

    uint8_t buffer[128] = {};
    cOutStream out(buffer, sizeof buffer);
    Replicate(gcReplicationVisitor::MODE_SAVE_WRITE, &out, nullptr);

    // Another state entirely, then the restore.
    Game().ResetLoadingCinematicPools();
    ASSERT_EQ(Buffer(1), nullptr);
    gcStreamedCinematic::s_nStreamedCinematic = 0;
    Map().ClearStateBits(kQueueBits);
    Map().SetStateBits(gcMap::STATE_CINEMATIC_NOT_STARTED);
    Map().m_pStreamedCinematicConfig = nullptr;
    Map().m_queuedStreamedCinematic = kA;

    cInStream in(buffer, sizeof buffer);
    Replicate(gcReplicationVisitor::MODE_SAVE_READ, nullptr, &in);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 1);
    ASSERT_NE(Buffer(1), nullptr);
    EXPECT_EQ(Buffer(1)->GetGUID(), kA);
    EXPECT_EQ(Buffer(0), nullptr);
    EXPECT_EQ(Map().GetState() & kQueueBits, nSaved & ~gcMap::STATE_CINEMATIC_LOADING);
    EXPECT_EQ(Map().m_pStreamedCinematicConfig, Config(kB));
    EXPECT_EQ(Map().m_queuedStreamedCinematic, kFull);
}

// A record with a buffer index other than 0 or 1, or naming a package that
// does not load, restores no streamed cinematic at all.
TEST_F(MapCinematicsTest, ADamagedOrUnloadableRecordRestoresNoCinematic)
{
    struct Case {
        char const* pName;
        Guid package;
        int nIndex;
    };
    for (Case const& c : {Case{"index 2", kA, 2}, Case{"index -1", kA, -1}, Case{"no file", kMissing, 1}}) {
        SCOPED_TRACE(c.pName);
        uint8_t buffer[64] = {};
        cOutStream out(buffer, sizeof buffer);
        for (unsigned int nWord : {0u, 0u, c.package.m_nFirst, c.package.m_nSecond})
            out.Write(nWord, 32, true);
        out.Write(0u, 1, false);
        out.Write(1u, 1, false);
        out.Write(0u, 1, false); // the package plays no instance
        out.Write(c.nIndex, 32, false);
        for (int i = 0; i < 7; ++i)
            out.Write(1u, 1, false);
        out.Write(1u, 1, false);
        for (unsigned int nWord : {0x5Du, 1u, 0x5Du, 2u})
            out.Write(nWord, 32, true);

        cInStream in(buffer, sizeof buffer);
        Replicate(gcReplicationVisitor::MODE_SAVE_READ, nullptr, &in);
        EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
        EXPECT_EQ(gcStreamedCinematic::s_nStreamedCinematic, 0);
        EXPECT_EQ(Buffer(0), nullptr);
        EXPECT_EQ(Buffer(1), nullptr);
        EXPECT_EQ(Map().GetState() & kQueueBits, 0u);
        EXPECT_EQ(Map().m_pStreamedCinematicConfig, nullptr);
        EXPECT_TRUE(Map().m_queuedStreamedCinematic.IsNull());
        // The queue works again afterwards.
        Map().QueueStreamedCinematic(kB);
        EXPECT_EQ(Map().m_pStreamedCinematicConfig, Config(kB));
        Map().ClearStateBits(kQueueBits);
        Map().m_pStreamedCinematicConfig = nullptr;
    }
}

TEST_F(MapCinematicsTest, ChainedOnlyOnceStartedAndInTheSameScreenMode)
{
    struct Case {
        uint32_t nBits;
        gcStreamedCinematicConfig* pSelected;
        Guid queued;
        bool bChained;
    };
    Case const kCases[] = {
        {gcMap::STATE_CINEMATIC_NOT_STARTED, Config(kA), {}, false},
        {0, Config(kA), {}, true},
        {gcMap::STATE_CINEMATIC_FULLSCREEN, Config(kA), {}, false},
        {gcMap::STATE_CINEMATIC_FULLSCREEN, nullptr, kFull, true},
        {gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_NOT_STARTED, nullptr, kFull, false},
        {0, nullptr, {}, false},
    };
    for (Case const& c : kCases) {
        Map().ClearStateBits(kQueueBits);
        Map().SetStateBits(c.nBits);
        Map().m_pStreamedCinematicConfig = c.pSelected;
        Map().m_queuedStreamedCinematic = c.queued;
        EXPECT_EQ(Map().IsStreamedCinematicChained(), c.bChained) << c.nBits << " " << (c.pSelected != nullptr);
    }
    Map().m_pStreamedCinematicConfig = nullptr;
}

} // namespace
