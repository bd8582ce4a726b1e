#pragma once
// A placed particle effect: dynamic geometry made from an
// eParticleSystemTemplate. Its owner moves it and calls Update once per
// frame; the update advances the particles it owns (or, for a template with
// shared simulation, the template's particles once per video frame), emits
// new ones and gives the geometry the bounding radius the world places it
// with. The whole simulation is the static Update, which serves an
// instance's own particles and a template's shared ones alike. Cull queues
// one record per culling pass and Draw writes one quad per live particle.
//
// Random numbers come from cIRand in a fixed order (see the static Update):
// the order is part of the behaviour, so a seeded run repeats exactly.
//
// File block, version 1: the eDynamicGeom block (version 1, around the
// eGeom block of version 1); nothing of this class is stored.
//
// Choices:
//   an instance without a template (made by New, or read) updates nothing
//   and keeps its attractor;
//   a negative emission rate emits nothing;
//   a rate tolerance that is not a finite number counts as 0, so that the
//   emission loop always ends;
//   one step counts at most 65536 particles as due (a huge rate or a rate
//   tolerance of 100 or more would otherwise draw for minutes); at that
//   ceiling the emission clock catches up with the system time;
//   with texture frames, frame columns and rows below 1 count as 1;
//   a spin angle is brought into [0, 360) by whole turns at once (a huge
//   spin rate from a file would otherwise loop for ever), and the clocks
//   (ages, system, emission and jitter times) stop at the 32-bit limits
//   instead of wrapping.
#include "core/cArray.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "models/eDynamicGeom.h"
#include "platform/eColor.h"

#include <cstdint>

class eDynamicVertChunk;
class eParticleSystemTemplate;
struct eDrawInfo;
struct mOCS;

// One particle; a new record is all zero.
struct eParticle {
    // In the emitter's frame (local space) or in the world.
    mVec3 position{0.0f, 0.0f, 0.0f};
    // Units per second, in the same space as the position.
    mVec3 velocity{0.0f, 0.0f, 0.0f};
    // Full edge length of the quad before the width scale.
    float size = 0.0f;
    cTimeValue age = 0;
    // 0: never dies.
    cTimeValue life = 0;
    // Degrees per second.
    float spinRate = 0.0f;
    // Degrees, kept in [0, 360).
    float spinAngle = 0.0f;
    eColor color = eColor(0u);
    // Start frame of the texture-frame animation.
    int16_t frame = 0;
};

// The counters of one simulation.
struct eParticleSystemUpdateInfo {
    // Particles in use, records 0 to count - 1.
    int32_t nLiveCount = 0;
    cTimeValue systemTime = 0;
    cTimeValue lastEmissionTime = 0;
    // Time gathered towards the next jitter kick.
    cTimeValue jitterTimer = 0;
    // Bit 0: no emission while set; every reset clears it.
    uint32_t nFlags = 0;
    // Always in the emitter's frame.
    mVec3 attractorPos{0.0f, 0.0f, 0.0f};

    // Zero counters, time and flags; the attractor is left alone.
    void Clear();
};

class eParticleSystem : public eDynamicGeom {
    // Type id 48, parent eDynamicGeom, created by New.
    C_TYPE(eParticleSystem)

public:
    enum : uint32_t {
        // Update info flag: no emission while set.
        UPDATE_NO_EMISSION = 0x1,
    };

    // eDynamicGeom's defaults, no particle array, zero counters.
    explicit eParticleSystem(cBase* pOwner);
    // Frees the particle array.
    ~eParticleSystem() override;

    void Write(cFile& file) const override;
    // False, at the outer block's end, for any version other than 1 in the
    // three nested blocks.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Empties the simulation: zero counters, the particle array sized to
    // the template's maximum (none with shared simulation or without a
    // template; kept records keep their values, new ones are zero), the
    // template's attractor, and the bin mask of the template's material
    // (0 when either does not resolve).
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a particle system: the eDynamicGeom state, the
    // particle array and the counters. When the pool refuses storage for an
    // array of another size, the copy holds no records and none lives.
    void AssignCopy(cBase const* pSource) override;

    // Queues one record per culling pass, only in plain passes (no override
    // materials): the template's material, the distance from the camera (0
    // for an orthographic one) as sort depth and the opacity, faded in over
    // one radius beyond the template's near fade distance (nothing nearer),
    // unless the camera has flag 0x10.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Draws the live particles (the template's shared ones with shared
    // simulation) as one chunk of quads, tinted by a parent's sampled
    // colour, with the record's material.
    void Draw(eDrawInfo const& info) const override;
    // Writes one quad per live particle into the chunk (see Draw); false
    // when none lives or the chunk cannot be reserved. Frame columns and
    // rows below 1 count as 1.
    bool FillVertChunk(eDynamicVertChunk* pChunk, eDrawInfo info, eParticleSystemTemplate const* pTemplate,
                       cArrayBase<eParticle> const* pParticles, eParticleSystemUpdateInfo const* pInfo,
                       eColor tint) const;

    // Advances the simulation by step and grows the radius to what the
    // particles cover (-1 when none live). A shared simulation runs at most
    // once per video frame, whichever instance updates first.
    void Update(cTimeValue step) override;

    // One simulation step of particles P and counters U for template T and
    // the emitter frame F. Returns the bounding radius of the live
    // particles about the emitter, or -1 when step is 0 (nothing changes)
    // or none lives. Emission writes only records the array holds.
    static float Update(eParticleSystemTemplate const* pTemplate, mOCS const& frame, cArrayBase<eParticle>* pParticles,
                        eParticleSystemUpdateInfo* pInfo, cTimeValue step);

    // Moves the attractor to a world position, kept in the emitter's
    // frame; nothing for a local-space or shared template, or none.
    void SetAttractorPos(mVec3 const& position);

    // The template as a particle system template; null without one.
    eParticleSystemTemplate* GetParticleTemplate() const;

    cArray<eParticle> m_particles;
    eParticleSystemUpdateInfo m_updateInfo;
};

// value x (1 + 0.01 x tolerance x s), s one draw in (-1, 1]; with bClamp a
// negative result becomes 0.
float eParticleSystemFloatTol(float fValue, float fTolerance, bool bClamp);
// The time spread by tolerance percent (one draw), truncated to ticks; 0
// when negative.
cTimeValue eParticleSystemTimeValueTol(cTimeValue const& time, float fTolerance);
// The particle's velocity less the unit direction from the attractor point
// to the particle times the template's maximum speed.
void eParticleSystemAttractorVelocity(eParticle const* pParticle, eParticleSystemTemplate const* pTemplate,
                                      mVec3 const& point, mVec3* pVelocity);
