/*
 * Holds the engine's settings and moves them between memory and versioned file blocks. The
 * constructor fills a record from a table of platform defaults and publishes it through
 * s_pInstance, which other engine code reads. Write and Read must list the fields in the same
 * order, with version tests in Read for those that older blocks lack. A good read ends in Reset,
 * which turns the frame-rate mode into the shared frame step and frame-time limit. eConfigWii
 * wraps the base block in a block of its own.
 */
#include "platform/eConfigBase.h"

#include "core/cBuildInfo.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cTimeSteps.h"
#include "core/cWriteBlock.h"

constinit eConfigBase* eConfigBase::s_pInstance = nullptr;
// The frame step starts at the value the animation start values derive from.
constinit cTimeValue eConfigBase::s_updateTime = cTimeSteps::s_nUpdateTime;
// Matches the initial m_nFrameRateMode of 0, so a new record agrees with the statics before any
// Reset.
constinit double eConfigBase::s_fMaxFrameTime = eConfigBase::s_fFrameTime30;

// The two arrays are read in parallel, so entry i of both makes one size. Files store the index,
// not the size: reordering entries would change the meaning of stored records.
int const eConfigBase::s_nResolutionX[s_nNumResolutions] = {640, 800, 1024, 1280, 640, 800, 1024, 1280, 480, 1440, 640};
int const eConfigBase::s_nResolutionY[s_nNumResolutions] = {480, 600, 768, 1024, 360, 450, 576, 720, 272, 900, 720};

namespace {

struct PlatformDefaults {
    int nWidth;
    int nHeight;
    int nSafeX;
    int nSafeY;
};

// Default resolution and safe area by platform number; the last row serves
// every other number.
constexpr PlatformDefaults kPlatformDefaults[] = {
    {640, 480, 0, 0}, {640, 480, 48, 40}, {640, 480, 48, 36}, {640, 480, 48, 36}, {480, 272, 2, 2},
    {640, 480, 0, 0}, {720, 480, 48, 36}, {720, 480, 48, 36}, {640, 480, 48, 40}, {640, 480, 48, 36},
};

// Numbers 0 to 8 pick their own row; 9 and anything above share row 9, so no platform number reads
// past the table.
PlatformDefaults const& DefaultsOf(uint32_t nPlatform)
{
    constexpr uint32_t nLast = sizeof kPlatformDefaults / sizeof kPlatformDefaults[0] - 1;
    return kPlatformDefaults[nPlatform < nLast ? nPlatform : nLast];
}

} // namespace

// ---------------------------------------------------------------------------
// eConfigBase

C_TYPE_DEFINE(eConfigBase, cBase, .m_nTypeId = 651);

// The table values replace the member initialisers for resolution, safe area and virtual size.
// Platform 4, for example, gets 480 by 272, which is resolution index 8, with a safe area of 2 by
// 2.
eConfigBase::eConfigBase(cBase* pOwner) : cBase(pOwner)
{
    PlatformDefaults const& defaults = DefaultsOf(cGetCurrentPlatform());
    // A default size that is not in the resolution table, such as 720 by 480, gives index 0 here,
    // while the virtual size below keeps the real numbers.
    m_nResolution = FindResolution(defaults.nWidth, defaults.nHeight);
    m_nSafeAreaX = defaults.nSafeX;
    m_nSafeAreaY = defaults.nSafeY;
    m_nVirtualWidth = defaults.nWidth;
    m_nVirtualHeight = defaults.nHeight;
    s_pInstance = this;
}

eConfigBase::~eConfigBase() { s_pInstance = nullptr; }

int eConfigBase::FindResolution(int nWidth, int nHeight)
{
    for (int i = 0; i < s_nNumResolutions; ++i)
        if (s_nResolutionX[i] == nWidth && s_nResolutionY[i] == nHeight)
            return i;
    // No match and a match on entry 0 look the same to the caller.
    return 0;
}

