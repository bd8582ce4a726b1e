#pragma once
// The abstract material of everything the draw queue files as geometry:
// models, heightmaps, trails, particle systems and weather effects. It adds
// the attributes by which the queue admits, orders and state-switches its
// records, the face-culling choice, camera override materials that a camera
// can put in its place, and pass materials queued after it for the same
// geometry.
//
// File block, version 7 written, versions 6 and 7 read: the eMaterial block,
// then draw layer (s8), mode flags, bin mask, cull mode (version 7 only; a
// version 6 block leaves it as it was), the override handles and the pass
// handles (each a count, then the handles).
//
// The set-up steps the geometry and sprite families share are here too, so
// that each family says only which it takes and in which order.
#include "core/cArray.h"
#include "platform/eColor.h"
#include "render/eMaterial.h"
#include "sdk/gx.h"

#include <cstdint>

struct mOCS;
struct mVec3;

class eGeomMtl : public eMaterial {
    // Type id 18, parent eMaterial, abstract.
    C_ABSTRACT_TYPE(eGeomMtl)

public:
    enum : uint8_t {
        MODE_ALPHA_TEST = 0x01,
        MODE_NO_DEPTH_WRITE = 0x08,
        MODE_NO_DEPTH_TEST = 0x10,
        // The draw queue enables alpha writes for the material's records.
        MODE_ALPHA_WRITE = 0x20,
        MODE_NEVER_QUEUED = 0x80,
    };
    // Cull byte 1 draws both faces; any other value culls front faces (the
    // single-sided setting of this system).
    static constexpr uint8_t s_nCullBoth = 1;
    // The alpha test's reference value.
    static constexpr uint8_t s_nAlphaRef = 63;

    explicit eGeomMtl(cBase* pOwner);
    // Frees both arrays, then the material base.
    ~eGeomMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for an outer version other than 6 and 7,
    // an inner version other than 1, a failing object block or a bad stored
    // count (the array is then as it was).
    bool Read(cFile& file, cMemPool* pPool) override;
    // The material base's references, then every override and pass
    // material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The camera override material of pMaterial at nIndex, or null: a
    // forced material beats every override, a negative index is none, and an
    // index past the list or a stale handle gives none. The expected type
    // plays no part in the choice.
    static eGeomMtl const* GetOverrideMaterial(cType const* pType, int nIndex, eGeomMtl const* pMaterial,
                                               eGeomMtl const* pForced);

    uint8_t m_nModeFlags = 0;
    // A record is admitted only when this shares a bit with the queue's
    // geometry cull flags.
    uint8_t m_nBinMask = 1;
    uint8_t m_nCullMode = 0;
    // The layer of the material's records in the draw queue's sort key.
    int8_t m_nDrawLayer = 2;
    cArray<cHandleT<eMaterial>> m_overrideMaterials;
    cArray<cHandleT<eMaterial>> m_passMaterials;

protected:
    // The object part, the material base, the material data, the four
    // attribute bytes and both arrays of source.
    void AssignGeomMtl(eGeomMtl const& source);

    // The shared set-up steps.
    // Depth writes and test from mode bits 3 and 4 with the given compare.
    void ApplyDepthMode(GXCompare compare = GX_LEQUAL) const;
    // The alpha test on exactly with mode bit 0, reference 63.
    void ApplyAlphaTest() const;
    // Both faces for cull byte 1, front-face culling otherwise.
    void ApplyCullMode() const;
    // Texture coordinate 0 is the vertex's first one unchanged.
    static void ApplyIdentityTexCoords();
    // Lighting off, ambient colour 0.
    static void ApplyUnlit();
    // The first texture alone (null when its handle does not resolve).
    void ApplyOneTexture(eCamera const* pCamera, eWorld const* pWorld) const;
    // What the one-texture model and terrain materials set after their
    // texture coordinates: the blend mode, depth (GX_LEQUAL), the first
    // texture alone, face culling.
    void ApplyOneTexturePass(eCamera const* pCamera, eWorld const* pWorld) const;
    // What the trail, particle and weather-effect materials set between
    // their texture coordinates and their face culling: the blend mode,
    // unlit, the alpha test, depth (GX_LEQUAL), the first texture alone.
    void ApplyEffectPass(eCamera const* pCamera, eWorld const* pWorld) const;
    // What the dynamic-light model and terrain materials end their Apply
    // with: no textures, face culling, lighting on, then colour channel 0
    // set straight on the kit to the material register lit by light 0 alone
    // as a spot (clamped diffuse) on the ambient register, alpha channel 0
    // unlit, one channel. The cache has no setting for that channel and still
    // believes its own lit one is set, which is why those materials' Unapply
    // turns lighting off.
    void ApplySpotLitUntextured(eCamera const* pCamera, eWorld const* pWorld) const;
    // Apply of the projected model and terrain materials: the blend mode,
    // second-pass modulate, depth with the given compare, both textures,
    // face culling.
    void ApplyProjectedPass(GXCompare compare, eCamera const* pCamera, eWorld const* pWorld) const;
    // The projected materials' texture matrices for a draw: the frame with
    // its uniform position scale, then the stored texture projection matrix
    // into GX_TEXMTX0 (slot 0) and the stored clip matrix into GX_TEXMTX1
    // (slot 1).
    static void LoadProjectedTextureMatrices(mOCS const& frame, float fPosScale);
    // The draw's transform with a uniform scale.
    static void ApplyUniformLocalToWorld(mOCS const& localToWorld, float fScale);
    // The colour with alpha = trunc(255 x (alpha / 255) x opacity), single
    // precision, as the material colour.
    static void ApplyMaterialColor(eColor color, float fOpacity);
    // The alpha of ApplyMaterialColor.
    static uint8_t ModulatedAlpha(uint8_t nAlpha, float fOpacity);
};
