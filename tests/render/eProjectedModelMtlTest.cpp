#include "render/eProjectedModelMtl.h"

#include "core/cEndian.h"
#include "core/cManager.h"
#include "core/cWriteBlock.h"
#include "math/mMatrix4.h"
#include "render/eOnePassModelMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/fixtures/TextureEncoder.h"
#include "tests/render/ModelMtlFixture.h"
#include "world/e3WayLight.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

// (p, 1) times a row-vector matrix, all four columns.
void Map(mMatrix4 const& m, mVec3 const& p, float out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}

// A matrix whose every element differs: 0.1 x (4 i + j + 1), sign by j.
mMatrix4 Distinct(float fBias)
{
    mMatrix4 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = (j % 2 ? -0.1f : 0.1f) * float(4 * i + j + 1) + fBias;
    return m;
}

// A texture of the software pipeline applied as texture maps are (a colour
// texture without an alpha texture), so that the second one combines by the
// second-pass mode: a 16 x 16 RGB565 image, repeating, sampled nearest.
class ProjectorTexture : public eTexture {
public:
    static constexpr unsigned int s_nTypeId = 867;
    C_TYPE(ProjectorTexture)
    explicit ProjectorTexture(cBase* pOwner) : eTexture(pOwner) {}
    void SetImage(GXColor (*pTexel)(uint32_t x, uint32_t y))
    {
        m_bytes = texture_encoder::Encode(GX_TF_RGB565, 16, 16, pTexel);
        GXInitTexObj(&m_obj, m_bytes.data(), 16, 16, GX_TF_RGB565, GX_REPEAT, GX_REPEAT, GX_FALSE);
        GXInitTexObjLOD(&m_obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    }
    void Apply(int nSlot, eCamera const*, eWorld const*) const override
    {
        eVideoPlatform::SetTevStages(nSlot, &m_obj, nullptr);
    }

private:
    std::vector<uint8_t> m_bytes;
    GXTexObj m_obj{};
};

C_TYPE_DEFINE(ProjectorTexture, eTexture, .m_nTypeId = ProjectorTexture::s_nTypeId);

class ProjectedModelMtlTest : public ModelMtlTest {
protected:
    eProjectedModelMtl* NewMaterial() { return new (&m_pool) eProjectedModelMtl(nullptr); }
};

TEST(ProjectedModelMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eProjectedModelMtl::Type()->GetTypeId(), 94u);
    EXPECT_EQ(eProjectedModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_NE(eProjectedModelMtl::Type()->GetNewFunc(), nullptr);
    eProjectedModelMtl material(nullptr);
    EXPECT_EQ(material.m_nBlendMode, eMaterial::BLEND_ALPHA);
    EXPECT_EQ(material.m_nModeFlags, 0);
    EXPECT_EQ(material.m_color.GetValue(), 0xFFFFFFFFu);
}

// Second-pass mode 3 and GX_EQUAL, with the mode bits still turning depth
// writes and the test off: with bit 4 the equal compare no longer holds the
// projection to the surface.
TEST_F(ProjectedModelMtlTest, ApplyComparesEqualAndMultipliesTheTextures)
{
    struct Case {
        uint8_t nModeFlags;
        bool bDepthWrite, bDepthTest;
    } const cases[] = {{0x00, true, true}, {0x08, false, true}, {0x10, true, false}, {0x18, false, false}};
    ModelMtlTestTexture* pProjected = Texture(1);
    ModelMtlTestTexture* pClip = Texture(2);
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.nModeFlags));
        Restart();
        eProjectedModelMtl material(nullptr);
        material.m_nModeFlags = c.nModeFlags;
        material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
        material.m_textures[0] = cHandleT<eTexture>(pProjected);
        material.m_textures[1] = cHandleT<eTexture>(pClip);
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
        EXPECT_EQ(rs.secondPassBlendMode, eVideoPlatform::SECOND_PASS_MODULATE);
        EXPECT_EQ(rs.depthCompare, GX_EQUAL);
        EXPECT_EQ(rs.bDepthWrite != 0, c.bDepthWrite);
        EXPECT_EQ(rs.bDepthTest != 0, c.bDepthTest);
        EXPECT_EQ(GXHostGetState().zMode[0] != 0, c.bDepthTest);
        EXPECT_EQ(GXHostGetState().zMode[1], static_cast<uint32_t>(GX_EQUAL));
        EXPECT_EQ(ModelMtlTestTexture::s_applied,
                  (std::vector<std::pair<eTexture const*, int>>{{pProjected, 0}, {pClip, 1}}));
        EXPECT_EQ(rs.cullMode, GX_CULL_FRONT);
    }
}

