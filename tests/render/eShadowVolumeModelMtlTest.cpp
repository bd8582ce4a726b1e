#include "render/eShadowVolumeModelMtl.h"

#include "core/cEndian.h"
#include "render/eOnePassModelMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

class ShadowVolumeModelMtlTest : public ModelMtlTest {
protected:
    void TearDown() override
    {
        eVideoPlatform::s_nCurStencilState = 0;
        ModelMtlTest::TearDown();
    }
};

TEST(ShadowVolumeModelMtlType, RegistrationAndNewDefaults)
{
    EXPECT_EQ(eShadowVolumeModelMtl::Type()->GetTypeId(), 531u);
    EXPECT_EQ(eShadowVolumeModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_EQ(eExtrudedShadowVolumeModelMtl::Type()->GetTypeId(), 92u);
    EXPECT_EQ(eExtrudedShadowVolumeModelMtl::Type()->GetParentType(), eShadowVolumeModelMtl::Type());
    cDynamicMemPool pool("ShadowVolumeNew", 64 * 1024, 0);
    for (cType const* pType : {eShadowVolumeModelMtl::Type(), eExtrudedShadowVolumeModelMtl::Type()}) {
        ASSERT_NE(pType->GetNewFunc(), nullptr);
        Owned<cBase> pObject(pType->GetNewFunc()(&pool, nullptr));
        auto const* pMaterial = dcast<eShadowVolumeModelMtl const*>(pObject.get());
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetType(), pType);
        EXPECT_EQ(pMaterial->m_nModeFlags, 0x4A);
        EXPECT_EQ(pMaterial->m_nDrawLayer, 4);
        EXPECT_EQ(pMaterial->m_nBinMask, 1) << "bit 0x40 comes only with a read";
        EXPECT_TRUE(pMaterial->m_bFrontFaces);
        EXPECT_TRUE(pMaterial->m_bEarlyLayer);
    }
}

// Whatever the geometry material's part stored (draw layer 2, flags 0 or
// others), a read gives flags 0x4A, the stored bin mask plus 0x40, and layer
// 4 or 5 by the early-layer byte; both classes, and a platform block after
// the fields.
TEST_F(ShadowVolumeModelMtlTest, ReadOverridesFlagsBinMaskAndLayer)
{
    struct Case {
        bool bExtruded, bEarly, bFront, bPlatform;
        uint8_t nStoredFlags, nStoredBins;
    } const cases[] = {
        {false, true, true, false, 0x00, 0x01},
        {false, false, false, true, 0x19, 0x11},
        {true, true, false, false, 0x00, 0x40},
        {true, false, true, false, 0xFF, 0x80},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bExtruded << c.bEarly << c.bFront << c.bPlatform);
        auto const make = [&]() -> Owned<eShadowVolumeModelMtl> {
            if (c.bExtruded)
                return Owned<eShadowVolumeModelMtl>(new (&m_pool) eExtrudedShadowVolumeModelMtl(nullptr));
            return Owned<eShadowVolumeModelMtl>(new (&m_pool) eShadowVolumeModelMtl(nullptr));
        };
        Owned<eShadowVolumeModelMtl> pSource = make(), pTarget = make();
        pSource->m_nModeFlags = c.nStoredFlags;
        pSource->m_nBinMask = c.nStoredBins;
        pSource->m_nDrawLayer = 2;
        pSource->m_color = eColor(0x40102030u);
        pSource->m_bEarlyLayer = c.bEarly;
        pSource->m_bFrontFaces = c.bFront;
        pTarget->m_bFrontFaces = !c.bFront;
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, c.bPlatform));
        EXPECT_EQ(pTarget->m_nModeFlags, 0x4A);
        EXPECT_EQ(pTarget->m_nBinMask, c.nStoredBins | 0x40);
        EXPECT_EQ(pTarget->m_nDrawLayer, c.bEarly ? 4 : 5);
        EXPECT_EQ(pTarget->m_bFrontFaces, c.bFront);
        EXPECT_EQ(pTarget->m_bEarlyLayer, c.bEarly);
        EXPECT_EQ(pTarget->m_color.GetValue(), 0x40102030u);
    }
}

