#pragma once
// The persistent base of everything a material puts on a surface. A texture
// is applied to texture slot 0 or 1 by its Apply, which adds its TEV stages
// and its texture-coordinate generator through the graphics state layer.
//
// File block, version 3 written, versions 2 and 3 read, after the cObject
// block: spare byte, wrap mode, filter mode (one byte each), width, height
// (16-bit each), format (one byte, version 3 on; a version 2 block keeps the
// default, compressed).
#include "core/cObject.h"

#include <cstdint>

class eCamera;
class eWorld;
struct mVec4;

class eTexture : public cObject {
    // Type id 10, parent cObject, abstract, "Textures", "txr", flags 5.
    C_ABSTRACT_TYPE(eTexture)

public:
    // The stored pixel formats; every value above 1 is the compressed one.
    enum : int8_t { FORMAT_RGB565 = 0, FORMAT_RGB5A3 = 1, FORMAT_CMPR = 2 };
    // Wrap modes: repeat both, clamp both, clamp s only, clamp t only.
    enum : int8_t { WRAP_REPEAT = 0, WRAP_CLAMP = 1, WRAP_CLAMP_S = 2, WRAP_CLAMP_T = 3 };

    explicit eTexture(cBase* pOwner);
    ~eTexture() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 2 and 3 or an
    // object block that fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the cObject part and the texture fields of pSource (a texture).
    void AssignCopy(cBase const* pSource) override;

    // Adds the texture's stages for slot 0 or 1.
    virtual void Apply(int nSlot, eCamera const* pCamera, eWorld const* pWorld) const = 0;
    // The texture-coordinate rectangle (left, top, right, bottom) covering
    // the whole texture: (0, 0, 1, 1).
    virtual void GetFullTexCoords(mVec4* pCoords) const;

    // Stored and copied; nothing reads it.
    int8_t m_nSpareByte = 1;
    int8_t m_nWrapMode = WRAP_REPEAT;
    // 1 linear, anything else nearest.
    int8_t m_nFilterMode = 1;
    // Kept in memory only and copied; nothing reads it.
    int8_t m_nUnusedByte = 0;
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    int8_t m_nFormat = FORMAT_CMPR;
};
