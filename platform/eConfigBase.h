#pragma once
// The engine configuration record: frame rate, the per-frame vertex budgets,
// the screen's safe area, the virtual screen size, the default camera
// projection, input dead zones, audio channel counts and physics capacities.
// eConfigBase holds what every platform has; eConfigWii adds this console's
// fields.
//
// The record constructed last is the engine's configuration (s_pInstance);
// destroying any record clears it. Reset derives the fixed frame step
// s_updateTime and the frame-time limit s_fMaxFrameTime from the frame-rate
// mode.
//
// Stored form (big-endian, booleans one byte):
//   eConfigBase block, version 10 written, 1 to 10 read: the fields in their
//   order below, each as its type, except that the virtual width and height
//   are one int, the resolution-table index of the pair. Fields added later
//   are read only from the version that added them (see Read).
//   eConfigWii block, version 4 written, 1 to 4 read: the eConfigBase block,
//   then m_bDigitalHomeCursor, m_nMaxRemotes (from 2), m_bWidescreenMovies
//   (from 3); a version 3 block carries one more byte, which is skipped.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"

#include <cstdint>

class eConfigBase : public cBase {
public:
    // Type id 651 under cBase.
    C_TYPE(eConfigBase)

    static constexpr int s_nNumResolutions = 11;
    // The resolution table: index to width and height.
    static int const s_nResolutionX[s_nNumResolutions];
    static int const s_nResolutionY[s_nNumResolutions];

    // Seconds a frame lasts at 30 and at 60 frames a second (1/29.97, 1/59.94).
    static constexpr double s_fFrameTime30 = 1.0 / 29.97;
    static constexpr double s_fFrameTime60 = 1.0 / 59.94;

    // The engine's configuration; null when there is none.
    static eConfigBase* s_pInstance;
    // The fixed frame step: 20 ticks, or 10 in 60-frames mode.
    static cTimeValue s_updateTime;
    // Seconds per frame; 1/29.97 before any configuration exists.
    static double s_fMaxFrameTime;

    // The defaults, by the current platform; the new record becomes the
    // engine's configuration.
    explicit eConfigBase(cBase* pOwner);
    // Clears s_pInstance.
    ~eConfigBase() override;

    // The index of the first table entry of this size; 0 when none matches.
    static int FindResolution(int nWidth, int nHeight);

    void Write(cFile& file) const override;
    // False (the file then after the block) for a version outside 1 to 10 or
    // a damaged block; after a good read, Reset(pPool, false).
    bool Read(cFile& file, cMemPool* pPool) override;
    // The statics from m_nFrameRateMode: 1 gives 60 frames a second, any
    // other value 30.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Copies every field from a record of this class or a derived one.
    void AssignCopy(cBase const* pSource) override;

    // Output sample rate of the current platform: 32,000 on this console.
    virtual int GetAudioFrequency(bool bFlag) const;
    // Stored audio data rate of a platform, in bytes a second.
    virtual int GetAudioBytesPerSecond(unsigned int nPlatform) const;

    int32_t m_nFrameRateMode = 0;
    int32_t m_nDisplayListVerts = 24576;
    int32_t m_nVertexCacheVerts = 18432;
    bool m_bReservedFlag = false;
    int32_t m_nResolution = 0;
    int32_t m_nSafeAreaX = 0;
    int32_t m_nSafeAreaY = 0;
    int32_t m_nReservedValue = 1;
    bool m_bUseVirtualSize = false;
    bool m_bFitVirtualAspect = true;
    bool m_bVirtualOrthoRect = true;
    int32_t m_nVirtualWidth = 640;
    int32_t m_nVirtualHeight = 480;
    float m_fReservedValue = 7.0f;
    float m_fFieldOfView = 75.0f;
    float m_fNearPlane = 0.05f;
    float m_fFarPlane = 600.0f;
    float m_fProjectionFar = 1024.0f;
    uint8_t m_nStickDeadZone = 25;
    uint8_t m_nAnalogDeadZone = 10;
    float m_fPointerSpeed = 0.12f;
    float m_fBatteryCheckInterval = 300.0f;
    int32_t m_nStreamChannels = 2;
    int32_t m_nSoundChannels = 6;
    int32_t m_nAltSoundChannels = 22;
    int32_t m_nMaxRigidBodies = 500;
    int32_t m_nMaxCollisionPairs = 1000;
    int32_t m_nMaxConstraints = 1000;
};

class eConfigWii : public eConfigBase {
public:
    // Type id 6 under eConfigBase.
    C_TYPE(eConfigWii)

    explicit eConfigWii(cBase* pOwner) : eConfigBase(pOwner) {}
    ~eConfigWii() override = default;

    void Write(cFile& file) const override;
    // False (the file then after the block) for a version outside 1 to 4, a
    // failed eConfigBase block or a damaged block.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;

    bool m_bDigitalHomeCursor = false;
    int32_t m_nMaxRemotes = 1;
    bool m_bWidescreenMovies = false;
};