// The two flag bytes after the model material's block, against bytes
// spelled out here; the extruded block holds exactly the parent's block. A
// non-zero byte reads as true.
TEST_F(ShadowVolumeModelMtlTest, BlockLayout)
{
    eShadowVolumeModelMtl material(nullptr);
    material.m_bFrontFaces = false;
    FileBytes bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 2u);
    size_t const nFlags = Load32(bytes, kModelMtlAt + 4) + 4;
    EXPECT_EQ(FileBytes(bytes.begin() + ptrdiff_t(nFlags), bytes.begin() + ptrdiff_t(nFlags) + 2),
              (FileBytes{0x00, 0x01}));
    EXPECT_EQ(Load32(bytes, 12), nFlags + 2 + ((4 - (nFlags + 2) % 4) % 4)) << "the block ends there";
    bytes[nFlags] = 0x7F;
    bytes[nFlags + 1] = 0x00;
    eShadowVolumeModelMtl read(nullptr);
    ASSERT_TRUE(Read(bytes, read));
    EXPECT_TRUE(read.m_bFrontFaces);
    EXPECT_FALSE(read.m_bEarlyLayer);
    EXPECT_EQ(read.m_nDrawLayer, 5);

    eExtrudedShadowVolumeModelMtl extruded(nullptr);
    FileBytes const outer = Write([&](cFile& file) { extruded.Write(file); });
    EXPECT_EQ(Load32(outer, kOuterVersionAt), 1u);
    EXPECT_EQ(Load32(outer, kModelMtlAt), kBlockBeginMarker);
    EXPECT_EQ(Load32(outer, kModelMtlAt + 8), 2u) << "the parent's block inside";
}

// Another version, of either block, is refused at its end and overrides
// nothing.
TEST_F(ShadowVolumeModelMtlTest, RefusedBlocks)
{
    eShadowVolumeModelMtl volume(nullptr);
    FileBytes wrongVolume = Write([&](cFile& file) { volume.Write(file); });
    Store32(wrongVolume, kOuterVersionAt, 1);
    eExtrudedShadowVolumeModelMtl extruded(nullptr);
    FileBytes const goodExtruded = Write([&](cFile& file) { extruded.Write(file); });
    FileBytes wrongOuter = goodExtruded;
    Store32(wrongOuter, kOuterVersionAt, 2);
    FileBytes wrongInner = goodExtruded;
    Store32(wrongInner, kModelMtlAt + 8, 1);

    eShadowVolumeModelMtl target(nullptr);
    target.m_nBinMask = 0x01;
    EXPECT_FALSE(Read(wrongVolume, target));
    EXPECT_EQ(target.m_nBinMask, 0x01);
    for (FileBytes const* pBytes : {&wrongOuter, &wrongInner}) {
        eExtrudedShadowVolumeModelMtl read(nullptr);
        EXPECT_FALSE(Read(*pBytes, read));
        EXPECT_EQ(read.m_nBinMask, 0x01);
    }
    eExtrudedShadowVolumeModelMtl read(nullptr);
    EXPECT_TRUE(Read(goodExtruded, read));
}

