// The frame's entity step: the order of the passes, the first-update
// message, and the rumble and camera shake entities cause.
#include "entity/gcEntity.h"

#include "camera/gcCamera.h"
#include "camera/gcViewport.h"
#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntitySoundConfig.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "platform/eInputJoystick.h"
#include "tests/fixtures/entity/ControllerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Steps a few hand-built entities through gcEntity::UpdateAll or Update and checks what the frame
// did to them. Controllers that append to s_log stand in for real ones, so the order of the passes
// can be compared as a list of strings. Other tests read the result from statics: the joystick
// states' rumble, the viewport camera's shake and the network ids. Because that state outlives a
// test, the fixture resets the log, rumble, shake and players, and the network test restores its
// own flags. Entities must be activated or attached before a step for their controllers to show up
// in the log.
std::vector<std::string> s_log;

// A primary controller that logs each call of the frame contract with its
// name.
class LogController : public gcEntityController {
public:
    LogController(cBase* pOwner, char const* pName) : gcEntityController(pOwner), m_pName(pName) {}
    void Update(cTimeValue) override
    {
        s_log.push_back(std::string("update ") + m_pName);
        // The call is logged before the switch is requested, so the update that asks for the
        // switch still appears under the old controller's name.
        if (m_nSwitchTo >= 0)
            GetEntity()->SetPrimaryController(m_nSwitchTo, true);
    }
    void Move(cTimeValue) override { s_log.push_back(std::string("move ") + m_pName); }
    void PostPhysicsMove(cTimeValue) override { s_log.push_back(std::string("physics ") + m_pName); }
    void PostUpdateFinal() override { s_log.push_back(std::string("final ") + m_pName); }

    // Only the pointer is kept, so the name must outlive the controller; the tests here pass
    // string literals.
    char const* m_pName;
    // Asked for in every update when not negative.
    int m_nSwitchTo = -1;
};

// Fixture that builds entities with logging controllers or rumble configurations on top of
// ControllerTest, and puts the static player, viewport and joystick state back to neutral around
// each test.
class EntityUpdateTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        s_log.clear();
        gcViewport::Initialize();
        // Rumble is added to what a joystick state already holds, so a value left over from an
        // earlier test would spoil the sums checked here.
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            state.m_fRumble = 0.0f;
    }
    void TearDown() override
    {
        // The players are static and outlive the test's entities. Their handles are emptied and
        // their controller and viewport set to -1 before the base fixture tears down, so no later
        // test starts with a listener from this one.
        for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
            gcPlayer::s_players[i].m_entity = cHandleT<gcEntity>();
            gcPlayer::s_players[i].m_nController = -1;
            gcPlayer::s_players[i].m_nViewport = -1;
        }
        gcViewport::s_viewports[0].m_camera.m_fShakeAmount = 0.0f;
        for (eInputJoystick::eInputState& state : eInputJoystick::s_state)
            state.m_fRumble = 0.0f;
        ControllerTest::TearDown();
    }
    // An active entity of its own template whose controller 0 logs under
    // pName; bPhysics makes it physics-driven.
    gcEntity* Logged(uint32_t nId, char const* pName, bool bPhysics)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        // The template gets a controller first so that the entity made from it has a slot 0 to
        // select and then to replace.
        Controller<gcSimpleControllerTemplate>(*pTemplate);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        pEntity->SetPrimaryController(0, true);
        auto* const pLog = new (&m_pool) LogController(pEntity, pName);
        // The flag sits on the controller, not on the entity, and moves the entity's move and
        // final calls behind those of the entities that are not physics-driven.
        if (bPhysics)
            pLog->m_nPhysicsFlags |= gcEntityController::PHYSICS_DRIVEN;
        // Takes the place of the simple controller in the slot selected above, so the frame's
        // calls to the primary controller land in s_log.
        pEntity->m_controllers.Set(0, pLog);
        // Keeps the first-update handling out of these tests; the message 12 test builds its
        // entity without this helper and leaves the flag alone.
        pEntity->m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
        return pEntity;
    }
    // An active entity at position with one rumble configuration.
    gcEntity* Rumbling(uint32_t nId, mVec3 const& position, gcEntityRumbleConfig** ppConfig)
    {
        gcEntityTemplate* const pTemplate = Template(nId);
        auto* const pConfig = static_cast<gcEntityRumbleConfig*>(gcEntityRumbleConfig::New(&m_pool, pTemplate));
        // The configuration joins the template before the entity is created from it. Tests change
        // its fields later through ppConfig, which may be null when the caller does not need them.
        pTemplate->m_rumbleConfigs.Add(pConfig);
        gcEntity* const pEntity = Entity(nId, *pTemplate);
        Place(*pEntity, position);
        pEntity->Activate(true);
        if (ppConfig)
            *ppConfig = pConfig;
        return pEntity;
    }
    static void Place(gcEntity& entity, mVec3 const& position)
    {
        // Starts from the identity frame, so placing an entity also resets its orientation and
        // only the position differs between calls.
        mOCS frame = mOCS::Identity();
        frame.position = position;
        entity.GetModel().PlaceAt(frame);
    }
};

} // namespace

