#pragma once
// The health-and-safety screen shown once at start-up, right after input is
// initialised: a full-screen picture in the console language and aspect
// ratio that fades in from black, alternates with a second page every 150
// frames, and fades out on a press of controller 0 or 1 (from frame 45) or by
// itself at frame 615. It runs its own modal loop; the home-button menu is
// forbidden, without its icon, meanwhile.
//
// The pictures are texture files of one RGB5A3 image each, read through the
// shared bounded reader (platform/eTPL.h) into the video layer's auxiliary
// buffer: "Warning/warning_<lang>[_wide].tpl" and
// "Warning/warningExt_<lang>[_wide].tpl". Both pages must have one size; the
// disc-error display draws into the same buffer and sets s_bLoad, so the
// pictures are read again.
#include "sdk/gx.h"

#include <cstdint>

class eSafetyScreen {
public:
    enum : int32_t {
        STATE_FADE_IN = 0,
        STATE_HOLD = 1,
        STATE_WAIT = 2,
        STATE_SWITCH = 3,
        STATE_FADE_OUT = 4,
        STATE_DONE = 5,
    };

    // The pictures must be (re)loaded.
    static bool s_bLoad;
    // The two pages' pixels inside the auxiliary buffer.
    static void* s_pWarningTexData;
    static void* s_pWarningExtTexData;
    static GXTexObj s_warningTexObj;
    static GXTexObj s_warningExtTexObj;
    // The second page is shown.
    static bool s_bShowExtScreen;
    // The pictures' size in texels (both pages have it).
    static int32_t s_nWidth;
    static int32_t s_nHeight;
    static int32_t s_state;
    static uint32_t s_totalFrame;
    static uint32_t s_fadeFrame;
    // Alpha of the black overlay: 255 black, 0 clear.
    static uint8_t s_fadeAlpha;
    static Mtx s_matrix;
    static Mtx44 s_projection;

    // The whole screen, modal; returns when it has faded out, or at once when
    // the pictures cannot be read.
    static void Show();
    // Reads both pages; false on a missing or malformed picture, pages of two
    // sizes, or pages that do not fit the auxiliary buffer.
    static bool Initialize();
    // The current page over the whole screen.
    static void DrawWarning();
    // The black overlay at s_fadeAlpha over the whole screen.
    static void DrawFade();
    // One frame: input with a zero step, then the state machine.
    static void AnimTick();
};
