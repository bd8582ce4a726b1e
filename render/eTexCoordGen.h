#pragma once
// Animated texture coordinates for model, sprite and trail materials: for a
// time, a texture matrix that either steps through the cells of a texture
// sheet (a flip-book) or scales, scrolls and rotates the texture about its
// centre, each by a wave of its own. Owned by its material, as a member
// object or by value.
//
// File block, version 2 only: the mode (s8); columns, rows, first frame,
// last frame, frames per second (one byte each); for scale U, scale V,
// scroll U, scroll V and rotation in that order, the wave type (s32) and
// its base, amplitude, phase and frequency (floats). Columns or rows of 0
// read as 1. Another version fails the read at the block's end.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cTypeRegistration.h"
#include "math/mWaveGen.h"

#include <cstdint>

class cReadBlock;
class cWriteBlock;
struct mMatrix4;

class eTexCoordGen : public cBase {
    // Type id 71, parent cBase, created by New; no folder or extension.
    C_TYPE(eTexCoordGen)

public:
    enum : int8_t {
        MODE_FLIP_BOOK = 0,
        MODE_ANIMATED = 1,
    };

    // The animated mode with constant waves: the identity mapping.
    explicit eTexCoordGen(cBase* pOwner);
    ~eTexCoordGen() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // From a texture coordinate generator: every field. A source of another
    // class is refused and nothing changes.
    void AssignCopy(cBase const* pSource) override;

    // The texture matrix at time t, in row-vector form: (u, v) becomes
    // u' = u M00 + v M10 + M20 + M30, v' = u M01 + v M11 + M21 + M31. A mode
    // other than the two gives the identity.
    void GetTextureMatrix(cTimeValue t, mMatrix4* pMatrix) const;

    // Texture coordinate nCoord from the vertex's first coordinates: with a
    // generator, through the texture matrix nMatrixId loaded (2x4) with the
    // generator's matrix for eVideo::s_engineTime; without one they pass
    // unchanged (GX_IDENTITY), there being nothing to animate with.
    static void ApplyTexCoord(int nCoord, eTexCoordGen const* pGenerator, uint32_t nMatrixId);
    // Texture coordinate 0 of the sprite and trail materials: through the
    // generator into GX_TEXMTX0 with nMode 1, otherwise unchanged.
    static void ApplyTexCoord0(int32_t nMode, eTexCoordGen const* pGenerator);
    // Makes rpOwned, a generator that pOwner owns and deletes, a duplicate
    // of pSource (the one held is assigned, else a new one is made in
    // pOwner's pool), or deletes it for a null source: two materials never
    // share one generator.
    static void AssignOwned(eTexCoordGen*& rpOwned, eTexCoordGen const* pSource, cBase* pOwner);
    // The two fields a material that owns a generator stores: its texture
    // coordinate mode (s32), then the generator as a polymorphic member.
    static void WriteMember(cWriteBlock& block, int32_t nMode, eTexCoordGen const* pGenerator);
    // Reads them, the generator created in pPool and owned by pOwner (a held
    // one is reused or deleted). False when the member names another class
    // than this one (its block is skipped and no generator is kept) or the
    // generator does not read.
    static bool ReadMember(cReadBlock& block, cMemPool* pPool, cBase* pOwner, int32_t& rnMode,
                           eTexCoordGen*& rpGenerator);

    int8_t m_nMode = MODE_ANIMATED;
    // Cells across and down the sheet; at least 1.
    uint8_t m_nColumns = 1;
    uint8_t m_nRows = 1;
    // The cell range played runs from the smaller to the larger of the two.
    uint8_t m_nFirstFrame = 0;
    uint8_t m_nLastFrame = 0;
    uint8_t m_nFramesPerSecond = 1;
    mWaveGen m_scaleU{0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kFull};
    mWaveGen m_scaleV{0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kFull};
    mWaveGen m_scrollU{0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    mWaveGen m_scrollV{0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    // In whole turns.
    mWaveGen m_rotation{0.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kConstant};
};
