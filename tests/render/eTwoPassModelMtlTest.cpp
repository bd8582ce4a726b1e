/*
 * Checks a model material that layers two textures: what it sets on the video platform, how it is
 * stored and read, and how it is copied. The drawing tests fill in a material's fields, call Apply
 * and sometimes ApplyDynamic, then look at eVideoPlatform::s_rstate and at the GX calls the host
 * recorded. That state is global and outlives a material, so the loops over drawing cases call
 * Restart before each one. The file tests write a material to bytes, compare or patch words at
 * computed offsets, and read the bytes into a fresh material. The last test draws a whole frame
 * and compares it with a stored picture.
 */
#include "render/eTwoPassModelMtl.h"

#include "core/cEndian.h"
#include "render/eOnePassModelMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/ModelMtlFixture.h"

#include <gtest/gtest.h>

namespace {

// Byte offsets into a written file. An 8-byte file header comes first, then the material's block:
// begin marker at 8, offset of its end marker at 12, version at 16. The nested block of the model
// material follows the version directly, so it begins at 20 and has its own end offset at 24.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;

class TwoPassModelMtlTest : public ModelMtlTest {
protected:
    // Allocates from the fixture's pool, so the tests that hold the result in Owned give the
    // memory back to m_pool; the copy test measures exactly that.
    eTwoPassModelMtl* NewMaterial() { return new (&m_pool) eTwoPassModelMtl(nullptr); }
    // Generators told apart by their matrices: the flip-book at 0.25 s is
    // cell (2, 0) of 4 x 2; the second has 2 columns, so cell (0, 1).
    static void MakeGenerators(eTwoPassModelMtl& material)
    {
        MakeFlipBook(material.m_texCoordGen0);
        MakeFlipBook(material.m_texCoordGen1);
        // Both flip-books stand at cell index 2. With 4 columns that is column 2, row 0; with 2
        // columns it wraps to column 0, row 1.
        material.m_texCoordGen1.m_nColumns = 2;
    }
};

// Pins the registered type and the values a material has before anything is read into it. The
// second colour starts as opaque white, which leaves a layer multiplied by it unchanged.
TEST(TwoPassModelMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eTwoPassModelMtl::Type()->GetTypeId(), 73u);
    EXPECT_EQ(eTwoPassModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_NE(eTwoPassModelMtl::Type()->GetNewFunc(), nullptr);
    eTwoPassModelMtl material(nullptr);
    EXPECT_EQ(material.m_nTexCoordMode, 0);
    EXPECT_EQ(material.m_nLayerBlend, 0);
    EXPECT_EQ(material.m_secondColor.GetValue(), 0xFFFFFFFFu);
    EXPECT_EQ(material.m_texCoordGen0.m_nMode, eTexCoordGen::MODE_ANIMATED);
    // The generators are members of the material and point back to it, so the constructor has to
    // set both owners.
    EXPECT_EQ(material.m_texCoordGen0.GetOwner(), &material);
    EXPECT_EQ(material.m_texCoordGen1.GetOwner(), &material);
}

// Each mode's routes of coordinates 0 and 1 and the generator matrices it
// loads; mode 3 sends coordinate 1 from the normals through GX_TEXMTX0 and
// loads nothing at Apply.
TEST_F(TwoPassModelMtlTest, TextureCoordinateRoutes)
{
    // The source and the matrix together identify a route. kFirst and kSphere share GX_TEXMTX0,
    // and only the source, texture coordinates or normals, tells them apart.
    struct Route {
        uint32_t nSource, nMatrix;
    };
    constexpr Route kUnchanged{GX_TG_TEX0, GX_IDENTITY};
    constexpr Route kFirst{GX_TG_TEX0, GX_TEXMTX0};
    constexpr Route kSecond{GX_TG_TEX0, GX_TEXMTX1};
    constexpr Route kSphere{GX_TG_NRM, GX_TEXMTX0};
    struct Case {
        int nMode;
        Route coord0, coord1;
        std::vector<double> loads;
    } const cases[] = {
        {0, kUnchanged, kSecond, {GX_TEXMTX1}},
        {1, kFirst, kUnchanged, {GX_TEXMTX0}},
        {2, kFirst, kSecond, {GX_TEXMTX0, GX_TEXMTX1}},
        {3, kUnchanged, kSphere, {}},
        {4, kUnchanged, kUnchanged, {}},
        {-2, kUnchanged, kUnchanged, {}},
    };
    // 150 units of engine time are the 0.25 s for which the flip-book cells were worked out. It
    // has to be set before Apply, which builds the generator matrices.
    eVideo::s_engineTime = 150;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nMode);
        Restart();
        eTwoPassModelMtl material(nullptr);
        MakeGenerators(material);
        material.m_nTexCoordMode = c.nMode;
        material.Apply(&m_camera, nullptr);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        Route const routes[2] = {c.coord0, c.coord1};
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(rs.texGenType[n], uint32_t(GX_TG_MTX2x4));
            EXPECT_EQ(rs.texGenSource[n], routes[n].nSource);
            EXPECT_EQ(rs.texGenMatrix[n], routes[n].nMatrix);
        }
        std::vector<double> loads;
        // The host records the matrix slot first and the matrix type second, as doubles, which is
        // why the expected loads are doubles too. The comparison covers order as well: mode 2 must
        // load GX_TEXMTX0 before GX_TEXMTX1.
        for (std::vector<double> const& args : Args("GXLoadTexMtxImm")) {
            EXPECT_EQ(args[1], double(GX_MTX2x4));
            loads.push_back(args[0]);
        }
        EXPECT_EQ(loads, c.loads);
        if (routes[0].nMatrix == GX_TEXMTX0 && routes[0].nSource == GX_TG_TEX0) {
            // Row 3 of the stored matrix holds the translation. Column 2 of 4 gives a u offset of
            // 2 / 4 = 0.5.
            EXPECT_EQ(rs.texMatrix[0].m[3][0], 0.5f) << "the first generator's cell";
        }
        if (routes[1].nMatrix == GX_TEXMTX1) {
            // Column 0 gives u = 0, and row 1 of 2 gives v = 1 / 2 = 0.5. A matrix made from the
            // first generator by mistake would have these two the other way round.
            EXPECT_EQ(rs.texMatrix[1].m[3][0], 0.0f) << "the second generator's cell";
            EXPECT_EQ(rs.texMatrix[1].m[3][1], 0.5f);
        }
    }
}

