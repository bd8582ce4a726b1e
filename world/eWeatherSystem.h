#pragma once
// A map's weather: one weather effect per weather effect template, kept in
// the world's weather bin, and a wind that wanders around a centre heading,
// pitch and speed. Every update blends the wind 2% of the way toward a
// target drawn anew each change period, and carries the particles of every
// effect by the wind's displacement. Particle systems read the current wind
// from the one live system (s_pWeatherSystem).
//
// Block, version 2: the template handles (s32 count, then each handle);
// wind heading, heading range, pitch, pitch range, speed, speed variation
// (floats); wind change period (s32 ticks); period variation (float). Only
// version 2 is read; a read ends with Reset, which makes the effects.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mVec3.h"

class eGeomTemplate;
class eWeatherEffect;
class eWorld;

class eWeatherSystem : public cBase {
    // Type id 405, parent cBase, created by New; stored inside its owner.
    C_TYPE(eWeatherSystem)

public:
    // The defaults of the fields below; becomes the live system.
    explicit eWeatherSystem(cBase* pOwner);
    // Stops being the live system (when it is), destroys the effects.
    ~eWeatherSystem() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 or a block too
    // short (the wind settings are then as they were); otherwise Reset with
    // pPool. The handles resolve in the factory of the system's own pool.
    bool Read(cFile& file, cMemPool* pPool) override;
    // One effect per template, made in pPool (an empty slot for a handle
    // that does not resolve to a weather effect template); the wind starts
    // at its centre direction and speed with a target due at once.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The template handles, deep copies of the effects, the settings and
    // the wind's state; the source is of this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // Reports itself, then walks the template handles; the effects are not
    // followed.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Puts every effect into the world's weather bin (flags 0x04 and 0x08
    // on), telling it of its new world; first the particles of an effect
    // reset off the main thread are scattered. Main thread.
    void AddToWorld(eWorld* pWorld);
    // Takes every effect out of its world's weather bin.
    void RemoveFromWorld();
    // Advances the wind by the frame step (ticks) and moves the particles.
    void Update(cTimeValue step);

    // The live system, or null.
    static eWeatherSystem* s_pWeatherSystem;

    cArray<cHandleT<eGeomTemplate>> m_effectTemplates;
    // The effect of each template, same index; a slot may be empty.
    cBaseArrayT<eWeatherEffect*> m_effects;
    // Centre and half range of the wind's heading and pitch, degrees
    // (negative pitch blows downward).
    float m_fWindHeading = 0.0f;
    float m_fWindHeadingRange = 45.0f;
    float m_fWindPitch = -45.0f;
    float m_fWindPitchRange = 30.0f;
    // Base speed (units per second), and the percentage of it a new target
    // may add.
    float m_fWindSpeed = 5.0f;
    float m_fWindSpeedVariation = 0.0f;
    // Ticks between new targets, and the percentage of it a new period may
    // add.
    int m_nWindChangePeriod = 0;
    float m_fWindPeriodVariation = 0.5f;
    // Counts down by the frame step; at or below 0 a new target is drawn.
    int m_nTimeToNextChange = 0;
    // Unit length once reset.
    mVec3 m_windDirection{0.0f, 0.0f, 0.0f};
    mVec3 m_targetWindDirection{0.0f, 0.0f, 0.0f};
    float m_fCurWindSpeed = 0.0f;
    float m_fTargetWindSpeed = 0.0f;
};
