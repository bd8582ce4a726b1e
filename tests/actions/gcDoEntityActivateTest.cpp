// The activation actions: their stored forms through the family checks and
// a default activation against its bytes spelled out; the texts (the group
// mask's numbers); the walk over the map's groups, the operations, the
// previous controller and the network owner.
#include "actions/gcDoEntityActivate.h"

#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/actions/ActionMap.h"
#include "tests/fixtures/game/TwoPeers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Activate = gcDoEntityActivate;
using ActivatePartial = gcDoEntityActivatePartialController;
using SetPrimary = gcDoEntitySetPrimaryController;
using SetNetOwner = gcDoEntitySetNetOwner;

} // namespace

// Each row holds a class name, two numbers, the text of a default instance, a lambda that fills an
// instance in, the text expected after it and a last number. That last number equals the count of
// literals the lambda hangs on the action: 1 for the first three rows, 0 for the network owner. A
// change to a lambda's literals goes with a change to its number.
TEST_F(ActionFamilyTest, EntityActivation)
{
    CheckFamily({
        {"gcDoEntityActivate", 0, 11, "Entity?\?\?( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Activate&>(base);
             a.m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
             // Bits 0, 2 and 31 are set and the text counts from 1, which gives 1, 3, 32. The top
             // bit covers the highest group.
             a.m_nGroupMask = 0x80000005u;
             // 7 is neither of the kinds 0 and 1 used in the text cases below, yet the text takes
             // the group form, and the Participant1 target set above does not show in it.
             a.m_nTargetKind = 7;
             a.m_nOperation = Activate::OperationDestroy;
             a.m_time.Set(test.Literal(2.0f, a));
         },
         "Entity?\?\?( 1, 3, 32, over 2.000 seconds )", 1},
        {"gcDoEntityActivatePartialController", 0, 11, "<Initiator>.???PartialController( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<ActivatePartial&>(base);
             a.m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityTempObject2;
             a.m_nOperation = 1;
             a.m_controllerKey.m_source.m_nKind = gcDesiredEnumerationEntryHelper::KIND_STACK_KEY_1;
             a.m_controllerKey.m_offset.Set(test.Literal(1.0f, a.m_controllerKey));
         },
         "<TempObject2>.???PartialController( ??? + 1.000 )", 1},
        {"gcDoEntitySetPrimaryController", 0, 11, "<Initiator>.SetPrimaryController( 0 )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<SetPrimary&>(base);
             a.m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_slot.Set(test.Literal(3.0f, a));
             // Forcing turns Set into Force in the text. The previous flag replaces Primary with
             // Previous and drops the slot, so the 3.0 set above is stored but not shown.
             a.m_bForce = true;
             a.m_bPrevious = true;
         },
         "<Iterator>.ForcePreviousController( )", 1},
        {"gcDoEntitySetNetOwner", 0, 11, "<Initiator>.SetNetOwner( <Initiator> )",
         [](cBase& base, ActionFamilyTest&) {
             auto& a = static_cast<SetNetOwner&>(base);
             a.m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
             a.m_owner.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityMap;
         },
         "<Player2>.SetNetOwner( <Map> )", 0},
    });
}

