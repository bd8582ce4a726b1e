/*
 * Tests the three heightmap materials: standard, dynamic light and projected. Apply sets the state
 * for a run of draws and ApplyDynamic the frame, colours and matrices of each draw; the results
 * are read from the state cache eVideoPlatform::s_rstate, from the recorded GX calls and from the
 * host's GX state. The dynamic light material also needs Unapply, since it sets the lighting
 * channel past the cache. The later tests cover copying and the stored form, where a class block
 * holds the heightmap block, which in turn holds the geometry block, and where a wrong version or
 * damaged bytes make the read fail.
 */
#include "render/eHeightmapMtl.h"

#include "core/cWriteBlock.h"
#include "render/eOnePassModelMtl.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The material tests' factory, file helpers and recorder, with the
// terrain's frame and the colour vector it passes.
class HeightmapMtlTest : public ModelMtlTest {
protected:
    // Tests may change the frame before they draw; it begins as identity so that tests of other
    // state need not set it.
    mOCS m_frame = mOCS::Identity();
    mVec3 const m_zero{0.0f, 0.0f, 0.0f};
};

// The call chanCtrl arguments: channel, enable, ambient and material source,
// light mask, diffuse and attenuation function.
std::vector<double> ChanCtrl(GXChannelID chan, bool bEnable, uint32_t nLights, GXDiffuseFn diff, GXAttnFn attn,
                             GXColorSrc amb = GX_SRC_REG)
{
    // The values are doubles because the recorder stores call arguments that way, which lets whole
    // calls be compared with ==. The material source is GX_SRC_REG in each expected call, so it is
    // not a parameter.
    return {double(chan),    double(bEnable), double(amb), double(GX_SRC_REG),
            double(nLights), double(diff),    double(attn)};
}

// This needs no render state or files, so it is a plain TEST without the fixture.
TEST(HeightmapMtlTypes, RegistrationAndDefaults)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
        bool bNew;
    } const cases[] = {{eHeightmapMtl::Type(), 81, false},
                       {eStandardHeightmapMtl::Type(), 82, true},
                       {eDynamicLightHeightmapMtl::Type(), 9, true},
                       {eProjectedHeightmapMtl::Type(), 95, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nId);
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetNewFunc() != nullptr, c.bNew);
        // Type 81 is the shared base and derives from the geometry material; the other three
        // derive from 81 and not from one another.
        cType const* pParent = c.nId == 81 ? eGeomMtl::Type() : eHeightmapMtl::Type();
        EXPECT_EQ(c.pType->GetParentType(), pParent);
    }
    struct Defaults {
        eHeightmapMtl const& material;
        int32_t nBlend;
        uint8_t nMode;
    };
    eStandardHeightmapMtl standard(nullptr);
    eDynamicLightHeightmapMtl light(nullptr);
    eProjectedHeightmapMtl projected(nullptr);
    // Only the dynamic light material has defaults of its own: additive blending, and flag 0x08 to
    // keep it from writing depth. It adds light to terrain and must not change the depth stored
    // there.
    for (Defaults const& d :
         {Defaults{standard, 0, 0}, Defaults{light, eMaterial::BLEND_ADDITIVE, 0x08}, Defaults{projected, 0, 0}}) {
        SCOPED_TRACE(d.material.GetType()->GetTypeId());
        EXPECT_EQ(d.material.m_nBlendMode, d.nBlend);
        EXPECT_EQ(d.material.m_nModeFlags, d.nMode);
        EXPECT_EQ(d.material.m_nBinMask, 1);
        EXPECT_EQ(d.material.m_nCullMode, 0);
        EXPECT_EQ(d.material.m_nDrawLayer, 2);
        EXPECT_EQ(d.material.m_color.GetValue(), 0xFFFFFFFFu);
        for (cHandleT<eTexture> const& texture : d.material.m_textures)
            EXPECT_EQ(texture.m_nHandle, 0u);
    }
}

