/*
 * Checks the material that adds a dynamic light's contribution to model geometry, by reading the
 * render state and recorded graphics calls it leaves behind. Creation and file tests cover its
 * defaults and its block, which wraps the model material's block. The drawing tests follow a
 * material's life in order: selecting it applies the shared state, ApplyDynamic then loads what
 * changes per draw, and selecting another material unapplies it. That last step matters because
 * lighting channels are shared state which the next material may rely on.
 */
#include "render/eDynamicLightModelMtl.h"

#include "core/cEndian.h"
#include "core/cWriteBlock.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte offsets into a written file. The outer block begins at 8, with its end offset at 12 and its
// version at 16, so the inner block begins at 20 and has its own end offset at 24.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

// Copies the channel's control values in the order GXSetChanCtrl takes them: enable, ambient
// source, material source, light mask, diffuse function, attenuation function. Index 3 is thus the
// light mask.
std::vector<uint32_t> ChanCtrl(GXChannelID chan)
{
    uint32_t const(&c)[6] = GXHostGetState().chanCtrl[chan];
    return std::vector<uint32_t>(c, c + 6);
}

class DynamicLightModelMtlTest : public ModelMtlTest {
protected:
    // Creates the material through the function registered with its type rather than by its
    // constructor, so the registration is tested as well. The result can be tested for null and is
    // handed to Owned by the callers.
    eDynamicLightModelMtl* NewMaterial()
    {
        return static_cast<eDynamicLightModelMtl*>(eDynamicLightModelMtl::Type()->GetNewFunc()(&m_pool, nullptr));
    }
};

TEST(DynamicLightModelMtlType, Registration)
{
    // The id is compared with a literal, so renumbering the class fails here.
    EXPECT_EQ(eDynamicLightModelMtl::Type()->GetTypeId(), 96u);
    EXPECT_EQ(eDynamicLightModelMtl::Type()->GetParentType(), eModelMtl::Type());
}

// New makes an additive material without depth writes; a file's own values
// replace both, here the plain defaults.
TEST_F(DynamicLightModelMtlTest, NewIsAdditiveWithoutDepthWritesAndAFileReplacesBoth)
{
    Owned<eDynamicLightModelMtl> pNew(NewMaterial());
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->m_nBlendMode, eMaterial::BLEND_ADDITIVE);
    EXPECT_EQ(pNew->m_nModeFlags, eGeomMtl::MODE_NO_DEPTH_WRITE);

    Owned<eDynamicLightModelMtl> pSource(NewMaterial());
    // Blend mode and flags are set to differ from what a new material has. Otherwise a reader that
    // ignored the file would still pass, since each target starts out additive.
    pSource->m_nBlendMode = eMaterial::BLEND_ALPHA;
    pSource->m_nModeFlags = 0;
    pSource->m_color = eColor(0x80FF8040u);
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        Owned<eDynamicLightModelMtl> pTarget(NewMaterial());
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, bPlatform));
        ExpectSameModelMtl(*pSource, *pTarget);
    }
}

