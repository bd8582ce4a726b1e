#pragma once
// The materials that heightmap terrain is drawn with, tile by tile, through
// the draw queue. eHeightmapMtl is the abstract base: a geometry material
// with a material colour and the per-draw routine every heightmap material
// shares (alpha test, transform, ambient and material colour). The concrete
// materials differ in their textures and pipeline set-up:
//   eStandardHeightmapMtl      one texture;
//   eDynamicLightHeightmapMtl  an untextured pass lit by hardware light 0,
//                              additive and without depth writes by default;
//   eProjectedHeightmapMtl     two textures projected onto the terrain
//                              through the camera's texture projection and
//                              clip matrices.
//
// File blocks, each read only at the version it is written at:
//   eHeightmapMtl              1: the eGeomMtl block, material colour (32-bit)
//   eStandardHeightmapMtl      2: the eHeightmapMtl block, first texture
//   eDynamicLightHeightmapMtl  1: the eHeightmapMtl block
//   eProjectedHeightmapMtl     1: the eHeightmapMtl block, first and second
//                                 texture
// The loaded data files carry an empty platform block at the end of each
// concrete block; Write emits none, and Read opens one only when the block
// has bytes left after its fields.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

#include <cstdint>

class eCamera;
class eTexture;
class eWorld;
struct mOCS;
struct mVec3;

class eHeightmapMtl : public eGeomMtl {
    // Type id 81, parent eGeomMtl, abstract; folder, extension and flags are
    // the parent's.
    C_ABSTRACT_TYPE(eHeightmapMtl)

public:
    // The draw flags the terrain passes.
    enum : unsigned int {
        // The record's geometry is not the last drawn one: load its frame.
        DRAW_LOAD_FRAME = 0x01,
        // Lit ambient (no caller in this system sets it).
        DRAW_LIT = 0x04,
    };

    explicit eHeightmapMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1, a failing
    // geometry material block or a colour the block cannot hold (the colour
    // is then as it was).
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up of one terrain record: the record's camera, the
    // world, the terrain's frame, the uniform scale of its vertex positions,
    // the record's opacity (0..1), a colour vector (terrain passes zero), a
    // float and an int (terrain passes 0), the terrain's texture and the
    // draw flags above.
    virtual void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale,
                              float fOpacity, mVec3 const& colorVector, float fValue, int nValue,
                              eTexture const* pTexture, unsigned int nFlags) const = 0;

    // The shared per-draw routine, in order: the alpha test with reference
    // 63 x opacity (mode bit 0), the frame (DRAW_LOAD_FRAME), the ambient
    // colour from the camera's ambient addition (lit with DRAW_LIT, else
    // unlit), then the material colour faded by the opacity.
    void ApplyCommonDynamic(eCamera const& camera, mOCS const& frame, float fPosScale, float fOpacity,
                            mVec3 const& colorVector, float fValue, int nValue, unsigned int nFlags) const;

    // Alpha in the high byte, then red, green, blue; opaque white.
    eColor m_color{eColor::s_nWhite};

protected:
    // The geometry material's fields and the material colour of source.
    void AssignHeightmapMtl(eHeightmapMtl const& source);
    // Reads the block of a concrete material at nVersion: the eHeightmapMtl
    // block, then nTextures texture handles into the first slots, then the
    // platform block of render/eMaterialBlocks.h when bytes are left. False,
    // at the block's end, for another version or anything inside that fails.
    bool ReadConcrete(cFile& file, cMemPool* pPool, unsigned int nVersion, int nTextures);
    // Writes the block of a concrete material: the eHeightmapMtl block and
    // nTextures texture handles; no platform block.
    void WriteConcrete(cFile& file, unsigned int nVersion, int nTextures) const;
};

// One texture, drawn with the material's blend mode.
class eStandardHeightmapMtl : public eHeightmapMtl {
    // Type id 82, parent eHeightmapMtl, created by New.
    C_TYPE(eStandardHeightmapMtl)

public:
    explicit eStandardHeightmapMtl(cBase* pOwner) : eHeightmapMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 or anything
    // inside that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The source must be of this class or derived from it; anything else
    // leaves this material as it was.
    void AssignCopy(cBase const* pSource) override;

    // Identity texture coordinates, blend mode, depth with GX_LEQUAL, the
    // first texture, face culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // The shared per-draw routine; the world and the texture are not used.
    void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale, float fOpacity,
                      mVec3 const& colorVector, float fValue, int nValue, eTexture const* pTexture,
                      unsigned int nFlags) const override;
};

// The light of hardware light 0 on untextured terrain, added to the frame.
class eDynamicLightHeightmapMtl : public eHeightmapMtl {
    // Type id 9, parent eHeightmapMtl, created by New.
    C_TYPE(eDynamicLightHeightmapMtl)

public:
    // Additive blending, depth writes off.
    explicit eDynamicLightHeightmapMtl(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or anything
    // inside that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // As eStandardHeightmapMtl's, for this class.
    void AssignCopy(cBase const* pSource) override;

    // Blend mode, depth with GX_LEQUAL, identity texture coordinates, no
    // textures, face culling, lighting on; then colour channel 0 lit by
    // light 0 alone with spot attenuation and one channel, set on the kit
    // behind the state cache.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Lighting off: the cache then knows the channel is no longer its
    // three-light one, so the next lit material sets it again.
    void Unapply() const override;
    // The frame (DRAW_LOAD_FRAME), the material colour faded by the opacity
    // and a black ambient colour with alpha 255.
    void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale, float fOpacity,
                      mVec3 const& colorVector, float fValue, int nValue, eTexture const* pTexture,
                      unsigned int nFlags) const override;
};

// Two textures projected onto the terrain: the first through the camera's
// texture projection matrix, the second through its clip matrix.
class eProjectedHeightmapMtl : public eHeightmapMtl {
    // Type id 95, parent eHeightmapMtl, created by New.
    C_TYPE(eProjectedHeightmapMtl)

public:
    explicit eProjectedHeightmapMtl(cBase* pOwner) : eHeightmapMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or anything
    // inside that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // As eStandardHeightmapMtl's, for this class.
    void AssignCopy(cBase const* pSource) override;

    // Blend mode, the second texture modulating the first, depth with
    // GX_LEQUAL, both textures, face culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // Loads T0 = S x projection into GX_TEXMTX0 and T1 = S x clip into
    // GX_TEXMTX1 (both 3x4), S being the frame as a row-vector matrix with
    // its axes scaled by fPosScale; then the shared per-draw routine.
    void ApplyDynamic(eCamera const& camera, eWorld const* pWorld, mOCS const& frame, float fPosScale, float fOpacity,
                      mVec3 const& colorVector, float fValue, int nValue, eTexture const* pTexture,
                      unsigned int nFlags) const override;
};