TEST_F(EntityUpdateTest, ThePassesRunRootsChildrenThroughTheirParentAndPhysicsDrivenEntitiesAfterThePhysics)
{
    gcEntity* const pRoot = Logged(1, "root", false);
    gcEntity* const pBody = Logged(2, "body", true);
    gcEntity* const pChild = Logged(3, "child", false);
    pRoot->Activate(true);
    pBody->Activate(true);
    pChild->AttachToParent(pRoot, -1, true);
    gcEntity::UpdateAll(20);
    // All updates come first, with the child right after its parent. The root then moves with its
    // child and both finish, child before parent. Only after that does the physics-driven body
    // move, take its physics result and finish.
    std::vector<std::string> const expected = {
        "update root", "update child", "update body", "move root",    "move child",
        "final child", "final root",   "move body",   "physics body", "final body",
    };
    EXPECT_EQ(s_log, expected);
    EXPECT_EQ(pRoot->m_age.m_nTicks, 20);
    EXPECT_EQ(pChild->m_age.m_nTicks, 20);
    EXPECT_FALSE(pChild->m_nFlags & gcEntity::FLAG_FINAL_UPDATE_DUE);

    // A step of 0 skips everything, the removal pass included.
    s_log.clear();
    // Deactivating leaves the body listed until a removal pass takes it out, so FLAG_LISTED still
    // being set shows that the step of 0 ran no such pass.
    pBody->Activate(false);
    gcEntity::UpdateAll(0);
    EXPECT_TRUE(s_log.empty());
    EXPECT_TRUE(pBody->m_nFlags & gcEntity::FLAG_LISTED);
    EXPECT_EQ(pRoot->m_age.m_nTicks, 20);
}

TEST_F(EntityUpdateTest, AChildWhoseParentDidNotRunItsFinalUpdateGetsItInTheLastPass)
{
    gcEntity* const pRoot = Logged(1, "root", false);
    gcEntity* const pChild = Logged(2, "child", false);
    pRoot->Activate(true);
    pChild->AttachToParent(pRoot, -1, true);
    // Updated through its parent, the child is due; a parent that is not
    // in play yet does not carry it through its final update.
    pRoot->Update(20);
    pRoot->m_nFlags &= ~gcEntity::FLAG_IN_PLAY;
    // Drops the entries of the direct update above; the expected list covers the full frame alone,
    // with one final call for each entity.
    s_log.clear();
    gcEntity::UpdateAll(20);
    EXPECT_EQ(s_log,
              (std::vector<std::string>{"update root", "update child", "move root", "move child", "final child",
                                        "final root"}));
}

