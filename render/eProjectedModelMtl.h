#pragma once
// The override material with which a projector (or a projected shadow)
// draws the receivers inside its frustum a second time: the first texture
// through the projector's texture projection, the second through its clip
// ramp, the two multiplied (second-pass mode 3), at exactly the depth of the
// surface already in the frame (GX_EQUAL) and at full brightness.
//
// The projecting code stores the two matrices in the video layer
// (eVideoPlatform::SetTextureProjectionMatrix and SetTextureClipMatrix) and
// routes texture coordinates 0 and 1 from the position through GX_TEXMTX0
// and GX_TEXMTX1 before its queue is drawn; this material never sets the
// routes, it only loads the two matrices per draw.
//
// File block, version 1 written and read: the eModelMtl block (version 1),
// texture handles 0 (projected) and 1 (clip); a platform block may follow on
// files made for the console and is skipped.
#include "render/eModelMtl.h"

class eProjectedModelMtl : public eModelMtl {
    // Type id 94, parent eModelMtl, created by New.
    C_TYPE(eProjectedModelMtl)

public:
    explicit eProjectedModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a model
    // material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) gives its model material
    // part; any other source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The blend mode, second-pass mode 3, depth with GX_EQUAL, textures 0
    // and 1 (null when a handle does not resolve), face culling.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Nothing to undo.
    void Unapply() const override {}
    // Loads S x projection into GX_TEXMTX0 and S x clip into GX_TEXMTX1 (S:
    // the model frame with its axes times the position scale), the shared
    // set-up as a lit draw, then a white ambient and a black light 0, so the
    // projection shows at full brightness whatever the scene's lighting.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;
};
