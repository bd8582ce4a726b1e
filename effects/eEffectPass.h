#pragma once
// What dynamic lights, texture projectors and projected shadows share: an
// effect whose cull adds one record without material to the viewing
// camera's queue, and whose draw re-culls the world with its own materials
// as override materials into a private queue and draws that queue at once.
//
// - The common effect cull, split in two so that the shadow can test its
//   caster between the halves: the gate (render flag, queue mask, cull id,
//   own opacity, overrides) and the add (template, opacity, distance, one
//   record).
// - The override material list of the three templates: its block form (an
//   s32 count, then one handle record per entry), copy and reference walk.
// - The projection set-up of projectors and shadows: the texture projection
//   and clip matrices and the two generated texture coordinate sets.
#include "core/cArray.h"
#include "core/cHandle.h"

#include <cstdint>

class cBase;
class cFile;
class cMemPool;
class cReadBlock;
class cWriteBlock;
class eCamera;
class eCameraBins;
class eDynamicGeom;
class eMaterial;
struct eDrawInfo;
struct mFrustum;
struct mOCS;

// The override materials of an effect pass, in order.
using eEffectMaterialList = cArray<cHandleT<eMaterial>>;

// Render flags of eCamera::s_nRenderFlags that switch the effects on.
inline constexpr uint32_t kEffectRenderLight = 0x20;
inline constexpr uint32_t kEffectRenderProjector = 0x10;
inline constexpr uint32_t kEffectRenderShadow = 0x08;
// Key flags of an effect record: lights and projectors, shadows.
inline constexpr uint16_t kEffectKeyFlags = 0x40;
inline constexpr uint16_t kEffectShadowKeyFlags = 0x20;

// The block of a light, projector or shadow instance: version 1 around the
// eDynamicGeom block; nothing of the effect itself is stored. The read
// accepts version 1 alone and otherwise stands at the block's end, false.
void eWriteEffectGeom(cFile& file, eDynamicGeom const& geom);
bool eReadEffectGeom(cFile& file, cMemPool* pPool, eDynamicGeom& geom);
// The reset of the three: bin mask 1 and the bounding radius the template
// gives (-1 without a template).
void eResetEffectGeom(eDynamicGeom& geom, float const* pTemplateRadius);
// The update of the three: the world frame brought up to date when flagged.
void eUpdateEffectGeom(eDynamicGeom& geom);

// Steps 1 to 5 of the common effect cull: false when the effect's render
// flag is clear, the queue's mask has bit 0x08, the cull id is the last one
// (otherwise it is stored), the own opacity is 0 or override materials are
// given (an effect is never drawn inside another effect's pass).
bool eEffectCullGate(eDynamicGeom const& geom, uint32_t nRenderFlag, unsigned int nCullId, eCameraBins const* pBins,
                     int nNumOverrides, cHandleT<eMaterial> const* pOverrides);
// Steps 6 to 10: nothing without a template or at an opacity (GetOpacity of
// the camera and fOpacity) of 0; otherwise the world frame brought up to
// date and one record added: no material, bin mask 0x7F, the key flags, the
// camera, sub-index 0, the distance from the camera (0 for an orthographic
// one), that opacity and fade 1. The record, or null when none was added.
eDrawInfo* eEffectCullAdd(eDynamicGeom const& geom, uint16_t nKeyFlags, eCamera const& camera, eCameraBins* pBins,
                          float fOpacity);

// Reads the count and handles of a material list. A count of 0 or less
// empties the list and the read goes on; a count whose handle records (4
// bytes at least each) cannot fit in the rest of the block, or whose
// storage the pool refuses, fails the file, skips the block and returns
// false with the list as it was. Otherwise the list takes the stored count
// (storage from the pool that owns it) and every entry is cleared and read.
bool eReadEffectMaterials(cReadBlock& block, eEffectMaterialList* pList, cMemPool* pPool);
// Writes the count and every handle record.
void eWriteEffectMaterials(cWriteBlock& block, eEffectMaterialList const& list);
// Makes *pList a copy of source, entry by entry; a size the pool refuses
// leaves the list empty. The handles do not own their materials.
void eCopyEffectMaterials(eEffectMaterialList* pList, eEffectMaterialList const& source);
// The reference walk of every handle of the list, in order.
void eVisitEffectMaterials(eEffectMaterialList const& list, unsigned int nMask, cBase* pFrom,
                           void (*pVisitor)(cBase*, cBase*, void*), void* pData, unsigned int nFlags);

// The projection set-up for a projector frame and frustum: the texture
// projection and clip matrices made for the record's camera, texture
// coordinate sets 0 and 1 generated from the position through the texture
// matrices 30 and 33, and both matrices handed to the video layer, where
// the projection materials combine them with each drawn frame.
void eSetUpProjection(eCamera const& camera, mOCS const& projector, mFrustum const& frustum, bool bOrtho, float fNear,
                      float fFar);
// The six planes of a local frustum carried into the world by a frame.
void eXformFrustum(mFrustum const& local, mOCS const& frame, mFrustum* pWorld);
