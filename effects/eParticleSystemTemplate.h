#pragma once
// The authored set-up of one particle effect: how many particles it keeps,
// how fast and how long it emits them, where and in which directions they
// start, the forces on them (gravity, wind, an attractor, random jitter),
// how colour, alpha, size and spin change over a life, and how each one is
// drawn. Its instances are eParticleSystem. With shared simulation the
// template owns one simulation itself, advanced once per video frame by the
// first instance that updates, and every instance shows those particles.
//
// File block, version 7 written, versions 5 to 7 read, fields unpadded (a
// bool is one byte):
//   the eDynamicGeomTemplate block (version 2);
//   local space, shared simulation (bools); maximum particles, emitter
//   duration (s32); emission box (3 floats); the material handle;
//   texture frames, random start frame (bools); frame columns, rows, frames
//   per second, first frame, last frame, facing mode (s32); rotate to
//   velocity (bool); spare angle, streak scale, streak minimum, streak
//   maximum (floats); particle life (s32); life tolerance (float); emission
//   rate (s32); rate tolerance, heading spread, pitch spread, gravity scale,
//   wind scale, start speed, speed tolerance, end speed, maximum speed
//   (floats); random start angle (bool); spin rate, spin tolerance (floats);
//   spin direction, blink period, blink ramp (s32); start colour, end colour
//   (u32 colour words); start size, size tolerance, end size (floats);
//   versions 6 and 7: width scale (float); fade-in time, fade-out time
//   (s32); jitter (bool); jitter amount (3 floats); jitter period (s32);
//   attractor (bool); attractor strength (float); attractor position
//   (3 floats); version 7: near fade distance (float).
// What an older block lacks keeps its value. No value is range-checked: a
// negative or huge maximum is kept as read, and the particle arrays are only
// as large as the pool gives.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "effects/eParticleSystem.h"
#include "math/mVec3.h"
#include "models/eDynamicGeomTemplate.h"
#include "platform/eColor.h"

#include <cstdint>

class eMaterial;

class eParticleSystemTemplate : public eDynamicGeomTemplate {
    // Type id 49, parent eDynamicGeomTemplate, created by New; folder,
    // extension and flags are the parent's.
    C_TYPE(eParticleSystemTemplate)

public:
    // Fade distance 300 and every parameter at its default.
    explicit eParticleSystemTemplate(cBase* pOwner);
    // Frees the shared particle array.
    ~eParticleSystemTemplate() override;

    void Write(cFile& file) const override;
    // The block above, ending with Reset on pPool. False, at the block's end
    // and with the parameters kept, for a version outside 5 to 7 or an inner
    // block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Rebuilds the shared simulation: the shared array holds maximum
    // particles records with shared simulation (kept records keep their
    // values, new ones are zero) and none otherwise; the shared counters
    // clear and the attractor returns to its authored place. A shared
    // template then has local space and no emitter duration.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a particle system template: the parent's part,
    // every parameter and the whole shared simulation.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // eParticleSystem.
    cType const* GetInstanceType() const override;

    // Authored parameters; times are ticks, tolerances percentages.
    // Below this camera distance nothing is drawn; 0 turns it off.
    float m_fNearFadeDistance = 0.0f;
    bool m_bSharedSimulation = false;
    // Particles live in the emitter's frame instead of the world.
    bool m_bLocalSpace = false;
    int32_t m_nMaxParticles = 10;
    // Emission stops once the system has run this long; 0 is never.
    cTimeValue m_emitterDuration = 0;
    // Full extents of the start box, centred on the emitter.
    mVec3 m_emissionBox{0.0f, 0.0f, 0.0f};
    // Multiplier of the gravity (0, 0, -9.8).
    float m_fGravityScale = 0.0f;
    // Multiplier of the weather's wind, used only when above 0.
    float m_fWindScale = 0.0f;
    cHandleT<eMaterial> m_material;
    bool m_bTextureFrames = false;
    bool m_bRandomStartFrame = false;
    int32_t m_nFrameColumns = 1;
    int32_t m_nFrameRows = 1;
    int32_t m_nFramesPerSecond = 1;
    int32_t m_nFirstFrame = 0;
    int32_t m_nLastFrame = 0;
    bool m_bAttractor = false;
    float m_fAttractorStrength = 0.0f;
    // In the emitter's frame; copied into each simulation on reset.
    mVec3 m_attractorPos{0.0f, 0.0f, 0.0f};
    // 0 facing the camera, 1 flat, 2 upright, 3 along the emitter's frame,
    // 4 stretched along the velocity; others act as 0.
    int32_t m_nFacingMode = 0;
    bool m_bRotateToVelocity = false;
    // Stored, read and copied; nothing depends on it.
    float m_fSpareAngle = 90.0f;
    float m_fStreakScale = 1.0f;
    float m_fStreakMinLength = 0.1f;
    float m_fStreakMaxLength = 10.0f;
    // 0: particles never die.
    cTimeValue m_particleLife = 1200;
    float m_fLifeTolerance = 0.0f;
    // Particles per second; 0 tops the system up on every update.
    int32_t m_nEmissionRate = 30;
    float m_fRateTolerance = 0.0f;
    float m_fHeadingSpread = 180.0f;
    float m_fPitchSpread = 90.0f;
    float m_fStartSpeed = 1.0f;
    float m_fEndSpeed = 1.0f;
    float m_fSpeedTolerance = 0.0f;
    // Speeds stay in [0, this]; also the attractor's pull speed.
    float m_fMaxSpeed = 1.0f;
    bool m_bRandomStartAngle = false;
    float m_fSpinRate = 0.0f;
    float m_fSpinTolerance = 0.0f;
    // 1: every spin rate negated; 2: negated at random; others: kept.
    int32_t m_nSpinDirection = 2;
    cTimeValue m_blinkPeriod = 0;
    cTimeValue m_blinkRamp = 0;
    eColor m_startColor = eColor(0xFFFFFFFFu);
    eColor m_endColor = eColor(0xFFFFFFFFu);
    float m_fStartSize = 1.0f;
    float m_fEndSize = 1.0f;
    float m_fSizeTolerance = 0.0f;
    float m_fWidthScale = 1.0f;
    cTimeValue m_fadeInTime = 0;
    cTimeValue m_fadeOutTime = 0;
    bool m_bJitter = false;
    mVec3 m_jitterAmount{0.0f, 0.0f, 0.0f};
    cTimeValue m_jitterPeriod = 0;

    // The shared simulation (not stored).
    cArray<eParticle> m_sharedParticles;
    eParticleSystemUpdateInfo m_sharedUpdateInfo;
    // The largest radius the shared simulation has returned.
    float m_fSharedBound = -1.0f;
    // The video frame at which the shared simulation last ran.
    int32_t m_nSharedUpdateFrame = 0;

private:
    // The fields after the parent's part, of a block of nVersion.
    void ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool);
    // Every authored parameter of source.
    void CopyParameters(eParticleSystemTemplate const& source);
};