// Apply in its order: the stencil pass opened, blend, GX_GREATER without
// writes, the face choice, no textures, lighting off, white ambient; a
// mirrored view swaps the faces. Unapply closes the request and draws both
// faces; the running pass stays open.
TEST_F(ShadowVolumeModelMtlTest, ApplyAndUnapply)
{
    using P = eVideoPlatform;
    for (bool bFront : {true, false}) {
        for (bool bMirrored : {false, true}) {
            SCOPED_TRACE(testing::Message() << bFront << bMirrored);
            Restart();
            P::s_nCurStencilState = 0;
            P::s_bFlipBFCMode = bMirrored;
            P::SetTextures(Texture(1), nullptr, &m_camera, nullptr);
            P::EnableLighting(true);
            GXHostClearRecord();
            eShadowVolumeModelMtl material(nullptr);
            material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
            material.m_bFrontFaces = bFront;
            material.Apply(&m_camera, nullptr);
            EXPECT_EQ(P::s_nCurStencilState, 1);
            P::eRenderState const& rs = P::s_rstate;
            EXPECT_EQ(rs.nBlendMode, eMaterial::BLEND_ADDITIVE);
            EXPECT_FALSE(rs.bDepthWrite);
            EXPECT_TRUE(rs.bDepthTest);
            EXPECT_EQ(rs.depthCompare, GX_GREATER);
            EXPECT_EQ(rs.cullMode, bFront ? GX_CULL_FRONT : GX_CULL_BACK);
            auto const cull = Args("GXSetCullMode");
            ASSERT_FALSE(cull.empty());
            EXPECT_EQ(cull.back()[0], double((bFront != bMirrored) ? GX_CULL_FRONT : GX_CULL_BACK));
            EXPECT_EQ(rs.pTextures[0], nullptr);
            auto const stages = Args("GXSetNumTevStages");
            ASSERT_FALSE(stages.empty());
            EXPECT_EQ(stages.back()[0], 1.0) << "one stage passing the rasterised colour";
            EXPECT_FALSE(rs.bLighting);
            EXPECT_EQ(rs.light0Color.GetValue(), 0xFFFFFFFFu);

            // A second volume in the pass neither saves nor clears again.
            GXHostClearRecord();
            material.Apply(&m_camera, nullptr);
            EXPECT_TRUE(Args("GXCopyTex").empty());

            material.Unapply();
            EXPECT_EQ(P::s_nCurStencilState, 1);
            EXPECT_EQ(rs.cullMode, GX_CULL_NONE);
            P::s_bFlipBFCMode = false;
        }
    }
}