// The per-draw routine the standard and projected materials share: alpha
// reference, frame, ambient from the camera's addition alone, material
// colour faded by the opacity.
TEST_F(HeightmapMtlTest, CommonDynamicSetUp)
{
    // Products with 255 are truncated: opacity 0.5 turns alpha 0xFF into 127 = 0x7F, and an
    // ambient of 0.2 into 51 = 0x33. The alpha reference falls with the opacity too, to 31 at one
    // half and 0 at zero, so that fading does not push the surface under a fixed threshold. An
    // ambient of -0.1 gives -25, whose low byte is 0xE7, because only the upper end is clamped.
    struct Case {
        char const* pWhat;
        uint8_t nMode;
        float fOpacity;
        uint32_t nColor;
        mVec3 ambientAdd;
        unsigned int nFlags;
        bool bAlphaTest;
        int nAlphaRef;
        uint32_t nMaterialColor;
        bool bLit;
        uint32_t nAmbient;
    } const cases[] = {
        {"alpha test at half opacity", 0x01, 0.5f, 0xFF102030, {0, 0, 0}, 0, true, 31, 0x7F102030, false, 0},
        {"alpha test at opacity 0", 0x01, 0.0f, 0x80102030, {0, 0, 0}, 0, true, 0, 0x00102030, false, 0},
        {"no alpha test", 0x00, 0.5f, 0x80FFFFFF, {0, 0, 0}, 0, false, 0, 0x40FFFFFF, false, 0},
        {"an opacity past 1 saturates the alpha", 0, 2.0f, 0xC8000000, {0, 0, 0}, 0, false, 0, 0xFF000000, false, 0},
        {"unlit ambient, clamped at 1",
         0,
         1.0f,
         0xFFFFFFFF,
         {0.2f, 1.5f, 1.0f},
         0,
         false,
         0,
         0xFFFFFFFF,
         false,
         0x0033FFFF},
        {"no lower clamp", 0, 1.0f, 0xFFFFFFFF, {-0.1f, 0.5f, 0.0f}, 0, false, 0, 0xFFFFFFFF, false, 0x00E77F00},
        {"lit ambient", 0, 1.0f, 0xFFFFFFFF, {0.2f, 3.0f, 0.0f}, 0x04, false, 0, 0xFFFFFFFF, true, 0x0033FF00},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Restart();
        eStandardHeightmapMtl material(nullptr);
        material.m_nModeFlags = c.nMode;
        material.m_color = eColor(c.nColor);
        // The camera belongs to the fixture and keeps its values between cases, so each case sets
        // the addition again, even when it is zero.
        m_camera.m_ambientAdd = c.ambientAdd;
        material.ApplyDynamic(m_camera, nullptr, m_frame, 1.0f / 128.0f, c.fOpacity, m_zero, 0.0f, 0, nullptr,
                              c.nFlags);
        ExpectCommonDynamicState({c.bAlphaTest, c.nAlphaRef, c.nMaterialColor, c.bLit, c.nAmbient});
    }
}

TEST_F(HeightmapMtlTest, FrameLoadedWithTheUniformScale)
{
    IdentityView();
    eStandardHeightmapMtl material(nullptr);
    m_frame.position = mVec3(8.0f, 16.0f, 4.0f);
    material.ApplyDynamic(m_camera, nullptr, m_frame, 0.25f, 1.0f, m_zero, 0.0f, 0, nullptr,
                          eHeightmapMtl::DRAW_LOAD_FRAME);
    // The flag must cause exactly one load; a second one would hide a wrong first matrix from the
    // checks below.
    ASSERT_EQ(Args("GXLoadPosMtxImm").size(), 1u);
    // Row-vector frame times the identity view, in the kit's column form.
    float const(&m)[3][4] = GXHostGetState().posMtx[0];
    EXPECT_FLOAT_EQ(m[0][0], 0.25f);
    EXPECT_FLOAT_EQ(m[1][1], 0.25f);
    EXPECT_FLOAT_EQ(m[2][2], 0.25f);
    // The position is loaded as it is: a scale of 0.25 shrinks the axes but leaves 8, 16 and 4
    // alone.
    EXPECT_FLOAT_EQ(m[0][3], 8.0f);
    EXPECT_FLOAT_EQ(m[1][3], 16.0f);
    EXPECT_FLOAT_EQ(m[2][3], 4.0f);
}

