/*
 * Gives scripts float access to a widget's placement and size and to the texture corners of a
 * control's sprites, converting to and from the fixed-point units in which some fields are stored.
 * Evaluate resolves the reference, checks that the object fits the selector and gives 0.0 when it
 * does not. Set takes the same route, blends the new number with the current one through
 * gcSmoothWidgetValue and writes the field. Writes to position, angle, scale or size also mark the
 * widget's size dirty. Cell and screen positions and the laid-out width and height can be read but
 * not set.
 */
#include "values/gcValUIPosition.h"

#include "effects/eSprite.h"
#include "math/mMath.h"
#include "ui/gcUIControl.h"
#include "ui/gcUIWidgetGroup.h"

C_TYPE_DEFINE(gcValUIPosition, gcLValue, .m_nTypeId = 145);
C_TYPE_DEFINE(gcValUISize, gcLValue, .m_nTypeId = 146);
C_TYPE_DEFINE(gcValUITexCoord, gcLValue, .m_nTypeId = 150);

namespace {

using Position = gcValUIPosition;
using Size = gcValUISize;
using TexCoord = gcValUITexCoord;

constexpr gcActionField<Position> s_positionFields[] = {
    gcField<&Position::m_widget>(),
    gcField<&Position::m_nSelector>(),
    gcField<&Position::m_bSmooth>(),
    gcField<&Position::m_fSmoothing>(),
};
constexpr gcActionField<Size> s_sizeFields[] = {
    gcField<&Size::m_widget>(),
    gcField<&Size::m_nSelector>(),
    gcField<&Size::m_bSmooth>(),
    gcField<&Size::m_fSmoothing>(),
};
constexpr gcActionField<TexCoord> s_texCoordFields[] = {
    gcField<&TexCoord::m_widget>(),  gcField<&TexCoord::m_nSprite>(),    gcField<&TexCoord::m_nCoord>(),
    gcField<&TexCoord::m_bSmooth>(), gcField<&TexCoord::m_fSmoothing>(),
};

// The fixed-point units of the widget's fields.
constexpr float kPositionUnits = 32.0f;
// The unit counts are powers of two, so their reciprocals are exact floats: 2.5 is stored as 80
// and reads back as 2.5. In 16 signed bits, positions run from -1024 to just under 1024 and group
// offsets from -8192 to just under 8192.
constexpr float kPerPositionUnit = 0.03125f;
constexpr float kOffsetUnits = 4.0f;
constexpr float kPerOffsetUnit = 0.25f;
constexpr float kScaleUnits = 2048.0f;
constexpr float kPerScaleUnit = 0.00048828125f;

// A number in fixed-point units, rounded half away from zero, in the low
// 16 bits (a saturated or NaN number takes the saturated integer's bits).
int16_t Fixed16(float fValue, float fUnits) { return static_cast<int16_t>(mRound(fUnits * fValue)); }

// The offset of the widget's cell in its parent group; (0, 0) outside a
// group or its cells.
mVec2 CellPos(gcUIWidget const& widget)
{
    gcUIWidgetGroup const* const pGroup = widget.GetParentGroup();
    if (!pGroup)
        return {0.0f, 0.0f};
    gcUICell cell;
    pGroup->FindWidgetCell(widget.GetHandle(), &cell);
    return pGroup->GetCellPos(cell);
}

// The control's state sprite of the choice; null outside 0 to 2.
eSprite* StateSprite(gcUIControl const& control, int32_t nChoice)
{
    // The choice comes from a stored field, so it is checked before it indexes the array. A valid
    // choice can still give null when that state has no sprite, and the callers test for it.
    if (nChoice < 0 || nChoice >= gcUIControl::SPRITE_COUNT)
        return nullptr;
    return control.m_stateSprites[nChoice].Get();
}

} // namespace

gcActionForm<gcValUIPosition> const gcValUIPosition::s_form{2, 2, 2, s_positionFields};
gcActionForm<gcValUISize> const gcValUISize::s_form{2, 2, 2, s_sizeFields};
gcActionForm<gcValUITexCoord> const gcValUITexCoord::s_form{2, 2, 2, s_texCoordFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<gcValUIPosition, gcLValue>("gcValUIPosition"),
    gcValueClassOf<gcValUISize, gcLValue>("gcValUISize"),
    gcValueClassOf<gcValUITexCoord, gcLValue>("gcValUITexCoord"),
};
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

void gcAppendWidgetSelectorText(char* pBuffer, gcDesiredUIWidgetHelper const& widget)
{
    gcAppendWidgetText(pBuffer, widget);
    gcExpression::AppendText(pBuffer, ".???");
}

// The factor is the share of the current value that is kept. With 0.75, a current 10 and a target
// 20 give 0.75 * 10 + 0.25 * 20 = 12.5, and the next call gives 14.375. A factor of 0 jumps to the
// target and 1 never moves. No history is kept, so the value advances one step per call of Set,
// not with time.
float gcSmoothWidgetValue(bool bSmooth, float fFactor, float fCurrent, float fTarget)
{
    return bSmooth ? fFactor * fCurrent + (1.0f - fFactor) * fTarget : fTarget;
}

