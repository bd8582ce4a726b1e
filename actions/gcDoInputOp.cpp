/*
 * Carries out three script actions that drive the remote controllers, the mouse and user sign-in.
 * Evaluate switches on the stored op, works directly on the shared state of eInputJoystick,
 * eInputMouse or eUser and returns 0.0, while GetText builds the matching script text. The field
 * tables and forms describe how each action is stored. A controller action read from an old block
 * is first rewritten by ConvertOldOp, so Evaluate needs to know just the present ops.
 * GetControllerIndex turns the controller mode into an index, which Evaluate checks before using
 * it.
 */
#include "actions/gcDoInputOp.h"

#include "effects/eSprite.h"
#include "game/gcGame.h"
#include "game/gcPlayer.h"
#include "math/mVec3.h"
#include "platform/eInputJoystick.h"
#include "platform/eInputMouse.h"
#include "platform/eUser.h"
#include "values/gcValControllerState.h"

C_TYPE_DEFINE(gcDoInputOp, gcAction, .m_nTypeId = 529);
C_TYPE_DEFINE(gcDoMouseOp, gcAction, .m_nTypeId = 524);
C_TYPE_DEFINE(gcDoUserOp, gcAction, .m_nTypeId = 648);

namespace {

using Input = gcDoInputOp;
using Mouse = gcDoMouseOp;
using User = gcDoUserOp;

// Stands for nothing stored: after the fields of a block before version 5,
// the old ops become their present form.
constexpr gcActionField<Input> s_oldOpConversion{
    2,       4,      [](Input const&, cWriteBlock&) {}, [](Input& action, cReadBlock&) { action.ConvertOldOp(); },
    nullptr, nullptr};

// Entries follow the order of the values in a block, and a number in brackets is the first version
// that has the value. The conversion must stay last, since it moves m_first and m_second and both
// must have been read by then.
constexpr gcActionField<Input> s_inputFields[] = {
    gcField<&Input::m_entity>(),  gcField<&Input::m_nControllerMode>(5),
    gcField<&Input::m_nOp>(),     gcField<&Input::m_nAnalog>(),
    gcField<&Input::m_nAxis>(),   gcField<&Input::m_nAxisElement>(),
    gcField<&Input::m_nButton>(), gcField<&Input::m_index>(5),
    gcField<&Input::m_first>(3),  gcField<&Input::m_second>(3),
    gcField<&Input::m_sprite>(4), s_oldOpConversion,
};
constexpr gcActionField<Mouse> s_mouseFields[] = {
    gcField<&Mouse::m_nOp>(),    gcField<&Mouse::m_nColour>(), gcField<&Mouse::m_material>(),
    gcField<&Mouse::m_sprite>(), gcField<&Mouse::m_x>(3),      gcField<&Mouse::m_y>(3),
};
constexpr gcActionField<User> s_userFields[] = {gcField<&User::m_nOp>(), gcField<&User::m_value>()};

// The sprite a sprite reference names, as a handle; none when it resolves
// to nothing (or to an object of another class).
cHandleT<eSprite> SpriteOf(gcDesiredSprite const& reference)
{
    eSprite* const pSprite = reference.Get(true);
    return pSprite ? cHandleT<eSprite>(pSprite) : cHandleT<eSprite>();
}

} // namespace

// The numbers are the version written, then the oldest and the newest version read. A further
// stored field needs a higher version here and that same number on its table entry.
gcActionForm<gcDoInputOp> const gcDoInputOp::s_form{5, 2, 5, s_inputFields};
gcActionForm<gcDoMouseOp> const gcDoMouseOp::s_form{3, 2, 3, s_mouseFields};
gcActionForm<gcDoUserOp> const gcDoUserOp::s_form{1, 1, 1, s_userFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Input>("gcDoInputOp"),
    gcActionClassOf<Mouse>("gcDoMouseOp"),
    gcActionClassOf<User>("gcDoUserOp"),
};
// Objects in one source file are initialised in order of definition, so s_classes has to stand
// above the registrar that takes it.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoInputOp::gcDoInputOp(cBase* pOwner)
    : gcActionT(pOwner), m_entity(this), m_index(this), m_first(this), m_second(this), m_sprite(this)
{
}