TEST_F(HeightmapMtlTest, StandardApply)
{
    // After the name come blend mode, mode flags and cull mode, then what is expected: a texture,
    // depth writes, the depth test and the cull mode. Flags 0x18 combine 0x08 (no writes) and 0x10
    // (no test), and cull mode 3 gives GX_CULL_FRONT like 0.
    OneTexturePassCase const cases[] = {
        {"defaults", 0, 0x00, 0, true, true, true, GX_CULL_FRONT},
        {"additive, no depth, both faces", 2, 0x18, 1, true, false, false, GX_CULL_NONE},
        {"no depth writes, a stale texture", 3, 0x08, 3, false, false, true, GX_CULL_FRONT},
    };
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    for (OneTexturePassCase const& c : cases) {
        eStandardHeightmapMtl material(nullptr);
        ExpectOneTexturePass(material, c, pFirst, pSecond);
        EXPECT_EQ(eVideoPlatform::s_rstate.texGenType[0], static_cast<uint32_t>(GX_TG_MTX2x4));
        EXPECT_EQ(eVideoPlatform::s_rstate.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY))
            << "the terrain's coordinates pass unchanged";
    }
}

// Channel 0 is lit by light 0 alone, set on the kit behind the cache; the
// cache's own lit channel is restored by the next lit material only because
// Unapply turns lighting off.
TEST_F(HeightmapMtlTest, DynamicLightChannelAndUnapply)
{
    eDynamicLightHeightmapMtl material(nullptr);
    // A valid texture is set on purpose: Apply has to leave the slot empty even when the material
    // holds one.
    material.m_textures[0] = cHandleT<eTexture>(Texture(1));
    // Lighting already on, as a lit material before it leaves it: the
    // cache skips its own channel and the material's still reaches the kit.
    for (bool bLitBefore : {false, true}) {
        SCOPED_TRACE(bLitBefore);
        eVideoPlatform::ResetState();
        // This puts the cache into the state under test. The record is cleared after it, so that
        // the calls checked below come from Apply alone.
        eVideoPlatform::EnableLights(bLitBefore);
        GXHostClearRecord();
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
        EXPECT_EQ(rs.bDepthWrite, 0);
        EXPECT_EQ(rs.bDepthTest, 1);
        EXPECT_EQ(rs.pTextures[0], nullptr) << "no textures";
        EXPECT_EQ(rs.texGenMatrix[0], static_cast<uint32_t>(GX_IDENTITY));
        EXPECT_EQ(rs.bLighting, 1);
        std::vector<std::string> const names = Names();
        ASSERT_GE(names.size(), 3u);
        // Order matters here: the cache may send its three-light channel first, and the
        // single-light set-up has to come after it to stay in force.
        EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                  (std::vector<std::string>{"GXSetChanCtrl", "GXSetChanCtrl", "GXSetNumChans"}))
            << "the material's channel comes last";
        std::vector<std::vector<double>> expected;
        // With lighting off before, the cache sees a change and sends its own two channel calls.
        // With lighting already on it sends none, and only the material's two remain.
        if (!bLitBefore) {
            expected.push_back(ChanCtrl(GX_COLOR0, true, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE));
            expected.push_back(ChanCtrl(GX_ALPHA0, false, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE));
        }
        expected.push_back(ChanCtrl(GX_COLOR0, true, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT));
        expected.push_back(ChanCtrl(GX_ALPHA0, false, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE));
        EXPECT_EQ(Args("GXSetChanCtrl"), expected);
        EXPECT_EQ(Args("GXSetNumChans"), (std::vector<std::vector<double>>{{1.0}}));
        // The host state is indexed by channel, so its fields start one place after the call's
        // arguments: 3 is the light mask and 5 the attenuation function.
        EXPECT_EQ(GXHostGetState().chanCtrl[GX_COLOR0][3], uint32_t{GX_LIGHT0});
    }

    // Unapply makes the cache hold lighting as off. Without it EnableLights(true) would look like
    // no change, nothing would be sent, and light 0 with spot attenuation would stay on the
    // channel.
    material.Unapply();
    EXPECT_EQ(eVideoPlatform::s_rstate.bLighting, 0);
    GXHostClearRecord();
    eVideoPlatform::EnableLights(true);
    ASSERT_FALSE(Args("GXSetChanCtrl").empty());
    EXPECT_EQ(Args("GXSetChanCtrl").front(),
              ChanCtrl(GX_COLOR0, true, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE))
        << "the next lit material gets the three-light channel again";
    EXPECT_EQ(GXHostGetState().chanCtrl[GX_COLOR0][5], uint32_t{GX_AF_NONE});
}