// Adding a field means raising the version here and the upper limit in Read, and reading the field
// there only from that version on. A field may sit in mid-block, as m_nReservedValue does, as long
// as both methods place it alike.
void eConfigBase::Write(cFile& file) const
{
    cWriteBlock block(file, 10);
    block.Write(m_nFrameRateMode);
    block.Write(m_nDisplayListVerts);
    block.Write(m_nVertexCacheVerts);
    block.Write(m_bReservedFlag);
    block.Write(m_nResolution);
    block.Write(m_nSafeAreaX);
    block.Write(m_nSafeAreaY);
    block.Write(m_nReservedValue);
    block.Write(m_bUseVirtualSize);
    block.Write(m_bFitVirtualAspect);
    block.Write(m_bVirtualOrthoRect);
    // Only sizes in the resolution table survive storing: any other pair is written as index 0 and
    // reads back as 640 by 480.
    block.Write(FindResolution(m_nVirtualWidth, m_nVirtualHeight));
    block.Write(m_fReservedValue);
    block.Write(m_fFieldOfView);
    block.Write(m_fNearPlane);
    block.Write(m_fFarPlane);
    block.Write(m_fProjectionFar);
    block.Write(m_nStickDeadZone);
    block.Write(m_nAnalogDeadZone);
    block.Write(m_fPointerSpeed);
    block.Write(m_fBatteryCheckInterval);
    block.Write(m_nStreamChannels);
    block.Write(m_nSoundChannels);
    block.Write(m_nAltSoundChannels);
    block.Write(m_nMaxRigidBodies);
    block.Write(m_nMaxCollisionPairs);
    block.Write(m_nMaxConstraints);
}

bool eConfigBase::Read(cFile& file, cMemPool* pPool)
{
    // A field the block's version lacks is not touched, so it keeps the value it had before the
    // read: the default in a new record, the old setting in a reused one. A version 1 block ends
    // after m_nAnalogDeadZone.
    bool const bRead = cReadVersionedBlock(file, 1, 10, [this](cReadBlock& block, unsigned int nVersion) {
        block.Read(m_nFrameRateMode);
        block.Read(m_nDisplayListVerts);
        block.Read(m_nVertexCacheVerts);
        block.Read(m_bReservedFlag);
        block.Read(m_nResolution);
        block.Read(m_nSafeAreaX);
        block.Read(m_nSafeAreaY);
        if (nVersion >= 9)
            block.Read(m_nReservedValue);
        // Version 4 added fields in two places, here and at m_fPointerSpeed below, so both tests
        // must stay in step.
        if (nVersion >= 4) {
            block.Read(m_bUseVirtualSize);
            block.Read(m_bFitVirtualAspect);
            block.Read(m_bVirtualOrthoRect);
            int nIndex = 0;
            block.Read(nIndex);
            // The index comes from the file: one outside the table reads as
            // entry 0.
            if (nIndex < 0 || nIndex >= s_nNumResolutions)
                nIndex = 0;
            m_nVirtualWidth = s_nResolutionX[nIndex];
            m_nVirtualHeight = s_nResolutionY[nIndex];
        }
        block.Read(m_fReservedValue);
        block.Read(m_fFieldOfView);
        block.Read(m_fNearPlane);
        block.Read(m_fFarPlane);
        block.Read(m_fProjectionFar);
        block.Read(m_nStickDeadZone);
        block.Read(m_nAnalogDeadZone);
        if (nVersion >= 4)
            block.Read(m_fPointerSpeed);
        if (nVersion >= 10)
            block.Read(m_fBatteryCheckInterval);
        if (nVersion >= 2) {
            block.Read(m_nStreamChannels);
            block.Read(m_nSoundChannels);
            block.Read(m_nAltSoundChannels);
        }
        if (nVersion >= 3) {
            block.Read(m_nMaxRigidBodies);
            block.Read(m_nMaxCollisionPairs);
            block.Read(m_nMaxConstraints);
        }
        return true;
    });
    // Runs only once the whole block has been accepted, so a failed read leaves the frame step
    // alone. When eConfigWii::Read is the caller, this happens before that class's own fields are
    // read.
    if (bRead)
        Reset(pPool, false);
    return bRead;
}

// The results are statics, so the latest call decides the step for the whole engine, whichever
// record it was made on.
void eConfigBase::Reset(cMemPool*, bool)
{
    bool const b60 = m_nFrameRateMode == 1;
    // The step uses the whole rates 60 and 30, while the limit below uses 59.94 and 29.97. With
    // 600 ticks a second the step is 10 or 20 ticks.
    s_updateTime = cTimeValue::TICKS_PER_SECOND / (b60 ? 60 : 30);
    s_fMaxFrameTime = b60 ? s_fFrameTime60 : s_fFrameTime30;
}

