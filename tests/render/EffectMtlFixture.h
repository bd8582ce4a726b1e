#pragma once
// What the tests of the trail, particle and weather-effect materials share,
// on top of the material tests' factory, file helpers and recorder: the
// geometry material fields filled and compared, the pipeline state a
// material's Apply leaves, and the offsets of a written concrete block.
#include "core/cEndian.h"
#include "render/eGeomMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

// Gives a sprite or trail material a flip-book generator of its own, made in
// pPool (MakeFlipBook's).
template <class M>
eTexCoordGen* GiveFlipBook(M& material, cMemPool* pPool)
{
    material.m_pTexCoordGen = new (pPool) eTexCoordGen(&material);
    MakeFlipBook(*material.m_pTexCoordGen);
    return material.m_pTexCoordGen;
}

// Gives a material non-default geometry material fields.
inline void FillGeomFields(eGeomMtl& material)
{
    material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    material.m_nModeFlags = 0x29;
    material.m_nBinMask = 0x11;
    material.m_nCullMode = 1;
    material.m_nDrawLayer = -3;
}

inline void ExpectSameGeomFields(eGeomMtl const& a, eGeomMtl const& b)
{
    EXPECT_EQ(a.m_nBlendMode, b.m_nBlendMode);
    EXPECT_EQ(a.m_nModeFlags, b.m_nModeFlags);
    EXPECT_EQ(a.m_nBinMask, b.m_nBinMask);
    EXPECT_EQ(a.m_nCullMode, b.m_nCullMode);
    EXPECT_EQ(a.m_nDrawLayer, b.m_nDrawLayer);
}

// The state Apply of a one-texture effect material leaves in the cache.
struct EffectApplyState {
    bool bDepthWrite, bDepthTest, bAlphaTest;
    GXCullMode cull;
};

inline void ExpectEffectApplyState(EffectApplyState const& expected, int32_t nBlendMode, eTexture const* pTexture)
{
    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.bDepthWrite != 0, expected.bDepthWrite);
    EXPECT_EQ(rs.bDepthTest != 0, expected.bDepthTest);
    EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
    EXPECT_EQ(rs.bAlphaTest != 0, expected.bAlphaTest);
    EXPECT_EQ(rs.nAlphaRef, 63);
    EXPECT_EQ(rs.cullMode, expected.cull);
    EXPECT_EQ(rs.nBlendMode, nBlendMode);
    EXPECT_EQ(rs.bLighting, 0);
    EXPECT_EQ(rs.ambientColor.GetValue(), 0u);
    EXPECT_EQ(rs.pTextures[0], pTexture);
    EXPECT_EQ(rs.pTextures[1], nullptr);
    EXPECT_EQ(rs.texGenType[0], static_cast<uint32_t>(GX_TG_MTX2x4));
    EXPECT_EQ(rs.texGenSource[0], static_cast<uint32_t>(GX_TG_TEX0));
}

// Where the parts of a written concrete effect material lie: its block at 8
// (version at 16), the base's block at 20 (version at 28), the geometry
// material's block at 32 (version at 40, inside it the material block at 44
// with its version at 52); after the geometry block's end marker the colour,
// then the base's end marker and the concrete fields.
struct EffectLayout {
    size_t nConcreteVersion = 16, nBaseVersion = 28, nGeomVersion = 40, nMaterialVersion = 52;
    size_t nGeomEnd, nColour, nBaseEnd, nFields;
    explicit EffectLayout(FileBytes const& bytes)
    {
        nGeomEnd = Load32(bytes, 36);
        nColour = nGeomEnd + 4;
        nBaseEnd = nColour + 4;
        nFields = nBaseEnd + 4;
    }
};
