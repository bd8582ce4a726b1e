#pragma once
// A text control for text wider than the control: the control keeps its own
// width, and a wider text rests for the pause time, scrolls left at a fixed
// speed until it has left the control, re-enters from the right edge,
// stops back at its start and rests again. Drawing is clipped to the
// content rectangle by the video scissor.
//
// Marquee block, version 1 (the only one read): the text control block, the
// marquee flags u32 (no bit has an effect), the pause time s32 (ticks) and
// the scroll speed s32 (UI units per second).
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "ui/gcUITextControl.h"

#include <cstdint>

class gcUIMarqueeControl : public gcUITextControl {
    // Type id 191, parent gcUITextControl.
    C_TYPE(gcUIMarqueeControl)

public:
    static constexpr unsigned int s_nVersion = 1;

    // Pause 600 ticks, speed 32, at the start position.
    explicit gcUIMarqueeControl(cBase* pOwner) : gcUITextControl(pOwner) {}

    // The text control part and the five marquee fields.
    gcUIMarqueeControl& operator=(gcUIMarqueeControl const& source);
    // As operator=, from another marquee only.
    void AssignCopy(cBase const* pSource) override;
    void Write(cFile& file) const override;
    // Another version or a failing text control block: false, past the
    // block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The widget's UI update, then the scroll by dt ticks.
    void UpdateUI(cTimeValue dt, gcEventStackData const& stackData) override;
    // A marquee always gets its UI update.
    bool IsUpdateEmpty(bool bUI, bool bOwnHandlers) const override;
    // The text's measure with the width 0: only the height can enlarge the
    // control.
    void GetAdditionalDrawSize(mVec2* pSize, unsigned int nDrawFlags) const override;
    // The text moved by the scroll offset, clipped to the content.
    void OnDraw(eCamera const& camera, mOCS const& frame, mVec2 const& contentPos, mVec2 const& contentSize,
                float fOpacity, float fScale, float fAngle, unsigned int nDrawFlags) override;
    // The text control's, then back to the start, the pause restarted.
    void OnTextChanged() override;

    uint32_t m_nMarqueeFlags = 0;
    // Ticks of rest at the start position.
    int32_t m_nPauseTime = 600;
    // Ticks since the last stop at the start position.
    int32_t m_nElapsedTime = 0;
    // UI units per second.
    int32_t m_nScrollSpeed = 32;
    // Horizontal shift of the text in UI units: 0 the start, negative left.
    float m_fScrollOffset = 0.0f;
};