// Through the material protocol: the lit model material drawn after the
// dynamic-light terrain gets the cache's three-light channel back.
TEST_F(HeightmapMtlTest, LitModelMaterialAfterTheDynamicLightOne)
{
    eDynamicLightHeightmapMtl terrain(nullptr);
    eOnePassModelMtl model(nullptr);
    eMaterial::Select(&terrain, &m_camera, nullptr);
    terrain.ApplyDynamic(m_camera, nullptr, m_frame, 1.0f, 1.0f, m_zero, 0.0f, 0, nullptr, 0);
    EXPECT_EQ(GXHostGetState().chanCtrl[GX_COLOR0][3], uint32_t{GX_LIGHT0});

    GXHostClearRecord();
    // The test does not call Unapply itself; changing the selection has to do so for the terrain
    // before the model is drawn. The record was just cleared, so the calls below belong to this
    // second half.
    eMaterial::Select(&model, &m_camera, nullptr);
    eDrawInfo info{};
    info.m_pCamera = &m_camera;
    info.m_pMaterial = &model;
    info.m_fOpacity = 1.0f;
    model.ApplyDynamic(info, m_frame, 1.0f, eModelMtl::DRAW_LIT, eColor(0xFFFFFFFF));
    std::vector<std::vector<double>> const calls = Args("GXSetChanCtrl");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), ChanCtrl(GX_ALPHA0, false, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE));
    // The colour channel is sent before the alpha channel, so it is the last call but one.
    EXPECT_EQ(calls[calls.size() - 2],
              ChanCtrl(GX_COLOR0, true, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE));
    EXPECT_EQ(GXHostGetState().chanCtrl[GX_COLOR0][3], uint32_t{GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2});
    EXPECT_EQ(GXHostGetState().chanCtrl[GX_COLOR0][5], uint32_t{GX_AF_NONE});
    eMaterial::Flip();
}

TEST_F(HeightmapMtlTest, DynamicLightPerDraw)
{
    eDynamicLightHeightmapMtl material(nullptr);
    material.m_color = eColor(0x80405060);
    // Bit 0x01 would ask for the alpha test, and the last expectation shows that this draw leaves
    // it off.
    material.m_nModeFlags = 0x09;
    m_camera.m_ambientAdd = mVec3(0.5f, 0.5f, 0.5f);
    // Flag 0x01 loads the frame and 0x04 marks a lit draw, so 0x05 is both. Colour and ambient
    // must be the same in all three cases; at opacity 0.5 alpha 0x80 becomes 0x40.
    for (unsigned int nFlags : {0u, 0x01u, 0x05u}) {
        SCOPED_TRACE(nFlags);
        Restart();
        material.ApplyDynamic(m_camera, nullptr, m_frame, 2.0f, 0.5f, m_zero, 0.0f, 0, nullptr, nFlags);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.materialColor.GetValue(), 0x40405060u);
        EXPECT_EQ(rs.ambientColor.GetValue(), 0xFF000000u) << "black, whatever the camera adds";
        EXPECT_EQ(Args("GXLoadPosMtxImm").size(), (nFlags & 0x01) ? 1u : 0u);
        EXPECT_EQ(rs.bAlphaTest, 0) << "the alpha test is not part of this draw";
    }
}