// The class block holds the model material's block and nothing else;
// version 2 is refused.
TEST_F(DynamicLightModelMtlTest, BlockLayoutAndRefusedVersion)
{
    Owned<eDynamicLightModelMtl> pSource(NewMaterial());
    FileBytes const bytes = Write([&](cFile& file) { pSource->Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 1u);
    // End fields hold the position of the block's end marker. The inner marker takes four bytes
    // and the outer one must follow directly, which proves that no data of this class lies between
    // them.
    uint32_t const nInnerEnd = Load32(bytes, kModelMtlAt + 4);
    EXPECT_EQ(Load32(bytes, 12), nInnerEnd + 4) << "the outer end marker follows the inner one";
    EXPECT_EQ(Load32(bytes, nInnerEnd + 4), 0xBEBEBEBEu);

    FileBytes version2 = bytes;
    // Only the version is changed, so a refusal can have no other cause.
    Store32(version2, kOuterVersionAt, 2);
    eDynamicLightModelMtl target(nullptr);
    // This mode is neither the default nor the one in the file, so it survives only if the refused
    // read leaves the material untouched.
    target.m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
    EXPECT_FALSE(Read(version2, target));
    EXPECT_EQ(target.m_nBlendMode, eMaterial::BLEND_SUBTRACTIVE);
}

// Untextured, colour channel 0 lit by light 0 alone with spot attenuation,
// alpha unlit; the channels are set even when lighting was already on.
TEST_F(DynamicLightModelMtlTest, ApplyLightsByLightZeroAlone)
{
    // Starting with lighting already on matters: code that set the channels only when switching
    // lighting on would leave an earlier light setup in place.
    for (bool bLitBefore : {false, true}) {
        SCOPED_TRACE(bLitBefore ? "lighting on before" : "lighting off before");
        Restart();
        eVideoPlatform::EnableLighting(bLitBefore);
        ModelMtlTestTexture* pTexture = Texture(1);
        eDynamicLightModelMtl material(nullptr);
        // A texture is assigned so that the checks below mean something: the material has one and
        // must still not apply it.
        material.m_textures[0] = cHandleT<eTexture>(pTexture);
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
        // Depth testing stays on while depth writes are off, so the light falls on visible
        // surfaces without changing the depth buffer.
        EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
        EXPECT_EQ(rs.bDepthWrite, 0);
        EXPECT_EQ(rs.bDepthTest, 1);
        EXPECT_TRUE(ModelMtlTestTexture::s_applied.empty());
        EXPECT_EQ(rs.pTextures[0], nullptr);
        EXPECT_EQ(rs.bLighting, 1);
        EXPECT_EQ(ChanCtrl(GX_COLOR0),
                  (std::vector<uint32_t>{1, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT}));
        EXPECT_EQ(ChanCtrl(GX_ALPHA0),
                  (std::vector<uint32_t>{0, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE}));
        EXPECT_EQ(GXHostGetState().numChans, 1u);
    }
}

// Per draw: the transform with the geometry's per-axis scale and its own
// frame (no camera position for geometry that travels with the camera),
// only with draw flag 0x1; the colour faded; a black opaque ambient.
TEST_F(DynamicLightModelMtlTest, ApplyDynamicPlacesFadesAndBlackensTheAmbient)
{
    // The geometry's scale of 3 applies to X and Z only, on top of the scale of 0.5 passed to the
    // draw. The expected diagonal is therefore 1.5, 0.5, 1.5.
    m_geom.m_fScale = 3.0f;
    m_geom.m_nGeomFlags = eGeom::FLAG_SCALE_X | eGeom::FLAG_SCALE_Z | eGeom::FLAG_WITH_CAMERA;
    // Far from the frame's position, so a camera offset added by mistake would show in the
    // translation, which must stay (1, 2, 3).
    m_camera.m_cameraToWorld.position = mVec3(40.0f, 50.0f, 60.0f);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(1.0f, 2.0f, 3.0f);
    eDynamicLightModelMtl material(nullptr);
    material.m_color = eColor(0xFF204060u);
    // Asks for the alpha test, so finding no alpha compare call below shows that this step leaves
    // it alone even when the mode wants it.
    material.m_nModeFlags |= eGeomMtl::MODE_ALPHA_TEST;
    struct Case {
        float fOpacity;
        unsigned int nFlags;
        uint32_t nColor;
    } const cases[] = {{1.0f, 0x1, 0xFF204060u}, {0.0f, 0x1 | 0x4, 0x00204060u}, {0.5f, 0x0, 0x7F204060u}};
    // Opacity scales the alpha byte alone and the result is cut, not rounded: 255 * 0.5 = 127.5
    // becomes 0x7F. The third case shows that the colour is faded even when no transform is
    // loaded.
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.nFlags) + " at " + std::to_string(c.fOpacity));
        Restart();
        // With an identity view the loaded position matrix is the geometry's own transform and can
        // be compared directly.
        IdentityView();
        material.ApplyDynamic(Record(c.fOpacity), frame, 0.5f, c.nFlags, eColor(0xFFFFFFFFu));
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.materialColor.GetValue(), c.nColor);
        // The draw is given a white colour, which must not reach the ambient: ambient light would
        // be added again on top of the lit scene.
        EXPECT_EQ(rs.ambientColor.GetValue(), 0xFF000000u);
        GXColor const amb = GXHostGetState().chanAmb[0];
        EXPECT_EQ((std::vector<int>{amb.r, amb.g, amb.b, amb.a}), (std::vector<int>{0, 0, 0, 255}));
        EXPECT_TRUE(Args("GXSetAlphaCompare").empty()) << "the alpha test is not touched per draw";
        EXPECT_TRUE(Args("GXSetChanCtrl").empty()) << "nor the lighting channels";
        EXPECT_EQ(Args("GXLoadPosMtxImm").size(), c.nFlags & 0x1 ? 1u : 0u);
        if (c.nFlags & 0x1) {
            // This matrix has three rows of four, with the translation in the last column, unlike
            // mMatrix4, which keeps it in the last row.
            float const(&m)[3][4] = GXHostGetState().posMtx[0];
            EXPECT_FLOAT_EQ(m[0][0], 1.5f);
            EXPECT_FLOAT_EQ(m[1][1], 0.5f);
            EXPECT_FLOAT_EQ(m[2][2], 1.5f);
            EXPECT_FLOAT_EQ(m[0][3], 1.0f);
            EXPECT_FLOAT_EQ(m[1][3], 2.0f);
            EXPECT_FLOAT_EQ(m[2][3], 3.0f);
        }
    }
}

