/*
 * Runs the small set-up steps that materials build their apply routines from, one at a time on a
 * bare test material, and reads the result from the static render state cache,
 * eVideoPlatform::s_rstate. A case sets the material's fields, calls the steps and compares the
 * cached values. The cache keeps what the last step left there, so each expectation has to come
 * after the call it tests and before a later step sets the same field.
 */
#include "render/eGeomMtl.h"

#include "math/mOCS.h"
#include "tests/platform/VideoFixture.h"
#include "tests/render/RenderTestObjects.h"

#include <gtest/gtest.h>

namespace {

// The set-up steps of the families, reached through a test material.
struct SetupMtl : TestGeomMtl {
    SetupMtl() : TestGeomMtl(nullptr) {}
    using eGeomMtl::ApplyAlphaTest;
    using eGeomMtl::ApplyCullMode;
    using eGeomMtl::ApplyDepthMode;
    using eGeomMtl::ApplyIdentityTexCoords;
    using eGeomMtl::ApplyMaterialColor;
    using eGeomMtl::ApplyOneTexture;
    using eGeomMtl::ApplyUniformLocalToWorld;
    using eGeomMtl::ApplyUnlit;
};

class GeomMtlSetupTest : public StateCacheTest {};

TEST_F(GeomMtlSetupTest, DepthAlphaTestAndCullFromTheAttributes)
{
    // Bit 0x01 turns the alpha test on, 0x08 turns depth writes off and 0x10 turns the depth test
    // off, so 0x19 does all three. Cull mode 1 draws both faces; 0, 2 and 255 all give
    // GX_CULL_FRONT.
    struct Case {
        uint8_t nMode, nCull;
        bool bWrite, bTest, bAlphaTest;
        GXCullMode cull;
    } const cases[] = {{0x00, 0, true, true, false, GX_CULL_FRONT},
                       {0x09, 1, false, true, true, GX_CULL_NONE},
                       {0x10, 2, true, false, false, GX_CULL_FRONT},
                       {0x19, 255, false, false, true, GX_CULL_FRONT}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nMode);
        SetupMtl material;
        material.m_nModeFlags = c.nMode;
        material.m_nCullMode = c.nCull;
        material.ApplyDepthMode();
        material.ApplyAlphaTest();
        material.ApplyCullMode();
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.bDepthWrite != 0, c.bWrite);
        EXPECT_EQ(rs.bDepthTest != 0, c.bTest);
        EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
        EXPECT_EQ(rs.bAlphaTest != 0, c.bAlphaTest);
        EXPECT_EQ(rs.nAlphaRef, 63);
        EXPECT_EQ(rs.cullMode, c.cull);
    }
    SetupMtl sprite;
    // Called without an argument the step compares with GX_LEQUAL, as in the cases above; an
    // argument replaces that.
    sprite.ApplyDepthMode(GX_LESS);
    EXPECT_EQ(eVideoPlatform::s_rstate.depthCompare, GX_LESS);
}

TEST_F(GeomMtlSetupTest, UnlitColourAndTexture)
{
    SetupMtl material;
    material.ApplyUnlit();
    EXPECT_EQ(eVideoPlatform::s_rstate.bLighting, 0);
    material.ApplyMaterialColor(eColor(0xC8102030), 0.5f);
    // trunc(255 x (200 / 255) x 0.5) = 100; the colour is kept.
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), 0x64102030u);
    // The handle is written directly, with no texture behind it, so it is non-zero and still
    // resolves to nothing.
    material.m_textures[0].m_nHandle = 0x00CC0001;
    material.ApplyOneTexture(nullptr, nullptr);
    EXPECT_EQ(eVideoPlatform::s_rstate.pTextures[0], nullptr) << "a stale handle sets no texture";
    material.ApplyIdentityTexCoords();
    EXPECT_EQ(eVideoPlatform::s_rstate.texGenType[0], static_cast<uint32_t>(GX_TG_MTX2x4));
    EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
}

// An opacity outside 0..1 (the weather passes its geometry's scale) must
// not wrap the alpha in its byte.
TEST_F(GeomMtlSetupTest, FadedAlphaSaturates)
{
    // The stored alpha is 200: at 1.5 it comes to 300, which a plain byte would wrap to 44, and at
    // -0.5 to -100. Both are held at the ends of the range, 255 and 0.
    struct Case {
        float fOpacity;
        uint32_t nColor;
    } const cases[] = {{1.0f, 0xC8102030}, {1.5f, 0xFF102030}, {8.0f, 0xFF102030}, {-0.5f, 0x00102030}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fOpacity);
        SetupMtl::ApplyMaterialColor(eColor(0xC8102030), c.fOpacity);
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), c.nColor);
    }
}

} // namespace