TEST_F(HeightmapMtlTest, ProjectedApply)
{
    ModelMtlTestTexture* a = Texture(1);
    ModelMtlTestTexture* b = Texture(2);
    struct Case {
        eTexture const* pFirst;
        eTexture const* pSecond;
        // Each pair is a texture and the slot it was applied to. Without a first texture the list
        // stays empty: the second is still put in the cache's slot 1, as checked below, but is not
        // applied.
        std::vector<std::pair<eTexture const*, int>> applied;
    } const cases[] = {{a, b, {{a, 0}, {b, 1}}}, {a, nullptr, {{a, 0}}}, {nullptr, b, {}}};
    for (Case const& c : cases) {
        Restart();
        eProjectedHeightmapMtl material(nullptr);
        material.m_nBlendMode = 1;
        material.m_nModeFlags = 0x10;
        material.m_nCullMode = 1;
        material.m_textures[0] = cHandleT<eTexture>(c.pFirst);
        material.m_textures[1] = cHandleT<eTexture>(c.pSecond);
        // A missing second texture is tested with a stale handle and not an empty one. It has to
        // resolve to null and leave slot 1 clear.
        if (!c.pSecond)
            material.m_textures[1].m_nHandle = 0x00CC0002;
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, 1);
        EXPECT_EQ(rs.secondPassBlendMode, eVideoPlatform::SECOND_PASS_MODULATE);
        // Flag 0x10 turns off the test alone; depth writes stay on because 0x08 is not set.
        EXPECT_EQ(rs.bDepthTest, 0);
        EXPECT_EQ(rs.bDepthWrite, 1);
        EXPECT_EQ(rs.cullMode, GX_CULL_NONE);
        EXPECT_EQ(rs.pTextures[0], c.pFirst);
        EXPECT_EQ(rs.pTextures[1], c.pSecond);
        EXPECT_EQ(ModelMtlTestTexture::s_applied, c.applied);
    }
}

// T0 = S x projection and T1 = S x clip, S the frame's rows with its axes
// scaled; worked by hand for a quarter turn at (4, 5, 6), scale 2.
TEST_F(HeightmapMtlTest, ProjectedTextureMatrices)
{
    mMatrix4 const projection = {{{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {10, 20, 30, 1}}};
    // An identity clip matrix makes T1 equal to S, so the second result shows the scaled frame by
    // itself.
    mMatrix4 const clip = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    eVideoPlatform::SetTextureProjectionMatrix(projection);
    eVideoPlatform::SetTextureClipMatrix(clip);
    // The rows of S are right, forward, up and position. The scale of 2 turns them into (0, 2, 0),
    // (-2, 0, 0) and (0, 0, 2), and the position stays (4, 5, 6).
    m_frame.right = mVec3(0.0f, 1.0f, 0.0f);
    m_frame.forward = mVec3(-1.0f, 0.0f, 0.0f);
    m_frame.up = mVec3(0.0f, 0.0f, 1.0f);
    m_frame.position = mVec3(4.0f, 5.0f, 6.0f);
    eProjectedHeightmapMtl material(nullptr);
    material.m_color = eColor(0xFF112233);
    material.ApplyDynamic(m_camera, nullptr, m_frame, 2.0f, 0.5f, m_zero, 0.0f, 0, nullptr, 0);

    // The last row is the position through the projection: 4 x 1 + 10 = 14, 5 x 2 + 20 = 30 and 6
    // x 3 + 30 = 48. Taking the product in the other order would give different numbers.
    float const t0[4][4] = {{0, 4, 0, 0}, {-2, 0, 0, 0}, {0, 0, 6, 0}, {14, 30, 48, 1}};
    float const t1[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {4, 5, 6, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(eVideoPlatform::s_rstate.texMatrix[0].m[r][k], t0[r][k]) << r << k;
            EXPECT_FLOAT_EQ(eVideoPlatform::s_rstate.texMatrix[1].m[r][k], t1[r][k]) << r << k;
        }
    // Both matrices are loaded as 3x4, which keeps the third coordinate that GX divides the other
    // two by. A 2x4 matrix would lose the perspective of the projection.
    EXPECT_EQ(Args("GXLoadTexMtxImm"),
              (std::vector<std::vector<double>>{{double(GX_TEXMTX0), double(GX_MTX3x4)},
                                                {double(GX_TEXMTX1), double(GX_MTX3x4)}}));
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), 0x7F112233u) << "then the shared routine";
}