float gcValUIPosition::Evaluate() const
{
    gcUIWidget* const pWidget = m_widget.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return 0.0f;
    // Null for a widget that is not a group, which matters only to the two group offsets.
    gcUIWidgetGroup const* const pGroup = dcast<gcUIWidgetGroup const*>(pWidget);
    switch (m_nSelector) {
    case PositionX: return static_cast<float>(pWidget->m_nPosX) * kPerPositionUnit;
    case PositionY: return static_cast<float>(pWidget->m_nPosY) * kPerPositionUnit;
    case Rotation: return pWidget->m_fAngle;
    case GroupOffsetX: return pGroup ? static_cast<float>(pGroup->m_nScrollX) * kPerOffsetUnit : 0.0f;
    case GroupOffsetY: return pGroup ? static_cast<float>(pGroup->m_nScrollY) * kPerOffsetUnit : 0.0f;
    // The cell selectors concern the widget's place within its parent group, while the group
    // offsets above are the scroll of the widget itself as a group.
    case CellX: return CellPos(*pWidget).x;
    case CellY: return CellPos(*pWidget).y;
    // Returned as stored, not worked out from the position fields here.
    case ScreenX: return pWidget->m_lastDrawnPos.x;
    case ScreenY: return pWidget->m_lastDrawnPos.y;
    default: return 0.0f;
    }
}

void gcValUIPosition::Set(float fValue)
{
    gcUIWidget* const pWidget = m_widget.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return;
    gcUIWidgetGroup* const pGroup = dcast<gcUIWidgetGroup*>(pWidget);
    // Must come before the switch, because the group offset cases use pGroup without a test.
    if ((m_nSelector == GroupOffsetX || m_nSelector == GroupOffsetY) && !pGroup)
        return;
    // The current value of every writable selector is what Evaluate reads.
    float const fV = gcSmoothWidgetValue(m_bSmooth, m_fSmoothing, Evaluate(), fValue);
    switch (m_nSelector) {
    case PositionX:
        pWidget->m_nPosX = Fixed16(fV, kPositionUnits);
        pWidget->SetSizeDirty();
        break;
    case PositionY:
        pWidget->m_nPosY = Fixed16(fV, kPositionUnits);
        pWidget->SetSizeDirty();
        break;
    case Rotation:
        // The blend is made first and its result adjusted, so the stored angle has been through
        // mAdjustHeading whatever number the script gave.
        pWidget->m_fAngle = mAdjustHeading(fV);
        pWidget->SetSizeDirty();
        break;
    // The group offsets are stored without marking the size dirty, unlike the position and angle
    // above.
    case GroupOffsetX: pGroup->m_nScrollX = Fixed16(fV, kOffsetUnits); break;
    case GroupOffsetY: pGroup->m_nScrollY = Fixed16(fV, kOffsetUnits); break;
    default: break;
    }
}

void gcValUIPosition::GetText(char* pBuffer) const { gcAppendWidgetSelectorText(pBuffer, m_widget); }

float gcValUISize::Evaluate() const
{
    gcUIWidget* const pWidget = m_widget.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return 0.0f;
    switch (m_nSelector) {
    case BaseWidth:
    case BaseHeight: {
        gcUIControl const* const pControl = dcast<gcUIControl const*>(pWidget);
        if (!pControl)
            return 0.0f;
        // With the flag set, the size comes from the normal sprite; with the flag clear or that
        // sprite missing, it is the control's own. Set writes only the control's own size, so a
        // write does not show here while the sprite supplies the size.
        eSprite const* const pSprite = (pControl->m_nControlFlags & gcUIControl::s_nSpriteSize)
            ? StateSprite(*pControl, gcUIControl::SPRITE_NORMAL)
            : nullptr;
        mVec2 const& size = pSprite ? pSprite->m_size : pControl->m_controlSize;
        return m_nSelector == BaseWidth ? size.x : size.y;
    }
    case GroupWidth:
    case GroupHeight: {
        gcUIWidgetGroup const* const pGroup = dcast<gcUIWidgetGroup const*>(pWidget);
        if (!pGroup)
            return 0.0f;
        return m_nSelector == GroupWidth ? pGroup->m_size.x : pGroup->m_size.y;
    }
    case Width:
    case Height: {
        mVec2 size;
        mVec2 extent;
        // GetSize fills two vectors; the result comes from the extent, and the other is discarded.
        pWidget->GetSize(&size, &extent, gcUIWidget::s_nDrawLayout);
        return m_nSelector == Width ? extent.x : extent.y;
    }
    case Scale: return static_cast<float>(pWidget->m_nScale) * kPerScaleUnit;
    default: return 0.0f;
    }
}