// The layer blend picks both blend modes; a value outside 0 to 4 calls
// neither setter, so the previous material's blend stays.
TEST_F(TwoPassModelMtlTest, LayerBlendTable)
{
    using P = eVideoPlatform;
    // The rows for 5 and -1 expect exactly the state set up before Apply. No row from 0 to 4
    // expects blend 3 or SECOND_PASS_MODULATE, so a setter that was wrongly skipped shows up as a
    // failure.
    struct Case {
        int nLayerBlend;
        int32_t nBlend;
        P::eSecondPassBlendMode secondPass;
    } const cases[] = {
        {0, 0, P::SECOND_PASS_ADD},       {1, 0, P::SECOND_PASS_DECAL}, {2, 0, P::SECOND_PASS_SUBTRACT},
        {3, 0, P::SECOND_PASS_ADD},       {4, 2, P::SECOND_PASS_ADD},   {5, 3, P::SECOND_PASS_MODULATE},
        {-1, 3, P::SECOND_PASS_MODULATE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nLayerBlend);
        Restart();
        // What the previous material left.
        P::SetBlendMode(eMaterial::BLEND_SUBTRACTIVE);
        P::SetSecondPassBlendMode(P::SECOND_PASS_MODULATE);
        eTwoPassModelMtl material(nullptr);
        material.m_nBlendMode = eMaterial::BLEND_ALPHA_1;
        material.m_nLayerBlend = c.nLayerBlend;
        material.Apply(&m_camera, nullptr);
        EXPECT_EQ(P::s_rstate.nBlendMode, c.nBlend) << "the material base's own blend mode is not used";
        EXPECT_EQ(P::s_rstate.secondPassBlendMode, c.secondPass);
    }
}