TEST_F(ActionFamilyTest, ADefaultActivationAgainstItsBytes)
{
    Owned<Activate> const pAction(static_cast<Activate*>(Activate::New(&m_pool, nullptr)));
    std::vector<uint8_t> const bytes = Written(*pAction);
    // The target reference's relationship key block is the key's own
    // layout: taken from the file, its end read from its header.
    size_t const nKey = 112;
    // A block starts with a 12-byte header whose second word is the block's end position. The
    // key's header has to be there before its bytes are indexed.
    ASSERT_GT(bytes.size(), nKey + 12);
    // The end position is stored high byte first. The casts come before the shifts because a byte
    // promotes to int, where shifting 128 or more by 24 would reach the sign bit.
    uint32_t const nKeyEnd = uint32_t(bytes[nKey + 4]) << 24 | uint32_t(bytes[nKey + 5]) << 16 |
        uint32_t(bytes[nKey + 6]) << 8 | bytes[nKey + 7];
    // An end position points at the block's 4-byte end marker. The key is the last item in the
    // target block, so the target's own marker sits right behind the key's, at nKeyEnd + 4.
    uint32_t const nTargetEnd = nKeyEnd + 4;
    // In order: the target's end marker, the mask, the operation, the 12-byte header of the time
    // value and its 4-byte content, 28 bytes together.
    uint32_t const nValueEnd = nTargetEnd + 4 + 4 + 4 + 12 + 4;
    // The time's end marker and the target kind, 4 bytes each, still lie inside the outer block.
    uint32_t const nOuterEnd = nValueEnd + 4 + 4;
    BigEndianBytes expected;
    expected.FileHeader().BlockBegin(nOuterEnd, 3);
    // The statement block: the expression block and the disabled byte.
    expected.BlockBegin(52, 3).BlockBegin(44, 1).BlockEnd().U8(0).Pad4().BlockEnd();
    // The target, "<Initiator>": no accessor, primary 1 without hops, no
    // handle.
    expected.BlockBegin(nTargetEnd, 3);
    expected.BlockBegin(84, 1).U32(0xFFFFFFFFu).BlockEnd();
    // This header runs from 88 to 100, three bytes and a word reach 107, and one byte of padding
    // reaches 108. The end marker then stops at 112, the value of nKey.
    expected.BlockBegin(108, 2).Bytes({1, 0, 0}).U32(0xFFFFFFFFu).Pad4().BlockEnd();
    ASSERT_EQ(expected.Size(), nKey);
    expected.Bytes({});
    std::vector<uint8_t> spelled = expected.Get();
    // The copy runs to nKeyEnd + 4 to take the key's own end marker along, so the part built next
    // can begin with the target's marker.
    spelled.insert(spelled.end(), bytes.begin() + nKey, bytes.begin() + nKeyEnd + 4);
    // A separate buffer works because block ends are passed in as positions in the whole file and
    // nothing in this part is padded.
    BigEndianBytes rest;
    rest.BlockEnd();
    // Group mask 0, operation 0, the empty time, target kind 1.
    rest.U32(0).U32(0).BlockBegin(nValueEnd, 1).U32(0xFFFFFFFFu).BlockEnd().U32(1).BlockEnd();
    spelled.insert(spelled.end(), rest.Get().begin(), rest.Get().end());
    // This keeps the range below inside the written bytes. Whatever follows the action's outer
    // block is not compared.
    ASSERT_GE(bytes.size(), spelled.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(spelled.size())), spelled);

    // The same bytes read into an action with other settings give the
    // defaults back.
    Owned<Activate> const pRead(static_cast<Activate*>(Activate::New(&m_pool, nullptr)));
    // Both fields start away from their defaults of 1 and 0, so a read that passed over them would
    // show.
    pRead->m_nTargetKind = 0;
    pRead->m_nGroupMask = 9;
    ASSERT_TRUE(ReadBytes(bytes, *pRead));
    EXPECT_EQ(pRead->m_nTargetKind, Activate::TargetGroups);
    EXPECT_EQ(pRead->m_nGroupMask, 0u);
}

TEST_F(ActionFamilyTest, ActivationTexts)
{
    Owned<Activate> const pAction(static_cast<Activate*>(Activate::New(&m_pool, nullptr)));
    struct Case {
        int32_t nKind;
        uint32_t nMask;
        int32_t nOperation;
        bool bTime;
        char const* pText;
    };
    Case const cases[] = {
        {1, 0x5, 0, false, "Entity?\?\?( 1, 3 )"},
        {1, 0x5, 1, true, "Entity?\?\?( 1, 3, over 2.000 seconds )"},
        {1, 0, 2, true, "Entity?\?\?( <none> over 2.000 seconds )"},
        {1, 0x5, 3, true, "Entity?\?\?( 1, 3 )"},
        {0, 0, 0, true, "<Initiator>.?\?\?( over 2.000 seconds )"},
        {0, 0x1, 4, false, "<Initiator>.?\?\?( )"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pText);
        pAction->m_nTargetKind = c.nKind;
        pAction->m_nGroupMask = c.nMask;
        pAction->m_nOperation = c.nOperation;
        // One action serves all the rows, so a row without a time has to clear the literal that
        // the row before it left behind.
        pAction->m_time.Set(c.bTime ? Literal(2.0f, *pAction) : nullptr);
        EXPECT_EQ(Text(*pAction), c.pText);
    }
    Owned<SetPrimary> const pPrimary(static_cast<SetPrimary*>(SetPrimary::New(&m_pool, nullptr)));
    pPrimary->m_bForce = true;
    pPrimary->m_slot.Set(Literal(2.0f, *pPrimary));
    EXPECT_EQ(Text(*pPrimary), "<Initiator>.ForcePrimaryController( 2.000 )");
    pPrimary->m_bForce = false;
    pPrimary->m_bPrevious = true;
    EXPECT_EQ(Text(*pPrimary), "<Initiator>.SetPreviousController( )");
}