// Unapply turns lighting off, so a lit one-pass material after it gets the
// three-light channels back instead of light 0 alone.
TEST_F(DynamicLightModelMtlTest, ALitMaterialAfterItGetsTheThreeLightSetUp)
{
    eDynamicLightModelMtl light(nullptr);
    eOnePassModelMtl onePass(nullptr);
    eMaterial::Select(&light, &m_camera, nullptr);
    light.ApplyDynamic(Record(), mOCS::Identity(), 1.0f, 0x1, eColor(0xFFFFFFFFu));
    // Makes sure the light-0 setup really is in place; without it the final check could pass with
    // nothing having been restored.
    ASSERT_EQ(ChanCtrl(GX_COLOR0)[3], static_cast<uint32_t>(GX_LIGHT0));
    eMaterial::Select(&onePass, &m_camera, nullptr);
    EXPECT_EQ(eVideoPlatform::s_rstate.bLighting, 0) << "Unapply turned lighting off";
    // Lighting is off by now, so this lit draw has to switch it on and set the channels itself:
    // three lights, and no attenuation in place of spot.
    onePass.ApplyDynamic(Record(), mOCS::Identity(), 1.0f, eModelMtl::DRAW_LIT, eColor(0xFFFFFFFFu));
    EXPECT_EQ(
        ChanCtrl(GX_COLOR0),
        (std::vector<uint32_t>{1, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE}));
    // Both materials are locals, so the selection is cleared before they go out of scope.
    eMaterial::Select(nullptr, nullptr, nullptr);
}

TEST_F(DynamicLightModelMtlTest, CopyTakesTheModelMaterialPart)
{
    Owned<eDynamicLightModelMtl> pSource(NewMaterial());
    FillModelMtl(*pSource);
    // Set after the fill, and unlike a new material's values, so the copy can match only by taking
    // them from the source.
    pSource->m_nBlendMode = eMaterial::BLEND_ALPHA;
    pSource->m_nModeFlags = 0x01;
    Owned<eDynamicLightModelMtl> pCopy(static_cast<eDynamicLightModelMtl*>(pSource->Copy(&m_pool, nullptr)));
    ASSERT_NE(pCopy, nullptr);
    ExpectSameModelMtl(*pSource, *pCopy);

    // AssignCopy must check the class of its argument: given another material class, it leaves the
    // flags already copied as they are.
    eOnePassModelMtl other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_nModeFlags, 0x01) << "another class is refused";
}

} // namespace
