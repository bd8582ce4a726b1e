#include "render/eOnePassModelMtl.h"

#include "core/cEndian.h"
#include "core/cManager.h"
#include "core/cWriteBlock.h"
#include "render/eTwoPassModelMtl.h"
#include "tests/fixtures/GoldenFrame.h"
#include "tests/render/ModelMtlFixture.h"
#include "world/e3WayLight.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Block positions in a file of one material: the outer block starts after
// the 8-byte file header, the model material's block right after the outer
// header, the geometry material's after that.
constexpr size_t kOuterVersionAt = 16;
constexpr size_t kModelMtlAt = 20;
constexpr size_t kModelMtlVersionAt = 28;
constexpr size_t kGeomMtlAt = 32;

class OnePassModelMtlTest : public ModelMtlTest {
protected:
    eOnePassModelMtl* NewMaterial() { return new (&m_pool) eOnePassModelMtl(nullptr); }
};

TEST(OnePassModelMtlType, RegistrationAndDefaults)
{
    EXPECT_EQ(eOnePassModelMtl::Type()->GetTypeId(), 27u);
    EXPECT_EQ(eOnePassModelMtl::Type()->GetParentType(), eModelMtl::Type());
    EXPECT_NE(eOnePassModelMtl::Type()->GetNewFunc(), nullptr);
    eOnePassModelMtl material(nullptr);
    EXPECT_EQ(material.m_nTexCoordMode, 0);
    EXPECT_EQ(material.m_pTexCoordGen, nullptr);
    EXPECT_EQ(material.m_nBinMask, 1);
    EXPECT_EQ(material.m_nDrawLayer, 2);
}

// Texture coordinate 0 by mode. Mode 1 loads the generator's matrix at the
// engine time of Apply: 150 ticks is 0.25 s, frame 2 of the 4 x 2 sheet,
// column 2 of row 0.
TEST_F(OnePassModelMtlTest, TextureCoordinateRoutes)
{
    struct Case {
        char const* pWhat;
        int nMode;
        bool bGenerator;
        uint32_t nSource, nMatrix;
        bool bLoaded;
    } const cases[] = {
        {"mode 0: the mesh's coordinates", 0, true, GX_TG_TEX0, GX_IDENTITY, false},
        {"mode 1: through the generator", 1, true, GX_TG_TEX0, GX_TEXMTX0, true},
        {"mode 1 without a generator: as mode 0", 1, false, GX_TG_TEX0, GX_IDENTITY, false},
        {"mode 2: from the normals", 2, true, GX_TG_NRM, GX_TEXMTX0, false},
        {"mode 3: as mode 0", 3, true, GX_TG_TEX0, GX_IDENTITY, false},
        {"mode -1: as mode 0", -1, true, GX_TG_TEX0, GX_IDENTITY, false},
    };
    eVideo::s_engineTime = 150;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Restart();
        eOnePassModelMtl material(nullptr);
        eTexCoordGen generator(nullptr);
        MakeFlipBook(generator);
        material.m_nTexCoordMode = c.nMode;
        material.m_pTexCoordGen = c.bGenerator ? &generator : nullptr;
        material.Apply(&m_camera, nullptr);
        material.m_pTexCoordGen = nullptr;
        eVideoPlatform::eRenderState const& rs = eVideoPlatform::s_rstate;
        EXPECT_EQ(rs.texGenType[0], uint32_t(GX_TG_MTX2x4));
        EXPECT_EQ(rs.texGenSource[0], c.nSource);
        EXPECT_EQ(rs.texGenMatrix[0], c.nMatrix);
        auto const loads = Args("GXLoadTexMtxImm");
        ASSERT_EQ(loads.size(), c.bLoaded ? 1u : 0u) << "Apply loads only a generator's matrix";
        if (c.bLoaded) {
            EXPECT_EQ(loads[0], (std::vector<double>{double(GX_TEXMTX0), double(GX_MTX2x4)}));
            EXPECT_EQ(rs.texMatrix[0].m[0][0], 0.25f);
            EXPECT_EQ(rs.texMatrix[0].m[1][1], 0.5f);
            EXPECT_EQ(rs.texMatrix[0].m[3][0], 0.5f);
            EXPECT_EQ(rs.texMatrix[0].m[3][1], 0.0f);
        }
    }
}

