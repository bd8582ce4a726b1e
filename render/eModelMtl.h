#pragma once
// The abstract base of the materials of static and skinned models: a
// geometry material with a material colour (its alpha faded by each
// record's opacity) and an ambient colour. Each draw of a model record ends
// in the family's per-draw set-up, ApplyDynamic, which starts with the
// set-up every model material shares (ApplyCommonDynamic).
//
// File block, version 1 written and read: the eGeomMtl block (version 7),
// the material colour and the ambient colour (u32 each, 0xAARRGGBB).
//
// The concrete families end their own blocks with the platform block of
// render/eMaterialBlocks.h, which this console neither keeps nor writes.
#include "math/mVec3.h"
#include "platform/eColor.h"
#include "render/eGeomMtl.h"
#include "sdk/gx.h"

#include <cstdint>
#include <span>

class eGeom;
class eTexCoordGen;
struct eDrawInfo;
struct mMatrix4;
struct mOCS;

class eModelMtl : public eGeomMtl {
    // Type id 19, parent eGeomMtl, abstract; folder, extension and flags are
    // the parent's.
    C_ABSTRACT_TYPE(eModelMtl)

public:
    // Draw flags of ApplyDynamic.
    enum : unsigned int {
        // The record's geometry is not the last drawn one: load its transform.
        DRAW_LOAD_TRANSFORM = 0x1,
        // The model is lit by lights.
        DRAW_LIT = 0x4,
    };

    explicit eModelMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a geometry
    // material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up of one record: the model's frame, the position
    // scale of its vertex format, draw flags (DRAW_...) and the light colour
    // (white for lit models, opaque black for vertex-lit ones).
    virtual void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                              eColor lightColor) const = 0;

    // The set-up every model material's ApplyDynamic starts with: the alpha
    // test from the record's opacity, the model's transform with its per-axis
    // scale (draw flag 0x1 only), lighting or vertex colours with the ambient
    // colour, and the material colour faded by the record's opacity.
    void ApplyCommonDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                            eColor lightColor) const;

    // The alpha of the material colour for an opacity: trunc(255 x (alpha /
    // 255 x opacity)) in single precision, saturated to 0..255 (a model's
    // opacity scale may pass 1).
    static uint8_t FadedAlpha(uint8_t nAlpha, float fOpacity);
    // The sphere-map texture matrix of a model frame seen from a camera pose:
    // with R the model's basis in camera space, its first two columns are
    // (0.5 R00, 0.5 R10, 0.5 R20, 0.5) and (-0.5 R02, -0.5 R12, -0.5 R22, 0.5),
    // so a camera-space normal n samples s = 0.5 + 0.5 n.x, t = 0.5 - 0.5 n.z.
    static void MakeSphereMapMatrix(mOCS const& cameraToWorld, mOCS const& frame, mMatrix4* pMatrix);

    // Opaque white.
    eColor m_color{eColor::s_nWhite};
    // Added to a base ambient of 0.1; zero.
    eColor m_ambientColor{0u};
    // Copied by assignment; not stored.
    uint32_t m_nReserved = 0;

protected:
    // How a texture coordinate is produced (the families' routes).
    enum eTexCoordRoute {
        // The vertex's first texture coordinates unchanged.
        ROUTE_UNCHANGED,
        // The first texture coordinates through a generator's matrix.
        ROUTE_GENERATED,
        // From the normal through GX_TEXMTX0, loaded per draw.
        ROUTE_SPHERE_MAP,
    };

    // The position scale s in each axis, times the geometry's own scale in
    // the axes its flags name (FLAG_SCALE_X, _Y, _Z); s alone without a
    // geometry.
    static mVec3 PerAxisScale(eGeom const* pGeom, float fPosScale);

    // One entry of a layer-blend table: the blend mode and the second-pass
    // blend mode (eVideoPlatform::eSecondPassBlendMode) it selects.
    struct LayerBlend {
        int32_t nBlendMode;
        int nSecondPass;
    };
    // The end of the two-texture families' Apply: a layer blend inside the
    // table sets its blend and second-pass modes (one outside sets neither);
    // then depth (GX_LEQUAL), the second colour as material colour 2, both
    // textures and face culling.
    void ApplyLayerPass(std::span<LayerBlend const> table, int32_t nLayerBlend, eColor secondColor,
                        eCamera const* pCamera, eWorld const* pWorld) const;

    // The geometry material part and the three fields above of source.
    void AssignModelMtl(eModelMtl const& source);

    // Routes texture coordinate nCoord. A generated route loads the
    // generator's matrix at the engine time into nMatrixId first; without a
    // generator it falls back to unchanged coordinates.
    static void RouteTexCoord(int nCoord, eTexCoordRoute route, eTexCoordGen const* pGenerator,
                              uint32_t nMatrixId = GX_TEXMTX0);
    // The route of the one-texture families' coordinate mode: 1 generated,
    // 2 sphere map, any other value unchanged.
    static eTexCoordRoute OneTextureRoute(int nMode);
    // Apply of the one-texture families: texture coordinate 0 by the mode,
    // the blend mode, depth (GX_LEQUAL), the first texture alone, culling.
    void ApplyOneTextureModel(int nMode, eTexCoordGen const* pGenerator, eCamera const* pCamera,
                              eWorld const* pWorld) const;
    // ApplyDynamic of the one-texture families: the shared set-up, then in
    // mode 2 the sphere map of the model frame.
    void ApplyOneTextureDynamic(int nMode, eDrawInfo const& info, mOCS const& frame, float fPosScale,
                                unsigned int nFlags, eColor lightColor) const;
    // Loads the sphere map of the record's model frame into GX_TEXMTX0.
    static void LoadSphereMap(eDrawInfo const& info, mOCS const& frame);

    // Replaces an owned object (deleted) with a copy of pSource made in
    // this material's pool and owned by it, so that no two materials share
    // what each deletes; null when pSource is null.
    template <class T>
    void ReplaceOwned(T*& rpTarget, T const* pSource)
    {
        delete rpTarget;
        rpTarget = static_cast<T*>(CopyOwned(pSource));
    }
    cBase* CopyOwned(cBase const* pSource);
};
