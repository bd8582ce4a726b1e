// The loading actions: their stored forms through the family checks (a
// map action's block also byte by byte, and its old blocks' group 0), the
// map request they post, the region-set requests and their message, the
// object-load requests, and the client gate of both.
#include "actions/gcDoLoadMap.h"

#include "game/gcBackgroundLoader.h"
#include "game/gcRegionSet.h"
#include "net/messages/gcMsgLoadRegions.h"
#include "core/cManager.h"
#include "script/gcTableColumn.h"
#include "script/gcTableTemplate.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using LoadMap = gcDoLoadMap;
using LoadRegionSet = gcDoLoadRegionSet;
using ObjectLoad = gcDoObjectLoad;

} // namespace

TEST_F(ActionFamilyTest, LoadingActions)
{
    CheckFamily({
        {"gcDoLoadMap", 0, 11, "?\?\?( 0000000000000000, 0000000000000000 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<LoadMap&>(base);
             a.m_nOp = LoadMap::QueueMap;
             a.m_bMapByIndex = true;
             // Both ways of choosing are filled in, the index and the GUID. With the by-index
             // flags set the expected text shows 2.000 and 3.000, so the GUIDs below must not
             // appear in it.
             a.m_mapIndex.Set(test.Literal(2.0f, a));
             a.m_map = cGUID{1, 2};
             a.m_bLoadingScreenByIndex = true;
             a.m_loadingScreenIndex.Set(test.Literal(3.0f, a));
             a.m_loadingScreen = cGUID{3, 4};
             a.m_regionSetGroup.Set(test.Literal(1.0f, a));
             a.m_regionSetIndex.Set(test.Literal(4.0f, a));
         },
         "?\?\?( 2.000, 3.000, 1.000, 4.000 )", 4},
        {"gcDoObjectLoad", 0, 11, "Object?\?\?( 0, <none>[0, 0] )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ObjectLoad&>(base);
             a.m_nOp = ObjectLoad::DeleteGroup;
             a.m_group.Set(test.Literal(1.0f, a));
             a.m_row.Set(test.Literal(2.0f, a));
             a.m_column.Set(test.Literal(3.0f, a));
             // With DeleteGroup the expected text names the group and the entity and leaves out
             // row and column, although both are set here.
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
         },
         "Object?\?\?( 1.000, <Player2> )", 3},
    });
}

