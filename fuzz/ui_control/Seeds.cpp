// Seeds of the control target, written by the controls' own writers: each
// class plain and dressed (state sprites, the font, a string-table source
// or a text buffer with entries, parameters and inline sprites, its own
// sprites and settings), each followed by edit bytes that reach every
// operation.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/ui_control/UIControlWorld.h"

#include "core/cFile.h"
#include "effects/eFont.h"
#include "effects/eSprite.h"
#include "script/gcStringTable.h"
#include "ui/gcUIButton.h"
#include "ui/gcUICheckBox.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIEditBox.h"
#include "ui/gcUIMarqueeControl.h"

#include <string>

namespace {

// Gives a new control handles, arrays and settings for its writer to put in the file. A class that
// is no text control returns after the state sprites, so bSource makes no difference to it.
void Dress(gcUIControl& control, UIControlWorld const& world, bool bSource)
{
    control.m_nControlFlags = 0x43;
    control.m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nResizableFrame;
    for (int i = 0; i < UIControlWorld::s_nSprites; ++i)
        control.m_stateSprites[i] = cHandleT<eSprite>(world.m_pSprites[i]);
    auto* pText = dcast<gcUITextControl*>(&control);
    if (!pText)
        return;
    pText->m_font = cHandleT<eFont>(world.m_pFont);
    pText->m_nTextFlags = gcUITextControl::s_nWordWrap | gcUITextControl::s_nShadow | gcUITextControl::s_nEllipsis;
    pText->m_nWrapWidth = 40;
    // String 1 is the one with {number0} and {string0}, so the source text has placeholders to
    // fill. Without a source the buffer is 12 zero characters: an empty, terminated text.
    if (bSource)
        pText->m_textSource =
            gcStringKey{cHandleT<gcStringTable>(world.m_pTable), world.m_pTable->m_strings[1]->GetHandle()};
    else
        pText->m_text.SetSize(12, u'\0');
    pText->m_parameters.SetSize(2, 0.0f);
    // Two entries of different shape: the first gets six zero characters, the second stays without
    // storage, which the target's termination check also accepts.
    pText->m_entries.SetSize(2, cArray<char16_t>());
    pText->m_entries[0].SetSize(6, u'\0');
    pText->m_inlineSprites.SetSize(1, cHandleT<eSprite>(world.m_pSprites[0]));
    if (auto* pButton = dcast<gcUIButton*>(&control)) {
        pButton->m_pressedSprite = cHandleT<eSprite>(world.m_pSprites[1]);
        pButton->m_pressedFocusedSprite = cHandleT<eSprite>(world.m_pSprites[2]);
    } else if (auto* pCheck = dcast<gcUICheckBox*>(&control)) {
        pCheck->m_checkedSprites[1] = cHandleT<eSprite>(world.m_pSprites[2]);
    } else if (auto* pBox = dcast<gcUIEditBox*>(&control)) {
        pBox->m_cursorSprite = cHandleT<eSprite>(world.m_pSprites[0]);
        pBox->m_nBlinkPeriod = 30;
    } else if (auto* pMarquee = dcast<gcUIMarqueeControl*>(&control)) {
        pMarquee->m_nPauseTime = 10;
        pMarquee->m_nScrollSpeed = 300;
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz UI control seeds", 1024 * 1024, 0);
    UIControlWorld world(pool);
    FuzzBytes edits;
    // Twelve operations with five values each make 60 pairs, 120 bytes, within the 512 the target
    // uses. Read as a signed byte, 0x85 is -123, which gives the operations negative positions and
    // counts; 2 and 3 differ in the lowest bit, which switches checking, focus and password.
    for (int nOp = 0; nOp < 12; ++nOp)
        for (uint8_t nValue : {0, 2, 3, 0x85, 0x13})
            edits.insert(edits.end(), {static_cast<uint8_t>(nOp), nValue});
    for (uint8_t nClass = 0; nClass < UIControlWorld::s_nClasses; ++nClass) {
        // 0 is plain, 1 dressed with a text buffer, 2 dressed with a string-table source.
        for (int nDress = 0; nDress < 3; ++nDress) {
            auto* pControl =
                static_cast<gcUIControl*>(UIControlWorld::ControlClass(nClass)->GetNewFunc()(&pool, nullptr));
            if (nDress > 0)
                Dress(*pControl, world, nDress == 2);
            FuzzBytes const file = FuzzSeeds::WriteFile([&](cFile& f) { pControl->Write(f); });
            // The prefix is the class index, which ControlClass maps back to the same class; names
            // run from class0_0 to class5_2.
            seeds.Add("class" + std::to_string(nClass) + "_" + std::to_string(nDress),
                      FuzzPrefixed(nClass, FuzzParts::Join({file, edits})));
            delete pControl;
        }
    }
}
