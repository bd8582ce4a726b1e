/*
 * Answers a script's question about a controller in two steps: the stored source becomes a
 * controller index, then the stored state is read for that index. A player's index comes from the
 * player table, an entity's from the nearest player found up its parents. A negative index makes
 * the static Evaluate combine the controllers. The readings come from the input layer's shared
 * per-controller records; the static functions need no value object, so other code can ask the
 * same questions directly.
 */
#include "values/gcValControllerState.h"

#include "camera/gcStreamedCinematic.h"
#include "core/cSaturate.h"
#include "entity/gcEntity.h"
#include "game/gcPlayer.h"
#include "platform/eConfigBase.h"

C_TYPE_DEFINE(gcValControllerState, gcValue, .m_nTypeId = 137);

namespace {

using V = gcValControllerState;

constexpr gcActionField<V> s_fields[] = {
    gcField<&V::m_nSource>(), gcField<&V::m_nState>(), gcField<&V::m_nButton>(), gcField<&V::m_entity>(),
    gcField<&V::m_index>(),   gcField<&V::m_nKind>(4), gcField<&V::m_custom>(5),
};

// The input layer's reminder interval while there is no engine
// configuration record (its default).
constexpr float kDefaultBatteryInterval = 300.0f;

// The countdown the input layer arms when it first finds a battery low: the
// reminder interval in ticks, converted as the input layer converts it.
int32_t BatteryWarningTicks(float fInterval)
{
    // BatteryLowWarning compares this result for exact equality, so it must round just as the
    // input layer does; one tick of difference would keep the warning from matching.
    return cTruncSat<int32_t>(fInterval * static_cast<float>(cTimeValue::TICKS_PER_SECOND));
}

float Flag(bool b) { return b ? 1.0f : 0.0f; }

} // namespace

gcActionForm<gcValControllerState> const gcValControllerState::s_form{5, 3, 5, s_fields};

