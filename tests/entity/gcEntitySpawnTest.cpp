// Dynamic instances and their life cycle: a spawn in the game's "Dynamic
// Instances" pool (its GUID, owner, controller choice and registration),
// the active-entity limit, instance sizes that hold the entity, that do not
// and that cannot be reserved, a refused registration, the freeing by the
// removal pass that gives the pool back, destruction after a cancelled
// fade, the peers told of a freed entity, and the entities a full-screen
// cinematic's start and end take away in a network game.
#include "core/cHandle.h"
#include "core/cManager.h"
#include "core/cMemAllocator.h"
#include "core/cRand.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/TestObjects.h"
#include "tests/fixtures/game/GameWithMaps.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Spawns entities from one template on a small map and follows them until the game's instance pool
// has its memory back. Destroying takes two steps: Destroy marks an entity and switches it off, at
// once or after a fade, and RemoveAllInactive then frees it and tells the peers. Tests look
// entities up by GUID after a removal, since the pointers are dead by then, and compare the pool's
// used size before and after. The entity list, the active count and the network flags and client
// id are static, so each test must leave them clean for the next.
class EntitySpawnTest : public GameWithMaps {
protected:
    void SetUp() override
    {
        // The base comes first, as the map is built in the game it sets up.
        GameWithMaps::SetUp();
        m_pMap = &BuildMap(gcConfig::gcMapRegionPreset_Small);
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pMap->CreateObject(gcEntityTemplate::Type(), cGUID{0x7E, 1}, false, 0, true));
        ASSERT_NE(m_pTemplate, nullptr);
        m_pTemplate->SetLoadResult(true);
        // The name is what the spawned entities' own names start with.
        m_pTemplate->GenerateName("Crate");
    }
    void TearDown() override
    {
        // The network is switched off before the entities go, because freeing one in a running
        // network game queues messages to the peers.
        gcNetGame::s_nFlags = 0;
        gcNetGame::s_nServerClientId = 0;
        // Entities left by a test live in a pool that is a member of the game, so they have to go
        // before the base tears down.
        gcEntity::DestroyAllDynamic();
        EXPECT_EQ(gcEntity::s_nActiveEntities, 0);
        GameWithMaps::TearDown();
    }

    unsigned int Used() const { return m_pGame->m_dynamicInstancesPool.GetAllocator()->GetUsedSize(); }
    // The defaults ask for a drawn GUID, no initial controller (-1) and this peer's client id. A
    // test passes a GUID when it has to find the entity again after freeing.
    gcEntity* Spawn(cGUID const& guid = cGUID(), int nController = -1, int nClient = -1)
    {
        return m_pTemplate->CreateDynamicInstance(guid, nController, nClient);
    }
    // The bytes one spawn of the template takes from the pool with no
    // block of its own.
    unsigned int SpawnCost()
    {
        // The size stays 0 afterwards, so a caller that wants a block sets it after this call.
        m_pTemplate->m_nInstanceSize = 0;
        unsigned int const nBefore = Used();
        gcEntity* const pEntity = Spawn();
        // Taken before the entity is freed, while its bytes still count as used.
        unsigned int const nCost = Used() - nBefore;
        gcEntityTemplate::FreeDynamicInstance(pEntity);
        return nCost;
    }

    gcMap* m_pMap = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
};

} // namespace