// Both textures (only the first when the second handle is empty or stale),
// the second colour in colour register 2, depth and culling.
TEST_F(TwoPassModelMtlTest, ApplyBindsTexturesAndTheSecondColour)
{
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    using Applied = std::vector<std::pair<eTexture const*, int>>;
    // The second handle is given as a raw number, because a stale handle cannot be made from a
    // living texture. For an empty or stale one, stage 1 must hold a null texture and not whatever
    // was bound before.
    struct Case {
        char const* pWhat;
        uint32_t nSecondHandle;
        Applied applied;
    } const cases[] = {
        {"both", pSecond->GetHandle(), {{pFirst, 0}, {pSecond, 1}}},
        {"empty second", 0, {{pFirst, 0}}},
        {"stale second", 0x00CC0002, {{pFirst, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Restart();
        eTwoPassModelMtl material(nullptr);
        material.m_textures[0] = cHandleT<eTexture>(pFirst);
        material.m_textures[1].m_nHandle = c.nSecondHandle;
        material.m_secondColor = eColor(0x80402010u);
        material.m_nModeFlags = 0x08;
        material.m_nCullMode = 1;
        material.Apply(&m_camera, nullptr);
        EXPECT_EQ(ModelMtlTestTexture::s_applied, c.applied);
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.pTextures[0], pFirst);
        EXPECT_EQ(rs.pTextures[1], c.applied.size() == 2 ? pSecond : nullptr);
        auto const tev = Args("GXSetTevColor");
        // Stops the test here if the call is missing, since the next line indexes the first entry.
        ASSERT_EQ(tev.size(), 1u);
        EXPECT_EQ(tev[0][0], double(GX_TEVREG2));
        GXColor const reg = GXHostGetState().tevColor[GX_TEVREG2];
        // eColor packs alpha in the top byte, then red, green and blue: 0x80402010 is alpha 0x80,
        // red 0x40, green 0x20, blue 0x10.
        EXPECT_EQ((std::vector<int>{reg.r, reg.g, reg.b, reg.a}), (std::vector<int>{0x40, 0x20, 0x10, 0x80}));
        EXPECT_FALSE(rs.bDepthWrite);
        EXPECT_TRUE(rs.bDepthTest);
        EXPECT_EQ(rs.depthCompare, GX_LEQUAL);
        EXPECT_EQ(rs.cullMode, GX_CULL_NONE);
    }
}

// The sphere map depends on how the model is turned, so it belongs to the per-draw step; Apply
// loads nothing for mode 3. Camera and model both get a rotation here, so the expected matrix is
// not a plain identity.
TEST_F(TwoPassModelMtlTest, ApplyDynamicLoadsTheSphereMapInMode3Only)
{
    m_camera.m_cameraToWorld.SetH(45.0f);
    mOCS frame = mOCS::Identity();
    frame.SetHP(10.0f, 20.0f);
    for (int nMode : {0, 2, 3}) {
        SCOPED_TRACE(nMode);
        Restart();
        eTwoPassModelMtl material(nullptr);
        material.m_nTexCoordMode = nMode;
        material.ApplyDynamic(Record(0.5f), frame, 1.0f, 0, eColor(0xFF000000u));
        // Half of the colour's alpha of 255 is 127.5, which is stored as 127.
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetAlpha(), 127) << "the shared set-up ran";
        if (nMode == 3)
            ExpectSphereMapLoaded(frame);
        else
            EXPECT_TRUE(Args("GXLoadTexMtxImm").empty());
    }
}

// After the model material's block: two empty handles, the two generator
// blocks, then mode, layer blend and second colour, against bytes spelled
// out here.
TEST_F(TwoPassModelMtlTest, BlockLayout)
{
    eTwoPassModelMtl material(nullptr);
    material.m_nTexCoordMode = 3;
    material.m_nLayerBlend = 4;
    material.m_secondColor = eColor(0x11223344u);
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 2u);
    // A block's second word is the offset of its end marker, so adding 4 steps over the marker to
    // whatever follows. The test walks the file this way, and only the sizes of the two handles
    // and the tail are fixed.
    uint32_t const nInnerEnd = Load32(bytes, kModelMtlAt + 4);
    size_t const nHandles = nInnerEnd + 4;
    // An empty handle is 0 in memory but is stored as 0xFFFFFFFF.
    EXPECT_EQ(Load32(bytes, nHandles), 0xFFFFFFFFu);
    EXPECT_EQ(Load32(bytes, nHandles + 4), 0xFFFFFFFFu);
    size_t const nFirst = nHandles + 8;
    EXPECT_EQ(Load32(bytes, nFirst), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, nFirst + 8), 2u) << "the generator's own block, version 2";
    size_t const nSecond = Load32(bytes, nFirst + 4) + 4;
    EXPECT_EQ(Load32(bytes, nSecond), kBlockBeginMarker);
    size_t const nTail = Load32(bytes, nSecond + 4) + 4;
    FileBytes const tail(bytes.begin() + static_cast<ptrdiff_t>(nTail),
                         bytes.begin() + static_cast<ptrdiff_t>(nTail) + 16);
    FileBytes const expected = {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04,
                                0x11, 0x22, 0x33, 0x44, 0xBE, 0xBE, 0xBE, 0xBE};
    EXPECT_EQ(tail, expected);
    // The tail is three words, 12 bytes, so the outer block's end offset must point at the
    // 0xBEBEBEBE marker right behind them.
    EXPECT_EQ(Load32(bytes, 12), nTail + 12);
}