// Old op 11 with first value 2 and second value 1 becomes op 9 on controller index 2 with first
// value 1. Other ops are left alone, and their mode stays at ModeEntity, because a block before
// version 5 stores none.
void gcDoInputOp::ConvertOldOp()
{
    if (m_nOp == OldEnablePointer) {
        m_nOp = EnablePointer;
        m_nControllerMode = ModeController;
        // The first value has to leave m_first before the second takes its place, or the
        // controller index would be lost.
        m_index.Set(m_first.Release());
        m_first.Set(m_second.Release());
    } else if (m_nOp == OldSetPointerSprite) {
        m_nOp = SetPointerSprite;
        m_nControllerMode = ModeController;
        m_index.Set(m_first.Release());
    }
}

// The result is not range-checked: ModeController passes on whatever integer the script gives, so
// a caller must test it before indexing with it. An unknown mode acts like ModeDefault.
int gcDoInputOp::GetControllerIndex() const
{
    switch (m_nControllerMode) {
    case ModeEntity: return gcValControllerState::GetEntityControllerId(m_entity.Get(true));
    case ModeController: return gcValueToInt(m_index);
    case ModePlayer: return gcValControllerState::GetPlayerControllerId(gcValueToInt(m_index));
    default: return gcPlayer::s_nDefaultController;
    }
}

float gcDoInputOp::Evaluate() const
{
    // This switch is shared by all controllers, so it is handled before the index check and works
    // even when no controller is found.
    if (m_nOp == SetSimulatedPointer) {
        eInputJoystick::s_bSimulatedPointer = m_first.Evaluate() != 0.0f;
        return 0.0f;
    }
    int const nController = GetControllerIndex();
    // The input layer's per-controller calls index its four records: any
    // other index acts on none.
    if (nController < 0 || nController >= eInputJoystick::s_nNumControllers)
        return 0.0f;
    switch (m_nOp) {
    case Capture: eInputJoystick::PlatformCapture(nController); break;
    case BindAnalog:
        eInputJoystick::BindAnalog(nController, static_cast<eInputJoystick::eAnalog>(m_nAnalog),
                                   static_cast<eInputJoystick::eAxis>(m_nAxis),
                                   static_cast<eInputJoystick::eAxisElement>(m_nAxisElement));
        break;
    case BindButton:
    case BindButtonAlt:
        eInputJoystick::BindButton(nController, static_cast<eInputJoystick::eButton>(m_nButton),
                                   m_nOp == BindButtonAlt);
        break;
    case BindReset: eInputJoystick::BindReset(nController); break;
    case SetAccelParam:
    case SetPointerParam: {
        // The second value is evaluated before the first, which matters if evaluating a script
        // value has side effects.
        float const fSecond = m_second.Evaluate();
        float const fFirst = m_first.Evaluate();
        if (m_nOp == SetAccelParam)
            eInputJoystick::SetAccelParam(nController, fFirst, fSecond);
        else
            eInputJoystick::SetPointerParam(nController, fFirst, fSecond);
        break;
    }
    case ZeroMainAccel: eInputJoystick::ZeroMainAccelPosVel(nController); break;
    case ZeroExtAccel: eInputJoystick::ZeroExtAccelPosVel(nController); break;
    case EnablePointer: eInputJoystick::EnablePointer(nController, m_first.Evaluate() != 0.0f); break;
    case EnableAimingMode: eInputJoystick::EnableAimingMode(nController, m_first.Evaluate() != 0.0f); break;
    // A reference that resolves to nothing stores an empty handle, which drops the sprite set
    // earlier.
    case SetPointerSprite: eInputJoystick::s_state[nController].m_pointerSprite = SpriteOf(m_sprite); break;
    case ResetRecordedData: eInputJoystick::ResetRecordedData(nController); break;
    // Ops 11 and 13 also end here and do nothing when a block of version 5 holds them, as the
    // conversion runs for older blocks only.
    default: break;
    }
    return 0.0f;
}

