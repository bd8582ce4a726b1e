#pragma once
// What one kind of weather (rain, snow, dust) looks like and how it moves:
// the particle count, the particles' own fall, the repeating cube they live
// in (edge 1.4142 x box size), the distances over which they fade, how the
// wind carries them, the weather material, and the streak settings that
// stretch particles along their motion relative to the camera.
//
// Block, version 4: the eGeomTemplate block; the material handle; particle
// count (s32); box size; fall heading; fall pitch; fall speed; near
// distance; far fade; near fade; particle size; wind factor; wind variation
// (floats); streaks (one byte, any non-zero value is true); streak scale;
// streak minimum; streak full; streak maximum (floats). Only version 4 is
// read.
#include "core/cHandle.h"
#include "models/eGeomTemplate.h"

class eMaterial;
class eWeatherEffectMtl;

class eWeatherEffectTemplate : public eGeomTemplate {
    // Type id 401, parent eGeomTemplate, created by New; folder, extension
    // and flags are the parent's.
    C_TYPE(eWeatherEffectTemplate)

public:
    // The defaults of the fields below.
    explicit eWeatherEffectTemplate(cBase* pOwner);
    ~eWeatherEffectTemplate() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 4, a template
    // block that fails or a block too short; the fields are then as they
    // were.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A template has nothing to build.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The object part, then every field (the material as the same handle);
    // the source is of this class (asserted).
    void AssignCopy(cBase const* pSource) override;
    // The object part, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // eWeatherEffect.
    cType const* GetInstanceType() const override;

    // The material when it resolves to a weather material; null otherwise
    // (weather is drawn only through its own material family).
    eWeatherEffectMtl const* GetWeatherMaterial() const;

    // Particles per effect; a draw shows at most 2,500 of them.
    int m_nParticleCount = 500;
    // Direction (degrees) and speed (units per second) of the particles' own
    // motion; pitch -90 falls straight down.
    float m_fFallHeading = 0.0f;
    float m_fFallPitch = -90.0f;
    float m_fFallSpeed = 1.0f;
    // Edge of a particle's quad.
    float m_fParticleSize = 0.1f;
    // Particles nearer than this along the view are not drawn; they fade in
    // over the near fade beyond it (0: no fade).
    float m_fNearDistance = 0.0f;
    float m_fNearFade = 0.0f;
    // The far drawing distance; particles fade out over the far fade before
    // it (0: no fade).
    float m_fBoxSize = 50.0f;
    float m_fFarFade = 10.0f;
    // How strongly the wind carries the particles, and by up to what
    // percentage more each update.
    float m_fWindFactor = 1.0f;
    float m_fWindVariation = 0.25f;
    cHandleT<eMaterial> m_material;
    // Stretch particles along their motion relative to the camera.
    bool m_bStreaks = false;
    // The relative motion per frame times the scale is the streak vector;
    // at or below the minimum length quads stay square, from the full length
    // their long axis is the streak alone, and the streak is shortened to
    // the maximum.
    float m_fStreakScale = 10.0f;
    float m_fStreakMin = 2.5f;
    float m_fStreakFull = 10.0f;
    float m_fStreakMax = 100.0f;

private:
    // Every field after the template's of source (AssignCopy's members).
    void AssignFields(eWeatherEffectTemplate const& source);
};
