#pragma once
// The 2D image resource: a textured rectangle with a sprite material, a
// default size, the rectangle of its texture it shows, a texture rotation and
// a centre offset. It draws itself as one batch of quads in the x-z plane of
// a frame the caller gives (x to the right, z up on the screen).
//
// Besides the resource, the static layout helpers the user interface places
// every box with: nine-way anchoring in a rectangle, the screen position of an
// anchored box and the frame that scales and turns a box about a pivot.
//
// File block, version 4 (version 3 is read too): the cObject block, texture
// rotation (s32), size (2 x f32), material handle, texture coordinate 1 and
// 2 (2 x f32 each), centre offset (2 x f32). The size precedes the material,
// the reverse of the field order. Version 3 stores the texture coordinates in
// texels; they are normalised when the material's texture resolves while the
// block is read, and kept as read otherwise.
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypedGroup.h"
#include "math/mOCS.h"
#include "math/mVec3.h"

#include <cstdint>

class eCamera;
class eSpriteMtl;
struct eRect;

class eSprite : public cObject {
    // Type id 61, parent cObject, "Sprites", "spr", flags 5.
    C_TYPE(eSprite)

public:
    // Where a box sits in a rectangle; any value outside 1 to 9 acts as 0,
    // the rectangle's lower-left corner.
    enum eOrigin : int32_t {
        ORIGIN_NONE = 0,
        ORIGIN_TOP_LEFT = 1,
        ORIGIN_TOP_CENTRE = 2,
        ORIGIN_TOP_RIGHT = 3,
        ORIGIN_MIDDLE_LEFT = 4,
        ORIGIN_CENTRE = 5,
        ORIGIN_MIDDLE_RIGHT = 6,
        ORIGIN_BOTTOM_LEFT = 7,
        ORIGIN_BOTTOM_CENTRE = 8,
        ORIGIN_BOTTOM_RIGHT = 9,
    };

    explicit eSprite(cBase* pOwner) : cObject(pOwner) {}
    ~eSprite() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 3 or 4 or a
    // failing object block.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part and every field of a source sprite; anything else is
    // ignored.
    void AssignCopy(cBase const* pSource) override;
    // The object part's references, then the material.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // The material's first texture's size in texels; (0, 0) and false when
    // the material or its texture does not resolve.
    bool GetTextureSize(mVec2& size) const;
    // Store texels divided by the texture size; false, changing nothing,
    // without a texture.
    bool SetTexCoord1(mVec2 const& texels);
    bool SetTexCoord2(mVec2 const& texels);
    // The coordinates in whole texels (halves away from zero); the stored
    // normalised ones without a texture.
    mVec2 GetTexCoord1() const;
    mVec2 GetTexCoord2() const;

    // The lower-left corner of a box of the size placed in the rectangle by
    // the origin.
    static void CalcAnchoredPos(eOrigin nOrigin, mVec2 const& boxSize, eRect const& rect, mVec2& out);
    // The position unchanged for origin 0; else the anchored corner in the
    // rectangle (by default one centred on the origin, of the camera's
    // orthographic extent, or of the virtual screen without a camera) plus
    // the position. Origins outside 0 to 9 add (0, 0).
    static void GetScreenPos(eCamera const* pCamera, eOrigin nOrigin, mVec2 const& pos, mVec2 const& boxSize,
                             mVec2& out, eRect const* pRect = nullptr);
    // The frame a box with lower-left corner pos is drawn in, scaled and
    // rolled by fAngle degrees about the pivot (relative to the box centre).
    static void CalcPivotTransform(mVec2 const& pos, mVec2 const& size, float fAngle, float fScale, mVec2 const* pPivot,
                                   mOCS& out);

    // Draws the sprite in the frame: size overrides the sprite's own when
    // given, offset is added to the centre offset when given, fOpacity goes
    // to the material. Nothing is drawn without a material, for a size that
    // is not positive or for opacity 0.
    void Draw(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset, float fOpacity) const;
    // As Draw, with a black copy 1.5 units right and down drawn first.
    void DrawShadowed(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                      float fOpacity) const;
    // Repeats the texture rectangle over the area at the sprite's own size,
    // cutting the last column and row; ignores the texture rotation. Draws
    // nothing for a mirrored rectangle, for a sprite size that is not
    // positive and finite, or for more tiles than one batch holds.
    void DrawTiled(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset,
                   float fOpacity) const;

    // 0 upright, 1 a quarter turn clockwise, 2 a quarter turn
    // counter-clockwise; other values draw upright.
    int32_t m_nTexRotation = 0;
    cHandleT<eSpriteMtl> m_material;
    mVec2 m_size{32.0f, 32.0f};
    // Normalised corners of the texture rectangle shown: top-left and
    // bottom-right (v grows downwards).
    mVec2 m_texCoord1{0.0f, 0.0f};
    mVec2 m_texCoord2{1.0f, 1.0f};
    mVec2 m_centreOffset{0.0f, 0.0f};

private:
    // Draw, with the black shadow quad first for bShadow.
    void DrawQuads(eCamera const& camera, mOCS const& frame, mVec2 const* pSize, mVec2 const* pOffset, float fOpacity,
                   bool bShadow) const;
    // The sprite's draw area: false when nothing is to be drawn.
    bool GetDrawArea(mVec2 const* pSize, mVec2 const* pOffset, float fOpacity, eSpriteMtl const*& pMaterial,
                     mVec2& corner, mVec2& size) const;
};

using eSpriteGroup = cTypedGroup<62>;