TEST_F(EntityUpdateTest, ASwitchAskedForInTheFrameAppliesAtTheStartOfTheNextUpdate)
{
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    Controller<gcSimpleControllerTemplate>(*pTemplate);
    gcEntity* const pEntity = Entity(1, *pTemplate);
    pEntity->m_nFlags &= ~gcEntity::FLAG_FIRST_UPDATE_DUE;
    auto* const pFirst = new (&m_pool) LogController(pEntity, "first");
    // The first controller asks for slot 1 during its own update. In frame one the current index
    // stays 0 while 1 is pending; in frame two the switch precedes the update, so the log holds no
    // "first" entry at all.
    pFirst->m_nSwitchTo = 1;
    pEntity->m_controllers.Set(0, pFirst);
    pEntity->m_controllers.Set(1, new (&m_pool) LogController(pEntity, "second"));
    pEntity->SetPrimaryController(0, true);
    pEntity->Activate(true);
    gcEntity::UpdateAll(20);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 0);
    EXPECT_EQ(pEntity->GetPendingPrimaryController(), 1);
    s_log.clear();
    gcEntity::UpdateAll(20);
    EXPECT_EQ(pEntity->GetCurrentPrimaryController(), 1);
    EXPECT_EQ(s_log, (std::vector<std::string>{"update second", "move second", "final second"}));
}

TEST_F(EntityUpdateTest, TheFirstUpdateAfterAResetSendsMessage12Once)
{
    gcStateMachine* const pMachine = Machine(1, {12});
    gcEntityTemplate* const pTemplate = Template(1);
    Controller<gcSimpleControllerTemplate>(*pTemplate, pMachine);
    gcEntity* const pEntity = Entity(1, *pTemplate);
    pEntity->SetPrimaryController(0, true);
    pEntity->Activate(true);
    gcEntity::UpdateAll(20);
    // The second step is what tests "once": a message sent on every update would leave two entries
    // of 12 in the list compared below.
    gcEntity::UpdateAll(20);
    gcStateInfo const& info = pEntity->GetCurrentController()->m_stateInfos[0];
    EXPECT_EQ(MessagesTo(info), std::vector<int>{12});
    EXPECT_TRUE(pEntity->m_nFlags & gcEntity::FLAG_IN_PLAY);
}

TEST_F(EntityUpdateTest, RumbleFadesWithTimeAndDistance)
{
    gcEntityRumbleConfig* pConfig = nullptr;
    gcEntity* const pSource = Rumbling(1, mVec3(0, 0, 0), &pConfig);
    gcEntity* const pListener = Rumbling(2, mVec3(0, 0, 0), nullptr);
    gcPlayer& player = gcPlayer::s_players[0];
    player.m_entity = cHandleT<gcEntity>(pListener);
    // Routes this player's rumble to joystick state 1, which is the one the loop clears and reads.
    player.m_nController = 1;
    // Expected values follow a time factor times a distance factor. Time is 1 - (age - start) /
    // end: start 300, end 600 and age 600 give 1 - 300/600 = 0.5. It divides by the end, not by
    // the span, so at age 601 the drop to 0 is a cut-off. An end of 0 means no fade with time, as
    // age 10000 shows. Distance 5 of radius 10 gives 0.5; at or beyond the radius, or with radius
    // 0, nothing is felt.
    struct Case {
        int nStart;
        int nEnd;
        float fRadius;
        int nAge;
        float fDistance;
        float fRumble;
    } const cases[] = {
        {0, 600, 10, 0, 0, 1.0f},     {0, 600, 10, 300, 0, 0.5f},   {0, 600, 10, 600, 0, 0.0f},
        {0, 600, 10, 601, 0, 0.0f},   {300, 600, 10, 300, 0, 1.0f}, {300, 600, 10, 600, 0, 0.5f},
        {300, 600, 10, 601, 0, 0.0f}, {0, 0, 10, 10000, 0, 1.0f},   {0, 0, 10, 0, 5, 0.5f},
        {0, 0, 10, 0, 10, 0.0f},      {0, 0, 10, 0, 20, 0.0f},      {0, 0, 0, 0, 0, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.nStart << " end " << c.nEnd << " radius " << c.fRadius
                                        << " age " << c.nAge << " distance " << c.fDistance);
        pConfig->m_nRumbleStart = c.nStart;
        pConfig->m_nEndTime = c.nEnd;
        pConfig->m_fRadius = c.fRadius;
        pSource->m_age = c.nAge;
        Place(*pListener, mVec3(c.fDistance, 0, 0));
        // Cleared for each case because CalcRumble adds to the state, and a sum over the cases
        // would hide the single result.
        eInputJoystick::s_state[1].m_fRumble = 0.0f;
        pSource->CalcRumble(pConfig, &player);
        EXPECT_FLOAT_EQ(eInputJoystick::s_state[1].m_fRumble, c.fRumble);
    }
    // An inactive listening entity is at distance 0.
    pListener->Activate(false);
    pConfig->m_nEndTime = 0;
    // The last case left the radius at 0, with which nothing rumbles at any distance.
    pConfig->m_fRadius = 10.0f;
    eInputJoystick::s_state[1].m_fRumble = 0.0f;
    pSource->CalcRumble(pConfig, &player);
    EXPECT_FLOAT_EQ(eInputJoystick::s_state[1].m_fRumble, 1.0f);
}