TEST_F(EntitySpawnTest, ASpawnIsARegisteredDynamicEntityOfTheTemplateInTheRing)
{
    // The id is not 0, so the 2 expected below can only come from here.
    gcNetGame::s_nServerClientId = 2;
    gcEntity* const pOwn = Spawn(cGUID(0, 5), 1, -1);
    ASSERT_NE(pOwn, nullptr);
    EXPECT_EQ(pOwn->GetGUID(), cGUID(0, 5)) << "a GUID with one word set is used";
    EXPECT_TRUE(pOwn->IsDynamic());
    EXPECT_EQ(pOwn->GetTemplate().Get(), m_pTemplate);
    EXPECT_EQ(pOwn->m_nInitialController, 1);
    EXPECT_EQ(pOwn->GetNetClientId(), 2) << "a negative client id: this peer's";
    EXPECT_EQ(cHandleT<gcEntity>(pOwn).Get(), pOwn);
    EXPECT_EQ(cManager::Find(cObjectKey(pOwn->GetGUID())), pOwn);
    // Just the first five letters are compared, as more may follow the template's name.
    EXPECT_EQ(std::string(pOwn->GetName()).substr(0, 5), "Crate");
    EXPECT_EQ(cMemPool::GetPoolFromPtr(pOwn), &m_pGame->m_dynamicInstancesPool);
    EXPECT_EQ(gcEntity::s_pFirstEntity, pOwn);
    EXPECT_FALSE(pOwn->IsActive()) << "the spawner activates it";

    // Client id 0 is a real id and is kept; only a negative one is replaced by this peer's.
    gcEntity* const pTheirs = Spawn(cGUID(7, 0), -1, 0);
    ASSERT_NE(pTheirs, nullptr);
    EXPECT_EQ(pTheirs->m_nInitialController, -1);
    EXPECT_EQ(pTheirs->GetNetClientId(), 0);
    // The second spawn is linked in behind the first.
    EXPECT_EQ(pOwn->GetNextInRing(), pTheirs);
}

TEST_F(EntitySpawnTest, AZeroGuidIsDrawnFromTheLocalSourceOnlyForLocalInstances)
{
    unsigned int nSeed = 0;
    unsigned int nCounter = 0;
    // The seed is saved here and put back at the end, so the numbers other tests draw don't depend
    // on this one.
    cGetRandomSeed(&nSeed, &nCounter);
    for (int nMode : {gcEntityTemplate::REPLICATION_LOCAL_ONLY, gcEntityTemplate::REPLICATION_REPLICATED,
                      gcEntityTemplate::REPLICATION_LOCAL_RELIABLE}) {
        SCOPED_TRACE(nMode);
        m_pTemplate->m_nReplicationMode = nMode;
        bool const bLocal = nMode == gcEntityTemplate::REPLICATION_LOCAL_ONLY;
        cGUID expected;
        {
            // Both sources are set to known points and the expected GUID is drawn, first word
            // before second. The inner scope then ends this guard, and both are set to the same
            // points again, because drawing moved them on. The spawn must now draw the same pair,
            // from cIRand in the local-only mode and from cRand in the other two.
            IRandAt const at(0x1234, 40);
            cSetRandomSeed(0x5678, 90);
            expected.m_nFirst = bLocal ? cIRand() : cRand();
            expected.m_nSecond = bLocal ? cIRand() : cRand();
        }
        IRandAt const at(0x1234, 40);
        cSetRandomSeed(0x5678, 90);
        gcEntity* const pEntity = Spawn();
        ASSERT_NE(pEntity, nullptr);
        EXPECT_EQ(pEntity->GetGUID(), expected);
        // Freed in each turn, so that the next mode starts without the entity.
        gcEntityTemplate::FreeDynamicInstance(pEntity);
    }
    cSetRandomSeed(nSeed, nCounter);
}

TEST_F(EntitySpawnTest, NoSpawnWithAThousandEntitiesListed)
{
    // The list's entries are not read by a spawn.
    gcEntity::s_nActiveEntities = gcEntity::s_nMaxActiveEntities;
    gcEntity* const pRefused = Spawn();
    // One below the limit must still succeed, which fixes the limit exactly.
    gcEntity::s_nActiveEntities = gcEntity::s_nMaxActiveEntities - 1;
    gcEntity* const pMade = Spawn();
    // The count was set by hand with no entries behind it, so it goes back to 0 before TearDown
    // destroys the entities and checks it.
    gcEntity::s_nActiveEntities = 0;
    EXPECT_EQ(pRefused, nullptr);
    EXPECT_NE(pMade, nullptr);
}

