#pragma once
// One field of weather particles around the viewer, the geometry a weather
// system makes from a weather effect template. The particles live in a cube
// of edge S = 1.4142 x box size that repeats through space: Update moves
// them with their fall and the wind and wraps them back into [-S/2, S/2];
// Draw maps them into the repetition of the cube in front of the camera,
// fades them by depth and submits one camera-facing quad per visible
// particle (stretched along the motion for streaks) through the template's
// weather material.
//
// Block, version 1: the eGeom block. Only version 1 is read.
#include "core/cArray.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "world/eGeom.h"

class eWeatherEffectTemplate;

// A particle's position in the cube's frame; the fourth value is cleared
// and never used.
struct eWeatherParticle {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

class eWeatherEffect : public eGeom {
    // Type id 402, parent eGeom, created by New; stored inside its owner.
    C_TYPE(eWeatherEffect)

public:
    // The most particles one draw shows: the room of its visible list.
    static constexpr int s_nMaxVisible = 2500;

    explicit eWeatherEffect(cBase* pOwner);
    ~eWeatherEffect() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Sizes the particles to the template's count and scatters every one
    // over the cube (z, y, x from cRand); the cull mask becomes the weather
    // material's bin mask (0 without one). Nothing without a template.
    // cRand is the main thread's stream, kept in step between the consoles
    // of a network game: reset on another thread (the loader reading a
    // map), the effect leaves its particles unscattered (new ones at zero)
    // until ScatterIfDeferred.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // Scatters the particles as Reset does when a Reset off the main thread
    // left them unscattered; nothing otherwise. Main thread: the weather
    // system calls it as it adds its effects to the world.
    void ScatterIfDeferred();
    // The geometry part as eGeom::operator= copies it, then the particles
    // (with a scatter still deferred); the source is of this class
    // (asserted).
    void AssignCopy(cBase const* pSource) override;
    // Queues one record for a new cull id through the template's weather
    // material: none with override materials, without a weather material, or
    // when the opacity times the camera's weather scale is 0. The frustum
    // and clip flags are not used: the weather surrounds the camera.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // One quad batch of the visible particles (the first s_nMaxVisible in
    // index order when more are visible), placed by the copy of the cube
    // around the camera.
    void Draw(eDrawInfo const& info) const override;

    // Moves every particle by its fall for the step plus the wind's
    // displacement w times the template's wind factor (one cRand draw), then
    // wraps each axis once per bound. Nothing without a template.
    void Update(cTimeValue step, mVec3 const& w);

    // The template when it is a weather effect template; null otherwise.
    eWeatherEffectTemplate const* GetWeatherTemplate() const;

    cArrayBase<eWeatherParticle> m_particles;

private:
    // Places every particle over the cube, drawing z, y, x from cRand.
    void Scatter(eWeatherEffectTemplate const& weatherTemplate);

    // Reset ran off the main thread: the particles wait for their scatter.
    bool m_bScatterDeferred = false;
};
