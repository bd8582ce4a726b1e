#pragma once
// A model material that draws two textures in one draw. Each texture has a
// texture coordinate generator of its own, both reading the mesh's first
// texture coordinates; the second texture is combined with the first by the
// second-pass blend mode, which one selector (the layer blend) picks
// together with the frame-buffer blend mode. The second colour scales the
// second texture in the additive and subtractive combinations.
//
// File block, version 2 written and read: the eModelMtl block (version 1),
// texture handles 0 and 1, the first and the second generator's blocks, the
// texture coordinate mode (s32), the layer blend (s32), the second colour
// (u32); a platform block may follow on files made for the console and is
// skipped.
#include "render/eModelMtl.h"
#include "render/eTexCoordGen.h"

#include <cstdint>

class eTwoPassModelMtl : public eModelMtl {
    // Type id 73, parent eModelMtl, created by New.
    C_TYPE(eTwoPassModelMtl)

public:
    explicit eTwoPassModelMtl(cBase* pOwner);
    // Deletes the auxiliary object; the generators go with the material.
    ~eTwoPassModelMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2, a model
    // material part that fails, or a generator block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The geometry material's walk, then both generators and the auxiliary
    // object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // A source of this class (or derived from it) is copied, the generators
    // by their assignment and the auxiliary object as a copy in this
    // material's pool; any other source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Texture coordinates 0 and 1 by the mode: 0 unchanged and generated
    // (GX_TEXMTX1); 1 generated (GX_TEXMTX0) and unchanged; 2 both
    // generated; 3 unchanged and the sphere map (through GX_TEXMTX0, loaded
    // per draw); other both unchanged. Then the layer blend's frame-buffer
    // and second-pass blend modes (0: 0, 0; 1: 0, 1; 2: 0, 2; 3: 0, 0; 4:
    // 2, 0; any other value changes neither, so the previous material's
    // blend stays), depth, the second colour, textures 0 and 1 (null where a
    // handle does not resolve) and face culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // The shared set-up, then in mode 3 the sphere map of the model frame.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;

    int32_t m_nTexCoordMode = 0;
    int32_t m_nLayerBlend = 0;
    // Animate texture coordinates 0 and 1.
    eTexCoordGen m_texCoordGen0;
    eTexCoordGen m_texCoordGen1;
    // Colour register 2 of the colour combiner; opaque white.
    eColor m_secondColor{eColor::s_nWhite};
    // Not stored; nothing in this system creates it. Owned: copied by
    // assignment and walked by VisitReferences.
    cBase* m_pAuxiliary = nullptr;
};