// Blend, depth, the first texture alone and face culling from the
// attributes.
TEST_F(OnePassModelMtlTest, ApplySetsBlendDepthTextureAndCulling)
{
    OneTexturePassCase const cases[] = {
        {"defaults", 0, 0x00, 0, true, true, true, GX_CULL_FRONT},
        {"additive, no depth writes, both faces", 2, 0x08, 1, true, false, true, GX_CULL_NONE},
        {"no depth test, a stale texture", 3, 0x10, 2, false, true, false, GX_CULL_FRONT},
    };
    ModelMtlTestTexture* pFirst = Texture(1);
    ModelMtlTestTexture* pSecond = Texture(2);
    for (OneTexturePassCase const& c : cases) {
        eOnePassModelMtl material(nullptr);
        ExpectOneTexturePass(material, c, pFirst, pSecond);
    }
}

TEST_F(OnePassModelMtlTest, ApplyDynamicLoadsTheSphereMapInMode2Only)
{
    m_camera.m_cameraToWorld.SetH(90.0f);
    mOCS frame = mOCS::Identity();
    frame.SetH(30.0f);
    for (int nMode : {0, 1, 2}) {
        SCOPED_TRACE(nMode);
        Restart();
        eOnePassModelMtl material(nullptr);
        material.m_nTexCoordMode = nMode;
        material.ApplyDynamic(Record(0.5f), frame, 1.0f, 0, eColor(0xFF000000u));
        EXPECT_EQ(eVideoPlatform::s_rstate.materialColor.GetAlpha(), 127) << "the shared set-up ran";
        if (nMode == 2)
            ExpectSphereMapLoaded(frame);
        else
            EXPECT_TRUE(Args("GXLoadTexMtxImm").empty());
    }
}

// The fields after the model material's block, against bytes spelled out
// here: the empty texture handle, the mode, no generator, the end marker.
TEST_F(OnePassModelMtlTest, BlockLayout)
{
    eOnePassModelMtl material(nullptr);
    material.m_nTexCoordMode = 2;
    FileBytes const bytes = Write([&](cFile& file) { material.Write(file); });
    ASSERT_GT(bytes.size(), kGeomMtlAt);
    EXPECT_EQ(Load32(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(Load32(bytes, kOuterVersionAt), 5u);
    EXPECT_EQ(Load32(bytes, kModelMtlVersionAt), 1u);
    uint32_t const nInnerEnd = Load32(bytes, kModelMtlAt + 4);
    // The model material's colours close its block.
    EXPECT_EQ(Load32(bytes, nInnerEnd - 8), 0xFFFFFFFFu);
    EXPECT_EQ(Load32(bytes, nInnerEnd - 4), 0x00000000u);
    FileBytes const tail(bytes.begin() + nInnerEnd + 4, bytes.begin() + nInnerEnd + 20);
    FileBytes const expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xBE, 0xBE, 0xBE, 0xBE};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(Load32(bytes, 12), nInnerEnd + 16) << "the outer end marker follows the three fields";
}

// Every field written and read back, with and without a platform block
// after the fields; a generator the target held is reused or dropped as the
// file says.
TEST_F(OnePassModelMtlTest, WrittenAndReadBack)
{
    ModelMtlTestTexture* pTexture = Texture(3);
    for (bool bPlatform : {false, true})
        for (bool bGenerator : {true, false}) {
            SCOPED_TRACE(std::string(bPlatform ? "platform block" : "no platform block") +
                         (bGenerator ? ", generator" : ", none"));
            Owned<eOnePassModelMtl> pSource(NewMaterial());
            FillModelMtl(*pSource);
            pSource->m_textures[0] = cHandleT<eTexture>(pTexture);
            pSource->m_nTexCoordMode = 1;
            if (bGenerator) {
                pSource->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pSource.get());
                MakeFlipBook(*pSource->m_pTexCoordGen);
            }
            Owned<eOnePassModelMtl> pTarget(NewMaterial());
            pTarget->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pTarget.get());
            eTexCoordGen const* pHeld = pTarget->m_pTexCoordGen;
            ASSERT_TRUE(RoundTrip(*pSource, *pTarget, bPlatform));
            ExpectSameModelMtl(*pSource, *pTarget);
            EXPECT_EQ(pTarget->m_textures[0].Get(), pTexture);
            EXPECT_EQ(pTarget->m_nTexCoordMode, 1);
            if (bGenerator) {
                ASSERT_NE(pTarget->m_pTexCoordGen, nullptr);
                EXPECT_EQ(pTarget->m_pTexCoordGen, pHeld) << "the held generator reads the block";
                ExpectSameGenerator(*pSource->m_pTexCoordGen, *pTarget->m_pTexCoordGen);
            } else {
                EXPECT_EQ(pTarget->m_pTexCoordGen, nullptr);
            }
        }
}

