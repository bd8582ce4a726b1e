#pragma once
// Camera effects: full-screen overlays drawn through a camera, a stack of
// layers, each a sprite material on a quad covering the camera's view. The
// effects are loaded objects; each camera's effect manager
// (render/eCameraEffectMgr.h) switches them on and off and queues one draw
// record per layer, drawn by the effect's embedded geometry.
//
// File blocks:
// - eCameraEffectLayer, version 4 (3 and 4 read): the draw layer (s32), the
//   material handle, crop to viewport (one byte, version 4 only; version 3
//   keeps false).
// - eCameraEffect, version 4: the cObject block; the layers (an object
//   array, each a polymorphic member of the layer class); no quad, drawn
//   layers only, motion driven (a byte each); rest intensity, full
//   intensity, full speed, full turn (floats). The geometry is not stored.
// - eCameraEffectGeom, version 1: the eGeom block.
// Another version, a failed inner block or a layer of another class skip
// the block and fail the read.
#include "core/cBaseArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "world/eGeom.h"

class eCamera;
class eCameraBins;
class eMaterial;

// One layer of an effect: a sprite material drawn on a quad.
class eCameraEffectLayer : public cBase {
    // Type id 43, parent cBase, created by New.
    C_TYPE(eCameraEffectLayer)

public:
    explicit eCameraEffectLayer(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The three fields of a layer (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The quad's texture coordinates are cut down to the part of the full
    // screen that the camera's viewport covers.
    bool m_bCropToViewport = false;
    // The draw queue layer of the layer's records; the queue clamps it to
    // its key's 0..7.
    int m_nDrawLayer = 3;
    // Drawn only when it is a sprite material.
    cHandleT<eMaterial> m_material;
};

// The geometry that every record of an effect names: it draws one layer.
class eCameraEffectGeom : public eGeom {
    // Type id 441, parent eGeom, created by New.
    C_TYPE(eCameraEffectGeom)

public:
    explicit eCameraEffectGeom(cBase* pOwner) : eGeom(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The geometry part.
    void AssignCopy(cBase const* pSource) override;
    // Nothing: the effect manager queues the records.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
              float fOpacity) const override;
    // Draws the layer at the record's user value of the effect that owns
    // this geometry: the sprite material's per-draw set-up with the record's
    // fade as alpha, the screen camera's viewport, the quad over its
    // orthographic box (unless the effect draws no quad), then the frame's
    // render targets and the applied material are flipped.
    void Draw(eDrawInfo const& info) const override;
};

class eCameraEffect : public cObject {
    // Type id 97, parent cObject, "CameraEffects", "cfx", flags 5.
    C_TYPE(eCameraEffect)

public:
    // No layers, the flags off, intensities 0 (rest) and 1 (full), full
    // speed 10 and full turn 30.
    explicit eCameraEffect(cBase* pOwner);
    // The geometry leaves any list it is on, then the layers are deleted.
    ~eCameraEffect() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, the layers (copies owned by this effect), the flags
    // and the four floats (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The object's walk, then each layer.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // 1, or for a motion-driven effect the intensity the camera's smoothed
    // motion and turn give (each measured against its full value, the
    // larger of the two wins).
    float GetIntensity(eCamera const& camera) const;

    cBaseArrayT<eCameraEffectLayer*> m_layers{this};
    // Records apply the material but draw no quad.
    bool m_bNoQuad = false;
    // A layer is queued only when the queue already holds records of its
    // draw layer for the current camera index.
    bool m_bDrawnLayersOnly = false;
    bool m_bMotionDriven = false;
    float m_fRestIntensity = 0.0f;
    float m_fFullIntensity = 1.0f;
    // World units of smoothed displacement per pose change.
    float m_fFullSpeed = 10.0f;
    // Degrees of smoothed turn per pose change.
    float m_fFullTurn = 30.0f;
    eCameraEffectGeom m_geom{this};
};

// The group of camera effects in a factory.
using eCameraEffectGroup = cTypedGroup<433>;