// A region-set action's events draw their GUIDs when first written, so two
// new actions never write the same bytes: its stored form is checked here
// field by field instead of by the family checks.
TEST_F(ActionFamilyTest, RegionSetActionsThroughTheirVersions)
{
    gcActionClass const* const pEntry = FindClass("gcDoLoadRegionSet");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_pType()->GetTypeId(), 180u);
    EXPECT_EQ(pEntry->m_pType()->GetFlags(), 0u);
    Owned<LoadRegionSet> const pSource(static_cast<LoadRegionSet*>(New(*pEntry)));
    EXPECT_EQ(Text(*pSource), "LoadRegionSet( [?\?\?] ) // no loaded map");
    pSource->m_nRegionSetId = 0x1235;
    pSource->m_group.Set(Literal(1.0f, *pSource));
    pSource->m_index.Set(Literal(2.0f, *pSource));
    // The post-load event gets one action and the pre-load event stays empty. The counts of 1
    // checked below therefore tell the two events apart.
    pSource->m_postLoad.GetActions().SetFirst(static_cast<gcExpression*>(LoadMap::New(&m_pool, pSource.get())));
    pSource->m_bBehindLoadingScreen = true;
    pSource->m_bByIndex = true;
    struct Case {
        unsigned int nVersion;
        bool bValues;
        bool bByIndex;
    };
    // Version 3 stores neither the two values nor the by-index flag, version 4 adds the values and
    // version 5 the flag. The identifier, the events and the loading-screen flag come back from
    // all three.
    for (Case const c : {Case{3, false, false}, Case{4, true, false}, Case{5, true, true}}) {
        SCOPED_TRACE(c.nVersion);
        std::vector<uint8_t> const bytes = WrittenAt(*pEntry, *pSource, c.nVersion);
        Owned<LoadRegionSet> const pRead(static_cast<LoadRegionSet*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(bytes, *pRead));
        // Writing the read action again in the same version must give the same bytes. That works
        // because the events take over the GUIDs they were read with instead of drawing new ones.
        EXPECT_EQ(WrittenAt(*pEntry, *pRead, c.nVersion), bytes);
        EXPECT_EQ(pRead->m_nRegionSetId, 0x1235u);
        EXPECT_EQ(pRead->m_group.Get() != nullptr, c.bValues);
        EXPECT_EQ(pRead->m_index.Get() != nullptr, c.bValues);
        EXPECT_EQ(pRead->m_postLoad.GetActions().GetCount(), 1);
        EXPECT_EQ(pRead->m_postLoad.GetGUID(), pSource->m_postLoad.GetGUID());
        EXPECT_TRUE(pRead->m_bBehindLoadingScreen);
        EXPECT_EQ(pRead->m_bByIndex, c.bByIndex);
    }
    // 2 and 6 lie just outside the accepted range of 3 to 5. A refused read must fail before it
    // changes anything, so the target still looks like a new action.
    for (unsigned int nVersion : {2u, 6u}) {
        SCOPED_TRACE(nVersion);
        Owned<LoadRegionSet> const pRefused(static_cast<LoadRegionSet*>(New(*pEntry)));
        EXPECT_FALSE(ReadBytes(WrittenAt(*pEntry, *pSource, nVersion), *pRefused));
        EXPECT_EQ(pRefused->m_nRegionSetId, 0u);
        EXPECT_EQ(pRefused->m_group.Get(), nullptr);
        EXPECT_EQ(pRefused->m_postLoad.GetActions().GetCount(), 0);
    }

    Owned<LoadRegionSet> const pCopy(static_cast<LoadRegionSet*>(New(*pEntry)));
    pCopy->AssignCopy(pSource.get());
    EXPECT_EQ(Text(*pCopy), Text(*pSource));
    EXPECT_EQ(pCopy->m_nRegionSetId, 0x1235u);
    ASSERT_NE(pCopy->m_group.Get(), nullptr);
    // The copy must be deep: it has its own group value, and that value names the copy as its
    // owner. A shared pointer would tie the copy to the life of the source.
    EXPECT_NE(pCopy->m_group.Get(), pSource->m_group.Get());
    EXPECT_EQ(pCopy->m_group.Get()->GetOwner(), pCopy.get());
    EXPECT_EQ(pCopy->m_postLoad.GetActions().GetCount(), 1);
    EXPECT_TRUE(pCopy->m_bByIndex);
    // The walk reaches both values and both events.
    std::set<cBase*> reached;
    // The callback is a plain function pointer, so the lambda can capture nothing and receives the
    // set through the data pointer.
    pSource->VisitReferences(
        0, nullptr, [](cBase*, cBase* pObject, void* pData) { static_cast<std::set<cBase*>*>(pData)->insert(pObject); },
        &reached, 0);
    // The casts give the list one element type and turn the pointers into cBase pointers, the form
    // in which the walk stored them. As a set holds an object once, the count of 1 proves that it
    // was reached, not how often.
    for (cBase* pObject : {static_cast<cBase*>(pSource->m_group.Get()), static_cast<cBase*>(pSource->m_index.Get()),
                           static_cast<cBase*>(&pSource->m_preLoad), static_cast<cBase*>(&pSource->m_postLoad)})
        EXPECT_EQ(reached.count(pObject), 1u);
}