TEST_F(HeightmapMtlTest, CopiesOnlyFromItsOwnClass)
{
    ModelMtlTestTexture* pTexture = Texture(1);
    eProjectedHeightmapMtl source(nullptr);
    // The values differ from the defaults checked in RegistrationAndDefaults, so a field the copy
    // leaves out shows up as its default.
    source.m_color = eColor(0x11223344);
    source.m_nBlendMode = 3;
    source.m_nModeFlags = 0x21;
    source.m_nBinMask = 6;
    source.m_nCullMode = 1;
    source.m_nDrawLayer = -1;
    source.m_textures[1] = cHandleT<eTexture>(pTexture);
    source.m_passMaterials.SetSize(1, cHandleT<eMaterial>());

    eProjectedHeightmapMtl copy(nullptr);
    copy.AssignCopy(&source);
    EXPECT_EQ(copy.m_color.GetValue(), 0x11223344u);
    EXPECT_EQ(copy.m_nBlendMode, 3);
    EXPECT_EQ(copy.m_nModeFlags, 0x21);
    EXPECT_EQ(copy.m_nBinMask, 6);
    EXPECT_EQ(copy.m_nCullMode, 1);
    EXPECT_EQ(copy.m_nDrawLayer, -1);
    EXPECT_EQ(copy.m_textures[1].Get(), pTexture);
    EXPECT_EQ(copy.m_passMaterials.GetSize(), 1);

    eStandardHeightmapMtl other(nullptr);
    eDynamicLightHeightmapMtl light(nullptr);
    // All three classes share eHeightmapMtl, but the common base is not enough: a source of a
    // sibling class leaves the target as its constructor made it.
    other.AssignCopy(&source);
    light.AssignCopy(&source);
    EXPECT_EQ(other.m_color.GetValue(), 0xFFFFFFFFu) << "another class is refused";
    EXPECT_EQ(other.m_nBlendMode, 0);
    EXPECT_EQ(light.m_nBlendMode, eMaterial::BLEND_ADDITIVE);
    // An empty handle is 0 in memory, although it is written to a file as 0xFFFFFFFF.
    EXPECT_EQ(light.m_textures[1].m_nHandle, 0u);
}

