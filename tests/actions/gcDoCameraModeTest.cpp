// The camera-mode actions: their stored forms through the family checks
// (the follow's version 1 and a refused camera-mode block), the override
// rule, the blend ticks, when a look starts a state and when it leaves the
// camera alone, the follow kinds and the node name.
#include "actions/gcDoCameraMode.h"

#include "camera/gcViewport.h"
#include "core/cManager.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModelTemplate.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"
#include "tests/fixtures/camera/CameraProbe.h"

#include <gtest/gtest.h>

namespace {

using LookFromPoint = gcDoCameraLookFromPoint;
using Follow = gcDoCameraFollowEntity;
using LookFromNode = gcDoCameraLookFromEntityNode;

} // namespace

TEST_F(ActionFamilyTest, CameraModes)
{
    CheckFamily({
        {"gcDoCameraLookFromPoint", 0, 11, "<Initiator>.Camera.LookFromPoint( <none> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<LookFromPoint&>(base);
             a.m_camera.m_nMode = gcDesiredCamera::ModeMain;
             a.m_blendTime.Set(test.Literal(2.0f, a));
             a.m_bOverride = true;
             a.m_point.m_nPrimary = gcDesiredObjectHelper::PrimaryIterator;
             // Selecting an entity is what turns LookFromPoint into LookFromPointAtEntity in the
             // second text.
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant1;
         },
         "???.Camera.LookFromPointAtEntity( ???, <Participant1> )", 1},
        {"gcDoCameraFollowEntity", 0, 11, "<Initiator>.Camera.FollowEntity?\?\?( <Initiator> )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Follow&>(base);
             a.m_camera.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
             a.m_blendTime.Set(test.Literal(0.5f, a));
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
             a.m_nFollowKind = Follow::KindFollowWithAvoidance;
         },
         "<Player2>.Camera.FollowEntity?\?\?( <Iterator> )", 1},
        {"gcDoCameraLookFromEntityNode", 0, 11, "<Initiator>.Camera.LookFromEntityNode( <Initiator>, '' )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<LookFromNode&>(base);
             a.m_bOverride = true;
             a.m_blendTime.Set(test.Literal(1.0f, a));
             a.m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant2;
             a.m_nodeName.Set("Cam");
             // The number is printed with three decimals straight after the name, hence
             // 'Cam2.000'. The camera itself uses the truncated number, which
             // TheNodeNumberTruncatesOntoTheNodeName checks.
             a.m_nodeNumber.Set(test.Literal(2.0f, a));
             a.m_bPullBack = true;
         },
         "<Initiator>.Camera.LookFromEntityNode( <Participant2>, 'Cam2.000' )", 2},
    });
}

TEST_F(ActionFamilyTest, AVersion1FollowFollowsWithAvoidanceAndANewOneWithout)
{
    gcActionClass const* const pEntry = FindClass("gcDoCameraFollowEntity");
    ASSERT_NE(pEntry, nullptr);
    Owned<Follow> const pSource(static_cast<Follow*>(New(*pEntry)));
    EXPECT_EQ(pSource->m_nFollowKind, Follow::KindFollow);
    pSource->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityIterator;
    // A new action starts with KindFollow and the source holds KindFollow as well, so the
    // avoidance found after the read can only come from reading version 1.
    Owned<Follow> const pRead(static_cast<Follow*>(New(*pEntry)));
    ASSERT_TRUE(ReadBytes(WrittenAt(*pEntry, *pSource, 1), *pRead));
    EXPECT_EQ(pRead->m_nFollowKind, Follow::KindFollowWithAvoidance);
    // Shows that the rest of the version 1 data was read too, not just the kind replaced.
    EXPECT_EQ(pRead->m_entity.m_entity.m_nPrimary, gcDesiredEntityHelper::EntityIterator);
}

TEST_F(ActionFamilyTest, TheNodeLookKeepsThePullBackByteAheadOfTheNodeNumber)
{
    gcActionClass const* const pEntry = FindClass("gcDoCameraLookFromEntityNode");
    ASSERT_NE(pEntry, nullptr);
    Owned<LookFromNode> const pAction(static_cast<LookFromNode*>(New(*pEntry)));
    // The offset of the pull-back byte at a version: the one byte that
    // setting it changes.
    auto pullBackAt = [&](unsigned int nVersion) {
        // Both writes use the same action and version, so the flag is the only thing that can make
        // the bytes differ.
        pAction->m_bPullBack = false;
        std::vector<uint8_t> const plain = WrittenAt(*pEntry, *pAction, nVersion);
        pAction->m_bPullBack = true;
        std::vector<uint8_t> const pulled = WrittenAt(*pEntry, *pAction, nVersion);
        EXPECT_EQ(plain.size(), pulled.size());
        std::vector<size_t> differ;
        for (size_t i = 0; i < plain.size() && i < pulled.size(); ++i)
            if (plain[i] != pulled[i])
                differ.push_back(i);
        EXPECT_EQ(differ.size(), 1u);
        // EXPECT_EQ does not stop the test, so an empty list has to be handled here: indexing it
        // would be undefined.
        return std::make_pair(differ.empty() ? 0 : differ[0], pulled.size());
    };
    // Despite their names, nVersion2 and nVersion3 hold the offset of the pull-back byte at those
    // versions, not version numbers.
    auto const [nVersion2, nSize2] = pullBackAt(2);
    auto const [nVersion3, nSize3] = pullBackAt(3);
    // Had the node number been stored ahead of the byte, the offset would have moved at version 3.
    // The same offset in a larger block puts the addition behind it.
    EXPECT_EQ(nVersion3, nVersion2) << "version 3 adds the node number after the byte";
    EXPECT_GT(nSize3, nSize2);
}