TEST_F(ActionFamilyTest, AMapActionAgainstItsBytes)
{
    Owned<LoadMap> const pAction(static_cast<LoadMap*>(LoadMap::New(&m_pool, nullptr)));
    pAction->m_map = cGUID{0x11, 0x22};
    pAction->m_bLoadingScreenByIndex = true;
    pAction->m_loadingScreen = cGUID{0x33, 0x44};
    pAction->m_nOp = LoadMap::ReloadMap;
    BigEndianBytes expected;
    // The first number of a block moves on with the bytes written before it: the two empty slots
    // at the end follow each other directly and go from 140 to 160. A field added or widened in
    // the middle therefore shifts the numbers after it, and the outer 164 as well.
    expected.FileHeader().BlockBegin(164, 8);
    expected.BlockBegin(52, 3).BlockBegin(44, 1).BlockEnd().U8(0).Pad4().BlockEnd();
    // Map by index, its empty index, the map; the same for the loading
    // screen; the op; the empty group and index.
    expected.U8(0).Pad4().BlockBegin(76, 1).U32(0xFFFFFFFFu).BlockEnd().U32(0x11).U32(0x22);
    // The by-index flag is set here but the index slot is empty. The GUID is still written after
    // it, so the stored form does not depend on which way of choosing is active.
    expected.U8(1).Pad4().BlockBegin(108, 1).U32(0xFFFFFFFFu).BlockEnd().U32(0x33).U32(0x44);
    // ReloadMap is stored as 2, so renumbering the ops would change what stored actions mean.
    expected.U32(2);
    expected.BlockBegin(140, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockBegin(160, 1).U32(0xFFFFFFFFu).BlockEnd();
    expected.BlockEnd();
    std::vector<uint8_t> const bytes = Written(*pAction);
    // The written data may go on after the action's block, so just the leading part is compared.
    // This check comes first because the range taken below would otherwise run past the end of a
    // shorter result.
    ASSERT_GE(bytes.size(), expected.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.Size())), expected.Get());

    Owned<LoadMap> const pRead(static_cast<LoadMap*>(LoadMap::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    EXPECT_EQ(pRead->m_map, pAction->m_map);
    EXPECT_TRUE(pRead->m_bLoadingScreenByIndex);
    EXPECT_EQ(pRead->m_nOp, LoadMap::ReloadMap);
}

TEST_F(ActionFamilyTest, OldMapActionsChooseGroupZero)
{
    gcActionClass const* const pEntry = FindClass("gcDoLoadMap");
    ASSERT_NE(pEntry, nullptr);
    Owned<LoadMap> const pSource(static_cast<LoadMap*>(New(*pEntry)));
    // The source's group is 5 so that the 0 found after reading cannot have come from it: reading
    // an old version supplies a number value of 0 by itself.
    pSource->m_regionSetGroup.Set(Literal(5.0f, *pSource));
    pSource->m_regionSetIndex.Set(Literal(3.0f, *pSource));
    for (unsigned int nVersion : {6u, 7u}) {
        SCOPED_TRACE(nVersion);
        Owned<LoadMap> const pRead(static_cast<LoadMap*>(New(*pEntry)));
        ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, nVersion), *pRead));
        gcValue const* const pGroup = pRead->m_regionSetGroup.Get();
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetType(), gcValNumber::Type());
        // The supplied value must belong to the action that was read, just as one set by hand
        // would.
        EXPECT_EQ(pGroup->GetOwner(), pRead.get());
        EXPECT_EQ(pGroup->Evaluate(), 0.0f);
        // Version 7 keeps the index; 6 has none.
        EXPECT_EQ(pRead->m_regionSetIndex.Get() != nullptr, nVersion == 7);
    }
}

namespace {

// Prepares a game in which map index 0 is kFirst and index 1 is kSecond, loading screen 0 is
// kScreen, and the running map's one region-set group holds two sets. The tests evaluate an action
// and then look at the request, the map's state bits and the static region-set choice, because
// these actions leave requests behind instead of loading at once.
class LoadingActionTest : public ActionMapTest {
protected:
    static constexpr cGUIDT<gcMap> kRunning{0x3A9, 7};
    static constexpr cGUIDT<gcMap> kFirst{0x100, 1};
    static constexpr cGUIDT<gcMap> kSecond{0x100, 2};
    static constexpr cGUIDT<gcLoadingScreen> kScreen{0x200, 1};
    static constexpr uint32_t kSetId = 0x2469;

