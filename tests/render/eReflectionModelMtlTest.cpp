#include "render/eReflectionModelMtl.h"

#include "core/cEndian.h"
#include "render/eTwoPassModelMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

bool SameMatrix(mMatrix4 const& a, mMatrix4 const& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same checks for both classes: they draw identically.
class ScreenTextureModelMtlTest : public ModelMtlTest, public ::testing::WithParamInterface<bool> {
protected:
    Owned<eScreenTextureModelMtl> Make()
    {
        if (GetParam())
            return Owned<eScreenTextureModelMtl>(new (&m_pool) eRefractionModelMtl(nullptr));
        return Owned<eScreenTextureModelMtl>(new (&m_pool) eReflectionModelMtl(nullptr));
    }
    // A perspective camera turned and moved off the origin.
    void PoseCamera()
    {
        m_camera.m_viewport = eViewport{0, 0, 640, 456};
        m_camera.SetFOV(60.0f, 0.5f, 200.0f);
        mOCS pose = mOCS::Identity();
        pose.SetHP(30.0f, -10.0f);
        pose.position = mVec3(1.0f, -2.0f, 3.0f);
        m_camera.m_cameraToWorld = pose;
    }
};

INSTANTIATE_TEST_SUITE_P(Classes, ScreenTextureModelMtlTest, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "Refraction" : "Reflection"; });

TEST(ReflectionModelMtlType, RegistrationAndDefaults)
{
    struct Case {
        cType const* pType;
        unsigned int nId;
    } const cases[] = {{eReflectionModelMtl::Type(), 287}, {eRefractionModelMtl::Type(), 314}};
    for (Case const& c : cases) {
        EXPECT_EQ(c.pType->GetTypeId(), c.nId);
        EXPECT_EQ(c.pType->GetParentType(), eModelMtl::Type());
        EXPECT_NE(c.pType->GetNewFunc(), nullptr);
    }
    eRefractionModelMtl material(nullptr);
    EXPECT_EQ(material.m_nProjectionMode, 1);
    EXPECT_EQ(material.m_nLayerBlend, 0);
    EXPECT_EQ(material.m_fRefractionFactor, 0.75f);
    EXPECT_EQ(material.m_secondColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(material.m_pAuxiliary, nullptr);
    EXPECT_EQ(material.m_texCoordGen.GetOwner(), &material);
    EXPECT_FALSE(eRefractionModelMtl::Type()->IsDerivedFrom(eReflectionModelMtl::Type()));
}

// Mode 0 projects coordinate 0 from the positions; any other value
// coordinate 1. The generated one reads the mesh's coordinates through
// GX_TEXMTX1, loaded into matrix slot 1 whichever coordinate it is.
TEST_P(ScreenTextureModelMtlTest, ProjectionModeRoutes)
{
    eVideo::s_engineTime = 150;
    for (int nMode : {0, 1, 2, -1}) {
        SCOPED_TRACE(nMode);
        Restart();
        auto pMaterial = Make();
        MakeFlipBook(pMaterial->m_texCoordGen);
        pMaterial->m_nProjectionMode = nMode;
        pMaterial->Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        int const nProjected = nMode == 0 ? 0 : 1;
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            bool const bProjected = n == nProjected;
            EXPECT_EQ(rs.texGenType[n], uint32_t(bProjected ? GX_TG_MTX3x4 : GX_TG_MTX2x4));
            EXPECT_EQ(rs.texGenSource[n], uint32_t(bProjected ? GX_TG_POS : GX_TG_TEX0));
            EXPECT_EQ(rs.texGenMatrix[n], uint32_t(bProjected ? GX_TEXMTX0 : GX_TEXMTX1));
        }
        auto const loads = Args("GXLoadTexMtxImm");
        ASSERT_EQ(loads.size(), 1u) << "only the generator's matrix at Apply";
        EXPECT_EQ(loads[0], (std::vector<double>{double(GX_TEXMTX1), double(GX_MTX2x4)}));
        mMatrix4 expected;
        pMaterial->m_texCoordGen.GetTextureMatrix(150, &expected);
        EXPECT_TRUE(SameMatrix(rs.texMatrix[1], expected));
    }
}

