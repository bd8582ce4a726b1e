#include "sample/SampleSplitScreen.h"

#include "sample/SampleParts.h"

#include "actions/gcDoCameraMode.h"
#include "actions/gcDoCameraOp.h"
#include "actions/gcDoEntityActivate.h"
#include "actions/gcDoPlayerAssignController.h"
#include "camera/gcDesiredCamera.h"
#include "camera/gcViewport.h"
#include "core/cMemPool.h"
#include "game/gcRegion.h"
#include "script/gcDoActivate.h"
#include "script/gcDoEvaluation.h"
#include "script/gcTimer.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "world/ePoint.h"
#include "values/gcValControllerState.h"

#include <functional>

namespace sample_game {
namespace {

// Operations of gcValBinaryOp.
constexpr int kGreater = 6;
constexpr int kLessOrEqual = 3;
// The watch starts over every second: its updates and completions watch.
constexpr int kJoinWatchTicks = 600;
// Viewport 1's camera follows its character from 20 ticks after the join
// (a frame or two: a camera's new look and a follow in one frame would be
// one state), blending in over a second.
constexpr cGUID kSecondFollow{0x5A4D0000, 0xC22};
constexpr int kSecondFollowTicks = 20;
constexpr float kFollowBlendSeconds = 1.0f;

gcValNumber* Number(cMemPool& pool, cBase* pOwner, float fValue)
{
    auto* pNumber = new (&pool) gcValNumber(pOwner);
    if (pNumber)
        pNumber->SetValue(fValue);
    return pNumber;
}

// An "if" appended to list whose condition is the expression left makes
// (owned by the test) compared by nOperation with fRight.
gcDoEvaluation* IfCompared(cMemPool& pool, cBase* pOwner, gcExpressionList& list,
                           std::function<gcExpression*(cBase*)> const& left, int nOperation, float fRight)
{
    auto* pIf = new (&pool) gcDoEvaluation(pOwner);
    auto* pTest = pIf ? new (&pool) gcValBinaryOp(pIf) : nullptr;
    gcExpression* pLeft = pTest ? left(pTest) : nullptr;
    gcValNumber* pRight = pLeft ? Number(pool, pTest, fRight) : nullptr;
    if (!pRight)
        return nullptr;
    pTest->SetOperation(nOperation);
    pTest->SetChild(0, pLeft);
    pTest->SetChild(1, pRight);
    pIf->SetChild(0, pTest);
    AppendStatement(list, pIf);
    return pIf;
}

// Appends to list: the views laid out as nConfig.
bool LayOut(cMemPool& pool, cBase* pOwner, gcExpressionList& list, gcViewport::gcConfig nConfig)
{
    auto* pLayout = new (&pool) gcDoViewportSetConfig(pOwner);
    if (!pLayout)
        return false;
    pLayout->m_nOperation = gcDoViewportSetConfig::OperationSetConfiguration;
    pLayout->m_nConfiguration = nConfig;
    AppendStatement(list, pLayout);
    return true;
}

// Appends to the event: a remote pressing a join button joins; the views
// then split and viewport 1 follows the new player's character.
bool AppendJoin(gcEvent& event, cMemPool& pool, ePoint& view, gcTimer& follow)
{
    // The slot bound: -1 when none.
    auto const bind = [&](cBase* pOwner) -> gcExpression* {
        auto* pBind = new (&pool) gcDoPlayerAssignController(pOwner);
        if (pBind)
            pBind->m_nOperation = gcDoPlayerAssignController::OperationBindLocal;
        return pBind;
    };
    gcDoEvaluation* pIf = IfCompared(pool, &event, event.GetActions(), bind, kGreater, -0.5f);
    if (!pIf || !LayOut(pool, pIf, pIf->GetThen(), gcViewport::ConfigTopBottom))
        return false;
    auto* pLook = new (&pool) gcDoCameraLookFromPoint(pIf);
    auto* pStart = pLook ? new (&pool) gcDoTimerActivate(pIf) : nullptr;
    auto* pGive = pStart ? new (&pool) gcDoPlayerSetViewport(pIf) : nullptr;
    gcValNumber* pPlayer = pGive ? Number(pool, pGive, static_cast<float>(kSecondPlayer)) : nullptr;
    gcValNumber* pViewport = pPlayer ? Number(pool, pGive, 1.0f) : nullptr;
    if (!pViewport)
        return false;
    // Viewport 1's camera starts where viewport 0's did, at the view point
    // looking at the new character; the follow timer has it follow the
    // character from there.
    pLook->m_camera.m_nMode = gcDesiredCamera::ModeViewport2;
    pLook->m_point.m_handle = cHandleT<ePoint>(&view);
    pLook->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
    AppendStatement(pIf->GetThen(), pLook);
    pStart->m_timer.m_nPrimary = gcDesiredObjectHelper::PrimaryHandle;
    pStart->m_timer.m_handle = cHandleT<gcTimer>(&follow);
    pStart->m_bReset = true;
    AppendStatement(pIf->GetThen(), pStart);
    pGive->m_player.Set(pPlayer);
    pGive->m_viewport.Set(pViewport);
    AppendStatement(pIf->GetThen(), pGive);
    return true;
}

// A value of the second remote's state.
gcValControllerState* SecondRemote(cMemPool& pool, cBase* pOwner, gcValControllerState::gcState state)
{
    auto* pState = new (&pool) gcValControllerState(pOwner);
    gcValNumber* pIndex = pState ? Number(pool, pState, static_cast<float>(kSecondRemote)) : nullptr;
    if (!pIndex)
        return nullptr;
    pState->m_nSource = gcValControllerState::Controller;
    pState->m_nState = state;
    pState->m_index.Set(pIndex);
    return pState;
}

// Appends to the event: when the second remote went away, its player's
// character goes, its remote is released and the one view comes back.
bool AppendLeave(gcEvent& event, cMemPool& pool)
{
    auto const state = [&](gcValControllerState::gcState nState) {
        return [&pool, nState](cBase* pOwner) -> gcExpression* { return SecondRemote(pool, pOwner, nState); };
    };
    gcDoEvaluation* pChanged =
        IfCompared(pool, &event, event.GetActions(), state(gcValControllerState::PresenceChanged), kGreater, 0.5f);
    gcDoEvaluation* pGone = pChanged
        ? IfCompared(pool, pChanged, pChanged->GetThen(), state(gcValControllerState::IsPresent), kLessOrEqual, 0.5f)
        : nullptr;
    auto* pDestroy = pGone ? new (&pool) gcDoEntityActivate(pGone) : nullptr;
    auto* pRelease = pDestroy ? new (&pool) gcDoPlayerAssignController(pGone) : nullptr;
    if (!pRelease)
        return false;
    pDestroy->m_nTargetKind = gcDoEntityActivate::TargetEntity;
    pDestroy->m_nOperation = gcDoEntityActivate::OperationDestroy;
    pDestroy->m_target.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
    AppendStatement(pGone->GetThen(), pDestroy);
    pRelease->m_nOperation = gcDoPlayerAssignController::OperationReleaseOthers;
    AppendStatement(pGone->GetThen(), pRelease);
    return LayOut(pool, pGone, pGone->GetThen(), gcViewport::ConfigFull);
}

// North's timer that, a moment after the join, has viewport 1's camera
// follow player 1's entity, blending in from the view point's look.
gcTimer* AddSecondFollow(gcRegion& north, cMemPool& pool)
{
    auto* pTimer = Create<gcTimer>(north, kSecondFollow, "SecondFollow");
    auto* pFollow = pTimer ? new (&pool) gcDoCameraFollowEntity(&pTimer->m_onCompleted) : nullptr;
    gcValNumber* pBlend = pFollow ? Number(pool, pFollow, kFollowBlendSeconds) : nullptr;
    if (!pBlend)
        return nullptr;
    pTimer->m_duration = kSecondFollowTicks;
    pFollow->m_camera.m_nMode = gcDesiredCamera::ModeViewport2;
    pFollow->m_blendTime.Set(pBlend);
    pFollow->m_entity.m_entity.m_nPrimary = gcDesiredEntityHelper::EntityPlayer2;
    AppendStatement(pTimer->m_onCompleted.GetActions(), pFollow);
    return pTimer;
}

} // namespace

bool AddJoinWatch(gcRegion& north, cMemPool& pool, ePoint& view)
{
    // The follow timer first: the region writes its members in that order,
    // and the watch's statements refer to the follow timer.
    gcTimer* pFollow = AddSecondFollow(north, pool);
    auto* pWatch = pFollow ? Create<gcTimer>(north, kJoinWatch, "JoinWatch") : nullptr;
    if (!pWatch)
        return false;
    pWatch->m_nFlags = gcTimer::FLAG_START_WITH_REGION | gcTimer::FLAG_REPEAT;
    pWatch->m_duration = kJoinWatchTicks;
    // A repeating timer runs "OnCompleted" instead of "OnUpdated" on the
    // update that starts it over: both watch, so that no frame goes unseen.
    return AppendJoin(pWatch->m_onUpdated, pool, view, *pFollow) && AppendLeave(pWatch->m_onUpdated, pool) &&
        AppendJoin(pWatch->m_onCompleted, pool, view, *pFollow) && AppendLeave(pWatch->m_onCompleted, pool);
}

} // namespace sample_game
