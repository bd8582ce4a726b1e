/*
 * Checks a material's type registration, the render state its Apply and ApplyDynamic leave behind,
 * and its file block and copies. The state is read from the static eVideoPlatform::s_rstate, so
 * each Apply case restarts the fixture before it sets up its own.
 */
#include "render/eShadowFillModelMtl.h"

#include "core/cEndian.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

namespace {

using ShadowFillModelMtlTest = ModelMtlTest;

TEST(ShadowFillModelMtlType, Registration)
{
    EXPECT_EQ(eShadowFillModelMtl::Type()->GetTypeId(), 298u);
    EXPECT_EQ(eShadowFillModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_NE(eShadowFillModelMtl::Type()->GetNewFunc(), nullptr);
}

// Untextured, no depth test or writes whatever the mode bits say, the
// material's blend mode, face culling from the cull byte; per draw the
// shared set-up.
TEST_F(ShadowFillModelMtlTest, ApplyAndApplyDynamic)
{
    for (uint8_t nCull : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(nCull));
        Restart();
        // Both slots are filled beforehand, so the null checks below show that Apply clears them.
        // Texture 3, set on the material itself, must not be bound either.
        eVideoPlatform::SetTextures(Texture(1), Texture(2), &m_camera, nullptr);
        eShadowFillModelMtl material(nullptr);
        material.m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
        material.m_nModeFlags = 0;
        material.m_nCullMode = nCull;
        material.m_textures[0] = cHandleT<eTexture>(Texture(3));
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_SUBTRACTIVE);
        EXPECT_FALSE(rs.bDepthWrite);
        EXPECT_FALSE(rs.bDepthTest);
        EXPECT_EQ(rs.depthCompare, GX_ALWAYS);
        EXPECT_EQ(rs.pTextures[0], nullptr);
        EXPECT_EQ(rs.pTextures[1], nullptr);
        // Cull byte 1 draws both faces; 0 culls the front ones.
        EXPECT_EQ(rs.cullMode, nCull == 1 ? GX_CULL_NONE : GX_CULL_FRONT);
    }
    eShadowFillModelMtl material(nullptr);
    material.m_color = eColor(0xFF102030u);
    material.ApplyDynamic(Record(0.5f), mOCS::Identity(), 1.0f, 0, eColor(0xFF000000u));
    // The record's opacity 0.5 scales only the alpha: 255 * 0.5 = 127.5, cut to 0x7F.
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), 0x7F102030u);
}

TEST_F(ShadowFillModelMtlTest, BlocksAndCopies)
{
    for (bool bPlatform : {false, true}) {
        eShadowFillModelMtl source(nullptr);
        FillModelMtl(source);
        eShadowFillModelMtl read(nullptr);
        ASSERT_TRUE(RoundTrip(source, read, bPlatform));
        ExpectSameModelMtl(source, read);
        eShadowFillModelMtl copy(nullptr);
        // Copied from the material just read, so the comparison with the source covers reading and
        // copying together.
        copy.AssignCopy(&read);
        ExpectSameModelMtl(source, copy);
    }
    eShadowFillModelMtl source(nullptr);
    FileBytes bytes = Write([&](cFile& file) { source.Write(file); });
    // The block's version word sits at byte 16, big-endian; 1 reads back, and 2 must make the
    // whole read fail.
    EXPECT_EQ(cLoadBigEndian<uint32_t>(bytes.data() + 16), 1u);
    cStoreBigEndian(bytes.data() + 16, uint32_t(2));
    eShadowFillModelMtl read(nullptr);
    EXPECT_FALSE(Read(bytes, read));

    eOnePassModelMtl other(nullptr);
    eShadowFillModelMtl copy(nullptr);
    // A preset value, so that a write to the layer by the refused copy would show.
    copy.m_nDrawLayer = 7;
    copy.AssignCopy(&other);
    EXPECT_EQ(copy.m_nDrawLayer, 7) << "another class is refused";
}

} // namespace
