// The game's run: the outer loop over games, the loop over maps, the game's
// per-frame update, full-screen movies, the drive-error screen and the
// network callbacks.
#include "game/gcGame.h"

#include "net/nwNetwork.h"
#include "platform/eInputJoystick.h"
#include "platform/eUser.h"
#include "values/gcValControllerState.h"
#include "values/gcValUserStatus.h"

constinit gcGame::gcRunEnd gcGame::s_runEnd = gcGame::RUN_END_NONE;
bool (*gcGame::s_pBeforeMapLoad)(gcMapRequest const&) = nullptr;

void gcGame::FireEvent(int nEvent, float fParam0)
{
    gcEventParams params;
    params.m_bHandled = true;
    gcEventStackData frame;
    frame.m_fParams[0] = fParam0;
    m_events[nEvent].Run(&params, frame);
}

void gcGame::Update(cTimeValue)
{
    using V = gcValControllerState;
    // The connection or the extension of a controller changed this frame.
    if (V::Evaluate(V::PresenceChanged, eInputJoystick::BUTTON_A, -1) != 0.0f)
        FireEvent(EVENT_CONTROLLER_CHANGED);
    // A change while the console's menu was shown, which the frame's own
    // test did not see.
    if (eInputJoystick::s_bControllerStateChanged) {
        eInputJoystick::s_bControllerStateChanged = false;
        FireEvent(EVENT_CONTROLLER_CHANGED);
    }
    if (V::Evaluate(V::BatteryLowWarning, eInputJoystick::BUTTON_A, -1) != 0.0f)
        FireEvent(EVENT_CONTROLLER_BATTERY_LOW);
    for (unsigned short nUser = 0; nUser < 4; ++nUser) {
        if (gcValUserStatus::Evaluate(gcValUserStatus::UserChanged, nUser) == 0.0f)
            continue;
        FireEvent(EVENT_CONSOLE_USER_CHANGED, static_cast<float>(nUser));
        eUser::ChangeMask(nUser, false, eUser::s_nUserChangedMask);
        eUser::ChangeMask(nUser, false, eUser::s_nSigninChangedMask);
    }
}

void gcGame::NetworkError()
{
    if (s_pGame)
        s_pGame->FireEvent(EVENT_NETWORK_ERROR);
}

void gcGame::OnNetworkConnectionEstablished()
{
    if (s_pGame)
        s_pGame->FireEvent(EVENT_NETWORK_CONNECTION_ESTABLISHED);
}
