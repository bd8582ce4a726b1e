#pragma once
// The kit's processed remote-controller library on this host: samples of the
// controllers that sdk/wpad.h keeps, with the pointer and accelerometer
// parameters recorded.
//
// A read returns the samples of the current input frame (WPADHostBeginFrame),
// once: a second read in the same frame returns none, as the console's drained
// sample buffer does. The n samples of a frame are spaced evenly from the
// previous frame's values to this frame's, newest first, so that averaging
// them gives the frame's mean motion; the hold bits are this frame's in every
// sample.
#include <cstdint>

struct KPADVec2 {
    float x;
    float y;
};

struct KPADVec3 {
    float x;
    float y;
    float z;
};

// One sample.
struct KPADStatus {
    // WPAD_BUTTON_... bits held.
    uint32_t m_nHold;
    // Remote acceleration in g, its magnitude, and the change of the magnitude
    // since the previous sample.
    KPADVec3 m_acc;
    float m_fAccValue;
    float m_fAccSpeed;
    // Pointer position, -1..1 each way (y down positive), distance from the
    // screen in metres and its change since the previous sample.
    KPADVec2 m_pos;
    float m_fDist;
    float m_fDistSpeed;
    // 1 when the pointer sees the screen, else 0.
    int8_t m_nPointerValid;
    // WPAD_ERR_NONE, or the error the sample was read with.
    int8_t m_nError;
    // Device type (WPAD_DEV_...).
    uint8_t m_nDeviceType;
    // The nunchuk's stick (-1..1, up positive), acceleration in g, its
    // magnitude and its change since the previous sample. The host fills them
    // whatever is attached.
    KPADVec2 m_stick;
    KPADVec3 m_nunchukAcc;
    float m_fNunchukAccValue;
    float m_fNunchukAccSpeed;
    // A classic controller's hold bits (KPAD_CL_BUTTON_...) and left stick
    // (-1..1, up positive); zero for any other device. The host's classic pad
    // holds the remote's bits: its pad directions become the classic ones.
    uint32_t m_nClassicHold;
    KPADVec2 m_classicStick;
};

// Hold bits of the classic controller's pad.
constexpr uint32_t KPAD_CL_BUTTON_UP = 0x0001;
constexpr uint32_t KPAD_CL_BUTTON_LEFT = 0x0002;
constexpr uint32_t KPAD_CL_BUTTON_DOWN = 0x4000;
constexpr uint32_t KPAD_CL_BUTTON_RIGHT = 0x8000;

// The most samples one read can return.
constexpr uint32_t KPAD_MAX_READ_BUFS = 16;

// Sets the library up; on this host also loads the scripted input file named
// by ENGINE_INPUT_SCRIPT when that is set (a bad file loads nothing).
void KPADInit();
// Forgets the samples of the current frame and the parameters.
void KPADReset();
// Up to nCount samples of the current frame, newest first, into pSamples;
// returns how many (0 for a controller not connected, for a channel outside
// 0-3, or when the frame was read already).
int32_t KPADRead(int32_t nChannel, KPADStatus* pSamples, uint32_t nCount);

// Pointer position, horizon and distance smoothing (play radius, sensitivity).
void KPADSetPosParam(int32_t nChannel, float fPlayRadius, float fSensitivity);
void KPADSetHoriParam(int32_t nChannel, float fPlayRadius, float fSensitivity);
void KPADSetDistParam(int32_t nChannel, float fPlayRadius, float fSensitivity);
// Acceleration smoothing.
void KPADSetAccParam(int32_t nChannel, float fPlayRadius, float fSensitivity);
// The pointer's camera on and off.
void KPADEnableDPD(int32_t nChannel);
void KPADDisableDPD(int32_t nChannel);
// The pointer's aiming correction on and off.
void KPADEnableAimingMode(int32_t nChannel);
void KPADDisableAimingMode(int32_t nChannel);

// ---------------------------------------------------------------------------
// Test face

// What was last set for a channel.
struct KPADHostParams {
    float m_fPos[2];
    float m_fHori[2];
    float m_fDist[2];
    float m_fAcc[2];
    bool m_bPointerOn;
    bool m_bAimingMode;
};
// The parameters of a channel (0-3); null for any other.
KPADHostParams const* KPADHostGetParams(int32_t nChannel);
