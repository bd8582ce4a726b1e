#include "values/gcValControllerState.h"

#include "core/cSaturate.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"
#include "platform/eConfigBase.h"

C_TYPE_DEFINE(gcValControllerState, gcValue, .m_nTypeId = 137);

namespace {

// The input layer's reminder interval while there is no engine
// configuration record (its default).
constexpr float kDefaultBatteryInterval = 300.0f;

// The countdown the input layer arms when it first finds a battery low: the
// reminder interval in ticks, converted as the input layer converts it.
int32_t BatteryWarningTicks(float fInterval)
{
    return cTruncSat<int32_t>(fInterval * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
}

float Flag(bool b) { return b ? 1.0f : 0.0f; }

} // namespace

float gcValControllerState::Evaluate(gcState state, eInputJoystick::eButton button, int nController)
{
    if (nController >= 0)
        return EvaluateController(nController, state, button);
    if (state == IdleTime)
        return EvaluateController(-1, IdleTime, button);
    float fSum = 0.0f;
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        fSum += EvaluateController(i, state, button);
    return fSum;
}

float gcValControllerState::EvaluateController(int nController, gcState state, eInputJoystick::eButton button)
{
    if (state == IdleTime && nController < 0)
        return eInputJoystick::GetIdleTime(-1).GetSeconds();
    if (nController < 0 || nController >= eInputJoystick::s_nNumControllers)
        return 0.0f;
    eInputJoystick::eInputState& controller = eInputJoystick::s_state[nController];
    bool const bButton = button >= 0 && button < eInputJoystick::s_nNumButtons;
    eInput::eButtonState const* const pRecord = bButton ? &controller.m_buttons[button] : nullptr;
    switch (state) {
    case Pressed: return pRecord ? Flag(pRecord->m_bPressed) : 0.0f;
    case Down:
    case AnalogValue: return pRecord ? pRecord->m_fValue : 0.0f;
    case Released: return pRecord ? Flag(pRecord->m_bReleased) : 0.0f;
    case DoubleTapped: return pRecord ? Flag(pRecord->m_bDoubleTap) : 0.0f;
    case LastPressed: return Flag(bButton && controller.m_lastPressedButton == button);
    case HeldTime:
        return pRecord ? static_cast<float>(pRecord->m_heldTime.m_nTicks) * cTimeValue::SECONDS_PER_TICK : 0.0f;
    case IdleTime: return eInputJoystick::GetIdleTime(nController).GetSeconds();
    case IsPresent: return Flag(controller.m_bPresent);
    case PresenceChanged: return Flag(controller.m_bChanged);
    case ControllerId: return static_cast<float>(nController);
    case RumblePulse: controller.m_rumblePulseTime = cTimeValue::TICKS_PER_SECOND / 3; return 0.0f;
    case ButtonBinding: return static_cast<float>(eInputJoystick::GetButtonBinding(nController, button));
    case IsBatteryLow: return Flag(controller.m_bBatteryLow);
    case BatteryLowWarning: {
        float const fInterval =
            eConfigBase::s_pInstance ? eConfigBase::s_pInstance->m_fBatteryCheckInterval : kDefaultBatteryInterval;
        if (fInterval == 0.0f)
            return 0.0f;
        return Flag(controller.m_batteryWarningTime.m_nTicks == BatteryWarningTicks(fInterval));
    }
    case Extension: return eInputJoystick::GetControllerExtension(nController);
    case Custom:
    default: return 0.0f;
    }
}

int gcValControllerState::GetEntityControllerId(gcEntity* pEntity)
{
    if (!pEntity)
        return gcPlayer::s_nDefaultController;
    gcPlayer const* const pPlayer = pEntity->GetPlayer();
    return pPlayer ? gcPlayer::s_nLocalControllerId[pPlayer->GetIndex()] : -1;
}