TEST_F(ActionFamilyTest, ACameraModeBlockOfAnotherVersionRefusesTheAction)
{
    for (gcActionClass const* pEntry : {FindClass("gcDoCameraLookFromPoint"), FindClass("gcDoCameraFollowEntity"),
                                        FindClass("gcDoCameraLookFromEntityNode")}) {
        ASSERT_NE(pEntry, nullptr);
        SCOPED_TRACE(pEntry->m_pName);
        Owned<gcDoCameraMode> const pSource(static_cast<gcDoCameraMode*>(New(*pEntry)));
        // Taken before the source is changed, as the picture of an untouched action to compare
        // with at the end.
        std::vector<uint8_t> const defaults = Written(*pSource);
        // Differs from the default, so a value let through by the refused read would show in
        // pRead.
        pSource->m_bOverride = true;
        std::vector<uint8_t> bytes = Written(*pSource);
        // The file header, the outer block's head (mark, size, version),
        // then the camera-mode block's: its version's low byte at 31.
        ASSERT_GT(bytes.size(), 32u);
        // Makes sure that byte 31 really is the version before it is changed. If the layout moves,
        // the test stops here instead of corrupting some other field and passing for the wrong
        // reason.
        ASSERT_EQ(bytes[31], 1);
        bytes[31] = 2;
        Owned<gcDoCameraMode> const pRead(static_cast<gcDoCameraMode*>(New(*pEntry)));
        EXPECT_FALSE(ReadBytes(bytes, *pRead));
        EXPECT_FALSE(pRead->m_bOverride);
        // Compares everything the action stores, not just the override: a refused block must leave
        // the action as it was made.
        EXPECT_EQ(Written(*pRead), defaults);
    }
}

namespace {

// Gives each camera test fresh viewports and a frame whose initiator is m_entity. Tests make
// actions with Make, run Evaluate and then look at the top state of the main camera, calling Age
// between runs where a further state must be stacked and not replace the newest.
class CameraModeTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gcViewport::Initialize());
        // Follow and node looks select the initiator unless told otherwise, so this is the entity
        // they find.
        m_frame.m_params.m_pInitiator = &m_entity;
    }
    // The viewports are static and outlive the fixture; without the reset, camera states and flags
    // would carry over into the next test.
    void TearDown() override { gcViewport::ResetAll(); }

    // Actions made with ModeMain are expected to work on this camera, the one of the first
    // viewport.
    gcCamera& Camera() { return gcViewport::s_viewports[0].m_camera; }
    // An action of class T on the main camera, blend time fBlend seconds.
    template <class T>
    Owned<T> Make(float fBlend, bool bOverride = false)
    {
        Owned<T> pAction(static_cast<T*>(T::New(&m_pool, nullptr)));
        pAction->m_camera.m_nMode = gcDesiredCamera::ModeMain;
        pAction->m_blendTime.Set(Number(fBlend, pAction.get()));
        pAction->m_bOverride = bOverride;
        return pAction;
    }
    // Ages the newest state, as an update would: a state that has started
    // blending is no longer replaced in place.
    void Age() { Camera().GetTopState().m_elapsed = 1; }
    // An object registered with the object manager, so that handles reach
    // it.
    template <class T>
    Owned<T> Registered(uint32_t nId)
    {
        Owned<T> pObject(static_cast<T*>(T::New(&m_pool, nullptr)));
        // Callers pass a different number for each object, such as 1 for a mesh and 2 for its
        // template, so that the GUIDs stay apart.
        pObject->SetGUID(cGUID(nId, 0x0CA3E7A0u));
        EXPECT_TRUE(cManager::Add(pObject.get()));
        return pObject;
    }

    // Declared ahead of m_frame, which points to it, so it is destroyed after it.
    CameraProbeEntity m_entity{7, mVec3(1.0f, 2.0f, 3.0f)};
    TestFrame m_frame;
};

} // namespace