TEST_F(EntityUpdateTest, TheFinalUpdateRumblesFromTheStartAgeAndCapsTheShakeButNotTheRumble)
{
    gcEntityRumbleConfig* pFirst = nullptr;
    gcEntityRumbleConfig* pSecond = nullptr;
    gcEntity* const pSource = Rumbling(1, mVec3(0, 0, 0), &pFirst);
    Rumbling(2, mVec3(0, 0, 0), &pSecond);
    gcEntity* const pListener = Entity(3, *Template(3));
    pListener->Activate(true);
    // Both sources start at age 40, which two steps of 20 reach. Each then adds a rumble of 1,
    // making 2, while the two shakes of 0.8 would make 1.6 and are held at 1.
    for (gcEntityRumbleConfig* pConfig : {pFirst, pSecond}) {
        pConfig->m_nRumbleStart = 40;
        pConfig->m_fShakeStrength = 0.8f;
    }
    gcPlayer& player = gcPlayer::s_players[0];
    player.m_entity = cHandleT<gcEntity>(pListener);
    player.m_nController = 0;
    // The shake goes to the camera of the player's viewport, so this index must match the viewport
    // whose camera is read below.
    player.m_nViewport = 0;
    gcCamera& camera = gcViewport::s_viewports[0].m_camera;
    camera.m_renderCamera.m_cameraToWorld = mOCS::Identity();

    gcEntity::UpdateAll(20);
    EXPECT_EQ(eInputJoystick::s_state[0].m_fRumble, 0.0f) << "age 20, before the start";
    gcEntity::UpdateAll(20);
    EXPECT_FLOAT_EQ(eInputJoystick::s_state[0].m_fRumble, 2.0f) << "age 40: both, added without a cap";
    EXPECT_FLOAT_EQ(camera.m_fShakeAmount, 1.0f);

    // A listener restriction names another entity: that player feels
    // nothing.
    pFirst->m_listener = pSecond->m_listener = cHandleT<gcEntity>(pSource);
    eInputJoystick::s_state[0].m_fRumble = 0.0f;
    gcEntity::UpdateAll(20);
    EXPECT_EQ(eInputJoystick::s_state[0].m_fRumble, 0.0f);

    // An age at the top of its range, as a save or a peer may hand one over,
    // wraps as the age's own count does: past the start, nothing rumbles.
    pSource->m_age = INT32_MAX - 10;
    eInputJoystick::s_state[0].m_fRumble = 0.0f;
    gcEntity::UpdateAll(20);
    EXPECT_EQ(eInputJoystick::s_state[0].m_fRumble, 0.0f);
}