TEST_F(TwoPassModelMtlTest, WrittenAndReadBack)
{
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    // The fields must survive whether or not the file carries a platform block. Source and target
    // are new in each round, so nothing read in the first can hide a loss in the second.
    for (bool bPlatform : {false, true}) {
        SCOPED_TRACE(bPlatform ? "platform block" : "no platform block");
        Owned<eTwoPassModelMtl> pSource(NewMaterial());
        FillModelMtl(*pSource);
        pSource->m_textures[0] = cHandleT<eTexture>(pFirst);
        pSource->m_textures[1] = cHandleT<eTexture>(pSecond);
        // A third texture is set on the source only to show that it is not stored: the target's
        // handle stays 0.
        pSource->m_textures[2] = cHandleT<eTexture>(pFirst);
        pSource->m_nTexCoordMode = 2;
        pSource->m_nLayerBlend = 4;
        pSource->m_secondColor = eColor(0x7F00FF00u);
        MakeGenerators(*pSource);
        Owned<eTwoPassModelMtl> pTarget(NewMaterial());
        ASSERT_TRUE(RoundTrip(*pSource, *pTarget, bPlatform));
        ExpectSameModelMtl(*pSource, *pTarget);
        EXPECT_EQ(pTarget->m_textures[0].Get(), pFirst);
        EXPECT_EQ(pTarget->m_textures[1].Get(), pSecond);
        EXPECT_EQ(pTarget->m_textures[2].m_nHandle, 0u) << "the third texture is not the family's";
        EXPECT_EQ(pTarget->m_nTexCoordMode, 2);
        EXPECT_EQ(pTarget->m_nLayerBlend, 4);
        EXPECT_EQ(pTarget->m_secondColor.GetValue(), 0x7F00FF00u);
        ExpectSameGenerator(pSource->m_texCoordGen0, pTarget->m_texCoordGen0);
        ExpectSameGenerator(pSource->m_texCoordGen1, pTarget->m_texCoordGen1);
    }
}

TEST_F(TwoPassModelMtlTest, RefusedBlocks)
{
    eTwoPassModelMtl source(nullptr);
    FileBytes const good = Write([&](cFile& file) { source.Write(file); });
    FileBytes version1 = good;
    Store32(version1, kOuterVersionAt, 1);
    // The first generator's block at a version its reader refuses.
    FileBytes badGenerator = good;
    // Steps over the nested block's end marker (4 bytes) and the two texture handles (8 bytes) to
    // the first generator's block. Its version is the third word, hence the offset of 8 in the
    // patch below.
    size_t const nFirst = Load32(good, kModelMtlAt + 4) + 4 + 8;
    Store32(badGenerator, nFirst + 8, 3);
    for (FileBytes const* pBytes : {&version1, &badGenerator}) {
        SCOPED_TRACE(pBytes == &version1 ? "version 1" : "a generator of version 3");
        Owned<eTwoPassModelMtl> pTarget(NewMaterial());
        EXPECT_FALSE(Read(*pBytes, *pTarget));
    }
    // The unpatched bytes must still read, which shows that the single changed word caused each
    // refusal.
    Owned<eTwoPassModelMtl> pTarget(NewMaterial());
    EXPECT_TRUE(Read(good, *pTarget));
}