TEST_F(CameraModeTest, BlendTimesBecomeTruncatedTicks)
{
    struct Case {
        float fSeconds;
        // A second is 600 ticks and the fraction is dropped: 0.0016 * 600 = 0.96 gives 0 and
        // 1.0019 * 600 = 601.14 gives 601. A negative time is not clamped: -1 gives -600.
        int nTicks;
    } const kCases[] = {{0.0016f, 0}, {-1.0f, -600}, {0.5f, 300}, {1.0019f, 601}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.fSeconds);
        Owned<Follow> const pAction = Make<Follow>(c.fSeconds);
        EXPECT_EQ(static_cast<int>(gcBlendTicks(pAction->m_blendTime)), c.nTicks);
    }
}

TEST_F(CameraModeTest, NoCameraOrAnOverrideMismatchLeavesTheCameraAlone)
{
    Owned<Follow> const pNoCamera = Make<Follow>(1.0f);
    // A mode that yields no camera: Evaluate returns 0.
    pNoCamera->m_camera.m_nMode = 8;
    EXPECT_EQ(pNoCamera->Evaluate(), 0.0f);

    // Follows suit this test because the camera rests in ModeLookFromPoint: a state started by
    // mistake would show as ModeFollow.
    Owned<Follow> const pLocked = Make<Follow>(1.0f, true);
    Owned<Follow> const pPlain = Make<Follow>(1.0f, false);
    EXPECT_EQ(pLocked->Evaluate(), 0.0f) << "a true override acts only once the flag is set";
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeLookFromPoint);
    // The action's override has to equal this flag. Once it is set, the plain action is the one
    // turned away and the locked one runs.
    Camera().m_bAlternateControl = true;
    EXPECT_EQ(pPlain->Evaluate(), 0.0f);
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeLookFromPoint);
    EXPECT_EQ(pLocked->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeFollow);
}

TEST_F(CameraModeTest, ALookRunTwiceStartsOneStateUnlessTheSecondBlendIsShorter)
{
    // Away from the view the camera rests at.
    Camera().m_eyePosition = mVec3(4.0f, 5.0f, 6.0f);
    Owned<LookFromPoint> const pLong = Make<LookFromPoint>(1.0f);
    Owned<LookFromPoint> const pShort = Make<LookFromPoint>(0.5f);
    EXPECT_EQ(pLong->Evaluate(), 1.0f);
    Age();
    int const nStates = Camera().m_nStateCount;
    // Refers to the state on top now. After pShort has run another state is on top, so the last
    // check asks the camera again.
    gcCamera::gcState const& top = Camera().GetTopState();
    EXPECT_EQ(top.m_nMode, gcCamera::ModeLookFromPoint);
    EXPECT_EQ(static_cast<int>(top.m_blendTime), 600);
    EXPECT_EQ(pLong->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates);
    // A restarted or replaced state would not still hold the 1 that Age wrote.
    EXPECT_EQ(static_cast<int>(Camera().GetTopState().m_elapsed), 1) << "left alone";
    // 0.5 seconds are 300 ticks against the 600 of the state on top, so this look is not taken as
    // a repeat and stacks a state of its own.
    EXPECT_EQ(pShort->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates + 1);
    EXPECT_EQ(static_cast<int>(Camera().GetTopState().m_blendTime), 300);
}

TEST_F(CameraModeTest, ALookWithoutAPointHoldsTheCamerasOwnView)
{
    // Values unlike each other, so that a swapped or missing component shows in the state.
    Camera().m_eyePosition = mVec3(4.0f, 5.0f, 6.0f);
    Camera().m_orientation = mVec3(30.0f, -10.0f, 0.0f);
    Owned<LookFromPoint> const pAction = Make<LookFromPoint>(1.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    gcCamera::gcState const& top = Camera().GetTopState();
    EXPECT_EQ(top.m_position.x, 4.0f);
    EXPECT_EQ(top.m_position.z, 6.0f);
    EXPECT_EQ(top.m_orientation.x, 30.0f);
    EXPECT_EQ(top.m_orientation.y, -10.0f);
    // Handle 0: no entity is attached, so the state keeps to the copied view.
    EXPECT_EQ(top.m_follow.m_entity.m_nHandle, 0u);
}

TEST_F(CameraModeTest, AnEntityMakesTheLookAtEntityForm)
{
    Owned<LookFromPoint> const pAction = Make<LookFromPoint>(0.0f);
    // With an entity selected the same action starts another mode and stores the entity in the
    // state's follow part.
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityInitiator;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeLookFromPointAtEntity);
    EXPECT_EQ(Camera().GetTopState().m_follow.m_entity.Get(), &m_entity);
    // A selector naming nobody still shows the form.
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityParticipant3;
    EXPECT_EQ(Text(*pAction), "???.Camera.LookFromPointAtEntity( <none>, <Participant3> )");
}