namespace {

class ActivateRunTest : public ActionMapTest {
protected:
    // An inactive entity placed in the map, with group mask nMask.
    gcEntity* Placed(uint32_t nId, uint32_t nMask)
    {
        // The id becomes part of the GUID, so entities placed in the same test need different ids.
        auto* const pEntity =
            static_cast<gcEntity*>(m_pMap->CreateObject(gcEntity::Type(), cGUID{0xE0, nId}, false, 0, true));
        // The ASSERT macros return without a value and do not compile in a function that returns a
        // pointer, hence EXPECT.
        EXPECT_NE(pEntity, nullptr);
        pEntity->SetLoadResult(true);
        pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        // The groups walk compares this word with the action's mask. One shared bit is enough to
        // select the entity, and 0 belongs to no group.
        pEntity->m_nStoredWord = nMask;
        return pEntity;
    }
    // Without a target the action keeps its default reference, the initiator. With one, the
    // primary has to be switched to EntityHandle too, so that the handle is what the reference
    // resolves to.
    template <class T>
    Owned<T> Action(gcEntity* pTarget = nullptr)
    {
        Owned<T> pAction = New<T>();
        if (pTarget) {
            pAction->m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
            pAction->m_target.m_entity.m_handle = cHandleT<gcEntity>(pTarget);
        }
        return pAction;
    }
};

} // namespace

TEST_F(ActivateRunTest, TheGroupsWalkActsOnMatchingEntitiesControlledHereEachWithItsOwnTime)
{
    gcEntity* const pFirst = Placed(1, 0x1);
    gcEntity* const pSecond = Placed(2, 0x2);
    gcEntity* const pBoth = Placed(3, 0x3);
    gcEntity* const pRemote = Placed(4, 0x1);
    // With the game running as a server, an entity of client 2 counts as controlled elsewhere. The
    // assertion below confirms that, since the remote case would otherwise prove nothing.
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    pRemote->m_nNetClientId = 2;
    ASSERT_FALSE(pRemote->IsLocallyControlled());

    Owned<Activate> const pAction = Action<Activate>();
    pAction->m_nGroupMask = 0x1;
    // Literal takes the owner first here, the reverse of the order in ActionFamilyTest. The
    // pointer is kept to read the evaluation count: pFirst and pBoth cost one each, while pSecond,
    // outside the group, and pRemote cost none.
    gcTestLiteral* const pTime = Literal(*pAction, 0.0f);
    pAction->m_time.Set(pTime);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(pFirst->IsActive());
    EXPECT_FALSE(pSecond->IsActive());
    EXPECT_TRUE(pBoth->IsActive());
    EXPECT_FALSE(pRemote->IsActive());
    EXPECT_EQ(pTime->m_nEvaluations, 2) << "once per entity acted on";

    // A fresh action selects no group: nothing, yet 1.0.
    Owned<Activate> const pFresh = Action<Activate>();
    // Deactivating is the operation that would show on pFirst, which is active by now.
    pFresh->m_nOperation = Activate::OperationDeactivate;
    EXPECT_EQ(pFresh->Evaluate(), 1.0f);
    EXPECT_TRUE(pFirst->IsActive());
}

TEST_F(ActivateRunTest, DeactivatingAtOnceOrThroughAFade)
{
    gcEntity* const pEntity = Placed(1, 0);
    pEntity->Activate(true);
    Owned<Activate> const pAction = Action<Activate>(pEntity);
    // The reference alone decides in this mode, so the entity's group mask of 0 does not keep it
    // from being acted on.
    pAction->m_nTargetKind = Activate::TargetEntity;
    pAction->m_nOperation = Activate::OperationDeactivate;
    pAction->m_time.Set(Literal(*pAction, 0.5f));
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(pEntity->IsActive()) << "active until the fade-out ends";
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_FADING_OUT);

    // Without a time value the entity goes inactive at once, even with the fade from the first run
    // still going.
    pAction->m_time.Set(nullptr);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_FALSE(pEntity->IsActive());
}

TEST_F(ActivateRunTest, ResetLeavesSpawnedEntitiesAloneAndRestartsPlacedOnes)
{
    gcEntity* const pPlaced = Placed(1, 0);
    gcEntity* const pSpawned = m_pTemplate->CreateDynamicInstance(cGUID(), -1, -1);
    ASSERT_NE(pSpawned, nullptr);
    for (gcEntity* pEntity : {pPlaced, pSpawned}) {
        Owned<Activate> const pAction = Action<Activate>(pEntity);
        pAction->m_nTargetKind = Activate::TargetEntity;
        pAction->m_nOperation = Activate::OperationReset;
        // The result is 1.0 for both entities, so it does not tell whether a restart took place.
        // The states checked after the loop do.
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
    }
    EXPECT_TRUE(pPlaced->IsActive());
    EXPECT_FALSE(pSpawned->IsActive());
    EXPECT_FALSE(pSpawned->m_nFlags & gcEntity::FLAG_DESTROYING);
}