    void SetUp() override
    {
        ActionMapTest::SetUp();
        // The running map's GUID is not in the list of maps, so a request that carries it can only
        // have come from the map itself.
        m_pMap->SetGUID(kRunning);
        // Both entries are filled with kFirst, then the second is replaced.
        ASSERT_TRUE(Game().m_maps.SetSize(2, kFirst));
        Game().m_maps[1] = kSecond;
        ASSERT_TRUE(Game().m_loadingScreens.SetSize(1, kScreen));
        Game().m_startMap = kSecond;
        // The choice is static and outlives a test, so it is set to -1, for none, both here and in
        // TearDown.
        gcMap::s_nInitialRegionSetGroup = gcMap::s_nInitialRegionSetIndex = -1;
        // One group of two sets, the second with the identifier.
        auto* const pGroup = static_cast<gcRegionSetGroup*>(gcRegionSetGroup::New(&m_pool, m_pMap));
        ASSERT_TRUE(m_pMap->m_regionSetGroups.Add(pGroup));
        // The order matters: 0x1111 becomes set 0 and kSetId becomes set 1. A lookup by identifier
        // can thus be told from one that falls back to the first set.
        for (uint32_t nId : {0x1111u, kSetId}) {
            auto* const pSet = static_cast<gcRegionSet*>(gcRegionSet::New(&m_pool, pGroup));
            pSet->m_regions[0] = cGUIDT<gcRegion>(cGUID{0x500, nId});
            pSet->m_nId = nId;
            ASSERT_TRUE(pGroup->m_sets.Add(pSet));
        }
    }
    void TearDown() override
    {
        // Tests that delete the map set this pointer to null, and then there is nothing to reset.
        if (m_pMap) {
            m_pMap->m_nRegionsToLoad = 0;
            m_pMap->m_nNextRegionSetGroup = m_pMap->m_nNextRegionSetIndex = -1;
            // A waiting request points at events inside the action that made it. The test's
            // actions are gone by now, so the pointers are dropped before the base class tears
            // down the map.
            m_pMap->m_pNextRegionStartEvent = m_pMap->m_pNextRegionEndEvent = nullptr;
            m_pMap->ClearStateBits(~0u);
        }
        // The loader is reached through a global accessor, so its request flag would carry over
        // into the next test.
        gcBackgroundLoader::Get()->m_bRegionRequest = false;
        gcMap::s_nInitialRegionSetGroup = gcMap::s_nInitialRegionSetIndex = -1;
        m_pPeers.reset();
        ActionMapTest::TearDown();
    }

    // Tells whether the end of the map was requested. The map object itself is still there
    // afterwards, so tests can clear the bit and evaluate again.
    bool Ended() const { return (m_pMap->GetState() & gcMap::STATE_END_REQUESTED) != 0; }
    void Peers()
    {
        m_pPeers = std::make_unique<TwoPeers>();
        m_pPeers->A().m_nSendMask = m_pPeers->B().m_nSendMask = 1;
    }
    // A map action of op nOp choosing map and loading screen by index.
    Owned<LoadMap> ByIndex(int32_t nOp, float fMap, float fScreen)
    {
        // The GUID fields stay unset, so a map or loading screen that turns up in the request must
        // come from the indices. Used as a temporary, the action lives until the end of the full
        // expression, long enough for the Evaluate call.
        Owned<LoadMap> pAction = New<LoadMap>();
        pAction->m_nOp = nOp;
        pAction->m_bMapByIndex = pAction->m_bLoadingScreenByIndex = true;
        pAction->m_mapIndex.Set(Literal(*pAction, fMap));
        pAction->m_loadingScreenIndex.Set(Literal(*pAction, fScreen));
        return pAction;
    }

    // Null unless the test calls Peers.
    std::unique_ptr<TwoPeers> m_pPeers;
};

} // namespace

TEST_F(LoadingActionTest, AMapOutsideItsListPostsNothing)
{
    // The list has two maps, so 2 is the first index past its end and -1 the first before its
    // start. Loading screen 0 is valid, which leaves the map as the reason for refusing.
    for (float fIndex : {2.0f, -1.0f}) {
        SCOPED_TRACE(fIndex);
        EXPECT_EQ(ByIndex(LoadMap::LoadMap, fIndex, 0.0f)->Evaluate(), 0.0f);
        EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0u);
        EXPECT_TRUE(Game().m_mapRequest.m_map.IsNull());
        EXPECT_FALSE(Ended());
    }
    // A loading screen outside its list refuses as well.
    EXPECT_EQ(ByIndex(LoadMap::LoadMap, 0.0f, 1.0f)->Evaluate(), 0.0f);
    // Map 0 is valid here, yet it is not posted either: both choices must hold before the request
    // is touched.
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0u);
}

