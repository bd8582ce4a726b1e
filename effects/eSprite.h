#pragma once
// The 2D image resource: a textured rectangle with a sprite material, a
// default size, the rectangle of its texture it shows, a texture rotation and
// a centre offset. It draws itself as one batch of quads in the x-z plane of
// a frame the caller gives (x to the right, z up on the screen).
//
// Built so far: the fields with their defaults and Draw, which the input
// layer's pointer and cursor use. Not yet built: the file block, copying, the
// reference walk, the shadowed and tiled forms, the texture-coordinate
// accessors and the layout helpers; the class has no creation function until
// its file block is built.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "math/mOCS.h"
#include "math/mVec3.h"

#include <cstdint>

class eCamera;
class eSpriteMtl;

class eSprite : public cObject {
    // Type id 61, parent cObject, "Sprites", "spr", flags 5.
    C_ABSTRACT_TYPE(eSprite)

public:
    explicit eSprite(cBase* pOwner) : cObject(pOwner) {}

    void AssignCopy(cBase const*) override {}

    // Draws the sprite in the frame: size overrides the sprite's own when
    // given, offset is added to the centre offset when given, fOpacity goes
    // to the material. Nothing is drawn without a material, for a size that
    // is not positive or for opacity 0.
    void Draw(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset, float fOpacity) const;

    // 0 upright, 1 a quarter turn clockwise, 2 a quarter turn
    // counter-clockwise.
    int32_t m_nTexRotation = 0;
    cHandleT<eSpriteMtl> m_material;
    mVec2 m_size{32.0f, 32.0f};
    // Normalised corners of the texture rectangle shown: top-left and
    // bottom-right (v grows downwards).
    mVec2 m_texCoord1{0.0f, 0.0f};
    mVec2 m_texCoord2{1.0f, 1.0f};
    mVec2 m_centreOffset{0.0f, 0.0f};
};