// Blocks the reader refuses, each read from a file whose blocks are sound:
// the reader fails, moves to the end of its block and leaves the file
// readable.
TEST_F(OnePassModelMtlTest, RefusedBlocks)
{
    eOnePassModelMtl source(nullptr);
    FileBytes const good = Write([&](cFile& file) { source.Write(file); });

    FileBytes version4 = good;
    Store32(version4, kOuterVersionAt, 4);
    FileBytes inner2 = good;
    Store32(inner2, kModelMtlVersionAt, 2);
    // A generator member naming a creatable class that is not a generator.
    eOnePassModelMtl other(nullptr);
    FileBytes const wrongClass = Write([&](cFile& file) {
        cWriteBlock block(file, 5);
        source.eModelMtl::Write(file);
        source.m_textures[0].Write(block);
        block.Write(1);
        block.WriteBase(&other);
        block.End();
    });
    struct Case {
        char const* pWhat;
        FileBytes const& bytes;
    } const cases[] = {{"a version-4 block", version4},
                       {"a model material block of version 2", inner2},
                       {"a generator member of another class", wrongClass}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pWhat);
        Owned<eOnePassModelMtl> pTarget(NewMaterial());
        EXPECT_FALSE(Read(c.bytes, *pTarget));
        EXPECT_EQ(pTarget->m_pTexCoordGen, nullptr);
    }
    Owned<eOnePassModelMtl> pTarget(NewMaterial());
    EXPECT_TRUE(Read(good, *pTarget));
}

// A geometry material part of version 6 has no cull byte: the cull mode
// stays as it was.
TEST_F(OnePassModelMtlTest, OlderGeometryPartKeepsTheCullMode)
{
    eOnePassModelMtl source(nullptr);
    FileBytes bytes = Write([&](cFile& file) { source.Write(file); });
    // Inside the geometry block: the material base's block, then layer,
    // mode flags, bin mask, cull byte and two zero counts (12 bytes, no
    // padding). Version 6 drops the cull byte and pads to the same length.
    uint32_t const nMaterialEnd = Load32(bytes, kGeomMtlAt + 12 + 4);
    size_t const nCullAt = nMaterialEnd + 4 + 3;
    uint32_t const nGeomEnd = Load32(bytes, kGeomMtlAt + 4);
    ASSERT_EQ(nGeomEnd, nCullAt + 9);
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(nCullAt));
    bytes.insert(bytes.begin() + nGeomEnd - 1, 0);
    Store32(bytes, kGeomMtlAt + 8, 6);
    Owned<eOnePassModelMtl> pTarget(NewMaterial());
    pTarget->m_nCullMode = 1;
    EXPECT_TRUE(Read(bytes, *pTarget));
    EXPECT_EQ(pTarget->m_nCullMode, 1);
    EXPECT_EQ(pTarget->m_nBinMask, 1);
}

