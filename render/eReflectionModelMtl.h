#pragma once
// Model materials that draw two textures in one draw, one of them projected
// through the viewing camera's own projection so that each pixel samples it
// at its own place on the screen (a mirrored image of the scene or a copy of
// the frame, made at draw time for this view). The other texture takes the
// mesh's first coordinates through a texture coordinate generator. The
// layer blend picks the frame-buffer and second-pass blend modes; the second
// colour scales the second texture in the additive and subtractive
// combinations.
//
// File blocks (the inner model material block is version 1; a platform
// block may follow on files made for the console and is skipped):
// - eReflectionModelMtl, version 2 written and read: the eModelMtl block,
//   texture handles 0 and 1, the generator's block, the projection mode
//   (s32), the layer blend (s32), the second colour (u32).
// - eRefractionModelMtl, version 3 written and read: the same with the
//   refraction factor (float) before the second colour.
#include "render/eModelMtl.h"
#include "render/eTexCoordGen.h"

#include <cstdint>

// What the two materials share. Not a registered class: its type is the
// model material's, so a typed cast to it (dcast) cannot tell the two
// materials from other model materials; cast to the concrete class.
class eScreenTextureModelMtl : public eModelMtl {
public:
    explicit eScreenTextureModelMtl(cBase* pOwner) : eModelMtl(pOwner), m_texCoordGen(this) {}

    // The geometry material's walk, then the generator.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The coordinate routes (projection mode 0: coordinate 0 projected from
    // the positions through GX_TEXMTX0 and coordinate 1 generated through
    // GX_TEXMTX1; any other mode the other way round), the generator's
    // matrix at the engine time, the camera's texture projection (kept as it
    // was without a camera), the layer blend (0: 0, 0; 1: 0, 1; 2: 0, 2; 3:
    // 2, 0; any other value changes neither), depth, the second colour,
    // textures 0 and 1 (null where a handle does not resolve) and culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // Loads GX_TEXMTX0 with the model frame scaled by the position scale
    // times the stored texture projection, so that object-space positions
    // map straight to the projected texture; then the shared set-up.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;

    // 0: texture 0 is projected; any other value: texture 1 is.
    int32_t m_nProjectionMode = 1;
    int32_t m_nLayerBlend = 0;
    // Animates the texture that is not projected; owned by this material.
    eTexCoordGen m_texCoordGen;
    // Colour register 2 of the colour combiner; opaque white.
    eColor m_secondColor{eColor::s_nWhite};

protected:
    // The shared fields' part of a block, after the model material's block:
    // the two handles, the generator, the mode and the layer blend.
    void WriteShared(cFile& file, cWriteBlock& block) const;
    // False when the generator's block fails.
    bool ReadShared(cFile& file, cReadBlock& block, cMemPool* pPool);
    // The model material's part and the shared fields of source.
    void AssignShared(eScreenTextureModelMtl const& source);
};

class eReflectionModelMtl : public eScreenTextureModelMtl {
    // Type id 287, parent eModelMtl, created by New.
    C_TYPE(eReflectionModelMtl)

public:
    explicit eReflectionModelMtl(cBase* pOwner) : eScreenTextureModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2, a model
    // material part that fails, or a generator block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) is copied, the generator
    // by its assignment; any other source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;
};

class eRefractionModelMtl : public eScreenTextureModelMtl {
    // Type id 314, parent eModelMtl, created by New.
    C_TYPE(eRefractionModelMtl)

public:
    explicit eRefractionModelMtl(cBase* pOwner) : eScreenTextureModelMtl(pOwner) {}
    // Deletes the auxiliary object; the generator goes with the material.
    ~eRefractionModelMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 3, a model
    // material part that fails, or a generator block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The shared walk, then the auxiliary object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // As the reflection material, with the refraction factor, and the
    // auxiliary object as a copy in this material's pool.
    void AssignCopy(cBase const* pSource) override;

    // Stored, copied and written back; nothing drawn depends on it.
    float m_fRefractionFactor = 0.75f;
    // Not stored; nothing in this system creates it. Owned: copied by
    // assignment and walked by VisitReferences.
    cBase* m_pAuxiliary = nullptr;
};