TEST_F(ProjectedModelMtlTest, AnEmptyOrStaleClipHandleLeavesTheProjectedTextureAlone)
{
    ModelMtlTestTexture* pProjected = Texture(1);
    for (uint32_t nClipHandle : {0u, 0x00CC0001u}) {
        SCOPED_TRACE(nClipHandle);
        Restart();
        eProjectedModelMtl material(nullptr);
        material.m_textures[0] = cHandleT<eTexture>(pProjected);
        material.m_textures[1].m_nHandle = nClipHandle;
        material.Apply(&m_camera, nullptr);
        EXPECT_EQ(ModelMtlTestTexture::s_applied, (std::vector<std::pair<eTexture const*, int>>{{pProjected, 0}}));
        EXPECT_EQ(eVideoPlatform::s_rstate.pTextures[1], nullptr);
    }
}

// T0 = S x projection and T1 = S x clip, S the model frame with its axes
// scaled: a model-space point maps as if placed in the world first, then
// projected.
TEST_F(ProjectedModelMtlTest, ApplyDynamicLoadsTheProjectionOfTheScaledModel)
{
    mMatrix4 const projection = Distinct(0.0f);
    mMatrix4 const clip = Distinct(0.25f);
    eVideoPlatform::SetTextureProjectionMatrix(projection);
    eVideoPlatform::SetTextureClipMatrix(clip);
    mOCS frame = mOCS::Identity();
    frame.SetHPR(20.0f, 30.0f, 40.0f);
    frame.position = mVec3(3.0f, -2.0f, 7.0f);
    float const fScale = 0.25f;

    eProjectedModelMtl material(nullptr);
    material.ApplyDynamic(Record(), frame, fScale, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));

    eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
    EXPECT_EQ(rs.texMatrixId[0], static_cast<uint32_t>(GX_TEXMTX0));
    EXPECT_EQ(rs.texMatrixId[1], static_cast<uint32_t>(GX_TEXMTX1));
    std::vector<std::vector<double>> const loads = Args("GXLoadTexMtxImm");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].back(), double(GX_MTX3x4));
    EXPECT_EQ(loads[1].back(), double(GX_MTX3x4));
    for (mVec3 const& p : {mVec3(0, 0, 0), mVec3(1, 0, 0), mVec3(0, 1, 0), mVec3(0, 0, 1), mVec3(-5, 3, 2)}) {
        mVec3 const world(frame.position.x + fScale * (p.x * frame.right.x + p.y * frame.forward.x + p.z * frame.up.x),
                          frame.position.y + fScale * (p.x * frame.right.y + p.y * frame.forward.y + p.z * frame.up.y),
                          frame.position.z + fScale * (p.x * frame.right.z + p.y * frame.forward.z + p.z * frame.up.z));
        for (int n = 0; n < 2; ++n) {
            float expected[4], got[4];
            Map(n == 0 ? projection : clip, world, expected);
            Map(rs.texMatrix[n], p, got);
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(got[j], expected[j], 1e-4f) << "matrix " << n << " column " << j;
        }
    }
}