TEST_F(EntitySpawnTest, EveryInstanceSizeSpawnsAndTheRemovalPassGivesThePoolBack)
{
    // The measured cost sizes the third case, which leaves 256 bytes to spare, so the test follows
    // any change in the entity's size.
    unsigned int const nCost = SpawnCost();
    ASSERT_GT(nCost, 0u);
    struct Case {
        uint32_t nSize;
        char const* pWhat;
    } const cases[] = {
        {0, "no block"},
        {16, "a block too small"},
        {nCost + 256, "a block that holds it"},
        {0xFFFFFFF0u, "a reservation the pool refuses"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        m_pTemplate->m_nInstanceSize = c.nSize;
        unsigned int const nBefore = Used();
        // The size doubles as the second GUID word, so no case can find the entity of another.
        gcEntity* const pEntity = Spawn(cGUID(0x100, c.nSize));
        ASSERT_NE(pEntity, nullptr);
        // The size asked for is reported even where the block was too small or was refused, and
        // the spawn succeeds all the same.
        EXPECT_EQ(pEntity->GetBlockSize(), c.nSize);
        pEntity->Activate(true);
        ASSERT_TRUE(pEntity->IsActive());
        // With 0 there is no fade and the entity is off at once, but it stays registered until the
        // removal pass.
        pEntity->Destroy(0);
        EXPECT_FALSE(pEntity->IsActive());
        EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x100, c.nSize))), pEntity) << "freed by the removal pass only";
        gcEntity::RemoveAllInactive();
        EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x100, c.nSize))), nullptr);
        EXPECT_EQ(gcEntity::s_pFirstEntity, nullptr);
        // The pool must be back at its old level, which covers the reserved block as well as the
        // entity.
        EXPECT_EQ(Used(), nBefore);
    }
}

TEST_F(EntitySpawnTest, ARefusedRegistrationLeavesNothingBehind)
{
    unsigned int const nBefore = Used();
    std::vector<TestObject*> filling;
    // The loop has no bound of its own: it runs until the manager refuses an object, which is then
    // full.
    for (uint32_t i = 0;; ++i) {
        auto* pObject = static_cast<TestObject*>(TestObject::New(TestObjectPool(), nullptr));
        ASSERT_NE(pObject, nullptr);
        // Each filler has its own GUID, so the refusal can't come from a duplicate.
        pObject->SetGUID(cGUID(0xF111, i));
        if (!cManager::Add(pObject)) {
            // The refused object never enters the list, so it is deleted here.
            delete pObject;
            break;
        }
        filling.push_back(pObject);
    }
    gcEntity* const pEntity = Spawn(cGUID(0x200, 1));
    // The fillers may go only now, as the spawn had to meet a full manager. They come from the
    // test objects' pool and so don't count in Used().
    for (TestObject* pObject : filling)
        delete pObject;
    EXPECT_EQ(pEntity, nullptr);
    EXPECT_EQ(Used(), nBefore);
    EXPECT_EQ(gcEntity::s_pFirstEntity, nullptr);
}

TEST_F(EntitySpawnTest, AnEntityWhoseFadeWasCancelledIsStillDestroyedAndFreed)
{
    // Destroy(d) then FadeOut(0) leaves the entity on, marked destroyed and
    // not fading: a later destroy must still switch it off.
    struct Case {
        void (*pFinish)(gcEntity*);
        char const* pWhat;
    } const cases[] = {
        {[](gcEntity* pEntity) {
             pEntity->Destroy(0);
             gcEntity::RemoveAllInactive();
         },
         "Destroy(0), then the removal pass"},
        {[](gcEntity*) { gcEntity::DestroyAllDynamic(); }, "DestroyAllDynamic"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        gcEntity* const pEntity = Spawn(cGUID(0x300, 1));
        ASSERT_NE(pEntity, nullptr);
        pEntity->Activate(true);
        pEntity->Destroy(30);
        pEntity->FadeOut(0, false);
        // 60 is past the 30 given to Destroy, so a fade still running would have ended and
        // switched the entity off.
        gcEntity::UpdateAll(60);
        EXPECT_TRUE(pEntity->IsActive()) << "the fade whose end switched it off is gone";
        c.pFinish(pEntity);
        // Both cases use this GUID, so it has to be free before the second one spawns.
        EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x300, 1))), nullptr);
    }
}

