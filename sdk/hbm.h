#pragma once
// The kit's home-button menu library on this host: a plain overlay drawn
// through the pipeline over the game's last frame, with a close bar and two
// buttons (return to the system menu, restart) that the controllers' pointers
// choose, and a cursor per controller.
//
// The caller runs the menu as a modal loop: HBMCreate and HBMInit once, then
// each frame HBMUpdateSound, HBMCalc with the four controllers, and HBMDraw
// under an orthographic projection of the caller's. HBMCalc answers
// HBM_SELECT_NULL while the menu runs and the chosen result (0 or more) once
// the menu has faded out, which ends the loop; HBMGetSelectBtnNum repeats it.
// A Home press closes the menu (HBM_SELECT_HOMEBTN); A over a button chooses
// it; HBMStartBlackOut fades the menu to its black-out colour and ends it by
// itself.
//
// The menu's resources (layout, sounds, message table, configuration) are
// handed over as buffers and kept, not read: the overlay's look is fixed
// here. Layout units: a 608 x 456 screen centred on 0, y up; with the adjust
// flag set, horizontal positions are stretched by the horizontal adjustment
// (the wide screen's extra width).
//
// Functions named HBMHost... exist only on this host: a press of a menu
// result by hand, and a record of what the caller asked.
#include "sdk/kpad.h"

#include <cstdint>

constexpr int32_t HBM_MAX_CONTROLLERS = 4;

// Results of the menu.
constexpr int32_t HBM_SELECT_NULL = -1;   // still running
constexpr int32_t HBM_SELECT_HOMEBTN = 0; // closed, back to the game
constexpr int32_t HBM_SELECT_BTN1 = 1;    // return to the system menu
constexpr int32_t HBM_SELECT_BTN2 = 2;    // restart

// The resources and settings of one menu.
struct HBMDataInfo {
    void* m_pLayoutBuf;
    void* m_pSpeakerSeBuf;
    void* m_pMsgBuf;
    void* m_pConfigBuf;
    uint32_t m_nConfigBufSize;
    // Work memory of the library (m_nMemSize bytes).
    void* m_pMem;
    uint32_t m_nMemSize;
    // Called with the chosen result before the menu ends; may be null.
    int32_t (*m_pSelectCallback)(int32_t nSelect);
    int32_t m_nBackFlag;
    // The console language (SCGetLanguage).
    int32_t m_nRegion;
    int32_t m_nCursor;
    int32_t m_nMessageFlag;
    // Menu frames per call of HBMCalc: 1 at 60 frames a second, 2 at 30.
    float m_fFrameDelta;
    float m_fAdjustX;
    float m_fAdjustY;
    // Allocator of the library's own memory; null: the work memory.
    void* m_pAllocator;
};

// One controller as the caller reads it: its sample (null: no controller),
// the cursor -1..1 each way (y down positive, as the pointer), and the device
// type the menu should assume (WPAD_DEV_...).
struct HBMController {
    KPADStatus const* m_pStatus;
    float m_fX;
    float m_fY;
    int32_t m_nUseDevType;
};

struct HBMControllerData {
    HBMController m_wiiCon[HBM_MAX_CONTROLLERS];
};

// The work memory HBMCreate needs at least.
constexpr uint32_t HBM_MEM_SIZE = 0x80000;
// The sound work memory HBMCreateSound needs at least.
constexpr uint32_t HBM_SOUND_MEM_SIZE = 0x18700;

// Takes the menu's resources and settings. False (nothing created) for a
// missing buffer or work memory below HBM_MEM_SIZE.
bool HBMCreate(HBMDataInfo const* pInfo);
// Frees the menu (the caller's buffers stay the caller's).
void HBMDelete();
// The menu opens: no result, cursors centred, fading in.
void HBMInit();
// Stretches horizontal positions by the horizontal adjustment when set.
void HBMSetAdjustFlag(int32_t nFlag);
void HBMSetBlackOutColor(uint8_t r, uint8_t g, uint8_t b);
// Takes the sound archive and its work memory; false for a missing one or
// less than HBM_SOUND_MEM_SIZE bytes.
bool HBMCreateSound(void const* pSoundData, void* pMem, uint32_t nSize);
void HBMDeleteSound();
// Advances the menu's sounds by one frame.
void HBMUpdateSound();
// One frame of the menu with the controllers' state: HBM_SELECT_NULL while it
// runs, the result once it has ended.
int32_t HBMCalc(HBMControllerData const* pControllers);
// Draws the overlay under the current projection (layout units, z 0).
void HBMDraw();
// The result: HBM_SELECT_NULL until the menu has ended.
int32_t HBMGetSelectBtnNum();
// Fades the menu out to the black-out colour; it then ends by itself with
// HBM_SELECT_HOMEBTN unless a button was chosen already.
void HBMStartBlackOut();

// ---------------------------------------------------------------------------
// Test face

// What the caller asked, and where the menu is.
struct HBMHostState {
    bool m_bCreated = false;
    bool m_bSoundCreated = false;
    bool m_bRunning = false;
    bool m_bBlackOut = false;
    HBMDataInfo m_info{};
    int32_t m_nAdjustFlag = 0;
    uint8_t m_blackOut[3] = {0, 0, 0};
    // Calls of HBMInit, HBMCalc, HBMDraw and HBMUpdateSound.
    uint32_t m_nInits = 0;
    uint32_t m_nCalcs = 0;
    uint32_t m_nDraws = 0;
    uint32_t m_nSoundUpdates = 0;
    // The result chosen (HBM_SELECT_NULL before) and the one answered.
    int32_t m_nChosen = HBM_SELECT_NULL;
    int32_t m_nSelect = HBM_SELECT_NULL;
    // Cursors in layout units, and whether each is shown.
    float m_cursor[HBM_MAX_CONTROLLERS][2] = {};
    bool m_bCursorShown[HBM_MAX_CONTROLLERS] = {};
    // The controllers handed to the last HBMCalc.
    HBMControllerData m_lastControllers{};
};

HBMHostState const& HBMHostGetState();
// Everything back to the start.
void HBMHostReset();
// The first HBMCalc of an open menu (this one, or the next one to open) acts
// as if the player chose nSelect (0, 1 or 2); false for any other value.
bool HBMHostPress(int32_t nSelect);
// Menu frames of the fade in and the fade out (at a frame delta of 1).
constexpr uint32_t HBM_FADE_FRAMES = 10;
