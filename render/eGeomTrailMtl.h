#pragma once
// The materials trails are drawn with. eGeomTrailMtl is the abstract base, a
// geometry material with a material colour; eStandardGeomTrailMtl draws one
// texture on both faces, optionally through a texture coordinate generator.
// Trails hand their geometry's scale and an opacity to each draw.
//
// File blocks, each read only at the version it is written at:
//   eGeomTrailMtl          1: the eGeomMtl block, material colour (u32,
//                             0xAARRGGBB)
//   eStandardGeomTrailMtl  2: the eGeomTrailMtl block, the first texture
//                             handle, texture coordinate mode (s32), the
//                             generator as a polymorphic member (an
//                             eTexCoordGen or none)
// The loaded files carry an empty platform block at the end of the concrete
// block; Write emits none, and Read opens one only when the block has bytes
// left after its fields.
#include "platform/eColor.h"
#include "render/eGeomMtl.h"

#include <cstdint>

class eCamera;
class eTexCoordGen;
struct mOCS;

class eGeomTrailMtl : public eGeomMtl {
    // Type id 54, parent eGeomMtl, abstract.
    C_ABSTRACT_TYPE(eGeomTrailMtl)

public:
    explicit eGeomTrailMtl(cBase* pOwner) : eGeomMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a failing
    // geometry material block.
    bool Read(cFile& file, cMemPool* pPool) override;

    // The per-draw set-up: the draw's transform with the uniform scale
    // fScale, then the material colour faded by fOpacity (0..1).
    virtual void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fScale, float fOpacity) const = 0;

    eColor m_color{eColor::s_nWhite};

protected:
    // The geometry material's fields and the colour of source.
    void AssignGeomTrailMtl(eGeomTrailMtl const& source);
};

class eStandardGeomTrailMtl : public eGeomTrailMtl {
    // Type id 55, parent eGeomTrailMtl, created by New.
    C_TYPE(eStandardGeomTrailMtl)

public:
    // Depth tested and written (mode flags 0).
    explicit eStandardGeomTrailMtl(cBase* pOwner) : eGeomTrailMtl(pOwner) {}
    // Deletes the generator.
    ~eStandardGeomTrailMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2, an inner block
    // that fails, or a generator member that is not an eTexCoordGen or does
    // not read.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The geometry material's references, then the generator as an owned
    // child.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // From a source of this class or a subclass: every field, the generator
    // as a duplicate of the source's (never shared). Another class is
    // refused: this material stays as it was.
    void AssignCopy(cBase const* pSource) override;

    // Texture coordinates (generated in mode 1), blend mode, unlit, alpha
    // test, depth (GX_LEQUAL), one texture, both faces.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    void ApplyDynamic(eCamera const& camera, mOCS const& frame, float fScale, float fOpacity) const override;

    // 1: texture coordinates through the generator; otherwise identity.
    int32_t m_nTexCoordMode = 0;
    // Owned; may be null.
    eTexCoordGen* m_pTexCoordGen = nullptr;
};
