#pragma once
// The materials of stencil shadow volumes. The console has no stencil
// buffer: the video layer emulates one in the colour buffer, and the first
// of these materials applied in a pass saves the frame and clears colour
// and alpha (keeping depth). The volume's faces are then drawn untextured
// and unlit in the material colour, with depth test GX_GREATER and no depth
// writes, so a face reaches only the pixels where it lies behind the visible
// surface; the blend mode decides how the faces add up. A shadow-volume
// texture later reads what they drew and puts the saved frame back.
//
// Whatever the geometry material's block stores, a material read from a file
// has mode flags 0x4A (no depth writes, no alpha test), bin bit 0x40 added,
// and draw layer 4 or 5, the two layers the draw queue keeps for the
// emulated stencil.
//
// File blocks (a platform block may follow on files made for the console
// and is skipped):
// - eShadowVolumeModelMtl, version 2 written and read: the eModelMtl block
//   (version 1), front faces (1 byte), early layer (1 byte).
// - eExtrudedShadowVolumeModelMtl, version 1: exactly the
//   eShadowVolumeModelMtl block.
#include "render/eModelMtl.h"

#include <cstdint>

class eShadowVolumeModelMtl : public eModelMtl {
    // Type id 531, parent eModelMtl, created by New.
    C_TYPE(eShadowVolumeModelMtl)

public:
    // The mode flags of every shadow volume: bits 1, 3 (no depth writes)
    // and 6.
    static constexpr uint8_t s_nModeFlags = 0x4A;
    // The queue cull flag that admits shadow volumes, added when read.
    static constexpr uint8_t s_nBinBit = 0x40;
    // The draw layers of the emulated stencil.
    static constexpr int8_t s_nEarlyLayer = 4;
    static constexpr int8_t s_nLateLayer = 5;

    explicit eShadowVolumeModelMtl(cBase* pOwner);

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 or a model
    // material part that fails. On success the mode flags, the bin mask
    // and the draw layer are overridden as above.
    bool Read(cFile& file, cMemPool* pPool) override;
    // A source of this class (or derived from it) is copied; any other
    // source is refused and changes nothing.
    void AssignCopy(cBase const* pSource) override;

    // Opens the stencil pass (once per pass), the blend mode, depth test
    // GX_GREATER without writes, culling of front (front faces) or back
    // faces, no textures, lighting off, ambient vertex colour white.
    void Apply(eCamera const* pCamera, eWorld const* pWorld) const override;
    // Closes the stencil request (a running pass stays) and draws both
    // faces again.
    void Unapply() const override;
    // With DRAW_LOAD_TRANSFORM the model frame as it is, scaled by the
    // position scale and the geometry's per-axis scale (never moved to the
    // camera), then the material colour faded by the record's opacity. The
    // light colour, lighting, alpha test and ambient are not touched.
    void ApplyDynamic(eDrawInfo const& info, mOCS const& frame, float fPosScale, unsigned int nFlags,
                      eColor lightColor) const override;

    // True: front faces are culled (this system's single-sided setting), so
    // the volume's front faces are drawn; false: back faces.
    bool m_bFrontFaces = true;
    // True: draw layer 4; false: draw layer 5.
    bool m_bEarlyLayer = true;

protected:
    void AssignShadowVolume(eShadowVolumeModelMtl const& source);
};

// Draws exactly as its parent; only its type and outer block differ.
class eExtrudedShadowVolumeModelMtl : public eShadowVolumeModelMtl {
    // Type id 92, parent eShadowVolumeModelMtl, created by New.
    C_TYPE(eExtrudedShadowVolumeModelMtl)

public:
    explicit eExtrudedShadowVolumeModelMtl(cBase* pOwner) : eShadowVolumeModelMtl(pOwner) {}

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1 or a parent
    // block that fails (the parent's overrides included).
    bool Read(cFile& file, cMemPool* pPool) override;
    // As the parent, for a source of this class or derived from it.
    void AssignCopy(cBase const* pSource) override;
};