TEST_F(EntityUpdateTest, AClientGivesAnOwnedRootBackToTheServerUnlessTheTemplateKeepsItsOwner)
{
    // These network settings are static and shared by the whole test program, so they are saved
    // here and written back at the end. The loop uses EXPECT rather than ASSERT, since a fatal
    // failure would return before the restore.
    uint32_t const nSavedFlags = gcNetGame::s_nFlags;
    int32_t const nSavedId = gcNetGame::s_nServerClientId;
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    // Makes this client number 2, the same id the entities are given as their owner below; an
    // owner of 0 after the update means the server has the entity back.
    gcNetGame::s_nServerClientId = 2;
    // Each case changes one thing from the first: a template flag or a player index of 0 instead
    // of -1. Either is enough to keep owner 2.
    struct Case {
        char const* pName;
        uint8_t nNetworkFlags;
        int nPlayer;
        int nOwnerAfter;
    } const cases[] = {
        {"owned root", 0, -1, 0},
        {"template keeps the owner", gcEntityTemplate::NETWORK_KEEP_OWNER, -1, 2},
        {"embodies a player", 0, 0, 2},
    };
    uint32_t nId = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Every case takes a fresh id, as the entities and templates of earlier cases still exist.
        gcEntity* const pEntity = Logged(nId++, "owned", false);
        pEntity->GetTemplate().Get()->m_nNetworkFlags = c.nNetworkFlags;
        pEntity->SetPlayerIndex(c.nPlayer);
        pEntity->m_nFlags |= gcEntity::FLAG_NET_OWNED;
        pEntity->SetNetClientId(2, 0);
        pEntity->Activate(true);
        pEntity->Update(20);
        EXPECT_EQ(pEntity->GetNetClientId(), c.nOwnerAfter);
    }
    gcNetGame::s_nFlags = nSavedFlags;
    gcNetGame::s_nServerClientId = nSavedId;
}

// The entity's step scaled by its controller state's time scale truncates
// toward zero and saturates: a step capped at the tick limit, or a scale
// from a save or a peer, must not overflow the conversion back to ticks.
TEST_F(EntityUpdateTest, TheScaledStepTruncatesTowardZeroAndSaturatesAtTheTickLimits)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // 3 x 0.5 is 1.5 and becomes 1, while -1.5 becomes -1, where rounding down would give -2. The
    // largest int is not representable as a float and rounds up to 2147483648, so even a scale of
    // 1 needs the limit check. Infinity saturates by sign, and NaN, which fails every ordered
    // comparison, must come out as 0.
    struct Case {
        int nStep;
        float fScale;
        int nScaled;
    } const cases[] = {
        {20, 1.0f, 20},
        {20, 0.5f, 10},
        {3, 0.5f, 1},
        {-3, 0.5f, -1},
        {kMax, 1.0f, kMax},
        {kMax, 2.0f, kMax},
        {20, 1.69e26f, kMax},
        {kMax, 1.69e26f, kMax},
        {kMin, 2.0f, kMin},
        {20, -1.69e26f, kMin},
        {20, std::numeric_limits<float>::infinity(), kMax},
        {20, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    gcEntity* const pEntity = Logged(1, "scaled", false);
    gcEntityControllerCommonState* const pCommon = pEntity->GetCommonControllerState();
    // Fatal, because the loop writes through this pointer.
    ASSERT_NE(pCommon, nullptr);
    for (Case const& c : cases) {
        pCommon->m_fTimeScale = c.fScale;
        EXPECT_EQ(pEntity->ScaledStep(c.nStep).m_nTicks, c.nScaled) << c.nStep << " x " << c.fScale;
    }
    // Without a controller state the step is left as it is.
    gcEntity* const pPlain = Entity(2, *Template(2));
    // Pins the precondition: the template has no controller, so there is no state to take a scale
    // from, and the largest step must come back without a trip through float.
    ASSERT_EQ(pPlain->GetCommonControllerState(), nullptr);
    EXPECT_EQ(pPlain->ScaledStep(kMax).m_nTicks, kMax);
}