void gcDoInputOp::GetText(char* pBuffer) const
{
    // The controller prefix comes first: ModeController with index 2 gives "Controller[2]." before
    // the op. The simulated pointer has no controller, so it gets no prefix.
    if (m_nOp != SetSimulatedPointer) {
        switch (m_nControllerMode) {
        case ModeDefault: AppendText(pBuffer, "<Default>"); break;
        case ModeEntity:
            // Entity mode with no entity chosen reads the same as the default mode.
            if (m_entity.m_entity.m_nPrimary == gcDesiredEntityHelper::EntityNone)
                AppendText(pBuffer, "<Default>");
            else
                gcAppendReferenceText(pBuffer, m_entity);
            break;
        case ModeController:
        case ModePlayer:
            AppendText(pBuffer, m_nControllerMode == ModeController ? "Controller[" : "Player[");
            gcAppendValueText(pBuffer, m_index);
            AppendText(pBuffer, "]");
            break;
        default: break;
        }
        AppendText(pBuffer, ".");
    }
    AppendText(pBuffer, "Input.?\?\?( ");
    switch (m_nOp) {
    case BindAnalog: AppendText(pBuffer, "?\?\?, ?\?\?, ?\?\?"); break;
    case BindButton:
    case BindButtonAlt: AppendText(pBuffer, "?\?\?"); break;
    case SetAccelParam:
    case SetPointerParam:
        gcAppendValueText(pBuffer, m_first);
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_second);
        break;
    case EnablePointer:
    case EnableAimingMode:
    case SetSimulatedPointer: gcAppendValueText(pBuffer, m_first); break;
    case SetPointerSprite: gcAppendReferenceText(pBuffer, m_sprite); break;
    default: break;
    }
    AppendText(pBuffer, " )");
}

float gcDoMouseOp::Evaluate() const
{
    mVec2 const position{static_cast<float>(eInputMouse::s_state.m_nX), static_cast<float>(eInputMouse::s_state.m_nY)};
    switch (m_nOp) {
    case BeginDrag: eInputMouse::BeginDrag(position, eColor(m_nColour), m_material); break;
    case UpdateDrag: eInputMouse::UpdateDrag(position); break;
    case EndDrag: eInputMouse::EndDrag(); break;
    case SetCursorSprite: eInputMouse::s_state.m_cursorSprite = SpriteOf(m_sprite); break;
    case ResetCursorSprite:
        // The game loop installs the game's cursor at start; without a game
        // the cursor is cleared.
        eInputMouse::s_state.m_cursorSprite = cHandleT<eSprite>();
        if (gcGame::s_pGame)
            eInputMouse::s_state.m_cursorSprite.cHandle::operator=(gcGame::s_pGame->m_mouseCursor);
        break;
    case ResetPos: eInputMouse::ResetPos(); break;
    case MoveCursor: {
        // Evaluating y into a local fixes the order, y before x; as two call arguments the order
        // would be up to the compiler.
        int const nY = gcValueToInt(m_y);
        eInputMouse::MoveCursor(gcValueToInt(m_x), nY);
        break;
    }
    default: break;
    }
    return 0.0f;
}

void gcDoMouseOp::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "Mouse.?\?\?( ");
    // The space after the sprite gives "( sprite )", while the other ops end as "( )".
    if (m_nOp == SetCursorSprite) {
        gcAppendReferenceText(pBuffer, m_sprite);
        AppendText(pBuffer, " ");
    }
    AppendText(pBuffer, ")");
}

// The value is evaluated inside the lambda, so an unknown op does not evaluate it at all. The cast
// wraps: 65537 becomes user 1 and -1 becomes user 65535.
float gcDoUserOp::Evaluate() const
{
    // Ids keep the low 16 bits of the truncated value.
    auto const UserId = [this] { return static_cast<uint16_t>(gcValueToInt(m_value)); };
    if (m_nOp == SignIn)
        eUser::SignIn(UserId());
    else if (m_nOp == SetCurrentUser)
        eUser::s_nCurUserId = UserId();
    return 0.0f;
}

void gcDoUserOp::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "User.?\?\?( ");
    gcAppendValueText(pBuffer, m_value);
    AppendText(pBuffer, " )");
}