// The layer blend is not the two-pass table: 3 is additive with the added
// second pass, and 4 (or any value past 3) calls neither setter.
TEST_P(ScreenTextureModelMtlTest, LayerBlendTable)
{
    using P = eVideoPlatform;
    struct Case {
        int nLayerBlend;
        int32_t nBlend;
        P::eSecondPassBlendMode secondPass;
    } const cases[] = {
        {0, 0, P::SECOND_PASS_ADD}, {1, 0, P::SECOND_PASS_DECAL},    {2, 0, P::SECOND_PASS_SUBTRACT},
        {3, 2, P::SECOND_PASS_ADD}, {4, 3, P::SECOND_PASS_MODULATE}, {-1, 3, P::SECOND_PASS_MODULATE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nLayerBlend);
        Restart();
        P::SetBlendMode(eMaterial::BLEND_SUBTRACTIVE);
        P::SetSecondPassBlendMode(P::SECOND_PASS_MODULATE);
        auto pMaterial = Make();
        pMaterial->m_nBlendMode = eMaterial::BLEND_ALPHA_1;
        pMaterial->m_nLayerBlend = c.nLayerBlend;
        pMaterial->Apply(&m_camera, nullptr);
        EXPECT_EQ(P::s_rstate.nBlendMode, c.nBlend);
        EXPECT_EQ(P::s_rstate.secondPassBlendMode, c.secondPass);
    }
    // The same selector on the two-pass material gives alpha blending.
    Restart();
    eTwoPassModelMtl twoPass(nullptr);
    twoPass.m_nLayerBlend = 3;
    twoPass.Apply(&m_camera, nullptr);
    EXPECT_EQ(P::s_rstate.nBlendMode, 0);
}

// Both textures (null for an empty handle), the second colour in register 2,
// depth from the mode bits with GX_LEQUAL, and culling.
TEST_P(ScreenTextureModelMtlTest, ApplyBindsTexturesColourDepthAndCulling)
{
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    for (bool bSecond : {true, false}) {
        SCOPED_TRACE(bSecond);
        Restart();
        auto pMaterial = Make();
        pMaterial->m_textures[0] = cHandleT<eTexture>(pFirst);
        if (bSecond)
            pMaterial->m_textures[1] = cHandleT<eTexture>(pSecond);
        pMaterial->m_secondColor = eColor(0x80402010u);
        pMaterial->m_nModeFlags = 0x08;
        pMaterial->Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.pTextures[0], pFirst);
        EXPECT_EQ(rs.pTextures[1], bSecond ? pSecond : nullptr);
        GXColor const reg = GXHostGetState().tevColor[GX_TEVREG2];
        EXPECT_EQ((std::vector<int>{reg.r, reg.g, reg.b, reg.a}), (std::vector<int>{0x40, 0x20, 0x10, 0x80}));
        EXPECT_FALSE(rs.bDepthWrite);
        EXPECT_TRUE(rs.bDepthTest);
        EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
        EXPECT_EQ(rs.cullMode, GX_CULL_FRONT);
    }
}

// Apply stores the camera's own texture projection (its pose as viewer and
// projector); without a camera the stored one stays. Each record then loads
// GX_TEXMTX0 with its frame, scaled by the position scale, times that
// projection.
TEST_P(ScreenTextureModelMtlTest, ProjectionThroughTheCameraAndPerRecord)
{
    PoseCamera();
    auto pMaterial = Make();
    pMaterial->Apply(&m_camera, nullptr);
    mMatrix4 expected, projection;
    eCamera::MakeTextureProjectionMatrix(&expected, &projection, m_camera.m_cameraToWorld, m_camera.m_cameraToWorld,
                                         m_camera.m_localFrustum, false);
    EXPECT_TRUE(SameMatrix(eVideoPlatform::GetTextureProjectionMatrix(), expected));

    mOCS frame = mOCS::Identity();
    frame.SetHP(45.0f, 15.0f);
    frame.position = mVec3(4.0f, 20.0f, -1.0f);
    constexpr float kPosScale = 1.0f / 64.0f;
    GXHostClearRecord();
    pMaterial->ApplyDynamic(Record(0.5f), frame, kPosScale, 0, eColor(0xFF000000u));
    auto const loads = Args("GXLoadTexMtxImm");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], (std::vector<double>{double(GX_TEXMTX0), double(GX_MTX3x4)}));
    EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetAlpha(), 127) << "the shared set-up ran";
    // A vertex stored at v (in position units) maps to the texture through
    // the frame: it must land where the world point's projection lands.
    mMatrix4 const& t = eVideoPlatform::s_rstate.texMatrix[0];
    mVec3 const v(100.0f, -60.0f, 30.0f);
    mVec3 world = frame.position;
    world.AddScaled(frame.right, v.x * kPosScale);
    world.AddScaled(frame.forward, v.y * kPosScale);
    world.AddScaled(frame.up, v.z * kPosScale);
    for (int c = 0; c < 3; ++c) {
        float const viaRecord = v.x * t.m[0][c] + v.y * t.m[1][c] + v.z * t.m[2][c] + t.m[3][c];
        float const viaWorld =
            world.x * expected.m[0][c] + world.y * expected.m[1][c] + world.z * expected.m[2][c] + expected.m[3][c];
        EXPECT_NEAR(viaRecord, viaWorld, 1e-4f) << c;
    }

    // No camera: the projection another material stored stays.
    mMatrix4 other{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 1}}};
    eVideoPlatform::SetTextureProjectionMatrix(other);
    pMaterial->Apply(nullptr, nullptr);
    EXPECT_TRUE(SameMatrix(eVideoPlatform::GetTextureProjectionMatrix(), other));
}