TEST_F(TwoPassModelMtlTest, CopiesTheGeneratorsAndOwnTheirAuxiliaryObject)
{
    // Taken before any material exists. The inner scope destroys source and copy before the size
    // is compared again, so an auxiliary object that a material failed to free would show as a
    // difference.
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    {
        Owned<eTwoPassModelMtl> pSource(NewMaterial());
        FillModelMtl(*pSource);
        MakeGenerators(*pSource);
        pSource->m_nTexCoordMode = 2;
        pSource->m_nLayerBlend = 1;
        pSource->m_secondColor = eColor(0x01020304u);
        pSource->m_pAuxiliary = new (&m_pool) eTexCoordGen(pSource.get());
        Owned<eTwoPassModelMtl> pCopy(static_cast<eTwoPassModelMtl*>(pSource->Copy(&m_pool, nullptr)));
        ASSERT_NE(pCopy, nullptr);
        ExpectSameModelMtl(*pSource, *pCopy);
        EXPECT_EQ(pCopy->m_nTexCoordMode, 2);
        EXPECT_EQ(pCopy->m_nLayerBlend, 1);
        EXPECT_EQ(pCopy->m_secondColor.GetValue(), 0x01020304u);
        ExpectSameGenerator(pSource->m_texCoordGen0, pCopy->m_texCoordGen0);
        ExpectSameGenerator(pSource->m_texCoordGen1, pCopy->m_texCoordGen1);
        // A plain memberwise copy would leave this pointing at the source, which may be destroyed
        // before the copy.
        EXPECT_EQ(pCopy->m_texCoordGen0.GetOwner(), pCopy.get());
        ASSERT_NE(pCopy->m_pAuxiliary, nullptr);
        // Each material destroys its own auxiliary object, so the copy needs a separate one; a
        // shared pointer would be freed twice.
        EXPECT_NE(pCopy->m_pAuxiliary, pSource->m_pAuxiliary);

        eOnePassModelMtl other(nullptr);
        // A refused assignment must leave the target as it was, including the auxiliary object it
        // already owns.
        pCopy->AssignCopy(&other);
        EXPECT_EQ(pCopy->m_nLayerBlend, 1) << "another class is refused";
        EXPECT_NE(pCopy->m_pAuxiliary, nullptr);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed);
}

// A two-pass additive layer: the stripes of the second texture, turned an
// eighth of a turn and doubled by the second generator and scaled by the
// second colour, added to the first; the whole added to the frame.
TEST_F(TwoPassModelMtlTest, GoldenFrameAdditiveLayer)
{
    ModelMtlFrameTexture* const textures[2] = {
        FrameTexture(0x4D460010,
                     [](uint32_t x, uint32_t y) {
                         return ((x / 8 + y / 8) & 1) ? GXColor{120, 120, 120, 255} : GXColor{40, 90, 40, 255};
                     }),
        FrameTexture(0x4D460010 + 1,
                     [](uint32_t x, uint32_t) {
                         return (x / 4) & 1 ? GXColor{255, 255, 255, 255} : GXColor{0, 0, 0, 255};
                     }),
    };

    BeginFrame(0xFF302020);
    // Blending is enabled outside the material, before Apply chooses the additive mode from layer
    // blend 4.
    eVideoPlatform::SetAlphaBlendEnable(true);
    eTwoPassModelMtl material(nullptr);
    material.m_textures[0] = cHandleT<eTexture>(textures[0]);
    material.m_textures[1] = cHandleT<eTexture>(textures[1]);
    material.m_nLayerBlend = 4;
    material.m_nTexCoordMode = 0;
    // Red 0xFF, green 0x80, blue 0: a white stripe becomes (255, 128, 0), an orange that is easy
    // to tell from the grey and green squares below it.
    material.m_secondColor = eColor(0xFFFF8000u);
    // Constant waves keep the rotation at 0.125 of a turn and the scale at 2, so the picture does
    // not depend on the engine time an earlier test left behind. Texture mode 0 sends only
    // coordinate 1 through this generator, and the first texture stays unturned.
    material.m_texCoordGen1.m_rotation = mWaveGen{0.125f, 1.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    material.m_texCoordGen1.m_scaleU = mWaveGen{2.0f, 1.0f, 0.0f, 1.0f, mWaveGen::kConstant};
    material.Apply(&m_camera, nullptr);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(0.0f, 0.0f, -10.0f);
    // Has to come after Apply and before the dome is drawn, as it supplies the state belonging to
    // this one draw, including the transform that places the dome.
    material.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
    DrawDome(1.0f);
    EXPECT_GOLDEN_FRAME("two_pass_additive_layer");
}

} // namespace
