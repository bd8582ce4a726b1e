/*
 * Reports display, application, keyboard and mouse state as floats, with conditions given as 1.0
 * or 0.0. Each Evaluate switches on m_nSelector and passes codes it does not handle to a more
 * general step: the console to EvaluateCommon, the keyboard and mouse to DeviceState and from
 * there to RecordState, where an unknown code ends as 0.0. The state is read from the platform's
 * statics at each call and nothing is kept between calls. GetText appends the matching display
 * text and follows the same split between device-wide codes and those of one key or button.
 */
#include "values/gcValConsoleInfo.h"

#include "core/cCommandLine.h"
#include "core/cLanguage.h"
#include "core/cUpdateOS.h"
#include "platform/eInputKeyboard.h"
#include "platform/eInputMouse.h"
#include "platform/eVideo.h"

C_TYPE_DEFINE(gcValConsoleInfo, gcValue, .m_nTypeId = 480);
C_TYPE_DEFINE(gcValKeyboardState, gcValue, .m_nTypeId = 525);
C_TYPE_DEFINE(gcValMouseState, gcValue, .m_nTypeId = 526);

namespace {

using Console = gcValConsoleInfo;
using Keyboard = gcValKeyboardState;
using Mouse = gcValMouseState;

constexpr gcActionField<Console> s_consoleFields[] = {
    gcField<&Console::m_nSelector>(), gcField<&Console::m_nArgumentKind>(2), gcField<&Console::m_value>(2),
    gcField<&Console::m_object>(2),   gcField<&Console::m_nExtra1>(3),       gcField<&Console::m_nExtra2>(3),
};
constexpr gcActionField<Keyboard> s_keyboardFields[] = {gcField<&Keyboard::m_nSelector>(),
                                                        gcField<&Keyboard::m_nKey>()};
constexpr gcActionField<Mouse> s_mouseFields[] = {gcField<&Mouse::m_nSelector>(), gcField<&Mouse::m_nButton>()};

float Flag(bool b) { return b ? 1.0f : 0.0f; }

// A float holds whole numbers exactly only up to 16777216, so larger tick counts are rounded.
float Seconds(cTimeValue time) { return static_cast<float>(time.m_nTicks) * cTimeValue::SECONDS_PER_TICK; }

// Only the presence of the key counts; no place for its value is passed.
bool OnCommandLine(char const* pKey) { return cGetCommandLineValue(pKey, nullptr); }

float IsVideoMode(eVideo::eVideoMode mode) { return Flag(eVideo::s_videoMode == mode); }

// What a button-state record gives for the shared record codes; null
// records (a key or button naming none) give 0.0.
float RecordState(eInput::eButtonState const* pRecord, int32_t nSelector)
{
    if (!pRecord)
        return 0.0f;
    switch (nSelector) {
    case gcInputPressed: return Flag(pRecord->m_bPressed);
    // Both codes return the record's value as it is, so Down is not forced to 0.0 or 1.0: a value
    // of 0.5 comes back as 0.5.
    case gcInputDown:
    case gcInputAnalogValue: return pRecord->m_fValue;
    case gcInputReleased: return Flag(pRecord->m_bReleased);
    case gcInputDoubleTapped: return Flag(pRecord->m_bDoubleTap);
    case gcInputHeldTime: return Seconds(pRecord->m_heldTime);
    default: return 0.0f;
    }
}

// A device's state for the shared codes: its record of nIndex (nCount
// records), its idle time and connection.
template <class State>
float DeviceState(State const& state, int nCount, int32_t nIndex, int32_t nSelector)
{
    // The device-wide codes are settled first and ignore nIndex, so they give their answer even
    // when the key or button number is out of range.
    switch (nSelector) {
    case gcInputIdleTime: return Seconds(state.m_idleTime);
    case gcInputIsPresent: return Flag(state.m_bPresent);
    case gcInputPresenceChanged: return Flag(state.m_bChanged);
    // With 3 records, 0 to 2 are accepted; -1 and 3 become null, which RecordState turns into 0.0.
    // The test must come before the address is taken.
    default: return RecordState(nIndex >= 0 && nIndex < nCount ? &state.m_buttons[nIndex] : nullptr, nSelector);
    }
}

// "???" for the record, then ".???" for its state unless the code is the
// analog value; "???" alone for the device codes (bDevice).
void AppendInputText(char* pBuffer, bool bDevice, int32_t nSelector)
{
    gcExpression::AppendText(pBuffer, "???");
    if (!bDevice && nSelector != gcInputAnalogValue)
        gcExpression::AppendTextF(pBuffer, ".%s", "???");
}

} // namespace