// An orthographic camera gives the orthographic projection: the third
// output is the constant 1.
TEST_P(ScreenTextureModelMtlTest, OrthographicCameraProjectsWithConstantQ)
{
    m_camera.m_viewport = eViewport{0, 0, 640, 456};
    m_camera.SetOrtho(20.0f);
    ASSERT_TRUE(m_camera.IsOrtho());
    auto pMaterial = Make();
    pMaterial->Apply(&m_camera, nullptr);
    mMatrix4 const& t = eVideoPlatform::GetTextureProjectionMatrix();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.m[r][2], r == 3 ? 1.0f : 0.0f) << r;
}

TEST_P(ScreenTextureModelMtlTest, WrittenReadBackAndCopied)
{
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        auto pSource = Make();
        FillModelMtl(*pSource);
        pSource->m_textures[0] = cHandleT<eTexture>(pFirst);
        pSource->m_textures[1] = cHandleT<eTexture>(pSecond);
        pSource->m_nProjectionMode = 0;
        pSource->m_nLayerBlend = 3;
        pSource->m_secondColor = eColor(0x7F00FF00u);
        MakeFlipBook(pSource->m_texCoordGen);
        if (auto* pRefraction = dcast<eRefractionModelMtl*>(pSource.get()))
            pRefraction->m_fRefractionFactor = -1.25f;
        auto pTarget = Make();
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, bPlatform));
        auto pCopy = Make();
        pCopy->AssignCopy(pTarget.get());
        for (eScreenTextureModelMtl const* pRead : {pTarget.get(), pCopy.get()}) {
            ExpectSameModelMtl(*pSource, *pRead);
            EXPECT_EQ(pRead->m_textures[0].Get(), pFirst);
            EXPECT_EQ(pRead->m_textures[1].Get(), pSecond);
            EXPECT_EQ(pRead->m_nProjectionMode, 0);
            EXPECT_EQ(pRead->m_nLayerBlend, 3);
            EXPECT_EQ(pRead->m_secondColor.GetValue(), 0x7F00FF00u);
            ExpectSameGenerator(pSource->m_texCoordGen, pRead->m_texCoordGen);
            if (auto const* pRefraction = dcast<eRefractionModelMtl const*>(pRead)) {
                EXPECT_EQ(pRefraction->m_fRefractionFactor, -1.25f);
            }
        }
    }
}

// After the model material's block: the two handles, the generator's block,
// then mode, layer blend, (factor,) second colour, against bytes spelled out
// here; the block ends there.
TEST_P(ScreenTextureModelMtlTest, BlockLayout)
{
    auto pMaterial = Make();
    pMaterial->m_nProjectionMode = 0;
    pMaterial->m_nLayerBlend = 3;
    pMaterial->m_secondColor = eColor(0x11223344u);
    if (auto* pRefraction = dcast<eRefractionModelMtl*>(pMaterial.get()))
        pRefraction->m_fRefractionFactor = 2.0f;
    FileBytes const bytes = Write([&](cFile& file) { pMaterial->Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), GetParam() ? 3u : 2u);
    size_t const nHandles = Load32(bytes, kModelMtlAt + 4) + 4;
    EXPECT_EQ(Load32(bytes, nHandles), 0xFFFFFFFFu);
    EXPECT_EQ(Load32(bytes, nHandles + 4), 0xFFFFFFFFu);
    size_t const nGenerator = nHandles + 8;
    EXPECT_EQ(Load32(bytes, nGenerator), kBlockBeginMarker);
    size_t const nTail = Load32(bytes, nGenerator + 4) + 4;
    FileBytes expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    if (GetParam())
        expected.insert(expected.end(), {0x40, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), {0x11, 0x22, 0x33, 0x44, 0xBE, 0xBE, 0xBE, 0xBE});
    FileBytes const tail(bytes.begin() + static_cast<ptrdiff_t>(nTail),
                         bytes.begin() + static_cast<ptrdiff_t>(nTail + expected.size()));
    EXPECT_EQ(tail, expected);
}