TEST_F(ActivateRunTest, NoMapNoTargetOrATargetControlledElsewhereGiveNothing)
{
    gcEntity* const pEntity = Placed(1, 0x1);
    Owned<Activate> const pAction = Action<Activate>(pEntity);
    pAction->m_nTargetKind = Activate::TargetEntity;
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nServer;
    pEntity->m_nNetClientId = 2;
    // A single target controlled elsewhere gives 0.0, unlike the groups walk, which passes over
    // such an entity and still gives 1.0.
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_FALSE(pEntity->IsActive());
    pAction->m_target.m_entity.m_handle = cHandleT<gcEntity>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
}

TEST_F(ActivateRunTest, ThePreviousControllerIsTakenOnce)
{
    gcEntity* const pEntity = Placed(1, 0);
    Owned<SetPrimary> const pAction = Action<SetPrimary>(pEntity);
    pAction->m_bPrevious = true;
    // Here -1 means no controller. Taking the 2 moves it to the pending slot and leaves -1 behind,
    // so a second run finds nothing to take.
    pEntity->m_nPreviousController = 2;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), 2);
    EXPECT_EQ(pEntity->m_nPreviousController, -1);
    pEntity->m_nPendingController = 5;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), 5) << "no previous controller left";

    // The slot that is current cancels a pending switch.
    pAction->m_bPrevious = false;
    // No switch has been carried out, so the current slot is still -1. Asking for slot -1 is
    // therefore asking for the current one, and the pending 5 drops back to -1.
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), -1);
    auto* const pSlot = Literal(*pAction, -1.0f);
    pAction->m_slot.Set(pSlot);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), -1);
}

TEST_F(ActivateRunTest, TheNetOwnerComesFromTheOwnersConsole)
{
    TwoPeers peers;
    gcEntity* const pTarget = Placed(1, 0);
    gcEntity* const pOwner = Placed(2, 0);
    Owned<SetNetOwner> const pAction = Action<SetNetOwner>(pTarget);
    pAction->m_owner.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
    pAction->m_owner.m_entity.m_handle = cHandleT<gcEntity>(pOwner);

    // The same owner: nothing changes, nothing is sent.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_TRUE(TwoPeers::Summaries(peers.A()).empty());
    EXPECT_TRUE(TwoPeers::Summaries(peers.B()).empty());

    // Until now both entities had the same client id. With the owner at 2 they differ, and the
    // target takes over that id.
    pOwner->m_nNetClientId = 2;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(pTarget->GetNetClientId(), 2);

    pAction->m_owner.m_entity.m_handle = cHandleT<gcEntity>();
    EXPECT_EQ(pAction->Evaluate(), 0.0f) << "no owner";
}

TEST_F(ActivateRunTest, ADisabledActionIsSkippedByItsList)
{
    gcEntity* const pEntity = Placed(1, 0);
    auto* const pEvent = static_cast<gcEvent*>(gcEvent::New(&m_pool, nullptr));
    auto* const pAction = static_cast<Activate*>(Activate::New(&m_pool, pEvent));
    pAction->m_nTargetKind = Activate::TargetEntity;
    pAction->m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityHandle;
    pAction->m_target.m_entity.m_handle = cHandleT<gcEntity>(pEntity);
    pAction->SetDisabled(true);
    pEvent->GetActions().SetFirst(pAction);
    gcEventParams params;
    gcEventStackData data;
    // The event is run instead of the action being evaluated directly, because it is the walk over
    // the list that passes over a disabled action.
    pEvent->Run(&params, data);
    EXPECT_FALSE(pEntity->IsActive());
    pAction->SetDisabled(false);
    pEvent->Run(&params, data);
    EXPECT_TRUE(pEntity->IsActive());
    // The event has no owner and is not held by Owned, so it is deleted by hand. The action was
    // created with the event as its owner and is not deleted separately.
    delete pEvent;
}

TEST_F(ActivateRunTest, RunningTheActionsAllocatesNothing)
{
    gcEntity* const pEntity = Placed(1, 0x1);
    Owned<Activate> const pGroups = Action<Activate>();
    pGroups->m_nGroupMask = 0x1;
    pGroups->m_time.Set(Literal(*pGroups, 0.0f));
    Owned<SetPrimary> const pPrimary = Action<SetPrimary>(pEntity);
    // The sizes are taken after the actions and their literals exist, since creating those uses
    // m_pool itself.
    unsigned int const nGame = m_pGame->m_dynamicInstancesPool.GetAllocator()->GetUsedSize();
    unsigned int const nActions = m_pool.GetAllocator()->GetUsedSize();
    for (int i = 0; i < 3; ++i) {
        // Runs 0, 1 and 2 activate, deactivate and activate again, so each of them has a change to
        // make on the entity.
        pGroups->m_nOperation = i % 2 == 0 ? Activate::OperationActivate : Activate::OperationDeactivate;
        pGroups->Evaluate();
        pPrimary->Evaluate();
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nActions);
    EXPECT_EQ(m_pGame->m_dynamicInstancesPool.GetAllocator()->GetUsedSize(), nGame);
}
