#pragma once
// The widget geometry values: settable script values that read and move a
// widget's position, rotation, group offsets and last drawn place
// (gcValUIPosition), a control's or group's size and the scale
// (gcValUISize), and a texture corner of one of a control's sprites
// (gcValUITexCoord). Each names its widget by a widget reference looked up
// at every evaluation and picks its quantity by a stored selector.
//
// Smoothing: with the flag set, Set(x) writes k x current + (1 - k) x x
// (k the stored factor) instead of x, so a script writing a target every
// frame eases toward it; the easing state is the widget's own quantity.
// Read-only selectors take x as the current value and write nothing.
//
// Positions and offsets are fixed-point 16-bit fields: a written number is
// rounded half away from zero and keeps the low 16 bits (1100 as a
// position reads back negative).
//
// Block, version 2 (read: exactly 2): the settable-value block, the widget
// reference's block, then gcValUIPosition and gcValUISize the selector, the
// smoothing flag (one byte) and the factor; gcValUITexCoord the sprite
// choice, the coordinate, the flag and the factor.
#include "ui/gcDesiredUIWidget.h"
#include "values/gcValuePattern.h"

#include <cstdint>

// The number a smoothed write stores: fTarget itself when bSmooth is
// clear, else fFactor x fCurrent + (1 - fFactor) x fTarget.
float gcSmoothWidgetValue(bool bSmooth, float fFactor, float fCurrent, float fTarget);

// Appends a widget value's text: the widget reference's, then ".???" where
// the selector's name would stand (names are not kept).
void gcAppendWidgetSelectorText(char* pBuffer, gcDesiredUIWidgetHelper const& widget);

class gcValUIPosition : public gcValueT<gcValUIPosition, gcLValue> {
    // Type id 145, parent gcLValue, created by New.
    C_TYPE(gcValUIPosition)

public:
    enum gcSelector : int32_t {
        // The position in 1/32 units; Set marks the layout dirty.
        PositionX = 0,
        PositionY = 1,
        // Degrees; Set corrects by one turn at most.
        Rotation = 2,
        // A group's content offset in quarter units; no layout refresh.
        GroupOffsetX = 3,
        GroupOffsetY = 4,
        // Read only: the offset of the widget's cell in its parent group.
        CellX = 5,
        CellY = 6,
        // Read only: the corner of the rectangle the widget was last drawn in.
        ScreenX = 7,
        ScreenY = 8,
    };

    explicit gcValUIPosition(cBase* pOwner) : gcValueT(pOwner) {}

    // The selected quantity; 0.0 without a widget (or group, for the group
    // offsets) and for an unlisted selector.
    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUIPosition> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // A gcSelector.
    int32_t m_nSelector = PositionX;
    bool m_bSmooth = false;
    float m_fSmoothing = 0.85f;
};

class gcValUISize : public gcValueT<gcValUISize, gcLValue> {
    // Type id 146, parent gcLValue, created by New.
    C_TYPE(gcValUISize)

public:
    enum gcSelector : int32_t {
        // A control's base size: its enabled sprite's when it takes its size
        // from that sprite; Set always writes the control's own size.
        BaseWidth = 0,
        BaseHeight = 1,
        // A group's set size (fixed, or minimum around its children).
        GroupWidth = 2,
        GroupHeight = 3,
        // Read only: the widget's measured extent without padding.
        Width = 4,
        Height = 5,
        // 2048 stands for 1.0; Set always marks the layout dirty.
        Scale = 6,
    };

    explicit gcValUISize(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValUISize> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // A gcSelector.
    int32_t m_nSelector = BaseWidth;
    bool m_bSmooth = false;
    float m_fSmoothing = 0.85f;
};

class gcValUITexCoord : public gcValueT<gcValUITexCoord, gcLValue> {
    // Type id 150, parent gcLValue, created by New.
    C_TYPE(gcValUITexCoord)

public:
    // The sprite's corners in whole texture pixels (the stored normalised
    // corner when its material has no texture).
    enum gcTexCoord : int32_t { TexCoord1U = 0, TexCoord1V = 1, TexCoord2U = 2, TexCoord2V = 3 };

    explicit gcValUITexCoord(cBase* pOwner) : gcValueT(pOwner) {}

    // The coordinate of the chosen sprite; 0.0 without a control or sprite
    // (a sprite choice outside 0 to 2 names none).
    float Evaluate() const override;
    // Moves one component of a corner, keeping the other. The sprite is
    // shared: every user of it shows the change. A sprite without a
    // texture is left as it is.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    // "TexCoord1.U" to "TexCoord2.V"; "???" for any other code.
    static char const* GetCoordText(gcTexCoord coord);

    static gcActionForm<gcValUITexCoord> const s_form;

    gcDesiredUIWidgetHelper m_widget;
    // The control's state sprite: 0 enabled, 1 disabled, 2 focused.
    int32_t m_nSprite = 0;
    // A gcTexCoord.
    int32_t m_nCoord = TexCoord1U;
    bool m_bSmooth = false;
    float m_fSmoothing = 0.85f;
};