TEST_F(EntitySpawnTest, AfterAFullscreenCinematicOnlyEntitiesUnderALocalAncestorSurvive)
{
    // With client id -1 an entity gets this peer's id, which is 0 here. So 0 marks a local parent
    // and 5 one of another machine.
    gcEntity* const pRoot = Spawn(cGUID(0x400, 1));
    gcEntity* const pLocalParent = Spawn(cGUID(0x400, 2), -1, 0);
    gcEntity* const pRemoteParent = Spawn(cGUID(0x400, 3), -1, 5);
    gcEntity* const pUnderLocal = Spawn(cGUID(0x400, 4));
    gcEntity* const pUnderRemote = Spawn(cGUID(0x400, 5));
    ASSERT_TRUE(pRoot && pLocalParent && pRemoteParent && pUnderLocal && pUnderRemote);
    auto const link = [](gcEntity* pChild, gcEntity* pParent) {
        pChild->m_pParent = pParent;
        // An only child is its own next and previous sibling: a ring of one.
        pParent->m_pFirstChild = pChild->m_pNextSibling = pChild->m_pPrevSibling = pChild;
    };
    link(pUnderLocal, pLocalParent);
    link(pUnderRemote, pRemoteParent);
    // The two parents are left unflagged, so they stay and the children are judged by them.
    for (gcEntity* pEntity : {pRoot, pUnderLocal, pUnderRemote})
        pEntity->m_nFlags |= gcEntity::FLAG_CINEMATIC_SPAWN;
    // The server (client id 0) in a running network game.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    gcEntity::OnFullscreenCinematicEnded();
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x400, 1))), pRoot) << "a root survives on the host";
    EXPECT_FALSE(pRoot->m_nFlags & gcEntity::FLAG_CINEMATIC_SPAWN);
    EXPECT_FALSE(pUnderLocal->m_nFlags & gcEntity::FLAG_CINEMATIC_SPAWN);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x400, 5))), nullptr)
        << "its parent is another machine's: destroyed, detached and freed";
    // The freed child was unlinked first, so its parent holds no dead pointer.
    EXPECT_EQ(pRemoteParent->GetFirstChild(), nullptr);

    // On a client, a root spawned during the cinematic goes.
    pRoot->m_nFlags |= gcEntity::FLAG_CINEMATIC_SPAWN;
    // The flag is set again because the first call cleared it on the survivors.
    pUnderLocal->m_nFlags |= gcEntity::FLAG_CINEMATIC_SPAWN;
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    gcEntity::OnFullscreenCinematicEnded();
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x400, 1))), nullptr);
    // Its parent has client id 0, which is still this peer's own id, so the child is kept on a
    // client too.
    EXPECT_FALSE(pUnderLocal->m_nFlags & gcEntity::FLAG_DESTROYING) << "under the client's own entity";
    EXPECT_FALSE(pUnderLocal->m_nFlags & gcEntity::FLAG_CINEMATIC_SPAWN);
}