// What each class's Write wrote reads back equal, with or without the
// platform block the loaded files carry after the fields; the file then
// stands at the next block.
TEST_F(HeightmapMtlTest, BlocksRoundTrip)
{
    ModelMtlTestTexture* a = Texture(1);
    ModelMtlTestTexture* b = Texture(2);
    eStandardHeightmapMtl standard(nullptr);
    eDynamicLightHeightmapMtl light(nullptr);
    eProjectedHeightmapMtl projected(nullptr);
    struct Case {
        eHeightmapMtl& source;
        unsigned int nVersion;
        int nTextures;
        // Each read needs a new material of the source's own class, made in the fixture's pool, so
        // that no value can be left from an earlier case.
        std::function<eHeightmapMtl*()> make;
    } const cases[] = {
        {standard, 2, 1, [&] { return new (&m_pool) eStandardHeightmapMtl(nullptr); }},
        {light, 1, 0, [&] { return new (&m_pool) eDynamicLightHeightmapMtl(nullptr); }},
        {projected, 1, 2, [&] { return new (&m_pool) eProjectedHeightmapMtl(nullptr); }},
    };
    for (Case const& c : cases) {
        eHeightmapMtl& source = c.source;
        source.m_color = eColor(0x80A0B0C0);
        source.m_nBlendMode = 3;
        source.m_nModeFlags = 0x11;
        source.m_nBinMask = 0x12;
        source.m_nCullMode = 1;
        source.m_nDrawLayer = 4;
        // Both textures are set on each source, even where the class stores fewer. Those it does
        // not store must come back empty, which the expectations below take from nTextures.
        source.m_textures[0] = cHandleT<eTexture>(a);
        source.m_textures[1] = cHandleT<eTexture>(b);
        // 0: as Write writes it; 1: an empty platform block after the
        // fields; 2: a platform block with content this console ignores.
        for (int nPlatform = 0; nPlatform < 3; ++nPlatform) {
            SCOPED_TRACE(std::to_string(source.GetType()->GetTypeId()) + ", platform " + std::to_string(nPlatform));
            FileBytes const bytes = Write([&](cFile& file) {
                if (nPlatform == 0) {
                    source.Write(file);
                    return;
                }
                // The block is put together by hand, because Write adds no platform block. It
                // follows the order of the class's own Write: the heightmap block, then the
                // textures.
                cWriteBlock block(file, c.nVersion);
                // The qualified name bypasses the virtual call, so only the base part is written;
                // a plain Write would put the whole class block inside this one.
                source.eHeightmapMtl::Write(file);
                for (int i = 0; i < c.nTextures; ++i)
                    source.m_textures[i].Write(block);
                cWriteBlock platform(file, 0);
                if (nPlatform == 2)
                    platform.Write(0x12345678u);
                // Blocks nest, so the inner one has to end before the outer one.
                platform.End();
                block.End();
            });
            Owned<eHeightmapMtl> pRead(c.make());
            ASSERT_TRUE(Read(bytes, *pRead));
            EXPECT_EQ(pRead->m_color.GetValue(), 0x80A0B0C0u);
            EXPECT_EQ(pRead->m_nBlendMode, 3);
            EXPECT_EQ(pRead->m_nModeFlags, 0x11);
            EXPECT_EQ(pRead->m_nBinMask, 0x12);
            EXPECT_EQ(pRead->m_nCullMode, 1);
            EXPECT_EQ(pRead->m_nDrawLayer, 4);
            EXPECT_EQ(pRead->m_textures[0].Get(), c.nTextures > 0 ? a : nullptr);
            EXPECT_EQ(pRead->m_textures[1].Get(), c.nTextures > 1 ? b : nullptr);
            EXPECT_EQ(pRead->m_textures[2].m_nHandle, 0u);
        }
    }
}

