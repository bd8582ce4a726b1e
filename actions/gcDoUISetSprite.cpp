/*
 * These actions change a widget's sprite, origin code or a masked set of properties by writing to
 * the live widget that the stored reference resolves to. gcDoUISetState checks the widget's type
 * against its mask first and then applies the selected steps one after another, so a refusal
 * leaves the widget untouched. Positions are held as 16-bit counts of 1/32 and opacity as a byte,
 * and small helpers convert the script's floats to them. GetText only builds the readable form of
 * an action and changes no widget.
 */
#include "actions/gcDoUISetSprite.h"

#include "actions/gcDoUISetText.h"
#include "math/mMath.h"
#include "ui/gcUIControl.h"
#include "ui/gcUIDialog.h"

C_TYPE_DEFINE(gcDoUISetSprite, gcAction, .m_nTypeId = 367);
C_TYPE_DEFINE(gcDoUISetOrigin, gcAction, .m_nTypeId = 230);
C_TYPE_DEFINE(gcDoUISetState, gcAction, .m_nTypeId = 445);

namespace {

using Sprite = gcDoUISetSprite;
using Origin = gcDoUISetOrigin;
using State = gcDoUISetState;

constexpr gcActionField<Sprite> s_spriteFields[] = {
    gcField<&Sprite::m_target>(),
    gcField<&Sprite::m_nSlot>(),
    gcField<&Sprite::m_sprite>(),
};
constexpr gcActionField<Origin> s_originFields[] = {
    gcField<&Origin::m_target>(),
    gcField<&Origin::m_nOrigin>(),
    gcField<&Origin::m_bWholeDialog>(),
};
// The block holds every value whether or not the mask selects it, so its layout does not depend on
// the mask.
constexpr gcActionField<State> s_stateFields[] = {
    gcField<&State::m_target>(),  gcField<&State::m_nMask>(),  gcField<&State::m_x>(),       gcField<&State::m_y>(),
    gcField<&State::m_width>(),   gcField<&State::m_height>(), gcField<&State::m_opacity>(), gcField<&State::m_shown>(),
    gcField<&State::m_enabled>(), gcField<&State::m_nSlot>(),  gcField<&State::m_sprite>(),
};

} // namespace

gcActionForm<Sprite> const gcDoUISetSprite::s_form{1, 1, 1, s_spriteFields};
gcActionForm<Origin> const gcDoUISetOrigin::s_form{1, 1, 1, s_originFields};
gcActionForm<State> const gcDoUISetState::s_form{1, 1, 1, s_stateFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Sprite>("gcDoUISetSprite"),
    gcActionClassOf<Origin>("gcDoUISetOrigin"),
    gcActionClassOf<State>("gcDoUISetState"),
};
gcActionClass::gcRegistrar const s_registrar(s_classes);

// A position in steps of 1/32: the low 16 bits of round(32 v).
int16_t PositionSteps(float fValue) { return static_cast<int16_t>(static_cast<uint16_t>(mRound(32.0f * fValue))); }

// An opacity factor as a byte: clamped to 0..1, times 255, truncated (NaN
// gives 0).
uint8_t OpacityByte(float fOpacity)
{
    // NaN fails both comparisons and passes through unchanged, which leaves it to the conversion
    // below.
    float const f = fOpacity <= 0.0f ? 0.0f : fOpacity >= 1.0f ? 1.0f : fOpacity;
    // Truncation makes 0.5 into 127, from 127.5, and only a factor of 1.0 or more reaches 255.
    return static_cast<uint8_t>(cTruncSatNaNMin<int>(255.0f * f));
}

// Stores a size when it differs, refreshing the widget's size.
void SetSize(gcUIControl& control, float& fSize, float fNew)
{
    // An equal size returns early and so avoids a needless refresh. The reference must point into
    // the given control, because that is the one marked dirty.
    if (fSize == fNew)
        return;
    fSize = fNew;
    control.SetSizeDirty();
}

} // namespace

// ---------------------------------------------------------------------------
// Sprites