TEST_F(EntitySpawnTest, FreeingAReplicatedEntityControlledHereTellsThePeers)
{
    struct Case {
        uint32_t nNetFlags;
        bool bCinematicSpawn;
        std::vector<std::string> toA;
        std::vector<std::string> toB;
        char const* pWhat;
    } const cases[] = {
        {gcNetGame::s_nRunning | gcNetGame::s_nServer, false, {"2:22"}, {"2:22"}, "the server: every connection"},
        {gcNetGame::s_nRunning | gcNetGame::s_nClient, false, {"2:22"}, {}, "a client: the server"},
        {gcNetGame::s_nRunning | gcNetGame::s_nServer, true, {}, {}, "spawned during a cinematic"},
        {gcNetGame::s_nRunning | gcNetGame::s_nServer | gcNetGame::s_nStartState, false, {}, {}, "network flag 0x8"},
    };
    TwoPeers peers;
    // Both peers have joined: messages of mask 1 go to them.
    peers.A().m_nSendMask = peers.B().m_nSendMask = nwConnection::s_nSendMaskReady;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // The network runs only during the removal pass, so whatever is queued comes from the
        // freeing and not from the spawn or Destroy.
        gcNetGame::s_nFlags = 0;
        gcEntity* const pEntity = Spawn(cGUID(0x500, 0x12), -1, 0);
        ASSERT_NE(pEntity, nullptr);
        // The entity was given client id 0, this peer's own, and the messages expected below rest
        // on that ownership.
        ASSERT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_NET_OWNED);
        if (c.bCinematicSpawn)
            pEntity->m_nFlags |= gcEntity::FLAG_CINEMATIC_SPAWN;
        pEntity->Destroy(0);
        gcNetGame::s_nFlags = c.nNetFlags;
        gcEntity::RemoveAllInactive();
        // Whole lists are compared, so a message sent twice fails as well as one left out.
        EXPECT_EQ(TwoPeers::Summaries(peers.A()), c.toA);
        EXPECT_EQ(TwoPeers::Summaries(peers.B()), c.toB);
        if (!c.toA.empty()) {
            // The key, 0x512, in the short form: 0, then 32 bits.
            std::vector<uint8_t> const key = {0x24, 0x0A, 0x00, 0x00, 0x00};
            // The GUID words 0x500 and 0x12 give the key 0x512. Behind the leading 0 bit it is
            // shifted up by one to 0xA24, stored low byte first as 24 0A. The 33 bits take five
            // bytes.
            EXPECT_EQ(TwoPeers::QueuedOn(peers.A())[0].m_payload, key);
        }
        // The queues are emptied so that the next case sees only its own messages.
        TwoPeers::Clear(peers.A());
        TwoPeers::Clear(peers.B());
    }
}

TEST_F(EntitySpawnTest, OnAClientTheServersUnconfirmedEntitiesGoWhenACinematicStarts)
{
    // This peer is client 1, so the two entities with id 0 belong to the server and the third is
    // its own.
    gcNetGame::s_nServerClientId = 1;
    gcEntity* const pConfirmed = Spawn(cGUID(0x600, 1), -1, 0);
    gcEntity* const pUnconfirmed = Spawn(cGUID(0x600, 2), -1, 0);
    gcEntity* const pOwn = Spawn(cGUID(0x600, 3), -1, 1);
    ASSERT_TRUE(pConfirmed && pUnconfirmed && pOwn);
    for (gcEntity* pEntity : {pConfirmed, pUnconfirmed, pOwn})
        pEntity->m_nFlags |= gcEntity::FLAG_STATE_CONFIRMED;
    // Off the client nothing changes.
    gcEntity::OnFullscreenCinematicStarting();
    gcEntity::OnFullscreenCinematicStarted();
    EXPECT_TRUE(pUnconfirmed->m_nFlags & gcEntity::FLAG_STATE_CONFIRMED);
    EXPECT_FALSE(pUnconfirmed->m_nFlags & gcEntity::FLAG_DESTROYING);

    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    gcEntity::OnFullscreenCinematicStarting();
    // Starting clears the mark even on the client's own entity, so its survival below rests on its
    // client id and not on the mark.
    EXPECT_FALSE(pOwn->m_nFlags & gcEntity::FLAG_STATE_CONFIRMED);
    // The server confirms one of its entities meanwhile.
    pConfirmed->m_nFlags |= gcEntity::FLAG_STATE_CONFIRMED;
    // Started takes the server's entities whose mark has not come back since Starting, so the two
    // calls must come in this order with the confirmations between them.
    gcEntity::OnFullscreenCinematicStarted();
    EXPECT_FALSE(pConfirmed->m_nFlags & gcEntity::FLAG_DESTROYING);
    // The entity is only marked here and not yet freed, so its flags can still be read.
    EXPECT_TRUE(pUnconfirmed->m_nFlags & gcEntity::FLAG_DESTROYING);
    EXPECT_FALSE(pOwn->m_nFlags & gcEntity::FLAG_DESTROYING) << "the client's own";
}
