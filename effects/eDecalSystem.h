#pragma once
// The decals of a map: one world geometry, kept in the world's bin 2, that
// draws short-lived square marks laid on surfaces. Every decal is a quad
// placed by a frame, lifted 0.02 off the surface along the frame's Y axis,
// optionally spun at random about that axis, and faded out over its last
// second; each lives 10 seconds.
//
// The decals come from a fixed pool of 500 records used as a ring: a new
// decal takes record (ring start + live count) modulo 500, and since every
// decal lives as long as every other they expire in spawn order, each
// expiry moving ring start on by one. Decals are grouped into at most 16
// lists, one per material, each a circular doubly linked ring of its
// decals in spawn order, so that one material is one draw record and one
// chunk of quads.
//
// A list whose material stops resolving is dropped by the next Update: its
// decals are neither aged nor drawn, but their pool records stay counted
// until Reset.
//
// File block, version 1: the eGeom block only; decals are never stored.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "world/eGeom.h"

#include <cstdint>

class eMaterial;
struct mOCS;

// One decal; a new record is all zero.
struct eDecalParticle {
    // World positions of the quad's corners.
    mVec3 corners[4] = {};
    // The list holding the decal; -1 after its list was dropped.
    int32_t nList = 0;
    // Remaining life in ticks.
    cTimeValue life = 0;
    // Neighbours in the list's ring.
    eDecalParticle* pNext = nullptr;
    eDecalParticle* pPrev = nullptr;
};

// The decals of one material; a new record is free.
struct eDecalList {
    // None when the list is free.
    cHandleT<eMaterial> material;
    int32_t nCount = 0;
    // The oldest decal of the ring; null when empty.
    eDecalParticle* pHead = nullptr;
};

class eDecalSystem : public eGeom {
    // Type id 409, parent eGeom, type flags 2, created by New.
    C_TYPE(eDecalSystem)

public:
    static constexpr int kPoolSize = 500;
    static constexpr int kNumLists = 16;
    static constexpr int kDecalLife = 10 * cTimeValue::TICKS_PER_SECOND;
    static constexpr int kFadeTime = cTimeValue::TICKS_PER_SECOND;
    static constexpr float kLift = 0.02f;

    // Both arrays at their sizes and zero, ring start and live count 0,
    // cull mask 1.
    explicit eDecalSystem(cBase* pOwner);
    // Leaves the world's bin when still in it, and frees both arrays.
    ~eDecalSystem() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 here or in the
    // eGeom block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every decal disappears: 500 and 16 zero records, ring start and live
    // count 0.
    void Reset(cMemPool* pPool, bool bFlag) override;
    // The source must be a decal system: the eGeom state, both arrays, ring
    // start and live count, with the links pointing at this system's own
    // records at the same indices.
    void AssignCopy(cBase const* pSource) override;

    // Queues one record per list with decals and a resolving material, once
    // per culling pass and only in plain passes (no override materials).
    // The frustum is not tested.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Draws the decals of the record's list as one chunk of white quads
    // whose alpha falls to 0 over the last 600 ticks.
    void Draw(eDrawInfo const& info) const override;
    // Links the system into, and out of, the world's bin 2.
    void OnAddedToWorld() override;
    void OnRemovedFromWorld() override;

    // Adds one decal of the given size on frame F with the material: none
    // when 500 are counted or no list can take the material. With bSpin the
    // quad turns about F's Y axis by a random angle in (-180, 180] degrees
    // drawn from cRand. The last float has no use here.
    void SpawnDecal(mOCS const& frame, float fSize, bool bSpin, float fUnused, cHandleT<eMaterial> material);
    // Ages the decals by dt; those whose life reaches 0 leave their list,
    // and a list whose last decal left is free again.
    void Update(cTimeValue dt);

    int GetRingStart() const { return m_nRingStart; }
    int GetLiveCount() const { return m_nLiveCount; }

    cArray<eDecalParticle> m_decals;
    cArray<eDecalList> m_lists;

private:
    // Sets both arrays to their sizes with every record zero.
    void Clear();
    // Takes decal pDecal out of list rList's ring.
    static void Unlink(eDecalList& rList, eDecalParticle* pDecal);

    int32_t m_nRingStart = 0;
    int32_t m_nLiveCount = 0;
};
