#pragma once
// A model material that fills a mesh untextured, without depth test or
// depth writes, in the material base's blend mode, with the model
// materials' shared per-draw set-up.
//
// File block, version 1 written and read: the eModelMtl block (version 1);
// a platform block may follow on files made for the console and is
// skipped.
#include "render/eModelMtl.h"

class eShadowFillModelMtl : public eModelMtl {
    // Type id 298, parent eModelMtl, created by New.
    C_TYPE(eShadowFillModelMtl)

public:
    explicit eShadowFillModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a model
    // material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) is copied; any other
    // source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The blend mode, depth off (GX_ALWAYS, no writes), no textures, face
    // culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // The shared set-up.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;
};
