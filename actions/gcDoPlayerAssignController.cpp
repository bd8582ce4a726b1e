/*
 * Connects players with controllers, entities and viewports by changing the static tables of
 * gcPlayer. Each action turns its values into integers, checks the player index and only then
 * writes. The controller action chooses among several operations and returns an index, -1.0 for
 * none, or 1.0 when there is no index to report. The entity action is held back on network
 * clients, while the viewport action is not.
 */
#include "actions/gcDoPlayerAssignController.h"

#include "camera/gcViewport.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "platform/eUser.h"

C_TYPE_DEFINE(gcDoPlayerAssignController, gcAction, .m_nTypeId = 331, .m_nFlags = 128);
C_TYPE_DEFINE(gcDoPlayerSetEntity, gcAction, .m_nTypeId = 167);
C_TYPE_DEFINE(gcDoPlayerSetViewport, gcAction, .m_nTypeId = 168);
C_TYPE_DEFINE(gcDoPlayerWarp, gcAction, .m_nTypeId = 476);

namespace {

using Assign = gcDoPlayerAssignController;
using SetEntity = gcDoPlayerSetEntity;
using SetViewport = gcDoPlayerSetViewport;
using Warp = gcDoPlayerWarp;

constexpr gcActionField<Assign> s_assignFields[] = {
    gcField<&Assign::m_nOperation>(),
    gcField<&Assign::m_first>(),
    gcField<&Assign::m_second>(),
};
constexpr gcActionField<SetEntity> s_entityFields[] = {
    gcField<&SetEntity::m_player>(),
    gcField<&SetEntity::m_entity>(),
};
constexpr gcActionField<SetViewport> s_viewportFields[] = {
    gcField<&SetViewport::m_player>(),
    gcField<&SetViewport::m_viewport>(),
};

// Releases the controllers of players and join slots nFrom to 7.
void ReleaseFrom(int nFrom)
{
    for (int i = nFrom; i < gcPlayer::s_nNumPlayers; ++i)
        gcPlayer::ResetController(i);
}

// The indexes come from evaluated values and can be anything, so they must pass here before they
// reach an array: 0 to 7 pass, -1 and 8 do not.
bool IsPlayer(int nIndex) { return nIndex >= 0 && nIndex < gcPlayer::s_nNumPlayers; }

} // namespace

gcActionForm<Assign> const gcDoPlayerAssignController::s_form{5, 5, 5, s_assignFields};
gcActionForm<SetEntity> const gcDoPlayerSetEntity::s_form{2, 2, 2, s_entityFields};
gcActionForm<SetViewport> const gcDoPlayerSetViewport::s_form{4, 4, 4, s_viewportFields};
// The empty list means that this action stores no fields of its own in its block.
gcActionForm<Warp> const gcDoPlayerWarp::s_form{1, 1, 1, {}};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Assign>("gcDoPlayerAssignController"),
    gcActionClassOf<SetEntity>("gcDoPlayerSetEntity"),
    gcActionClassOf<SetViewport>("gcDoPlayerSetViewport"),
    gcActionClassOf<Warp>("gcDoPlayerWarp"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Controllers

float gcDoPlayerAssignController::Evaluate() const
{
    switch (m_nOperation) {
    case OperationChooseDefault: {
        int const nController = gcPlayer::FindPressingController();
        // With nothing pressed, the earlier default controller and user id stay as they were.
        if (nController < 0)
            return -1.0f;
        gcPlayer::s_nDefaultController = nController;
        // The user id follows the default controller, so the two must be changed together. The
        // cast is reached only with a value of 0 or more.
        eUser::s_nCurUserId = static_cast<uint16_t>(nController);
        return static_cast<float>(nController);
    }
    case OperationBindLocal: {
        int const nSlot = gcPlayer::BindLocalController();
        // Slot 0 is a valid result, so failure is told by a negative number and not by 0.0.
        if (nSlot < 0)
            return -1.0f;
        gcPlayer::AssignLocalController(nSlot, true);
        return static_cast<float>(nSlot);
    }
    case OperationReleaseAll:
        ReleaseFrom(0);
        // Here -1 stands for no default controller. The ReleaseOthers operation leaves the default
        // alone.
        gcPlayer::s_nDefaultController = -1;
        break;
    case OperationSetJoinValue: {
        // The second value is evaluated before the first, and even when the slot is then rejected;
        // this matters if evaluating either has side effects.
        float const fJoinValue = m_second.Evaluate();
        int const nSlot = gcValueToInt(m_first);
        if (IsPlayer(nSlot))
            gcPlayer::s_fLocalJoinParam[nSlot] = fJoinValue;
        break;
    }
    // Starting at 1 spares player 0, who keeps the controller.
    case OperationReleaseOthers: ReleaseFrom(1); break;
    case OperationAssign: {
        // The first value names the player and the second the controller. The player object and
        // the local id table both record the controller and have to agree.
        int const nController = gcValueToInt(m_second);
        int const nPlayer = gcValueToInt(m_first);
        if (IsPlayer(nPlayer)) {
            gcPlayer::s_players[nPlayer].AssignController(nController, true);
            gcPlayer::s_nLocalControllerId[nPlayer] = nController;
        }
        break;
    }
    // Only reports the controller and, unlike OperationChooseDefault, does not make it the
    // default.
    case OperationFindPressing: return static_cast<float>(gcPlayer::FindPressingController());
    default: break;
    }
    // Operations that break out of the switch end here, so 1.0 does not prove a change: a rejected
    // player index and an unknown operation give it too.
    return 1.0f;
}

void gcDoPlayerAssignController::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "\?\?\?(");
    // Only these two operations use the values, so the others show empty brackets.
    if (m_nOperation == OperationSetJoinValue || m_nOperation == OperationAssign) {
        AppendText(pBuffer, " ");
        gcAppendValueText(pBuffer, m_first);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_second);
    }
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Entities and viewports

float gcDoPlayerSetEntity::Evaluate() const
{
    // A client returns before any value is evaluated, so the assignment is made only where the
    // client flag is not set.
    if (gcNetGame::s_nFlags & gcNetGame::s_nClient)
        return 0.0f;
    int const nPlayer = gcValueToInt(m_player);
    if (!IsPlayer(nPlayer))
        return 0.0f;
    // A reference that resolves to nothing is passed on as a null handle, and the result is still
    // 1.0.
    gcPlayer::s_players[nPlayer].SetEntity(cHandleT<gcEntity>(m_entity.Get(true)));
    return 1.0f;
}

void gcDoPlayerSetEntity::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Player[");
    gcAppendValueText(pBuffer, m_player);
    AppendText(pBuffer, "].SetEntity( ");
    gcAppendReferenceText(pBuffer, m_entity);
    AppendText(pBuffer, " )");
}

// Returns 0.0 on each path, so the caller cannot tell from the result whether the viewport
// changed.
float gcDoPlayerSetViewport::Evaluate() const
{
    int const nPlayer = gcValueToInt(m_player);
    if (!IsPlayer(nPlayer))
        return 0.0f;
    int const nViewport = gcValueToInt(m_viewport);
    // A viewport number out of range leaves the player's present viewport in place.
    if (nViewport >= 0 && nViewport < gcViewport::s_nNumViewports)
        gcPlayer::s_players[nPlayer].m_nViewport = nViewport;
    return 0.0f;
}

void gcDoPlayerSetViewport::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Player[");
    gcAppendValueText(pBuffer, m_player);
    AppendText(pBuffer, "].SetViewport( ");
    gcAppendValueText(pBuffer, m_viewport);
    AppendText(pBuffer, " )");
}