// Per draw: the frame as it is (never moved to the camera, even for
// geometry that travels with it) with the geometry's per-axis scale, only
// with DRAW_LOAD_TRANSFORM; the material colour faded by the opacity; the
// light colour, lighting, alpha test and ambient untouched.
TEST_F(ShadowVolumeModelMtlTest, ApplyDynamicLoadsTheFrameAsItIs)
{
    using P = eVideoPlatform;
    m_camera.m_cameraToWorld.position = mVec3(50.0f, 60.0f, 70.0f);
    m_geom.m_nGeomFlags = eGeom::FLAG_WITH_CAMERA | eGeom::FLAG_SCALE_Y;
    m_geom.m_fScale = 3.0f;
    eShadowVolumeModelMtl material(nullptr);
    material.m_color = eColor(0xFF203040u);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(1.0f, 2.0f, 3.0f);

    P::SetAlphaRef(true, 10);
    P::EnableLighting(true);
    P::SetAmbientColorVC(eColor(0x11111111u));
    P::s_rstate.viewMatrix = mMatrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    GXHostClearRecord();
    material.ApplyDynamic(Record(0.5f), frame, 0.5f, eModelMtl::DRAW_LOAD_TRANSFORM | eModelMtl::DRAW_LIT,
                          eColor(0xFFFFFFFFu));
    auto const loads = Args("GXLoadPosMtxImm");
    ASSERT_EQ(loads.size(), 1u);
    // The kit's matrix is 3 x 4, column-vector form (the view is the
    // identity): the translation is the last column, the scale on the
    // diagonal.
    float const(&m)[3][4] = GXHostGetState().posMtx[0];
    EXPECT_EQ(m[0][0], 0.5f);
    EXPECT_EQ(m[1][1], 1.5f);
    EXPECT_EQ(m[2][2], 0.5f);
    EXPECT_EQ((std::vector<float>{m[0][3], m[1][3], m[2][3]}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(P::s_rstate.materialColor.GetValue(), 0x7F203040u);
    EXPECT_TRUE(P::s_rstate.bAlphaTest);
    EXPECT_TRUE(P::s_rstate.bLighting);
    EXPECT_EQ(P::s_rstate.light0Color.GetValue(), 0x11111111u);

    GXHostClearRecord();
    material.ApplyDynamic(Record(1.0f), frame, 0.5f, 0, eColor(0xFFFFFFFFu));
    EXPECT_TRUE(Args("GXLoadPosMtxImm").empty()) << "the previous transform stays";
    EXPECT_EQ(P::s_rstate.materialColor.GetValue(), 0xFF203040u);
}

TEST_F(ShadowVolumeModelMtlTest, CopiesTakeTheFlagsAndCheckTheClass)
{
    eExtrudedShadowVolumeModelMtl source(nullptr);
    FillModelMtl(source);
    source.m_bFrontFaces = false;
    source.m_bEarlyLayer = false;
    eExtrudedShadowVolumeModelMtl copy(nullptr);
    copy.AssignCopy(&source);
    ExpectSameModelMtl(source, copy);
    EXPECT_FALSE(copy.m_bFrontFaces);
    EXPECT_FALSE(copy.m_bEarlyLayer);

    eShadowVolumeModelMtl parent(nullptr);
    parent.AssignCopy(&source);
    EXPECT_FALSE(parent.m_bFrontFaces) << "a subclass is a valid source";
    eExtrudedShadowVolumeModelMtl extruded(nullptr);
    extruded.AssignCopy(&parent);
    EXPECT_TRUE(extruded.m_bFrontFaces) << "the parent is not";
    eOnePassModelMtl other(nullptr);
    parent.m_bEarlyLayer = true;
    parent.AssignCopy(&other);
    EXPECT_TRUE(parent.m_bEarlyLayer);
}

// A box of half extents h about c, each face clockwise seen from outside
// (the pipeline's front faces).
void DrawBox(mVec3 const& c, mVec3 const& h)
{
    static constexpr int kFaces[6][4] = {{1, 3, 2, 0}, {6, 7, 5, 4}, {4, 5, 1, 0},
                                         {3, 7, 6, 2}, {2, 6, 4, 0}, {5, 7, 3, 1}};
    auto const corner = [&](int n) {
        return mVec3(c.x + ((n & 1) ? h.x : -h.x), c.y + ((n & 2) ? h.y : -h.y), c.z + ((n & 4) ? h.z : -h.z));
    };
    GXBegin(GX_QUADS, GX_VTXFMT7, 24);
    for (auto const& face : kFaces)
        for (int n : face) {
            mVec3 const p = corner(n);
            GXPosition3f32(p.x, p.y, p.z);
            GXNormal3f32(0.0f, 0.0f, 1.0f);
            GXColor4u8(255, 128, 32, 255);
            GXTexCoord2f32(0.0f, 0.0f);
        }
    GXEnd();
}

// A stencil shadow volume: the dome is drawn with depth; the volume's
// material then saves the frame and clears colour and alpha, and the
// volume (a slab through the dome, reaching far behind it) draws its back
// faces only where they lie behind the dome's surface: the emulated stencil
// shows the slab's shape cut out by the dome and nothing outside it.
TEST_F(ShadowVolumeModelMtlTest, GoldenFrameStencilShadowVolume)
{
    auto* pTexture = FrameTexture(0x53560010, [](uint32_t x, uint32_t) {
        return GXColor{uint8_t(16 * x), 90, 40, 255};
    });
    BeginFrame(0xFF304050);
    eOnePassModelMtl scene(nullptr);
    scene.m_nModeFlags = 0;
    scene.m_textures[0] = cHandleT<eTexture>(pTexture);
    scene.Apply(&m_camera, nullptr);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0.0f, 0.0f, -10.0f);
    scene.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
    DrawDome(1.0f);
    scene.Unapply();
    // What a lit model left: the ambient register white, which the volume's
    // unlit vertex colours are multiplied by.
    eVideoPlatform::SetAmbientColorDL(eColor(0xFFFFFFFFu));

    eShadowVolumeModelMtl volume(nullptr);
    volume.Apply(&m_camera, nullptr);
    ASSERT_EQ(eVideoPlatform::s_nCurStencilState, 1);
    volume.ApplyDynamic(Record(), mOCS::Identity(), 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
    DrawBox(mVec3(1.0f, 0.5f, -20.0f), mVec3(1.2f, 3.0f, 15.0f));
    volume.Unapply();
    EXPECT_GOLDEN_FRAME("shadow_volume_stencil");
}

} // namespace