gcActionForm<gcValConsoleInfo> const gcValConsoleInfo::s_form{3, 1, 3, s_consoleFields};
gcActionForm<gcValKeyboardState> const gcValKeyboardState::s_form{1, 1, 1, s_keyboardFields};
gcActionForm<gcValMouseState> const gcValMouseState::s_form{1, 1, 1, s_mouseFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<gcValConsoleInfo>("gcValConsoleInfo"),
    gcValueClassOf<gcValKeyboardState>("gcValKeyboardState"),
    gcValueClassOf<gcValMouseState>("gcValMouseState"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

float gcValConsoleInfo::Evaluate() const
{
    switch (m_nSelector) {
    // Together with the fixed height of 480 this gives 640 x 480 (4:3) or 854 x 480 (about 16:9).
    case ScreenWidth: return eVideo::IsWidescreen() ? 854.0f : 640.0f;
    case ScreenHeight: return 480.0f;
    default: return EvaluateCommon();
    }
}

float gcValConsoleInfo::EvaluateCommon() const
{
    switch (m_nSelector) {
    case IsDemo: return Flag(OnCommandLine("demo"));
    // These three compare the mode now in use, while the CanDisplay codes below ask whether a mode
    // could be shown, whichever one is set.
    case IsVideoMode2: return IsVideoMode(eVideo::VIDEO_MODE_2);
    case IsVideoMode1: return IsVideoMode(eVideo::VIDEO_MODE_1);
    case IsVideoMode0: return IsVideoMode(eVideo::VIDEO_MODE_DEFAULT);
    case CanDisplayVideoMode2: return Flag(eVideo::CanDisplayVideoMode(eVideo::VIDEO_MODE_2));
    case CanDisplayVideoMode1: return Flag(eVideo::CanDisplayVideoMode(eVideo::VIDEO_MODE_1));
    case CanDisplayVideoMode0: return Flag(eVideo::CanDisplayVideoMode(eVideo::VIDEO_MODE_DEFAULT));
    case IsEurope: return Flag(OnCommandLine("europe"));
    // Both language codes read the same array, entry 0 here and entry 1 for the voice, and return
    // the language's number.
    case Language: return static_cast<float>(cLanguage::s_languages[0]);
    case VoiceLanguage: return static_cast<float>(cLanguage::s_languages[1]);
    case IsRestarting: return Flag(cIsAppRestarting());
    case IsRestarted: return Flag(cIsAppRestarted());
    case IsWidescreen: return Flag(eVideo::IsWidescreen());
    case IsQuickStarted: return Flag(cIsAppQuickStarted());
    default: return 0.0f;
    }
}

void gcValConsoleInfo::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "ConsoleInfo.%s( ", "???");
    // The codes shown with an argument. The argument serves the display text only; Evaluate works
    // from the selector alone. Codes outside both lists give empty parentheses.
    if (gcIsOneOf(m_nSelector, {21, 22, 23, ScreenWidth, ScreenHeight, 36, 37})) {
        if (m_nArgumentKind == 0) {
            m_value.GetText(pBuffer);
        } else if (cNamed const* const pObject = m_object.Get()) {
            // Starts as an empty string so that AppendText finds a terminator even if GetName
            // writes nothing.
            char name[s_nTextCapacity] = "";
            pObject->GetName(name);
            AppendText(pBuffer, name);
        } else {
            AppendText(pBuffer, "<none>");
        }
    }
    if (gcIsOneOf(m_nSelector, {27, 28, 30, 32}))
        AppendText(pBuffer, "???");
    AppendText(pBuffer, " )");
}

float gcValKeyboardState::Evaluate() const
{
    return DeviceState(eInputKeyboard::s_state, eInputKeyboard::s_nNumKeys, m_nKey, m_nSelector);
}

void gcValKeyboardState::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Keyboard.");
    // These are the codes DeviceState answers without a record, so no key state is appended for
    // them.
    AppendInputText(pBuffer, gcIsOneOf(m_nSelector, {gcInputIdleTime, gcInputIsPresent, gcInputPresenceChanged}),
                    m_nSelector);
}

float gcValMouseState::Evaluate() const
{
    eInputMouse::eInputState const& state = eInputMouse::s_state;
    // The codes only a mouse has are handled here and need no button; whatever remains goes to the
    // shared code with m_nButton.
    switch (m_nSelector) {
    case CursorX: return static_cast<float>(state.m_nX);
    case CursorY: return static_cast<float>(state.m_nY);
    case IsDragging: return Flag(state.m_bDragging);
    case IsDragEmpty: return Flag(eInputMouse::IsDragEmpty());
    case HasMoved: return Flag(state.m_bMoved);
    case MoveX: return static_cast<float>(state.m_nDeltaX);
    case MoveY: return static_cast<float>(state.m_nDeltaY);
    // Tells only whether the count is above zero: 5 gives 1.0 and 0 gives 0.0.
    case CounterPositive: return Flag(state.m_nReserved > 0);
    default: return DeviceState(state, eInputMouse::s_nNumButtons, m_nButton, m_nSelector);
    }
}

void gcValMouseState::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Mouse.");
    // Relies on the numbering of the codes: everything from gcInputIdleTime to CounterPositive
    // counts as device-wide. A mouse code added after CounterPositive would be shown as the state
    // of a button unless this range is widened.
    AppendInputText(pBuffer, m_nSelector >= gcInputIdleTime && m_nSelector <= CounterPositive, m_nSelector);
}
