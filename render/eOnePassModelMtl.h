#pragma once
// The simplest concrete model material: the first material texture in one
// pass, its coordinates the mesh's own (mode 0), animated by a texture
// coordinate generator (mode 1) or environment-mapped from the normals
// (mode 2); any other mode behaves as 0.
//
// File block, version 5 written and read: the eModelMtl block (version 1),
// the first texture's handle, the texture coordinate mode (s32), the
// generator as a polymorphic member (all ones for none); a platform block
// may follow on files made for the console and is skipped.
#include "render/eModelMtl.h"

#include <cstdint>

class eOnePassModelMtl : public eModelMtl {
    // Type id 27, parent eModelMtl, created by New.
    C_TYPE(eOnePassModelMtl)

public:
    explicit eOnePassModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}
    // Deletes the generator and the auxiliary object.
    ~eOnePassModelMtl() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 5, a model
    // material part that fails, or a generator member that is not a texture
    // coordinate generator (or fails its own read).
    bool Read(cFile& file, cMemPool* pPool) override;
    // The geometry material's walk, then the generator and the auxiliary
    // object.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // A source of this class (or derived from it) is copied, with copies of
    // its owned objects in this material's pool; any other source is refused
    // and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Texture coordinate 0 by the mode (a mode-1 material without a
    // generator keeps the mesh's coordinates), the blend mode, depth, the
    // first texture (null when its handle does not resolve), face culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // The shared set-up, then in mode 2 the sphere map of the model frame.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;

    int32_t m_nTexCoordMode = 0;
    // Animates texture coordinate 0 in mode 1; owned.
    eTexCoordGen* m_pTexCoordGen = nullptr;
    // Not stored; nothing in this system creates it. Owned: copied by
    // assignment and walked by VisitReferences.
    cBase* m_pAuxiliary = nullptr;
};