TEST_F(LoadingActionTest, LoadMapPostsTheMapWithItsRegionSetAndEndsTheRunningOne)
{
    Owned<LoadMap> const pAction = ByIndex(LoadMap::LoadMap, 1.0f, 0.0f);
    pAction->m_regionSetGroup.Set(Literal(*pAction, 0.0f));
    // 1.9 must give set 1: the fraction is cut off, where rounding would give 2.
    pAction->m_regionSetIndex.Set(Literal(*pAction, 1.9f));
    // A leftover region is planted so that the check below can show that posting a map clears the
    // list of initial regions.
    gcMap::s_initialRegionsToLoad[0] = cGUIDT<gcRegion>(cGUID{9, 9});
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Game().m_mapRequest.m_map, kSecond);
    EXPECT_EQ(Game().m_mapRequest.m_loadingScreen, kScreen);
    EXPECT_TRUE(gcMap::s_initialRegionsToLoad[0].IsNull());
    EXPECT_EQ(gcMap::s_nInitialRegionSetGroup, 0);
    EXPECT_EQ(gcMap::s_nInitialRegionSetIndex, 1);
    uint32_t const nStamp = Game().m_mapRequest.m_nStamp;
    EXPECT_EQ(nStamp & 1u, 1u) << "the tag is odd, never 0";
    EXPECT_TRUE(Ended());

    // The posted map again: 1.0, nothing posted anew, the map not ended.
    m_pMap->ClearStateBits(gcMap::STATE_END_REQUESTED);
    // This action has the same map but no region set. Since the end bit was cleared just before,
    // an unchanged stamp and a clear bit prove that nothing was requested a second time.
    EXPECT_EQ(ByIndex(LoadMap::LoadMap, 1.0f, 0.0f)->Evaluate(), 1.0f);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, nStamp);
    EXPECT_FALSE(Ended());
}

TEST_F(LoadingActionTest, QueueMapKeepsTheRunningMap)
{
    Owned<LoadMap> const pAction = New<LoadMap>();
    pAction->m_nOp = LoadMap::QueueMap;
    // The map and loading screen are given by GUID this time, with the by-index flags left off.
    pAction->m_map = kFirst;
    pAction->m_loadingScreen = kScreen;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Game().m_mapRequest.m_map, kFirst);
    EXPECT_EQ(gcMap::s_nInitialRegionSetGroup, -1) << "an unset group is -1";
    EXPECT_FALSE(Ended());
}

TEST_F(LoadingActionTest, ReloadMapPostsTheRunningMap)
{
    // A screen that is not in the game's list is planted, so keeping it can be told from choosing
    // kScreen.
    Game().m_mapRequest.m_loadingScreen = cGUIDT<gcLoadingScreen>(cGUID{0x200, 9});
    // By index with its slot unset: the pending loading screen stays.
    Owned<LoadMap> const pAction = New<LoadMap>();
    pAction->m_nOp = LoadMap::ReloadMap;
    pAction->m_bLoadingScreenByIndex = true;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Game().m_mapRequest.m_map, kRunning);
    EXPECT_EQ(Game().m_mapRequest.m_loadingScreen, (cGUIDT<gcLoadingScreen>(cGUID{0x200, 9})));
    EXPECT_TRUE(Ended());

    // With its slot set, the listed one.
    EXPECT_EQ(ByIndex(LoadMap::ReloadMap, 5.0f, 0.0f)->Evaluate(), 1.0f) << "no map is chosen";
    // Map index 5 is outside the list and would make LoadMap refuse. ReloadMap takes the running
    // map and ignores it, while loading-screen index 0 is still followed.
    EXPECT_EQ(Game().m_mapRequest.m_loadingScreen, kScreen);
}

TEST_F(LoadingActionTest, ReloadMapWithoutAMapRefuses)
{
    Owned<LoadMap> const pAction = New<LoadMap>();
    pAction->m_nOp = LoadMap::ReloadMap;
    Game().DeleteMap();
    // DeleteMap leaves this pointer dangling, and TearDown would write through it if it were not
    // cleared.
    m_pMap = nullptr;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0u);
}

TEST_F(LoadingActionTest, EndMapEvaluatesOnlyTheGroupAndIndex)
{
    // 7 is outside both lists, so the result of 1.0 already shows that neither index is checked.
    // The literals count their evaluations, which also shows that they were not even read.
    Owned<LoadMap> const pAction = ByIndex(LoadMap::EndMap, 7.0f, 7.0f);
    gcTestLiteral* const pGroup = Literal(*pAction, 0.0f);
    pAction->m_regionSetGroup.Set(pGroup);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(pGroup->m_nEvaluations, 1);
    EXPECT_EQ(static_cast<gcTestLiteral*>(pAction->m_mapIndex.Get())->m_nEvaluations, 0);
    EXPECT_EQ(static_cast<gcTestLiteral*>(pAction->m_loadingScreenIndex.Get())->m_nEvaluations, 0);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp, 0u) << "the request is left as it was";
}

