#pragma once
// What the ribbon effects (geometry curves, trails and wakes) share: the
// rule that queues them, the vertex format and colour of their strips, the
// material call made before a strip is drawn, the box-and-radius bound and
// the ray cast set-up.
//
// Strip vertices are 24 bytes: world position, a colour word (red, green,
// blue, alpha; the ribbons are white and vary only alpha), then the two
// texture coordinates. Vertices come in pairs, one pair per cross-section.
#include "core/cHandle.h"
#include "math/mVec3.h"

#include <cstdint>

class eCamera;
class eCameraBins;
class eDynamicGeom;
class eDynamicVertChunk;
class eGeom;
class eGeomTrailMtl;
class eMaterial;
class eRayCast;
class cReadBlock;
class cFile;
class cMemPool;
class eDynamicGeomTemplate;
struct eDrawInfo;

// The sort-key flags of a ribbon's record: sorted by depth.
constexpr unsigned short kStripKeyFlags = 0x80;

// The trail material a ribbon template names; null when the handle does not
// resolve or names another kind of material (only trail materials have the
// per-draw call the strips need).
eGeomTrailMtl const* eStripMaterial(cHandleT<eMaterial> const& material);

// The geometry's bin mask from its template's material: the material's mask,
// 0 when pMaterial is null or does not resolve.
void eStripSetBinMask(eGeom& geom, cHandleT<eMaterial> const* pMaterial);

// The queueing rule of the ribbons. In order: a cull id already seen stops
// (the id is stored otherwise); bShown false stops (the curve's own-opacity
// and drawable test); override materials stop; a missing template material
// stops; an opacity (GetOpacity of the camera and fOpacity) of 0 stops.
// Then one record: the material, its shader and bin mask, key flags 0x80,
// sort depth 0 for an orthographic camera and the camera distance
// otherwise, sub-index 0, the opacity and fade 1. The frustum and clip mask
// are not used: the room walk has tested the bounding sphere already.
void eStripCull(eDynamicGeom const& geom, cHandleT<eMaterial> const* pMaterial, bool bShown, unsigned int nCullId,
                eCamera const& camera, eCameraBins* pBins, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                float fOpacity);

// Begins a strip of nVerts vertices; false (nothing may be written) for a
// count outside 0 to 65,535 or one the frame's display list cannot hold. The
// count is taken wide so that no product of a template's sizes wraps.
bool eStripBegin(eDynamicVertChunk& chunk, int64_t nVerts);

// Writes one white vertex of alpha nAlpha with texture coordinates (s, t).
void eStripAddVertex(eDynamicVertChunk& chunk, mVec3 const& p, uint8_t nAlpha, float s, float t);

// 255 x f with f held to 0..1, truncated.
uint8_t eStripAlpha(float f);

// The per-draw call of the record's trail material: the record's camera, the
// identity frame (strips are in world space), the scale and full opacity.
// False, and nothing applied, without a trail material or a camera.
bool eStripApplyMaterial(eDrawInfo const& info, float fScale);

// Brings the geometry's world frame up to date when it or its pose is
// flagged stale.
void eStripBringUpToDate(eDynamicGeom& geom);

// Casts the ray from origin along dir (unit, or zero for no hit) over
// fLength in the geometry's world from its current room, with a fresh hit
// record; the caller has set the mask, ignores and flags. False without a
// world.
bool eStripCastRay(eRayCast& cast, eGeom const& geom, mVec3 const& origin, mVec3 const& dir, float fLength);

// A template's boolean: one byte, any non-zero value true.
bool eStripReadBool(cReadBlock& block);

// Opens a ribbon template's block: true when its version is 1 to nNewest and
// the nested eDynamicGeomTemplate block reads; false, past the block, when
// not (nothing after the nested block is read then).
bool eStripReadTemplateHead(cReadBlock& block, cFile& file, cMemPool* pPool, eDynamicGeomTemplate& geomTemplate,
                            unsigned int nNewest);

// The ribbons' instance block: version 1 around the eDynamicGeom block; the
// read is false, past the block, for any other version at the three levels.
void eStripWriteInstance(cFile& file, eDynamicGeom const& geom);
bool eStripReadInstance(cFile& file, cMemPool* pPool, eDynamicGeom& geom);

// Whether a is within 0.00001 of b on every axis, inclusive: a geometry
// that moved no more than that rests.
bool eStripAtRest(mVec3 const& a, mVec3 const& b);

// An axis-aligned box, empty until a point extends it, and the bounding
// radius the ribbons take from it.
struct eStripBounds {
    mVec3 min{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    mVec3 max{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

    void Extend(mVec3 const& p);
    // Lowers the minimum and raises the maximum by f on each axis.
    void Grow(float f);
    // -1 when the box is empty on all three axes or its farthest corner is
    // at centre; otherwise the distance from centre to the farthest of the
    // eight corners.
    float Radius(mVec3 const& centre) const;
};