// A reflection block of version 3 and a refraction block of version 2 are
// refused, each at its end; so is a generator block its reader refuses.
TEST_P(ScreenTextureModelMtlTest, RefusedBlocks)
{
    auto pSource = Make();
    FileBytes const good = Write([&](cFile& file) { pSource->Write(file); });
    FileBytes otherVersion = good;
    Store32(otherVersion, kOuterVersionAt, GetParam() ? 2 : 3);
    FileBytes badGenerator = good;
    size_t const nGenerator = Load32(good, kModelMtlAt + 4) + 4 + 8;
    Store32(badGenerator, nGenerator + 8, 3);
    for (FileBytes const* pBytes : {&otherVersion, &badGenerator}) {
        SCOPED_TRACE(pBytes == &otherVersion ? "other version" : "generator of version 3");
        auto pTarget = Make();
        EXPECT_FALSE(Read(*pBytes, *pTarget));
    }
    auto pTarget = Make();
    EXPECT_TRUE(Read(good, *pTarget));
}

// Copies take only a source of the same class (the two are not related),
// and a refraction material owns a copy of its source's auxiliary object.
TEST_F(ModelMtlTest, ScreenTextureCopiesCheckTheClassAndOwnTheAuxiliaryObject)
{
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    {
        Owned<eRefractionModelMtl> pSource(new (&m_pool) eRefractionModelMtl(nullptr));
        pSource->m_nLayerBlend = 2;
        pSource->m_pAuxiliary = new (&m_pool) eTexCoordGen(pSource.get());
        Owned<eRefractionModelMtl> pCopy(static_cast<eRefractionModelMtl*>(pSource->Copy(&m_pool, nullptr)));
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->m_nLayerBlend, 2);
        ASSERT_NE(pCopy->m_pAuxiliary, nullptr);
        EXPECT_NE(pCopy->m_pAuxiliary, pSource->m_pAuxiliary);
        EXPECT_EQ(pCopy->m_texCoordGen.GetOwner(), pCopy.get());

        eReflectionModelMtl reflection(nullptr);
        reflection.m_nLayerBlend = 1;
        pCopy->AssignCopy(&reflection);
        EXPECT_EQ(pCopy->m_nLayerBlend, 2) << "another class is refused";
        reflection.AssignCopy(pSource.get());
        EXPECT_EQ(reflection.m_nLayerBlend, 1);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

// A planar reflection: the dome is the mirror, its own texture follows the
// mesh while the mirrored image (here a painted stand-in, a sky over a
// horizon and dark ground) is projected through the camera, so it stays
// fixed on the screen however the surface bends; the two are added.
TEST_F(ModelMtlTest, GoldenFramePlanarReflection)
{
    ModelMtlFrameTexture* const textures[2] = {
        FrameTexture(0x52460010,
                     [](uint32_t x, uint32_t y) {
                         return ((x / 4 + y / 4) & 1) ? GXColor{40, 40, 60, 255} : GXColor{10, 20, 30, 255};
                     }),
        FrameTexture(0x52460010 + 1,
                     [](uint32_t x, uint32_t y) {
                         if (y < 7)
                             return GXColor{uint8_t(90 + 10 * y), uint8_t(140 + 10 * y), 230, 255};
                         if (y < 9)
                             return (x / 2) & 1 ? GXColor{60, 120, 40, 255} : GXColor{90, 160, 60, 255};
                         return GXColor{70, 50, 30, 255};
                     }),
    };

    BeginFrame(0xFF202030);
    // The camera sees what the frame's view sees: view space x right, y up,
    // looking down -z, over the same 9.6 x 6.84 box.
    m_camera.m_viewport = eViewport{0, 0, 640, 456};
    mOCS pose = mOCS::Identity();
    pose.right = mVec3(1.0f, 0.0f, 0.0f);
    pose.forward = mVec3(0.0f, 0.0f, -1.0f);
    pose.up = mVec3(0.0f, 1.0f, 0.0f);
    m_camera.m_cameraToWorld = pose;
    mFrustum frustum;
    frustum.SetOrtho(0.1f, 100.0f, -4.8f, 4.8f, 3.42f, -3.42f);
    m_camera.SetFrustum(frustum);

    eReflectionModelMtl material(nullptr);
    material.m_textures[0] = cHandleT<eTexture>(textures[0]);
    material.m_textures[1] = cHandleT<eTexture>(textures[1]);
    material.m_nProjectionMode = 1;
    material.m_nLayerBlend = 0;
    material.Apply(&m_camera, nullptr);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0.0f, 0.0f, -10.0f);
    material.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
    DrawDome(1.0f);
    EXPECT_GOLDEN_FRAME("reflection_planar_projected");
}

} // namespace