TEST_F(LoadingActionTest, LoadStartMapLeavesTheRegionSetChoice)
{
    // 2 and 3 differ from the -1 of the setup and from the group 0 given to the action, so any
    // write to the choice would show.
    gcMap::s_nInitialRegionSetGroup = 2;
    gcMap::s_nInitialRegionSetIndex = 3;
    // Map index 9 is outside the list and does no harm, because the map comes from the game's
    // start map. The loading screen is still taken from the action.
    Owned<LoadMap> const pAction = ByIndex(LoadMap::LoadStartMap, 9.0f, 0.0f);
    pAction->m_regionSetGroup.Set(Literal(*pAction, 0.0f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Game().m_mapRequest.m_map, kSecond);
    EXPECT_EQ(Game().m_mapRequest.m_loadingScreen, kScreen);
    EXPECT_EQ(gcMap::s_nInitialRegionSetGroup, 2);
    EXPECT_EQ(gcMap::s_nInitialRegionSetIndex, 3);
    EXPECT_EQ(Game().m_mapRequest.m_nStamp & 1u, 1u);
    EXPECT_TRUE(Ended());
}

TEST_F(LoadingActionTest, TheClientGate)
{
    struct Case {
        uint32_t nFlags;
        bool bCinematic;
        bool bRuns;
    };
    // Flag 0x1 alone refuses. The action runs when 0x4 is set as well, as in 0x5, or when the map
    // has the cinematic bits, and it runs with no flags at all.
    for (Case const c : {Case{0, false, true}, Case{0x1, false, false}, Case{0x5, false, true}, Case{0x1, true, true},
                         Case{0x5, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.nFlags << " " << c.bCinematic);
        gcNetGame::s_nFlags = c.nFlags;
        uint32_t const nCinematic = gcMap::STATE_CINEMATIC_FULLSCREEN | gcMap::STATE_CINEMATIC_LOAD_STARTED;
        if (c.bCinematic)
            m_pMap->SetStateBits(nCinematic);
        else
            m_pMap->ClearStateBits(nCinematic);
        // A fresh request is needed in each round: posting the map that is already posted gives
        // 1.0 without ending the running one, so a leftover from an earlier round would spoil the
        // checks.
        Game().m_mapRequest = gcGame::gcMapRequest();
        m_pMap->ClearStateBits(gcMap::STATE_END_REQUESTED);
        // With a load counted as running, the region-set request stays in the map's next fields,
        // where it can be checked.
        m_pMap->m_nRegionsToLoad = 1;
        m_pMap->m_nNextRegionSetGroup = -1;

        EXPECT_EQ(ByIndex(LoadMap::LoadMap, 0.0f, 0.0f)->Evaluate(), c.bRuns ? 1.0f : 0.0f);
        EXPECT_EQ(Game().m_mapRequest.m_map == kFirst, c.bRuns);
        EXPECT_EQ(Ended(), c.bRuns);
        Owned<LoadRegionSet> const pSet = New<LoadRegionSet>();
        pSet->m_nRegionSetId = kSetId;
        EXPECT_EQ(pSet->Evaluate(), c.bRuns ? 1.0f : 0.0f);
        EXPECT_EQ(m_pMap->m_nNextRegionSetGroup, c.bRuns ? 0 : -1);
    }
}

TEST_F(LoadingActionTest, RegionSetRequestsWaitBehindTheRunningLoad)
{
    // A count above zero stands for a load in progress, so new requests are noted on the map and
    // not started.
    m_pMap->m_nRegionsToLoad = 1;
    // By index with both values unset: group 0, set 0.
    Owned<LoadRegionSet> const pFirst = New<LoadRegionSet>();
    // An unset value counts as 0 here, unlike in a map action, where an unset group gives -1.
    pFirst->m_bByIndex = true;
    EXPECT_EQ(pFirst->Evaluate(), 1.0f);
    EXPECT_EQ(m_pMap->m_nNextRegionSetGroup, 0);
    EXPECT_EQ(m_pMap->m_nNextRegionSetIndex, 0);
    EXPECT_TRUE(gcBackgroundLoader::Get()->m_bRegionRequest);
    // A second request replaces the first: by identifier, with an event
    // that has actions and one that has none.
    Owned<LoadRegionSet> const pSecond = New<LoadRegionSet>();
    pSecond->m_nRegionSetId = kSetId;
    pSecond->m_bBehindLoadingScreen = true;
    // Just the pre-load event gets an action. The map is then given a pointer to that event, while
    // the empty post-load event is passed as null.
    pSecond->m_preLoad.GetActions().SetFirst(static_cast<gcExpression*>(LoadMap::New(&m_pool, pSecond.get())));
    EXPECT_EQ(pSecond->Evaluate(), 1.0f);
    EXPECT_EQ(m_pMap->m_nNextRegionSetGroup, 0);
    EXPECT_EQ(m_pMap->m_nNextRegionSetIndex, 1);
    // The map keeps the address of the action's own event, not a copy, so the action has to
    // outlive the waiting request.
    EXPECT_EQ(m_pMap->m_pNextRegionStartEvent, &pSecond->m_preLoad);
    EXPECT_EQ(m_pMap->m_pNextRegionEndEvent, nullptr);
    EXPECT_NE(m_pMap->GetState() & gcMap::STATE_NEXT_REGIONS_SEVERAL, 0u);
}

TEST_F(LoadingActionTest, TheServerTellsTheClientsBeforeTheSetIsChecked)
{
    Peers();
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    Owned<LoadRegionSet> const pAction = New<LoadRegionSet>();
    // Neither set has the identifier 0x7777, so the action gives 0.0. The message must be queued
    // all the same, once for each peer.
    pAction->m_nRegionSetId = 0x7777;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    std::vector<TwoPeers::Queued> const sent = TwoPeers::QueuedOn(m_pPeers->A());
    // Stops the test here if the queue is empty, since the next lines read its first entry.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_nSendMethod, 2);
    EXPECT_EQ(sent[0].m_nTypeId, 27);
    EXPECT_EQ(TwoPeers::QueuedOn(m_pPeers->B()).size(), 1u);

    // Without a map nothing goes out.
    TwoPeers::Clear(m_pPeers->A());
    Game().DeleteMap();
    m_pMap = nullptr;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_TRUE(TwoPeers::QueuedOn(m_pPeers->A()).empty());
}

namespace {

// Adds a table of one column and two rows to the loading fixture, from which the object loads take
// their GUIDs. The queue of objects and the open-batch bit belong to gcMap and the running map, so
// they last from one Run call to the next although every call uses a new action.
class ObjectLoadTest : public LoadingActionTest {
protected:
    static constexpr cGUID kTemplate{0x7E, 5};

    void SetUp() override
    {
        LoadingActionTest::SetUp();
        // Two rows: a template's GUID, then the zero GUID.
        m_pTable = static_cast<gcTableTemplate*>(gcTableTemplate::New(&m_pool, nullptr));
        m_pTable->SetGUID(cGUID{0x7AB, 1});
        m_pTable->SetFlags(m_pTable->GetFlags() | cObject::FLAG_LOADED);
        // The table has its GUID and its loaded flag before it is registered and before Run makes
        // handles to it.
        ASSERT_TRUE(cManager::Add(m_pTable));
        m_pTable->m_columns.SetSize(1);
        ASSERT_TRUE(m_pTable->m_rows.SetSize(2, 0));
        auto* const pColumn = static_cast<gcTableColumnGUID*>(gcTableColumnGUID::New(&m_pool, m_pTable));
        m_pTable->m_columns.Set(0, pColumn);
        // The column's cells are sized to match the table's two rows. Only the first is then
        // filled, and the second serves as the zero GUID.
        pColumn->SetSize(2);
        pColumn->m_cells[0] = kTemplate;
        gcMap::s_nObjectsToLoad = 0;
    }
    void TearDown() override
    {
        gcMap::s_nObjectsToLoad = 0;
        // The table is taken out of the manager before it is deleted, so the manager never holds a
        // pointer to freed memory.
        cManager::Remove(m_pTable);
        delete m_pTable;
        LoadingActionTest::TearDown();
    }

    // The column value is left unset, which selects column 0, the only one. The results checked by
    // the tests come from group and row.
    float Run(int32_t nOp, float fGroup, float fRow = 0.0f)
    {
        Owned<ObjectLoad> const pAction = New<ObjectLoad>();
        pAction->m_nOp = nOp;
        pAction->m_table = cHandleT<gcTableTemplate>(m_pTable);
        pAction->m_group.Set(Literal(*pAction, fGroup));
        pAction->m_row.Set(Literal(*pAction, fRow));
        return pAction->Evaluate();
    }
    bool BatchOpen() const { return (m_pMap->GetState() & gcMap::STATE_OBJECT_LOAD_REQUESTED) != 0; }

    gcTableTemplate* m_pTable = nullptr;
};

} // namespace

TEST_F(ObjectLoadTest, LoadQueuesTheCellsTemplate)
{
    EXPECT_EQ(Run(ObjectLoad::BeginLoad, 0.0f), 1.0f);
    EXPECT_TRUE(BatchOpen());
    EXPECT_EQ(Run(ObjectLoad::Load, 1.0f), 1.0f);
    ASSERT_EQ(gcMap::s_nObjectsToLoad, 1);
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_guid, kTemplate);
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_pType, gcEntityTemplate::Type());
    // The group number is the shift: group 1 gives the base mark moved one bit to the left.
    EXPECT_EQ(gcMap::s_objectsToLoad[0].m_nMarks, gcMap::s_nObjectGroupMark << 1);

    // Group 2, the zero GUID, a row outside the table: nothing, still 1.0.
    struct Case {
        float fGroup;
        float fRow;
    };
    // The first case has a good cell but a group that is too high. The others use group 0 with the
    // zero GUID in row 1, then the rows just past the end and just before the start. As the result
    // is 1.0 even so, the unchanged count is what shows that nothing was queued.
    for (Case const c : {Case{2.0f, 0.0f}, Case{0.0f, 1.0f}, Case{0.0f, 2.0f}, Case{0.0f, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.fGroup << " " << c.fRow);
        EXPECT_EQ(Run(ObjectLoad::Load, c.fGroup, c.fRow), 1.0f);
        EXPECT_EQ(gcMap::s_nObjectsToLoad, 1);
    }
    // The count is set to its limit by hand. One more load must leave it there, as another entry
    // would be written past the end of the array.
    gcMap::s_nObjectsToLoad = gcMap::s_nMaxObjectsToLoad;
    EXPECT_EQ(Run(ObjectLoad::Load, 0.0f), 1.0f);
    EXPECT_EQ(gcMap::s_nObjectsToLoad, gcMap::s_nMaxObjectsToLoad);

    // EndLoad leaves a batch with queued objects open, closes an empty one.
    EXPECT_EQ(Run(ObjectLoad::EndLoad, 0.0f), 1.0f);
    // The count still stands at the limit from the step before, so the batch has objects and stays
    // open. Setting it to 0 below makes the second EndLoad close it.
    EXPECT_TRUE(BatchOpen());
    gcMap::s_nObjectsToLoad = 0;
    EXPECT_EQ(Run(ObjectLoad::EndLoad, 0.0f), 1.0f);
    EXPECT_FALSE(BatchOpen());
}

TEST_F(ObjectLoadTest, DeleteGroupRequestsOnlyAnObjectLoadGroup)
{
    // Group 2 is ignored but -1 is accepted and stored as it is. Both give 1.0, so the state bit
    // is the only sign of a request.
    EXPECT_EQ(Run(ObjectLoad::DeleteGroup, 2.0f), 1.0f);
    EXPECT_EQ(m_pMap->GetState() & gcMap::STATE_OBJECT_DELETE_REQUESTED, 0u);
    EXPECT_EQ(Run(ObjectLoad::DeleteGroup, -1.0f), 1.0f);
    EXPECT_NE(m_pMap->GetState() & gcMap::STATE_OBJECT_DELETE_REQUESTED, 0u);
    EXPECT_EQ(gcMap::s_nObjectDeleteGroup, -1);
    // Without a map the ops do nothing and still give 1.0.
    Game().DeleteMap();
    m_pMap = nullptr;
    // Run still finds a valid table and row, so the missing map is the reason that nothing is
    // queued.
    for (int32_t nOp : {ObjectLoad::Load, ObjectLoad::DeleteGroup, ObjectLoad::BeginLoad, ObjectLoad::EndLoad})
        EXPECT_EQ(Run(nOp, 0.0f), 1.0f);
    EXPECT_EQ(gcMap::s_nObjectsToLoad, 0);
}

TEST_F(ObjectLoadTest, TheTextNamesTheTable)
{
    Owned<ObjectLoad> const pAction = New<ObjectLoad>();
    pAction->m_table = cHandleT<gcTableTemplate>(m_pTable);
    EXPECT_EQ(ExpressionText(*pAction), "Object?\?\?( 0, ( Unnamed )[0, 0] )");
    pAction->m_nOp = ObjectLoad::EndLoad;
    EXPECT_EQ(ExpressionText(*pAction), "Object?\?\?( )");
}