void gcValUISize::Set(float fValue)
{
    gcUIWidget* const pWidget = m_widget.GetWidget(gcUIWidget::Type(), true);
    if (!pWidget)
        return;
    // The stored size to write (never the sprite's): the control's own, or
    // the group's set size.
    float* pSize = nullptr;
    switch (m_nSelector) {
    case BaseWidth:
    case BaseHeight:
        if (gcUIControl* const pControl = dcast<gcUIControl*>(pWidget))
            pSize = m_nSelector == BaseWidth ? &pControl->m_controlSize.x : &pControl->m_controlSize.y;
        break;
    case GroupWidth:
    case GroupHeight:
        if (gcUIWidgetGroup* const pGroup = dcast<gcUIWidgetGroup*>(pWidget))
            pSize = m_nSelector == GroupWidth ? &pGroup->m_size.x : &pGroup->m_size.y;
        break;
    case Scale:
        // The scale is fixed-point, so it is blended and converted here and returns before the
        // float path below. 1.5 is stored as 3072, and 16 unsigned bits reach just under 32.
        pWidget->m_nScale = static_cast<uint16_t>(
            mRound(kScaleUnits *
                   gcSmoothWidgetValue(m_bSmooth, m_fSmoothing, static_cast<float>(pWidget->m_nScale) * kPerScaleUnit,
                                       fValue)));
        pWidget->SetSizeDirty();
        return;
    // Width and Height end here, since they come from GetSize and have no single field to write.
    default: return;
    }
    // Still null when the widget is not the control or group that the selector needs.
    if (!pSize)
        return;
    float const fV = gcSmoothWidgetValue(m_bSmooth, m_fSmoothing, *pSize, fValue);
    // Writing the same size again does not mark the widget dirty. With smoothing on, each call
    // that still moves the value does. A NaN differs from everything, itself included, so it
    // counts as a change.
    if (*pSize != fV) {
        *pSize = fV;
        pWidget->SetSizeDirty();
    }
}

void gcValUISize::GetText(char* pBuffer) const { gcAppendWidgetSelectorText(pBuffer, m_widget); }

float gcValUITexCoord::Evaluate() const
{
    // The static_cast relies on the lookup being asked for gcUIControl; keep the two types in
    // step, here and in Set.
    auto const* const pControl = static_cast<gcUIControl const*>(m_widget.GetWidget(gcUIControl::Type(), true));
    eSprite const* const pSprite = pControl ? StateSprite(*pControl, m_nSprite) : nullptr;
    if (!pSprite)
        return 0.0f;
    switch (m_nCoord) {
    case TexCoord1U: return pSprite->GetTexCoord1().x;
    case TexCoord1V: return pSprite->GetTexCoord1().y;
    case TexCoord2U: return pSprite->GetTexCoord2().x;
    case TexCoord2V: return pSprite->GetTexCoord2().y;
    default: return 0.0f;
    }
}

void gcValUITexCoord::Set(float fValue)
{
    auto const* const pControl = static_cast<gcUIControl const*>(m_widget.GetWidget(gcUIControl::Type(), true));
    eSprite* const pSprite = pControl ? StateSprite(*pControl, m_nSprite) : nullptr;
    if (!pSprite)
        return;
    // The current value in the units Evaluate gives: whole pixels on a
    // textured sprite.
    float const fV = gcSmoothWidgetValue(m_bSmooth, m_fSmoothing, Evaluate(), fValue);
    // Each setter takes a whole corner, so both corners are read first and the coordinate that was
    // not chosen is passed back unchanged.
    mVec2 const corner1 = pSprite->GetTexCoord1();
    mVec2 const corner2 = pSprite->GetTexCoord2();
    switch (m_nCoord) {
    case TexCoord1U: pSprite->SetTexCoord1({fV, corner1.y}); break;
    case TexCoord1V: pSprite->SetTexCoord1({corner1.x, fV}); break;
    case TexCoord2U: pSprite->SetTexCoord2({fV, corner2.y}); break;
    case TexCoord2V: pSprite->SetTexCoord2({corner2.x, fV}); break;
    default: break;
    }
}

void gcValUITexCoord::GetText(char* pBuffer) const
{
    // The names stand in the order of the sprite index. The test below uses SPRITE_COUNT, not this
    // array's length, so a new state needs a name here as well.
    static char const* const kSprites[] = {"Enabled", "Disabled", "Focused"};
    gcAppendWidgetText(pBuffer, m_widget);
    AppendText(pBuffer, ".");
    AppendText(pBuffer, m_nSprite >= 0 && m_nSprite < gcUIControl::SPRITE_COUNT ? kSprites[m_nSprite] : "???");
    AppendText(pBuffer, ".");
    AppendText(pBuffer, GetCoordText(static_cast<gcTexCoord>(m_nCoord)));
}

// Receives the stored number cast to the enum, so a number outside the four cases is possible and
// falls to the default text.
char const* gcValUITexCoord::GetCoordText(gcTexCoord coord)
{
    switch (coord) {
    case TexCoord1U: return "TexCoord1.U";
    case TexCoord1V: return "TexCoord1.V";
    case TexCoord2U: return "TexCoord2.U";
    case TexCoord2V: return "TexCoord2.V";
    default: return "???";
    }
}