namespace {
gcValueClass const s_classes[] = {gcValueClassOf<V>("gcValControllerState")};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcValControllerState::gcValControllerState(cBase* pOwner)
    : gcValueT(pOwner), m_entity(this), m_index(this), m_custom(this)
{
}

int gcValControllerState::GetControllerIndex() const
{
    switch (m_nSource) {
    case Default: return gcPlayer::s_nDefaultController;
    case Entity: {
        // During a fullscreen cinematic the entity is not looked up at all, and the default
        // controller answers.
        if (m_entity.m_entity.m_nPrimary == gcDesiredEntityHelper::EntityNone ||
            gcStreamedCinematic::IsFullscreenPlaying())
            return gcPlayer::s_nDefaultController;
        gcEntity* const pEntity = m_entity.Get(true);
        // A missing entity falls back to the default controller, but one that is found and has no
        // player gives -1, which Evaluate takes as all controllers.
        return pEntity ? GetEntityControllerId(pEntity) : gcPlayer::s_nDefaultController;
    }
    // No range check here: -2 goes on to mean all controllers, and 4 reads 0.0 in
    // EvaluateController.
    case Controller: return gcValueToInt(m_index);
    case Player: return GetPlayerControllerId(gcValueToInt(m_index));
    default: return -1;
    }
}

float gcValControllerState::Evaluate() const
{
    int const nController = GetControllerIndex();
    // Answered before the static Evaluate, which would add the indices 0 + 1 + 2 + 3 for a
    // negative one instead of reporting -1.
    if (m_nState == ControllerId)
        return static_cast<float>(nController);
    // Caught here because the static path has no value object to take m_custom from and gives 0.0
    // for this state.
    if (m_nState == Custom)
        return EvaluateCustom(nController);
    return Evaluate(static_cast<gcState>(m_nState), static_cast<eInputJoystick::eButton>(m_nButton), nController);
}

float gcValControllerState::EvaluateCustom(int nController) const
{
    if (m_nKind != 0)
        return 0.0f;
    // Evaluated once even for a negative index; nothing is added up per controller.
    float const fValue = m_custom.Evaluate();
    // The input layer's calculation gives the value unchanged here.
    eInputJoystick::GetCalculation(nController, 0, fValue);
    return fValue;
}

void gcValControllerState::GetText(char* pBuffer) const
{
    switch (m_nSource) {
    case Default: AppendText(pBuffer, "<Default>"); break;
    case Entity:
        // Shows the same fallback that GetControllerIndex applies to an empty entity reference.
        if (m_entity.m_entity.m_nPrimary == gcDesiredEntityHelper::EntityNone)
            AppendText(pBuffer, "<Default>");
        else
            gcAppendReferenceText(pBuffer, m_entity);
        break;
    case Controller:
    case Player:
        AppendText(pBuffer, m_nSource == Controller ? "Controller[" : "Player[");
        gcAppendValueText(pBuffer, m_index);
        AppendText(pBuffer, "]");
        break;
    default: AppendText(pBuffer, "<All>"); break;
    }
    AppendText(pBuffer, ".");
    switch (m_nState) {
    case IdleTime:
    case IsPresent:
    case PresenceChanged:
    case Extension: AppendTextF(pBuffer, "Controller.%s", "???"); break;
    case ControllerId:
    case AnalogValue: AppendText(pBuffer, "???"); break;
    case Custom: AppendTextF(pBuffer, ".%s", "???"); break;
    default: AppendTextF(pBuffer, "???.%s", "???"); break;
    }
}

float gcValControllerState::Evaluate(gcState state, eInputJoystick::eButton button, int nController)
{
    if (nController >= 0)
        return EvaluateController(nController, state, button);
    // Kept out of the sum: four controllers idle for 10 seconds would otherwise read 40.
    if (state == IdleTime)
        return EvaluateController(-1, IdleTime, button);
    float fSum = 0.0f;
    // Flags add up too: the same button pressed on two controllers gives 2.0, so test the result
    // for above zero, not for 1.0. RumblePulse reaches each controller through this loop.
    for (int i = 0; i < eInputJoystick::s_nNumControllers; ++i)
        fSum += EvaluateController(i, state, button);
    return fSum;
}

float gcValControllerState::EvaluateController(int nController, gcState state, eInputJoystick::eButton button)
{
    // Must come before the range check, which would turn -1 into 0.0.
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
    // Without bButton, an out-of-range button could match whatever m_lastPressedButton holds.
    case LastPressed: return Flag(bButton && controller.m_lastPressedButton == button);
    case HeldTime:
        return pRecord ? static_cast<float>(pRecord->m_heldTime.m_nTicks) * cTimeValue::SECONDS_PER_TICK : 0.0f;
    case IdleTime: return eInputJoystick::GetIdleTime(nController).GetSeconds();
    case IsPresent: return Flag(controller.m_bPresent);
    case PresenceChanged: return Flag(controller.m_bChanged);
    case ControllerId: return static_cast<float>(nController);
    // An assignment, not a reading: evaluating this on every frame keeps setting the time back to
    // the full third of a second.
    case RumblePulse: controller.m_rumblePulseTime = cTimeValue::TICKS_PER_SECOND / 3; return 0.0f;
    case ButtonBinding: return static_cast<float>(eInputJoystick::GetButtonBinding(nController, button));
    case IsBatteryLow: return Flag(controller.m_bBatteryLow);
    case BatteryLowWarning: {
        float const fInterval =
            eConfigBase::s_pInstance ? eConfigBase::s_pInstance->m_fBatteryCheckInterval : kDefaultBatteryInterval;
        // With an interval of 0 the comparison below would hold for any controller whose countdown
        // is at 0.
        if (fInterval == 0.0f)
            return 0.0f;
        return Flag(controller.m_batteryWarningTime.m_nTicks == BatteryWarningTicks(fInterval));
    }
    case Extension: return eInputJoystick::GetControllerExtension(nController);
    case Custom:
    default: return 0.0f;
    }
}

int gcValControllerState::GetPlayerControllerId(int nPlayer)
{
    return nPlayer >= 0 && nPlayer < gcPlayer::s_nNumPlayers ? gcPlayer::s_players[nPlayer].m_nController : -1;
}

int gcValControllerState::GetEntityControllerId(gcEntity* pEntity)
{
    if (!pEntity)
        return gcPlayer::s_nDefaultController;
    for (gcEntity const* p = pEntity; p; p = p->GetParent()) {
        // The cast makes a stored byte of 255 into -1, so the walk goes on to the parent.
        int const nPlayer = static_cast<int8_t>(p->GetPlayerIndex());
        if (nPlayer >= 0)
            return GetPlayerControllerId(nPlayer);
    }
    return -1;
}
