#pragma once
// The home-button menu's state in the engine: the nesting disable counter,
// the per-frame Home test, the modal menu flag, and the small icon that a
// forbidden Home press shows (fading in over 15 frames, shown until frame
// 75, fading out over 15), which the frame protocol updates and draws.
//
// The menu's resources come from the disc folder "HomeButton" in the console
// language; without any of them the menu is not valid and a Home press does
// nothing. A Home press while the menu is allowed runs the kit's menu as a
// modal loop inside the controller update that saw it.
#include "core/cMemPool.h"
#include "sdk/gx.h"
#include "sdk/hbm.h"

#include <cstdint>

class eHomeButton {
public:
    enum : int32_t { STATE_FADE_IN = 0, STATE_SHOWN = 1, STATE_FADE_OUT = 2, STATE_HIDDEN = 3 };

    // The static pool "HomeButton" of all menu memory (1,579,136 bytes).
    static cMemPool& GetHomeButtonPool();

    // Resources and settings handed to HBMCreate; its four buffers are the
    // layout, the speaker sounds, the message table and the configuration.
    static HBMDataInfo s_homeButtonInfo;
    // The sound archive "HomeButtonSe.arc" and the sound work memory.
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

    // Loads the resources and prepares the data-info record. Missing
    // resources leave the menu invalid and return true; false only when the
    // work memory cannot be had (start-up stops).
    static bool Initialize();
    // Frees every resource and work buffer and clears the pointers.
    static void Uninitialize();
    // The disc file pPath read whole into a 32-byte aligned block of the
    // pool, its size in nSize; null for a missing file, a short read or no
    // memory.
    static void* LoadHomeButtonResource(char const* pPath, unsigned int& nSize);
    // Reads the icon "homeBtnNotAvailIcon.tpl" (one RGB5A3 picture); false,
    // holding nothing, on any failure.
    static bool LoadHomeButtonNotAvailIcon();
    // The counter down by one for enable, up by one for disable, never below
    // 0; at 0 the icon is hidden and may show again; while above 0 the
    // show-icon flag can only turn the icon off.
    static void EnableHomeButton(bool bEnable, bool bShowIcon);
    // Per frame, at the start of each controller update: a Home press opens
    // the menu, or shows the icon while the menu is forbidden.
    static void CheckHomeButtonPressed();
    // The modal menu loop; returns when the menu has closed.
    static void DisplayHomeButtonMenu();
    // A classic controller's cursor step: from its left stick (raw axes,
    // 256/9 to a full step) or its pad's hold bits; the cursor stays in
    // -1..1 each way. False when nothing moves it.
    static bool CalcAnalogCursorPos(float fStickX, float fStickY, Vec2* pPos);
    static bool CalcDigitalCursorPos(unsigned long nHold, Vec2* pPos);
    // Icon animation; called by eVideo::BeginFrame while the icon is shown.
    static void Update();
    // Icon drawing; called by eVideo::EndFrame while the icon is shown.
    static void Draw();
    static bool IsHomeBtnNotAvailIconShown();
};
