#pragma once
// The override material with which a dynamic light draws the models within
// its range a second time: untextured, lit by hardware light 0 alone (which
// the light loads, as a point light, before its queue is drawn) over a black
// ambient, and by default added to the frame without depth writes, so each
// pixel gains the light's contribution.
//
// File block, version 1 written and read: the eModelMtl block (version 1); a
// platform block may follow on files made for the console and is skipped.
#include "render/eModelMtl.h"

class eDynamicLightModelMtl : public eModelMtl {
    // Type id 96, parent eModelMtl, created by New.
    C_TYPE(eDynamicLightModelMtl)

public:
    // Additive, without depth writes; a file supplies its own values.
    explicit eDynamicLightModelMtl(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a model
    // material part that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) gives its model material
    // part; any other source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // The blend mode, depth (GX_LEQUAL), no textures, face culling, then
    // lighting on with colour channel 0 lit by light 0 alone (clamped
    // diffuse, spot attenuation, so the point light's distance falloff
    // applies) and the alpha channel unlit.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Lighting off, so that the next lit material sets its own lights up.
    void Unapply() const override;
    // The model's transform with its per-axis scale (draw flag 0x1 only;
    // the model frame as it is), the material colour faded by the record's
    // opacity, and an opaque black ambient. The light colour is not used.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;
};