float gcDoUISetSprite::Evaluate() const
{
    // The cast relies on the lookup being asked for gcUIControl, so the type passed and the type
    // cast to must change together.
    auto* const pControl = static_cast<gcUIControl*>(m_target.GetWidget(gcUIControl::Type(), true));
    if (!pControl)
        return 0.0f;
    pControl->SetStateSprite(m_nSlot, gcSpriteHandle(m_sprite, false));
    return 1.0f;
}

void gcDoUISetSprite::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    // The escaped question marks print as plain ones; the escapes keep a pair of them from ever
    // being read as the start of a trigraph.
    AppendTextF(pBuffer, "%s.Set\?\?\?Sprite( ", target);
    gcAppendReferenceText(pBuffer, m_sprite);
    AppendText(pBuffer, " )");
}

// ---------------------------------------------------------------------------
// Origins

float gcDoUISetOrigin::Evaluate() const
{
    auto const nOrigin = static_cast<eSprite::eOrigin>(m_nOrigin);
    // The dialog takes the code through its setter, while a widget has it written straight into
    // its field.
    if (m_bWholeDialog) {
        if (gcUIDialog* pDialog = m_target.GetDialog(true))
            pDialog->SetOrigin(nOrigin);
    } else if (gcUIWidget* pWidget = m_target.GetWidget(gcUIWidget::Type(), true)) {
        pWidget->m_nOrigin = nOrigin;
    }
    return 1.0f;
}

void gcDoUISetOrigin::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    AppendTextF(pBuffer, "%s.SetOrigin( \?\?\? )", target);
}

// ---------------------------------------------------------------------------
// States

float gcDoUISetState::Evaluate() const
{
    gcUIWidget* const pWidget = m_target.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return 0.0f;
    auto* const pControl = pWidget->IsA(gcUIControl::Type()) ? static_cast<gcUIControl*>(pWidget) : nullptr;
    // This check lets the width, height and sprite steps below use the control pointer without
    // testing it. A new bit whose step needs a control must be added to s_nControlOnly too.
    if ((m_nMask & s_nControlOnly) && !pControl)
        return 0.0f;
    // Each axis has its own pass, and the second starts from the position the first has stored.
    for (uint32_t nBit : {s_nX, s_nY}) {
        if (!(m_nMask & nBit))
            continue;
        float fX = pWidget->m_nPosX / 32.0f;
        float fY = pWidget->m_nPosY / 32.0f;
        (nBit == s_nX ? fX : fY) = (nBit == s_nX ? m_x : m_y).Evaluate();
        // 10.5 is stored as 336 and -1.0 as -32. The axis that is not being set survives the round
        // trip exactly: 333 reads as 10.40625 and is stored as 333 again. The 16 bits cover
        // positions from -1024 to just below 1024.
        pWidget->m_nPosX = PositionSteps(fX);
        pWidget->m_nPosY = PositionSteps(fY);
        pWidget->SetSizeDirty();
    }
    if (m_nMask & s_nWidth)
        SetSize(*pControl, pControl->m_controlSize.x, m_width.Evaluate());
    if (m_nMask & s_nHeight)
        SetSize(*pControl, pControl->m_controlSize.y, m_height.Evaluate());
    if (m_nMask & s_nOpacity)
        pWidget->m_nOpacity = OpacityByte(m_opacity.Evaluate());
    if (m_nMask & s_nShown)
        pWidget->Show(m_shown.Evaluate() != 0.0f);
    if (m_nMask & s_nEnabled)
        pWidget->Enable(m_enabled.Evaluate() != 0.0f);
    // The reference is resolved with validation here, while gcDoUISetSprite resolves its own
    // without.
    if (m_nMask & s_nSprite)
        pControl->SetStateSprite(m_nSlot, gcSpriteHandle(m_sprite, true));
    return 1.0f;
}

void gcDoUISetState::GetText(char* pBuffer) const
{
    char target[s_nActionArgumentText] = "";
    gcAppendWidgetText(target, m_target);
    AppendTextF(pBuffer, "UISetStates( %s", target);
    // Clearing the lowest set bit on each pass prints one placeholder per selected property: 0x05
    // becomes 0x04, then 0, which gives two.
    for (uint32_t nMask = m_nMask; nMask != 0; nMask &= nMask - 1)
        AppendText(pBuffer, ", \?\?\?");
    AppendText(pBuffer, " )");
}
