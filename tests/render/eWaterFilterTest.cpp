// The water and sprite filters: their blocks, the material families they
// accept and the water grid's heights and Fresnel colours at the vertex.
#include "render/eWaterFilter.h"

#include "platform/eVideo.h"
#include "render/eGeomTrailMtl.h"
#include "render/eParticleSystemMtl.h"
#include "render/eProjectedDynamicMtl.h"
#include "render/eReflectionTexture.h"
#include "render/eSpriteFilter.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/DerivedTextureFixture.h"
#include "tests/render/RenderTestObjects.h"

#include <vector>

namespace {

using WaterFilterTest = DerivedTextureTest;

TEST_F(WaterFilterTest, FresnelColourWord)
{
    eWaterFilter filter(nullptr);
    EXPECT_EQ(filter.GetFresnelColor(-1.0f), 0xFFFFFFFFu) << "straight below";
    EXPECT_EQ(filter.GetFresnelColor(0.0f), 0x00FFFFFFu) << "edge-on";
    filter.m_fFresnelExponent = 2.0f;
    EXPECT_EQ(filter.GetFresnelColor(-0.5f), 0x3FFFFFFFu) << "255 x 0.25, truncated";
}

// The grid lies at the first material's reflection plane; its vertices
// carry the Fresnel term as their red byte (green, blue, alpha 255), drawn
// twice.
TEST_F(WaterFilterTest, GridHeightAndVertexColours)
{
    eRenderTarget output(nullptr), mirrorTarget(nullptr);
    Target(output, 32, 32, 1);
    eStandardGeomTrailMtl first(nullptr), second(nullptr);
    Register(first, 2);
    Register(second, 3);
    eReflectionTexture reflection(nullptr);
    Register(reflection, 4);
    reflection.m_fPlaneOffset = 5.0f;
    struct Case {
        char const* pName;
        bool bReflection;
        float fEyeZ, fHeight;
        uint8_t nCentreRed;
    } const cases[] = {
        {"below the eye", false, 10.0f, 0.0f, 255},
        {"edge-on", false, 0.0f, 0.0f, 0},
        {"plane offset 5", true, 20.0f, 5.0f, 255},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        first.m_textures[0] = c.bReflection ? cHandleT<eTexture>(&reflection) : cHandleT<eTexture>();
        eWaterFilter filter(nullptr);
        filter.m_material1 = cHandleT<eMaterial>(&first);
        filter.m_material2 = cHandleT<eMaterial>(&second);
        mOCS pose = mOCS::Identity();
        pose.position.Set(3.0f, 4.0f, c.fEyeZ);
        m_camera.SetCameraToWorld(pose, true);
        GXHostClearRecord();
        filter.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
        std::vector<GXHostDraw const*> grids;
        for (GXHostDraw const& draw : GXHostGetDraws())
            if (draw.vertexCount == 4 * eWaterFilter::s_nQuads)
                grids.push_back(&draw);
        ASSERT_EQ(grids.size(), 2u);
        for (GXHostDraw const* pGrid : grids) {
            ASSERT_EQ(pGrid->vertices.size(), size_t(4 * eWaterFilter::s_nQuads));
            GXHostVertex const& centre = pGrid->vertices[0];
            EXPECT_EQ(centre.pos[0], 3.0f);
            EXPECT_EQ(centre.pos[1], 4.0f);
            EXPECT_EQ(centre.pos[2], c.fHeight);
            EXPECT_EQ(centre.clr[0], c.nCentreRed);
            for (GXHostVertex const& v : pGrid->vertices) {
                EXPECT_EQ(v.pos[2], c.fHeight);
                EXPECT_EQ(v.clr[1], 255);
                EXPECT_EQ(v.clr[2], 255);
                EXPECT_EQ(v.clr[3], 255);
                if (c.fEyeZ == c.fHeight) {
                    EXPECT_EQ(v.clr[0], 0);
                }
            }
        }
        EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
        EXPECT_FALSE(output.m_bSelected);
    }
}

// Without room for the quads nothing is drawn, and the closing step still
// runs: the output unselected, the camera's fog back, the draw queue's
// remembered state cleared.
TEST_F(WaterFilterTest, NoRoomDrawsNothingAndStillCloses)
{
    eRenderTarget output(nullptr);
    Target(output, 32, 32, 1);
    eStandardGeomTrailMtl first(nullptr), second(nullptr);
    Register(first, 2);
    Register(second, 3);
    eWaterFilter filter(nullptr);
    filter.m_material1 = cHandleT<eMaterial>(&first);
    filter.m_material2 = cHandleT<eMaterial>(&second);
    eCameraBins::s_nLastSortFlags = 7;
    eCameraBins::s_pLastVertexShader = reinterpret_cast<eVertexShader const*>(&filter);
    FillDisplayList();
    GXHostClearRecord();
    filter.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
    EXPECT_TRUE(GXHostGetDraws().empty());
    EXPECT_FALSE(output.m_bSelected);
    EXPECT_EQ(output.m_nSelectHandle, output.GetHandle());
    EXPECT_EQ(eVideoPlatform::s_rstate.pFogCamera, &m_camera);
    EXPECT_EQ(eCameraBins::s_nLastSortFlags, 0xFFFFu);
    EXPECT_EQ(eCameraBins::s_pLastVertexShader, nullptr);
}

// A golden frame of the water seen from 10 above it, looking down 30
// degrees: untextured trail materials leave the vertex colour, white (the
// Fresnel term 255 in red) below the eye fading to cyan (red 0) towards the
// horizon, which lies at the top edge; above it the clear black.
TEST_F(WaterFilterTest, GoldenFrame)
{
    eRenderTarget output(nullptr);
    Target(output, 128, 96, 1);
    eStandardGeomTrailMtl first(nullptr), second(nullptr);
    Register(first, 2);
    Register(second, 3);
    eWaterFilter filter(nullptr);
    filter.m_material1 = cHandleT<eMaterial>(&first);
    filter.m_material2 = cHandleT<eMaterial>(&second);
    mOCS pose = mOCS::Identity();
    pose.SetHP(0.0f, -30.0f);
    pose.position.Set(0.0f, 0.0f, 10.0f);
    m_camera.SetCameraToWorld(pose, true);
    // The frame's camera is current when its textures are applied.
    eVideo::SetCamera(m_camera);
    filter.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
    Show(output);
    EXPECT_GOLDEN_FRAME("water_below_the_eye");
}

// The water filter takes materials whose per-draw set-up is (camera,
// frame, scale, opacity), trail and particle materials, in either pass; any
// other, a sprite material too, counts as missing and nothing is drawn, as
// for a sprite filter given a geometry material.
TEST_F(WaterFilterTest, OnlyMaterialsOfTheWaterFamiliesDraw)
{
    eRenderTarget output(nullptr);
    Target(output, 32, 32, 1);
    eStandardGeomTrailMtl trail(nullptr);
    Register(trail, 2);
    eStandardParticleSystemMtl particle(nullptr);
    Register(particle, 3);
    eStandardSpriteMtl spriteMaterial(nullptr);
    Register(spriteMaterial, 4);
    TestGeomMtl other(nullptr);
    Register(other, 5);
    eProjectedDynamicMtl projected(nullptr);
    Register(projected, 6);
    struct Case {
        char const* pName;
        eMaterial* pFirst;
        eMaterial* pSecond;
        bool bDraws;
    } const cases[] = {
        {"trail, particle", &trail, &particle, true},
        {"particle, trail", &particle, &trail, true},
        {"projected dynamic, trail", &projected, &trail, true},
        {"trail, geometry material", &trail, &other, false},
        {"sprite material, trail", &spriteMaterial, &trail, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        eMaterial::s_pLastMaterial = nullptr;
        eWaterFilter water(nullptr);
        water.m_material1 = cHandleT<eMaterial>(c.pFirst);
        water.m_material2 = cHandleT<eMaterial>(c.pSecond);
        output.m_nSelectHandle = 0;
        GXHostClearRecord();
        water.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
        size_t nGrids = 0;
        for (GXHostDraw const& draw : GXHostGetDraws())
            nGrids += draw.vertexCount == 4 * eWaterFilter::s_nQuads;
        EXPECT_EQ(nGrids, c.bDraws ? 2u : 0u);
        EXPECT_EQ(GXHostGetCalls().empty(), !c.bDraws);
        EXPECT_EQ(output.m_nSelectHandle, c.bDraws ? output.GetHandle() : 0u);
    }
    eMaterial::s_pLastMaterial = nullptr;

    eSpriteFilter sprite(nullptr);
    sprite.m_material = cHandleT<eMaterial>(&other);
    output.m_nSelectHandle = 0;
    GXHostClearRecord();
    sprite.Apply(cHandleT<eTexture>(&output), &m_camera, nullptr);
    EXPECT_TRUE(GXHostGetCalls().empty());
    EXPECT_EQ(output.m_nSelectHandle, 0u);
}

// Older blocks end early: the fields they lack keep their defaults.
TEST_F(WaterFilterTest, OldBlocksKeepTheDefaults)
{
    for (uint32_t nVersion : {1u, 5u}) {
        SCOPED_TRACE(nVersion);
        {
            cFile file;
            ASSERT_TRUE(file.Create("rt.txr"));
            cWriteBlock block(file, nVersion);
            eTextureFilter const& base = eSpriteFilter(nullptr);
            base.eTextureFilter::Write(file);
            block.Write(0xFFFFFFFFu);
            block.End();
            cWriteBlock sentinel(file, 9);
            sentinel.End();
            file.Close(true);
        }
        eSpriteFilter filter(nullptr);
        filter.m_bClear = true;
        filter.m_bWriteAlpha = true;
        filter.m_nClearColor = 5;
        bool bSentinel = false;
        EXPECT_EQ(ReadBack(filter, &bSentinel), nVersion == 1);
        EXPECT_TRUE(bSentinel);
        EXPECT_TRUE(filter.m_bClear) << "not in a version-1 block";
        EXPECT_TRUE(filter.m_bWriteAlpha);
        EXPECT_EQ(filter.m_nClearColor, 5u);
    }
    eWaterFilter water(nullptr);
    water.m_fFresnelBias = 0.5f;
    water.m_fFresnelOffset = 0.25f;
    eWaterFilter copy(nullptr);
    bool bSentinel = false;
    ASSERT_TRUE(RoundTrip(water, copy, &bSentinel));
    EXPECT_EQ(copy.m_fFresnelBias, 0.5f);
    EXPECT_EQ(copy.m_fFresnelOffset, 0.25f);
}

} // namespace