// Only the version each class writes is read, for the class block and for
// the heightmap material block inside it.
TEST_F(HeightmapMtlTest, OtherVersionsAreRefused)
{
    struct Case {
        char const* pWhat;
        // The valid pairs are 2 and 1 for the standard material and 1 and 1 for the other two.
        // Each case gets one of the two numbers wrong, so each check is tested alone.
        unsigned int nOuter, nInner;
        std::function<eHeightmapMtl*()> make;
    } const cases[] = {
        {"standard 1", 1, 1, [&] { return new (&m_pool) eStandardHeightmapMtl(nullptr); }},
        {"standard 3", 3, 1, [&] { return new (&m_pool) eStandardHeightmapMtl(nullptr); }},
        {"standard, inner 2", 2, 2, [&] { return new (&m_pool) eStandardHeightmapMtl(nullptr); }},
        {"dynamic light 2", 2, 1, [&] { return new (&m_pool) eDynamicLightHeightmapMtl(nullptr); }},
        {"dynamic light, inner 0", 1, 0, [&] { return new (&m_pool) eDynamicLightHeightmapMtl(nullptr); }},
        {"projected 2", 2, 1, [&] { return new (&m_pool) eProjectedHeightmapMtl(nullptr); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        FileBytes const bytes = Write([&](cFile& file) {
            cWriteBlock outer(file, c.nOuter);
            cWriteBlock inner(file, c.nInner);
            // A temporary material supplies a valid geometry block, so the data inside the inner
            // block is sound and only the version numbers differ.
            eStandardHeightmapMtl(nullptr).eGeomMtl::Write(file);
            inner.Write(0x01020304u);
            inner.End();
            // Room for two texture handles, so that only the version refuses.
            outer.Write(0xFFFFFFFFu);
            outer.Write(0xFFFFFFFFu);
            outer.End();
        });
        Owned<eHeightmapMtl> pRead(c.make());
        EXPECT_FALSE(Read(bytes, *pRead));
        // The file holds the colour 0x01020304; the default shows that the read stopped before it
        // took a value from the refused block.
        EXPECT_EQ(pRead->m_color.GetValue(), 0xFFFFFFFFu);
    }
}

// Bytes after the fields that are not a block are damage: the read fails
// and the file says so.
TEST_F(HeightmapMtlTest, DamagedPlatformBlockFailsTheRead)
{
    {
        cFile file;
        ASSERT_TRUE(file.Create("p.mtl"));
        // Version 1 is the one this class accepts, so the failure has to come from the words after
        // the fields.
        cWriteBlock block(file, 1);
        eDynamicLightHeightmapMtl(nullptr).eHeightmapMtl::Write(file);
        for (uint32_t nWord : {0x12345678u, 0xBBBBBBBBu, 0xFFFFFFF0u, 0u})
            block.Write(nWord);
        block.End();
        file.Close(true);
    }
    eDynamicLightHeightmapMtl material(nullptr);
    cFile file;
    ASSERT_TRUE(file.Open("p.mtl"));
    EXPECT_FALSE(material.Read(file, &m_pool));
    // The failure must stay on the file as well as in the return value, so that code which goes on
    // to use the same file can see it.
    EXPECT_TRUE(file.HasFailed());
    file.Close(false);
}

// The dynamic-light material's file, word by word: its block, the heightmap
// material block inside, the geometry material block inside that, and the
// colour after it.
TEST_F(HeightmapMtlTest, DynamicLightBlockLayout)
{
    eDynamicLightHeightmapMtl material(nullptr);
    // Four different bytes make a wrong byte order or a shifted offset visible in the colour
    // check.
    material.m_color = eColor(0x8090A0B0);
    {
        cFile file;
        ASSERT_TRUE(file.Create("d.mtl"));
        material.Write(file);
        file.Close(true);
    }
    std::vector<uint8_t> const bytes = m_disc.GetFile("d.mtl");
    // The fixed offsets from the start and those from the end are read without further bounds
    // checks, so a short file must stop the test here.
    ASSERT_GE(bytes.size(), 64u);
    auto word = [&](size_t n) {
        // Words are stored with the highest byte first and are put together by hand, so the check
        // does not depend on the byte order of the machine running it.
        return uint32_t{bytes[n]} << 24 | uint32_t{bytes[n + 1]} << 16 | uint32_t{bytes[n + 2]} << 8 | bytes[n + 3];
    };
    size_t const n = bytes.size();
    // A block opens with three words: the begin marker, the file offset of its end marker, and its
    // version. The class block has them at 8, 12 and 16, and the two nested blocks follow directly
    // at 20 and 32.
    EXPECT_EQ(word(8), kBlockBeginMarker);
    EXPECT_EQ(word(16), 1u) << "the class block";
    EXPECT_EQ(word(20), kBlockBeginMarker);
    EXPECT_EQ(word(28), 1u) << "the heightmap material block";
    EXPECT_EQ(word(32), kBlockBeginMarker);
    EXPECT_EQ(word(40), 7u) << "the geometry material block";
    EXPECT_EQ(word(n - 20), kBlockEndMarker) << "the geometry material block ends";
    EXPECT_EQ(word(n - 16), 0x8090A0B0u) << "the colour";
    // The second word of the heightmap block points to its end marker, which comes right after the
    // colour.
    EXPECT_EQ(word(24), n - 12);
    EXPECT_EQ(word(n - 12), kBlockEndMarker);
    // The class block ends 4 bytes after the heightmap block, just the size of that block's end
    // marker, so nothing can stand between them.
    EXPECT_EQ(word(12), n - 8) << "no platform block";
    EXPECT_EQ(word(n - 8), kBlockEndMarker);
    EXPECT_EQ(word(n - 4), kFileTrailer);
}

} // namespace
