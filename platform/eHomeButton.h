#pragma once
// The home-button menu's state in the engine: the nesting disable counter,
// the per-frame Home test, the modal menu flag, and the small icon that a
// forbidden Home press shows (fading in over 15 frames, shown until frame
// 75, fading out over 15), which the frame protocol updates and draws.
//
// The menu itself (the kit's menu library, its resources and the modal loop)
// is not on this host: without its resources the menu is not valid, and a
// Home press then does nothing, as on a console whose resources are missing.
#include "core/cMemPool.h"
#include "sdk/gx.h"

#include <cstdint>

class eHomeButton {
public:
    enum : int32_t { STATE_FADE_IN = 0, STATE_SHOWN = 1, STATE_FADE_OUT = 2, STATE_HIDDEN = 3 };

    // The static pool "HomeButton" of all menu memory (1,579,136 bytes).
    static cMemPool& GetHomeButtonPool();

    static void* s_pHomeButtonSounds;
    static void* s_pHomeButtonSoundInstance;
    // All resources loaded.
    static bool s_bHomeButtonValid;
    // The menu is forbidden while this is above 0.
    static uint16_t s_nHomeButtonDisableCounter;
    // The modal menu loop is running.
    static bool s_bHomeMenuShown;
    // A forbidden Home press shows the icon.
    static bool s_bShowNotAvailIcon;
    // Icon state: fading in, shown, fading out, hidden.
    static int32_t s_state;
    // Icon transparency: 0 opaque, 255 invisible.
    static uint8_t s_fadeAlpha;
    static uint32_t s_totalFrame;
    static uint32_t s_fadeFrame;
    static void* s_pNotAvailIconTexData;
    static int32_t s_nIconWidth;
    static int32_t s_nIconHeight;
    static GXTexObj s_notAvailIconTexObj;
    static Mtx s_matrix;
    // The icon's top-left corner, in screen units from the centre, y up.
    static float s_fIconXPos;
    static float s_fIconYPos;
    // The game's notification: true when the menu opens, false when it closes.
    static void (*s_uiCallback)(bool);
    // Called for each present controller (channel, reason 0) after the menu.
    static void (*s_controllerCallback)(int32_t, int32_t);

    // The counter down by one for enable, up by one for disable, never below
    // 0; at 0 the icon is hidden and may show again; while above 0 the
    // show-icon flag can only turn the icon off.
    static void EnableHomeButton(bool bEnable, bool bShowIcon);
    // Per frame, at the start of each controller update.
    static void CheckHomeButtonPressed();
    // Icon animation; called by eVideo::BeginFrame while the icon is shown.
    static void Update();
    // Icon drawing; called by eVideo::EndFrame while the icon is shown.
    static void Draw();
    static bool IsHomeBtnNotAvailIconShown();
};