// Lit whatever the draw flags say, with a white ambient and a light 0 that
// adds nothing, whatever the light colour and the scene's lights; the
// material colour still fades.
TEST_F(ProjectedModelMtlTest, ApplyDynamicLightsAtFullBrightness)
{
    e3WayLight scene(nullptr);
    for (int i = 0; i < 3; ++i) {
        scene.m_nColors[i] = 0xFFC08040u;
        scene.m_vectors[i] = mVec3(10.0f * float(i), 100.0f, 100.0f);
    }
    cManager::Set3WayLight(&scene);
    for (uint32_t nLight : {0xFF000000u, 0xFFFFFFFFu, 0xFF336699u}) {
        SCOPED_TRACE(nLight);
        Restart();
        eVideoPlatform::SetAmbientColorDL(eColor(0x10101010u));
        eProjectedModelMtl material(nullptr);
        material.m_color = eColor(0xFF804020u);
        material.ApplyDynamic(Record(0.5f), mOCS::Identity(), 1.0f, 0, eColor(nLight));
        GXHostState const& state = GXHostGetState();
        EXPECT_EQ(eVideoPlatform::s_rstate.bLighting, 1);
        EXPECT_EQ(state.chanCtrl[GX_COLOR0][0], 1u);
        EXPECT_EQ(eVideoPlatform::s_rstate.ambientColor.GetValue(), 0xFFFFFFFFu);
        EXPECT_EQ((std::vector<int>{state.chanAmb[0].r, state.chanAmb[0].g, state.chanAmb[0].b, state.chanAmb[0].a}),
                  (std::vector<int>{255, 255, 255, 255}));
        GXColor const light0 = state.lights[0].color;
        EXPECT_EQ((std::vector<int>{light0.r, light0.g, light0.b, light0.a}), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetValue(), 0x7F804020u);
        GXColor const light1 = state.lights[1].color;
        EXPECT_EQ((std::vector<int>{light1.r, light1.g, light1.b}), (std::vector<int>{0xC0, 0x80, 0x40}))
            << "the scene's other lights stay loaded";
    }
    cManager::Set3WayLight(nullptr);
}

// After the model material's block: the two texture handles, against bytes
// spelled out here.
TEST_F(ProjectedModelMtlTest, BlockLayout)
{
    eProjectedModelMtl material(nullptr);
    material.m_textures[2] = cHandleT<eTexture>(Texture(3));
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 1u);
    uint32_t const nInnerEnd = Load32(bytes, kModelMtlAt + 4);
    FileBytes const tail(bytes.begin() + nInnerEnd + 4, bytes.begin() + nInnerEnd + 4 + 12);
    FileBytes const expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // texture handles 0 and 1; the third is not stored
        0xBE, 0xBE, 0xBE, 0xBE,
    };
    EXPECT_EQ(tail, expected);
}

TEST_F(ProjectedModelMtlTest, WrittenAndReadBackOrRefused)
{
    ModelMtlTestTexture* textures[2] = {Texture(1), Texture(2)};
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        eProjectedModelMtl source(nullptr);
        FillModelMtl(source);
        for (int i = 0; i < 2; ++i)
            source.m_textures[i] = cHandleT<eTexture>(textures[i]);
        Owned<eProjectedModelMtl> pTarget(NewMaterial());
        pTarget->m_textures[1] = cHandleT<eTexture>(textures[0]);
        ASSERT_TRUE(RoundTrip(source, *pTarget, bPlatform));
        ExpectSameModelMtl(source, *pTarget);
        EXPECT_EQ(pTarget->m_textures[0].Get(), textures[0]);
        EXPECT_EQ(pTarget->m_textures[1].Get(), textures[1]);
    }
    eProjectedModelMtl source(nullptr);
    FileBytes version2 = Write([&](cFile& file) { source.Write(file); });
    Store32(version2, kOuterVersionAt, 2);
    Owned<eProjectedModelMtl> pTarget(NewMaterial());
    pTarget->m_nBlendMode = 3;
    EXPECT_FALSE(Read(version2, *pTarget));
    EXPECT_EQ(pTarget->m_nBlendMode, 3);
}

TEST_F(ProjectedModelMtlTest, CopyTakesTheModelMaterialPart)
{
    Owned<eProjectedModelMtl> pSource(NewMaterial());
    FillModelMtl(*pSource);
    pSource->m_textures[1] = cHandleT<eTexture>(Texture(2));
    Owned<eProjectedModelMtl> pCopy(static_cast<eProjectedModelMtl*>(pSource->Copy(&m_pool, nullptr)));
    ASSERT_NE(pCopy, nullptr);
    ExpectSameModelMtl(*pSource, *pCopy);
    EXPECT_EQ(pCopy->m_textures[1].Get(), pSource->m_textures[1].Get());

    eOnePassModelMtl other(nullptr);
    pCopy->AssignCopy(&other);
    EXPECT_EQ(pCopy->m_nBlendMode, eMaterial::BLEND_ADDITIVE) << "another class is refused";
}