TEST_F(CameraModeTest, AFollowAlwaysStartsAStateAndAnUnknownKindNone)
{
    Owned<Follow> const pAction = Make<Follow>(1.0f);
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    Age();
    int const nStates = Camera().m_nStateCount;
    // Unlike a repeated look, the same follow run again is not left alone: it adds a state.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates + 1);
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeFollow);
    Age();
    pAction->m_nFollowKind = Follow::KindFollowWithAvoidance;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeFollowWithAvoidance);
    Age();
    // Neither of the two known kinds. Evaluate still returns 1 but starts nothing, so the count
    // stays at nStates + 2: one from the repeated follow, one from the avoidance.
    pAction->m_nFollowKind = 2;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates + 2);
    // Without an entity to follow the result is 0 even for a known kind, and no state is added.
    pAction->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityNone;
    pAction->m_nFollowKind = Follow::KindFollow;
    EXPECT_EQ(pAction->Evaluate(), 0.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates + 2);
}

TEST_F(CameraModeTest, ANodeLookStartsOnceWithItsPullBack)
{
    Owned<LookFromNode> const pAction = Make<LookFromNode>(1.0f);
    pAction->m_nodeName.Set("Cam");
    // The fraction tells the two uses apart: the text at the end shows 2.900, while the node
    // looked up is "Cam2".
    pAction->m_nodeNumber.Set(Number(2.9f, pAction.get()));
    pAction->m_bPullBack = true;
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    Age();
    gcCamera::gcState const& top = Camera().GetTopState();
    EXPECT_EQ(top.m_nMode, gcCamera::ModeLookFromEntityNode);
    EXPECT_EQ(top.m_follow.m_entity.Get(), &m_entity);
    EXPECT_EQ(top.m_follow.m_nNode, -1) << "a name the model lacks: its own frame";
    EXPECT_TRUE(top.m_bNearPullBack);
    int const nStates = Camera().m_nStateCount;
    // Same entity, node and blend time as the state on top, so the look counts as already running
    // and the number of states stays.
    EXPECT_EQ(pAction->Evaluate(), 1.0f);
    EXPECT_EQ(Camera().m_nStateCount, nStates);
    EXPECT_EQ(Text(*pAction), "???.Camera.LookFromEntityNode( <Initiator>, 'Cam2.900' )");
}

TEST_F(CameraModeTest, TheNodeNumberTruncatesOntoTheNodeName)
{
    Owned<eDynamicMesh> const pMesh = Registered<eDynamicMesh>(1);
    // The index in this list is the expected m_nNode. "Cam" is there bare, with 2 and with 0, so
    // each way of forming the name lands on a different node.
    char const* const kNodes[] = {"Root", "Cam", "Cam2", "Cam0"};
    ASSERT_TRUE(pMesh->m_nodes.SetSize(4, eDynamicMeshNode()));
    for (int i = 0; i < 4; ++i)
        pMesh->m_nodes[i].m_name.Set("%s", kNodes[i]);
    Owned<eDynamicModelTemplate> const pTemplate = Registered<eDynamicModelTemplate>(2);
    pTemplate->m_mesh = cHandleT<eDynamicMesh>(pMesh.get());
    m_entity.GetModel().SetTemplate(cHandleT<eGeomTemplate>(pTemplate.get()), false);

    struct Case {
        char const* pName;
        bool bNumber;
        float fNumber;
        int nNode;
    } const kCases[] = {
        {"Cam", true, 2.9f, 2},  {"Cam", true, -0.5f, 3}, {"Cam", false, 0.0f, 1},
        {"Cam", true, 7.0f, -1}, {"", false, 0.0f, -1},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pName << " " << c.fNumber);
        Owned<LookFromNode> const pAction = Make<LookFromNode>(0.0f);
        pAction->m_nodeName.Set("%s", c.pName);
        // No number differs from the number 0: left unset, "Cam" stays "Cam" at index 1, while 0
        // would make it "Cam0". A new action for each case keeps the number of the case before
        // from staying behind.
        if (c.bNumber)
            pAction->m_nodeNumber.Set(Number(c.fNumber, pAction.get()));
        EXPECT_EQ(pAction->Evaluate(), 1.0f);
        EXPECT_EQ(Camera().GetTopState().m_nMode, gcCamera::ModeLookFromEntityNode);
        EXPECT_EQ(Camera().GetTopState().m_follow.m_nNode, c.nNode);
    }
    // m_entity belongs to the fixture and outlives the template and mesh owned by this test, so
    // its model must let go of them before they are destroyed.
    m_entity.GetModel().SetTemplate(cHandleT<eGeomTemplate>(), false);
}
