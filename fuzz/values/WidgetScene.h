#pragma once
// The live records the widget values of the values target meet: a dialog
// open on a layer, its root group holding a text control with three text
// parameters and a text, a list over a list source of four items, a control
// with its three state sprites (two resolving, one a sprite of a textured
// material) and a group of 2 x 2 cells holding a control; the frame's
// temporary objects 1 to 5 name the text control, the list, the control,
// the group and the dialog. Everything is made in the scene's own pool and
// released with it.
#include "core/cMemPool.h"
#include "script/gcEvent.h"
#include "tests/fixtures/TestFactory.h"
#include "ui/gcUI.h"

class FuzzSeeds;
class eSprite;
class eTextureMap;
class gcUIControl;
class gcUIDialog;
class gcUITextControl;
class gcUIWidgetGroup;
class gcUIWidgetList;
class gcValue;

class FuzzWidgetScene {
public:
    FuzzWidgetScene();
    ~FuzzWidgetScene();
    FuzzWidgetScene(FuzzWidgetScene const&) = delete;
    FuzzWidgetScene& operator=(FuzzWidgetScene const&) = delete;

    // The dialog's GUID, which the dictionary holds, so that fixed widget
    // references in the input name it.
    static constexpr uint32_t s_nDialogGuid = 0x5A790001u;

    // Evaluates the value inside the scene's frame and, when it is
    // settable, sets it to numbers in and far out of every range (a NaN
    // too), evaluating again after each; then checks that the records still
    // hold together: the text parameters never grew, the list's view stays
    // inside its items, the dialog stays open.
    void Run(gcValue& value);

private:
    cDynamicMemPool m_pool{"Fuzz value scene", 1u << 20, 0};
    TestFactory* m_pFactory = nullptr;
    gcUI m_ui{nullptr, gcUI::s_nWorldLayer};
    gcUIDialog* m_pDialog = nullptr;
    gcUITextControl* m_pText = nullptr;
    gcUIWidgetList* m_pList = nullptr;
    gcUIControl* m_pControl = nullptr;
    gcUIWidgetGroup* m_pGroup = nullptr;
    eTextureMap* m_pTexture = nullptr;
    int m_nSavedEnable = 0;
    gcEventParams m_params;
    gcEventStackData m_data;
    gcEvent::gcStack m_frame;
};

// Seeds that reach the scene: for each widget value class and each of the
// five temporary objects, lists of values naming that object with every
// selector (sprite choice and corner, index) from 0 to 15, smoothing on
// every other one.
void FuzzWriteWidgetSeeds(FuzzSeeds& seeds);