// A projector straight down the view over two textured domes: its disc,
// faded across by the clip ramp, is added onto the left dome, drawn again
// where it stands; on the right the same draw half a unit nearer than the
// dome in the frame is refused by the equal depth compare and adds nothing.
TEST_F(ProjectedModelMtlTest, GoldenFrameProjectorOnTheSurfaceOnly)
{
    auto const frameTexture = [&](uint32_t nId, GXColor (*pTexel)(uint32_t, uint32_t)) {
        auto* pTexture = static_cast<ProjectorTexture*>(
            m_pFactory->CreateObject(ProjectorTexture::Type(), cGUID(0x50520000 + nId, 5), false, 0, true));
        pTexture->SetImage(pTexel);
        return pTexture;
    };
    ProjectorTexture* pChecker = frameTexture(1, [](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) & 1) ? GXColor{90, 90, 110, 255} : GXColor{40, 60, 40, 255};
    });
    ProjectorTexture* pDisc = frameTexture(2, [](uint32_t x, uint32_t y) {
        float const dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        float const r2 = dx * dx + dy * dy;
        return r2 < 20.0f ? GXColor{255, 230, 120, 255}
            : r2 < 42.0f  ? GXColor{200, 40, 40, 255}
                          : GXColor{0, 0, 0, 255};
    });
    ProjectorTexture* pRamp = frameTexture(3, [](uint32_t x, uint32_t) {
        uint8_t const n = static_cast<uint8_t>(255 * x / 15);
        return GXColor{n, n, n, 255};
    });

    BeginFrame(0xFF101820);
    eOnePassModelMtl surface(nullptr);
    surface.m_textures[0] = cHandleT<eTexture>(pChecker);
    eMaterial::Select(&surface, &m_camera, nullptr);
    mOCS frame = mOCS::Identity();
    for (float x : {-2.2f, 2.2f}) {
        frame.position = mVec3(x, 0.0f, -10.0f);
        surface.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
        DrawDome(2.0f);
    }

    // The projector: world x and y over a 4 x 4 square centred on each
    // dome to the disc's coordinates; the clip ramp along x over twice that.
    mMatrix4 projection{{{0.25f, 0, 0, 0}, {0, -0.25f, 0, 0}, {0, 0, 0, 0}, {0.55f + 0.5f, 0.5f, 1.0f, 0}}};
    mMatrix4 clip{{{0.125f, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.275f + 0.5f, 0.5f, 1.0f, 0}}};
    eVideoPlatform::SetTextureProjectionMatrix(projection);
    eVideoPlatform::SetTextureClipMatrix(clip);
    eProjectedModelMtl projector(nullptr);
    projector.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    projector.m_nModeFlags = eGeomMtl::MODE_NO_DEPTH_WRITE;
    projector.m_textures[0] = cHandleT<eTexture>(pDisc);
    projector.m_textures[1] = cHandleT<eTexture>(pRamp);
    // The projecting code routes the coordinates before its queue is drawn,
    // and the queue turns blending on for a blending material.
    eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
    eVideoPlatform::SetTextureMatrixType(1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1);
    eVideoPlatform::SetAlphaBlendEnable(true);
    eMaterial::Select(&projector, &m_camera, nullptr);
    for (float z : {-10.0f, -9.5f}) {
        frame.position = mVec3(z == -10.0f ? -2.2f : 2.2f, 0.0f, z);
        projector.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
        DrawDome(2.0f);
    }
    eMaterial::Select(nullptr, nullptr, nullptr);
    eVideoPlatform::SetAlphaBlendEnable(false);
    EXPECT_GOLDEN_FRAME("projector_on_the_surface_only");
}

} // namespace