void eConfigBase::AssignCopy(cBase const* pSource)
{
    // A source of another type leaves this record unchanged.
    auto const* p = dcast<eConfigBase const*>(pSource);
    if (!p)
        return;
    // Copying the mode does not touch the statics; a new frame rate takes effect at the next
    // Reset.
    m_nFrameRateMode = p->m_nFrameRateMode;
    m_nDisplayListVerts = p->m_nDisplayListVerts;
    m_nVertexCacheVerts = p->m_nVertexCacheVerts;
    m_bReservedFlag = p->m_bReservedFlag;
    m_nResolution = p->m_nResolution;
    m_nSafeAreaX = p->m_nSafeAreaX;
    m_nSafeAreaY = p->m_nSafeAreaY;
    m_nReservedValue = p->m_nReservedValue;
    m_bUseVirtualSize = p->m_bUseVirtualSize;
    m_bFitVirtualAspect = p->m_bFitVirtualAspect;
    m_bVirtualOrthoRect = p->m_bVirtualOrthoRect;
    m_nVirtualWidth = p->m_nVirtualWidth;
    m_nVirtualHeight = p->m_nVirtualHeight;
    m_fReservedValue = p->m_fReservedValue;
    m_fFieldOfView = p->m_fFieldOfView;
    m_fNearPlane = p->m_fNearPlane;
    m_fFarPlane = p->m_fFarPlane;
    m_fProjectionFar = p->m_fProjectionFar;
    m_nStickDeadZone = p->m_nStickDeadZone;
    m_nAnalogDeadZone = p->m_nAnalogDeadZone;
    m_fPointerSpeed = p->m_fPointerSpeed;
    m_fBatteryCheckInterval = p->m_fBatteryCheckInterval;
    m_nStreamChannels = p->m_nStreamChannels;
    m_nSoundChannels = p->m_nSoundChannels;
    m_nAltSoundChannels = p->m_nAltSoundChannels;
    m_nMaxRigidBodies = p->m_nMaxRigidBodies;
    m_nMaxCollisionPairs = p->m_nMaxCollisionPairs;
    m_nMaxConstraints = p->m_nMaxConstraints;
}

int eConfigBase::GetAudioFrequency(bool bFlag) const
{
    uint32_t const nPlatform = cGetCurrentPlatform();
    if (nPlatform == 1 || nPlatform == 8)
        return 32000;
    // The flag matters on platform 6 alone.
    if (nPlatform == 6)
        return bFlag ? 48000 : 44100;
    return 44100;
}

int eConfigBase::GetAudioBytesPerSecond(unsigned int nPlatform) const
{
    constexpr int kRates[] = {88200, 128, 24840, 25200, 25200, 88200, 25200, 24840, 18432};
    // The table covers platforms 0 to 8; a higher number gets 88200, the same rate as platform 0.
    return nPlatform < sizeof kRates / sizeof kRates[0] ? kRates[nPlatform] : 88200;
}

// ---------------------------------------------------------------------------
// eConfigWii

C_TYPE_DEFINE(eConfigWii, eConfigBase, .m_nTypeId = 6);

void eConfigWii::Write(cFile& file) const
{
    cWriteBlock block(file, 4);
    // The outer block is opened first, so the complete base block, with its own version, lies
    // inside it. Read nests the two in the same way.
    eConfigBase::Write(file);
    block.Write(m_bDigitalHomeCursor);
    block.Write(m_nMaxRemotes);
    block.Write(m_bWidescreenMovies);
}

bool eConfigWii::Read(cFile& file, cMemPool* pPool)
{
    return cReadVersionedBlock(file, 1, 4, [this, &file, pPool](cReadBlock& block, unsigned int nVersion) {
        // The base block must be consumed first, since this class's fields follow it. If it fails,
        // none of them is read.
        if (!eConfigBase::Read(file, pPool))
            return false;
        block.Read(m_bDigitalHomeCursor);
        if (nVersion >= 2)
            block.Read(m_nMaxRemotes);
        if (nVersion >= 3)
            block.Read(m_bWidescreenMovies);
        // Tested for equality because version 4 dropped the byte again; its value goes into a
        // local and is discarded.
        if (nVersion == 3) {
            unsigned char nExtra = 0;
            block.Read(nExtra);
        }
        return true;
    });
}

void eConfigWii::AssignCopy(cBase const* pSource)
{
    auto const* p = dcast<eConfigWii const*>(pSource);
    if (!p)
        return;
    // The base copy comes after the type test, so a plain eConfigBase source copies nothing, not
    // even the shared fields.
    eConfigBase::AssignCopy(pSource);
    m_bDigitalHomeCursor = p->m_bDigitalHomeCursor;
    m_nMaxRemotes = p->m_nMaxRemotes;
    m_bWidescreenMovies = p->m_bWidescreenMovies;
}