// A copy owns copies of the generator and the auxiliary object, made in its
// own pool; a source of another class is refused.
TEST_F(OnePassModelMtlTest, CopiesOwnTheirObjects)
{
    unsigned int const nUsed = m_pool.GetAllocator()->GetUsedSize();
    {
        Owned<eOnePassModelMtl> pSource(NewMaterial());
        FillModelMtl(*pSource);
        pSource->m_nReserved = 77;
        pSource->m_nTexCoordMode = 1;
        pSource->m_pTexCoordGen = new (&m_pool) eTexCoordGen(pSource.get());
        MakeFlipBook(*pSource->m_pTexCoordGen);
        pSource->m_pAuxiliary = new (&m_pool) eTexCoordGen(pSource.get());

        Owned<eOnePassModelMtl> pCopy(static_cast<eOnePassModelMtl*>(pSource->Copy(&m_pool, nullptr)));
        ASSERT_NE(pCopy, nullptr);
        ExpectSameModelMtl(*pSource, *pCopy);
        EXPECT_EQ(pCopy->m_nReserved, 77u);
        EXPECT_EQ(pCopy->m_nTexCoordMode, 1);
        ASSERT_NE(pCopy->m_pTexCoordGen, nullptr);
        EXPECT_NE(pCopy->m_pTexCoordGen, pSource->m_pTexCoordGen);
        EXPECT_EQ(pCopy->m_pTexCoordGen->GetOwner(), pCopy.get());
        ExpectSameGenerator(*pSource->m_pTexCoordGen, *pCopy->m_pTexCoordGen);
        ASSERT_NE(pCopy->m_pAuxiliary, nullptr);
        EXPECT_NE(pCopy->m_pAuxiliary, pSource->m_pAuxiliary);
        EXPECT_EQ(pCopy->m_pAuxiliary->GetType(), eTexCoordGen::Type());

        // Copying a source without owned objects drops the copy's.
        Owned<eOnePassModelMtl> pPlain(NewMaterial());
        pCopy->AssignCopy(pPlain.get());
        EXPECT_EQ(pCopy->m_pTexCoordGen, nullptr);
        EXPECT_EQ(pCopy->m_pAuxiliary, nullptr);
        EXPECT_EQ(pCopy->m_nBlendMode, 0);

        eTwoPassModelMtl other(nullptr);
        pSource->AssignCopy(&other);
        EXPECT_EQ(pSource->m_nBlendMode, eMaterial::BLEND_ADDITIVE) << "another class is refused";
        EXPECT_NE(pSource->m_pTexCoordGen, nullptr);
    }
    EXPECT_EQ(m_pool.GetAllocator()->GetUsedSize(), nUsed) << "each material deleted what it owned";
}

TEST_F(OnePassModelMtlTest, ReferenceWalkReachesTheOwnedObjects)
{
    eOnePassModelMtl material(nullptr);
    eTexCoordGen generator(&material), auxiliary(&material);
    material.m_pTexCoordGen = &generator;
    material.m_pAuxiliary = &auxiliary;
    std::vector<std::pair<cBase*, cBase*>> visits;
    material.VisitReferences(
        0, nullptr,
        [](cBase* pFrom, cBase* pChild, void* p) {
            static_cast<std::vector<std::pair<cBase*, cBase*>>*>(p)->push_back({pFrom, pChild});
        },
        &visits, 0);
    material.m_pTexCoordGen = nullptr;
    material.m_pAuxiliary = nullptr;
    auto const reached = [&](cBase* pChild) {
        return std::count(visits.begin(), visits.end(), std::pair<cBase*, cBase*>{&material, pChild});
    };
    EXPECT_EQ(reached(&generator), 1);
    EXPECT_EQ(reached(&auxiliary), 1);
}

// A textured model drawn lit by three lights (left) and vertex-lit (right)
// with one material: the per-draw set-up switches the channel between the
// two draws.
TEST_F(OnePassModelMtlTest, GoldenFrameLitAndUnlit)
{
    auto* pTexture = FrameTexture(0x4D460001, [](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) & 1) ? GXColor{255, 255, 255, 255} : GXColor{255, 160, 40, 255};
    });
    e3WayLight light(nullptr);
    light.m_nColors[0] = 0xFFFFFFFF;
    light.m_nColors[1] = 0xFFC02020;
    light.m_nColors[2] = 0xFF2040C0;
    light.m_vectors[0] = mVec3(0.0f, 100.0f, 100.0f);
    light.m_vectors[1] = mVec3(-100.0f, 0.0f, 20.0f);
    light.m_vectors[2] = mVec3(100.0f, -100.0f, 20.0f);
    cManager::Set3WayLight(&light);

    BeginFrame(0xFF101820);
    eOnePassModelMtl material(nullptr);
    material.m_textures[0] = cHandleT<eTexture>(pTexture);
    material.m_ambientColor = eColor(0x00202030u);
    material.Apply(&m_camera, nullptr);
    mOCS frame = mOCS::Identity();
    frame.position = mVec3(-2.2f, 0.0f, -10.0f);
    material.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM | eModelMtl::DRAW_LIT,
                          eColor(0xFFFFFFFFu));
    DrawDome(2.0f);
    frame.position.x = 2.2f;
    material.ApplyDynamic(Record(), frame, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
    DrawDome(2.0f);
    cManager::Set3WayLight(nullptr);
    EXPECT_GOLDEN_FRAME("one_pass_lit_and_unlit");
}

} // namespace
