#pragma once
// What the control target and its seeds share: a factory holding a sprite
// material, three sprites drawn with it, a font of the printable glyphs on
// that material, a string table of three texts and a dialog, under known
// GUIDs, so that the handle records of a control's file resolve to them;
// and the control classes the target's first byte picks from.
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

class cType;
class eFont;
class eSprite;
class gcStringTable;
class gcUIDialog;

struct UIControlWorld {
    static constexpr int s_nSprites = 3;
    static constexpr int s_nClasses = 6;

    // Everything made in pool; one that cannot be made is a finding.
    explicit UIControlWorld(cMemPool& pool);
    ~UIControlWorld();
    UIControlWorld(UIControlWorld const&) = delete;
    UIControlWorld& operator=(UIControlWorld const&) = delete;

    // Control, text control, button, check box, edit box, marquee: the
    // class of choice byte n.
    static cType const* ControlClass(uint8_t n);

    TestFactory* m_pFactory;
    eSprite* m_pSprites[s_nSprites];
    eFont* m_pFont;
    gcStringTable* m_pTable;
    gcUIDialog* m_pDialog;
};
